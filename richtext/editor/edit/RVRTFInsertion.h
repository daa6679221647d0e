// The RTF reader as the editing data reaches it: declared here, below the
// editor, and implemented beside the reader, which lies above the editor.
// A program that wants RTF pasted installs the maker once at start-up.
#pragma once

#include <functional>
#include <memory>

#include "richtext/engine/formats/rvf/RVRvfReader.h"

class TStream;

class TRVRTFInsertion {
public:
    virtual ~TRVRTFInsertion() = default;
    // Reads the RTF of Stream (from its position) into Data at Index: the
    // first item goes through Place, the rest directly after it. On return
    // Index is the first item placed (-1 none), Count the items after it and
    // FullReformat what the placing asked for. The reader's code, 0 for
    // success; what went in before a failure stays.
    virtual int ReadAtIndex(TStream& Stream, TCustomRVData& Data, int& Index, const TRVPlaceFirstItem& Place,
                            int& Count, bool& FullReformat) = 0;
    // Pictures and relative links of the next reads are taken from here.
    virtual void SetBasePath(const AnsiString& Path) = 0;
    // The code the last read left (8: the insertion raised).
    virtual int ErrorCode() const = 0;
    virtual void SetErrorCode(int Code) = 0;
    // Percent of the read done, when the reader tells it.
    std::function<void(int Stage, int PercentDone)> OnProgress;
};

using TRVRTFInsertionMaker = std::function<std::unique_ptr<TRVRTFInsertion>()>;
// Installs the maker (nil removes it); answers the one before.
TRVRTFInsertionMaker SetRTFInsertionMaker(TRVRTFInsertionMaker Maker);
// A new reader object, or nil when none is installed.
std::unique_ptr<TRVRTFInsertion> MakeRTFInsertion();
