// Asking the print system for a queue's paper sources (the driver
// description's input slots, or the queue's own media sources), for the
// values it takes for a job's option, whether it takes jobs or holds them
// stopped, and what it answered to the job handed over last.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#include <cups/cups.h>
#include <cups/ppd.h>

#include "platform/gui/PrintersCups_p.h"

namespace {

// The print system's library and its dozen libraries besides are loaded the
// first time a queue is asked, not by every start of the program. The driver
// description is read through calls the print system keeps for drivers of
// this kind; nothing newer names their slots.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct TCupsCalls {
    decltype(&::cupsGetPPD) GetPPD = nullptr;
    decltype(&::ppdOpenFile) OpenFile = nullptr;
    decltype(&::ppdFindOption) FindOption = nullptr;
    decltype(&::ppdClose) Close = nullptr;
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
    decltype(&::cupsLastError) LastError = nullptr;
    decltype(&::cupsLastErrorString) LastErrorString = nullptr;
    decltype(&::ippNewRequest) NewRequest = nullptr;
    decltype(&::ippAddString) AddString = nullptr;
    decltype(&::cupsDoRequest) DoRequest = nullptr;
    decltype(&::ippFindAttribute) FindAttribute = nullptr;
    decltype(&::ippDelete) Delete = nullptr;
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
        find(c.GetPPD, "cupsGetPPD");
        find(c.OpenFile, "ppdOpenFile");
        find(c.FindOption, "ppdFindOption");
        find(c.Close, "ppdClose");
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
        find(c.LastError, "cupsLastError");
        find(c.LastErrorString, "cupsLastErrorString");
        find(c.NewRequest, "ippNewRequest");
        find(c.AddString, "ippAddString");
        find(c.DoRequest, "cupsDoRequest");
        find(c.FindAttribute, "ippFindAttribute");
        find(c.Delete, "ippDelete");
        return all ? &c : nullptr;
    }();
    return calls;
}

std::vector<TCupsInputSlot> DriverSlots(const TCupsCalls& Cups, const std::string& Printer) {
    std::vector<TCupsInputSlot> slots;
    const char* copy = Cups.GetPPD(Printer.c_str());
    if (!copy) return slots;
    const std::string file = copy;
    ppd_file_t* ppd = Cups.OpenFile(file.c_str());
    // The copy (or a link to the queue's own file) is the caller's to remove.
    ::unlink(file.c_str());
    if (!ppd) return slots;
    if (ppd_option_t* option = Cups.FindOption(ppd, "InputSlot"))
        for (int i = 0; i < option->num_choices; ++i) {
            const ppd_choice_t& choice = option->choices[i];
            slots.push_back({"InputSlot", choice.choice,
                             Utf8ToAnsi(choice.text[0] ? choice.text : choice.choice),
                             std::strcmp(choice.choice, option->defchoice) == 0});
        }
    Cups.Close(ppd);
    return slots;
}
#pragma GCC diagnostic pop

// A queue by its name, with the options the print system keeps of it
// (its state among them); empty when it cannot be asked.
class TNamedDest {
public:
    TNamedDest(const TCupsCalls& Cups, const std::string& Printer)
        : FCups(Cups), FDest(Cups.GetNamedDest(CUPS_HTTP_DEFAULT, Printer.c_str(), nullptr)) {}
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
class TQueueInfo {
public:
    TQueueInfo(const TCupsCalls& Cups, const std::string& Printer)
        : FCups(Cups), FDest(Cups, Printer),
          FInfo(FDest ? Cups.CopyDestInfo(CUPS_HTTP_DEFAULT, FDest.get()) : nullptr) {}
    ~TQueueInfo() {
        if (FInfo) FCups.FreeDestInfo(FInfo);
    }
    TQueueInfo(const TQueueInfo&) = delete;
    TQueueInfo& operator=(const TQueueInfo&) = delete;

