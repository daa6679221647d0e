// HTML and RTF escaping, HTML attributes and colours, URLs, list numbering,
// tags and the stream output routines. Every escape is one forward pass.
#include <algorithm>
#include <array>
#include <cstring>
#include <unicode/uchar.h>

#include "richtext/engine/text/RVCodePages.h"
#include "richtext/engine/text/RVErrors.h"
#include "richtext/engine/text/RVFuncs.h"
#include "richtext/engine/text/RVUni.h"

// Turns document text, names, colours and font data into HTML or RTF source, and holds small
// helpers for links, list counters, tags and stream output. Text arrives as code-page bytes or as
// raw UTF-16 bytes; the raw forms go through RawUnicodeToWide first, and results come back as
// strings or go to a TStream. On the RTF side backslashes and braces are dealt with before other
// bytes become hex, since the hex form brings backslashes of its own. The shared state is
// RVIsURLHook, which RVIsURL asks before its own prefix list when it is set.
std::function<bool(const AnsiString& Text)> RVIsURLHook;

namespace {

// Entries of the Symbol font bytes 161..254 (32..126 are mostly the
// characters themselves, 127..160 write nothing).
const std::array<const char*, 94> kSymbolHigh = {
    "#978",  "prime",  "le",     "frasl", "infin", "fnof",   "clubs", "diams", "hearts", "spades",  "harr",
    "larr",  "uarr",   "rarr",   "darr",  "\xB0",  "plusmn", "Prime", "ge",    "times",  "prop",    "part",
    "#8226", "divide", "ne",     "equiv", "asymp", "hellip", "|",     "-",     "crarr",  "alefsym", "image",
    "real",  "weierp", "otimes", "oplus", "empty", "cap",    "cup",   "sup",   "supe",   "nsub",    "sub",
    "sube",  "isin",   "notin",  "ang",   "nabla", "reg",    "copy",  "trade", "prod",   "radic",   "sdot",
    "not",   "and",    "or",     "hArr",  "lArr",  "uArr",   "rArr",  "dArr",  "loz",    "lang",    "reg",
    "copy",  "trade",  "sum",    "/",     "|",     "\\",     "/",     "|",     "\\",     "/",       "{",
    "\\",    "|",      "euro",   "rang",  "int",   "#8992",  "|",     "#8993", "\\",     "|",       "/",
    "\\",    "|",      "/",      "\\",    "}",     "/"};

// Index 0 is byte 65. The order is the font's own and not a transliteration throughout: byte 74
// ('J') gives "#977" and byte 86 ('V') gives "sigmaf".
const std::array<const char*, 26> kSymbolUpper = {
    "Alpha", "Beta",  "Chi",     "Delta",  "Epsilon", "Phi",     "Gamma", "Eta",   "Iota",
    "#977",  "Kappa", "Lambda",  "Mu",     "Nu",      "Omicron", "Pi",    "Theta", "Rho",
    "Sigma", "Tau",   "Upsilon", "sigmaf", "Omega",   "Xi",      "Psi",   "Zeta"};

const std::array<const char*, 26> kSymbolLower = {
    "alpha", "beta",  "chi",     "delta", "epsilon", "#981",    "gamma", "eta",   "iota",
    "phi",   "kappa", "lambda",  "mu",    "nu",      "omicron", "pi",    "theta", "rho",
    "sigma", "tau",   "upsilon", "#982",  "omega",   "xi",      "psi",   "zeta"};

// The entry of one Symbol-font byte; empty writes nothing.
std::string SymbolEntry(unsigned B) {
    // Bytes whose symbol differs from the ASCII character although they lie outside the letter and
    // high ranges. They have to be settled first, because the last return hands back the byte
    // itself.
    switch (B) {
    case 34:
        return "forall";
    case 36:
        return "exist";
    case 39:
        return "?";
    case 64:
        return "cong";
    case 92:
        return "there4";
    case 94:
        return "perp";
    case 96:
        return "-";
    default:
        break;
    }
    // Each table is indexed from the first byte of its range: 97 gives kSymbolLower[0], "alpha",
    // and 254 gives kSymbolHigh[93], the last entry.
    if (B >= 65 && B <= 90) return kSymbolUpper[B - 65];
    if (B >= 97 && B <= 122) return kSymbolLower[B - 97];
    if (B >= 127 && B <= 160) return std::string();
    if (B >= 161 && B <= 254) return kSymbolHigh[B - 161];
    return std::string(1, char(B));
}

// The length of the entry tells names from characters: a longer one is an entity name and gets "&"
// and ";", a single character goes out bare, an empty one adds nothing. Byte 97 writes "&alpha;"
// and byte 49 writes "1". Values outside 32..254 are dropped here, so the wide caller may pass any
// unit.
void AppendSymbol(AnsiString& Out, unsigned B) {
    if (B < 32 || B > 254) return;
    std::string entry = SymbolEntry(B);
    if (entry.size() > 1)
        Out += "&" + entry + ";";
    else
        Out += entry;
}

const char kHex[] = "0123456789abcdef";

// Gives -1 for a character that is no hex digit, which DecodeUrlEscapes needs to tell apart from
// the digit 0.
int HexValue(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// A "\" before every "\", "{" and "}".
AnsiString EscapeRtfSpecials(const AnsiString& Text) {
    AnsiString out;
    out.reserve(Text.size() + 8);
    for (char c : Text) {
        if (c == '\\' || c == '{' || c == '}') out += '\\';
        out += c;
    }
    return out;
}

// Runs of spaces as the repeated "two spaces become '&nbsp; '" rule leaves
// them: pairs give "&nbsp; ", and an odd run ends in "&nbsp;&nbsp; ".
void AppendSpaceRun(AnsiString& Out, std::size_t N) {
    if (N == 1) {
        Out += ' ';
        return;
    }
    // An odd run gives up one pair because its closing piece stands for three spaces: N = 4 writes
    // two pairs, N = 5 writes 2 - 1 = 1 pair and the closing piece, N = 3 the closing piece alone.
    // N = 1 must have returned above, as 0 - 1 would wrap round in this unsigned type.
    std::size_t pairs = N / 2 - (N % 2);
    for (std::size_t i = 0; i < pairs; ++i)
        Out += "&nbsp; ";
    if (N % 2) Out += "&nbsp;&nbsp; ";
}

} // namespace

// ---------------------------------------------------------------- HTML

namespace {

// The switch reads the source and not the output, so the "&" of an entity just written is not
// escaped a second time: "<" ends as "&lt;" and not as "&amp;lt;".
AnsiString ReplaceMarkup(const AnsiString& Text, bool Quotes) {
    AnsiString out;
    out.reserve(Text.size());
    for (char c : Text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += Quotes ? "&quot;" : "\"";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

AnsiString HtmlElementText(const AnsiString& Text) {
    return ReplaceMarkup(Text, false);
}

// Double quotes are escaped too, so that the value can stand between double quotes without ending
// the attribute early.
AnsiString HtmlAttributeText(const AnsiString& Text) {
    return ReplaceMarkup(Text, true);
}

// A run of spaces is handled as a whole, because a browser would collapse it to one: "a  b" with
// two spaces becomes "a&nbsp; b". Double quotes stay as they are, so the result suits element text
// and not attribute values.
AnsiString HtmlEscapeAnsi(const AnsiString& Text, bool IsHtmlCode) {
    if (IsHtmlCode) return Text;
    AnsiString out;
    out.reserve(Text.size() + Text.size() / 8);
    for (std::size_t i = 0; i < Text.size();) {
        char c = Text[i];
        if (c == ' ') {
            // The inner loop leaves i on the first character after the run, which is why the
            // branch continues without the increment at the end.
            std::size_t n = 0;
            while (i < Text.size() && Text[i] == ' ')
                ++n, ++i;
            AppendSpaceRun(out, n);
            continue;
        }
        if (c == '&')
            out += "&amp;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
        ++i;
    }
    return out;
}

// The result is plain ASCII whatever the page's encoding. IsHtmlCode spares the markup characters
// and spaces, but characters from 128 up still become references. Raw of odd length raises in
// RawUnicodeToWide.
AnsiString HtmlEscapeUnicode(const AnsiString& Raw, bool IsHtmlCode) {
    WideString text = RawUnicodeToWide(Raw);
    AnsiString out;
    out.reserve(text.size() + 8);
    // Starting as true turns a leading space into "&nbsp;"; a browser could drop a plain one at
    // the start of a block.
    bool prevSpace = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c < 128) {
            if (IsHtmlCode) {
                out += char(c);
                prevSpace = false;
            } else if (c == u'&')
                out += "&amp;", prevSpace = false;
            else if (c == u'<')
                out += "&lt;", prevSpace = false;
            else if (c == u'>')
                out += "&gt;", prevSpace = false;
            else if (c == u' ') {
                // The flag means that the last thing written was a plain space, so plain and
                // non-breaking ones alternate: three spaces inside a text give " ", "&nbsp;", " ".
                // A space at the very end is made non-breaking as well.
                if (i + 1 == text.size() || prevSpace) {
                    out += "&nbsp;";
                    prevSpace = false;
                } else {
                    out += ' ';
                    prevSpace = true;
                }
            } else {
                out += char(c);
                prevSpace = false;
            }
        } else if (c == 0x00A0) {
            out += "&nbsp;";
        } else {
            // A surrogate pair is one character and one reference.
            uint32_t cp = c;
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF) {
                // For the pair D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written
                // as "&#128512;". The extra step of i then passes over the second half.
                cp = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
                ++i;
            }
            out += "&#" + IntToStr(cp) + ";";
            prevSpace = false;
        }
    }
    return out;
}

// Applies the same markup and space rules as HtmlEscapeUnicode, but other characters stay
// themselves in UTF-8. With IsHtmlCode the text is converted and nothing is escaped.
std::string HtmlEscapeUnicodeUtf8(const AnsiString& Raw, bool IsHtmlCode) {
    WideString text = RawUnicodeToWide(Raw);
    if (IsHtmlCode) return WideToUtf8(text);
    std::string out;
    out.reserve(text.size() + 8);
    // Characters that need no entity are gathered here and converted together. Converting unit by
    // unit would tear surrogate pairs apart.
    WideString run;
    auto flush = [&] {
        out += WideToUtf8(run);
        run.clear();
    };
    bool prevSpace = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        const char* entity = nullptr;
        switch (c) {
        case u'&':
            entity = "&amp;";
            break;
        case u'<':
            entity = "&lt;";
            break;
        case u'>':
            entity = "&gt;";
            break;
        case 0x00A0:
            entity = "&nbsp;";
            break;
        case u' ':
            if (i + 1 == text.size() || prevSpace) entity = "&nbsp;";
            break;
        default:
            break;
        }
        if (entity) {
            // The gathered characters come before the entity in the text, so they have to be
            // written before it.
            flush();
            out += entity;
            prevSpace = false;
        } else {
            run += c;
            prevSpace = c == u' ';
        }
    }
    // Writes what has gathered since the last entity; without it the end of the text would be
    // lost.
    flush();
    return out;
}

