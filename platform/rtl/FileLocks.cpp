// Finding the holder of a file from /proc/locks and the processes' open
// descriptors.
#include "platform/rtl/FileLocks.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/FileNames.h"
#include "platform/rtl/ScopeGuard.h"

namespace {

struct TFileId {
    dev_t Device;
    ino_t Inode;
};

bool SameFile(const std::string& Path, const TFileId& Id) {
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 && st.st_dev == Id.Device && st.st_ino == Id.Inode;
}

// Whether process Pid has the file open; false where its descriptors cannot
// be read.
bool HasOpen(int Pid, const TFileId& Id) {
    const std::string folder = "/proc/" + std::to_string(Pid) + "/fd";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    bool found = false;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        if (SameFile(folder + "/" + e->d_name, Id)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The process ids of the locks on the file (exclusive ones alone when
// Exclusive), in the table's order.
std::vector<int> LockOwners(const TFileId& Id, bool Exclusive = false) {
    std::vector<int> owners;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line
        // has "->" after the number and holds nothing.
        std::istringstream in(line);
        std::string number, kind, mode, access, file;
        int pid = 0;
        if (!(in >> number >> kind) || kind == "->") continue;
        if (!(in >> mode >> access >> pid >> file)) continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
        if (makedev(major, minor) == Id.Device && ino_t(inode) == Id.Inode && pid > 0 &&
            (!Exclusive || access == "WRITE"))
            owners.push_back(pid);
    }
    return owners;
}

std::vector<int> Processes() {
    std::vector<int> pids;
    DIR* dir = ::opendir("/proc");
    if (!dir) return pids;
    while (dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid > 0 && *end == '\0') pids.push_back(int(pid));
    }
    ::closedir(dir);
    return pids;
}

AnsiString ProgramName(int Pid) {
    std::ifstream comm("/proc/" + std::to_string(Pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return ShownFileName(name);
}

bool TakeHolder(int Pid, TFileHolder& Holder) {
    Holder.Pid = Pid;
    Holder.Name = ProgramName(Pid);
    return true;
}

} // namespace

bool FindFileLockHolder(const AnsiString& File, TFileHolder& Holder) {
    struct stat st {};
    if (::stat(SystemFileName(File).c_str(), &st) != 0) return false;
    const TFileId id{st.st_dev, st.st_ino};
    auto take = [&](int Pid) { return TakeHolder(Pid, Holder); };
    // A lock's process may have ended while a child keeps the descriptor
    // (and the lock) it inherited: such an owner is passed over.
    for (int pid : LockOwners(id))
        if (HasOpen(pid, id)) return take(pid);
    const int self = int(::getpid());
    for (int pid : Processes())
        if (pid != self && HasOpen(pid, id)) return take(pid);
    return false;
}

namespace {

bool FindHolder(const AnsiString& File, bool Exclusive, bool Others, TFileHolder& Holder) {
    struct stat st {};
    if (::stat(SystemFileName(File).c_str(), &st) != 0) return false;
    const TFileId id{st.st_dev, st.st_ino};
    const int self = int(::getpid());
    for (int pid : LockOwners(id, Exclusive))
        if ((!Others || pid != self) && HasOpen(pid, id)) return TakeHolder(pid, Holder);
    return false;
}

bool FindOtherHolder(const AnsiString& File, bool Exclusive, TFileHolder& Holder) {
    return FindHolder(File, Exclusive, true, Holder);
}

// A lock that Waiter waits for: the file and the process holding it.
struct TAwaitedLock {
    TFileId File;
    int Holder;
};

// The locks Waiter waits for, from the lines of /proc/locks: a lock held
// ("1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF") and under it, with its
// number, the requests it keeps waiting ("1: -> FLOCK ...", deeper ones
// waiting behind those).
std::vector<TAwaitedLock> LocksAwaitedBy(int Waiter) {
    std::vector<TAwaitedLock> awaited;
    std::ifstream locks("/proc/locks");
    std::string line;
    std::string heldNumber;
    TAwaitedLock held{};
    while (std::getline(locks, line)) {
        std::istringstream in(line);
        std::string number, kind, mode, access, file;
        int pid = 0;
        if (!(in >> number >> kind)) continue;
        const bool waiting = kind == "->";
        if (waiting && !(in >> kind)) continue;
        if (!(in >> mode >> access >> pid >> file)) continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
        if (!waiting) {
            heldNumber = number;
            held = {{makedev(major, minor), ino_t(inode)}, pid};
        } else if (pid == Waiter && number == heldNumber && held.Holder > 0) {
            awaited.push_back(held);
        }
    }
    return awaited;
}

} // namespace

bool FindOtherLockHolder(const AnsiString& File, TFileHolder& Holder) {
    return FindOtherHolder(File, false, Holder);
}

bool FindOtherExclusiveLockHolder(const AnsiString& File, TFileHolder& Holder) {
    return FindOtherHolder(File, true, Holder);
}

bool FindExclusiveLockHolder(const AnsiString& File, TFileHolder& Holder) {
    return FindHolder(File, true, false, Holder);
}

bool FindLockHolderAwaited(const AnsiString& Folder, TFileHolder& Holder, AnsiString& Name) {
    const int self = int(::getpid());
    const std::vector<TAwaitedLock> awaited = LocksAwaitedBy(self);
    if (awaited.empty()) return false;
    DIR* dir = ::opendir(SystemFileName(Folder).c_str());
    if (!dir) return false;
    TScopeGuard closeDir([dir] { ::closedir(dir); });
    const std::string folder = SystemFileName(IncludeTrailingPathDelimiter(Folder));
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        if (::lstat((folder + e->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        for (const TAwaitedLock& lock : awaited)
            if (lock.File.Device == st.st_dev && lock.File.Inode == st.st_ino && lock.Holder != self &&
                HasOpen(lock.Holder, lock.File)) {
                Name = ShownFileName(e->d_name);
                return TakeHolder(lock.Holder, Holder);
            }
    }
    return false;
}
