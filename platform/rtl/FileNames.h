// File names at the system's edge: the program names files in CP1251, the
// file system here in UTF-8; every name that crosses goes through these.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

// The system takes UTF-8 names whatever the locale: the toolkit's file
// dialog and the desktop's other programs name files so under ru_RU.UTF-8,
// C.UTF-8, the plain C locale and a locale of an 8-bit code page alike, and
// a file the user picked must be the file the program opens.

// Name (CP1251) as the system spells it. Every CP1251 byte has its own
// character, so this never loses anything.
std::string SystemFileName(const AnsiString& Name);
// A name the system gave (a folder of the environment, a directory entry,
// the executable's path, a name chosen in a file dialog) in CP1251; false
// when it holds a character CP1251 lacks or bytes that are no UTF-8: the
// program could not name that file again, and must not take another for it.
bool TryProgramFileName(std::string_view SystemName, AnsiString& Name);
// For messages: a character CP1251 lacks shows as "?".
AnsiString ShownFileName(std::string_view SystemName);

// A write past the process's file-size limit fails with EFBIG, which a
// writer reports, instead of the system ending the process (SIGXFSZ is
// ignored from then on). Every writer of files calls it before it writes.
void IgnoreFileSizeSignal();

// The user's umask may take from the owner the right to read or write the
// files the program makes for itself (the database engine's, the toolkit's,
// its own), which it could then not open again. Called at start, before any
// thread runs: the process's umask gives the owner those rights back, and
// keeps what the user's takes from the group and others; the user's umask
// stays for what is saved for the user (CreateSaveFile). Answers the user's
// umask.
mode_t KeepOwnersRights();
// Puts back the umask KeepOwnersRights changed (at the end of a start run
// inside another program, as the tests run it).
void RestoreUserUmask();
// The user's umask while KeepOwnersRights has the process run under
// another; nothing else.
std::optional<mode_t> ChangedUserUmask();

// Opens the file Path (a system name) with Flags, and Mode where it makes
// the file: a file the program keeps for itself. One of the user's that a
// run under a umask left without its owner's right to read or write gets
// both back, and a new one has them whatever the umask. -1 with errno set.
int OpenOwnFile(const std::string& Path, int Flags, mode_t Mode = 0600);
// Gives the file open as Fd, when it is the user's, its owner's right to
// read and write, which the umask may have taken. 0, or -1 with errno set.
int GiveOwnerFileRights(int Fd);
// The folder Path (a system name; empty for none) holds only files the
// program keeps for itself, in place of the one named before: a save's new
// file there (CreateSaveFile) is its owner's to read and write whatever the
// umask, as no document of the user's is.
void SetOwnFilesFolder(const std::string& Path);

// Makes the new file a save is written into before it is renamed over
// Target (both system names): Pattern ends in "XXXXXX" and then SuffixLength
// more characters, and the X's are replaced by a name no file had. A name
// longer than the folder takes loses the end of what stands before its
// letters (a separator just before them stays), on a character's boundary,
// so that a target of any name the system takes can be saved; the same
// target always gives the same shorter name. The file is made relative to
// its folder, so that its whole path may pass the system's limit on paths
// where the target's does not: RenameSaveFile and RemoveSaveFile take it so;
// a target whose path is past that limit is refused (ENAMETOOLONG). A file
// that replaces another keeps its mode; a new one takes what the user's
// umask leaves of 0666 (in the folder of SetOwnFilesFolder's, 0600), even
// where that takes its owner's right to write: the save writes through the
// descriptor answered, never by the name. Answers the file open for reading
// and writing, or -1 with errno set.
// The file carries an advisory lock as long as that descriptor is open, so
// the writer renames it (RenameSaveFile) before closing it, and a mark of
// the program's own (an extended attribute naming the file under its part
// file's name) where the file system keeps such marks; where the system can
// make a file without a name, it has both before it gets its name. The
// files of Pattern that carry the mark under their own name and that no
// process holds so, which a save killed midway leaves, are removed first:
// only regular files of this user, each while its lock is held here, so
// that another process's save of the same target keeps its file, and a
// file of that name the program did not make stays, whatever it holds.
int CreateSaveFile(std::string& Pattern, int SuffixLength, const std::string& Target);
// Renames the file of CreateSaveFile's at Path, open as Fd, over Target,
// and then takes its mark off. Answers 0, or the system's error number,
// when Target stays as it was.
int RenameSaveFile(int Fd, const std::string& Path, const std::string& Target);
// Removes the file of CreateSaveFile's at Path. 0, or -1 with errno set.
int RemoveSaveFile(const std::string& Path);
// Writes Bytes into a file of CreateSaveFile's beside Target and renames it
// over Target once whole and on the disk. Answers 0, or the system's error
// number, when the file that was there is kept and nothing of the new one
// is left.
int WriteSaveFile(const std::string& Target, std::string Pattern, int SuffixLength, std::string_view Bytes);

// Makes the folder Path (a system name) with Mode less the user's umask,
// and then gives its owner the right to read, write and enter it, which a
// umask such as 0222 takes: a folder the program makes is one it writes in.
// Answers 0, or -1 with errno set (EEXIST when the name is taken).
int MakeOwnFolder(const std::string& Path, mode_t Mode);
// mkdtemp's: Pattern ends in "XXXXXX", and the folder made under it is its
// owner's alone to read, write and enter, whatever the umask. False with
// errno set.
bool MakeOwnTempFolder(std::string& Pattern);
// Gives the folder at Path, the user's own, back the right to read, write and
// enter that a run under such a umask left it without. 0, or -1 with errno
// set (EEXIST when Path is no folder of the user's).
int MendOwnFolder(const std::string& Path);

// What went wrong with writing a file (a system error number), as the user
// can act on it, with the system's own words after it: "на диске не
// хватает места (...)".
AnsiString FileProblem(int Error);
// Whether the system refused the file Target (a system name) with Error as
// too long for its whole path, past the system's limit on paths, while its
// name is one a folder takes: the folders are to blame, not the name.
bool PathTooLong(int Error, const std::string& Target);
// FileProblem for writing Target: a path too long is said to be so, without
// the system's words, which speak of the name.
AnsiString FileProblem(int Error, const std::string& Target);

// A file larger than its reader takes.
class EFileTooLarge : public EReadError {
public:
    using EReadError::EReadError;
};

// The whole of a regular file, at most MaxSize bytes (negative: any size).
// A special file (a pipe, a device, a folder) is refused before anything is
// read from it, and opening it never waits for a writer, as it might never
// end; EFileTooLarge past the size, also for a file that grows while it is
// read, EReadError else.
std::string ReadRegularFile(const AnsiString& FileName, int64_t MaxSize);

// A name that cannot cross: Message says so in Russian, with the name as
// ShownFileName gives it.
class EFileNameError : public Exception {
public:
    explicit EFileNameError(std::string_view SystemName);
};
// The text of that refusal for a name shown with "?" in place of what CP1251
// lacks.
AnsiString UnnamableFileText(const AnsiString& Shown);