AnsiString SymbolTextToHtml(const AnsiString& Text) {
    AnsiString out;
    for (unsigned char c : Text)
        AppendSymbol(out, c);
    return out;
}

AnsiString SymbolTextToHtmlW(const AnsiString& Raw) {
    WideString text = RawUnicodeToWide(Raw);
    AnsiString out;
    for (char16_t c : text) {
        unsigned v = c;
        // Units from 0xF000 up are brought back to the font's byte: 0xF061 becomes 0x61, which is
        // 97 and writes "&alpha;". Lower units keep their value, and AppendSymbol drops those
        // above 254.
        if (v > 0xEFFF) v -= 0xF000;
        AppendSymbol(out, v);
    }
    return out;
}

AnsiString ColorToHtml(TColor Color, bool Quoted) {
    if (Color == clNone) return AnsiString();
    // Window text is written as black and not as the system's current colour, so the page does not
    // depend on the desktop settings of the machine that saved it. clNone has returned an empty
    // string before this.
    TColor rgb = Color == clWindowText ? clBlack : ColorToRGB(Color);
    AnsiString out = "#";
    // Two lower-case hex digits per channel, high digit first: red 255, green 128, blue 0 gives
    // "#ff8000".
    for (int v : {GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)}) {
        out += kHex[v >> 4];
        out += kHex[v & 15];
    }
    return Quoted ? "\"" + out + "\"" : out;
}

