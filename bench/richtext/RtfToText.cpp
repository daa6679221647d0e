// A command that reads an RTF file into a document and writes the
// document's text as UTF-8: the RTF reader as a whole command, beside the
// peers its benchmark runs.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "richtext/import/rtf/RVRTFImport.h"

namespace {

// The file's bytes mapped, not copied: a 10 MB copy costs as much in page
// faults as in copying.
std::string_view MapFile(const char* Name) {
    const int fd = ::open(Name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    void* bytes = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        bytes = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (bytes == MAP_FAILED) return st.st_size == 0 ? std::string_view("", 0) : std::string_view();
    ::madvise(bytes, std::size_t(st.st_size), MADV_SEQUENTIAL);
    return {static_cast<const char*>(bytes), std::size_t(st.st_size)};
}

bool WriteAll(const char* Bytes, std::size_t Count) {
    while (Count > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, Bytes, Count);
        if (n < 0) return false;
        Bytes += n;
        Count -= std::size_t(n);
    }
    return true;
}

// The document's UTF-16 text turned into UTF-8 as it is written and sent
// out in blocks: the whole text is never held twice over, nor grown in
// memory first. A surrogate pair split between two writes, or a unit
// between two, waits for its other half; unpaired surrogates become
// U+FFFD, as WideToUtf8 makes them.
class TUtf8Output : public TStream {
public:
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* Buffer, int64_t Count) override {
        if (Count <= 0) return 0;
        const auto* bytes = static_cast<const uint8_t*>(Buffer);
        int64_t i = 0;
        if (FHasOddByte) {
            if (FUsed + 6 > sizeof FBlock) Flush();
            FHasOddByte = false;
            Unit(char16_t(FOddByte | bytes[i++] << 8));
        }
        while (i + 1 < Count) {
            // A slice whose units fit the block at three bytes each (a pair
            // takes four for two), so that no unit checks for room.
            const int64_t room = int64_t(sizeof FBlock - FUsed) / 3 - 2;
            if (room <= 0) {
                Flush();
                continue;
            }
            const int64_t end = i + 2 * std::min(room, (Count - i) / 2);
            // Letters of one or two bytes, nearly all there is, go through a
            // local pointer: stores through the block's chars would make
            // the compiler read the member count back at every one.
            char* out = FBlock + FUsed;
            for (; i < end; i += 2) {
                const auto u = char16_t(bytes[i] | bytes[i + 1] << 8);
                if (u < 0x80 && !FHighSurrogate) {
                    *out++ = char(u);
                } else if (u < 0x800 && !FHighSurrogate) {
                    out[0] = char(0xC0 | (u >> 6));
                    out[1] = char(0x80 | (u & 0x3F));
                    out += 2;
                } else {
                    FUsed = std::size_t(out - FBlock);
                    Unit(u);
                    out = FBlock + FUsed;
                }
            }
            FUsed = std::size_t(out - FBlock);
        }
        if (i < Count) {
            FOddByte = bytes[i];
            FHasOddByte = true;
        }
        FWritten += Count;
        return Count;
    }
    int64_t Seek(int64_t, int) override { return FWritten; }
    void SetSize(int64_t) override {}
    int64_t Size() override { return FWritten; }
    // Sends what is left; false when the output failed.
    bool Finish() {
        if (FUsed + 3 > sizeof FBlock) Flush();
        if (FHighSurrogate) Put(0xFFFD);
        FHighSurrogate = 0;
        Flush();
        return FOk;
    }

private:
    void Unit(char16_t U) {
        if (U < 0x80 && !FHighSurrogate) {
            FBlock[FUsed++] = char(U);
            return;
        }
        if (FHighSurrogate) {
            if (U >= 0xDC00 && U <= 0xDFFF) {
                Put(0x10000 + ((char32_t(FHighSurrogate) - 0xD800) << 10) + (U - 0xDC00));
                FHighSurrogate = 0;
                return;
            }
            Put(0xFFFD);
            FHighSurrogate = 0;
        }
        if (U >= 0xD800 && U <= 0xDBFF)
            FHighSurrogate = U;
        else
            Put(U >= 0xDC00 && U <= 0xDFFF ? 0xFFFD : char32_t(U));
    }
    void Put(char32_t C) {
        char* out = FBlock + FUsed;
        if (C < 0x80) {
            out[0] = char(C);
            FUsed += 1;
        } else if (C < 0x800) {
            out[0] = char(0xC0 | (C >> 6));
            out[1] = char(0x80 | (C & 0x3F));
            FUsed += 2;
        } else if (C < 0x10000) {
            out[0] = char(0xE0 | (C >> 12));
            out[1] = char(0x80 | ((C >> 6) & 0x3F));
            out[2] = char(0x80 | (C & 0x3F));
            FUsed += 3;
        } else {
            out[0] = char(0xF0 | (C >> 18));
            out[1] = char(0x80 | ((C >> 12) & 0x3F));
            out[2] = char(0x80 | ((C >> 6) & 0x3F));
            out[3] = char(0x80 | (C & 0x3F));
            FUsed += 4;
        }
    }
    void Flush() {
        if (FOk && FUsed > 0) FOk = WriteAll(FBlock, FUsed);
        FUsed = 0;
    }

    char FBlock[1 << 16];
    std::size_t FUsed = 0;
    int64_t FWritten = 0;
    char16_t FHighSurrogate = 0;
    uint8_t FOddByte = 0;
    bool FHasOddByte = false;
    bool FOk = true;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.rtf>\n", argv[0]);
        return 2;
    }
    const std::string_view bytes = MapFile(argv[1]);
    if (!bytes.data()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    // The document lives until the process ends: freeing a million items
    // one by one only to exit costs a tenth of the command.
    auto* read = new TRVRTFReadResult(ReadRtfDocument(bytes));
    auto* out = new TUtf8Output;
    if (!read->Document->SaveTextStream("", *out, 80, false, false, true, false) || !out->Finish())
        ::_exit(1);
    ::_exit(read->Code == rtf_ec_OK ? 0 : 1);
}
