// Reading a saved RTF file back into text through the engine.
#include "RtfText.h"

#include <fstream>
#include <set>
#include <sstream>

#include "platform/rtl/FileNames.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/import/rtf/RVRTFImport.h"

namespace {
// Reads the file in binary mode, so that no line end is translated, and gives its bytes to the RTF
// reader as one string. A file that cannot be opened gives an empty string here and no error of
// its own, so the callers below go by the result's code and document.
TRVRTFReadResult ReadRtfFile(const AnsiString& FileName) {
    std::ifstream in(SystemFileName(FileName), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return ReadRtfDocument(bytes.str());
}
} // namespace

std::vector<std::pair<int, int>> RtfFilePictureSizes(const AnsiString& FileName) {
    std::vector<std::pair<int, int>> sizes;
    TRVRTFReadResult read = ReadRtfFile(FileName);
    if (read.Code != rtf_ec_OK || !read.Document) return sizes;
    TCustomRVData& data = *read.Document;
    // Items that are no graphics, or graphics without a picture, add nothing: an index into the
    // result counts pictures, not document items.
    for (int i = 0; i < data.ItemCount(); ++i)
        if (auto* item = dynamic_cast<TRVGraphicItemInfo*>(&data.LiveItem(i)); item && item->GetGraphic())
            sizes.emplace_back(item->GetGraphic()->Width(), item->GetGraphic()->Height());
    return sizes;
}

std::vector<std::size_t> RtfFilePictureColours(const AnsiString& FileName) {
    std::vector<std::size_t> counts;
    TRVRTFReadResult read = ReadRtfFile(FileName);
    if (read.Code != rtf_ec_OK || !read.Document) return counts;
    TCustomRVData& data = *read.Document;
    for (int i = 0; i < data.ItemCount(); ++i)
        if (auto* item = dynamic_cast<TRVGraphicItemInfo*>(&data.LiveItem(i)); item && item->GetGraphic()) {
            // A graphic that gives no bitmap skips the loops and is counted with 0 colours, so
            // this list keeps the same length and order as the list of sizes.
            std::unique_ptr<TRVBitmapImage> bitmap = item->GetGraphic()->ToBitmap();
            std::set<TColor> colours;
            for (int y = 0; bitmap && y < bitmap->Height(); ++y)
                for (int x = 0; x < bitmap->Width(); ++x)
                    colours.insert(bitmap->Pixel(x, y));
            counts.push_back(colours.size());
        }
    return counts;
}

AnsiString RtfFileText(const AnsiString& FileName) {
    TRVRTFReadResult read = ReadRtfFile(FileName);
    if (read.Code != rtf_ec_OK || !read.Document) return "";
    TRVMemoryStream stream;
    read.Document->SaveTextStream("", stream, 80, false, true, false, false);
    // The length is passed along because the stream's bytes need not end with a zero.
    return AnsiString(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
}
