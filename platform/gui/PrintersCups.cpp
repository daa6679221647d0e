// Asking the print system, on its own thread and over connections with a
// bound of the program's: its queues and its default one, a queue's
// papers, paper sources and sides (the driver description's, or the
// queue's own), the values it takes for a job's option, whether it takes
// jobs or holds them stopped, and the hand-over of a job; and the same
// bound on the connections the library makes for the toolkit's print
// dialogs on the GUI thread, whose connects and look-ups of the print
// server run on the print system's thread, and which ask no password.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include <cups/cups.h>
#include <cups/ppd.h>

#include "platform/gui/PrintersCups_p.h"
#include "platform/gui/ServiceThread_p.h"
#include "platform/rtl/ScopeGuard.h"

namespace {

// The print system's library and its dozen libraries besides are loaded the
// first time a queue is asked, not by every start of the program. The driver
// description is read through calls the print system keeps for drivers of
// this kind; nothing newer names their slots and papers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct TCupsCalls {
    decltype(&::cupsServer) Server = nullptr;
    decltype(&::cupsSetServer) SetServer = nullptr;
    decltype(&::ippPort) Port = nullptr;
    decltype(&::ippSetPort) SetPort = nullptr;
    decltype(&::cupsEncryption) Encryption = nullptr;
    decltype(&::cupsSetEncryption) SetEncryption = nullptr;
    decltype(&::cupsUser) User = nullptr;
    decltype(&::cupsSetPasswordCB2) SetPasswordCallback = nullptr;
    decltype(&::httpConnect2) Connect = nullptr;
    decltype(&::httpSetTimeout) SetTimeout = nullptr;
    decltype(&::httpGetFd) GetFd = nullptr;
    decltype(&::httpGetStatus) GetStatus = nullptr;
    decltype(&::httpAddrGetList) AddrGetList = nullptr;
    decltype(&::httpAddrFreeList) AddrFreeList = nullptr;
    decltype(&::httpAddrLength) AddrLength = nullptr;
    decltype(&::httpClose) Close = nullptr;
    decltype(&::httpAssembleURIf) AssembleUri = nullptr;
    decltype(&::cupsGetDests2) GetDests = nullptr;
    decltype(&::cupsGetPPD3) GetPPD = nullptr;
    decltype(&::ppdOpenFile) OpenFile = nullptr;
    decltype(&::ppdFindOption) FindOption = nullptr;
    decltype(&::ppdFindChoice) FindChoice = nullptr;
    decltype(&::ppdClose) ClosePpd = nullptr;
    decltype(&::cupsGetNamedDest) GetNamedDest = nullptr;
    decltype(&::cupsFreeDests) FreeDests = nullptr;
    decltype(&::cupsCopyDestInfo) CopyDestInfo = nullptr;
    decltype(&::cupsFreeDestInfo) FreeDestInfo = nullptr;
    decltype(&::cupsFindDestSupported) FindDestSupported = nullptr;
    decltype(&::cupsFindDestDefault) FindDestDefault = nullptr;
    decltype(&::cupsLocalizeDestValue) LocalizeDestValue = nullptr;
    decltype(&::ippGetString) GetString = nullptr;
    decltype(&::ippGetCount) GetCount = nullptr;
    decltype(&::cupsGetOption) GetOption = nullptr;
    decltype(&::cupsAddOption) AddOption = nullptr;
    decltype(&::cupsFreeOptions) FreeOptions = nullptr;
    decltype(&::cupsEncodeOptions2) EncodeOptions = nullptr;
    decltype(&::cupsLastError) LastError = nullptr;
    decltype(&::cupsLastErrorString) LastErrorString = nullptr;
    decltype(&::ippNewRequest) NewRequest = nullptr;
    decltype(&::ippAddString) AddString = nullptr;
    decltype(&::cupsDoRequest) DoRequest = nullptr;
    decltype(&::cupsDoIORequest) DoIORequest = nullptr;
    decltype(&::ippFindAttribute) FindAttribute = nullptr;
    decltype(&::ippDelete) Delete = nullptr;
    decltype(&::pwgMediaForSize) MediaForSize = nullptr;
};

// The calls, or nullptr when the library or one of them is missing; the
// library stays loaded for the life of the process.
const TCupsCalls* Cups() {
    static const TCupsCalls* const calls = []() -> const TCupsCalls* {
        void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static TCupsCalls c;
        bool all = true;
        auto find = [&](auto& Call, const char* Name) {
            Call = reinterpret_cast<std::remove_reference_t<decltype(Call)>>(::dlsym(library, Name));
            all = all && Call;
        };
        find(c.Server, "cupsServer");
        find(c.SetServer, "cupsSetServer");
        find(c.Port, "ippPort");
        find(c.SetPort, "ippSetPort");
        find(c.Encryption, "cupsEncryption");
        find(c.SetEncryption, "cupsSetEncryption");
        find(c.User, "cupsUser");
        find(c.SetPasswordCallback, "cupsSetPasswordCB2");
        find(c.Connect, "httpConnect2");
        find(c.SetTimeout, "httpSetTimeout");
        find(c.GetFd, "httpGetFd");
        find(c.GetStatus, "httpGetStatus");
        find(c.AddrGetList, "httpAddrGetList");
        find(c.AddrFreeList, "httpAddrFreeList");
        find(c.AddrLength, "httpAddrLength");
        find(c.Close, "httpClose");
        find(c.AssembleUri, "httpAssembleURIf");
        find(c.GetDests, "cupsGetDests2");
        find(c.GetPPD, "cupsGetPPD3");
        find(c.OpenFile, "ppdOpenFile");
        find(c.FindOption, "ppdFindOption");
        find(c.FindChoice, "ppdFindChoice");
        find(c.ClosePpd, "ppdClose");
        find(c.GetNamedDest, "cupsGetNamedDest");
        find(c.FreeDests, "cupsFreeDests");
        find(c.CopyDestInfo, "cupsCopyDestInfo");
        find(c.FreeDestInfo, "cupsFreeDestInfo");
        find(c.FindDestSupported, "cupsFindDestSupported");
        find(c.FindDestDefault, "cupsFindDestDefault");
        find(c.LocalizeDestValue, "cupsLocalizeDestValue");
        find(c.GetString, "ippGetString");
        find(c.GetCount, "ippGetCount");
        find(c.GetOption, "cupsGetOption");
        find(c.AddOption, "cupsAddOption");
        find(c.FreeOptions, "cupsFreeOptions");
        find(c.EncodeOptions, "cupsEncodeOptions2");
        find(c.LastError, "cupsLastError");
        find(c.LastErrorString, "cupsLastErrorString");
        find(c.NewRequest, "ippNewRequest");
        find(c.AddString, "ippAddString");
        find(c.DoRequest, "cupsDoRequest");
        find(c.DoIORequest, "cupsDoIORequest");
        find(c.FindAttribute, "ippFindAttribute");
        find(c.Delete, "ippDelete");
        find(c.MediaForSize, "pwgMediaForSize");
        return all ? &c : nullptr;
    }();
    return calls;
}