AnsiString ColorToHtmlOrTransparent(TColor Color) {
    return Color == clNone ? AnsiString("transparent") : ColorToHtml(Color, false);
}

// The text to put right before the ">" of an element without content: "<br" becomes "<br />" in
// XHTML and "<br>" otherwise.
AnsiString HtmlTagCloser(TRVHtmlSaveOptions Options) {
    return (Options & rvhsXHTML) ? " /" : "";
}

AnsiString HtmlIntAttribute(int Value, TRVHtmlSaveOptions Options) {
    AnsiString v = IntToStr(Value);
    return (Options & rvhsXHTML) ? "\"" + v + "\"" : v;
}

AnsiString HtmlQuoteAttribute(const AnsiString& Value, TRVHtmlSaveOptions Options) {
    if (!(Options & rvhsXHTML)) return Value;
    // A value that already has its quotes is not quoted again. The size test keeps a lone quote
    // character from counting as both the opening and the closing one.
    if (Value.size() >= 2 && Value.front() == '"' && Value.back() == '"') return Value;
    return "\"" + Value + "\"";
}

// XHTML has no attributes without a value, so there the name is repeated as the value:
// checked="checked".
AnsiString HtmlBoolAttribute(const AnsiString& Name, TRVHtmlSaveOptions Options) {
    return (Options & rvhsXHTML) ? Name + "=\"" + Name + "\"" : Name;
}

