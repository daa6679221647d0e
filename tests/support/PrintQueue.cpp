// The tests' own print scheduler: its configuration in a temporary folder,
// the scheduler as a child process, a raw queue on a file device, and
// waiting for a job to be written.
#include "support/PrintQueue.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "support/OutsideProgram.h"
#include "support/TestSupport.h"

namespace {
namespace fs = std::filesystem;

// Runs a command through the shell; its exit status, or -1.
int Shell(const std::string& Command) {
    return RunOutside("{ " + Command + "; } >/dev/null 2>&1", 60, Command.substr(0, Command.find(' '))).Exit;
}

// Waits for Done; Seconds is the bound on a quiet machine.
bool WaitUntil(const std::function<bool()>& Done, int Seconds) {
    const auto end = std::chrono::steady_clock::now() + PatientBound(std::chrono::seconds(Seconds));
    while (!Done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}
// The client library keeps the scheduler it talked to first (for each
// thread); an earlier test of this process may have asked the system's.
// Told to forget it, it reads CUPS_SERVER again at the next request. The
// library is not loaded here when no one loaded it yet.
void ForgetTheSchedulerAskedBefore() {
    void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!library) return;
    if (auto set = reinterpret_cast<void (*)(const char*)>(::dlsym(library, "cupsSetServer"))) set(nullptr);
    ::dlclose(library);
}
} // namespace

TPrintQueue::TPrintQueue(const std::string& Ppd) {
    if (!Start(Ppd)) {
        FServer.reset();
        ForgetTheSchedulerAskedBefore();
        FScheduler.reset();
    }
}

TPrintQueue::~TPrintQueue() {
    FServer.reset();
    ForgetTheSchedulerAskedBefore();
    FScheduler.reset();
}

bool TPrintQueue::Start(const std::string& Ppd) {
    if (Shell("command -v cupsd && command -v lpadmin && command -v lpstat") != 0) {
        FProblem =
            "no print scheduler here (cupsd, lpadmin and lpstat come with cups-daemon and cups-client)";
        return false;
    }
    if (::geteuid() != 0) {
        FProblem = "a print scheduler of the test's own runs as root only";
        return false;
    }
    const std::string root = FFolder.Path();
    for (const char* sub : {"spool", "cache", "state", "log", "ssl", "out", "bin/backend"})
        fs::create_directories(root + sub);
    // The scheduler's own programs, and a device of ours that writes the
    // job's document as it comes into the queue's file, whole or not at all.
    for (const fs::directory_entry& e : fs::directory_iterator("/usr/lib/cups"))
        if (e.path().filename() != "backend")
            fs::create_directory_symlink(e.path(), root + "bin/" + e.path().filename().string());
    const std::string backend = root + "bin/backend/luvorafile";
    std::ofstream(backend)
        << "#!/bin/sh\n"
           "if [ $# -eq 0 ]; then echo 'direct luvorafile \"Unknown\" \"Luvora file\"'; exit 0; fi\n"
           "out=${DEVICE_URI#luvorafile:}\n"
           "printf '%s' \"$3\" > \"$out.title\"\n"
           "printf '%s' \"$5\" > \"$out.options\"\n"
           "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$out.part\" || exit 1\n"
           "mv \"$out.part\" \"$out\"\n";
    // Run as root only when no one else may write it.
    fs::permissions(backend, fs::perms::owner_all);
    // The scheduler's helpers run as its own user and pass through here.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const std::string socket = root + "cups.sock";
    std::ofstream(root + "cupsd.conf") << "Listen " << socket << "\n"
                                       << "LogLevel warn\nWebInterface No\nBrowsing No\n"
                                       << "DefaultAuthType None\n"
                                       << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                       << "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                                       << "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                       << "  </Limit>\n</Policy>\n";
    std::ofstream(root + "cups-files.conf")
        << "ServerRoot " << root << "\nRequestRoot " << root << "spool\nCacheDir " << root
        << "cache\nStateDir " << root << "state\nServerBin " << root << "bin\nDataDir /usr/share/cups\n"
        << "AccessLog " << root << "log/access_log\nErrorLog " << root << "log/error_log\nPageLog " << root
        << "log/page_log\nTempDir " << root << "spool\nServerKeychain " << root << "ssl\nSystemGroup root\n";
    const std::string conf = root + "cupsd.conf", files = root + "cups-files.conf";
    FScheduler =
        std::make_unique<TOutsideProcess>(std::vector<std::string>{"cupsd", "-f", "-c", conf, "-s", files});
    if (!FScheduler->Started()) {
        FProblem = "the print scheduler did not start";
        return false;
    }
    if (!WaitUntil([&] { return fs::exists(socket); }, 10)) {
        FProblem = "the print scheduler did not open its socket: " + ReadFileBytes(root + "log/error_log");
        return false;
    }
    FServer = std::make_unique<TEnvironmentValue>("CUPS_SERVER", socket);
    ForgetTheSchedulerAskedBefore();
    std::string driver = " -m raw";
    if (!Ppd.empty()) {
        std::ofstream(root + "queue.ppd") << Ppd;
        driver = " -P " + root + "queue.ppd";
    }
    if (Shell(std::string("lpadmin -p ") + Name + " -v luvorafile:" + JobFile() + " -E" + driver) != 0 ||
        Shell(std::string("lpadmin -d ") + Name) != 0) {
        FProblem = "the print queue could not be added: " + ReadFileBytes(root + "log/error_log");
        return false;
    }
    return true;
}

std::string TPrintQueue::WaitForJob(int Seconds) const {
    std::string bytes;
    WaitUntil(
        [&] {
            if (!ShellOutput(std::string("lpstat -o ") + Name).empty()) return false;
            bytes = ReadFileBytes(JobFile());
            return !bytes.empty();
        },
        Seconds);
    return bytes;
}

std::string TPrintQueue::JobTitle() const {
    return ReadFileBytes(JobFile() + ".title");
}

std::string TPrintQueue::JobOptions() const {
    return ReadFileBytes(JobFile() + ".options");
}