// How often a job's hand-over waiting for the print system looks at the
// time. A question's connection reads without looking (a look before every
// read is a system call for each piece of a reply): it is broken off from
// outside when nobody waits for it any more.
constexpr double WaitSlice = 0.25;
constexpr int ConnectMilliseconds = 10000;

// Where the print system is, as the asking thread's client library names
// it (a test points it at a scheduler of its own): the library keeps this
// for each thread, and the print system's thread takes it from the asker.
struct TCupsServer {
    std::string Host;
    int Port = 0;
    http_encryption_t Encryption = HTTP_ENCRYPTION_IF_REQUESTED;
};

// What a connection's waits look at: the question, and the file a job's
// hand-over sends, whose read offset tells that the print system takes it,
// and where they note that the print system has read the whole of it. A
// question whose answer the print server refused notes its HTTP status.
struct TWaitState {
    TServiceCall* Call = nullptr;
    int File = -1;
    off_t Offset = 0;
    off_t Size = 0;
    std::atomic<bool>* Delivered = nullptr;
    int Refused = 0;
};

// The job's hand-over connection of this thread and what its waits look at,
// while one is open.
struct THandoverWait {
    http_t* Http = nullptr;
    TWaitState* Wait = nullptr;
};
thread_local THandoverWait tHandover;

// Whether the print system has read the whole file of a job's hand-over:
// the library read the file to its end, and nothing it sent waits unread
// in the connection (for a network connection, unacknowledged). The
// library's own buffer is sent before it waits for the answer.
bool WholeFileRead(http_t* Http, const TWaitState& State) {
    if (State.File < 0 || ::lseek(State.File, 0, SEEK_CUR) < State.Size) return false;
    const int fd = Http ? Cups()->GetFd(Http) : -1;
    int unread = 0;
    return fd >= 0 && ::ioctl(fd, SIOCOUTQ, &unread) == 0 && unread == 0;
}

int KeepWaiting(http_t* Http, void* Data) {
    auto& state = *static_cast<TWaitState*>(Data);
    if (state.File >= 0) {
        const off_t at = ::lseek(state.File, 0, SEEK_CUR);
        if (at != state.Offset) {
            state.Offset = at;
            state.Call->Heard();
        }
        if (state.Delivered && WholeFileRead(Http, state)) state.Delivered->store(true);
    }
    return !state.Call->Abandoned();
}

