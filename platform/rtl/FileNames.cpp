// Converting file names between the program's code page and the system's
// UTF-8, the refusal of a name the program could not name again, whole
// regular files read without waiting on a pipe or a device, and the new
// files saves are written into.
#include "platform/rtl/FileNames.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/rtl/ScopeGuard.h"

std::string SystemFileName(const AnsiString& Name) {
    return AnsiToUtf8(Name);
}

bool TryProgramFileName(std::string_view SystemName, AnsiString& Name) {
    // Bytes that are no UTF-8 decode to U+FFFD, which CP1251 lacks too.
    const WideString wide = Utf8ToWide(SystemName);
    AnsiString out;
    out.reserve(wide.size());
    for (char16_t c : wide) {
        const int b = UnicodeToCp1251(c);
        if (b < 0) return false;
        out += char(b);
    }
    Name = std::move(out);
    return true;
}

AnsiString ShownFileName(std::string_view SystemName) {
    return Utf8ToAnsi(SystemName);
}

std::string ReadRegularFile(const AnsiString& FileName, int64_t MaxSize) {
    const int fd = ::open(SystemFileName(FileName).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw EReadError("Cannot open file \"" + FileName + "\": " + SysErrorMessage(errno));
    TScopeGuard close([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw EReadError("\"" + FileName + "\" is not a file that can be read");
    if (MaxSize >= 0 && st.st_size > MaxSize) throw EFileTooLarge("File \"" + FileName + "\" is too large");
    std::string bytes;
    bytes.reserve(std::size_t(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EReadError("Cannot read file \"" + FileName + "\": " + SysErrorMessage(errno));
        if (n == 0) return bytes;
        bytes.append(buffer, std::size_t(n));
        // A file that grew while it was read is held to the same limit.
        if (MaxSize >= 0 && int64_t(bytes.size()) > MaxSize)
            throw EFileTooLarge("File \"" + FileName + "\" is too large");
    }
}

void IgnoreFileSizeSignal() {
    static const bool ignored = [] {
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGXFSZ, &action, nullptr) == 0;
    }();
    (void)ignored;
}

int CreateSaveFile(std::string& Pattern, int SuffixLength, const std::string& Target) {
    const std::size_t suffix = SuffixLength < 0 ? 0 : std::size_t(SuffixLength);
    if (Pattern.size() < suffix + 6 || Pattern.compare(Pattern.size() - suffix - 6, 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    struct stat old {};
    const bool replacing = ::stat(Target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // mkstemp would make the file its owner's alone whatever the umask; the
    // system applies the umask (and the folder's default ACL) only to a
    // mode given at open.
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t seed = std::uint64_t(now.tv_nsec) ^ (std::uint64_t(now.tv_sec) << 30) ^
                         (std::uint64_t(::getpid()) << 12) ^ reinterpret_cast<std::uintptr_t>(&Pattern);
    const std::size_t at = Pattern.size() - suffix - 6;
    for (int attempt = 0; attempt < 10000; ++attempt) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        std::uint64_t bits = seed >> 16;
        for (std::size_t i = 0; i < 6; ++i, bits /= 62)
            Pattern[at + i] = Letters[bits % 62];
        const int fd =
            ::open(Pattern.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd >= 0 && replacing) ::fchmod(fd, old.st_mode & 07777);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

AnsiString UnnamableFileText(const AnsiString& Shown) {
    return "В имени «"_cp + Shown +
           "» есть знаки, которых нет в кодировке программы (Windows-1251; здесь они показаны знаком «?»): "
           "файл с таким именем программа не может ни записать, ни прочитать. Выберите имя файла и папку "
           "без этих знаков."_cp;
}

EFileNameError::EFileNameError(std::string_view SystemName)
    : Exception(UnnamableFileText(ShownFileName(SystemName))) {}
