// The growable text buffers the string tree's exports build their texts in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace VTPrivate {

// Text of character C in one block that grows by Step characters at a time.
// The block always keeps at least one character free; a new line first asks
// for more than NewLineRoom free.
template <class C, std::size_t Step, std::size_t NewLineRoom> class TTextBuffer {
public:
    TTextBuffer() = default;
    ~TTextBuffer();
    TTextBuffer(const TTextBuffer&) = delete;
    TTextBuffer& operator=(const TTextBuffer&) = delete;

    void Append(std::basic_string_view<C> Text);
    void AppendNewLine();
    std::basic_string<C> AsString() const { return {FBlock, FUsed}; }

    const C* Start() const { return FBlock; }
    const C* Position() const { return FBlock + FUsed; }
    const C* End() const { return FBlock + FSize; }

private:
    std::size_t Room() const { return FSize - FUsed; }
    // Adds Steps steps to the block.
    void Grow(std::size_t Steps);

    C* FBlock = nullptr;
    std::size_t FUsed = 0;
    std::size_t FSize = 0;
    // Characters of memory held; the block grows into it.
    std::size_t FReserved = 0;
};

extern template class TTextBuffer<char, 4096, 2>;
extern template class TTextBuffer<char16_t, 4096, 4>;

} // namespace VTPrivate

// An 8-bit text growing by 4096 bytes; a new line is CR LF.
class TBufferedString : public TObject {
public:
    void AppendText(std::string_view S) { FBuffer.Append(S); }
    void AppendNewLine() { FBuffer.AppendNewLine(); }
    AnsiString AsString() const { return FBuffer.AsString(); }

    // All nil until something is appended.
    const char* BufferStart() const { return FBuffer.Start(); }
    const char* BufferPosition() const { return FBuffer.Position(); }
    const char* BufferEnd() const { return FBuffer.End(); }

private:
    VTPrivate::TTextBuffer<char, 4096, 2> FBuffer;
};

// A UTF-16 text growing by 4096 characters; a new line is CR LF.
class TWideBufferedString : public TObject {
public:
    void AppendText(std::u16string_view S) { FBuffer.Append(S); }
    void AppendNewLine() { FBuffer.AppendNewLine(); }
    WideString AsString() const { return FBuffer.AsString(); }

    // All nil until something is appended.
    const char16_t* BufferStart() const { return FBuffer.Start(); }
    const char16_t* BufferPosition() const { return FBuffer.Position(); }
    const char16_t* BufferEnd() const { return FBuffer.End(); }

private:
    VTPrivate::TTextBuffer<char16_t, 4096, 4> FBuffer;
};