// Whether the print server is this machine's own: its socket, or a
// loopback address.
bool LocalServer(const std::string& Host) {
    if (Host.empty() || Host.front() == '/' || strcasecmp(Host.c_str(), "localhost") == 0) return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, Host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, Host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// What a connect of the program's own finds at the print server's
// addresses once the library's failed: a server that takes the connection,
// whether or not it breaks it off at once (the library gives up a connect
// that the server broke off before it looked, as one refused); one that
// leaves it waiting; or none, where every address refuses it (for a socket,
// one that no one listens on, or none at all).
enum class TReach { Taken, Waiting, Refused };
TReach Reach(const TCupsCalls& Cups, TServiceCall& Call, const http_addrlist_t* Addresses) {
    TReach reach = TReach::Refused;
    for (const http_addrlist_t* a = Addresses; a && !Call.Abandoned(); a = a->next) {
        const int fd = ::socket(a->addr.addr.sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        TScopeGuard closed([fd] { ::close(fd); });
        int error = ::connect(fd, &a->addr.addr, socklen_t(Cups.AddrLength(&a->addr))) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            // Until it is made or refused, or the asker gives up.
            Call.SetBreak([fd] { ::shutdown(fd, SHUT_RDWR); });
            pollfd made{fd, POLLOUT, 0};
            while (::poll(&made, 1, -1) < 0 && errno == EINTR) {
            }
            Call.SetBreak(nullptr);
            if (Call.Abandoned()) break;
            socklen_t size = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
        }
        switch (error) {
        case 0:
        case ECONNRESET:
        case ECONNABORTED:
        case EPIPE:
            return TReach::Taken;
        case EAGAIN: // a socket whose queue of connections is full
        case ETIMEDOUT:
            reach = TReach::Waiting;
            break;
        default:
            break;
        }
    }
    return reach;
}

// Why no connection to the print server was made. A server that takes
// connections and breaks them off is told so, whenever it does. None when
// the server is this machine's own and nothing listens there: no print
// system runs here, and the machine has no printers, as one without a
// print system.
std::optional<TPrintServerFault> ConnectFault(const TCupsCalls& Cups, TServiceCall& Call,
                                              const TCupsServer& Server) {
    http_addrlist_t* addresses =
        Cups.AddrGetList(Server.Host.c_str(), AF_UNSPEC, std::to_string(Server.Port).c_str());
    const bool local = LocalServer(Server.Host);
    if (!addresses) return local ? std::nullopt : std::optional(TPrintServerFault::NameNotFound);
    const TReach reach = Reach(Cups, Call, addresses);
    Cups.AddrFreeList(addresses);
    switch (reach) {
    case TReach::Taken:
        return TPrintServerFault::ConnectionCut;
    case TReach::Waiting:
        return TPrintServerFault::NoConnection;
    case TReach::Refused:
        break;
    }
    return local ? std::nullopt : std::optional(TPrintServerFault::NoConnection);
}

// A connection of the question's own, never the client library's shared
// one, whose waits have no bound of ours. A job's hand-over looks at the
// time while it waits, so that the print system's progress restarts its
// bound; a connect, and a question, are broken off from the asking thread.
class TConnection {
public:
    TConnection(const TCupsCalls& Cups, const TCupsServer& Server, TWaitState& Wait, bool Handover)
        : FCups(Cups), FCall(*Wait.Call) {
        FCall.SetBreak([this] { std::atomic_ref<int>(FCancel).store(1); });
        FHttp = Cups.Connect(Server.Host.c_str(), Server.Port, nullptr, AF_UNSPEC, Server.Encryption, 1,
                             ConnectMilliseconds, &FCancel);
        if (!FHttp) {
            FCall.SetBreak(nullptr);
            if (!FCall.Abandoned()) FFault = ConnectFault(Cups, FCall, Server);
            return;
        }
        // Without a slice the library still asks KeepWaiting after a minute
        // without a word before a reply.
        Cups.SetTimeout(FHttp, Handover ? WaitSlice : 0.0, KeepWaiting, &Wait);
        if (Handover) tHandover = {FHttp, &Wait};
        FCall.SetBreak([&Cups, http = FHttp] {
            if (const int fd = Cups.GetFd(http); fd >= 0) ::shutdown(fd, SHUT_RDWR);
        });
    }
    ~TConnection() {
        if (!FHttp) return;
        FCall.SetBreak(nullptr);
        if (tHandover.Http == FHttp) tHandover = {};
        FCups.Close(FHttp);
    }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;
    http_t* get() const { return FHttp; }
    // Why the print server could not be reached, if it could not: no
    // connection made, or the connection broken off before the print
    // system's answer, except to a job the print system read whole, which
    // it may have taken; or why it gave no answer: it refused the question.
    std::optional<TPrintServerFault> Fault(const TWaitState& Wait) const {
        if (!FHttp) return FFault;
        if (Wait.Refused) return TPrintServerFault::Refused;
        if (FCups.GetStatus(FHttp) != HTTP_STATUS_ERROR || (Wait.Delivered && *Wait.Delivered)) return {};
        return TPrintServerFault::ConnectionCut;
    }

private:
    const TCupsCalls& FCups;
    TServiceCall& FCall;
    http_t* FHttp = nullptr;
    std::optional<TPrintServerFault> FFault;
    // Set from the asking thread, read by the library's connect.
    alignas(std::atomic_ref<int>::required_alignment) int FCancel = 0;
};

// The print server as the user names it: its host, with the port when it
// is not the print system's own, or the path of its socket.
AnsiString ServerName(const TCupsServer& Server) {
    std::string name = Server.Host;
    if (!name.empty() && name.front() != '/' && Server.Port != IPP_PORT) {
        if (name.find(':') != std::string::npos) name = "[" + name + "]";
        name += ":" + std::to_string(Server.Port);
    }
    return Utf8ToAnsi(name);
}

// The program has no one to ask a print server's password of: the
// library's own way waits for one typed at the terminal the program was
// started from, and with it the print system's thread.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

// The HTTP status a print server refused a question with, as the user is
// told it (a password it asked for and was not given is its asking); 0
// for an answer.
int HttpRefusal(http_status_t Status) {
    if (Status == HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED) return HTTP_STATUS_UNAUTHORIZED;
    return Status >= HTTP_STATUS_BAD_REQUEST && Status < 600 ? int(Status) : 0;
}

// Asks Question (given a connection, nullptr when no print system runs on
// this machine) on the print system's thread; false when it did not answer
// in time, its server could not be reached or refused the question, and at
// once when a question of the same act of the user's did not. What the
// question finds must go where the asker keeps it alive (a shared
// pointer), since a question given up on may still end later; so must the
// flag Delivered of a hand-over.
bool Ask(const TCupsCalls& Cups, std::function<void(http_t*, TWaitState&)> Question, bool Handover = false,
         std::atomic<bool>* Delivered = nullptr) {
    if (PrintSystemActUnanswered()) return false;
    const TCupsServer server{Cups.Server(), Cups.Port(), Cups.Encryption()};
    auto fault = std::make_shared<std::optional<TPrintServerFault>>();
    auto refused = std::make_shared<int>(0);
    auto call = std::make_shared<TServiceCall>([&Cups, server, Handover, Delivered, fault, refused,
                                                Question = std::move(Question)](TServiceCall& Call) {
        Cups.SetServer(server.Host.c_str());
        Cups.SetPort(server.Port);
        Cups.SetEncryption(server.Encryption);
        Cups.SetPasswordCallback(NoPassword, nullptr);
        TWaitState wait{&Call};
        wait.Delivered = Delivered;
        TConnection http(Cups, server, wait, Handover);
        Question(http.get(), wait);
        *fault = http.Fault(wait);
        *refused = wait.Refused;
    });
    if (!PrintSystemThread().Run(call, CupsQuestionBound())) {
        PrintSystemWentUnanswered({TPrintServerFault::Silent, ServerName(server)});
        return false;
    }
    if (!*fault) return true;
    PrintSystemWentUnanswered({**fault, ServerName(server), *refused});
    return false;
}

// The queue of a name the printer lists ("queue/instance" names an
// instance of it), in the print system's UTF-8.
std::string QueueName(const AnsiString& Printer) {
    const std::string name = AnsiToUtf8(Printer);
    return name.substr(0, name.find('/'));
}

// A queue's driver description, read from a copy the print system makes;
// nullptr for a queue without one.
class TDriver {
public:
    TDriver(const TCupsCalls& Cups, http_t* Http, const std::string& Queue) : FCups(Cups) {
        char file[1024] = "";
        time_t changed = 0;
        if (Cups.GetPPD(Http, Queue.c_str(), &changed, file, sizeof file) != HTTP_STATUS_OK) return;
        FPpd = Cups.OpenFile(file);
        // The copy (or a link to the queue's own file) is ours to remove.
        ::unlink(file);
    }
    ~TDriver() {
        if (FPpd) FCups.ClosePpd(FPpd);
    }
    TDriver(const TDriver&) = delete;
    TDriver& operator=(const TDriver&) = delete;
    ppd_file_t* get() const { return FPpd; }

private:
    const TCupsCalls& FCups;
    ppd_file_t* FPpd = nullptr;
};

std::vector<TCupsInputSlot> DriverSlots(const TCupsCalls& Cups, ppd_file_t* Ppd) {
    std::vector<TCupsInputSlot> slots;
    if (ppd_option_t* option = Ppd ? Cups.FindOption(Ppd, "InputSlot") : nullptr)
        for (int i = 0; i < option->num_choices; ++i) {
            const ppd_choice_t& choice = option->choices[i];
            slots.push_back({"InputSlot", choice.choice,
                             Utf8ToAnsi(choice.text[0] ? choice.text : choice.choice),
                             std::strcmp(choice.choice, option->defchoice) == 0});
        }
    return slots;
}

// The driver's papers with their printable area; its custom size is none.
void DriverPapers(const TCupsCalls& Cups, ppd_file_t* Ppd, TCupsQueueInfo& Info) {
    ppd_option_t* option = Cups.FindOption(Ppd, "PageSize");
    if (option) Info.DefaultPaper = option->defchoice;
    for (int i = 0; i < Ppd->num_sizes; ++i) {
        const ppd_size_t& size = Ppd->sizes[i];
        if (std::strcmp(size.name, "Custom") == 0 || size.width <= 0 || size.length <= 0) continue;
        const ppd_choice_t* choice = option ? Cups.FindChoice(option, size.name) : nullptr;
        const char* text = choice && choice->text[0] ? choice->text : size.name;
        Info.Papers.push_back({size.name, Utf8ToAnsi(text), size.width, size.length, size.left, size.bottom,
                               size.width - size.right, size.length - size.top});
    }
}
#pragma GCC diagnostic pop

// A queue by its name, with the options the print system keeps of it
// (its state among them); empty when it cannot be asked.
class TNamedDest {
public:
    TNamedDest(const TCupsCalls& Cups, http_t* Http, const std::string& Queue)
        : FCups(Cups), FDest(Http ? Cups.GetNamedDest(Http, Queue.c_str(), nullptr) : nullptr) {}
    ~TNamedDest() {
        if (FDest) FCups.FreeDests(1, FDest);
    }
    TNamedDest(const TNamedDest&) = delete;
    TNamedDest& operator=(const TNamedDest&) = delete;

    cups_dest_t* get() const { return FDest; }
    const cups_dest_t& operator*() const { return *FDest; }
    explicit operator bool() const { return FDest != nullptr; }

private:
    const TCupsCalls& FCups;
    cups_dest_t* FDest;
};

// A queue as the print system describes it, and what it supports; empty
// when it cannot be asked.
class TQueueDescription {
public:
    TQueueDescription(const TCupsCalls& Cups, http_t* Http, const std::string& Queue)
        : FCups(Cups), FHttp(Http), FDest(Cups, Http, Queue),
          FInfo(FDest ? Cups.CopyDestInfo(Http, FDest.get()) : nullptr) {}
    ~TQueueDescription() {
        if (FInfo) FCups.FreeDestInfo(FInfo);
    }
    TQueueDescription(const TQueueDescription&) = delete;
    TQueueDescription& operator=(const TQueueDescription&) = delete;

    explicit operator bool() const { return FInfo != nullptr; }
    ipp_attribute_t* Supported(const char* Option) const {
        return FCups.FindDestSupported(FHttp, FDest.get(), FInfo, Option);
    }
    ipp_attribute_t* Default(const char* Option) const {
        return FCups.FindDestDefault(FHttp, FDest.get(), FInfo, Option);
    }
    const char* Localized(const char* Option, const char* Value) const {
        return FCups.LocalizeDestValue(FHttp, FDest.get(), FInfo, Option, Value);
    }
    // The strings of an attribute, in its order.
    std::vector<std::string> Strings(ipp_attribute_t* Attribute) const {
        std::vector<std::string> values;
        for (int i = 0; Attribute && i < FCups.GetCount(Attribute); ++i)
            if (const char* value = FCups.GetString(Attribute, i, nullptr)) values.push_back(value);
        return values;
    }

private:
    const TCupsCalls& FCups;
    http_t* FHttp;
    TNamedDest FDest;
    cups_dinfo_t* FInfo;
};

// The sources of a queue without a driver description (a printer that
// speaks for itself).
std::vector<TCupsInputSlot> QueueSlots(const TQueueDescription& Queue) {
    std::vector<TCupsInputSlot> slots;
    if (!Queue) return slots;
    const std::vector<std::string> preset = Queue.Strings(Queue.Default("media-source"));
    for (const std::string& value : Queue.Strings(Queue.Supported("media-source"))) {
        const char* text = Queue.Localized("media-source", value.c_str());
        slots.push_back({"media-source", value, Utf8ToAnsi(text ? text : value.c_str()),
                         !preset.empty() && preset.front() == value});
    }
    return slots;
}

// The reason the queue's administrator gave for its state (the one given
// when it was closed to jobs); empty when it gave none or cannot be asked.
AnsiString StateMessage(const TCupsCalls& Cups, http_t* Http, const cups_dest_t& Dest) {
    const char* uri = Cups.GetOption("printer-uri-supported", Dest.num_options, Dest.options);
    if (!uri) return {};
    ipp_t* request = Cups.NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    Cups.AddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    Cups.AddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                   "printer-state-message");
    ipp_t* response = Cups.DoRequest(Http, request, "/");
    if (!response) return {};
    ipp_attribute_t* message = Cups.FindAttribute(response, "printer-state-message", IPP_TAG_TEXT);
    const char* text = message ? Cups.GetString(message, 0, nullptr) : nullptr;
    AnsiString reason = text ? Utf8ToAnsi(text) : AnsiString();
    Cups.Delete(response);
    return reason;
}