AnsiString FileNameToHtmlPath(const AnsiString& FileName, TRVHtmlSaveOptions Options, unsigned CodePage) {
    AnsiString path = FileName;
    std::replace(path.begin(), path.end(), '\\', '/');
    // Without rvhsUTF8 the path keeps the bytes of its code page, and CodePage is not used.
    return (Options & rvhsUTF8) ? AnsiToUtf8(CodePage, path) : path;
}

// Maps a Windows font charset number to the encoding name for a page. A number that is not listed
// gives an empty string, and callers have to be ready for that.
AnsiString CharsetToHtmlName(int Charset) {
    switch (Charset) {
    case 0:
        return "Windows-1252";
    case 128:
        return "shift_jis";
    case 129:
        return "EUC-KR";
    case 130:
        return "CP1361";
    case 134:
        return "gb2312";
    case 136:
        return "big5";
    case 161:
        return "Windows-1253";
    case 162:
        return "Windows-1254";
    case 163:
        return "Windows-1258";
    case 177:
        return "Windows-1255";
    case 178:
        return "Windows-1256";
    case 186:
        return "Windows-1257";
    case 204:
        return "Windows-1251";
    case 222:
        return "Windows-874";
    case 238:
        return "Windows-1250";
    case 255:
        return "ascii";
    default:
        return AnsiString();
    }
}

AnsiString MarkerFontCss(const TFont& Font, bool WithFamily) {
    AnsiString css;
    if (Font.Style() & fsBold) AppendWithSpace(css, "font-weight: bold;");
    if (Font.Style() & fsItalic) AppendWithSpace(css, "font-style: italic;");
    // A font without a point size of at least 1 is described by its height in pixels. One of the
    // two is written in either case, so css is not empty when the later parts add their leading
    // space.
    if (Font.Size() >= 1)
        AppendWithSpace(css, Format("font-size: %dpt;", {Font.Size()}));
    else
        AppendWithSpace(css, Format("font-size: %dpx;", {Font.Height()}));
    if (WithFamily) {
        // Symbol and Wingdings are replaced by fonts with wide Unicode coverage; other names are
        // put between single quotes as they are.
        AnsiString family = SameText(Font.Name(), "Symbol") || SameText(Font.Name(), "Wingdings")
                                ? AnsiString("'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial'")
                                : "'" + Font.Name() + "'";
        AppendWithSpace(css, "font-family: " + family + ";");
    }
    // Both line styles have to share one declaration, since a second text-decoration would
    // override the first. An underlined and struck-out font gives "underline line-through".
    AnsiString decoration;
    if (Font.Style() & fsUnderline) AppendWithSpace(decoration, "underline");
    if (Font.Style() & fsStrikeOut) AppendWithSpace(decoration, "line-through");
    if (!decoration.empty()) css += " text-decoration: " + decoration + ";";
    css += " color: " + ColorToHtml(Font.Color()) + ";";
    return css;
}

// Maps points to the seven sizes of the HTML font element. The limits are inclusive: 12 gives 3,
// 13 gives 4, and sizes above 24 give 7.
int HtmlFontSize(int Size) {
    if (Size <= 8) return 1;
    if (Size <= 10) return 2;
    if (Size <= 12) return 3;
    if (Size <= 14) return 4;
    if (Size <= 18) return 5;
    if (Size <= 24) return 6;
    return 7;
}

