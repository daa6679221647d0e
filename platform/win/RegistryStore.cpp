// The registry store's file side: reading the file, the lock beside it,
// changes and batches written through a temporary file, damaged files put
// aside, and the start-up that cleans up after killed writers.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/rtl/FileNames.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/win/RegistryStore_p.h"

namespace {

// How long a writer waits for another process's write before it fails.
constexpr auto kLockPatience = std::chrono::seconds(10);

TRegFileStamp StampOf(const struct stat& St) {
    TRegFileStamp s;
    s.Exists = true;
    s.Dev = St.st_dev;
    s.Ino = St.st_ino;
    s.Size = St.st_size;
    s.MTimeNs = (long long)St.st_mtim.tv_sec * 1000000000LL + St.st_mtim.tv_nsec;
    return s;
}

TRegFileStamp StampOf(const std::string& File) {
    struct stat st;
    return ::stat(File.c_str(), &st) == 0 ? StampOf(st) : TRegFileStamp{};
}

enum class TReadResult { Missing, Read, Unreadable, TooLarge };

// Reads the file and its stamp from one open file, so both belong together.
// A file past the store's limit is not read at all.
TReadResult ReadWhole(const std::string& File, std::string& Text, TRegFileStamp& Stamp) {
    Text.clear();
    Stamp = {};
    // A store an earlier run left without its owner's right to read is read
    // all the same.
    int fd = OpenOwnFile(File, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? TReadResult::Missing : TReadResult::Unreadable;
    TScopeGuard close([fd] { ::close(fd); });
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return TReadResult::Unreadable;
    Stamp = StampOf(st);
    if (st.st_size > RegistryStoreMaxSize) return TReadResult::TooLarge;
    Text.reserve(std::size_t(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return TReadResult::Unreadable;
        if (n == 0) return TReadResult::Read;
        Text.append(buf, std::size_t(n));
        if (Text.size() > std::size_t(RegistryStoreMaxSize)) return TReadResult::TooLarge;
    }
}

AnsiString MaxSizeText() {
    return IntToStr(RegistryStoreMaxSize >> 20) + " МБ"_cp;
}

bool IsFolder(const std::string& Path) {
    struct stat st;
    return ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& Folder) {
    std::size_t pos = 1;
    while (pos <= Folder.size()) {
        std::size_t end = Folder.find('/', pos);
        if (end == std::string::npos) end = Folder.size();
        const std::string part = Folder.substr(0, end);
        if (!part.empty() && MakeOwnFolder(part, 0700) != 0 && errno != EEXIST) return false;
        pos = end + 1;
    }
    return IsFolder(Folder);
}

// The folder of a file, with its '/'.
std::string FolderOf(const std::string& File) {
    return File.substr(0, File.rfind('/') + 1);
}

bool WriteWhole(int Fd, const std::string& Text) {
    for (std::size_t done = 0; done < Text.size();) {
        ssize_t n = ::write(Fd, Text.data() + done, Text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

// Names the temporary file of the writing process: File.tmp-<pid>.
std::string TempFileOf(const std::string& File) {
    return File + ".tmp-" + std::to_string(::getpid());
}

constexpr char kStoreInFolder[] = "tarvik/registry.reg";

// The user's configuration folder as the system names it: the folder of
// XDG_CONFIG_HOME, else .config in the home, else in the home the user
// database gives; empty when there is none.
std::string ConfigFolder() {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') return x;
    const char* home = std::getenv("HOME");
    if (!home || *home != '/')
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
            home = pw->pw_dir;
    if (home && *home == '/') return std::string(home) + "/.config";
    return {};
}

// The store earlier builds kept when the configuration folder or the home
// held a character CP1251 lacks: in the home's .config, or one file in the
// shared temporary folder.
std::string EarlierStoreFile() {
    AnsiString folder;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/' && TryProgramFileName(x, folder))
        return {};
    if (const char* h = std::getenv("HOME"); h && *h && TryProgramFileName(h, folder))
        return SystemFileName(folder) + "/.config/" + kStoreInFolder;
    return std::string("/tmp/") + kStoreInFolder;
}

bool IsDigits(const std::string& S) {
    return !S.empty() && S.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

std::string TRegistryStore::FileName() const {
    if (!Override.empty()) return SystemFileName(Override);
    // The folder keeps the name the system gave it, whatever letters it
    // holds: settings stay in a folder only the user writes.
    std::string folder = ConfigFolder();
    if (folder.empty()) {
        // No home at all: the program's own folder.
        char exe[4096];
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        folder = n > 0 ? FolderOf(std::string(exe, std::size_t(n))) : std::string(".");
    }
    if (folder.back() != '/') folder += '/';
    return folder + kStoreInFolder;
}

std::string TRegistryStore::EarlierFile(const std::string& File) const {
    if (!Override.empty()) return {};
    const std::string earlier = EarlierStoreFile();
    if (earlier == File) return {};
    // Only the user's own file: the shared folder's may be anyone's.
    struct stat st;
    if (::lstat(earlier.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return {};
    return earlier;
}

void TRegistryStore::Load(const std::string& File) {
    if (FLoaded && File != FLoadedFile) FUnsavedKeys.clear(); // they were another file's
    ReadFile(File);
    KeepUnsavedKeys();
}

void TRegistryStore::KeepUnsavedKeys() {
    for (const auto& [root, path] : FUnsavedKeys) {
        TRegStoreKey* k = &Tree.Roots[root];
        for (const AnsiString& p : path)
            k = &k->FindOrAddSubKey(p);
    }
}

void TRegistryStore::AddUnsavedKey(HKEY Root, const std::vector<AnsiString>& Path) {
    FUnsavedKeys.emplace_back(Root, Path);
    KeepUnsavedKeys();
}

void TRegistryStore::ReadFile(const std::string& File) {
    std::string text;
    TRegFileStamp stamp;
    TReadResult read = ReadWhole(File, text, stamp);
    // Settings an earlier build kept elsewhere are read until the first
    // write puts them here.
    if (read == TReadResult::Missing)
        if (const std::string earlier = EarlierFile(File); !earlier.empty()) {
            TRegFileStamp earlierStamp;
            if (ReadWhole(earlier, text, earlierStamp) != TReadResult::Read)
                text.clear();
            else if (ParseRegistryStoreFile(text).Ok())
                read = TReadResult::Read;
        }
    const bool sameBytes = FLoaded && File == FLoadedFile && stamp.Exists == FLoadedStamp.Exists &&
                           read == TReadResult::Read && text == FLoadedText;
    FLoaded = true;
    FLoadedFile = File;
    FLoadedStamp = stamp;
    if (sameBytes) return; // the tree already holds what the file says
    FLoadedText = std::move(text);
    FDamaged = false;
    FTooLarge = false;
    Tree = TRegStoreTree();
    if (read == TReadResult::Missing) return;
    FTooLarge = read == TReadResult::TooLarge;
    if (read == TReadResult::Read) {
        TRegStoreParse parse = ParseRegistryStoreFile(FLoadedText);
        if (parse.Ok()) {
            Tree = std::move(parse.Tree);
            return;
        }
    }
    FDamaged = true;
    Problem = FTooLarge ? Format("файл настроек %s больше %s; используются настройки по умолчанию"_cp,
                                 {ShownFileName(File), MaxSizeText()})
                        : Format("файл настроек %s повреждён или не читается; используются настройки по "
                                 "умолчанию"_cp,
                                 {ShownFileName(File)});
}

void TRegistryStore::Refresh() {
    if (FLockFd >= 0) return;
    const std::string file = FileName();
    if (FLoaded && file == FLoadedFile && StampOf(file) == FLoadedStamp) return;
    Load(file);
}

bool TRegistryStore::TakeFileLock(const std::string& File) {
    const std::string folder = FolderOf(File);
    if (!MakeFolders(folder)) {
        Problem = Format("не удалось создать папку настроек %s (%s)"_cp,
                         {ShownFileName(folder), SysErrorMessage(errno)});
        return false;
    }
    // The store's own folder, left without its owner's right to write by an
    // earlier build under such a umask, is given it back; a folder named
    // for the store elsewhere is the user's business.
    if (File.size() > sizeof kStoreInFolder &&
        File.compare(File.size() - (sizeof kStoreInFolder - 1), std::string::npos, kStoreInFolder) == 0 &&
        File[File.size() - sizeof kStoreInFolder] == '/')
        MendOwnFolder(folder.substr(0, folder.size() - 1));
    // The lock file stays: removing it would let two writers lock two files.
    // Opened for reading, which a lock needs no more than.
    int fd = OpenOwnFile(File + ".lock", O_RDONLY | O_CREAT);
    if (fd < 0) {
        Problem = Format("не удалось открыть блокировку файла настроек %s (%s)"_cp,
                         {ShownFileName(File), SysErrorMessage(errno)});
        return false;
    }
    TScopeGuard close([fd] { ::close(fd); });
    const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
    auto pause = std::chrono::microseconds(200);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
            Problem = Format("файл настроек %s занят другой программой"_cp, {ShownFileName(File)});
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    close.Dismiss();
    FLockFd = fd;
    FLockedFile = File;
    return true;
}

void TRegistryStore::ReleaseFileLock() {
    if (FLockFd < 0) return;
    ::close(FLockFd); // closing lets the lock go
    FLockFd = -1;
}

LONG TRegistryStore::BeginChange() {
    if (FLockFd >= 0) return ERROR_SUCCESS; // the batch's change goes on
    const std::string file = FileName();
    if (!TakeFileLock(file)) return ERROR_WRITE_FAULT;
    Load(file);
    FBefore = Tree;
    FDirty = false;
    return ERROR_SUCCESS;
}

LONG TRegistryStore::EndChange() {
    return FBatchDepth > 0 ? ERROR_SUCCESS : Commit();
}

LONG TRegistryStore::EndBatch() {
    if (FBatchDepth == 0) return ERROR_INVALID_PARAMETER;
    if (--FBatchDepth > 0 || FLockFd < 0) return ERROR_SUCCESS;
    return Commit();
}

LONG TRegistryStore::Commit() {
    LONG rc = ERROR_SUCCESS;
    if (FDirty && !Save()) {
        Tree = std::move(FBefore);
        rc = ERROR_WRITE_FAULT;
    }
    FBefore = TRegStoreTree();
    FDirty = false;
    ReleaseFileLock();
    return rc;
}

bool TRegistryStore::MoveAside(const std::string& File, std::string& Aside) {
    char stamp[32];
    std::time_t t = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&t));
    Aside = File + ".damaged-" + stamp;
    for (int n = 1; StampOf(Aside).Exists; ++n)
        Aside = File + ".damaged-" + stamp + "-" + std::to_string(n);
    return std::rename(File.c_str(), Aside.c_str()) == 0;
}

bool TRegistryStore::Save() {
    const std::string& file = FLockedFile;
    if (FDamaged && StampOf(file).Exists) {
        std::string aside;
        if (!MoveAside(file, aside)) {
            Problem = Format("не удалось отложить повреждённый файл настроек %s (%s); ничего не записано"_cp,
                             {ShownFileName(file), SysErrorMessage(errno)});
            return false;
        }
        Problem = Format("повреждённый файл настроек сохранён как %s"_cp, {ShownFileName(aside)});
    }
    FDamaged = false;
    std::string text = WriteRegistryStoreFile(Tree);
    // Every write rewrites the whole file: a store past the limit would make
    // each one slow, and none of the program's settings come near it.
    if (text.size() > std::size_t(RegistryStoreMaxSize)) {
        Problem = Format("файл настроек %s стал бы больше %s; ничего не записано"_cp,
                         {ShownFileName(file), MaxSizeText()});
        return false;
    }
    const std::string temp = TempFileOf(file);
    // The store is its owner's to read and write whatever the umask.
    int fd = OpenOwnFile(temp, O_WRONLY | O_CREAT | O_TRUNC);
    bool ok = fd >= 0 && WriteWhole(fd, text) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temp.c_str(), file.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        Problem = Format("не удалось записать файл настроек %s (%s)"_cp,
                         {ShownFileName(file), SysErrorMessage(error ? error : EIO)});
        return false;
    }
    FLoaded = true;
    FLoadedFile = file;
    FLoadedStamp = StampOf(file);
    FLoadedText = std::move(text);
    FUnsavedKeys.clear(); // the tree written holds them
    return true;
}

void TRegistryStore::RemoveDeadWritersFiles(const std::string& File) {
    // Called with the lock held: a writer keeps it while its temporary file
    // exists, so whatever temporary file is there now belongs to a writer
    // that died, even when its pid has been given to another process since.
    // Names as the system spells them: the folder's other entries never
    // become the program's names.
    const std::string folder = FolderOf(File);
    const std::string prefix = File.substr(folder.size()) + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    TScopeGuard close([dir] { ::closedir(dir); });
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.rfind(prefix, 0) == 0 && IsDigits(name.substr(prefix.size()))) stale.push_back(name);
    }
    for (const std::string& name : stale) {
        const std::string path = folder + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
}

void TRegistryStore::Open() {
    const std::string file = FileName();
    if (!IsFolder(FolderOf(file))) return; // a first start: nothing there yet
    if (!TakeFileLock(file)) {
        Refresh();
        return;
    }
    TScopeGuard release([this] { ReleaseFileLock(); });
    RemoveDeadWritersFiles(file);
    Load(file);
    if (!FDamaged) return;
    FHasDamage = true;
    FDamage.FileName = ShownFileName(file);
    FDamage.TooLarge = FTooLarge;
    if (std::string aside; MoveAside(file, aside)) {
        FDamaged = false;
        FLoadedStamp = {};
        FLoadedText.clear();
        FDamage.KeptAs = ShownFileName(aside);
        Problem = Format("повреждённый файл настроек сохранён как %s"_cp, {FDamage.KeptAs});
    } else {
        FDamage.KeptAs = FDamage.FileName;
    }
}

bool TRegistryStore::TakeDamage(TRegistryStoreDamage& Damage) {
    if (!FHasDamage) return false;
    FHasDamage = false;
    Damage = FDamage;
    return true;
}

TRegistryStore& RegistryStore() {
    static TRegistryStore store;
    return store;
}

void RegBeginBatch() {
    TRegistryStore& s = RegistryStore();
    std::lock_guard guard(s.Lock);
    s.BeginBatch();
}

LONG RegEndBatch() {
    TRegistryStore& s = RegistryStore();
    std::lock_guard guard(s.Lock);
    return s.EndBatch();
}

void OpenRegistryStore() {
    TRegistryStore& s = RegistryStore();
    std::lock_guard guard(s.Lock);
    s.Open();
}

bool TakeRegistryStoreDamage(TRegistryStoreDamage& Damage) {
    TRegistryStore& s = RegistryStore();
    std::lock_guard guard(s.Lock);
    return s.TakeDamage(Damage);
}

AnsiString RegistryStoreDamageNotice(const TRegistryStoreDamage& Damage) {
    const AnsiString& kept = Damage.KeptAs;
    const int megabytes = int(RegistryStoreMaxSize >> 20);
    if (Damage.TooLarge && Damage.KeptAs == Damage.FileName)
        return Format("Файл настроек программы %s больше %d МБ, таких программа не ведёт, и он оставлен на "
                      "месте. Программа использует настройки по умолчанию."_cp,
                      {kept, megabytes});
    if (Damage.TooLarge)
        return Format("Файл настроек программы больше %d МБ, таких программа не ведёт. Прежний файл "
                      "сохранён как %s. Программа использует настройки по умолчанию."_cp,
                      {megabytes, kept});
    if (Damage.KeptAs == Damage.FileName)
        return Format("Файл настроек программы %s повреждён или не читается и оставлен на месте. "
                      "Программа использует настройки по умолчанию."_cp,
                      {kept});
    return Format("Файл настроек программы повреждён или не читается. Прежний файл сохранён как %s. "
                  "Программа использует настройки по умолчанию."_cp,
                  {kept});
}
