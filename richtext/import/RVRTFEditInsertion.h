// The RTF reader behind the editor's RTF insertion: the reader's import
// options serve as an editor's RTF reader properties.
#pragma once

#include "richtext/editor/edit/RVRTFInsertion.h"
#include "richtext/import/rtf/RVRTFReaderProperties.h"

class TRVRTFEditInsertion : public TRVRTFInsertion {
public:
    int ReadAtIndex(TStream& Stream, TCustomRVData& Data, int& Index, const TRVPlaceFirstItem& Place,
                    int& Count, bool& FullReformat) override;
    void SetBasePath(const AnsiString& Path) override { Properties.BasePath = Path; }
    int ErrorCode() const override { return int(Properties.ErrorCode); }
    void SetErrorCode(int Code) override { Properties.ErrorCode = TRVRTFErrorCode(Code); }

    TRVRTFReaderProperties Properties;
};

// Makes every editor insert RTF through the reader; the program calls it
// once at start-up.
void RegisterRTFInsertion();