// Whether the queue takes jobs; true when the print system cannot say.
bool Accepting(const TCupsCalls& Cups, const cups_dest_t& Dest) {
    const char* value = Cups.GetOption("printer-is-accepting-jobs", Dest.num_options, Dest.options);
    return !value || std::strcmp(value, "false") != 0;
}

// Whether the queue is stopped: it takes jobs and holds them until it goes on.
bool Stopped(const TCupsCalls& Cups, const cups_dest_t& Dest) {
    const char* value = Cups.GetOption("printer-state", Dest.num_options, Dest.options);
    return value && std::atoi(value) == IPP_PSTATE_STOPPED;
}

// What a refusal of the print system is, as the user can act on it.
TCupsRefusalKind RefusalKind(ipp_status_t Status) {
    switch (Status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED:
        return TCupsRefusalKind::NotAccepting;
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_GONE:
        return TCupsRefusalKind::NoQueue;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return TCupsRefusalKind::NotAllowed;
    case IPP_STATUS_ERROR_BAD_REQUEST:
    case IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES:
    case IPP_STATUS_ERROR_CONFLICTING:
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        return TCupsRefusalKind::Options;
    case IPP_STATUS_ERROR_REQUEST_ENTITY:
        return TCupsRefusalKind::TooLarge;
    case IPP_STATUS_ERROR_BUSY:
    case IPP_STATUS_ERROR_TOO_MANY_JOBS:
    case IPP_STATUS_ERROR_TEMPORARY:
        return TCupsRefusalKind::Busy;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return TCupsRefusalKind::NoService;
    default:
        return Status >= IPP_STATUS_ERROR_BAD_REQUEST ? TCupsRefusalKind::Other : TCupsRefusalKind::None;
    }
}

// The print system's words inside a sentence of ours.
AnsiString Words(const char* Text) {
    AnsiString words = Text ? Utf8ToAnsi(Text) : AnsiString();
    while (!words.empty() && (words.back() == '.' || words.back() == ' '))
        words.pop_back();
    return words;
}

} // namespace

TCupsQueues CupsQueues() {
    const TCupsCalls* cups = Cups();
    if (!cups) return {};
    auto queues = std::make_shared<TCupsQueues>();
    const bool answered = Ask(*cups, [cups, queues](http_t* Http, TWaitState& Wait) {
        if (!Http) return;
        cups_dest_t* dests = nullptr;
        const int count = cups->GetDests(Http, &dests);
        // A server that refuses to list its queues (its policy admits other
        // machines only, it asks for a password, it is down for now) is no
        // print system without printers.
        if (count == 0) Wait.Refused = HttpRefusal(cups->GetStatus(Http));
        for (int i = 0; i < count; ++i) {
            std::string name = dests[i].name;
            if (dests[i].instance) name += std::string("/") + dests[i].instance;
            queues->Names.push_back(Utf8ToAnsi(name));
            if (dests[i].is_default) queues->Default = queues->Names.back();
        }
        if (dests) cups->FreeDests(count, dests);
    });
    if (!answered) return {false, {}, {}};
    return *queues;
}

