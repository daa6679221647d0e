// The temporary folder, a loaded module's path, and the reading of a file's
// version resource.
#include "util/JclFileUtils.h"

#include <dlfcn.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/rtl/FileNames.h"
#include "platform/win/Module.h"
#include "platform/win/WinBase.h"
#include "util/JclUnitVersioning.h"

// Finds the temporary folder and module paths, and turns a file's version resource into
// "key=value" texts. The resource is loaded as raw bytes, and Parse then walks its nested blocks
// through a bounds-checked reader. A fault in that reader stops the loops and becomes an exception
// at the end of Parse. Entries of all languages are gathered first; those of the current language
// are then picked out, and lookups by key search only that selection.
AnsiString GetSystemTempPath() {
    AnsiString path = GetTempPath();
    return path.substr(0, path.find('\0'));
}

AnsiString ModuleFilePath(std::uintptr_t ModuleHandle) {
    // No fixed-size buffer: a long path is never cut.
    if (!ModuleHandle) return GetModuleFileName();
    Dl_info info{};
    // dladdr finds the module around an address, so any address inside it will do, not just its
    // base.
    if (!::dladdr(reinterpret_cast<void*>(ModuleHandle), &info) || !info.dli_fname) return AnsiString();
    return ShownFileName(info.dli_fname);
}

bool ReadFixedFileInfo(const AnsiString& FileName, VS_FIXEDFILEINFO& Fixed) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(FileName, &handle);
    if (!size) return false;
    std::string buffer(size, '\0');
    if (!GetFileVersionInfoA(FileName, handle, size, buffer.data())) return false;
    const void* value = nullptr;
    UINT len = 0;
    // "\\" asks for the root block, the fixed info. The value points into buffer, so it is copied
    // out before buffer goes, and Fixed is written only on success.
    if (!VerQueryValueA(buffer.data(), "\\", &value, &len) || len != sizeof(VS_FIXEDFILEINFO)) return false;
    std::memcpy(&Fixed, value, sizeof Fixed);
    return true;
}

namespace {
const char kNoVersionInfo[] = "File contains no version information";
}

TJclFileVersionInfo::TJclFileVersionInfo(const AnsiString& FileName) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(FileName, &handle);
    if (!size) throw EJclFileVersionInfoError(kNoVersionInfo);
    FRawBuffer.assign(size, '\0');
    // A resource that exists but cannot be read raises the system's message instead; EIO stands in
    // when errno holds no error.
    if (!GetFileVersionInfoA(FileName, handle, size, FRawBuffer.data()))
        throw EJclError(SysErrorMessage(errno ? errno : EIO));
    Parse();
}

std::unique_ptr<TJclFileVersionInfo> TJclFileVersionInfo::FromBuffer(std::string RawBuffer) {
    // The default constructor is private, which rules out std::make_unique here.
    std::unique_ptr<TJclFileVersionInfo> info(new TJclFileVersionInfo);
    info->FRawBuffer = std::move(RawBuffer);
    info->Parse();
    return info;
}

namespace {

// Walks the resource; any read outside the buffer is a fault, never a read
// past its end.
class TVersionParser {
public:
    explicit TVersionParser(const std::string& Buffer) : B(Buffer) {}

    struct THeader {
        uint16_t Length = 0, ValueLength = 0, Type = 1;
        AnsiString Key;
        std::size_t Size = 0; // header size, alignment included
    };

    const std::string& B;
    // Sticky: once set it stays set through later reads, so the loops of Parse can test it after
    // several steps.
    bool Fault = false;
    bool Wide = true;

    // Rounds up to a multiple of four, counted from the start of the buffer: 38 becomes 40, and 40
    // stays 40.
    static std::size_t Align(std::size_t P) { return (P + 3) & ~std::size_t(3); }

    bool Word(std::size_t At, uint16_t& V) {
        if (At + 2 > B.size()) return Fault = true, false;
        std::memcpy(&V, B.data() + At, 2);
        return true;
    }

