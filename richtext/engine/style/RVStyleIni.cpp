// Styles in ini files: every style class's keys, written only when they
// differ from their defaults, and read back with out-of-range values
// falling back to the defaults.
#include "richtext/engine/style/RVStyleIni.h"

#include "platform/rtl/StringLists.h"
#include "richtext/engine/style/RVFontInfo.h"
#include "richtext/engine/style/RVListInfo.h"
#include "richtext/engine/style/RVParaInfo.h"

namespace {

// The ten lowest protection bits. Both directions apply the mask, so a higher bit is neither
// written nor accepted from a file.
constexpr TRVProtectOptions IniProtectionMask = 0x3FF;

// Writes the values of one style under keys built from a single pattern. It holds references to
// the section and key strings, so both must outlive the writer; here each writer is a local of the
// method that received them.
class TIniWriter {
public:
    TIniWriter(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key)
        : FIni(Ini), FSection(Section), FKey(Key) {}
    // Skips a value equal to Default, which makes the default part of the file format: the reader
    // must pass the same one. If Size were written against 10 and read against 12, every size of
    // 10 would come back as 12.
    void Int(const char* Name, int Value, int Default) const {
        if (Value != Default) FIni.WriteInteger(FSection, RVIniKey(FKey, Name), Value);
    }
    void Color(const char* Name, TColor Value, TColor Default) const { Int(Name, int(Value), int(Default)); }
    void Bool(const char* Name, bool Value, bool Default) const {
        if (Value != Default) FIni.WriteString(FSection, RVIniKey(FKey, Name), Value ? "Yes" : "No");
    }
    // Unlike the other writers this one has no default and stores the value each time. Callers
    // that want an optional string test for emptiness first.
    void Str(const char* Name, const AnsiString& Value) const {
        FIni.WriteString(FSection, RVIniKey(FKey, Name), Value);
    }
    // Builds the key pattern for a part of the style. With the key "P1%s" the name "Border%s"
    // gives "P1Border%s", because the inserted name is not scanned again; the part then turns
    // "Width" into "P1BorderWidth".
    AnsiString Nested(const char* Name) const { return RVIniKey(FKey, Name); }

private:
    TCustomIniFile& FIni;
    const AnsiString& FSection;
    const AnsiString& FKey;
};

// The counterpart of TIniWriter, with the same lifetime rule for the section and key strings. A
// missing key yields the default that the caller passes.
class TIniReader {
public:
    TIniReader(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key)
        : FIni(Ini), FSection(Section), FKey(Key) {}
    int Int(const char* Name, int Default) const {
        return FIni.ReadInteger(FSection, RVIniKey(FKey, Name), Default);
    }
    // A value outside Low..High is damage: the default stands.
    int Ranged(const char* Name, int Default, int Low, int High) const {
        // Both limits are accepted. Callers cast the result to an enumeration or a narrower
        // integer, so the check has to come before the cast.
        int value = Int(Name, Default);
        return value < Low || value > High ? Default : value;
    }
    TColor Color(const char* Name, TColor Default) const { return TColor(Int(Name, int(Default))); }
    // Only a missing key gives the default. Text that is present counts as true if it spells yes
    // in any letter case and as false otherwise, even where the default is true.
    bool Bool(const char* Name, bool Default) const {
        return AnsiUpperCase(FIni.ReadString(FSection, RVIniKey(FKey, Name), Default ? "Yes" : "No")) ==
               "YES";
    }
    AnsiString Str(const char* Name, const AnsiString& Default) const {
        return FIni.ReadString(FSection, RVIniKey(FKey, Name), Default);
    }
    bool Has(const char* Name) const { return FIni.ValueExists(FSection, RVIniKey(FKey, Name)); }
    AnsiString Nested(const char* Name) const { return RVIniKey(FKey, Name); }
    // How many items a count may claim: every stored item but one writes a
    // key of its own, so a larger count is damage.
    int MaxItems() const {
        // Counts all values of the section, not just those of this style, so the limit is generous
        // where styles share a section. The extra one allows for a tab at position 0 with default
        // alignment and no leader, which writes no key. Tabs at 0 and 720 leave the count and one
        // position, two values, so up to 3 items are accepted. An absent section gives 1.
        for (const TIniSection& s : FIni.Sections())
            if (SameText(s.Name, FSection)) return int(s.Values.size()) + 1;
        return 1;
    }

private:
    TCustomIniFile& FIni;
    const AnsiString& FSection;
    const AnsiString& FKey;
};

// Changes one flag and leaves the rest of the set alone, so flags that have no key in the file
// survive a read. The casts bring the result back to T after the integer promotion of the bit
// operators.
template <class T> void SetBit(T& Set, T Bit, bool On) {
    Set = On ? T(Set | Bit) : T(Set & ~Bit);
}

// Four digits for each UTF-16 unit, low byte first: 0x20AC becomes "AC20". The text consists of
// plain digits and letters whatever the string holds.
AnsiString HexOf(const WideString& S) {
    static const char digits[] = "0123456789ABCDEF";
    AnsiString hex;
    for (char16_t c : S)
        for (int b : {c & 0xFF, c >> 8}) {
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
    return hex;
}

// Nothing for text that is no whole number of hexadecimal UTF-16 units.
bool WideOfHex(const AnsiString& Hex, WideString& S) {
    // One unit takes four digits, so any other length means a cut or damaged value.
    if (Hex.size() % 4) return false;
    auto nibble = [](char C) {
        return C >= '0' && C <= '9'   ? C - '0'
               : C >= 'A' && C <= 'F' ? C - 'A' + 10
               : C >= 'a' && C <= 'f' ? C - 'a' + 10
                                      : -1;
    };
    // Decoded into a local, so that S keeps its old content when a bad digit turns up halfway.
    WideString out;
    for (std::size_t i = 0; i < Hex.size(); i += 4) {
        int n[4];
        for (int k = 0; k < 4; ++k)
            if ((n[k] = nibble(Hex[i + k])) < 0) return false;
        // Low byte first, as HexOf writes it: "AC20" gives 0xAC | 0x20 << 8, which is 0x20AC.
        out += char16_t((n[0] << 4 | n[1]) | (n[2] << 4 | n[3]) << 8);
    }
    S = std::move(out);
    return true;
}

} // namespace

// ---------------------------------------------------------------- shared routines

AnsiString RVIniKey(const AnsiString& Pattern, const AnsiString& Name) {
    // Scans the pattern once. "a%%b%s" with the name "X" gives "a%bX", and "Key" without a
    // placeholder gives "KeyX".
    AnsiString key;
    bool placed = false;
    for (std::size_t i = 0; i < Pattern.size(); ++i) {
        if (Pattern[i] == '%' && i + 1 < Pattern.size()) {
            if (Pattern[i + 1] == '%') {
                key += '%';
                ++i;
                continue;
            }
            // Only the first "%s" is replaced; a later one is copied as it stands, so "%s%s" with
            // "X" gives "X%s". This lets a pattern be filled one level at a time.
            if (Pattern[i + 1] == 's' && !placed) {
                key += Name;
                placed = true;
                ++i;
                continue;
            }
        }
        // Reached by ordinary characters and by a "%" that starts no known pair, including one at
        // the very end of the pattern.
        key += Pattern[i];
    }
    return placed ? key : key + Name;
}

void WriteLongString(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Name,
                     const AnsiString& S) {
    // 1200 characters give pieces of 500, 500 and 200 under _0, _1 and _2. A length of exactly
    // 1000 stops after _1, so no empty piece is written, which matters because an empty piece ends
    // the reading.
    for (std::size_t i = 0; i * 500 < S.size(); ++i)
        Ini.WriteString(Section, Name + "_" + IntToStr(int(i)), S.substr(i * 500, 500));
}

AnsiString ReadLongString(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Name) {
    AnsiString s;
    for (int i = 0;; ++i) {
        // A missing key reads as the empty default, which ends the loop; the number of pieces is
        // not stored anywhere.
        AnsiString piece = Ini.ReadString(Section, Name + "_" + IntToStr(i), "");
        if (piece.empty()) return s;
        s += piece;
    }
}

// A bold italic Arial of height -13 and colour 255 gives "Arial,-13,BI,0,255,1". The fourth field
// is a constant 0 that holds the place of the pitch, since StringToFont finds the fields by
// position.
AnsiString FontToString(const TFont& Font) {
    AnsiString styles;
    for (auto [style, letter] :
         {std::pair{fsBold, 'B'}, {fsItalic, 'I'}, {fsUnderline, 'U'}, {fsStrikeOut, 'S'}})
        if (Font.Style() & style) styles += letter;
    // Only a TRVMarkerFont carries a charset; for any other font the last field is 1.
    auto* marker = dynamic_cast<const TRVMarkerFont*>(&Font);
    return Font.Name() + "," + IntToStr(Font.Height()) + "," + styles + ",0," + IntToStr(int(Font.Color())) +
           "," + IntToStr(marker ? marker->Charset : 1);
}

void StringToFont(const AnsiString& S, TFont& Font) {
    std::vector<AnsiString> parts;
    std::size_t start = 0;
    // Splits at each comma and keeps empty fields, so that "Arial,,B" still has its styles in part
    // 2. The last field is added before the loop ends, hence there is at least one part.
    for (;;) {
        std::size_t comma = S.find(',', start);
        parts.push_back(S.substr(start, comma == AnsiString::npos ? AnsiString::npos : comma - start));
        if (comma == AnsiString::npos) break;
        start = comma + 1;
    }
    int number = 0;
    if (parts.size() > 0) Font.SetName(parts[0]);
    // TryStrToInt guards each number, so a damaged field leaves that property of Font alone and
    // the fields after it are still read.
    if (parts.size() > 1 && TryStrToInt(parts[1], number)) Font.SetHeight(number);
    if (parts.size() > 2) {
        // The styles are replaced as a whole: an empty field clears them. Letters count in either
        // case, and unknown ones add nothing.
        TFontStyles style = 0;
        for (char c : AnsiUpperCase(parts[2]))
            style |= c == 'B'   ? TFontStyles(fsBold)
                     : c == 'I' ? TFontStyles(fsItalic)
                     : c == 'U' ? TFontStyles(fsUnderline)
                     : c == 'S' ? TFontStyles(fsStrikeOut)
                                : TFontStyles(0);
        Font.SetStyle(style);
    }
    // The pitch (part 3) has no place in the layer's font.
    if (parts.size() > 4 && TryStrToInt(parts[4], number)) Font.SetColor(TColor(number));
    // The charset is kept only if the caller passed a TRVMarkerFont, and only from 0 to 255, so
    // that the cast to one byte cannot change it.
    if (auto* marker = dynamic_cast<TRVMarkerFont*>(&Font);
        marker && parts.size() > 5 && TryStrToInt(parts[5], number))
        if (number >= 0 && number <= 255) marker->Charset = uint8_t(number);
}

// ---------------------------------------------------------------- styles

void TCustomRVInfo::WriteBaseToIni(TCustomIniFile& Ini, const AnsiString& Section,
                                   const AnsiString& Key) const {
    TIniWriter w(Ini, Section, Key);
    // Stored in every case, because the default name depends on the kind of style and is known
    // only to the reader.
    w.Str("StyleName", StyleName);
    w.Int("BaseStyleNo", BaseStyleNo, -1);
    // Kept as 0 or 1 and not as Yes or No, unlike the other flags. The reader must therefore use
    // Int for it, and it takes any number but 0 as true.
    w.Int("Standard", Standard ? 1 : 0, 1);
}

// DefName is the name given to a style whose key is missing; each kind of style passes its own.
void TCustomRVInfo::ReadBaseFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key,
                                    const AnsiString& DefName) {
    TIniReader r(Ini, Section, Key);
    StyleName = r.Str("StyleName", DefName);
    BaseStyleNo = r.Int("BaseStyleNo", -1);
    Standard = r.Int("Standard", 1) != 0;
}