TCupsQueueInfo CupsQueueInfo(const AnsiString& Printer) {
    // No queue, no library: a PDF file's pages never load it.
    if (Printer.empty()) return {};
    const TCupsCalls* cups = Cups();
    if (!cups) return {};
    auto info = std::make_shared<TCupsQueueInfo>();
    const std::string queue = QueueName(Printer);
    const bool answered = Ask(*cups, [cups, info, queue](http_t* Http, TWaitState&) {
        if (!Http) return;
        const TDriver driver(*cups, Http, queue);
        if (ppd_file_t* ppd = driver.get()) {
            info->Color = ppd->color_device;
            DriverPapers(*cups, ppd, *info);
            info->InputSlots = DriverSlots(*cups, ppd);
        }
        const TQueueDescription description(*cups, Http, queue);
        if (!description) return;
        info->Sides = description.Strings(description.Supported("sides"));
        if (info->InputSlots.empty()) info->InputSlots = QueueSlots(description);
    });
    if (!answered) {
        TCupsQueueInfo none;
        none.Answered = false;
        return none;
    }
    return *info;
}

std::vector<TCupsInputSlot> CupsInputSlots(const AnsiString& Printer) {
    return CupsQueueInfo(Printer).InputSlots;
}

std::vector<std::string> CupsSupportedValues(const AnsiString& Printer, const char* Option) {
    const TCupsCalls* cups = Cups();
    if (Printer.empty() || !cups) return {};
    auto values = std::make_shared<std::vector<std::string>>();
    const std::string queue = QueueName(Printer), option = Option;
    if (!Ask(*cups, [cups, values, queue, option](http_t* Http, TWaitState&) {
            if (!Http) return;
            const TQueueDescription description(*cups, Http, queue);
            if (description) *values = description.Strings(description.Supported(option.c_str()));
        }))
        return {};
    return *values;
}

std::string CupsMediaName(int Width, int Height) {
    const TCupsCalls* cups = Cups();
    pwg_media_t* media = cups ? cups->MediaForSize(Width, Height) : nullptr;
    // A standard paper by its short name, as drivers name it; one of its
    // own size as the print system takes a size of its own.
    if (media && media->ppd && std::strncmp(media->pwg, "custom_", 7) != 0) return media->ppd;
    auto mm = [](int Hundredths) {
        std::string text = std::to_string(Hundredths / 100);
        if (Hundredths % 100 != 0) {
            text += '.' + std::to_string(Hundredths % 100 / 10) + std::to_string(Hundredths % 10);
            if (text.back() == '0') text.pop_back();
        }
        return text;
    };
    return "Custom." + mm(Width) + "x" + mm(Height) + "mm";
}

TCupsRefusal CupsQueueRefusal(const AnsiString& Printer) {
    const TCupsCalls* cups = Cups();
    if (Printer.empty() || !cups) return {};
    auto refusal = std::make_shared<TCupsRefusal>();
    const std::string queue = QueueName(Printer);
    if (!Ask(*cups, [cups, refusal, queue](http_t* Http, TWaitState&) {
            const TNamedDest dest(*cups, Http, queue);
            if (!dest || Accepting(*cups, *dest)) return;
            *refusal = {TCupsRefusalKind::NotAccepting, StateMessage(*cups, Http, *dest)};
        }))
        return {TCupsRefusalKind::NoAnswer, {}};
    return *refusal;
}

std::optional<AnsiString> CupsQueueStopped(const AnsiString& Printer) {
    const TCupsCalls* cups = Cups();
    if (Printer.empty() || !cups) return {};
    auto stopped = std::make_shared<std::optional<AnsiString>>();
    const std::string queue = QueueName(Printer);
    if (!Ask(*cups, [cups, stopped, queue](http_t* Http, TWaitState&) {
            const TNamedDest dest(*cups, Http, queue);
            if (dest && Stopped(*cups, *dest)) *stopped = StateMessage(*cups, Http, *dest);
        }))
        return {};
    return *stopped;
}

TCupsRefusal CupsPrintFile(const AnsiString& Printer, const std::string& File, const AnsiString& Title,
                           const std::vector<TPrintSystemOption>& Options) {
    const TCupsCalls* cups = Cups();
    if (!cups) return {TCupsRefusalKind::NoService, {}};
    auto refusal = std::make_shared<TCupsRefusal>();
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    const std::string queue = QueueName(Printer), title = AnsiToUtf8(Title), user = cups->User();
    const bool answered = Ask(
        *cups,
        [=](http_t* Http, TWaitState& Wait) {
            if (!Http) {
                *refusal = {TCupsRefusalKind::NoService, {}};
                return;
            }
            const int file = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
            if (file < 0) {
                // The layer's reading of the system's words: in the user's
                // code page, and safe on this thread.
                *refusal = {TCupsRefusalKind::Other, SysErrorMessage(errno)};
                return;
            }
            TScopeGuard closed([file] { ::close(file); });
            struct stat st {};
            Wait.File = file;
            Wait.Size = ::fstat(file, &st) == 0 ? st.st_size : 0;
            char uri[HTTP_MAX_URI];
            cups->AssembleUri(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                              "/printers/%s", queue.c_str());
            ipp_t* request = cups->NewRequest(IPP_OP_PRINT_JOB);
            cups->AddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
            cups->AddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                            user.c_str());
            cups->AddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
            cups_option_t* options = nullptr;
            int count = 0;
            for (const TPrintSystemOption& o : Options)
                count = cups->AddOption(o.Name.c_str(), o.Value.c_str(), count, &options);
            cups->EncodeOptions(request, count, options, IPP_TAG_OPERATION);
            cups->EncodeOptions(request, count, options, IPP_TAG_JOB);
            cups->FreeOptions(count, options);
            // The request goes with it.
            ipp_t* response =
                cups->DoIORequest(Http, request, (std::string("/printers/") + queue).c_str(), file, -1);
            if (response) cups->Delete(response);
            // The print server refused the request itself, before the
            // scheduler had a word in it: that refusal is told, with its
            // status, as a refused question's is.
            if (const int status = HttpRefusal(cups->GetStatus(Http))) {
                Wait.Refused = status;
                return;
            }
            // The connection broken off after the print system read the
            // whole job, before its answer: it may have taken the job.
            const bool cut = !response && cups->GetStatus(Http) == HTTP_STATUS_ERROR;
            if (cut && WholeFileRead(Http, Wait)) delivered->store(true);
            const ipp_status_t status = cups->LastError();
            if (cut && *delivered)
                *refusal = {TCupsRefusalKind::SentCut, {}};
            else if (const TCupsRefusalKind kind = RefusalKind(status); kind != TCupsRefusalKind::None)
                *refusal = {kind, Words(cups->LastErrorString())};
            else if (!response)
                *refusal = {TCupsRefusalKind::NoService, Words(cups->LastErrorString())};
        },
        true, delivered.get());
    // A server that refused the request took no job, however much of it
    // it read.
    if (!answered)
        return {*delivered && PrintSystemSilenceHeard().Fault != TPrintServerFault::Refused
                    ? TCupsRefusalKind::SentUnanswered
                    : TCupsRefusalKind::NoAnswer,
                {}};
    // A queue closed to jobs since the print began: the reason its
    // administrator gave says more than the scheduler's words.
    if (refusal->Kind == TCupsRefusalKind::NotAccepting) {
        const TCupsRefusal closed = CupsQueueRefusal(Printer);
        if (!closed.Words.empty()) refusal->Words = closed.Words;
    }
    return *refusal;
}