    explicit operator bool() const { return FInfo != nullptr; }
    ipp_attribute_t* Supported(const char* Option) const {
        return FCups.FindDestSupported(CUPS_HTTP_DEFAULT, FDest.get(), FInfo, Option);
    }
    ipp_attribute_t* Default(const char* Option) const {
        return FCups.FindDestDefault(CUPS_HTTP_DEFAULT, FDest.get(), FInfo, Option);
    }
    const char* Localized(const char* Option, const char* Value) const {
        return FCups.LocalizeDestValue(CUPS_HTTP_DEFAULT, FDest.get(), FInfo, Option, Value);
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
    TNamedDest FDest;
    cups_dinfo_t* FInfo;
};

// A queue without a driver description (a printer that speaks for itself).
std::vector<TCupsInputSlot> QueueSlots(const TCupsCalls& Cups, const std::string& Printer) {
    std::vector<TCupsInputSlot> slots;
    const TQueueInfo queue(Cups, Printer);
    if (!queue) return slots;
    const std::vector<std::string> preset = queue.Strings(queue.Default("media-source"));
    for (const std::string& value : queue.Strings(queue.Supported("media-source"))) {
        const char* text = queue.Localized("media-source", value.c_str());
        slots.push_back({"media-source", value, Utf8ToAnsi(text ? text : value.c_str()),
                         !preset.empty() && preset.front() == value});
    }
    return slots;
}

// The reason the queue's administrator gave for its state (the one given
// when it was closed to jobs); empty when it gave none or cannot be asked.
AnsiString StateMessage(const TCupsCalls& Cups, const cups_dest_t& Dest) {
    const char* uri = Cups.GetOption("printer-uri-supported", Dest.num_options, Dest.options);
    if (!uri) return {};
    ipp_t* request = Cups.NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    Cups.AddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    Cups.AddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                   "printer-state-message");
    ipp_t* response = Cups.DoRequest(CUPS_HTTP_DEFAULT, request, "/");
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

} // namespace

std::vector<TCupsInputSlot> CupsInputSlots(const AnsiString& Printer) {
    const TCupsCalls* cups = Cups();
    if (Printer.empty() || !cups) return {};
    const std::string name = AnsiToUtf8(Printer);
    std::vector<TCupsInputSlot> slots = DriverSlots(*cups, name);
    return slots.empty() ? QueueSlots(*cups, name) : slots;
}

std::vector<std::string> CupsSupportedValues(const AnsiString& Printer, const char* Option) {
    const TCupsCalls* cups = Cups();
    if (Printer.empty() || !cups) return {};
    const TQueueInfo queue(*cups, AnsiToUtf8(Printer));
    return queue ? queue.Strings(queue.Supported(Option)) : std::vector<std::string>{};
}

TCupsRefusal CupsQueueRefusal(const AnsiString& Printer) {
    const TCupsCalls* cups = Cups();
    if (Printer.empty() || !cups) return {};
    const TNamedDest dest(*cups, AnsiToUtf8(Printer));
    if (!dest || Accepting(*cups, *dest)) return {};
    return {TCupsRefusalKind::NotAccepting, StateMessage(*cups, *dest)};
}

std::optional<AnsiString> CupsQueueStopped(const AnsiString& Printer) {
    const TCupsCalls* cups = Cups();
    if (Printer.empty() || !cups) return {};
    const TNamedDest dest(*cups, AnsiToUtf8(Printer));
    if (!dest || !Stopped(*cups, *dest)) return {};
    return StateMessage(*cups, *dest);
}

TCupsRefusal CupsJobRefusal(const AnsiString& Printer) {
    const TCupsCalls* cups = Cups();
    if (!cups) return {};
    const TCupsRefusalKind kind = RefusalKind(cups->LastError());
    if (kind == TCupsRefusalKind::None) return {};
    const char* words = cups->LastErrorString();
    TCupsRefusal refusal{kind, words ? Utf8ToAnsi(words) : AnsiString()};
    // The words go inside a sentence of ours.
    while (!refusal.Words.empty() && (refusal.Words.back() == '.' || refusal.Words.back() == ' '))
        refusal.Words.pop_back();
    // A queue closed to jobs since the print began: the reason its
    // administrator gave says more than the scheduler's words.
    if (kind == TCupsRefusalKind::NotAccepting) {
        const TCupsRefusal queue = CupsQueueRefusal(Printer);
        if (!queue.Words.empty()) refusal.Words = queue.Words;
    }
    return refusal;
}
