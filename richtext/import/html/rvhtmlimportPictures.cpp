// Pictures of the HTML importer: loading a picture from a local file (or
// from the application), its displayed size, and the picture item.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/rtl/FileNames.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/import/html/rvhtmlimport_p.h"

namespace {

// Turns an image tag into a picture item, and supplies tables and cells with background pictures.
// LoadPicture asks the application first and then reads a local file, keeping what it read by path
// for the rest of the run. PictureTag loads the picture, works out the displayed size from the
// attributes and the picture's own sides, and adds the item with its link, paragraph and
// properties. A picture that cannot be read becomes a placeholder or nothing, as the caller
// chooses, and the import goes on.
std::unique_ptr<TRVGraphic> InvalidPicture() {
    return MakeInvalidPicture(20);
}

// "http:", "file:" and the like; a drive letter is not a scheme.
bool HasUrlScheme(const AnsiString& Path) {
    // At least two characters must precede the colon, the first of them a letter: "c:/a.png" is a
    // local path, "http:" and "data:" are schemes.
    std::size_t colon = Path.find(':');
    if (colon == AnsiString::npos || colon < 2) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = Path[i];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return false;
    }
    return true;
}

std::unique_ptr<TRVGraphic> ReadPictureFile(const AnsiString& Path) {
    // Devices and pipes could block or never end.
    std::error_code error;
    const std::string path = SystemFileName(Path);
    // The form with an error code reports a missing or unreachable path as false instead of
    // throwing.
    if (!std::filesystem::is_regular_file(path, error)) return nullptr;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return nullptr;
    std::streamoff size = file.tellg();
    // Opening at the end makes tellg the file size. A failed tellg gives -1 and is refused with
    // empty files; the upper limit is checked before memory is taken.
    if (size <= 0 || size > HtmlMaxPictureFile) return nullptr;
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) return nullptr;
    // Data that the reader rejects by an exception counts the same as a missing file, so one bad
    // picture does not stop the import.
    try {
        return RVReadGraphic(bytes.data(), bytes.size());
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

AnsiString THtmlImportRun::WithBasePath(const AnsiString& Path) const {
    // An absolute path is whole already.
    if (Path.find(':') != AnsiString::npos || (!Path.empty() && Path[0] == '/')) return Path;
    // The two are joined with nothing between them, so BasePath has to bring its own separator:
    // "img/" and "a.png" give "img/a.png".
    return I.BasePath + Path;
}

AnsiString THtmlImportRun::ResolvePath(const AnsiString& Path) const {
    // The option affects the paths and names that are stored in the document. Loading uses
    // WithBasePath whatever the option says.
    return (I.Options & rvhtmloBasePathLinks) ? WithBasePath(Path) : Path;
}

std::unique_ptr<TRVGraphic> THtmlImportRun::LoadPicture(const AnsiString& Source, int Width, int Height,
                                                        bool Substitute) {
    if (Source.empty()) return nullptr;
    std::unique_ptr<TRVGraphic> picture;
    // The application gets the source as written, and a picture it supplies bypasses the file
    // cache.
    if (I.OnImageRequired2) I.OnImageRequired2(&I, Source, Width, Height, picture);
    if (!picture) {
        AnsiString path = Trim(Source);
        path = WithBasePath(path);
        // A failed load leaves an empty entry, so a file used many times is tried once, though
        // each use still warns.
        auto [file, added] = FPictureFiles.try_emplace(path);
        // Only local files: a document never makes the program fetch anything.
        if (added && !HasUrlScheme(path)) file->second = ReadPictureFile(path);
        // The caller takes ownership of its picture, so it gets a copy and the cached one stays
        // for later uses.
        if (file->second) picture = file->second->Clone();
        if (!picture) Warn("picture not loaded: " + path);
    }
    if (!picture && Substitute) picture = InvalidPicture();
    return picture;
}

void THtmlImportRun::PictureTag() {
    // Text read so far must be in the document before the picture, or the two would change places.
    Flush();
    const std::vector<AnsiString>& attrs = Parser.Attributes;
    AnsiString src = HtmlAttribute(attrs, "src");
    std::unique_ptr<TRVGraphic> picture = LoadPicture(src, HtmlNumber(HtmlAttribute(attrs, "width"), 0),
                                                      HtmlNumber(HtmlAttribute(attrs, "height"), 0), true);
    if (!picture) return;
    const int pw = picture->Width(), ph = picture->Height();
    // A size written into a page never asks for a larger picture than any read.
    int w = -1, h = -1;
    if (HasHtmlAttribute(attrs, "width"))
        w = std::min(HtmlNumber(HtmlAttribute(attrs, "width"), pw), RVMaxPictureSide);
    if (HasHtmlAttribute(attrs, "height"))
        h = std::min(HtmlNumber(HtmlAttribute(attrs, "height"), ph), RVMaxPictureSide);
    // One given side sets the other by the picture's proportions: 200 by 100 with height 50 gets
    // width 100. With neither given both stay -1 and no size is stored.
    if (h > 0 && w <= 0 && ph > 0) w = std::min(int(std::lround(double(pw) * h / ph)), RVMaxPictureSide);
    if (w > 0 && h <= 0 && pw > 0) h = std::min(int(std::lround(double(ph) * w / pw)), RVMaxPictureSide);
    if (!CurData) return;

    AnsiString name = (I.Options & rvhtmloImgSrcToImageName) ? ResolvePath(src) : AnsiString();
    int styleNo = rvsPicture;
    TRVTag tag = 0;
    if (LinkOpen) {
        AnsiString text;
        int style = rvsHotPicture;
        tag = LinkTag(style, text);
        // The hyperlink handler may choose another item style. A negative one is kept; a text
        // style number cannot make a picture, so it falls back to rvsHotPicture.
        styleNo = style < 0 ? style : rvsHotPicture;
    }
    std::unique_ptr<TCustomRVItemInfo> item = CreateItemForStyleNo(styleNo, CurData);
    auto* graphic = dynamic_cast<TRVGraphicItemInfo*>(item.get());
    // A handler's style may create an item that is no picture; then nothing is added.
    if (!graphic) return;
    graphic->Image = std::move(picture);
    graphic->Tag = tag;
    // NextParaNo changes the paragraph state and may add a list marker to CurData, so it runs
    // after the last early return and before AddItem.
    graphic->ParaNo = NextParaNo();
    CurData->AddItem(name, std::move(item));
    // The item now belongs to the document, so its properties are set through its index.
    int last = CurData->ItemCount() - 1;
    if (w > 0) CurData->SetItemExtraIntProperty(last, rvepWidth, w);
    if (h > 0) CurData->SetItemExtraIntProperty(last, rvepHeight, h);
    CurData->SetItemExtraIntProperty(last, rvepSpacing, 0);
    CurData->SetItemExtraStrProperty(last, rvespAlt, HtmlAttribute(attrs, "alt"));
    CurData->SetItemExtraStrProperty(last, rvespFileName, ResolvePath(src));
}
