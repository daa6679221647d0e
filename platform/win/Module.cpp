// The running program's own file, or the one a test pretends.
#include "platform/win/Module.h"

#include <unistd.h>

#include <climits>
#include <string>

#include "platform/rtl/FileNames.h"

namespace {
AnsiString gOverride;
}

namespace {
// The executable's path as the system spells it.
std::string SystemModuleFileName() {
    char buf[PATH_MAX + 1];
    // readlink writes no terminating NUL, so the string is built from the returned length; a
    // failure (-1) gives an empty path.
    ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}
} // namespace

AnsiString GetModuleFileName() {
    if (!gOverride.empty()) return gOverride;
    const std::string path = SystemModuleFileName();
    AnsiString name;
    // When the path has no exact program name, the shown form stands in for it, good for display
    // but not for opening files.
    return TryProgramFileName(path, name) ? name : ShownFileName(path);
}

AnsiString ModuleFolderProblem() {
    // An override is already a program name and has nothing to convert, so it reports no problem.
    if (!gOverride.empty()) return AnsiString();
    const std::string path = SystemModuleFileName();
    AnsiString name;
    return TryProgramFileName(path, name) ? AnsiString()
                                          : UnnamableFileText(ExtractFilePath(ShownFileName(path)));
}

AnsiString GetModuleFolder() {
    return ExtractFilePath(GetModuleFileName());
}

void SetModuleFileNameOverride(const AnsiString& Path) {
    gOverride = Path;
}