AnsiString HintAttribute(int Kind, const AnsiString& Hint) {
    if (Hint.empty()) return AnsiString();
    AnsiString hint = Hint;
    // Both quoted forms below stand between double quotes, so a double quote in the hint becomes
    // an apostrophe to keep it from ending the value.
    std::replace(hint.begin(), hint.end(), '"', '\'');
    if (Kind == 1) {
        // The hint is the document's text: markup in it stays text.
        return "title=\"" + HtmlElementText(hint) + "\"";
    }
    if (Kind == 2) return "\\o \"" + RtfSafeName(hint) + "\"";
    // Other kinds get the hint as it came in, its double quotes included.
    return Hint;
}

// ---------------------------------------------------------------- RTF

void RtfEscapeControlChars(AnsiString& Text, bool SpecialSymbols) {
    AnsiString out;
    out.reserve(Text.size() + 8);
    for (unsigned char c : Text) {
        // Backslashes and braces pass through here, so a caller that wants them literal must
        // escape or replace them beforehand. Doing it afterwards would double the backslashes
        // written below. Byte 0xE9 becomes "\'e9" and a tab becomes "\'09".
        if (c >= 32 && c <= 127) {
            out += char(c);
        } else if (SpecialSymbols && c == 0x95) {
            out += "\\bullet ";
        } else if (SpecialSymbols && c == 0xA0) {
            out += "\\~";
        } else {
            out += "\\'";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    Text.swap(out);
}

AnsiString RtfEscapeAnsi(const AnsiString& Text, bool IsRtfCode, bool SpecialSymbols) {
    AnsiString out = IsRtfCode ? Text : EscapeRtfSpecials(Text);
    RtfEscapeControlChars(out, SpecialSymbols);
    return out;
}

AnsiString RtfEscapeCodePageText(const AnsiString& Text, unsigned CodePage, bool SpecialSymbols) {
    WideString units;
    RVCodePageToWidePerByte(CodePage, Text, units);
    // The loop below needs one unit per byte, with 0x200B standing at the further bytes of a
    // character. When the counts differ that pairing is lost, and the text is escaped byte by
    // byte.
    if (units.size() != Text.size()) return RtfEscapeAnsi(Text, false, SpecialSymbols);
    AnsiString out;
    out.reserve(Text.size() * 2);
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // A character has several bytes when the unit after its first one is the filler 0x200B.
        const bool multiByte = i + 1 < Text.size() && units[i + 1] == 0x200B;
        if (!multiByte) {
            out += RtfEscapeAnsi(Text.substr(i, 1), false, SpecialSymbols);
            continue;
        }
        // Every byte of a character of several goes as hex: a trail byte
        // that is a backslash or a brace would read as RTF syntax.
        for (; i < Text.size(); ++i) {
            const auto c = uint8_t(Text[i]);
            out += "\\'";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            // Stops on the last byte of the character, so that the outer loop's increment moves to
            // the next one. Bytes 83 5C forming one character give "\'83\'5c".
            if (i + 1 >= Text.size() || units[i + 1] != 0x200B) break;
        }
    }
    return out;
}

// A backslash is read twice, by the RTF reader and then by the field's own parser, so it is
// doubled for each: one in Text ends as four. Braces mean something to the RTF reader alone and
// get a single backslash.
AnsiString RtfEscapeFieldInstruction(const AnsiString& Text) {
    AnsiString doubled;
    doubled.reserve(Text.size() + 4);
    for (char c : Text) {
        if (c == '\\') doubled += '\\';
        doubled += c;
    }
    AnsiString out = EscapeRtfSpecials(doubled);
    RtfEscapeControlChars(out, false);
    return out;
}

// Backslashes and braces become underscores and are not escaped, so the result has no backslash
// other than those of the hex escapes.
AnsiString RtfSafeName(const AnsiString& Text) {
    AnsiString out = Text;
    for (char& c : out)
        if (c == '\\' || c == '{' || c == '}') c = '_';
    RtfEscapeControlChars(out, false);
    return out;
}

AnsiString RtfBookmarkName(const AnsiString& Text) {
    AnsiString out = Text;
    // Each byte is classed through Cp1251ToUnicode, whatever code page the text came from. Letters
    // and digits stay and the rest becomes "_", so "ch 1" gives "ch_1". Letters above 127 are then
    // written as hex.
    for (char& c : out)
        if (!u_isalnum(UChar32(Cp1251ToUnicode(uint8_t(c))))) c = '_';
    RtfEscapeControlChars(out, false);
    return out;
}

void WriteRtfUnicodeText(TStream& Stream, const AnsiString& Raw, unsigned CodePage, bool DuplicateAnsi,
                         bool IsRtfCode) {
    WideString text = RawUnicodeToWide(Raw);
    AnsiString out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        if (c >= 1 && c <= 127) {
            out += RtfEscapeAnsi(AnsiString(1, char(c)), IsRtfCode, true);
            continue;
        }
        // Characters with an RTF word of their own are written as that word and have no fallback.
        // Text that is RTF code already skips this and gets the numeric form.
        if (!IsRtfCode) {
            const char* word = nullptr;
            switch (c) {
            case 0x0095:
                word = "\\bullet ";
                break;
            case 0x00A0:
                word = "\\~";
                break;
            case 0x00AD:
                word = "\\-";
                break;
            case 0x2013:
                word = "\\endash ";
                break;
            case 0x2014:
                word = "\\emdash ";
                break;
            case 0x2018:
                word = "\\lquote ";
                break;
            case 0x2019:
                word = "\\rquote ";
                break;
            case 0x201C:
                word = "\\ldblquote ";
                break;
            case 0x201D:
                word = "\\rdblquote ";
                break;
            default:
                break;
            }
            if (word) {
                out += word;
                continue;
            }
        }
        AnsiString ansi;
        if (DuplicateAnsi) {
            // The en, em and four-per-em spaces have words of their own,
            // which other readers drop; as Unicode they keep a space for a
            // reader that skips it.
            const bool space = c == 0x2002 || c == 0x2003 || c == 0x2005;
            ansi = space ? AnsiString(" ") : RVWideToCodePage(CodePage, std::u16string_view(&c, 1));
            if (ansi.size() != 1) out += "\\uc" + IntToStr(int64_t(ansi.size()));
        }
        out += "\\u" + IntToStr(int16_t(c)) + " ";
        if (DuplicateAnsi) {
            // The rendering is bytes, never a word (\bullet, \~): a reader
            // that knows the Unicode escape skips one character after it,
            // and a word's own character would be shown beside it and the
            // next letter skipped.
            out += ansi.size() == 1 ? RtfEscapeAnsi(ansi, false, false)
                                    : RtfEscapeCodePageText(ansi, CodePage, false);
            if (ansi.size() != 1) out += "\\uc1 ";
        }
    }
    WriteText(Stream, out);
}

