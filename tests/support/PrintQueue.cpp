// The tests' own print scheduler: its configuration in a temporary folder,
// the scheduler as a child process, a raw queue on a file device, waiting
// for a job to be written, and the attributes the scheduler holds of it.
#include "support/PrintQueue.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <type_traits>
#include <vector>

#include <cups/cups.h>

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
// A page with its name on it, a PDF file the scheduler types as one.
std::string BannerPdf(const std::string& Name) {
    const std::string text = "BT /F1 24 Tf 72 720 Td (" + Name + ") Tj ET";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    return pdf + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
}

void ForgetTheSchedulerAskedBefore() {
    void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!library) return;
    if (auto set = reinterpret_cast<void (*)(const char*)>(::dlsym(library, "cupsSetServer"))) set(nullptr);
    ::dlclose(library);
}
} // namespace

TPrintQueue::TPrintQueue(const std::string& Ppd, bool Banners) {
    if (!Start(Ppd, Banners)) {
        FServer.reset();
        ForgetTheSchedulerAskedBefore();
        FScheduler.reset();
    }
}

TPrintQueue::~TPrintQueue() {
    Continue();
    FServer.reset();
    ForgetTheSchedulerAskedBefore();
    FScheduler.reset();
}

bool TPrintQueue::Start(const std::string& Ppd, bool Banners) {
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
    // The scheduler reads its banner pages from its data folder: one of our
    // own beside the system's.
    std::string data = "/usr/share/cups";
    if (Banners) {
        data = root + "data";
        fs::create_directories(data + "/banners");
        for (const fs::directory_entry& e : fs::directory_iterator("/usr/share/cups"))
            if (e.path().filename() != "banners")
                fs::create_directory_symlink(e.path(), data + "/" + e.path().filename().string());
        for (const char* banner :
             {"standard", "unclassified", "confidential", "classified", "secret", "topsecret"})
            std::ofstream(data + "/banners/" + banner) << BannerPdf(banner);
    }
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
        << "cache\nStateDir " << root << "state\nServerBin " << root << "bin\nDataDir " << data << "\n"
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

bool TPrintQueue::Administer(const std::string& Command) const {
    return FProblem.empty() && Shell(Command + " " + Name) == 0;
}

std::string TPrintQueue::JobTitle() const {
    return ReadFileBytes(JobFile() + ".title");
}

std::string TPrintQueue::JobOptions() const {
    return ReadFileBytes(JobFile() + ".options");
}

namespace {

// The numbers of the queue's jobs the scheduler holds or held.
std::vector<int> JobNumbers() {
    std::vector<int> numbers;
    const std::string jobs = ShellOutput(std::string("lpstat -W all -o ") + TPrintQueue::Name);
    const std::string prefix = std::string(TPrintQueue::Name) + "-";
    for (std::size_t at = jobs.find(prefix); at != std::string::npos; at = jobs.find(prefix, at + 1))
        numbers.push_back(std::atoi(jobs.c_str() + at + prefix.size()));
    return numbers;
}

} // namespace

bool TPrintQueue::Freeze() {
    return FProblem.empty() && FScheduler && ::kill(FScheduler->Pid(), SIGSTOP) == 0;
}

void TPrintQueue::Continue() {
    if (FScheduler && FScheduler->Started()) ::kill(FScheduler->Pid(), SIGCONT);
}

TSchedulerStop::TSchedulerStop(TPrintQueue& Queue, std::chrono::seconds Bound)
    : FQueue(Queue), FStopped(Queue.Freeze()), FWatch([this, Bound] {
          std::unique_lock lock(FLock);
          if (!FEnd.wait_for(lock, PatientBound(Bound), [this] { return FEnded; })) FQueue.Continue();
      }) {}

TSchedulerStop::~TSchedulerStop() {
    {
        std::lock_guard lock(FLock);
        FEnded = true;
    }
    FEnd.notify_all();
    FWatch.join();
    FQueue.Continue();
}

int TPrintQueue::JobCount() const {
    return FProblem.empty() ? int(JobNumbers().size()) : 0;
}

std::map<std::string, std::string> TPrintQueue::JobAttributes() const {
    std::map<std::string, std::string> attributes;
    if (!FProblem.empty()) return attributes;
    // The job sent last has the highest number.
    int id = 0;
    for (int number : JobNumbers())
        id = std::max(id, number);
    if (id == 0) return attributes;
    // Asked through the print system's own client library, as its tools
    // ask; it stays loaded, as the program keeps it, for the threads whose
    // state it holds.
    void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return attributes;
    auto call = [library](auto& Fn, const char* Symbol) {
        Fn = reinterpret_cast<std::remove_reference_t<decltype(Fn)>>(::dlsym(library, Symbol));
        return Fn != nullptr;
    };
    decltype(&::ippNewRequest) newRequest;
    decltype(&::ippAddString) addString;
    decltype(&::ippAddInteger) addInteger;
    decltype(&::cupsDoRequest) doRequest;
    decltype(&::cupsUser) user;
    decltype(&::ippFirstAttribute) first;
    decltype(&::ippNextAttribute) next;
    decltype(&::ippGetName) name;
    decltype(&::ippAttributeString) text;
    decltype(&::ippDelete) drop;
    if (!call(newRequest, "ippNewRequest") || !call(addString, "ippAddString") ||
        !call(addInteger, "ippAddInteger") || !call(doRequest, "cupsDoRequest") || !call(user, "cupsUser") ||
        !call(first, "ippFirstAttribute") || !call(next, "ippNextAttribute") || !call(name, "ippGetName") ||
        !call(text, "ippAttributeString") || !call(drop, "ippDelete"))
        return attributes;
    ipp_t* request = newRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string printer = std::string("ipp://localhost/printers/") + Name;
    addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer.c_str());
    addInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
    addString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, user());
    addString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    ipp_t* response = doRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response) return attributes;
    for (ipp_attribute_t* a = first(response); a; a = next(response))
        if (const char* n = name(a)) {
            char value[2048];
            text(a, value, sizeof value);
            attributes[n] = value;
        }
    drop(response);
    return attributes;
}
