// Code-page conversions: CP1251 through the run-time's own table, every
// other code page through the platform's conversions, with "?" for whatever
// does not convert.
#include "richtext/engine/text/RVCodePages.h"

#include "platform/win/CodePages.h"

// Translates between 8-bit text and UTF-16 for a code page given by number, and finds that number
// from a charset name. The conversions and the known-page test first pass the number through the
// resolver, which turns the aliases 0 to 3 into real pages, so 0 and 3 take the same path as 1251.
// The program's page and pages that cannot be converted go to the run-time's own table, the rest
// to the platform. The name lookup stands apart: its 0 means an unknown name, yet the resolver
// would read that 0 as the program's page, so callers must test for it first.
unsigned RVResolveCodePage(unsigned CodePage) {
    switch (CodePage) {
    case 0:
    case 3:
        return RVProgramCodePage;
    case 1:
        return 866;
    case 2:
        return 10007;
    default:
        return CodePage;
    }
}

// The name is normalised, looked up whole in the table, and only then tried as a prefix with a
// number.
unsigned RVCodePageOfCharsetName(std::string_view Name) {
    std::string n;
    // Blanks and quotes are dropped wherever they stand, and only A to Z are lowered, so the
    // result does not depend on the locale: " 'UTF-8'" becomes "utf-8".
    for (char c : Name)
        if (c != ' ' && c != '"' && c != '\'') n += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    // Reads the digits after Prefix; a different prefix, no digits or any other character gives 0,
    // which each range test below refuses.
    auto number = [&](std::string_view Prefix) -> unsigned {
        if (n.size() <= Prefix.size() || n.compare(0, Prefix.size(), Prefix) != 0) return 0;
        unsigned value = 0;
        for (std::size_t i = Prefix.size(); i < n.size(); ++i) {
            // The limit is tested before the multiplication, so value stays near a million at most
            // and cannot overflow however many digits follow.
            if (n[i] < '0' || n[i] > '9' || value > 100000) return 0;
            value = value * 10 + unsigned(n[i] - '0');
        }
        return value;
    };
    // Keys must be in lower case without blanks or quotes, as n is by now; any other spelling
    // would never match.
    static const std::pair<const char*, unsigned> names[] = {{"utf-8", 65001},
                                                             {"utf8", 65001},
                                                             {"us-ascii", 20127},
                                                             {"ascii", 20127},
                                                             {"koi8-r", 20866},
                                                             {"koi8-u", 21866},
                                                             {"shift_jis", 932},
                                                             {"shift-jis", 932},
                                                             {"sjis", 932},
                                                             {"euc-jp", 20932},
                                                             {"iso-2022-jp", 50220},
                                                             {"gb2312", 936},
                                                             {"gbk", 936},
                                                             {"gb18030", 54936},
                                                             {"big5", 950},
                                                             {"euc-kr", 949},
                                                             {"ks_c_5601-1987", 949},
                                                             {"macintosh", 10000},
                                                             {"x-mac-roman", 10000},
                                                             {"x-mac-cyrillic", 10007},
                                                             {"ibm866", 866},
                                                             {"tis-620", 874},
                                                             {"latin1", 1252},
                                                             {"iso-8859-1", 1252},
                                                             {"utf-16", 1200},
                                                             {"utf-16le", 1200},
                                                             {"utf-16be", 1201},
                                                             {"x-mac-japanese", 10001},
                                                             {"x-mac-chinesetrad", 10002},
                                                             {"x-mac-korean", 10003},
                                                             {"x-mac-arabic", 10004},
                                                             {"x-mac-hebrew", 10005},
                                                             {"x-mac-greek", 10006},
                                                             {"x-mac-chinesesimp", 10008},
                                                             {"x-mac-romanian", 10010},
                                                             {"x-mac-ukrainian", 10017},
                                                             {"x-mac-thai", 10021},
                                                             {"x-mac-ce", 10029},
                                                             {"x-mac-icelandic", 10079},
                                                             {"x-mac-turkish", 10081},
                                                             {"x-mac-croatian", 10082}};
    for (const auto& [name, codePage] : names)
        if (n == name) return codePage;
    if (unsigned v = number("windows-"); v >= 874 && v <= 1258) return v;
    if (unsigned v = number("cp"); v > 0 && v < 65536) return v;
    // "iso-8859-5" gives 28595. Part 1 was already answered by the table with 1252, and 12 is
    // refused.
    if (unsigned v = number("iso-8859-"); v >= 2 && v <= 15 && v != 12) return v == 15 ? 28605 : 28590 + v;
    return 0;
}