    // Reads the length words, the type word (wide form only) and the zero-terminated key of the
    // block at At. In the narrow form Type keeps its default of 1, text.
    bool Header(std::size_t At, THeader& H) {
        H = THeader{};
        // A zero length is refused because the callers advance by Length and would otherwise stay
        // on the same block forever.
        if (!Word(At, H.Length) || H.Length == 0 || !Word(At + 2, H.ValueLength)) return Fault = true, false;
        std::size_t p = At + 4;
        if (Wide) {
            if (!Word(p, H.Type)) return false;
            p += 2;
            std::u16string key;
            for (uint16_t c; Word(p, c); p += 2) {
                if (!c) break;
                key += char16_t(c);
            }
            if (Fault) return false;
            H.Key = WideToAnsi(key);
            p += 2;
        } else {
            std::size_t end = B.find('\0', p);
            if (end == std::string::npos) return Fault = true, false;
            H.Key = B.substr(p, end - p);
            p = end + 1;
        }
        // For a wide root at 0, six bytes of words and 32 of key with its terminator end at 38, so
        // Size is 40.
        H.Size = Align(p) - At;
        return true;
    }

    // Units counts 16-bit units, not bytes. The text is cut at its first zero, which drops a
    // counted terminator.
    AnsiString WideText(std::size_t At, std::size_t Units) {
        std::u16string text;
        for (std::size_t i = 0; i < Units; ++i) {
            uint16_t c;
            if (!Word(At + 2 * i, c)) return AnsiString();
            text += char16_t(c);
        }
        AnsiString s = WideToAnsi(text);
        return s.substr(0, s.find('\0'));
    }
};

// Reduces a table's key to its hex digits: "0x040904E4" becomes "040904E4". The prefix goes first,
// since its "0" would otherwise count as a digit.
AnsiString CleanTableKey(AnsiString Key) {
    for (std::size_t p; (p = Key.find("0x")) != AnsiString::npos;)
        Key.erase(p, 2);
    AnsiString out;
    for (char c : Key)
        if (std::isxdigit(static_cast<unsigned char>(c))) out += c;
    return out;
}

} // namespace

