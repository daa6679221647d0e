// The tests' own print scheduler: its configuration in a temporary folder,
// the scheduler as a child process, a raw queue on a file device, waiting
// for a job to be written, and the attributes the scheduler holds of it;
// a print server before it that stalls, and one that refuses every
// connection.
#include "support/PrintQueue.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <thread>
#include <type_traits>
#include <vector>

#include <cups/cups.h>

#include "platform/gui/Printers.h"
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

TPrintSystemBoundScope::TPrintSystemBoundScope(std::chrono::seconds Bound) : FBefore(PrintSystemBound()) {
    SetPrintSystemBound(Bound);
}

TPrintSystemBoundScope::~TPrintSystemBoundScope() {
    SetPrintSystemBound(FBefore);
}

TPrintQueue::TPrintQueue(const std::string& Ppd, bool Banners)
    : FPatient(std::chrono::duration_cast<std::chrono::seconds>(PatientBound(std::chrono::seconds(5)))) {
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
    // The program hands the job over on a thread of its own, which may still
    // be at it on a busy machine, and the scheduler may be slow to answer.
    WaitUntil(
        [&] {
            attributes = AskJobAttributes();
            return attributes.count("job-state") > 0;
        },
        10);
    return attributes;
}

std::map<std::string, std::string> TPrintQueue::AskJobAttributes() const {
    std::map<std::string, std::string> attributes;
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
    decltype(&::ippNewRequest) newRequest = nullptr;
    decltype(&::ippAddString) addString = nullptr;
    decltype(&::ippAddInteger) addInteger = nullptr;
    decltype(&::cupsDoRequest) doRequest = nullptr;
    decltype(&::cupsUser) user = nullptr;
    decltype(&::ippFirstAttribute) first = nullptr;
    decltype(&::ippNextAttribute) next = nullptr;
    decltype(&::ippGetName) name = nullptr;
    decltype(&::ippAttributeString) text = nullptr;
    decltype(&::ippDelete) drop = nullptr;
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

namespace {

// The address of a socket in the file system; false when Path is too long
// for one.
bool SocketAddress(const std::string& Path, sockaddr_un& Address) {
    Address = {};
    Address.sun_family = AF_UNIX;
    if (Path.size() >= sizeof Address.sun_path) return false;
    std::copy(Path.begin(), Path.end(), Address.sun_path);
    return true;
}

// The operation of the IPP request whose start Request holds, once its
// body's first bytes are there.
std::optional<int> IppOperation(const std::string& Request) {
    const std::size_t end = Request.find("\r\n\r\n");
    if (end == std::string::npos) return {};
    std::string headers = Request.substr(0, end);
    std::transform(headers.begin(), headers.end(), headers.begin(),
                   [](char c) { return char(std::tolower(c)); });
    std::size_t body = end + 4;
    if (headers.find("transfer-encoding: chunked") != std::string::npos) {
        const std::size_t line = Request.find("\r\n", body);
        if (line == std::string::npos) return {};
        body = line + 2;
    }
    if (Request.size() < body + 4) return {};
    return (int(static_cast<unsigned char>(Request[body + 2])) << 8) |
           static_cast<unsigned char>(Request[body + 3]);
}

// How long an answer that starts as Answer goes on as an interim one
// ("HTTP/1.1 100 Continue"); 0 when it is the final one, npos when that
// is not known yet.
std::size_t InterimAnswer(const std::string& Answer) {
    const std::size_t space = Answer.find(' ');
    if (space == std::string::npos || Answer.size() < space + 2) return std::string::npos;
    if (Answer[space + 1] != '1') return 0;
    const std::size_t end = Answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string::npos : end + 4;
}

// A server's whole answer refusing a request with the HTTP status Status,
// as a print server gives it: one that asks for a password says how.
std::string RefusalAnswer(int Status) {
    const std::map<int, const char*> reasons = {{400, "Bad Request"},        {401, "Unauthorized"},
                                                {403, "Forbidden"},          {404, "Not Found"},
                                                {405, "Method Not Allowed"}, {500, "Internal Server Error"},
                                                {503, "Service Unavailable"}};
    const auto reason = reasons.find(Status);
    return "HTTP/1.1 " + std::to_string(Status) + " " +
           (reason != reasons.end() ? reason->second : "Refused") + "\r\n" +
           (Status == 401 ? "WWW-Authenticate: Basic realm=\"CUPS\"\r\n" : "") +
           "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

// Writes all of Data to Fd; false when the other end went.
bool SendAll(int Fd, const char* Data, ssize_t Size) {
    while (Size > 0) {
        const ssize_t sent = ::send(Fd, Data, std::size_t(Size), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        Data += sent;
        Size -= sent;
    }
    return true;
}

} // namespace

TStallingPrintServer::TStallingPrintServer(const TPrintQueue& Queue, int Answered, std::chrono::seconds Bound,
                                           TStall Stall, int Status, TStallPlace Place)
    : FStall(Stall), FStatus(Status) {
    if (!Queue.Problem().empty()) {
        FProblem = Queue.Problem();
        return;
    }
    if (!Listen(Stall, Place) || ::pipe2(FWake, O_CLOEXEC) != 0) {
        FProblem = std::string("the stalling print server cannot listen: ") + std::strerror(errno);
        return;
    }
    FThread = std::thread(&TStallingPrintServer::Serve, this, Queue.Socket(), Answered, PatientBound(Bound));
}

// One that accepts nothing listens on the loopback's TCP port, whose queue
// of connections can be filled so that the system takes no more, and so
// do those that reset or refuse them, as print servers on the network,
// unless told to listen on a socket; the others on a socket in the file
// system.
bool TStallingPrintServer::Listen(TStall Stall, TStallPlace Place) {
    const bool network = Stall == TStall::AcceptsNothing ||
                         (Place == TStallPlace::AsItsStall &&
                          (Stall == TStall::ResetsConnections || Stall == TStall::ResetsAsTaken ||
                           Stall == TStall::Refuses || Stall == TStall::RefusesTheJob));
    if (!network) {
        const std::string socket = FFolder.Path() + "stalling.sock";
        sockaddr_un address;
        FListener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (FListener < 0 || !SocketAddress(socket, address) ||
            ::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(FListener, 64) != 0)
            return false;
        // The scheduler's helpers and ours may connect whoever they run as.
        ::chmod(socket.c_str(), 0777);
        FServer = std::make_unique<TEnvironmentValue>("CUPS_SERVER", socket);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(FListener, 64) != 0 ||
            ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return false;
        FServer = std::make_unique<TEnvironmentValue>("CUPS_SERVER",
                                                      "127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    }
    ForgetTheSchedulerAskedBefore();
    return true;
}

TPrintServerName::TPrintServerName(const std::string& Server)
    : FServer(std::make_unique<TEnvironmentValue>("CUPS_SERVER", Server)) {
    ForgetTheSchedulerAskedBefore();
}

TPrintServerName::~TPrintServerName() {
    FServer.reset();
    ForgetTheSchedulerAskedBefore();
}

TStallingPrintServer::~TStallingPrintServer() {
    if (FThread.joinable()) {
        const char stop = 0;
        (void)!::write(FWake[1], &stop, 1);
        FThread.join();
    }
    FServer.reset();
    ForgetTheSchedulerAskedBefore();
    for (int fd : {FListener, FWake[0], FWake[1]})
        if (fd >= 0) ::close(fd);
}

void TStallingPrintServer::AnswerAgain() {
    const char again = 1;
    if (FThread.joinable()) (void)!::write(FWake[1], &again, 1);
}

void TStallingPrintServer::StallNow(int Answered) {
    char stall[1 + sizeof Answered] = {2};
    std::memcpy(stall + 1, &Answered, sizeof Answered);
    if (!FThread.joinable() || ::write(FWake[1], stall, sizeof stall) != ssize_t(sizeof stall)) return;
    std::unique_lock lock(FStallLock);
    FStalling.wait_for(lock, PatientBound(std::chrono::seconds(30)), [this] { return FStalledNow; });
}

// One thread: the connections it answers are passed to the scheduler and
// back as they come; those it holds are never read. One that accepts
// nothing fills its queue of connections with one of its own and takes no
// more: the system then leaves every connect waiting. One that answers in
// pieces pauses in the middle of each piece of the scheduler's answers,
// longer than the slices a client's waits are cut into. One that resets
// the connections does so as each request comes, or as it takes each; one
// that refuses them
// answers the request's head with its refusal, closes its side and reads
// whatever else comes until the client goes. One that loses the
// answers to print jobs reads each request's operation as it passes, and
// of a print job's connection passes the scheduler's interim answers (a
// "100 Continue") and no more: the final answer, which the scheduler gives
// once it has read the whole job, is thrown away, or its first half passed
// and the connection closed. One that refuses print jobs holds back what
// each connection sends until its request's operation is known: a print
// job's is refused as one that refuses every request does, before any of
// it reaches the scheduler, and the others are passed (one that posts
// nothing at once).
void TStallingPrintServer::Serve(std::string Scheduler, int Answered, std::chrono::milliseconds Bound) {
    using TClock = std::chrono::steady_clock;
    const bool acceptsNothing = FStall == TStall::AcceptsNothing,
               inPieces = FStall == TStall::AnswersInPieces,
               losesAnswers = FStall == TStall::LosesTheJobsAnswer || FStall == TStall::CutsTheJobsAnswer,
               resets = FStall == TStall::ResetsConnections, resetsAsTaken = FStall == TStall::ResetsAsTaken,
               refuses = FStall == TStall::Refuses, refusesJobs = FStall == TStall::RefusesTheJob;
    constexpr auto piecesPause = std::chrono::milliseconds(300);
    constexpr int printJob = 0x0002;
    std::map<int, int> peers; // each end of a passed connection to the other
    std::set<int> slow;       // the scheduler's ends whose answers come in pieces
    // The clients' ends whose request's operation is not known yet, with
    // what they sent so far; the scheduler's ends of print jobs, with the
    // start of their answers, and those whose answer is thrown away.
    std::map<int, std::string> requests, answers;
    std::set<int> lost;
    // The clients' ends held back until their request's operation is
    // known, with what they sent so far.
    std::map<int, std::string> judged;
    // The connections taken to be reset once their request comes: a reset
    // before it could meet the connect still going.
    std::set<int> resetting;
    // The connections refused, with their request's head while it comes;
    // those answered are read to their end.
    std::map<int, std::string> refusing;
    std::set<int> refused;
    const std::string refusal = RefusalAnswer(FStatus);
    std::vector<int> held;
    std::optional<TClock::time_point> stalledUntil;
    bool stalled = true;
    int filler = -1;
    auto closePair = [&](int Fd) {
        const int other = peers[Fd];
        for (int fd : {Fd, other}) {
            peers.erase(fd);
            slow.erase(fd);
            requests.erase(fd);
            answers.erase(fd);
            lost.erase(fd);
            judged.erase(fd);
            ::close(fd);
        }
    };
    // The scheduler's end of the connection, -1 when none was made.
    auto pass = [&](int Client) {
        sockaddr_un address;
        const int upstream = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (upstream < 0 || !SocketAddress(Scheduler, address) ||
            ::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (upstream >= 0) ::close(upstream);
            ::close(Client);
            return -1;
        }
        peers[Client] = upstream;
        peers[upstream] = Client;
        return upstream;
    };
    // The queue holds one connection beyond its length: the filler's.
    auto acceptNoMore = [&] {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        ::listen(FListener, 0);
        ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &size);
        filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (filler >= 0) (void)::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        stalledUntil = TClock::now() + Bound;
    };
    auto answerAgain = [&] {
        for (int fd : held)
            ::close(fd);
        held.clear();
        slow.clear();
        while (!lost.empty())
            closePair(*lost.begin());
        requests.clear();
        answers.clear();
        if (filler >= 0) {
            ::listen(FListener, 64);
            ::close(filler);
            filler = -1;
        }
        stalled = false;
    };
    if (acceptsNothing && Answered <= 0) acceptNoMore();
    for (;;) {
        const bool accepting = !acceptsNothing || !stalled || filler < 0;
        std::vector<pollfd> fds{{FWake[0], POLLIN, 0}, {FListener, short(accepting ? POLLIN : 0), 0}};
        for (const auto& [fd, other] : peers)
            fds.push_back({fd, POLLIN, 0});
        for (int fd : resetting)
            fds.push_back({fd, POLLIN, 0});
        for (const auto& [fd, head] : refusing)
            fds.push_back({fd, POLLIN, 0});
        int timeout = -1;
        if (stalledUntil && stalled)
            timeout = int(std::max<std::chrono::milliseconds::rep>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(*stalledUntil - TClock::now())
                       .count()));
        const int ready = ::poll(fds.data(), fds.size(), timeout);
        if (ready < 0 && errno != EINTR) break;
        if (fds[0].revents) {
            char told = 0;
            if (::read(FWake[0], &told, 1) != 1 || told == 0) break;
            if (told == 2) {
                // Written with the byte in one piece, well under a pipe's
                // atomic size.
                if (::read(FWake[0], &Answered, sizeof Answered) != ssize_t(sizeof Answered)) Answered = 0;
                stalled = true;
                while (!peers.empty())
                    closePair(peers.begin()->first);
                std::lock_guard lock(FStallLock);
                FStalledNow = true;
                FStalling.notify_all();
            } else {
                answerAgain();
            }
            continue;
        }
        if (stalledUntil && stalled && TClock::now() >= *stalledUntil) answerAgain();
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                if (Answered > 0 || !stalled) {
                    --Answered;
                    // The last one answered: from the next on, none is taken.
                    if (acceptsNothing && Answered == 0 && stalled) acceptNoMore();
                    pass(client);
                } else if (inPieces) {
                    if (const int upstream = pass(client); upstream >= 0) slow.insert(upstream);
                    if (!stalledUntil) stalledUntil = TClock::now() + Bound;
                } else if (losesAnswers) {
                    if (pass(client) >= 0) requests[client];
                } else if (refusesJobs) {
                    if (pass(client) >= 0) judged[client];
                } else if (resets) {
                    resetting.insert(client);
                } else if (resetsAsTaken) {
                    const linger reset{1, 0};
                    ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                    ::close(client);
                    ++FHeld;
                } else if (refuses) {
                    refusing[client];
                } else {
                    held.push_back(client);
                    ++FHeld;
                    if (!stalledUntil) stalledUntil = TClock::now() + Bound;
                }
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents && resetting.count(fds[i].fd)) {
                const linger reset{1, 0};
                ::setsockopt(fds[i].fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                ::close(fds[i].fd);
                resetting.erase(fds[i].fd);
                ++FHeld;
            }
            if (fds[i].revents && refusing.count(fds[i].fd)) {
                const int fd = fds[i].fd;
                char buffer[4096];
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) {
                    ::close(fd);
                    refusing.erase(fd);
                    refused.erase(fd);
                    continue;
                }
                if (refused.count(fd)) continue;
                std::string& head = refusing[fd];
                head.append(buffer, std::size_t(got));
                if (head.find("\r\n\r\n") == std::string::npos) continue;
                // Counted before the answer goes: the client may read the
                // count as soon as it has the answer.
                ++FRefused;
                SendAll(fd, refusal.data(), ssize_t(refusal.size()));
                ::shutdown(fd, SHUT_WR);
                refused.insert(fd);
                head.clear();
                continue;
            }
            if (!fds[i].revents || !peers.count(fds[i].fd)) continue;
            char buffer[65536];
            const ssize_t got = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR) continue;
            const int from = fds[i].fd, to = peers[from];
            if (got > 0 && judged.count(from)) {
                std::string& request = judged[from];
                request.append(buffer, std::size_t(got));
                // A request without a body (a driver description's GET) is
                // no print job.
                if (request.size() < 5) continue;
                const bool posted = request.rfind("POST ", 0) == 0;
                const std::optional<int> operation = IppOperation(request);
                if (posted && !operation && request.size() <= sizeof buffer) continue;
                if (posted && operation == printJob) {
                    // The client's end alone is left, refused.
                    peers.erase(from);
                    peers.erase(to);
                    judged.erase(from);
                    ::close(to);
                    ++FRefused;
                    SendAll(from, refusal.data(), ssize_t(refusal.size()));
                    ::shutdown(from, SHUT_WR);
                    refusing[from];
                    refused.insert(from);
                    continue;
                }
                const std::string held = std::move(request);
                judged.erase(from);
                if (!SendAll(to, held.data(), ssize_t(held.size()))) closePair(from);
                continue;
            }
            if (got > 0 && requests.count(from)) {
                std::string& request = requests[from];
                request.append(buffer, std::size_t(got));
                const std::optional<int> operation = IppOperation(request);
                if (operation == printJob) answers[to];
                if (operation || request.size() > sizeof buffer) requests.erase(from);
            }
            if (got > 0 && answers.count(from)) {
                if (lost.count(from)) continue;
                std::string& answer = answers[from];
                answer.append(buffer, std::size_t(got));
                std::size_t interim = 0;
                while ((interim = InterimAnswer(answer)) != 0 && interim != std::string::npos) {
                    if (!SendAll(to, answer.data(), ssize_t(interim))) break;
                    answer.erase(0, interim);
                }
                if (interim != 0) continue;
                ++FLost;
                if (!stalledUntil) stalledUntil = TClock::now() + Bound;
                if (FStall == TStall::LosesTheJobsAnswer) {
                    lost.insert(from);
                } else {
                    SendAll(to, answer.data(), ssize_t(answer.size() / 2));
                    closePair(from);
                }
                continue;
            }
            ssize_t sent = 0;
            if (got > 1 && slow.count(fds[i].fd)) {
                sent = got / 2;
                if (!SendAll(to, buffer, sent)) sent = -1;
                std::this_thread::sleep_for(piecesPause);
            }
            if (got <= 0 || sent < 0 || !SendAll(to, buffer + sent, got - sent)) closePair(fds[i].fd);
        }
    }
    for (int fd : held)
        ::close(fd);
    for (int fd : resetting)
        ::close(fd);
    for (const auto& [fd, head] : refusing)
        ::close(fd);
    if (filler >= 0) ::close(filler);
    for (const auto& [fd, other] : peers)
        ::close(fd);
}

// A socket bound in the file system that never listens: every connect to
// it is refused.
TRefusingPrintServer::TRefusingPrintServer() {
    const std::string socket = FFolder.Path() + "refusing.sock";
    sockaddr_un address;
    FSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FSocket < 0 || !SocketAddress(socket, address) ||
        ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        FProblem = std::string("the refusing print server cannot bind its socket: ") + std::strerror(errno);
        return;
    }
    ::chmod(socket.c_str(), 0777);
    FServer = std::make_unique<TEnvironmentValue>("CUPS_SERVER", socket);
    ForgetTheSchedulerAskedBefore();
}

TRefusingPrintServer::~TRefusingPrintServer() {
    FServer.reset();
    ForgetTheSchedulerAskedBefore();
    if (FSocket >= 0) ::close(FSocket);
}