// Each default here has its twin in ReadFromIni and the two must be changed together. A property
// left out of either method is lost on a round trip.
void TCustomRVFontInfo::WriteToIni(TCustomIniFile& Ini, const AnsiString& Section,
                                   const AnsiString& Key) const {
    WriteBaseToIni(Ini, Section, Key);
    TIniWriter w(Ini, Section, Key);
    w.Str("Name", FontName);
    // Written even for No, because a missing key has a meaning of its own: the reader then takes
    // the caller's defaults for both the jump flag and its cursor.
    w.Str("Jump", Jump ? "Yes" : "No");
    w.Int("Size", Size, 10);
    w.Color("Color", Color, clWindowText);
    w.Color("BackColor", BackColor, clNone);
    w.Color("HoverBackColor", HoverBackColor, clNone);
    w.Color("HoverColor", HoverColor, clNone);
    w.Bool("HoverUnderline", HoverEffects & rvheUnderline, false);
    w.Int("JumpCursor", JumpCursor, crJump);
    w.Int("Charset", Charset, 1);
    w.Int("CharScale", CharScale, 100);
    w.Int("CharSpacing", CharSpacing, 0);
    w.Int("BiDiMode", BiDiMode, 0);
    w.Bool("Bold", Style & fsBold, false);
    w.Bool("Underline", Style & fsUnderline, false);
    w.Bool("StrikeOut", Style & fsStrikeOut, false);
    w.Bool("Italic", Style & fsItalic, false);
    w.Bool("Overline", StyleEx & rvfsOverline, false);
    w.Bool("Caps", StyleEx & rvfsAllCaps, false);
    w.Int("Protection", Protection & IniProtectionMask, 0);
    w.Bool("RTFCode", Options & rvteoRTFCode, false);
    w.Bool("HTMLCode", Options & rvteoHTMLCode, false);
    w.Int("VShift", VShift, 0);
    w.Int("Script", SubSuperScriptType, 0);
    w.Int("UnderlineType", UnderlineType, 0);
    w.Color("UnderlineColor", UnderlineColor, clNone);
    w.Color("HoverUnderlineColor", HoverUnderlineColor, clNone);
}