// ---------------------------------------------------------------- URLs, numbering, strings

AnsiString DecodeUrlEscapes(const AnsiString& Text, bool DecodeLineBreaks) {
    AnsiString out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // A "%" without two hex digits after it stays as it is. The output is not scanned again,
        // so "%2541" gives "%41" and not "A".
        if (Text[i] == '%' && i + 2 < Text.size()) {
            int hi = HexValue(Text[i + 1]), lo = HexValue(Text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                int v = hi * 16 + lo;
                // Unless DecodeLineBreaks is set, "%0A" and "%0D" stay encoded, so that decoding
                // cannot put a line break into the text.
                if (DecodeLineBreaks || (v != 0x0A && v != 0x0D)) {
                    out += char(v);
                    i += 2;
                    continue;
                }
            }
        }
        out += Text[i];
    }
    return out;
}

bool RVIsURL(const AnsiString& Text) {
    // The hook can accept further texts but cannot refuse one: when it returns false, the prefixes
    // still decide.
    if (RVIsURLHook && RVIsURLHook(Text)) return true;
    static const char* const prefixes[] = {
        "http://", "ftp://",  "file://", "gopher://", "mailto:", "https://",
        "news:",   "telnet:", "wais:",   "www.",      "ftp."};
    AnsiString lower = AnsiLowerCase(Text);
    for (const char* prefix : prefixes) {
        std::size_t n = std::strlen(prefix);
        if (lower.size() > n && lower.compare(0, n, prefix) == 0) return true;
    }
    return false;
}

bool RVIsEmailAddress(const AnsiString& Text) {
    std::size_t at = Text.find('@');
    if (at == AnsiString::npos) return false;
    std::size_t dot = Text.rfind('.');
    return dot != AnsiString::npos && dot > at;
}

