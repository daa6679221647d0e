// Converting file names between the program's code page and the system's
// UTF-8, the refusal of a name the program could not name again, whole
// regular files read without waiting on a pipe or a device, the new files
// saves are written into, with what killed saves left of them, the umask
// the program's own files are made under, and the files and folders the
// program keeps for itself.
#include "platform/rtl/FileNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/rtl/ScopeGuard.h"

std::string SystemFileName(const AnsiString& Name) {
    return AnsiToUtf8(Name);
}

bool TryProgramFileName(std::string_view SystemName, AnsiString& Name) {
    // Bytes that are no UTF-8 decode to U+FFFD, which CP1251 lacks too.
    const WideString wide = Utf8ToWide(SystemName);
    AnsiString out;
    out.reserve(wide.size());
    for (char16_t c : wide) {
        const int b = UnicodeToCp1251(c);
        if (b < 0) return false;
        out += char(b);
    }
    Name = std::move(out);
    return true;
}

AnsiString ShownFileName(std::string_view SystemName) {
    return Utf8ToAnsi(SystemName);
}

std::string ReadRegularFile(const AnsiString& FileName, int64_t MaxSize) {
    const int fd = ::open(SystemFileName(FileName).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw EReadError("Cannot open file \"" + FileName + "\": " + SysErrorMessage(errno));
    TScopeGuard close([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw EReadError("\"" + FileName + "\" is not a file that can be read");
    if (MaxSize >= 0 && st.st_size > MaxSize) throw EFileTooLarge("File \"" + FileName + "\" is too large");
    std::string bytes;
    bytes.reserve(std::size_t(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EReadError("Cannot read file \"" + FileName + "\": " + SysErrorMessage(errno));
        if (n == 0) return bytes;
        bytes.append(buffer, std::size_t(n));
        // A file that grew while it was read is held to the same limit.
        if (MaxSize >= 0 && int64_t(bytes.size()) > MaxSize)
            throw EFileTooLarge("File \"" + FileName + "\" is too large");
    }
}

void IgnoreFileSizeSignal() {
    static const bool ignored = [] {
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGXFSZ, &action, nullptr) == 0;
    }();
    (void)ignored;
}

namespace {

// The user's umask while the process runs under another; -1 else.
std::atomic<int> gUserUmask{-1};

// The folder of SetOwnFilesFolder's, by device and number.
std::mutex gOwnFolderLock;
std::optional<std::pair<dev_t, ino_t>> gOwnFolder;

bool IsOwnFolder(int FolderFd) {
    struct stat st {};
    if (::fstat(FolderFd, &st) != 0) return false;
    std::lock_guard hold(gOwnFolderLock);
    return gOwnFolder && gOwnFolder->first == st.st_dev && gOwnFolder->second == st.st_ino;
}

constexpr mode_t kOwnerFileRights = S_IRUSR | S_IWUSR;

} // namespace

mode_t KeepOwnersRights() {
    const mode_t user = ::umask(0);
    // The owner may enter the folders made too.
    const mode_t kept = user & 077;
    ::umask(kept);
    if (kept != user) gUserUmask = int(user);
    return user;
}

void RestoreUserUmask() {
    const int user = gUserUmask.exchange(-1);
    if (user >= 0) ::umask(mode_t(user));
}

std::optional<mode_t> ChangedUserUmask() {
    const int user = gUserUmask.load();
    return user >= 0 ? std::optional(mode_t(user)) : std::nullopt;
}

int GiveOwnerFileRights(int Fd) {
    struct stat st {};
    if (::fstat(Fd, &st) != 0) return -1;
    if (st.st_uid != ::geteuid() || (st.st_mode & kOwnerFileRights) == kOwnerFileRights) return 0;
    return ::fchmod(Fd, (st.st_mode & 07777) | kOwnerFileRights);
}

int OpenOwnFile(const std::string& Path, int Flags, mode_t Mode) {
    int fd = ::open(Path.c_str(), Flags | O_CLOEXEC, Mode);
    if (fd < 0 && errno == EACCES) {
        // Left so by an earlier run: the user's own regular file, never what
        // a link leads to, gets its owner's rights back.
        const int refused = errno;
        struct stat st {};
        if (::lstat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            (st.st_mode & kOwnerFileRights) == kOwnerFileRights ||
            ::chmod(Path.c_str(), (st.st_mode & 07777) | kOwnerFileRights) != 0) {
            errno = refused;
            return -1;
        }
        fd = ::open(Path.c_str(), Flags | O_CLOEXEC, Mode);
    }
    if (fd >= 0 && GiveOwnerFileRights(fd) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void SetOwnFilesFolder(const std::string& Path) {
    struct stat st {};
    const bool folder = !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    std::lock_guard hold(gOwnFolderLock);
    gOwnFolder.reset();
    if (folder) gOwnFolder.emplace(st.st_dev, st.st_ino);
}

namespace {

// The letters a save file's name is made of, six of them in the X's place.
constexpr char kSaveFileLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kSaveFileLetterCount = 6;

bool SameFile(const struct stat& A, const struct stat& B) {
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

// The mark of the program's own part files: a name alone cannot tell them
// from a user's ".report.rtf.backup" or another program's file of that
// shape. Its value is the file's own identity and the name it was made
// under, so that a copy made with its attributes, a later file given the
// same number, and the file under any other name (a saved file whose save
// was killed before the mark came off, renamed to a part file's shape)
// carry none.
constexpr char kSaveFileMark[] = "user.tarvik.part";

std::string SaveFileMarkValue(int Fd, std::string_view Name) {
    struct statx st {};
    if (::statx(Fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0 || !(st.stx_mask & STATX_INO))
        return std::string();
    std::string value = std::to_string(st.stx_ino);
    if (st.stx_mask & STATX_BTIME)
        value += " " + std::to_string(st.stx_btime.tv_sec) + "." + std::to_string(st.stx_btime.tv_nsec);
    return value + "/" + std::string(Name);
}

bool CarriesSaveFileMark(int Fd, std::string_view Name) {
    const std::string value = SaveFileMarkValue(Fd, Name);
    char mark[512];
    const ssize_t n = ::fgetxattr(Fd, kSaveFileMark, mark, sizeof mark);
    return !value.empty() && n >= 0 && std::string_view(mark, std::size_t(n)) == value;
}

// The last part of Path, a file's name in its folder.
std::string_view BaseName(std::string_view Path) {
    const std::size_t slash = Path.rfind('/');
    return slash == std::string_view::npos ? Path : Path.substr(slash + 1);
}

// Runs Change, a change of Fd's attributes, which needs the right to write
// the file: one whose mode its owner may not write (a replaced read-only
// file's, or under a umask that takes that right) gets it meanwhile.
template <class TChange> int ChangeAttributes(int Fd, TChange Change) {
    if (Change() == 0) return 0;
    const int refused = errno;
    struct stat st {};
    if (refused != EACCES || ::fstat(Fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & S_IWUSR) ||
        ::fchmod(Fd, (st.st_mode & 07777) | S_IWUSR) != 0) {
        errno = refused;
        return -1;
    }
    const int result = Change();
    const int error = errno;
    ::fchmod(Fd, st.st_mode & 07777);
    errno = error;
    return result;
}

// Marks a new save's file as the part file of that name (its path Path),
// where the file system keeps such marks; where it does not, the file of a
// save killed midway is left for the user to remove.
void MarkSaveFile(int Fd, const std::string& Path) {
    const std::string value = SaveFileMarkValue(Fd, BaseName(Path));
    if (!value.empty())
        ChangeAttributes(Fd, [&] { return ::fsetxattr(Fd, kSaveFileMark, value.data(), value.size(), 0); });
}

// The folder of a save's files, of Pattern (as CreateSaveFile's), ending in
// "/".
std::string SaveFileFolder(const std::string& Pattern) {
    const std::size_t slash = Pattern.rfind('/');
    return slash == std::string::npos ? std::string("./") : Pattern.substr(0, slash + 1);
}

// Shortens the name Pattern ends in (as CreateSaveFile's) to what its
// folder takes: the end of what stands before the letters goes, a separator
// just before them and a leading dot staying, and never part of a
// character. Left as it is when even that cannot make it fit.
void FitSaveFileName(std::string& Pattern, std::size_t Suffix) {
    const std::size_t nameAt = Pattern.size() - BaseName(Pattern).size();
    const long limit = ::pathconf(SaveFileFolder(Pattern).c_str(), _PC_NAME_MAX);
    const std::size_t most = limit > 0 ? std::size_t(limit) : std::size_t(NAME_MAX);
    if (Pattern.size() - nameAt <= most) return;
    const std::size_t excess = Pattern.size() - nameAt - most;
    const std::size_t lettersAt = Pattern.size() - Suffix - kSaveFileLetterCount;
    const std::size_t first = nameAt + (Pattern[nameAt] == '.' ? 1 : 0);
    const std::size_t end = lettersAt - (lettersAt > first && Pattern[lettersAt - 1] == '.' ? 1 : 0);
    if (end < first + excess) return;
    std::size_t cut = end - excess;
    // Back to the first byte of a character: UTF-8's continuation bytes are
    // 10xxxxxx.
    while (cut > first && (static_cast<unsigned char>(Pattern[cut]) & 0xC0) == 0x80)
        --cut;
    Pattern.erase(cut, end - cut);
}

// The folder of the save's file at Path (or of Pattern), open for the calls
// made relative to it; -1 with errno set.
int OpenSaveFolder(const std::string& Path) {
    return ::open(SaveFileFolder(Path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The name Path ends in, as a C string.
const char* NameIn(const std::string& Path) {
    return Path.c_str() + (Path.size() - BaseName(Path).size());
}

// Removes the files of Pattern (as CreateSaveFile's, a system name) in
// Folder that carry the mark and whose writer is gone: a live writer holds
// the lock of its file.
void RemoveDeadSaveFiles(int Folder, const std::string& Pattern, std::size_t Suffix) {
    const std::size_t nameAt = Pattern.size() - BaseName(Pattern).size();
    const std::size_t lettersAt = Pattern.size() - Suffix - kSaveFileLetterCount;
    const std::string_view prefix = std::string_view(Pattern).substr(nameAt, lettersAt - nameAt);
    const std::string_view suffix = std::string_view(Pattern).substr(Pattern.size() - Suffix);
    const int listed = ::openat(Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return;
    }
    TScopeGuard closeDir([dir] { ::closedir(dir); });
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name.size() != prefix.size() + kSaveFileLetterCount + suffix.size() ||
            !name.starts_with(prefix) || !name.ends_with(suffix))
            continue;
        const std::string_view letters = name.substr(prefix.size(), kSaveFileLetterCount);
        if (letters.find_first_not_of(kSaveFileLetters) == std::string_view::npos) names.emplace_back(name);
    }
    for (const std::string& name : names) {
        struct stat seen {};
        // Never what a link leads to, nor a file another name shares.
        if (::fstatat(Folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode) ||
            seen.st_uid != ::geteuid() || seen.st_nlink != 1)
            continue;
        // One its owner may not read has no mark that could be read either.
        const int fd =
            ::openat(Folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        TScopeGuard closeFile([fd] { ::close(fd); });
        struct stat held {};
        // Removed while its lock is held here: its writer cannot be alive.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && SameFile(held, seen) &&
            CarriesSaveFileMark(fd, name) &&
            ::fstatat(Folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, seen))
            ::unlinkat(Folder, name.c_str(), 0);
    }
}

// Locks a save's new file, Name in Folder, for as long as Fd is open; false
// when the file is lost already: another save took it for a dead one's
// before the lock.
bool HoldSaveFile(int Fd, int Folder, const char* Name) {
    if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        // A file system without such locks: no other save can take it either.
        return errno != EWOULDBLOCK;
    }
    struct stat held {};
    struct stat named {};
    return ::fstat(Fd, &held) == 0 && ::fstatat(Folder, Name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(held, named);
}

} // namespace

int CreateSaveFile(std::string& Pattern, int SuffixLength, const std::string& Target) {
    const std::size_t suffix = SuffixLength < 0 ? 0 : std::size_t(SuffixLength);
    if (Pattern.size() < suffix + kSaveFileLetterCount ||
        Pattern.compare(Pattern.size() - suffix - kSaveFileLetterCount, kSaveFileLetterCount, "XXXXXX") !=
            0) {
        errno = EINVAL;
        return -1;
    }
    // A target the system cannot name is not made either way round.
    if (Target.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    FitSaveFileName(Pattern, suffix);
    const int folder = OpenSaveFolder(Pattern);
    if (folder < 0) return -1;
    TScopeGuard closeFolder([folder] { ::close(folder); });
    // First: on a full disk their room is what the new file needs.
    RemoveDeadSaveFiles(folder, Pattern, suffix);
    struct stat old {};
    const bool replacing = ::stat(Target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const bool own = IsOwnFolder(folder);
    // mkstemp would make the file its owner's alone whatever the umask; the
    // system applies the umask (and the folder's default ACL) only to a
    // mode given at open.
    const mode_t mode = replacing || own ? 0600 : 0666;
    // The mode it is left with: a replaced file's, or what the user's umask
    // gives where the process runs under another.
    const auto settle = [&](int Fd) {
        if (own)
            ::fchmod(Fd, kOwnerFileRights);
        else if (replacing)
            ::fchmod(Fd, old.st_mode & 07777);
        else if (const int user = gUserUmask.load(); user >= 0)
            ::fchmod(Fd, 0666 & ~mode_t(user));
    };
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t seed = std::uint64_t(now.tv_nsec) ^ (std::uint64_t(now.tv_sec) << 30) ^
                         (std::uint64_t(::getpid()) << 12) ^ reinterpret_cast<std::uintptr_t>(&Pattern);
    const std::size_t at = Pattern.size() - suffix - kSaveFileLetterCount;
    const auto pickName = [&] {
        constexpr std::uint64_t letterCount = sizeof kSaveFileLetters - 1;
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        std::uint64_t bits = seed >> 16;
        for (std::size_t i = 0; i < kSaveFileLetterCount; ++i, bits /= letterCount)
            Pattern[at + i] = kSaveFileLetters[bits % letterCount];
    };
    // Its name in the folder: the letters change in place.
    const char* name = NameIn(Pattern);
    // Made without a name, and locked and marked before it gets one: a save
    // killed before that leaves nothing, and no other save ever sees the
    // file unheld or unmarked.
    if (const int fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode); fd >= 0) {
        // No one else can hold a file that has no name yet.
        ::flock(fd, LOCK_EX | LOCK_NB);
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (int attempt = 0; attempt < 10000; ++attempt) {
            pickName();
            MarkSaveFile(fd, Pattern);
            if (::linkat(AT_FDCWD, self.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0) {
                settle(fd);
                return fd;
            }
            if (errno != EEXIST) break;
        }
        // A system that cannot name it (no /proc): made with its name below,
        // which also says what else went wrong.
        ::close(fd);
    }
    for (int attempt = 0; attempt < 10000; ++attempt) {
        pickName();
        const int fd = ::openat(folder, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return fd;
        if (!HoldSaveFile(fd, folder, name)) {
            ::close(fd);
            continue;
        }
        MarkSaveFile(fd, Pattern);
        settle(fd);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

int RenameSaveFile(int Fd, const std::string& Path, const std::string& Target) {
    // Relative to the folders: the part file's whole path may be past the
    // system's limit.
    const int from = OpenSaveFolder(Path);
    if (from < 0) return errno;
    TScopeGuard closeFrom([from] { ::close(from); });
    const int to = OpenSaveFolder(Target);
    if (to < 0) return errno;
    TScopeGuard closeTo([to] { ::close(to); });
    // The mark comes off once the file has its final name: a save killed
    // before leaves a marked part file, which the next save removes, and one
    // killed after leaves a mark that names a file the saved one no longer
    // is, which no save takes for a part file's.
    if (::renameat(from, NameIn(Path), to, NameIn(Target)) != 0) return errno;
    // Target is replaced already; a mark left is a stale one.
    ChangeAttributes(Fd, [&] { return ::fremovexattr(Fd, kSaveFileMark); });
    return 0;
}

int RemoveSaveFile(const std::string& Path) {
    const int folder = OpenSaveFolder(Path);
    if (folder < 0) return -1;
    TScopeGuard closeFolder([folder] { ::close(folder); });
    return ::unlinkat(folder, NameIn(Path), 0);
}

int WriteSaveFile(const std::string& Target, std::string Pattern, int SuffixLength, std::string_view Bytes) {
    IgnoreFileSizeSignal();
    const int fd = CreateSaveFile(Pattern, SuffixLength, Target);
    if (fd < 0) return errno;
    int error = 0;
    for (std::size_t done = 0; !error && done < Bytes.size();) {
        const ssize_t n = ::write(fd, Bytes.data() + done, Bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            error = n < 0 ? errno : ENOSPC;
        else
            done += std::size_t(n);
    }
    if (!error && ::fsync(fd) != 0) error = errno;
    // Renamed while it is held: closed first, it would be free for another
    // save to take for a dead one's.
    if (!error) error = RenameSaveFile(fd, Pattern, Target);
    if (error) RemoveSaveFile(Pattern);
    ::close(fd);
    return error;
}

namespace {
// Gives the owner of the folder just made at Path the rights a umask took.
int GiveOwnerFolderRights(const std::string& Path) {
    struct stat st {};
    if (::lstat(Path.c_str(), &st) != 0) return -1;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        errno = EEXIST; // another's in its place already
        return -1;
    }
    if ((st.st_mode & S_IRWXU) == S_IRWXU) return 0;
    return ::chmod(Path.c_str(), (st.st_mode & 07777) | S_IRWXU);
}
} // namespace

int MakeOwnFolder(const std::string& Path, mode_t Mode) {
    if (::mkdir(Path.c_str(), Mode) != 0) return -1;
    return GiveOwnerFolderRights(Path);
}

bool MakeOwnTempFolder(std::string& Pattern) {
    return ::mkdtemp(Pattern.data()) && GiveOwnerFolderRights(Pattern) == 0;
}

int MendOwnFolder(const std::string& Path) {
    return GiveOwnerFolderRights(Path);
}

AnsiString FileProblem(int Error) {
    AnsiString what;
    switch (Error) {
    case ENOSPC:
    case EDQUOT:
        what = "на диске не хватает места"_cp;
        break;
    case EFBIG:
        what = "файл больше, чем позволено записать"_cp;
        break;
    case EACCES:
    case EPERM:
        what = "нет прав на запись"_cp;
        break;
    case EROFS:
        what = "диск доступен только для чтения"_cp;
        break;
    case ENOENT:
    case ENOTDIR:
        what = "папка не найдена"_cp;
        break;
    case EISDIR:
        what = "под этим именем уже есть папка"_cp;
        break;
    case ENAMETOOLONG:
        what = "имя файла слишком длинное"_cp;
        break;
    default:
        what = "ошибка записи"_cp;
    }
    return what + " (" + SysErrorMessage(Error) + ")";
}

bool PathTooLong(int Error, const std::string& Target) {
    if (Error != ENAMETOOLONG) return false;
    const std::size_t slash = Target.rfind('/');
    return Target.size() - (slash == std::string::npos ? 0 : slash + 1) <= NAME_MAX;
}

AnsiString FileProblem(int Error, const std::string& Target) {
    if (PathTooLong(Error, Target)) return "путь к файлу слишком длинный"_cp;
    return FileProblem(Error);
}

AnsiString UnnamableFileText(const AnsiString& Shown) {
    return "В имени «"_cp + Shown +
           "» есть знаки, которых нет в кодировке программы (Windows-1251; здесь они показаны знаком «?»): "
           "файл с таким именем программа не может ни записать, ни прочитать. Выберите имя файла и папку "
           "без этих знаков."_cp;
}

EFileNameError::EFileNameError(std::string_view SystemName)
    : Exception(UnnamableFileText(ShownFileName(SystemName))) {}