// DefJump and DefJumpCursor apply only to a style stored without a "Jump" key. Everything else
// falls back to the constants that WriteToIni compares with.
void TCustomRVFontInfo::ReadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key,
                                    bool DefJump, TCursor DefJumpCursor) {
    ReadBaseFromIni(Ini, Section, Key, "Font Style");
    TIniReader r(Ini, Section, Key);
    FontName = r.Str("Name", "Arial");
    AnsiString jump = r.Str("Jump", "?");
    // The question mark stands for a missing key, which a default of Yes or No could not be told
    // apart from. With the key present, a missing cursor means crJump, as the writer leaves that
    // one out.
    if (jump == "?") {
        Jump = DefJump;
        JumpCursor = DefJumpCursor;
    } else {
        Jump = AnsiUpperCase(jump) == "YES";
        // The limits are those of a signed 16-bit integer; a number beyond them gives crJump and
        // is not cut down to some other cursor.
        JumpCursor = TCursor(r.Ranged("JumpCursor", crJump, -32768, 32767));
    }
    Size = r.Int("Size", 10);
    Color = r.Color("Color", clWindowText);
    BackColor = r.Color("BackColor", clNone);
    HoverBackColor = r.Color("HoverBackColor", clNone);
    HoverColor = r.Color("HoverColor", clNone);
    // Only the underline effect has a key; other hover effects keep the value they had before the
    // read.
    SetBit<TRVHoverEffects>(HoverEffects, rvheUnderline, r.Bool("HoverUnderline", false));
    // Checked before narrowing: 300 would turn into 44 in one byte, whereas here it gives the
    // default 1.
    Charset = uint8_t(r.Ranged("Charset", 1, 0, 255));
    CharScale = r.Int("CharScale", 100);
    CharSpacing = r.Int("CharSpacing", 0);
    BiDiMode = TRVBiDiMode(r.Ranged("BiDiMode", 0, rvbdUnspecified, rvbdRightToLeft));
    // Built up from nothing, so flags that the style had before are dropped. StyleEx and Options
    // further down are changed bit by bit instead and keep their other flags.
    TFontStyles style = 0;
    SetBit<TFontStyles>(style, fsBold, r.Bool("Bold", false));
    SetBit<TFontStyles>(style, fsUnderline, r.Bool("Underline", false));
    SetBit<TFontStyles>(style, fsStrikeOut, r.Bool("StrikeOut", false));
    SetBit<TFontStyles>(style, fsItalic, r.Bool("Italic", false));
    Style = style;
    SetBit<TRVFontStyles>(StyleEx, rvfsOverline, r.Bool("Overline", false));
    SetBit<TRVFontStyles>(StyleEx, rvfsAllCaps, r.Bool("Caps", false));
    Protection = TRVProtectOptions(r.Int("Protection", 0) & IniProtectionMask);
    // WriteToIni has no such key. Where a file contains it as Yes, two protection flags are added
    // to those just read, so this has to follow the assignment of Protection.
    if (r.Bool("SingleSymbols", false)) Protection |= rvprStyleProtect | rvprDoNotAutoSwitch;
    SetBit<TRVTextOptions>(Options, rvteoRTFCode, r.Bool("RTFCode", false));
    SetBit<TRVTextOptions>(Options, rvteoHTMLCode, r.Bool("HTMLCode", false));
    VShift = r.Int("VShift", 0);
    SubSuperScriptType = TRVSubSuperScriptType(r.Ranged("Script", 0, rvsssNormal, rvsssSuperScript));
    UnderlineType = TRVUnderlineType(r.Ranged("UnderlineType", 0, rvutNormal, rvutThickDashDotDotted));
    UnderlineColor = r.Color("UnderlineColor", clNone);
    HoverUnderlineColor = r.Color("HoverUnderlineColor", clNone);
}

