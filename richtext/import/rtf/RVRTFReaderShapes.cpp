// Drawing shapes: their groups and instructions, a text frame's words read
// as the document's text, a picture frame's own picture, and the picture
// drawn of a rectangle, an oval, a line or a text box that comes without
// one, as some word processors write their drawings.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/canvas/Graphics.h"
#include "richtext/engine/text/RVCodePages.h"
#include "richtext/import/rtf/RVRTFKeywords.h"
#include "richtext/import/rtf/RVRTFReader.h"

namespace {

// Shape types of the drawing format that are drawn here.
constexpr int ShapeRectangle = 1;
constexpr int ShapeRoundRectangle = 2;
constexpr int ShapeEllipse = 3;
constexpr int ShapeLine = 20;
constexpr int ShapePictureFrame = 75;
constexpr int ShapeTextBox = 202;

constexpr int EmuPerPixelAt96 = 9525;
// Beyond these a file asks more than a drawing holds.
constexpr std::size_t MaxShapeProperties = 256;
constexpr std::size_t MaxShapeText = 4096;
// Shapes inside shapes (groups, frames) nest a few deep; a deeper one is
// counted as not shown and its instructions are passed over.
constexpr std::size_t MaxOpenShapes = 64;
// A large page's width or height at a screen's resolution, and the pixels
// of a few ordinary pages (a letter page is under a million) for all shapes
// of a document: a hundred bytes of instructions never ask megabytes each,
// nor seconds to draw them all.
constexpr int MaxShapeSide = 2000;
constexpr int64_t MaxShapePixels = int64_t(1) << 22;

const WideString* Find(const std::vector<std::pair<AnsiString, WideString>>& Properties, const char* Name) {
    for (auto it = Properties.rbegin(); it != Properties.rend(); ++it)
        if (it->first == Name) return &it->second;
    return nullptr;
}

int Number(const std::vector<std::pair<AnsiString, WideString>>& Properties, const char* Name, int Default) {
    const WideString* value = Find(Properties, Name);
    if (!value || value->empty()) return Default;
    std::string digits;
    for (char16_t c : *value) {
        if (c > 127 || digits.size() > 12) return Default;
        digits += char(c);
    }
    char* end = nullptr;
    const long long n = std::strtoll(digits.c_str(), &end, 10);
    if (end == digits.c_str() || *end) return Default;
    return int(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
}

// The drawing format's colours are COLORREF values; other forms (scheme
// and system colours) take the default.
TColor Colour(const std::vector<std::pair<AnsiString, WideString>>& Properties, const char* Name,
              TColor Default) {
    const int value = Number(Properties, Name, -1);
    return value < 0 || value > 0xFFFFFF ? Default : TColor(value);
}

// Lines of Text, broken at its line ends and where a word would pass Width.
std::vector<WideString> WrappedLines(TCanvas& Canvas, const WideString& Text, int Width) {
    std::vector<WideString> lines;
    WideString line, word;
    auto flushWord = [&] {
        WideString joined = line.empty() ? word : line + u" " + word;
        if (!line.empty() && Canvas.TextExtent(joined).cx > Width) {
            lines.push_back(line);
            line = word;
        } else {
            line = joined;
        }
        word.clear();
    };
    for (char16_t c : Text) {
        if (c == u'\n' || c == u'\r') {
            if (!word.empty()) flushWord();
            lines.push_back(line);
            line.clear();
        } else if (c == u' ' || c == u'\t') {
            if (!word.empty()) flushWord();
        } else {
            word += c;
        }
    }
    if (!word.empty()) flushWord();
    if (!line.empty()) lines.push_back(line);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

} // namespace

std::optional<TRVRTFErrorCode> TRVRTFReader::ShapeDestination(int Index, int) {
    TRVRTFReaderState& st = FState;
    switch (Index) {
    case idestShape:
    case idestShapeGroup:
        // Its result, if any, is read where it stands: the shape is drawn
        // at its end only when no picture came for it.
        if (FShapes.size() >= MaxOpenShapes) {
            ++FUnshownShapes;
            break;
        }
        FShapes.push_back({});
        FShapes.back().Depth = FDepth;
        FShapes.back().Group = Index == idestShapeGroup;
        break;
    case idestShapeResult:
        // What the shape shows to readers that do not draw it, unless
        // something of it is shown already (its frame's words, its group's
        // shapes). A result outside a shape's group is text.
        if (!FShapes.empty() && FShapes.back().Depth == FDepth - 1) {
            if (FShapes.back().Shown)
                st.Destination = rtfd_Skip;
            else
                FShapes.back().InResult = true;
        }
        break;
    case idestShapeInstance:
        // Only right inside a shape's own group.
        st.Destination =
            FShapes.empty() || FShapes.back().Depth != FDepth - 1 ? rtfd_Skip : rtfd_ShapeInstance;
        break;
    case idestShapeName:
        st.Destination = st.Destination == rtfd_ShapeInstance ? rtfd_ShapeName : rtfd_Skip;
        FShapeName.clear();
        break;
    case idestShapeValue:
        st.Destination = st.Destination == rtfd_ShapeInstance ? rtfd_ShapeValue : rtfd_Skip;
        FShapeValue.clear();
        break;
    case idestShapeText: {
        if (st.Destination != rtfd_ShapeInstance || FShapes.empty()) {
            st.Destination = rtfd_Skip;
            break;
        }
        TOpenShape& shape = FShapes.back();
        const int type = shape.Group ? -1 : Number(shape.Properties, "shapeType", -1);
        if (type == ShapeTextBox && shape.TextDepth < 0) return StartFrameText();
        if (type == ShapePictureFrame) {
            // A picture frame shows its own picture; its text repeats it (as
            // an object whose result it is) or is passed over, as other word
            // processors pass it over. A frame whose own picture has not come
            // shows its text's pictures in its place.
            if (shape.Picture) {
                st.Destination = rtfd_Skip;
                break;
            }
            shape.PictureText = true;
        }
        // Pictures in the text are the text's, not the shape's.
        shape.TextDepth = FDepth;
        st.Destination = rtfd_ShapeText;
        break;
    }
    default:
        return std::nullopt;
    }
    return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::ShapeChar(uint8_t Ch) {
    if (FShapes.empty()) return rtf_ec_OK;
    switch (FState.Destination) {
    case rtfd_ShapeName:
        AppendLimited(FShapeName, char(Ch));
        break;
    case rtfd_ShapeValue:
        if (Ch >= 32) ShapeUnicode(RVCodePageToWide(FCodePage, AnsiString(1, char(Ch))).front());
        break;
    case rtfd_ShapeText:
        if (Ch == 10 || Ch == 13)
            ShapeUnicode(u'\n');
        else if (Ch >= 32 || Ch == 9)
            ShapeUnicode(RVCodePageToWide(FCodePage, AnsiString(1, char(Ch))).front());
        break;
    default:
        break;
    }
    return rtf_ec_OK;
}

void TRVRTFReader::ShapeUnicode(char16_t Unit) {
    if (FShapes.empty()) return;
    WideString& text = FState.Destination == rtfd_ShapeText ? FShapes.back().Text : FShapeValue;
    if (text.size() < MaxShapeText) text += Unit;
}

void TRVRTFReader::ShapeProperty(int Index, int Param) {
    if (FShapes.empty() || FState.Destination != rtfd_ShapeInstance) return;
    TOpenShape& shape = FShapes.back();
    shape.HasBox = true;
    switch (Index) {
    case ipropShapeLeft:
        shape.Left = Param;
        break;
    case ipropShapeTop:
        shape.Top = Param;
        break;
    case ipropShapeRight:
        shape.Right = Param;
        break;
    case ipropShapeBottom:
        shape.Bottom = Param;
        break;
    default:
        break;
    }
}

void TRVRTFReader::EndShapeValue() {
    if (FShapes.empty() || FShapeName.empty()) return;
    std::vector<std::pair<AnsiString, WideString>>& properties = FShapes.back().Properties;
    if (properties.size() < MaxShapeProperties) properties.emplace_back(FShapeName, FShapeValue);
    FShapeName.clear();
    FShapeValue.clear();
}

void TRVRTFReader::MarkShapesShown() {
    for (TOpenShape& shape : FShapes)
        if (shape.TextDepth < 0 || shape.PictureText) {
            shape.Shown = true;
            shape.ResultShown |= shape.InResult;
        }
}

// A text frame's words are the document's: read as its paragraphs where
// the frame stands, pictures and all, so that they are shown, copied and
// saved as text. Its line is drawn as their border.
TRVRTFErrorCode TRVRTFReader::StartFrameText() {
    // What stands before the frame in its paragraph stays there, and the
    // box of a frame around it ends above it.
    if (TRVRTFErrorCode r = EmitPending(true, true); r) return r;
    const bool begun = FNextPosition != rtf_ts_NewPara || ParagraphGoesOn();
    StartOwnParagraphs();
    if (TOpenShape* outer = FrameBeingRead()) EndFrameBox(*outer);
    MarkShapesShown();
    TOpenShape& frame = FShapes.back();
    frame.TextRead = true;
    frame.ParagraphBegun = begun;
    frame.TextDepth = FDepth;
    frame.InNote = FState.InFootnote;
    const auto& p = frame.Properties;
    if (Number(p, "fLine", 1) != 0) {
        // Lengths of the drawing format are EMUs, 635 a twip; a line under a
        // pixel is a hairline, and the text keeps the frame's insets from it.
        constexpr int EmuPerTwip = 635;
        const int width = std::max(Number(p, "lineWidth", EmuPerPixelAt96), 0) / EmuPerTwip;
        TRVRTFParaBorder& border = frame.Border.emplace();
        const char* insets[] = {"dxTextLeft", "dyTextTop", "dxTextRight", "dyTextBottom"};
        const int defaultInsets[] = {91440, 45720, 91440, 45720};
        for (int side = rtf_side_Left; side <= rtf_side_Bottom; ++side) {
            TRVRTFBorderSide& s = border.Sides[std::size_t(side)];
            s.Type = width < 15 ? 7 : 1;
            s.Width = std::min(width, 750);
            s.Color = Colour(p, "lineColor", clBlack);
            s.Space = std::clamp(Number(p, insets[side], defaultInsets[side]) / EmuPerTwip, 0, 1440);
        }
    }
    // Its paragraphs lie in the document (or cell) the frame stands in,
    // as a note's do, until its text describes a table of its own.
    frame.OuterTableLevel = FTableLevel;
    FTableLevel = 0;
    FState.Destination = rtfd_Normal;
    FNextPosition = rtf_ts_NewPara;
    FFrameEndedParagraph = false;
    return rtf_ec_OK;
}

TRVRTFReader::TOpenShape* TRVRTFReader::FrameBeingRead() {
    for (auto shape = FShapes.rbegin(); shape != FShapes.rend(); ++shape)
        if (shape->TextRead && shape->TextDepth >= 0) return &*shape;
    return nullptr;
}

// The frame's paragraphs, not those of its tables' cells or of its notes,
// stand one under another in one box: each takes the frame's left and right
// sides, the first its top, and the last, once known, its bottom. Where a
// side has no line, the paragraph's spacing lies within the box, so that the
// sides run on down the paragraphs. A table of the frame's text stands in
// the box as its paragraphs do (FrameTableBox); a paragraph with a border
// of its own keeps it and stands between boxes.
void TRVRTFReader::FrameParagraphBorder() {
    TOpenShape* frame = FrameBeingRead();
    if (!frame || !frame->Border) return;
    const TRVRTFParaProperties& para = FState.Para();
    // The paragraphs of the frame's own tables' cells lie inside its box,
    // which runs on round the table (without tables they are the box's).
    if (para.InTable && FState.InFootnote == frame->InNote && OnTable) {
        if (para.FrameLine) {
            TRVRTFParaProperties& edit = FState.EditPara();
            edit.Border.reset();
            edit.FrameLine = false;
        }
        return;
    }
    const bool own = para.HasBorders() && !para.FrameLine;
    if (own || FState.InFootnote != frame->InNote) {
        if (para.FrameLine) {
            TRVRTFParaProperties& edit = FState.EditPara();
            edit.Border.reset();
            edit.FrameLine = false;
        }
        if (FState.InFootnote == frame->InNote) EndFrameBox(*frame);
        return;
    }
    TRVRTFParaBorder wanted = *frame->Border;
    auto spacing = [](int32_t Space) { return TRVRTFBorderSide{0, 0, clNone, std::clamp(Space, 0, 32767)}; };
    if (frame->BoxParagraphEnded) wanted.Sides[rtf_side_Top] = spacing(para.SpaceBefore);
    wanted.Sides[rtf_side_Bottom] = spacing(para.SpaceAfter);
    frame->BoxOpen = true;
    if (para.FrameLine && para.Border == wanted) return;
    TRVRTFParaProperties& edit = FState.EditPara();
    edit.Border = wanted;
    edit.FrameLine = true;
}

void TRVRTFReader::EndFrameBox(TOpenShape& Frame) {
    if (!Frame.BoxOpen) return;
    Frame.BoxOpen = Frame.BoxParagraphEnded = false;
    if (OnFrameBoxEnd) OnFrameBoxEnd(this, Frame.Border->Sides[rtf_side_Bottom]);
}

std::optional<TRVRTFParaBorder> TRVRTFReader::FrameTableBox() {
    TOpenShape* frame = FrameBeingRead();
    if (!frame || !frame->Border || !OnTable || FTableLevel != 1 || FState.InFootnote != frame->InNote)
        return {};
    TRVRTFParaBorder box = *frame->Border;
    // The table keeps its own space above and below: the box's insets lie
    // round the paragraphs.
    if (frame->BoxOpen) box.Sides[rtf_side_Top] = {};
    box.Sides[rtf_side_Bottom] = {};
    return box;
}

TRVRTFErrorCode TRVRTFReader::EndShapeText() {
    TOpenShape& shape = FShapes.back();
    if (!shape.TextRead) {
        shape.TextDepth = -1;
        return rtf_ec_OK;
    }
    if (TRVRTFErrorCode r = EmitPending(false, false); r) return r;
    // Its tables end inside its box.
    EndFrameTables(shape);
    EndFrameBox(shape);
    shape.TextDepth = -1;
    // What follows the frame in its paragraph starts one of its own.
    FNextPosition = rtf_ts_NewPara;
    FFrameEndedParagraph = true;
    FFrameParagraphBegun = shape.ParagraphBegun;
    return rtf_ec_OK;
}

bool TRVRTFReader::InFrameText() {
    // In a table's cell the place a paragraph gives is the table's, which
    // stays where it is.
    if (FState.Para().Positioned && !FState.Para().InTable) return true;
    const TOpenShape* frame = FrameBeingRead();
    return frame && FState.InFootnote == frame->InNote;
}

bool TRVRTFReader::InFrameOutsideTables() {
    const TOpenShape* frame = FrameBeingRead();
    return frame && FState.InFootnote == frame->InNote && FTableLevel == 0;
}

bool TRVRTFReader::FrameIgnoresTableMarks() {
    TOpenShape* frame = FrameBeingRead();
    if (!frame || FState.InFootnote != frame->InNote) return false;
    // A table may describe its row after its cells: the marks are the
    // frame's tables' when a cell or a row of its text ends later on.
    if (frame->LastCellEnd == -2) frame->LastCellEnd = LastCellEndAhead(FDepth - frame->TextDepth);
    return InputOffset() >= frame->LastCellEnd;
}

void TRVRTFReader::EndFrameTables(TOpenShape& Frame) {
    for (; FTableLevel > 0; --FTableLevel)
        FireTable(rvf_tbl_TableForcedEnd);
    FTableLevel = Frame.OuterTableLevel;
}

TRVRTFReader::TShapeSizing TRVRTFReader::ShapeSize(int64_t& Width, int64_t& Height) const {
    // A shape of a group is placed in the group's own coordinates, which
    // span the group's box; groups nest.
    double w = 1, h = 1;
    for (std::size_t i = FShapes.size(); i-- > 0;) {
        const TOpenShape& shape = FShapes[i];
        if (shape.HasBox) {
            // Groups a few deep, each spanning billions of its group's units,
            // pass any double, and a box of no width then makes that no number.
            const double width = w * std::abs(double(shape.Right) - shape.Left);
            const double height = h * std::abs(double(shape.Bottom) - shape.Top);
            if (!std::isfinite(width) || !std::isfinite(height)) return TShapeSizing::NoNumber;
            Width = std::llround(std::min(width, 1e9));
            Height = std::llround(std::min(height, 1e9));
            return TShapeSizing::Sized;
        }
        const auto& p = shape.Properties;
        if (i == 0 || !FShapes[i - 1].Group || !Find(p, "relRight") || !Find(p, "relBottom"))
            return TShapeSizing::Unsized;
        const auto& group = FShapes[i - 1].Properties;
        const double spanX = double(Number(group, "groupRight", 20000)) - Number(group, "groupLeft", 0);
        const double spanY = double(Number(group, "groupBottom", 20000)) - Number(group, "groupTop", 0);
        if (spanX == 0 || spanY == 0) return TShapeSizing::Unsized;
        w *= std::abs(double(Number(p, "relRight", 0)) - Number(p, "relLeft", 0)) / std::abs(spanX);
        h *= std::abs(double(Number(p, "relBottom", 0)) - Number(p, "relTop", 0)) / std::abs(spanY);
    }
    return TShapeSizing::Unsized;
}

TRVRTFErrorCode TRVRTFReader::EndShape() {
    int64_t width = 0, height = 0;
    const TShapeSizing sizing = ShapeSize(width, height);
    const bool sized = sizing == TShapeSizing::Sized;
    TOpenShape shape = std::move(FShapes.back());
    FShapes.pop_back();
    // A picture of the whole shape in its result stands for what is inside.
    int unshown = shape.ResultShown ? 0 : shape.UnshownChildren;
    if (!shape.Shown) {
        bool shown = false;
        if (shape.Group) {
            // A group shows as its shapes; one of none read is not shown.
            shown = shape.Children > 0;
        } else if (sizing != TShapeSizing::NoNumber) {
            // A box larger than the document's page, either way round, is no
            // box a page shows: a frame shows its picture at the picture's
            // own size, and a shape is counted, not drawn at any cost.
            const TRVRTFDocProperties& doc = FState.Doc();
            int64_t page = std::max(doc.PaperWidth, doc.PaperHeight);
            if (page <= 0) page = TRVRTFDocProperties().PaperHeight;
            const bool onPage = sized && width <= page && height <= page;
            if (!onPage) width = height = 0;
            TRVRTFErrorCode r = rtf_ec_OK;
            if (Number(shape.Properties, "shapeType", -1) == ShapePictureFrame)
                r = ShowFramedPicture(std::move(shape.Picture), width, height, shown);
            else if (onPage || !sized)
                r = DrawShape(shape, width, height, shown);
            if (r) return r;
        }
        unshown += !shown;
    }
    if (FShapes.empty()) {
        FUnshownShapes += unshown;
    } else {
        ++FShapes.back().Children;
        FShapes.back().UnshownChildren += unshown;
    }
    return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::DrawShape(const TOpenShape& Shape, int64_t Width, int64_t Height, bool& Shown) {
    Shown = false;
    const auto& p = Shape.Properties;
    const int type = Number(p, "shapeType", -1);
    const int dpi = PixelsPerInch > 0 ? PixelsPerInch : 96;
    auto pixels = [dpi](int64_t Twips) {
        return int(std::clamp<int64_t>(Twips * dpi / 1440, 0, MaxShapeSide));
    };
    const int lineWidth =
        Number(p, "fLine", 1)
            ? int(std::clamp<int64_t>(
                  int64_t(Number(p, "lineWidth", EmuPerPixelAt96)) * dpi / 96 / EmuPerPixelAt96, 1, 50))
            : 0;
    int width = pixels(Width);
    int height = pixels(Height);
    const bool line = type == ShapeLine;
    // A line along an edge has no extent across it but its own width.
    if (line) {
        width = std::max(width, lineWidth);
        height = std::max(height, lineWidth);
    }
    const bool known = type == ShapeRectangle || type == ShapeRoundRectangle || type == ShapeEllipse ||
                       line || type == ShapeTextBox;
    if (!known || width < 1 || height < 1 || FShapePixels + int64_t(width) * height > MaxShapePixels)
        return rtf_ec_OK;
    FShapePixels += int64_t(width) * height;
    TBitmap bitmap(width, height);
    TCanvas& canvas = *bitmap.Canvas();
    canvas.Brush()->SetColor(clWhite);
    canvas.FillRect({0, 0, width, height});
    const TColor lineColour = Colour(p, "lineColor", clBlack);
    canvas.Pen()->SetColor(lineColour);
    canvas.Pen()->SetWidth(std::max(lineWidth, 1));
    canvas.Pen()->SetStyle(lineWidth > 0 ? TPenStyle::psSolid : TPenStyle::psClear);
    if (line) {
        const bool flipH = Number(p, "fFlipH", 0) != 0, flipV = Number(p, "fFlipV", 0) != 0;
        const int half = lineWidth / 2;
        int x0 = flipH ? width - 1 - half : half, x1 = flipH ? half : width - 1 - half;
        int y0 = flipV ? height - 1 - half : half, y1 = flipV ? half : height - 1 - half;
        canvas.MoveTo(x0, y0);
        // One past the end, which a line leaves out.
        auto sign = [](int D) { return D > 0 ? 1 : D < 0 ? -1 : 0; };
        canvas.LineTo(x1 + sign(x1 - x0), y1 + sign(y1 - y0));
    } else {
        const bool filled = Number(p, "fFilled", 1) != 0 && Number(p, "fillType", 0) == 0;
        canvas.Brush()->SetColor(Colour(p, "fillColor", clWhite));
        canvas.Brush()->SetStyle(filled ? TBrushStyle::bsSolid : TBrushStyle::bsClear);
        const int half = lineWidth / 2;
        const int l = half, t = half, r = width - (lineWidth + 1) / 2 + 1,
                  b = height - (lineWidth + 1) / 2 + 1;
        if (type == ShapeEllipse)
            canvas.Ellipse(l, t, r, b);
        else if (type == ShapeRoundRectangle)
            canvas.RoundRect(l, t, r, b, std::min(width, height) / 3, std::min(width, height) / 3);
        else
            canvas.Rectangle(l, t, r, b);
        // The shape's text: a text box's own, or the words set on it.
        WideString text = Shape.Text;
        if (text.empty())
            if (const WideString* words = Find(p, "gtextUNICODE")) text = *words;
        if (!text.empty()) {
            canvas.Brush()->SetStyle(TBrushStyle::bsClear);
            canvas.Font()->SetName("Arial");
            canvas.Font()->SetColor(clBlack);
            canvas.Font()->SetHeight(-std::max(8, std::min(height / 3, 16 * dpi / 96)));
            const int margin = lineWidth + 4;
            const std::vector<WideString> lines = WrappedLines(canvas, text, std::max(width - 2 * margin, 1));
            const int lineHeight = canvas.TextHeight(WideString(u"Ag"));
            int y = (height - lineHeight * int(lines.size())) / 2;
            for (const WideString& l : lines) {
                canvas.TextOut((width - canvas.TextExtent(l).cx) / 2, y, l);
                y += lineHeight;
            }
        }
    }
    // Kept compressed: a shape is mostly one colour, and its pixels would
    // be megabytes in memory and in every copy written of the document.
    TRVBitmapImage drawn;
    drawn.AssignFromCanvasBitmap(bitmap);
    auto picture = std::make_unique<TRVPngImage>();
    picture->CompressFrom(drawn);
    std::unique_ptr<TRVGraphic> graphic = std::move(picture);
    if (TRVRTFErrorCode r = EmitPending(true, true); r) return r;
    if (TRVRTFErrorCode r = OfferPicture(nullptr, graphic, AnsiString(), Shown); r) return r;
    if (Shown) FNextPosition = rtf_ts_ContinuePara;
    return rtf_ec_OK;
}

// A picture frame shows its own picture where it is anchored, as large as
// its box (twips); a frame without a box shows it at the picture's size.
TRVRTFErrorCode TRVRTFReader::ShowFramedPicture(std::unique_ptr<TRVRTFPicture> Picture, int64_t Width,
                                                int64_t Height, bool& Shown) {
    // The picture of an INCLUDEPICTURE field stands for the frame of its result.
    Shown = FFieldPictureInserted;
    if (Shown) return rtf_ec_OK;
    std::unique_ptr<TRVGraphic> graphic;
    if (Picture) {
        try {
            graphic = LoadPicture(*Picture);
            if (graphic && RVAfterImportGraphicHook) RVAfterImportGraphicHook(*graphic);
        } catch (const std::exception&) {
            graphic.reset();
        }
        Picture->Data.clear();
        Picture->Data.shrink_to_fit();
    }
    // A frame with no picture to show is told, as a shape not drawn.
    if (!graphic) return rtf_ec_OK;
    const int dpi = PixelsPerInch > 0 ? PixelsPerInch : 96;
    auto pixels = [dpi](int64_t Twips) {
        return int(std::clamp<int64_t>(std::llround(double(Twips) * dpi / 1440), 0, RVMaxPictureSide));
    };
    if (pixels(Width) >= 1 && pixels(Height) >= 1) {
        Picture->PixelWidth = pixels(Width);
        Picture->PixelHeight = pixels(Height);
        Picture->ScaleX = Picture->ScaleY = 100;
    }
    if (TRVRTFErrorCode r = EmitPending(true, true); r) return r;
    if (TRVRTFErrorCode r = OfferPicture(Picture.get(), graphic, AnsiString(), Shown); r) return r;
    if (Shown) FNextPosition = rtf_ts_ContinuePara;
    return rtf_ec_OK;
}
