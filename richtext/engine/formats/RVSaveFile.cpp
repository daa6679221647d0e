// The temporary file beside a save's target, written through a buffer and
// renamed over the target once complete.
#include "richtext/engine/formats/RVSaveFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtl/FileNames.h"

namespace {

constexpr std::size_t BufferSize = 1 << 16;

[[noreturn]] void Fail(const char* What, const AnsiString& FileName, int Code) {
    throw ERVSaveFileError(What + FileName + ": " + SysErrorMessage(Code), Code);
}

} // namespace

TRVSaveFileStream::TRVSaveFileStream(const AnsiString& FileName)
    : FFileName(FileName), FSystemName(SystemFileName(FileName)) {
    IgnoreFileSizeSignal();
    struct stat existing;
    const bool exists = ::stat(FSystemName.c_str(), &existing) == 0;
    // Said before anything is written: no folder takes such a name.
    if (!exists && errno == ENAMETOOLONG) Fail("Cannot create file ", FileName, ENAMETOOLONG);
    if (exists && S_ISDIR(existing.st_mode)) Fail("Cannot write file ", FileName, EISDIR);
    // Renaming over a protected file would replace it all the same. For root
    // access() allows everything: the owner's write bit decides as well. A
    // disk mounted read-only is no protection of the file's own.
    if (exists && ::access(FSystemName.c_str(), W_OK) != 0 && errno == EROFS)
        Fail("Cannot write file ", FileName, EROFS);
    if (exists && (!(existing.st_mode & S_IWUSR) || ::access(FSystemName.c_str(), W_OK) != 0))
        throw ERVSaveFileError("File " + FileName + " is read-only", 0, true);
    const std::size_t slash = FSystemName.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : FSystemName.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? FSystemName : FSystemName.substr(slash + 1);
    std::string pattern = folder + "." + name + ".XXXXXX";
    // A replaced file keeps its permissions; a new one gets those the
    // user's umask allows.
    FHandle = CreateSaveFile(pattern, 0, FSystemName);
    if (FHandle < 0) Fail("Cannot create file ", FileName, errno);
    FTempName = pattern;
    FReplacing = exists;
    FBuffer.reserve(BufferSize);
}

TRVSaveFileStream::~TRVSaveFileStream() {
    if (FHandle >= 0) {
        RemoveSaveFile(FTempName);
        ::close(FHandle);
    }
}

int64_t TRVSaveFileStream::Read(void*, int64_t) {
    return 0;
}

void TRVSaveFileStream::Flush() {
    std::size_t done = 0;
    while (done < FBuffer.size()) {
        ssize_t n = ::write(FHandle, FBuffer.data() + done, FBuffer.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail("Cannot write file ", FFileName, n < 0 ? errno : ENOSPC);
        done += std::size_t(n);
    }
    FBuffer.clear();
}

int64_t TRVSaveFileStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0 || FHandle < 0) return 0;
    auto* bytes = static_cast<const char*>(Buffer);
    if (FBuffer.size() + std::size_t(Count) > BufferSize) Flush();
    if (std::size_t(Count) >= BufferSize) {
        FBuffer.assign(bytes, bytes + Count);
        Flush();
    } else {
        FBuffer.insert(FBuffer.end(), bytes, bytes + Count);
    }
    FPosition += Count;
    return Count;
}

int64_t TRVSaveFileStream::Seek(int64_t Offset, int Origin) {
    // The file is written straight on: going back would leave what a
    // writer means to patch unpatched, so it is refused.
    const int64_t target = Origin == soBeginning ? Offset : FPosition + Offset;
    if (target != FPosition) throw EWriteError("Cannot seek in file " + FFileName);
    return FPosition;
}

void TRVSaveFileStream::SetSize(int64_t) {
    throw EWriteError("Cannot resize file " + FFileName);
}

void TRVSaveFileStream::Commit() {
    if (FHandle < 0) throw EWriteError("Cannot write file " + FFileName);
    Flush();
    if (::fsync(FHandle) != 0) Fail("Cannot write file ", FFileName, errno);
    // Renamed while its lock is held: closed first, the file would be free
    // for another save of the target to take for a killed one's.
    if (const int error = RenameSaveFile(FHandle, FTempName, FSystemName))
        Fail("Cannot write file ", FFileName, error);
    const int handle = FHandle;
    FHandle = -1;
    ::close(handle);
    // The rename itself reaches the disk with the folder.
    const std::size_t slash = FSystemName.rfind('/');
    int folder = ::open(slash == std::string::npos ? "." : FSystemName.substr(0, slash + 1).c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}