// The inherited part and the two values added here share one section and key pattern, so a new
// name must not repeat one of the base class.
void TFontInfo::WriteToIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) const {
    TCustomRVFontInfo::WriteToIni(Ini, Section, Key);
    TIniWriter w(Ini, Section, Key);
    w.Int("NextStyleNo", NextStyleNo, -1);
    w.Bool("Unicode", Unicode, false);
}

void TFontInfo::ReadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key,
                            bool DefJump, TCursor DefJumpCursor) {
    TCustomRVFontInfo::ReadFromIni(Ini, Section, Key, DefJump, DefJumpCursor);
    TIniReader r(Ini, Section, Key);
    NextStyleNo = r.Int("NextStyleNo", -1);
    Unicode = r.Bool("Unicode", false);
}

// The simple values go straight under the key pattern, while border, background and tabs write
// themselves under a nested one. The names of the parts keep apart keys that would otherwise
// clash, such as the colours of border and background.
void TCustomRVParaInfo::WriteToIni(TCustomIniFile& Ini, const AnsiString& Section,
                                   const AnsiString& Key) const {
    WriteBaseToIni(Ini, Section, Key);
    TIniWriter w(Ini, Section, Key);
    w.Int("SpaceBefore", SpaceBefore, 0);
    w.Int("SpaceAfter", SpaceAfter, 0);
    w.Int("LeftIndent", LeftIndent, 0);
    w.Int("RightIndent", RightIndent, 0);
    w.Int("FirstIndent", FirstIndent, 0);
    w.Int("LineSpacing", LineSpacing, 100);
    w.Int("LSType", LineSpacingType, 0);
    w.Int("Alignment", Alignment, 0);
    w.Int("BiDiMode", BiDiMode, 0);
    w.Bool("NoWrap", Options & rvpaoNoWrap, false);
    w.Bool("ReadOnly", Options & rvpaoReadOnly, false);
    w.Bool("StyleProtect", Options & rvpaoStyleProtect, false);
    w.Bool("DoNotWantReturns", Options & rvpaoDoNotWantReturns, false);
    w.Bool("KeepLinesTogether", Options & rvpaoKeepLinesTogether, false);
    w.Bool("KeepWithNext", Options & rvpaoKeepWithNext, false);
    // With the key "P1%s" the border width lands in "P1BorderWidth" and its left offset, nested
    // once more, in "P1BorderOffsetsLeft".
    Border().SaveToIni(Ini, Section, w.Nested("Border%s"));
    Background().SaveToIni(Ini, Section, w.Nested("Background%s"));
    Tabs().SaveToIni(Ini, Section, w.Nested("Tab%s"));
}

