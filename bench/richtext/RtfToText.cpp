// A command that reads an RTF file into a document and writes the
// document's text as UTF-8: the RTF reader as a whole command, beside the
// peers its benchmark runs.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool WriteAll(const std::string& Bytes) {
    std::size_t done = 0;
    while (done < Bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, Bytes.data() + done, Bytes.size() - done);
        if (n < 0) return false;
        done += std::size_t(n);
    }
    return true;
}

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
    // The document and its text live until the process ends: freeing a
    // million items one by one only to exit costs a tenth of the command.
    auto* read = new TRVRTFReadResult(ReadRtfDocument(bytes));
    auto* text = new TRVMemoryStream;
    if (!read->Document->SaveTextStream("", *text, 80, false, false, true, false)) ::_exit(1);
    const auto* units = reinterpret_cast<const char16_t*>(text->Memory());
    if (!WriteAll(WideToUtf8(std::u16string_view(units, std::size_t(text->Size() / 2))))) ::_exit(1);
    ::_exit(read->Code == rtf_ec_OK ? 0 : 1);
}
