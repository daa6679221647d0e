// Choosing, making and naming the embedded engine's private lock folder.
#include "platform/db/IBLockFolder.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/db/IBDatabase.h"
#include "platform/rtl/FileNames.h"
#include "platform/win/WinBase.h"

namespace {

const char* const kLockVariable = "FIREBIRD_LOCK";
const char* const kFolderName = "luvora-firebird";
const char* const kDefaultTemp = "/tmp";

AnsiString FolderFromEnvironment(const char* Name) {
    return EnvironmentFolder(Name);
}

} // namespace

AnsiString PrivateLockFolder() {
    const AnsiString runtime = FolderFromEnvironment("XDG_RUNTIME_DIR");
    if (!runtime.empty()) {
        const AnsiString folder = IncludeTrailingPathDelimiter(runtime) + kFolderName;
        if (MakePrivateFolder(folder)) return folder;
    }
    AnsiString temp = FolderFromEnvironment("TMPDIR");
    if (temp.empty()) temp = kDefaultTemp;
    const AnsiString folder =
        IncludeTrailingPathDelimiter(temp) + kFolderName + "-" + IntToStr(int64_t(::geteuid()));
    if (MakePrivateFolder(folder)) return folder;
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