// Mirrors WriteToIni key by key. The sub-objects must get the same nested patterns as there, or
// their values are not found and the defaults take over.
void TCustomRVParaInfo::ReadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) {
    ReadBaseFromIni(Ini, Section, Key, "Paragraph Style");
    TIniReader r(Ini, Section, Key);
    SpaceBefore = r.Int("SpaceBefore", 0);
    SpaceAfter = r.Int("SpaceAfter", 0);
    LeftIndent = r.Int("LeftIndent", 0);
    RightIndent = r.Int("RightIndent", 0);
    FirstIndent = r.Int("FirstIndent", 0);
    LineSpacing = r.Int("LineSpacing", 100);
    // The limits are the first and last members used for the type, so a number outside them gives
    // the default member and not an unnamed value.
    LineSpacingType = TRVLineSpacingType(r.Ranged("LSType", 0, rvlsPercent, rvlsSpaceBetween));
    Alignment = TRVAlignment(r.Ranged("Alignment", 0, rvaLeft, rvaJustify));
    BiDiMode = TRVBiDiMode(r.Ranged("BiDiMode", 0, rvbdUnspecified, rvbdRightToLeft));
    // Each option is set or cleared on its own; a paragraph option without a key here is left as
    // it was.
    SetBit<TRVParaOptions>(Options, rvpaoNoWrap, r.Bool("NoWrap", false));
    SetBit<TRVParaOptions>(Options, rvpaoReadOnly, r.Bool("ReadOnly", false));
    SetBit<TRVParaOptions>(Options, rvpaoStyleProtect, r.Bool("StyleProtect", false));
    SetBit<TRVParaOptions>(Options, rvpaoDoNotWantReturns, r.Bool("DoNotWantReturns", false));
    SetBit<TRVParaOptions>(Options, rvpaoKeepLinesTogether, r.Bool("KeepLinesTogether", false));
    SetBit<TRVParaOptions>(Options, rvpaoKeepWithNext, r.Bool("KeepWithNext", false));
    Border().LoadFromIni(Ini, Section, r.Nested("Border%s"));
    Background().LoadFromIni(Ini, Section, r.Nested("Background%s"));
    Tabs().LoadFromIni(Ini, Section, r.Nested("Tab%s"));
}

