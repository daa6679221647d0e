// The office program run for one conversion, one at a time on a profile.
#include "support/OfficeConvert.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/TestSupport.h"

bool HasProgram(const std::string& Name) {
    return std::system(("command -v '" + Name + "' >/dev/null 2>&1").c_str()) == 0;
}

namespace {
// Holds the lock of a profile: two office programs on one profile hand
// their work to each other, and one of them then fails or writes nothing.
class TProfileLock {
public:
    explicit TProfileLock(const std::string& Profile)
        : FFile(::open((Profile + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (FFile >= 0) ::flock(FFile, LOCK_EX);
    }
    ~TProfileLock() {
        if (FFile >= 0) ::close(FFile);
    }
    TProfileLock(const TProfileLock&) = delete;
    TProfileLock& operator=(const TProfileLock&) = delete;

private:
    int FFile;
};
} // namespace

std::string ConvertByOffice(const std::string& Folder, const std::string& Name, const std::string& Format,
                            const std::string& Profile, const std::string& Options,
                            const std::string& OutDir) {
    const char* binary = std::getenv("LUVORA_BINARY_DIR");
    const std::string profile = binary ? std::string(binary) + "/" + Profile : Folder + "profile-" + Profile;
    const std::string out = OutDir.empty() ? Folder : OutDir;
    const std::filesystem::path made =
        std::filesystem::path(out) /
        (std::filesystem::path(Name).stem().string() + "." + Format.substr(0, Format.find(':')));
    const std::string log = Folder + "convert.log";
    const std::string command = "cd '" + Folder + "' && timeout 300 soffice -env:UserInstallation=file://" +
                                profile + " --headless " + Options + " --convert-to '" + Format +
                                "' --outdir '" + out + "' '" + Name + "' >>'" + log + "' 2>&1";
    TProfileLock lock(profile);
    // A second try: the office program, starting on a busy machine, now and
    // then ends without a word and without the file.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::error_code ec;
        std::filesystem::remove(made, ec);
        if (std::system(command.c_str()) == 0 && std::filesystem::exists(made, ec)) return {};
    }
    const std::string said = ReadFileBytes(log);
    return said.empty() ? "the office program made no " + made.string() : said;
}
