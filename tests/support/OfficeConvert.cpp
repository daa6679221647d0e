// The office program run for one conversion, one at a time on a profile, and
// the text files it writes read as paragraphs.
#include "support/OfficeConvert.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "support/TestSupport.h"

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

// The test program's own profile: making one takes the office program
// longer than most conversions, so it is made once and kept.
std::string Profile(const std::string& Folder) {
    const char* binary = std::getenv("LUVORA_BINARY_DIR");
    if (!binary) return Folder + "office-profile";
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(binary) / "tests" / "office-profiles";
    std::filesystem::create_directories(dir, ec);
    return (dir / std::filesystem::read_symlink("/proc/self/exe", ec).filename()).string();
}

// The office program converts at most 247 files named on one command line
// and leaves out the rest without a word: more go in runs of this many.
constexpr std::size_t MaxNamesPerRun = 200;

int Bound() {
    const char* bound = std::getenv("TEST_OFFICE_BOUND");
    const int seconds = bound ? std::atoi(bound) : 0;
    return seconds > 0 ? seconds : 180;
}
} // namespace

bool ConvertByOffice(const std::string& Folder, const std::string& Name, const std::string& Format,
                     const std::string& Options, const std::string& OutDir) {
    return ConvertAllByOffice(Folder, {Name}, Format, Options, OutDir);
}

bool ConvertAllByOffice(const std::string& Folder, const std::vector<std::string>& Names,
                        const std::string& Format, const std::string& Options, const std::string& OutDir) {
    return ConvertEachByOffice(Folder, Names, Format, true, Options, OutDir);
}

bool ConvertEachByOffice(const std::string& Folder, const std::vector<std::string>& Names,
                         const std::string& Format, bool Every, const std::string& Options,
                         const std::string& OutDir) {
    if (Names.size() > MaxNamesPerRun) {
        bool any = false;
        for (std::size_t at = 0; at < Names.size(); at += MaxNamesPerRun) {
            const std::vector<std::string> run(
                Names.begin() + std::ptrdiff_t(at),
                Names.begin() + std::ptrdiff_t(std::min(Names.size(), at + MaxNamesPerRun)));
            const bool made = ConvertEachByOffice(Folder, run, Format, Every, Options, OutDir);
            if (Every && !made) return false;
            any = any || made;
        }
        return any;
    }
    const std::string profile = Profile(Folder);
    const std::string out = OutDir.empty() ? Folder : OutDir;
    std::vector<std::filesystem::path> made;
    std::string names;
    for (const std::string& name : Names) {
        made.push_back(std::filesystem::path(out) / (std::filesystem::path(name).stem().string() + "." +
                                                     Format.substr(0, Format.find(':'))));
        names += " '" + name + "'";
    }
    const std::string log = Folder + "convert.log";
    const std::string command = "cd '" + Folder + "' && exec soffice -env:UserInstallation=file://" +
                                profile + " --headless " + Options + " --convert-to '" + Format +
                                "' --outdir '" + out + "'" + names + " >>'" + log + "' 2>&1";
    TProfileLock lock(profile);
    // Every file, or, for files some of which it may not read, any.
    auto allMade = [&] {
        std::error_code ec;
        std::size_t count = 0;
        for (const auto& file : made)
            count += std::filesystem::exists(file, ec);
        return Every ? count == made.size() : count > 0;
    };
    // A second try: the office program, starting on a busy machine, now and
    // then ends without a word and without the file.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::error_code ec;
        for (const auto& file : made)
            std::filesystem::remove(file, ec);
        // Many files take longer than one.
        const TOutsideResult run = RunOutside(command, Bound() * int(1 + Names.size() / 50), "soffice");
        if (run.RanPastBound) return false;
        if ((run.Exit == 0 || !Every) && allMade()) return true;
    }
    const std::string said = ReadFileBytes(log);
    std::string missing;
    std::error_code ec;
    for (const auto& file : made)
        if (!std::filesystem::exists(file, ec)) missing += " " + file.string();
    ADD_FAILURE() << "soffice made no" << missing << (said.empty() ? "" : ": " + said);
    return false;
}

std::vector<std::string> OfficeTextParagraphs(const std::string& Text) {
    std::vector<std::string> paragraphs;
    std::size_t start = Text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (start < Text.size()) {
        std::size_t end = Text.find('\n', start);
        if (end == std::string::npos) end = Text.size();
        const std::string line = Text.substr(start, end - start);
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos)
            paragraphs.push_back(line.substr(first, line.find_last_not_of(" \t\r") + 1 - first));
        start = end + 1;
    }
    return paragraphs;
}
