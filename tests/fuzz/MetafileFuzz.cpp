// Fuzz target of the metafile reader and player: whatever the bytes, a
// metafile read is sound by its checker, tells from its records alone
// whether its bitmaps are packed, and playing it on a bitmap and on a PDF
// page draws inside the destination and leaves each canvas's clip, origin
// and tools as they were; anything else is refused as invalid.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/canvas/Metafile.h"
#include "platform/canvas/PdfCanvas.h"
#include "platform/canvas/PdfDocument.h"

namespace {

[[noreturn]] void Broken(const char* Rule, const AnsiString& Detail = AnsiString()) {
    std::fprintf(stderr, "metafile: %s %s\n", Rule, Detail.c_str());
    std::abort();
}

// Plays the picture into a part of Canvas and checks what it left behind.
void PlayChecked(const TMetafile& Metafile, TCanvas& Canvas, TPictureKeep* Keep = nullptr) {
    Canvas.IntersectClipRect(Rect(1, 1, 63, 47));
    const std::optional<TRect> clip = Canvas.ClipRect();
    const TPoint origin = Canvas.Origin();
    Canvas.Font()->SetName("Arial");
    Canvas.Pen()->SetColor(clBlack);
    Canvas.Brush()->SetColor(clWhite);
    Metafile.Play(Canvas, Rect(4, 2, 60, 44), Keep);
    if (Canvas.ClipRect() != clip || Canvas.Origin() != origin) Broken("the canvas's clip or origin changed");
    if (Canvas.Font()->Name() != "Arial" || Canvas.Pen()->Color() != clBlack ||
        Canvas.Brush()->Color() != clWhite || Canvas.Brush()->Style() != TBrushStyle::bsSolid)
        Broken("the canvas's tools changed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::shared_ptr<const TMetafile> metafile;
    try {
        metafile = TMetafile::Read(Data, Size);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    if (!metafile) Broken("nothing read and nothing refused");
    const AnsiString faults = CheckMetafileInvariants(*metafile);
    if (!faults.empty()) Broken("unsound:", faults);
    if (metafile->Width() <= 0 || metafile->Height() <= 0) Broken("a picture without a size");
    // A metafile read again from what it keeps is the same picture.
    std::shared_ptr<const TMetafile> again =
        TMetafile::Read(metafile->Data().data(), metafile->Data().size());
    if (again->Records().size() != metafile->Records().size() || again->MMWidth() != metafile->MMWidth())
        Broken("the kept file reads as another picture");
    // Whether its bitmaps are packed is asked of its records alone, and a
    // Windows metafile's never are.
    if (metafile->PacksBitmaps() && !metafile->Enhanced()) Broken("a Windows metafile's bitmaps packed");
    // Played twice with what it makes kept in a store of a small budget:
    // the second play draws the same, and when the store refused nothing
    // it decodes and bands nothing.
    TPictureKeep keep(TPictureStore(int64_t(8) << 20));
    const uint64_t refused = PictureStoreWork().Refused;
    TBitmap bitmap(64, 48);
    PlayChecked(*metafile, *bitmap.Canvas(), &keep);
    const bool allKept = PictureStoreWork().Refused == refused;
    const TMetafileWork first = MetafileWork();
    TBitmap second(64, 48);
    PlayChecked(*metafile, *second.Canvas(), &keep);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            if (second.Pixel(x, y) != bitmap.Pixel(x, y)) Broken("the second play drew another picture");
    if (allKept && (MetafileWork().BitmapsDecoded != first.BitmapsDecoded ||
                    MetafileWork().ClipBands != first.ClipBands))
        Broken("what was kept was made again");
    if (keep.Store().Held() > keep.Store().Budget()) Broken("the store holds past its budget");
    // Outside the destination the bitmap stays as it was made: white.
    for (int x = 0; x < 64; ++x)
        if (bitmap.Pixel(x, 0) != clWhite || bitmap.Pixel(x, 47) != clWhite) Broken("drawn outside its box");
    // Nothing of the file is kept: the writer's own checks are what count.
    TPdfDocument document(0);
    document.Open("/dev/null");
    TPdfCanvas pdf(72);
    pdf.BeginDocument(&document, 64, 48);
    PlayChecked(*metafile, pdf);
    pdf.EndDocument();
    document.Finish(u"");
    // A Windows metafile with its size given from outside reads too.
    if (!metafile->Enhanced()) {
        const std::size_t body = metafile->BodyOffset();
        TMetafile::ReadWindows(metafile->Data().data() + body, metafile->Data().size() - body, mmAnisotropic,
                               1000, 500);
    }
    return 0;
}