bool RVIsKnownCodePage(unsigned CodePage) {
    CodePage = RVResolveCodePage(CodePage);
    // The program's page counts as known without asking the platform, since its conversion does
    // not need it.
    return CodePage == RVProgramCodePage || IsKnownCodePage(CodePage);
}

WideString RVCodePageToWide(unsigned CodePage, std::string_view Bytes) {
    CodePage = RVResolveCodePage(CodePage);
    WideString result;
    if (Bytes.empty()) return result;
    // The platform is not called for the program's page. When it fails, all of Bytes is converted
    // anew and whatever result holds is dropped.
    if (CodePage == RVProgramCodePage || !AppendCodePageAsWide(CodePage, Bytes, result))
        return AnsiToWide(Bytes);
    return result;
}

AnsiString RVWideToCodePage(unsigned CodePage, std::u16string_view Wide) {
    CodePage = RVResolveCodePage(CodePage);
    AnsiString result;
    if (Wide.empty()) return result;
    // Same order as in RVCodePageToWide: a failed conversion starts again from the whole of Wide.
    if (CodePage == RVProgramCodePage || !AppendWideAsCodePage(CodePage, Wide, result))
        return WideToAnsi(Wide);
    return result;
}

void RVCodePageToWidePerByte(unsigned CodePage, std::string_view Bytes, WideString& Out) {
    CodePage = RVResolveCodePage(CodePage);
    if (Bytes.empty()) return;
    if (CodePage == RVProgramCodePage || !IsKnownCodePage(CodePage)) {
        // Out may already hold text; the new units go after it.
        std::size_t at = Out.size();
        Out.resize(at + Bytes.size());
        for (std::size_t i = 0; i < Bytes.size(); ++i)
            Out[at + i] = Cp1251ToUnicode(static_cast<unsigned char>(Bytes[i]));
        return;
    }
    // With one byte a character no pairing is needed, so the whole run goes in one call.
    if (SingleByteCodePage(CodePage)) {
        AppendCodePageAsWide(CodePage, Bytes, Out);
        return;
    }
    // Characters of one or two bytes: each converted on its own.
    for (std::size_t i = 0; i < Bytes.size();) {
        WideString one = RVCodePageToWide(CodePage, Bytes.substr(i, 1));
        std::size_t length = 1;
        // A lone lead byte gives nothing or "?", so the pair is tried, unless this is the last
        // byte.
        if ((one.empty() || one == u"?") && i + 1 < Bytes.size()) {
            WideString two = RVCodePageToWide(CodePage, Bytes.substr(i, 2));
            // Exactly one unit proves a real pair. A true "?" before "A" gives two units and stays
            // a single byte; in 932 the bytes 82 A0 give U+3042.
            if (two.size() == 1 && two != u"?") {
                one = two;
                length = 2;
            }
        }
        // Just one unit is taken, or "?" for none, to keep units equal to bytes.
        Out += one.empty() ? u'?' : one[0];
        // The pair's second byte gets its zero-width unit: 82 A0 adds U+3042 and U+200B, two units
        // for two bytes.
        for (std::size_t k = 1; k < length; ++k)
            Out += char16_t(0x200B);
        i += length;
    }
}