// The bound of the questions

namespace {
// Seconds; zero for the program's own. Read on the print system's thread.
std::atomic<long long> gPrintSystemBound{0};
} // namespace

std::chrono::seconds PrintSystemBound() {
    const long long set = gPrintSystemBound.load();
    return set > 0 ? std::chrono::seconds(set) : std::chrono::seconds(5);
}

void SetPrintSystemBound(std::chrono::seconds Bound) {
    gPrintSystemBound = std::max<long long>(Bound.count(), 0);
}

// The acts of the user's

namespace {
// The outermost act that lives on this thread (the GUI thread's, as a
// rule: questions asked on another thread belong to none of its acts).
thread_local TPrintSystemAct* tAct = nullptr;
} // namespace

TPrintSystemAct::TPrintSystemAct(TPrintAct Act) : FAct(Act), FOutermost(!tAct) {
    if (FOutermost) tAct = this;
}

TPrintSystemAct::~TPrintSystemAct() {
    if (FOutermost) tAct = nullptr;
}

bool TPrintSystemAct::Unanswered() const {
    return tAct && tAct->FUnanswered;
}

bool PrintSystemActUnanswered() {
    return tAct && tAct->Unanswered();
}

namespace {
// Why the question of this thread that went without an answer last did.
thread_local TPrintSystemSilence tSilence;
} // namespace

void PrintSystemWentUnanswered() {
    tSilence = {};
    if (tAct) tAct->FUnanswered = true;
}

void PrintSystemWentUnanswered(const TPrintSystemSilence& Why) {
    PrintSystemWentUnanswered();
    tSilence = Why;
}

TPrintSystemSilence PrintSystemSilenceHeard() {
    return tSilence;
}

TPrintAct PrintSystemActAsked() {
    return tAct ? tAct->FAct : TPrintAct::paPrint;
}

// The toolkit's questions

namespace {

// The library's own calls behind the stand-ins below, found apart from the
// rest: a library that lacks a call the program's questions use still
// makes the toolkit's connections.
struct TConnectionCalls {
    decltype(&::httpAddrGetList) AddrGetList = nullptr;
    decltype(&::httpAddrCopyList) AddrCopyList = nullptr;
    decltype(&::httpAddrFreeList) AddrFreeList = nullptr;
    decltype(&::httpAddrConnect2) AddrConnect = nullptr;
    decltype(&::httpConnect2) Connect = nullptr;
    decltype(&::httpReconnect2) Reconnect = nullptr;
    decltype(&::httpClose) Close = nullptr;
    decltype(&::httpWait) Wait = nullptr;
    decltype(&::httpSetTimeout) SetTimeout = nullptr;
    decltype(&::httpGetFd) GetFd = nullptr;
    decltype(&::httpGetActivity) GetActivity = nullptr;
    decltype(&::cupsServer) Server = nullptr;
    decltype(&::cupsSetServer) SetServer = nullptr;
    decltype(&::ippPort) Port = nullptr;
    decltype(&::ippSetPort) SetPort = nullptr;
    decltype(&::cupsEncryption) Encryption = nullptr;
    decltype(&::cupsSetEncryption) SetEncryption = nullptr;
    decltype(&::cupsSetPasswordCB2) SetPasswordCallback = nullptr;
};

// Nullptr when the library or one of them is missing.
const TConnectionCalls* ConnectionCalls() {
    static const TConnectionCalls* const calls = []() -> const TConnectionCalls* {
        void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static TConnectionCalls c;
        bool all = true;
        auto find = [&](auto& Call, const char* Name) {
            Call = reinterpret_cast<std::remove_reference_t<decltype(Call)>>(::dlsym(library, Name));
            all = all && Call;
        };
        find(c.AddrGetList, "httpAddrGetList");
        find(c.AddrCopyList, "httpAddrCopyList");
        find(c.AddrFreeList, "httpAddrFreeList");
        find(c.AddrConnect, "httpAddrConnect2");
        find(c.Connect, "httpConnect2");
        find(c.Reconnect, "httpReconnect2");
        find(c.Close, "httpClose");
        find(c.Wait, "httpWait");
        find(c.SetTimeout, "httpSetTimeout");
        find(c.GetFd, "httpGetFd");
        find(c.GetActivity, "httpGetActivity");
        find(c.Server, "cupsServer");
        find(c.SetServer, "cupsSetServer");
        find(c.Port, "ippPort");
        find(c.SetPort, "ippSetPort");
        find(c.Encryption, "cupsEncryption");
        find(c.SetEncryption, "cupsSetEncryption");
        find(c.SetPasswordCallback, "cupsSetPasswordCB2");
        return all ? &c : nullptr;
    }();
    return calls;
}

} // namespace

struct TToolkitQuestionsBound::TState {
    const TConnectionCalls* Cups = nullptr;
    bool GaveUp = false;
    std::function<void()> OnGiveUp;
    // The connections the library made on the thread while the bound
    // lives, each waiting with ToolkitWaiting.
    std::vector<http_t*> Connections;
    // The connection looked at last, when it last heard of the print
    // system by its own reckoning (in whole seconds of the wall clock), and
    // the looks at it.
    http_t* Http = nullptr;
    time_t Activity = 0;
    TServiceCall::TClock::time_point HeardBy, QuietSince, LastLook;
};

