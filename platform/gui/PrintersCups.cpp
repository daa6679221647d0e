// Asking the print system for a queue's paper sources (the driver
// description's input slots, or the queue's own media sources) and for the
// values it takes for a job's option.
#include <dlfcn.h>
#include <unistd.h>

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

// A queue as the print system describes it, and what it supports; empty
// when it cannot be asked.
class TQueueInfo {
public:
    TQueueInfo(const TCupsCalls& Cups, const std::string& Printer)
        : FCups(Cups), FDest(Cups.GetNamedDest(CUPS_HTTP_DEFAULT, Printer.c_str(), nullptr)),
          FInfo(FDest ? Cups.CopyDestInfo(CUPS_HTTP_DEFAULT, FDest) : nullptr) {}
    ~TQueueInfo() {
        if (FInfo) FCups.FreeDestInfo(FInfo);
        if (FDest) FCups.FreeDests(1, FDest);
    }
    TQueueInfo(const TQueueInfo&) = delete;
    TQueueInfo& operator=(const TQueueInfo&) = delete;

    explicit operator bool() const { return FInfo != nullptr; }
    ipp_attribute_t* Supported(const char* Option) const {
        return FCups.FindDestSupported(CUPS_HTTP_DEFAULT, FDest, FInfo, Option);
    }
    ipp_attribute_t* Default(const char* Option) const {
        return FCups.FindDestDefault(CUPS_HTTP_DEFAULT, FDest, FInfo, Option);
    }
    const char* Localized(const char* Option, const char* Value) const {
        return FCups.LocalizeDestValue(CUPS_HTTP_DEFAULT, FDest, FInfo, Option, Value);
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
    cups_dest_t* FDest;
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
