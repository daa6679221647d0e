// Helpers shared by the tests: a private temporary folder, an environment
// variable set for a scope, and fresh database files copied from the pristine
// ones the build makes from the scripts in db/.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A folder made for one test and removed with everything in it afterwards.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    // With a trailing '/'.
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// Sets an environment variable (or removes it, given no value) for one scope
// and puts the old value back.
class TEnvironmentValue {
public:
    TEnvironmentValue(const char* Name, const std::optional<std::string>& Value);
    ~TEnvironmentValue();
    TEnvironmentValue(const TEnvironmentValue&) = delete;
    TEnvironmentValue& operator=(const TEnvironmentValue&) = delete;

private:
    std::string FName;
    std::optional<std::string> FOld;
};

// The sanitizer's options for a child this test starts with a library
// preloaded (LD_PRELOAD): the sanitized program would refuse to start with
// its run-time library behind the preloaded one; this process's own
// options are kept. Harmless in a plain build.
std::string SanitizerOptionsBesidePreload();

// Count Russian letters in UTF-8, two bytes each, the alphabet over and
// over: a long file name as the user types it.
std::string RussianLetters(int Count);

// Makes folder after folder in Base (a folder ending in "/") until the path
// is Length bytes with its trailing "/", which it answers: a folder as deep
// as a user may have one, near the system's limit on paths. With
// ActingUsers each is the acting user's (TActingUser) where the tests run
// as root.
std::string MakeFolderOfLength(const std::string& Base, std::size_t Length, bool ActingUsers = false);

// The bytes of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& Name);

// The names of what Folder holds, sorted: what a write left there.
std::vector<std::string> FileNamesIn(const std::string& Folder);

// Writes File through Write under umasks 022, 077 and 002, as a new file and
// over one of another mode holding OldContent, and expects a new file to take
// what the umask leaves of 0666 and a replaced one to keep its mode, and
// neither to carry the mark of the program's part files.
void ExpectWritesFollowTheUmask(const std::string& File, const std::string& OldContent,
                                const std::function<void()>& Write);

// How much longer than on a quiet machine a test waits for an event before
// it fails: TEST_PATIENCE, a whole number (1 when unset), which a busy CI
// machine raises (-DLUVORA_TEST_PATIENCE=N). The waits end on the event;
// only their bounds grow.
int TestPatience();
// Quiet times the patience.
std::chrono::milliseconds PatientBound(std::chrono::milliseconds Quiet);

// Root of the source tree.
std::string SourceDir();

// What a shell command prints on its standard output, its errors dropped;
// Status, when given, gets its exit status (-1 when it could not run). Run
// by RunOutside with a bound of two minutes.
std::string ShellOutput(const std::string& Command, int* Status = nullptr);

// An opener for SetShellOpenCommandOverride: the system's xdg-open run as on
// a desktop where it finds no program to open anything with (no browser,
// no mail program, no desktop of its own), written into Folder; answers its
// path, empty when the system has no xdg-open.
std::string OpenerFindingNoPrograms(const std::string& Folder);

// Puts Luvora.FDB and Luvora_Data.FDB, as the scripts in db/ make them, into
// Folder (created when missing), replacing files of those names; fails the
// test on error. Each copy is a database of its own.
void CreateFreshDatabases(const std::string& Folder);

// Puts an empty database with the default character set WIN1251 at FileName;
// fails the test on error.
void CreateEmptyDatabase(const std::string& FileName);

// Runs db/create_databases.sh on Folder, as the build and run.sh do, so that
// a test sees what the script itself does to files already there; fails the
// test on error.
void RunCreateDatabasesScript(const std::string& Folder);

// Runs Body in a child process with a disk of its own: a file system of
// Bytes bytes at Folder (an empty folder), in a user and mount namespace of
// the child's, so that a test needs no privilege to fill a disk or make one
// read-only. Prepare runs first on the fresh disk; with ReadOnly the disk is
// then made read-only. Answers Body's result (0 to 125), or -1 with Why
// when this machine gives a process no namespace of its own. FileSystem
// "ramfs" gives a disk that keeps no extended attributes, and no bound.
int RunOnOwnDisk(const std::string& Folder, unsigned long Bytes, const std::function<void()>& Prepare,
                 bool ReadOnly, const std::function<int()>& Body, std::string& Why,
                 const char* FileSystem = "tmpfs");

// For a scope the process acts as user and group 65534 where the tests run
// as root, so that the system checks its rights as it checks a user's (the
// saved user id brings root back); elsewhere the tests' own user acts. All
// threads act so.
class TActingUser {
public:
    TActingUser();
    ~TActingUser();
    TActingUser(const TActingUser&) = delete;
    TActingUser& operator=(const TActingUser&) = delete;
    // False when root here cannot act as another user.
    bool Ok() const { return FOk; }
    // A new folder Name of that user's in Folder (a test's, which others may
    // then enter), with a trailing '/'.
    static std::string MakeFolder(const std::string& Folder, const std::string& Name);

private:
    void Restore();
    bool FOk = true;
    bool FSwitched = false;
    std::vector<unsigned> FGroups;
};

// Whether a file in Folder takes an extended attribute of the user's.
bool TakesUserAttributes(const std::string& Folder);
// Whether File carries the mark of the program's part files, also past the
// system's limit on paths.
bool CarriesPartFileMark(const std::string& File);

// Sets the locale of the whole process for one scope as the program runs
// under it (all categories but LC_NUMERIC, which the layer keeps at "C");
// Ok() is false when the system has no such locale.
class TLocaleScope {
public:
    explicit TLocaleScope(const char* Name);
    ~TLocaleScope();
    TLocaleScope(const TLocaleScope&) = delete;
    TLocaleScope& operator=(const TLocaleScope&) = delete;
    bool Ok() const { return FOk; }

private:
    std::string FOld;
    bool FOk = false;
};

// No file of the process may grow past Bytes while the scope lasts, as
// under `prlimit --fsize`: writes past it fail, and the signal that would
// end the process is ignored from then on, as the program ignores it.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(unsigned long long Bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    unsigned long long FOld = 0;
};