namespace {

// The bound of the toolkit's questions on this thread, while one lives.
thread_local TToolkitQuestionsBound::TState* tToolkitBound = nullptr;

// How often a connection of the toolkit's, waiting, looks at the time and
// lets the windows repaint.
constexpr double ToolkitSlice = std::chrono::duration<double>(PaintTick).count();

// A question given up: every connection of the bound is shut, so that the
// questions after it end at once, and the act of the user's that asked it
// is told so.
void GiveUp(TToolkitQuestionsBound::TState& State) {
    State.GaveUp = true;
    PrintSystemWentUnanswered();
    for (http_t* http : State.Connections)
        if (const int fd = State.Cups->GetFd(http); fd >= 0) ::shutdown(fd, SHUT_RDWR);
    if (State.OnGiveUp) State.OnGiveUp();
}

// What a library's call run on the print system's thread for the GUI
// thread made, handed over under Lock: Done once the work handed it over;
// once the GUI thread gave the call up (Abandoned), the work throws away
// what it makes.
template <class T> struct THandedOver {
    std::mutex Lock;
    bool Abandoned = false;
    bool Done = false;
    T Made{};
};

// Runs Work on the print system's thread for the bound of the toolkit's
// questions Bound: false when it did not end in time, and the question is
// then given up.
bool RunForToolkit(TToolkitQuestionsBound::TState& Bound, std::function<void(TServiceCall&)> Work) {
    if (PrintSystemThread().Run(std::make_shared<TServiceCall>(std::move(Work)), CupsQuestionBound()))
        return true;
    GiveUp(Bound);
    return false;
}

// Each slice a connection of the toolkit's waits: the windows repaint once
// the wait is more than a moment, and a print system silent for the bound
// is given up. Every connection of the bound is then shut, so that the
// questions after it end at once.
int ToolkitWaiting(http_t* Http, void* Data) {
    auto& state = *static_cast<TToolkitQuestionsBound::TState*>(Data);
    if (state.GaveUp) return 0;
    using TClock = TServiceCall::TClock;
    const TClock::time_point now = TClock::now();
    // Each look follows a slice without a word. One soon after the look
    // before, on the same connection, likely goes on the same wait: the
    // windows repaint as in a long one.
    if (Http != state.Http || now - state.LastLook > PaintAfter)
        state.QuietSince = now - std::chrono::duration_cast<TClock::duration>(PaintTick);
    // The silence the bound counts is the library's own reckoning of when
    // the connection last heard of the print system, in whole seconds:
    // counted from the second's end, never longer than it was.
    const time_t activity = state.Cups->GetActivity(Http);
    if (Http != state.Http || activity != state.Activity) {
        const auto since =
            std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(activity + 1);
        state.HeardBy =
            now - std::max(std::chrono::duration_cast<TClock::duration>(since), TClock::duration::zero());
        state.Http = Http;
        state.Activity = activity;
    }
    if (now - state.HeardBy >= CupsQuestionBound()) {
        GiveUp(state);
        return 0;
    }
    if (now - std::min(state.QuietSince, state.HeardBy) >= PaintAfter) RunEventsWhileWaiting();
    state.LastLook = TClock::now();
    return 1;
}

} // namespace

void WithoutPrintServer(const std::function<void()>& Make) {
    const TConnectionCalls* cups = ConnectionCalls();
    if (!cups) return Make();
    const std::string server = cups->Server();
    const int port = cups->Port();
    const http_encryption_t encryption = cups->Encryption();
    // A socket under a file: connecting fails at once.
    cups->SetServer("/dev/null/no-print-server");
    TScopeGuard back([&] {
        cups->SetServer(server.c_str());
        cups->SetPort(port);
        cups->SetEncryption(encryption);
    });
    Make();
}

// The library makes its connections, makes them again, closes them and
// waits on them for a while outside its reads through these (the
// executable's stand in for its own, which it calls by name): on a thread
// with a bound of the toolkit's questions each connection waits as the
// bound says, and once the bound gave up none is made. Elsewhere they are
// the library's own.
extern "C" http_t* httpConnect2(const char* Host, int Port, http_addrlist_t* Addresses, int Family,
                                http_encryption_t Encryption, int Blocking, int Milliseconds, int* Cancel) {
    const TConnectionCalls* cups = ConnectionCalls();
    if (!cups) return nullptr;
    TToolkitQuestionsBound::TState* bound = tToolkitBound;
    if (bound && bound->GaveUp) {
        errno = ECONNREFUSED;
        return nullptr;
    }
    http_t* http = cups->Connect(Host, Port, Addresses, Family, Encryption, Blocking, Milliseconds, Cancel);
    if (http && bound) {
        cups->SetTimeout(http, ToolkitSlice, ToolkitWaiting, bound);
        bound->Connections.push_back(http);
    }
    return http;
}

// The library looks up the print server's addresses and connects to them
// through these: a server behind a network that drops what is sent to it,
// or one whose queue of connections is full, leaves a connect waiting as
// long as the library lets it. On a thread with a bound of the toolkit's
// questions both run on the print system's thread, waited for with the
// bound; one given up is broken off there, and what it makes later is
// thrown away there.
extern "C" http_addrlist_t* httpAddrGetList(const char* Hostname, int Family, const char* Service) {
    const TConnectionCalls* cups = ConnectionCalls();
    if (!cups) return nullptr;
    TToolkitQuestionsBound::TState* bound = tToolkitBound;
    if (!bound) return cups->AddrGetList(Hostname, Family, Service);
    if (bound->GaveUp) return nullptr;
    auto found = std::make_shared<THandedOver<http_addrlist_t*>>();
    const std::string host = Hostname ? Hostname : "", service = Service ? Service : "";
    const bool hasHost = Hostname != nullptr, hasService = Service != nullptr;
    const bool ended = RunForToolkit(*bound, [=](TServiceCall&) {
        http_addrlist_t* list = cups->AddrGetList(hasHost ? host.c_str() : nullptr, Family,
                                                  hasService ? service.c_str() : nullptr);
        std::lock_guard lock(found->Lock);
        if (found->Abandoned) return cups->AddrFreeList(list);
        found->Made = list;
        found->Done = true;
    });
    std::lock_guard lock(found->Lock);
    found->Abandoned = !ended;
    if (found->Abandoned) {
        if (found->Done) cups->AddrFreeList(found->Made);
        return nullptr;
    }
    return found->Made;
}