void TJclFileVersionInfo::Parse() {
    TVersionParser p(FRawBuffer);
    uint16_t typeWord = 0;
    // In the wide form offset 4 holds the type, 0 or 1. In the narrow form the key starts there,
    // and its letters "VS" read as a far larger number.
    p.Wide = p.Word(4, typeWord) && typeWord < 2;
    // A buffer too short for that probe has set the flag; it is cleared so that the root checks
    // decide alone.
    p.Fault = false;
    TVersionParser::THeader root;
    // The 52 bytes are the size of the fixed info, and their end is checked before the copy below.
    if (!p.Header(0, root) || !SameText(root.Key, "VS_VERSION_INFO") || root.ValueLength != 52 ||
        root.Size + 52 > FRawBuffer.size())
        throw EJclFileVersionInfoError(kNoVersionInfo);
    std::memcpy(&FFixedInfo, FRawBuffer.data() + root.Size, 52);
    if (FFixedInfo.dwSignature != 0xFEEF04BD) throw EJclFileVersionInfoError(kNoVersionInfo);
    std::size_t pos = TVersionParser::Align(root.Size + 52);
    // The root's stated length may exceed the buffer, so the smaller one bounds the walk.
    const std::size_t rootEnd = std::min<std::size_t>(root.Length, FRawBuffer.size());
    while (!p.Fault && pos < rootEnd) {
        TVersionParser::THeader child;
        if (!p.Header(pos, child)) break;
        const std::size_t body = pos + child.Size + child.ValueLength;
        const std::size_t childEnd = pos + child.Length;
        if (SameText(child.Key, "StringFileInfo")) {
            std::size_t at = body;
            while (!p.Fault && at < childEnd) {
                TVersionParser::THeader table;
                if (!p.Header(at, table)) break;
                AnsiString key = CleanTableKey(table.Key);
                if (table.ValueLength != 0 || key.size() != 8) {
                    p.Fault = true;
                    break;
                }
                uint32_t lang = uint32_t(std::strtoul(key.substr(0, 4).c_str(), nullptr, 16));
                uint32_t cp = uint32_t(std::strtoul(key.substr(4, 4).c_str(), nullptr, 16));
                // Language in the low word, code page in the high one: "040904E4" gives
                // 0x04E40409.
                FLanguages.push_back(lang | cp << 16);
                const uint32_t langIndex = uint32_t(FLanguages.size() - 1);
                const std::size_t tableEnd = at + table.Length;
                std::size_t s = TVersionParser::Align(at + table.Size);
                while (!p.Fault && s < tableEnd) {
                    TVersionParser::THeader str;
                    if (!p.Header(s, str)) break;
                    const std::size_t v = s + str.Size;
                    AnsiString value;
                    if (str.Type == 1) {
                        if (str.ValueLength == 0)
                            value.clear();
                        else if (p.Wide)
                            value = p.WideText(v, str.ValueLength);
                        else {
                            std::size_t end = FRawBuffer.find('\0', v);
                            value = v < FRawBuffer.size() ? FRawBuffer.substr(v, end - v) : AnsiString();
                        }
                    } else if (str.Type == 0) {
                        if (str.ValueLength >= 1 && str.ValueLength <= 4) {
                            uint32_t word = 0;
                            if (v + 4 > FRawBuffer.size())
                                p.Fault = true;
                            else
                                std::memcpy(&word, FRawBuffer.data() + v, 4);
                            value = "$" + IntToHex(word, str.ValueLength * 2);
                        } else if (str.ValueLength > 4 && p.Wide) {
                            // Longer binary values in the wide form are taken as text, measured up
                            // to the zero unit rather than by ValueLength.
                            std::size_t units = 0;
                            for (uint16_t c; p.Word(v + 2 * units, c) && c; ++units) {
                            }
                            value = p.WideText(v, units);
                        }
                    } else {
                        p.Fault = true;
                    }
                    // Leaves before the entry is stored, so a faulty string is not added.
                    if (p.Fault) break;
                    s = TVersionParser::Align(s + str.Length);
                    // The tag is the index into FLanguages here, not the language word itself.
                    FAllEntries.push_back({str.Key + "=" + value, langIndex});
                }
                at = TVersionParser::Align(tableEnd);
            }
        } else if (SameText(child.Key, "VarFileInfo")) {
            TVersionParser::THeader var;
            if (body < childEnd && p.Header(body, var) && SameText(var.Key, "Translation")) {
                const std::size_t v = body + var.Size;
                for (std::size_t i = 0; i < var.ValueLength / 4u; ++i) {
                    uint32_t word;
                    if (v + 4 * i + 4 > FRawBuffer.size()) {
                        p.Fault = true;
                        break;
                    }
                    std::memcpy(&word, FRawBuffer.data() + v + 4 * i, 4);
                    FTranslations.push_back(word);
                }
            }
        } else {
            // An unknown block ends the walk without a fault; what was gathered so far is kept.
            break;
        }
        pos = TVersionParser::Align(childEnd);
    }
    // Only flags that the mask marks as valid count.
    const DWORD flags = FFixedInfo.dwFileFlags & FFixedInfo.dwFileFlagsMask;
    FFileFlags = 0;
    if (flags & VS_FF_DEBUG) FFileFlags |= FileFlagDebug;
    if (flags & VS_FF_INFOINFERRED) FFileFlags |= FileFlagInfoInferred;
    if (flags & VS_FF_PATCHED) FFileFlags |= FileFlagPatched;
    if (flags & VS_FF_PRERELEASE) FFileFlags |= FileFlagPreRelease;
    if (flags & VS_FF_PRIVATEBUILD) FFileFlags |= FileFlagPrivateBuild;
    if (flags & VS_FF_SPECIALBUILD) FFileFlags |= FileFlagSpecialBuild;
    FLanguageEntries.clear();
    // The tag changes its meaning here, from the index to the language word. With the current
    // language at 0, the entries of the first table are chosen.
    for (const TVersionEntry& e : FAllEntries)
        if (int(e.Tag) == FCurrentLanguage) FLanguageEntries.push_back({e.Text, FLanguages[e.Tag]});
    if (p.Fault) throw EJclFileVersionInfoError(kNoVersionInfo);
}

AnsiString TJclFileVersionInfo::VersionKeyValue(int Index) const {
    if (Index < 1 || Index > 12) return AnsiString();
    const AnsiString key = VersionKeyNames[Index];
    for (const TVersionEntry& e : FLanguageEntries) {
        // Split at the first "=", so a value may contain more of them. Key case is ignored and the
        // first matching entry wins.
        std::size_t eq = e.Text.find('=');
        if (SameText(e.Text.substr(0, eq), key))
            return eq == AnsiString::npos ? AnsiString() : e.Text.substr(eq + 1);
    }
    return AnsiString();
}

LIBRARY_UNIT_VERSION("util/JclFileUtils.cpp", "1", "2026-12-10", "JclLib\\source\\common")
