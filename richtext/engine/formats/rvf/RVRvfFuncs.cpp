// The byte-level pieces of RVF: lines, hexadecimal, header field strings,
// property-line escapes and the layout block.
#include "richtext/engine/formats/rvf/RVRvfFuncs.h"

#include <cstring>

#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/style/RVStyle.h"

namespace {

// Turns values into the bytes of an RVF record and back. Text goes out as lines closed by CR LF,
// raw UTF-16 by U+2029, and binary payloads behind a 4-byte length. Where that length is not known
// beforehand, a placeholder is written and patched later, which needs a stream that can seek. The
// line writers throw rather than produce a line that would end early. The layout block is made of
// the same little-endian integers, which its loader takes back in the order they were put.
constexpr char HexDigits[] = "0123456789ABCDEF";

int HexValue(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    return -1;
}

// The low byte goes first: 300 is 0x12C and becomes 2C 01 00 00. The shifts work on an unsigned
// copy, so -1 simply becomes four FF bytes.
void PutInt32(AnsiString& Out, int32_t Value) {
    auto v = uint32_t(Value);
    for (int i = 0; i < 4; ++i)
        Out += char((v >> (8 * i)) & 0xFF);
}

int32_t GetInt32(std::string_view Bytes, std::size_t& Pos) {
    // Pos must not lie past the end: the subtraction is unsigned and would wrap to a huge count.
    if (Bytes.size() - Pos < 4) throw EZoroZudoError(errRVFDocProp);
    uint32_t v = 0;
    // The step through uint8_t matters: a char above 7F may be negative and would spill ones into
    // the higher bytes.
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(Bytes[Pos + std::size_t(i)])) << (8 * i);
    Pos += 4;
    return int32_t(v);
}

} // namespace

void WriteRvfString(TStream& Stream, std::string_view S) {
    if (!S.empty()) Stream.WriteBuffer(S.data(), int64_t(S.size()));
}