void TParaInfo::WriteToIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) const {
    TCustomRVParaInfo::WriteToIni(Ini, Section, Key);
    TIniWriter w(Ini, Section, Key);
    w.Int("NextParaNo", NextParaNo, -1);
    w.Int("DefStyleNo", DefStyleNo, -1);
}

void TParaInfo::ReadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) {
    TCustomRVParaInfo::ReadFromIni(Ini, Section, Key);
    TIniReader r(Ini, Section, Key);
    NextParaNo = r.Int("NextParaNo", -1);
    DefStyleNo = r.Int("DefStyleNo", -1);
}

// ---------------------------------------------------------------- paragraph parts

void TRVRect::SaveToIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) const {
    TIniWriter w(Ini, Section, Key);
    w.Int("Left", Left, 0);
    w.Int("Right", Right, 0);
    w.Int("Top", Top, 0);
    w.Int("Bottom", Bottom, 0);
}

void TRVRect::LoadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) {
    TIniReader r(Ini, Section, Key);
    Left = r.Int("Left", 0);
    Right = r.Int("Right", 0);
    Top = r.Int("Top", 0);
    Bottom = r.Int("Bottom", 0);
}

// Sides default to true, so only a side that is switched off appears in the file, and a border
// stored without these keys has all its sides on.
void TRVBooleanRect::SaveToIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) const {
    TIniWriter w(Ini, Section, Key);
    w.Bool("Left", Left, true);
    w.Bool("Right", Right, true);
    w.Bool("Top", Top, true);
    w.Bool("Bottom", Bottom, true);
}

void TRVBooleanRect::LoadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) {
    TIniReader r(Ini, Section, Key);
    Left = r.Bool("Left", true);
    Right = r.Bool("Right", true);
    Top = r.Bool("Top", true);
    Bottom = r.Bool("Bottom", true);
}

