// Code-page conversions through iconv, with tables of our own for the Mac
// code pages it lacks, and the code pages of fonts' character sets.
#include "platform/win/CodePages.h"

#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>

#include "platform/win/MacCodePages_p.h"

namespace {

// The iconv name of a code page.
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

// What conversions need of a code page, found once: whether it is known,
// and for a code page whose every character is one byte the units of its
// 256 bytes.
struct TCodePageInfo {
    bool Known = false;
    std::unique_ptr<std::array<char16_t, 256>> Table;
};

TCodePageInfo MakeCodePageInfo(unsigned CodePage) {
    TCodePageInfo info;
    if (const char16_t* high = MacCodePageHighHalf(CodePage)) {
        info.Known = true;
        info.Table = std::make_unique<std::array<char16_t, 256>>();
        for (unsigned b = 0; b < 256; ++b)
            (*info.Table)[b] = b < 0x80 ? char16_t(b) : high[b - 0x80];
        return info;
    }
    TIconv cd("UTF-16LE", IconvName(CodePage));
    info.Known = cd.Valid();
    if (!info.Known) return info;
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
        // A lead byte (characters of several bytes), or a letter held back
        // for the accent that may follow it.
        if ((r == size_t(-1) && errno == EINVAL) || (r != size_t(-1) && units == 0))
            info.Table.reset();
        else
            (*info.Table)[b] = r == size_t(-1) || units != 1 ? u'?' : out[0];
    }
    return info;
}

const TCodePageInfo& CodePageInfo(unsigned CodePage) {
    static std::mutex lock;
    static std::map<unsigned, TCodePageInfo> infos;
    std::lock_guard<std::mutex> guard(lock);
    auto found = infos.find(CodePage);
    if (found != infos.end()) return found->second;
    return infos.emplace(CodePage, MakeCodePageInfo(CodePage)).first->second;
}

} // namespace

unsigned CharsetCodePage(int Charset) {
    switch (Charset) {
    case 0:
        return 1252;
    case 77:
        return 10000;
    case 78:
        return 10001;
    case 79:
        return 10003;
    case 80:
        return 10008;
    case 81:
        return 10002;
    case 82: // Mac Johab, from before the Mac had one
        return 1361;
    case 83:
        return 10005;
    case 84:
        return 10004;
    case 85:
        return 10006;
    case 86:
        return 10081;
    case 87:
        return 10021;
    case 88:
        return 10029;
    case 89:
        return 10007;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
    case 181: // Hebrew of its users, from older systems
        return 1255;
    case 178:
    case 179: // traditional Arabic and Arabic of its users, from older systems
    case 180:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    default:
        return 0;
    }
}

bool IsKnownCodePage(unsigned CodePage) {
    return CodePageInfo(CodePage).Known;
}

bool AppendCodePageAsWide(unsigned CodePage, std::string_view Bytes, WideString& Out) {
    const TCodePageInfo& info = CodePageInfo(CodePage);
    if (!info.Known) return false;
    if (info.Table) {
        const std::size_t at = Out.size();
        Out.resize(at + Bytes.size());
        for (std::size_t i = 0; i < Bytes.size(); ++i)
            Out[at + i] = (*info.Table)[static_cast<unsigned char>(Bytes[i])];
        return true;
    }
    TIconv cd("UTF-16LE", IconvName(CodePage));
    Out.reserve(Out.size() + Bytes.size());
    Convert(
        cd.Handle(), Bytes, Out, [](const char*, size_t) { return size_t(1); }, std::u16string_view(u"?"));
    return true;
}

bool AppendWideAsCodePage(unsigned CodePage, std::u16string_view Wide, AnsiString& Out) {
    const TCodePageInfo& info = CodePageInfo(CodePage);
    if (!info.Known) return false;
    if (MacCodePageHighHalf(CodePage)) {
        // A table of our own: the byte of each character, found by search.
        const auto& table = *info.Table;
        for (std::size_t i = 0; i < Wide.size(); ++i) {
            const char16_t c = Wide[i];
            // A surrogate pair is one character and gives one "?".
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Wide.size() && Wide[i + 1] >= 0xDC00 &&
                Wide[i + 1] <= 0xDFFF)
                ++i;
            char byte = '?';
            if (c < 0x80) {
                byte = char(c);
            } else {
                for (unsigned b = 0x80; b < 256; ++b)
                    if (table[b] == c && c != u'?') {
                        byte = char(b);
                        break;
                    }
            }
            Out += byte;
        }
        return true;
    }
    TIconv cd(IconvName(CodePage), "UTF-16LE");
    Out.reserve(Out.size() + Wide.size());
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
    Convert(cd.Handle(), bytes, Out, skip, std::string_view("?"));
    return true;
}

const std::array<char16_t, 256>* SingleByteCodePage(unsigned CodePage) {
    return CodePageInfo(CodePage).Table.get();
}