AnsiString IntToRoman(int Value) {
    if (Value <= 0) return "?";
    if (Value > RVMaxRomanCounter) return IntToStr(Value);
    // The subtractive pairs stand in falling order among the plain values, so taking the largest
    // that fits gives the usual form: 1994 goes M, CM, XC, IV.
    static const std::pair<int, const char*> table[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
        {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    AnsiString out;
    for (auto [n, text] : table)
        while (Value >= n) {
            out += text;
            Value -= n;
        }
    return out;
}

AnsiString IntToLetters(int Value) {
    if (Value <= 0) return AnsiString();
    if (Value > RVMaxLetterCounter) return IntToStr(Value);
    AnsiString out;
    while (Value > 0) {
        // There is no letter for zero, so one is taken off before each division: 26 gives "Z", 27
        // gives "AA", and 28 goes 27 % 26 = 1, "B", then 1 - 1 = 0, "A", which makes "AB".
        --Value;
        out.insert(out.begin(), char('A' + Value % 26));
        Value /= 26;
    }
    return out;
}

AnsiString ExpandTabs(const AnsiString& Text, int SpaceCount) {
    // Most texts have no tab: one copy instead of a character at a time.
    if (Text.find('\t') == AnsiString::npos) return Text;
    // Each tab becomes the same number of spaces whatever its column; a count of zero or less
    // removes the tabs.
    AnsiString spaces(std::size_t(std::max(SpaceCount, 0)), ' ');
    AnsiString out;
    out.reserve(Text.size());
    for (char c : Text) {
        if (c == '\t')
            out += spaces;
        else
            out += c;
    }
    return out;
}

AnsiString ExpandTabsW(const AnsiString& Raw, int SpaceCount) {
    bool tab = Raw.size() % 2 != 0; // the conversion below raises for it
    // Steps by whole units, so a byte 9 that is half of another character, such as U+0109, is not
    // taken for a tab.
    for (std::size_t i = 0; i + 1 < Raw.size() && !tab; i += 2)
        tab = Raw[i] == '\t' && Raw[i + 1] == 0;
    if (!tab) return Raw;
    WideString text = RawUnicodeToWide(Raw);
    WideString spaces(std::size_t(std::max(SpaceCount, 0)), u' ');
    WideString out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c == u'\t')
            out += spaces;
        else
            out += c;
    }
    return WideToRawUnicode(out);
}

// The separator goes in when both sides have text, so lists built piece by piece get no leading,
// trailing or doubled separators.
void AppendWithSeparator(AnsiString& Text, const AnsiString& Piece, const AnsiString& Separator) {
    if (Text.empty())
        Text = Piece;
    else if (!Piece.empty())
        Text += Separator + Piece;
}

void AppendWithSpace(AnsiString& Text, const AnsiString& Piece) {
    AppendWithSeparator(Text, Piece, " ");
}

// The result counts from 1, and 0 means not found. The search covers Count bytes and does not stop
// at a zero byte.
int CharPosInBuffer(const char* Buffer, char Ch, int Count) {
    for (int i = 0; i < Count; ++i)
        if (Buffer[i] == Ch) return i + 1;
    return 0;
}

// A tag holds a number or a string by value, so the copy shares nothing with the original.
TRVTag DuplicateTag(const TRVTag& Tag) {
    return Tag;
}

bool TagsAreEqual(const TRVTag& Tag1, const TRVTag& Tag2) {
    auto isEmpty = [](const TRVTag& T) {
        if (auto* n = std::get_if<int32_t>(&T)) return *n == 0;
        return std::get<AnsiString>(T).empty();
    };
    // Tags of different kinds are equal when both are empty, so the number 0 matches an empty
    // string, while the number 5 and the string "5" differ.
    if (Tag1.index() != Tag2.index()) return isEmpty(Tag1) && isEmpty(Tag2);
    return Tag1 == Tag2;
}

// ---------------------------------------------------------------- stream output

void WriteText(TStream& Stream, std::string_view S) {
    Stream.WriteBuffer(S.data(), int64_t(S.size()));
}

// The line end is CR LF on every platform.
void WriteTextLine(TStream& Stream, std::string_view S) {
    WriteText(Stream, S);
    WriteText(Stream, "\r\n");
}

void WriteTextOptLine(TStream& Stream, std::string_view S, bool NewLine) {
    WriteText(Stream, S);
    if (NewLine) WriteText(Stream, "\r\n");
}