void TRVBorder::SaveToIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) const {
    TIniWriter w(Ini, Section, Key);
    w.Int("Width", Width, 1);
    w.Int("Style", Style, 0);
    w.Color("Color", Color, clWindowText);
    w.Int("InternalWidth", InternalWidth, 1);
    // Offsets and visible sides both use the names Left, Right, Top and Bottom; the extra prefix
    // keeps their keys apart.
    BorderOffsets().SaveToIni(Ini, Section, w.Nested("Offsets%s"));
    VisibleBorders().SaveToIni(Ini, Section, w.Nested("Visible%s"));
}

void TRVBorder::LoadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) {
    TIniReader r(Ini, Section, Key);
    Width = r.Int("Width", 1);
    Style = TRVBorderStyle(r.Ranged("Style", 0, rvbNone, rvbThickOutside));
    Color = r.Color("Color", clWindowText);
    InternalWidth = r.Int("InternalWidth", 1);
    BorderOffsets().LoadFromIni(Ini, Section, r.Nested("Offsets%s"));
    VisibleBorders().LoadFromIni(Ini, Section, r.Nested("Visible%s"));
}

void TRVBackgroundRect::SaveToIni(TCustomIniFile& Ini, const AnsiString& Section,
                                  const AnsiString& Key) const {
    TIniWriter w(Ini, Section, Key);
    w.Color("Color", Color, clNone);
    BorderOffsets().SaveToIni(Ini, Section, w.Nested("Offsets%s"));
}

void TRVBackgroundRect::LoadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) {
    TIniReader r(Ini, Section, Key);
    Color = r.Color("Color", clNone);
    BorderOffsets().LoadFromIni(Ini, Section, r.Nested("Offsets%s"));
}

// A tab at position 0 with default alignment and no leader writes no key at all. It then exists in
// the file only through the tab count.
void TRVTabInfo::SaveToIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) const {
    TIniWriter w(Ini, Section, Key);
    w.Int("Pos", Position(), 0);
    w.Int("Align", Align, 0);
    if (!Leader.empty()) w.Str("Leader", Leader);
}

void TRVTabInfo::LoadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) {
    TIniReader r(Ini, Section, Key);
    SetPosition(r.Int("Pos", 0));
    Align = TRVTabAlign(r.Ranged("Align", 0, rvtaLeft, rvtaCenter));
    Leader = r.Str("Leader", "");
}

void TRVTabInfos::SaveToIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) const {
    TIniWriter w(Ini, Section, Key);
    w.Int("TabCount", Count(), 0);
    // The number goes after the placeholder, so it ends up behind the property name. From the key
    // "P1Tab%s" the prefix is "P1TabTab%s", item 0 gets "P1TabTab%s0", and its position is stored
    // as "P1TabTabPos0".
    AnsiString prefix = RVIniKey(Key, "") + "Tab%s";
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->SaveToIni(Ini, Section, prefix + IntToStr(i));
}

void TRVTabInfos::LoadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) {
    Clear();
    TIniReader r(Ini, Section, Key);
    // A count larger than the section can account for is cut to MaxItems, so a damaged number
    // cannot create endless tabs. A negative count skips the loop.
    int count = std::min(r.Int("TabCount", 0), r.MaxItems());
    AnsiString prefix = RVIniKey(Key, "") + "Tab%s";
    for (int i = 0; i < count; ++i) {
        // The tab joins the collection before its position is known, so the duplicate check below
        // has to pass over the tab itself. The index i numbers the stored keys, not the items, and
        // runs on after a tab is dropped.
        TRVTabInfo* tab = Add();
        tab->LoadFromIni(Ini, Section, prefix + IntToStr(i));
        // Two stops at one place are damage; the first stands.
        for (int j = 0; j < Count(); ++j)
            if (GetItem(j) != tab && GetItem(j)->Position() == tab->Position()) {
                // The loop has to end right after this, because its next comparison would use the
                // deleted tab.
                delete tab;
                break;
            }
    }
}

// ---------------------------------------------------------------- list styles

