// The picture files an HTML export writes beside its file: JPEG for every
// picture, each written whole before it takes its name.
#include "richtext/engine/document/CRVData.h"
#include "richtext/engine/formats/RVSaveFile.h"
#include "richtext/engine/items/RVGraphic.h"

namespace {

constexpr int JpegQuality = 90;

std::size_t LastSeparator(const AnsiString& Name) {
    return Name.find_last_of("/\\");
}

} // namespace

// Forwards the request to the outermost document, so a picture inside a nested document is offered
// there too. At the root nothing is changed: Location and DoDefault keep what the caller put in
// them.
void TCustomRVData::DoSaveImage2(const TRVGraphic& Graphic, TRVSaveFormat SaveFormat, const AnsiString& Path,
                                 const AnsiString& ImagePrefix, int& ImageSaveNo, AnsiString& Location,
                                 bool& DoDefault) {
    TCustomRVData* root = GetOuterRootData();
    if (root != this)
        root->DoSaveImage2(Graphic, SaveFormat, Path, ImagePrefix, ImageSaveNo, Location, DoDefault);
}

// A location from DoSaveImage2 counts only if doDefault was cleared as well; otherwise
// DefaultSaveImage writes the file. That method takes the prefix before the path, the reverse of
// this one, and since both are strings a swap would still compile.
AnsiString TCustomRVData::SaveImage(TRVSaveFormat SaveFormat, const AnsiString& Path,
                                    const AnsiString& ImagesPrefix, int& ImageSaveNo, bool OverrideFiles,
                                    TColor BackColor, const TRVGraphic& Graphic) {
    AnsiString location;
    bool doDefault = true;
    DoSaveImage2(Graphic, SaveFormat, Path, ImagesPrefix, ImageSaveNo, location, doDefault);
    if (!doDefault) return location;
    return DefaultSaveImage(SaveFormat, ImagesPrefix, Path, ImageSaveNo, OverrideFiles, BackColor, Graphic);
}

AnsiString TCustomRVData::DefaultSaveImage(TRVSaveFormat SaveFormat, const AnsiString& ImagesPrefix,
                                           const AnsiString& Path, int& ImageCounter, bool ReuseWritable,
                                           TColor BackColor, const TRVGraphic& Graphic) {
    bool html = SaveFormat == rvsfHTML;
    AnsiString fileName;
    GetNextFileName(ImagesPrefix, Path, html ? ".jpg" : ".bmp", ImageCounter, ReuseWritable, fileName);
    // The returned location is the directory part of the prefix plus the bare file name. With
    // prefix "img/p" and a file name ending in "/p3.jpg" the result is "img/p3.jpg"; a prefix
    // without a separator gives "p3.jpg" alone.
    std::size_t prefixEnd = LastSeparator(ImagesPrefix);
    std::size_t nameStart = LastSeparator(fileName);
    AnsiString location =
        (prefixEnd == AnsiString::npos ? AnsiString() : ImagesPrefix.substr(0, prefixEnd + 1)) +
        (nameStart == AnsiString::npos ? fileName : fileName.substr(nameStart + 1));
    TRVSaveFileStream file(fileName);
    // A picture that is already JPEG is copied as it stands, since compressing it again would lose
    // quality.
    if (html && dynamic_cast<const TRVJpegImage*>(&Graphic)) {
        Graphic.SaveToStream(file);
    } else {
        // Transparent pixels take the colour the picture stands on.
        std::unique_ptr<TRVBitmapImage> bitmap = Graphic.ToBitmapOn(BackColor);
        if (html) {
            TRVJpegImage jpeg;
            jpeg.CompressFrom(*bitmap, JpegQuality);
            jpeg.SaveToStream(file);
        } else {
            bitmap->SaveToStream(file);
        }
    }
    // Reached only when the writing above did not throw, so a failed save is not committed.
    file.Commit();
    return location;
}
