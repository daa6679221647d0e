// The output stream of the writers' file saves: bytes go to a temporary
// file beside the target, which replaces the target only when the whole
// save succeeded, so a failed save keeps the old file, and a target the
// user may not write is not replaced at all.
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/Streams.h"

// A file save that failed: the system's error number, or none when the
// target was a file the user may not write (ReadOnly).
class ERVSaveFileError : public EWriteError {
public:
    ERVSaveFileError(const AnsiString& Msg, int ACode, bool AReadOnly = false)
        : EWriteError(Msg), Code(ACode), ReadOnly(AReadOnly) {}
    int Code;
    bool ReadOnly;
};

class TRVSaveFileStream : public TStream {
public:
    // Raises ERVSaveFileError when the target may not be written or the
    // temporary file cannot be made.
    explicit TRVSaveFileStream(const AnsiString& FileName);
    // Without Commit the temporary file is removed.
    ~TRVSaveFileStream() override;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    // Only the current position and the end can be asked for; any other
    // place raises EWriteError.
    int64_t Seek(int64_t Offset, int Origin) override;
    void SetSize(int64_t NewSize) override;

    // Writes what is buffered, then puts the file in the target's place;
    // raises ERVSaveFileError on failure (the target is left as it was).
    void Commit();
    // A file stood under the target's name when the save began: a failed
    // save leaves that file, not nothing.
    bool Replacing() const { return FReplacing; }

private:
    void Flush();
    AnsiString FFileName;
    // The target and the temporary file as the system names them.
    std::string FSystemName;
    std::string FTempName;
    int FHandle = -1;
    bool FReplacing = false;
    int64_t FPosition = 0;
    std::vector<char> FBuffer;
};