void TRVListLevel::WriteToIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) const {
    TIniWriter w(Ini, Section, Key);
    w.Int("ListType", ListType, 0);
    w.Int("ImageIndex", ImageIndex, 0);
    // Stored whatever its value, which gives each level at least one key; the item limit in
    // TRVListInfo::ReadFromIni counts on that.
    w.Str("FormatString", FormatString);
    w.Int("LeftIndent", LeftIndent, 0);
    w.Int("FirstIndent", FirstIndent, 10);
    w.Int("MarkerIndent", MarkerIndent, 0);
    w.Int("MarkerAlignment", MarkerAlignment, 0);
    // No key is written for a level without a font, and the reader turns the missing key back into
    // no font.
    if (FFont) w.Str("Font", FontToString(*FFont));
    w.Bool("Continuous", Options & rvloContinuous, true);
    w.Bool("LevelReset", Options & rvloLevelReset, true);
    if (!FormatStringW.empty()) w.Str("FormatStringW", HexOf(FormatStringW));
    w.Int("MarkerFollow", MarkerFollow, rvmfTab);
    w.Bool("NoNumber", NoNumber, false);
}

void TRVListLevel::ReadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) {
    TIniReader r(Ini, Section, Key);
    ListType = TRVListType(r.Ranged("ListType", 0, rvlstBullet, rvlstUnicodeBullet));
    ImageIndex = r.Int("ImageIndex", 0);
    FormatString = r.Str("FormatString", "\xB7");
    LeftIndent = r.Int("LeftIndent", 0);
    FirstIndent = r.Int("FirstIndent", 10);
    MarkerIndent = r.Int("MarkerIndent", 0);
    MarkerAlignment = TRVMarkerAlignment(r.Ranged("MarkerAlignment", 0, rvmaLeft, rvmaCenter));
    AnsiString font = r.Str("Font", "");
    if (font.empty()) {
        SetFont(nullptr);
    } else {
        // Read into a TRVMarkerFont because StringToFont stores the charset only in that type.
        // Fields missing from the text keep the values the new font starts with.
        TRVMarkerFont read;
        StringToFont(font, read);
        SetFont(&read);
    }
    // Starts from nothing, so of the options only the two with keys can be set after a read. Both
    // default to on.
    Options = 0;
    if (r.Bool("Continuous", true)) Options |= rvloContinuous;
    if (r.Bool("LevelReset", true)) Options |= rvloLevelReset;
    WideString wide;
    // Damaged hexadecimal text gives an empty string, not a partly decoded one.
    FormatStringW = WideOfHex(r.Str("FormatStringW", ""), wide) ? wide : WideString();
    MarkerFollow = TRVMarkerFollow(r.Ranged("MarkerFollow", rvmfTab, rvmfTab, rvmfNothing));
    NoNumber = r.Bool("NoNumber", false);
}

void TRVListInfo::WriteToIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) const {
    WriteBaseToIni(Ini, Section, Key);
    TIniWriter w(Ini, Section, Key);
    w.Int("LevelsCount", FLevels.Count(), 0);
    // Through the key pattern too, so that list styles can share a section.
    w.Bool("OneLevelPreview", OneLevelPreview, false);
    w.Int("ListId", ListID(), 0);
    // Works like the tab prefix: with the key "L0%s" level 2 gets "L0Lvl%s2", and its type is
    // stored as "L0LvlListType2".
    AnsiString prefix = RVIniKey(Key, "") + "Lvl%s";
    for (int i = 0; i < FLevels.Count(); ++i)
        FLevels[i]->WriteToIni(Ini, Section, prefix + IntToStr(i));
}

void TRVListInfo::ReadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) {
    ReadBaseFromIni(Ini, Section, Key, "List Style");
    TIniReader r(Ini, Section, Key);
    OneLevelPreview = r.Bool("OneLevelPreview", false);
    SetListID(r.Int("ListId", 0));
    // The old levels go first, so reading into a list style already in use replaces its levels and
    // does not add to them.
    FLevels.Clear();
    // A count of 1000000 in a section of 40 values creates 41 levels at most. Levels without
    // stored keys get the defaults.
    int count = std::min(r.Int("LevelsCount", 0), r.MaxItems());
    AnsiString prefix = RVIniKey(Key, "") + "Lvl%s";
    for (int i = 0; i < count; ++i)
        FLevels.Add()->ReadFromIni(Ini, Section, prefix + IntToStr(i));
}