void WriteRvfLine(TStream& Stream, std::string_view S) {
    // The explicit length 3 puts NUL into the searched set; the plain literal would stop after CR
    // LF.
    if (S.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        throw EZoroZudoError(errRVFDocProp);
    WriteRvfString(Stream, S);
    WriteRvfString(Stream, "\r\n");
}

void WriteRvfTextLine(TStream& Stream, std::string_view Text, bool Unicode, bool Hex) {
    // Hex counts only together with Unicode; 8-bit text goes out as it is whatever Hex says.
    if (Unicode && Hex) {
        WriteRvfString(Stream, StringToHex(Text));
        WriteRvfString(Stream, "\r\n");
    } else if (Unicode) {
        if (RawUnicodeEndsRvfLine(Text)) throw EZoroZudoError(errRVFDocProp);
        WriteRvfString(Stream, Text);
        // U+2029 in little-endian order, the same pair RawUnicodeEndsRvfLine looks for in the
        // text.
        WriteRvfString(Stream, std::string_view("\x29\x20", 2));
    } else {
        WriteRvfLine(Stream, Text);
    }
}

void WriteRvfBinaryLine(TStream& Stream, std::string_view Bytes) {
    if (Bytes.size() > 0x7FFFFFFF) throw EZoroZudoError(errRVFDocProp);
    AnsiString size;
    PutInt32(size, int32_t(Bytes.size()));
    WriteRvfString(Stream, size);
    WriteRvfString(Stream, Bytes);
}

int64_t BeginRvfBinaryLine(TStream& Stream) {
    int64_t start = Stream.Position();
    // Holds the place of the length. The caller must hand the returned position to
    // EndRvfBinaryLine once the payload is written.
    WriteRvfString(Stream, std::string_view("\0\0\0\0", 4));
    return start;
}

void EndRvfBinaryLine(TStream& Stream, int64_t Start) {
    int64_t end = Stream.Position();
    // The four length bytes do not count: a start at 100 and an end at 114 give 10.
    int64_t length = end - Start - 4;
    if (length > 0x7FFFFFFF) throw EZoroZudoError(errRVFDocProp);
    AnsiString size;
    PutInt32(size, int32_t(length));
    Stream.SetPosition(Start);
    WriteRvfString(Stream, size);
    // Without this return the next write would overwrite the payload.
    Stream.SetPosition(end);
}

void WriteRvfGraphicLine(TStream& Stream, const TRVGraphic& Graphic, bool Binary) {
    if (Binary) {
        int64_t start = BeginRvfBinaryLine(Stream);
        Graphic.SaveToStream(Stream);
        EndRvfBinaryLine(Stream, start);
    } else {
        TRVMemoryStream memory;
        Graphic.SaveToStream(memory);
        WriteRvfLine(Stream, StringToHex(std::string_view(reinterpret_cast<const char*>(memory.Memory()),
                                                          std::size_t(memory.Size()))));
    }
}

void WriteRvfPicture(TStream& Stream, const TRVGraphic& Graphic,
                     const std::function<std::unique_ptr<TRVGraphic>()>& Substitute, bool Binary,
                     const std::function<void()>& Between) {
    // Between runs again when the substitute is written, so it must give the same lines on a
    // second call.
    auto write = [&](const TRVGraphic& G) {
        WriteRvfLine(Stream, G.GraphicClassName());
        if (Between) Between();
        WriteRvfGraphicLine(Stream, G, Binary);
    };
    int64_t start = Stream.Position();
    try {
        write(Graphic);
        return;
    } catch (const Exception&) {
    }
    // Asked before moving back. Only a stream that was being written at its end is shortened;
    // elsewhere SetSize would also drop what lies after the record.
    bool atEnd = Stream.Position() >= Stream.Size();
    Stream.SetPosition(start);
    if (atEnd) Stream.SetSize(start);
    // Outside the try: when the substitute fails too, the exception reaches the caller.
    write(*Substitute());
}

AnsiString StringToHex(std::string_view S) {
    AnsiString hex(S.size() * 2, '0');
    char* out = hex.data();
    // The unsigned type keeps c >> 4 within 0 to 15, a valid index into HexDigits.
    for (unsigned char c : S) {
        *out++ = HexDigits[c >> 4];
        *out++ = HexDigits[c & 15];
    }
    return hex;
}

bool HexToString(std::string_view Hex, AnsiString& S) {
    if (Hex.size() % 2) return false;
    AnsiString bytes(Hex.size() / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        int hi = HexValue(Hex[2 * i]), lo = HexValue(Hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = char(hi * 16 + lo);
    }
    // Assigned only after every pair has decoded, which leaves S alone on failure. An empty text
    // succeeds and empties S.
    S = std::move(bytes);
    return true;
}

bool RawUnicodeEndsRvfLine(std::string_view Raw) {
    // Steps by whole units, so the bytes 00 29 20 00 do not match across a unit boundary. An odd
    // last byte is ignored.
    for (std::size_t i = 0; i + 1 < Raw.size(); i += 2) {
        auto lo = uint8_t(Raw[i]), hi = uint8_t(Raw[i + 1]);
        if ((lo == 0 && hi == 0) || (lo == 0x29 && hi == 0x20)) return true;
    }
    return false;
}

AnsiString RvfQuote(const AnsiString& Text) {
    AnsiString out = "\"";
    for (char c : Text) {
        // A quote inside is written twice: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

AnsiString MakeRvfTagStr(const TRVTag& Tag, bool StringTags) {
    if (!StringTags) {
        const int32_t* value = std::get_if<int32_t>(&Tag);
        return IntToStr(value ? *value : 0);
    }
    const AnsiString* text = std::get_if<AnsiString>(&Tag);
    // The bare 0 stands for no tag; a tag whose text is 0 goes out in quotes and stays distinct.
    if (!text || text->empty()) return "0";
    return RvfQuote(*text);
}

AnsiString MakeRvfTextStyleStr(TCustomRVData& Data, int StyleNo) {
    TRVStyle* style = Data.GetRVStyle();
    // Negative numbers name no entry in the style list, so they go out as numbers even when names
    // are asked for.
    if (StyleNo < 0 || !style || !(Data.GetRVFOptions() & rvfoUseStyleNames)) return IntToStr(StyleNo);
    return RvfQuote(style->TextStyles().GetItem(StyleNo)->StyleName);
}

AnsiString MakeRvfParaStyleStr(TCustomRVData& Data, int ParaNo) {
    TRVStyle* style = Data.GetRVStyle();
    if (ParaNo < 0 || !style || !(Data.GetRVFOptions() & rvfoUseStyleNames)) return IntToStr(ParaNo);
    return RvfQuote(style->ParaStyles().GetItem(ParaNo)->StyleName);
}

AnsiString MakeRvfItemParaStr(TCustomRVData& Data, int ParaNo, bool ForceContinue) {
    return MakeRvfParaStyleStr(Data, ForceContinue ? -1 : ParaNo);
}

AnsiString EscapeLineBreaks(const AnsiString& S) {
    // A 0x01 already in the text would come back as CR after UnescapeLineBreaks, so it cannot be
    // let through.
    if (S.find_first_of(std::string_view("\x01\x02\0", 3)) != AnsiString::npos)
        throw EZoroZudoError(errRVFDocProp);
    AnsiString out = S;
    for (char& c : out)
        if (c == '\r')
            c = '\x01';
        else if (c == '\n')
            c = '\x02';
    return out;
}

AnsiString UnescapeLineBreaks(const AnsiString& S) {
    AnsiString out = S;
    for (char& c : out)
        if (c == '\x01')
            c = '\r';
        else if (c == '\x02')
            c = '\n';
    return out;
}

// ---------------------------------------------------------------- layout block

void TRVLayoutInfo::CopyFrom(const TRVLayoutInfo& Source) {
    // Copies field by field: a field added to the class needs a line here as well.
    WasRead = Source.WasRead;
    LeftMargin = Source.LeftMargin, RightMargin = Source.RightMargin;
    TopMargin = Source.TopMargin, BottomMargin = Source.BottomMargin;
    MinTextWidth = Source.MinTextWidth, MaxTextWidth = Source.MaxTextWidth;
    BiDiMode = Source.BiDiMode;
    EndsInsidePara = Source.EndsInsidePara, StartsInsidePara = Source.StartsInsidePara;
    ContinuedListNo = Source.ContinuedListNo, ContinuedListLevel = Source.ContinuedListLevel;
}

AnsiString TRVLayoutInfo::SaveToBytes(bool NoMargins) const {
    bool continuation = StartsInsidePara || EndsInsidePara;
    AnsiString block;
    PutInt32(block, NoMargins ? 1 : 0);
    // The length of what follows: six 4-byte numbers and one byte make 25, four more numbers make
    // 16. A full block states 41 and takes 49 bytes with its two leading numbers.
    PutInt32(block, (NoMargins ? 0 : 25) + (continuation ? 16 : 0));
    if (!NoMargins) {
        for (int32_t v : {LeftMargin, RightMargin, TopMargin, BottomMargin, MinTextWidth, MaxTextWidth})
            PutInt32(block, v);
        block += char(BiDiMode);
    }
    if (continuation)
        for (int32_t v : {StartsInsidePara, EndsInsidePara, ContinuedListNo, ContinuedListLevel})
            PutInt32(block, v);
    return block;
}

void TRVLayoutInfo::SaveToStream(TStream& Stream, bool WithSize, bool NoMargins) const {
    AnsiString block = SaveToBytes(NoMargins);
    if (WithSize) {
        AnsiString size;
        // The size leaves out its own four bytes.
        PutInt32(size, int32_t(block.size()));
        WriteRvfString(Stream, size);
    }
    WriteRvfString(Stream, block);
}

void TRVLayoutInfo::LoadFromBytes(std::string_view Bytes) {
    std::size_t pos = 0;
    int32_t noMargins = GetInt32(Bytes, pos);
    int64_t left = GetInt32(Bytes, pos);
    if (left < 0) throw EZoroZudoError(errRVFDocProp);
    if (noMargins == 0) {
        if (left < 25 || Bytes.size() - pos < 25) throw EZoroZudoError(errRVFDocProp);
        for (int32_t* v :
             {&LeftMargin, &RightMargin, &TopMargin, &BottomMargin, &MinTextWidth, &MaxTextWidth})
            *v = GetInt32(Bytes, pos);
        auto bidi = uint8_t(Bytes[pos++]);
        // An unknown direction byte becomes 0 instead of failing the load.
        BiDiMode = TRVBiDiMode(bidi <= rvbdRightToLeft ? bidi : 0);
        left -= 25;
    }
    // The stated length and the bytes at hand must both allow the second part; otherwise its four
    // fields keep their values. Bytes after it are ignored.
    if (left > 15 && Bytes.size() - pos >= 16) {
        StartsInsidePara = GetInt32(Bytes, pos);
        EndsInsidePara = GetInt32(Bytes, pos);
        ContinuedListNo = GetInt32(Bytes, pos);
        ContinuedListLevel = GetInt32(Bytes, pos);
    }
    WasRead = true;
}
