// Asking the print system for a queue's paper sources: the driver
// description's input slots, or the queue's own media sources.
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

// A queue without a driver description (a printer that speaks for itself).
std::vector<TCupsInputSlot> QueueSlots(const TCupsCalls& Cups, const std::string& Printer) {
    std::vector<TCupsInputSlot> slots;
    auto freeDest = [&Cups](cups_dest_t* D) { Cups.FreeDests(1, D); };
    std::unique_ptr<cups_dest_t, decltype(freeDest)> dest(
        Cups.GetNamedDest(CUPS_HTTP_DEFAULT, Printer.c_str(), nullptr), freeDest);
    if (!dest) return slots;
    std::unique_ptr<cups_dinfo_t, void (*)(cups_dinfo_t*)> info(
        Cups.CopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()), Cups.FreeDestInfo);
    if (!info) return slots;
    ipp_attribute_t* supported =
        Cups.FindDestSupported(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "media-source");
    ipp_attribute_t* preset = Cups.FindDestDefault(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "media-source");
    const char* chosen = preset ? Cups.GetString(preset, 0, nullptr) : nullptr;
    for (int i = 0; supported && i < Cups.GetCount(supported); ++i) {
        const char* value = Cups.GetString(supported, i, nullptr);
        if (!value) continue;
        const char* text =
            Cups.LocalizeDestValue(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "media-source", value);
        slots.push_back({"media-source", value, Utf8ToAnsi(text ? text : value),
                         chosen && std::strcmp(chosen, value) == 0});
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
