// Asking the print system for a queue's paper sources: the driver
// description's input slots, or the queue's own media sources.
#include <unistd.h>

#include <cstring>
#include <memory>

#include <cups/cups.h>
#include <cups/ppd.h>

#include "platform/gui/PrintersCups_p.h"

namespace {

// The driver description is read through calls the print system keeps for
// drivers of this kind; nothing newer names their slots.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::vector<TCupsInputSlot> DriverSlots(const std::string& Printer) {
    std::vector<TCupsInputSlot> slots;
    const char* copy = cupsGetPPD(Printer.c_str());
    if (!copy) return slots;
    const std::string file = copy;
    ppd_file_t* ppd = ppdOpenFile(file.c_str());
    // The copy (or a link to the queue's own file) is the caller's to remove.
    ::unlink(file.c_str());
    if (!ppd) return slots;
    if (ppd_option_t* option = ppdFindOption(ppd, "InputSlot"))
        for (int i = 0; i < option->num_choices; ++i) {
            const ppd_choice_t& choice = option->choices[i];
            slots.push_back({"InputSlot", choice.choice,
                             Utf8ToAnsi(choice.text[0] ? choice.text : choice.choice),
                             std::strcmp(choice.choice, option->defchoice) == 0});
        }
    ppdClose(ppd);
    return slots;
}
#pragma GCC diagnostic pop

// A queue without a driver description (a printer that speaks for itself).
std::vector<TCupsInputSlot> QueueSlots(const std::string& Printer) {
    std::vector<TCupsInputSlot> slots;
    std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, Printer.c_str(), nullptr),
        [](cups_dest_t* D) { cupsFreeDests(1, D); });
    if (!dest) return slots;
    std::unique_ptr<cups_dinfo_t, void (*)(cups_dinfo_t*)> info(
        cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()), cupsFreeDestInfo);
    if (!info) return slots;
    ipp_attribute_t* supported =
        cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "media-source");
    ipp_attribute_t* preset = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "media-source");
    const char* chosen = preset ? ippGetString(preset, 0, nullptr) : nullptr;
    for (int i = 0; supported && i < ippGetCount(supported); ++i) {
        const char* value = ippGetString(supported, i, nullptr);
        if (!value) continue;
        const char* text =
            cupsLocalizeDestValue(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "media-source", value);
        slots.push_back({"media-source", value, Utf8ToAnsi(text ? text : value),
                         chosen && std::strcmp(chosen, value) == 0});
    }
    return slots;
}

} // namespace

std::vector<TCupsInputSlot> CupsInputSlots(const AnsiString& Printer) {
    if (Printer.empty()) return {};
    const std::string name = AnsiToUtf8(Printer);
    std::vector<TCupsInputSlot> slots = DriverSlots(name);
    return slots.empty() ? QueueSlots(name) : slots;
}