extern "C" http_addrlist_t* httpAddrConnect2(http_addrlist_t* Addresses, int* Socket, int Milliseconds,
                                             int* Cancel) {
    const TConnectionCalls* cups = ConnectionCalls();
    if (Socket) *Socket = -1;
    if (!cups) return nullptr;
    TToolkitQuestionsBound::TState* bound = tToolkitBound;
    if (!bound) return cups->AddrConnect(Addresses, Socket, Milliseconds, Cancel);
    if (bound->GaveUp || (Cancel && *Cancel)) {
        errno = ECONNREFUSED;
        return nullptr;
    }
    // The connect works on a copy of the addresses, which may outlive the
    // caller's; it answers the place of the one connected in the list.
    struct TConnect {
        int Fd = -1;
        int Index = -1;
        int Error = 0;
    };
    struct TAddresses {
        TAddresses(const TConnectionCalls& Cups, http_addrlist_t* Addresses)
            : Cups(Cups), List(Cups.AddrCopyList(Addresses)) {}
        ~TAddresses() { Cups.AddrFreeList(List); }
        TAddresses(const TAddresses&) = delete;
        TAddresses& operator=(const TAddresses&) = delete;
        const TConnectionCalls& Cups;
        http_addrlist_t* List;
        alignas(std::atomic_ref<int>::required_alignment) int Cancel = 0;
    };
    auto addresses = std::make_shared<TAddresses>(*cups, Addresses);
    auto connected = std::make_shared<THandedOver<TConnect>>();
    const bool ended = RunForToolkit(*bound, [=](TServiceCall& Call) {
        Call.SetBreak([addresses] { std::atomic_ref<int>(addresses->Cancel).store(1); });
        TConnect made;
        const http_addrlist_t* at =
            cups->AddrConnect(addresses->List, &made.Fd, Milliseconds, &addresses->Cancel);
        made.Error = errno;
        Call.SetBreak(nullptr);
        int index = 0;
        const http_addrlist_t* a = addresses->List;
        for (; at && a && a != at; a = a->next)
            ++index;
        made.Index = at && a ? index : -1;
        std::lock_guard lock(connected->Lock);
        if (connected->Abandoned) {
            if (made.Fd >= 0) ::close(made.Fd);
            return;
        }
        connected->Made = made;
        connected->Done = true;
    });
    std::lock_guard lock(connected->Lock);
    connected->Abandoned = !ended;
    const TConnect made = connected->Made;
    if (connected->Abandoned) {
        if (connected->Done && made.Fd >= 0) ::close(made.Fd);
        errno = ETIMEDOUT;
        return nullptr;
    }
    http_addrlist_t* at = made.Index >= 0 ? Addresses : nullptr;
    for (int i = 0; at && i < made.Index; ++i)
        at = at->next;
    if (!at) {
        if (made.Fd >= 0) ::close(made.Fd);
        errno = made.Error ? made.Error : ECONNREFUSED;
        return nullptr;
    }
    if (Socket) *Socket = made.Fd;
    return at;
}

extern "C" int httpReconnect2(http_t* Http, int Milliseconds, int* Cancel) {
    const TConnectionCalls* cups = ConnectionCalls();
    if (!cups) return -1;
    if (const TToolkitQuestionsBound::TState* bound = tToolkitBound; bound && bound->GaveUp) {
        errno = ECONNREFUSED;
        return -1;
    }
    return cups->Reconnect(Http, Milliseconds, Cancel);
}

extern "C" int httpWait(http_t* Http, int Milliseconds) {
    const TConnectionCalls* cups = ConnectionCalls();
    if (!cups) return 0;
    // The library reads an answer's pieces waiting one timeout of the
    // connection each, and takes a piece late by more than that for the
    // answer's end: on a connection whose timeout is a slice of ours, the
    // wait goes on as long as the connection's own waits would. An answer
    // that begins to come once the print system has read the whole job is
    // to the job: it may be taken, however the answer ends.
    if (Milliseconds > 0 && tHandover.Http == Http)
        for (;;) {
            if (cups->Wait(Http, Milliseconds)) {
                if (tHandover.Wait->Delivered && WholeFileRead(Http, *tHandover.Wait))
                    tHandover.Wait->Delivered->store(true);
                return 1;
            }
            if (!KeepWaiting(Http, tHandover.Wait)) return 0;
        }
    TToolkitQuestionsBound::TState* bound = tToolkitBound;
    const int slice = int(PaintTick.count());
    if (!bound || Milliseconds <= 0) return cups->Wait(Http, Milliseconds);
    const bool ours =
        std::find(bound->Connections.begin(), bound->Connections.end(), Http) != bound->Connections.end();
    if (ours && Milliseconds <= slice)
        for (;;) {
            if (cups->Wait(Http, Milliseconds)) return 1;
            if (!ToolkitWaiting(Http, bound)) return 0;
        }
    if (Milliseconds <= slice) return cups->Wait(Http, Milliseconds);
    // A slice at a time, as the connection's other waits.
    const auto end = TServiceCall::TClock::now() + std::chrono::milliseconds(Milliseconds);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - TServiceCall::TClock::now()).count();
        if (left <= 0) return 0;
        if (cups->Wait(Http, int(std::min<long long>(left, slice)))) return 1;
        if (!ToolkitWaiting(Http, bound)) return 0;
    }
}

// Whoever sets how a thread asks for a print server's password (the
// toolkit's print support sets a window of its own on the GUI thread), the
// library asks none: a server that asks for one is told to the user in
// the program's words, which send the user to the server's administrator.
extern "C" void cupsSetPasswordCB2(cups_password_cb2_t, void*) {
    if (const TConnectionCalls* cups = ConnectionCalls()) cups->SetPasswordCallback(NoPassword, nullptr);
}

extern "C" void httpClose(http_t* Http) {
    const TConnectionCalls* cups = ConnectionCalls();
    if (!cups) return;
    if (TToolkitQuestionsBound::TState* bound = tToolkitBound) std::erase(bound->Connections, Http);
    cups->Close(Http);
}

TToolkitQuestionsBound::TToolkitQuestionsBound() : FState(std::make_unique<TState>()) {
    const TConnectionCalls* cups = ConnectionCalls();
    if (!cups || tToolkitBound) return;
    FState->Cups = cups;
    tToolkitBound = FState.get();
    cups->SetPasswordCallback(NoPassword, nullptr);
    // The connection the library keeps for the thread was made without the
    // bound: pointing the library at its server again closes it.
    const std::string server = cups->Server();
    const int port = cups->Port();
    const http_encryption_t encryption = cups->Encryption();
    cups->SetServer(server.c_str());
    cups->SetPort(port);
    cups->SetEncryption(encryption);
}

TToolkitQuestionsBound::~TToolkitQuestionsBound() {
    if (!FState->Cups) return;
    // The library keeps the thread's connection: it waits as before again.
    for (http_t* http : FState->Connections)
        FState->Cups->SetTimeout(http, 0.0, nullptr, nullptr);
    tToolkitBound = nullptr;
}

bool TToolkitQuestionsBound::GaveUp() const {
    return FState->GaveUp;
}

void TToolkitQuestionsBound::OnGiveUp(std::function<void()> Then) {
    FState->OnGiveUp = std::move(Then);
}
