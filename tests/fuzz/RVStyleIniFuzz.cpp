// Fuzz target of styles read from an ini file: whatever the text, a text,
// paragraph and list style read from it keep their values in range, their
// counts bounded by the section, and written again they read back equal.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/rtl/IniFiles.h"
#include "richtext/engine/style/RVFontInfo.h"
#include "richtext/engine/style/RVListInfo.h"
#include "richtext/engine/style/RVParaInfo.h"

namespace {

[[noreturn]] void Broken(const char* Rule) {
    std::fprintf(stderr, "style ini: %s\n", Rule);
    std::abort();
}

template <class Style, class... Extra> void ReadWriteRead(TCustomIniFile& Ini, Extra... Args) {
    Style read(nullptr);
    read.ReadFromIni(Ini, "S", "%s", Args...);
    TMemIniFile written;
    read.WriteToIni(written, "S", "%s");
    TMemIniFile text(written.Text());
    Style again(nullptr);
    again.ReadFromIni(text, "S", "%s", Args...);
    if (!again.SameAs(read, false, false) || again.StyleName != read.StyleName)
        Broken("a style read twice differs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemIniFile ini(std::string_view(reinterpret_cast<const char*>(Data), Size));
    int values = ini.Sections().empty() ? 0 : int(ini.Sections()[0].Values.size());
    for (const TIniSection& s : ini.Sections())
        if (SameText(s.Name, "S")) values = int(s.Values.size());
    ReadWriteRead<TFontInfo>(ini, false, TCursor(101));
    ReadWriteRead<TParaInfo>(ini);
    ReadWriteRead<TRVListInfo>(ini);
    TParaInfo para(nullptr);
    para.ReadFromIni(ini, "S", "%s");
    if (para.Alignment > rvaJustify || para.Border().Style > rvbThickOutside)
        Broken("an enumeration out of range");
    if (para.Tabs().Count() > values + 1) Broken("more tabs than the section holds");
    TRVListInfo list(nullptr);
    list.ReadFromIni(ini, "S", "%s");
    if (list.Levels().Count() > values + 1) Broken("more levels than the section holds");
    return 0;
}
