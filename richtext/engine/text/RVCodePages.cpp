// Code-page conversions: CP1251 through the run-time's own table, every
// other code page through iconv, with "?" for whatever does not convert.
#include "richtext/engine/text/RVCodePages.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>

namespace {

// The iconv name of a resolved code page, or empty when it has none.
std::string IconvName(unsigned CodePage) {
    switch (CodePage) {
    case 65001:
        return "UTF-8";
    case 1200:
        return "UTF-16LE";
    case 1201:
        return "UTF-16BE";
    case 20127:
        return "ASCII";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 28605:
        return "ISO-8859-15";
    // The Mac code pages and the East Asian ones whose number the
    // converter does not know by itself.
    case 10000:
        return "MACINTOSH";
    case 10001:
        return "SHIFT_JIS";
    case 10002:
        return "BIG5";
    case 10003:
        return "EUC-KR";
    case 10007:
        return "MAC-CYRILLIC";
    case 10008:
    case 20936:
        return "GB2312";
    case 10017:
        return "MACUKRAINIAN";
    case 10029:
        return "MAC-CENTRALEUROPE";
    case 10079:
        return "MAC-IS";
    case 1361:
        return "JOHAB";
    case 20932:
    case 51932:
        return "EUC-JP";
    case 51949:
        return "EUC-KR";
    case 54936:
        return "GB18030";
    case 50220:
    case 50221:
    case 50222:
        return "ISO-2022-JP";
    case 65000:
        return "UTF-7";
    default:
        break;
    }
    if (CodePage >= 28591 && CodePage <= 28599) return "ISO-8859-" + std::to_string(CodePage - 28590);
    return "CP" + std::to_string(CodePage);
}

// An open conversion, closed when it goes out of scope.
class TIconv {
public:
    TIconv(const std::string& To, const std::string& From) : FHandle(iconv_open(To.c_str(), From.c_str())) {}
    ~TIconv() {
        if (Valid()) iconv_close(FHandle);
    }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;
    bool Valid() const { return FHandle != iconv_t(-1); }
    iconv_t Handle() const { return FHandle; }

private:
    iconv_t FHandle;
};

bool KnownToIconv(unsigned CodePage) {
    TIconv cd("UTF-16LE", IconvName(CodePage));
    return cd.Valid();
}

// Converts In through Cd; Skip tells how many input bytes an unconvertible
// sequence at a position takes, and Fallback what to write for it.
// At -O3 GCC 12 cannot bound the length in appending Fallback and warns
// that the copy may overlap; Fallback views a literal, never Result, so the
// warning is the compiler's error.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
template <class Out, class SkipFn, class FallbackText>
void Convert(iconv_t Cd, std::string_view In, Out& Result, SkipFn Skip, FallbackText Fallback) {
    char* inPtr = const_cast<char*>(In.data());
    size_t inLeft = In.size();
    alignas(4) char buffer[1024];
    auto flush = [&](char* end) {
        std::size_t n = std::size_t(end - buffer);
        using Unit = typename Out::value_type;
        const Unit* units = reinterpret_cast<const Unit*>(buffer);
        Result.append(units, n / sizeof(Unit));
    };
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        size_t r = iconv(Cd, &inPtr, &inLeft, &outPtr, &outLeft);
        flush(outPtr);
        if (r != size_t(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ or a cut sequence at the end: one fallback, then go on.
        size_t skip = std::min(inLeft, Skip(inPtr, inLeft));
        inPtr += skip;
        inLeft -= skip;
        Result.append(Fallback.begin(), Fallback.end());
        iconv(Cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* outPtr = buffer;
    size_t outLeft = sizeof(buffer);
    iconv(Cd, nullptr, nullptr, &outPtr, &outLeft);
    flush(outPtr);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// What per-byte conversion needs of a code page, found once: whether iconv
// knows it, and for a code page whose every character is one byte the
// units of its 256 bytes.
struct TCodePageInfo {
    bool Known = false;
    std::unique_ptr<std::array<char16_t, 256>> Table;
};

const TCodePageInfo& CodePageInfo(unsigned CodePage) {
    static std::mutex lock;
    static std::map<unsigned, TCodePageInfo> infos;
    std::lock_guard<std::mutex> guard(lock);
    auto found = infos.find(CodePage);
    if (found != infos.end()) return found->second;
    TCodePageInfo info;
    TIconv cd("UTF-16LE", IconvName(CodePage));
    info.Known = cd.Valid();
    if (info.Known) {
        info.Table = std::make_unique<std::array<char16_t, 256>>();
        for (unsigned b = 0; b < 256 && info.Table; ++b) {
            char in = char(b);
            char16_t out[2];
            char* inPtr = &in;
            size_t inLeft = 1;
            char* outPtr = reinterpret_cast<char*>(out);
            size_t outLeft = sizeof(out);
            iconv(cd.Handle(), nullptr, nullptr, nullptr, nullptr);
            size_t r = iconv(cd.Handle(), &inPtr, &inLeft, &outPtr, &outLeft);
            size_t units = (sizeof(out) - outLeft) / 2;
            if (r == size_t(-1) && errno == EINVAL)
                info.Table.reset(); // a lead byte: characters of several bytes
            else
                (*info.Table)[b] = r == size_t(-1) || units != 1 ? u'?' : out[0];
        }
    }
    return infos.emplace(CodePage, std::move(info)).first->second;
}

} // namespace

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

unsigned RVCodePageOfCharsetName(std::string_view Name) {
    std::string n;
    for (char c : Name)
        if (c != ' ' && c != '"' && c != '\'') n += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    auto number = [&](std::string_view Prefix) -> unsigned {
        if (n.size() <= Prefix.size() || n.compare(0, Prefix.size(), Prefix) != 0) return 0;
        unsigned value = 0;
        for (std::size_t i = Prefix.size(); i < n.size(); ++i) {
            if (n[i] < '0' || n[i] > '9' || value > 100000) return 0;
            value = value * 10 + unsigned(n[i] - '0');
        }
        return value;
    };
    static const std::pair<const char*, unsigned> names[] = {
        {"utf-8", 65001},       {"utf8", 65001},           {"us-ascii", 20127},
        {"ascii", 20127},       {"koi8-r", 20866},         {"koi8-u", 21866},
        {"shift_jis", 932},     {"shift-jis", 932},        {"sjis", 932},
        {"euc-jp", 20932},      {"iso-2022-jp", 50220},    {"gb2312", 936},
        {"gbk", 936},           {"gb18030", 54936},        {"big5", 950},
        {"euc-kr", 949},        {"ks_c_5601-1987", 949},   {"macintosh", 10000},
        {"x-mac-roman", 10000}, {"x-mac-cyrillic", 10007}, {"ibm866", 866},
        {"tis-620", 874},       {"latin1", 1252},          {"iso-8859-1", 1252},
        {"utf-16", 1200},       {"utf-16le", 1200},        {"utf-16be", 1201}};
    for (const auto& [name, codePage] : names)
        if (n == name) return codePage;
    if (unsigned v = number("windows-"); v >= 874 && v <= 1258) return v;
    if (unsigned v = number("cp"); v > 0 && v < 65536) return v;
    if (unsigned v = number("iso-8859-"); v >= 2 && v <= 15 && v != 12) return v == 15 ? 28605 : 28590 + v;
    return 0;
}

bool RVIsKnownCodePage(unsigned CodePage) {
    CodePage = RVResolveCodePage(CodePage);
    return CodePage == RVProgramCodePage || KnownToIconv(CodePage);
}

WideString RVCodePageToWide(unsigned CodePage, std::string_view Bytes) {
    CodePage = RVResolveCodePage(CodePage);
    if (Bytes.empty()) return WideString();
    if (CodePage != RVProgramCodePage) {
        TIconv cd("UTF-16LE", IconvName(CodePage));
        if (cd.Valid()) {
            WideString result;
            result.reserve(Bytes.size());
            Convert(
                cd.Handle(), Bytes, result, [](const char*, size_t) { return size_t(1); },
                std::u16string_view(u"?"));
            return result;
        }
    }
    return AnsiToWide(Bytes);
}

AnsiString RVWideToCodePage(unsigned CodePage, std::u16string_view Wide) {
    CodePage = RVResolveCodePage(CodePage);
    if (Wide.empty()) return AnsiString();
    if (CodePage != RVProgramCodePage) {
        TIconv cd(IconvName(CodePage), "UTF-16LE");
        if (cd.Valid()) {
            AnsiString result;
            result.reserve(Wide.size());
            std::string_view bytes(reinterpret_cast<const char*>(Wide.data()), Wide.size() * 2);
            // A surrogate pair is one character and gives one "?".
            auto skip = [](const char* P, size_t Left) -> size_t {
                if (Left < 2) return Left;
                unsigned unit = unsigned(uint8_t(P[0])) | unsigned(uint8_t(P[1])) << 8;
                if (unit >= 0xD800 && unit <= 0xDBFF && Left >= 4) {
                    unsigned next = unsigned(uint8_t(P[2])) | unsigned(uint8_t(P[3])) << 8;
                    if (next >= 0xDC00 && next <= 0xDFFF) return 4;
                }
                return 2;
            };
            Convert(cd.Handle(), bytes, result, skip, std::string_view("?"));
            return result;
        }
    }
    return WideToAnsi(Wide);
}

void RVCodePageToWidePerByte(unsigned CodePage, std::string_view Bytes, WideString& Out) {
    CodePage = RVResolveCodePage(CodePage);
    if (Bytes.empty()) return;
    const TCodePageInfo* info = CodePage == RVProgramCodePage ? nullptr : &CodePageInfo(CodePage);
    if (!info || !info->Known) {
        std::size_t at = Out.size();
        Out.resize(at + Bytes.size());
        for (std::size_t i = 0; i < Bytes.size(); ++i)
            Out[at + i] = Cp1251ToUnicode(static_cast<unsigned char>(Bytes[i]));
        return;
    }
    if (info->Table) {
        std::size_t at = Out.size();
        Out.resize(at + Bytes.size());
        for (std::size_t i = 0; i < Bytes.size(); ++i)
            Out[at + i] = (*info->Table)[static_cast<unsigned char>(Bytes[i])];
        return;
    }
    // Characters of one or two bytes: each converted on its own.
    for (std::size_t i = 0; i < Bytes.size();) {
        WideString one = RVCodePageToWide(CodePage, Bytes.substr(i, 1));
        std::size_t length = 1;
        if ((one.empty() || one == u"?") && i + 1 < Bytes.size()) {
            WideString two = RVCodePageToWide(CodePage, Bytes.substr(i, 2));
            if (two.size() == 1 && two != u"?") {
                one = two;
                length = 2;
            }
        }
        Out += one.empty() ? u'?' : one[0];
        for (std::size_t k = 1; k < length; ++k)
            Out += char16_t(0x200B);
        i += length;
    }
}
