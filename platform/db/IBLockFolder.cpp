// Choosing, making and naming the embedded engine's private lock folder.
#include "platform/db/IBLockFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/db/IBDatabase.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/win/WinBase.h"

namespace {

const char* const kLockVariable = "FIREBIRD_LOCK";
const char* const kFolderName = "luvora-firebird";
const char* const kDefaultTemp = "/tmp";

AnsiString FolderFromEnvironment(const char* Name) {
    return EnvironmentFolder(Name);
}

// The engine opens its files in the folder again for reading and writing,
// and a file a run under a umask left without its owner's right to either
// would stop it for good: each regular file of the user's there gets both
// back.
void MendEngineFiles(const AnsiString& Folder) {
    const int fd = ::open(SystemFileName(Folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    TScopeGuard closeDir([dir] { ::closedir(dir); });
    constexpr mode_t rights = S_IRUSR | S_IWUSR;
    while (const dirent* e = ::readdir(dir)) {
        struct stat st {};
        // Never what a link leads to.
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || (st.st_mode & rights) == rights)
            continue;
        ::fchmodat(fd, e->d_name, (st.st_mode & 07777) | rights, 0);
    }
}

// The folder of the user's own: its engine files mended.
AnsiString Mended(const AnsiString& Folder) {
    MendEngineFiles(Folder);
    return Folder;
}

} // namespace

AnsiString PrivateLockFolder() {
    const AnsiString runtime = FolderFromEnvironment("XDG_RUNTIME_DIR");
    if (!runtime.empty()) {
        const AnsiString folder = IncludeTrailingPathDelimiter(runtime) + kFolderName;
        if (MakePrivateFolder(folder)) return Mended(folder);
    }
    AnsiString temp = FolderFromEnvironment("TMPDIR");
    if (temp.empty()) temp = kDefaultTemp;
    const AnsiString folder =
        IncludeTrailingPathDelimiter(temp) + kFolderName + "-" + IntToStr(int64_t(::geteuid()));
    if (MakePrivateFolder(folder)) return Mended(folder);
    // The name is taken by another user or by a link: a new folder of our own.
    std::string unique = SystemFileName(folder + "-XXXXXX");
    if (!MakeOwnTempFolder(unique))
        throw EIBError("Cannot make a lock folder for the database engine in " + temp + ": " +
                           SysErrorMessage(errno),
                       0, 0, TIBErrorKind::ekLockFolder);
    return ShownFileName(unique);
}

AnsiString UsePrivateLockFolder() {
    static std::once_flag once;
    static AnsiString folder;
    std::call_once(once, [] {
        const char* named = std::getenv(kLockVariable);
        if (named && *named) {
            folder = ShownFileName(named);
            return;
        }
        folder = PrivateLockFolder();
        // The engine names the folder to the system as the variable spells it.
        if (::setenv(kLockVariable, SystemFileName(folder).c_str(), 1) != 0)
            throw EIBError(AnsiString("Cannot set ") + kLockVariable + ": " + SysErrorMessage(errno), 0, 0,
                           TIBErrorKind::ekLockFolder);
    });
    return folder;
}
