// The header: its properties, the column-edge hit test, the mouse state
// machine of resizing, dragging and clicking, hot tracking, springing and
// the header stream.
#include "controls/vtree/VirtualTreesHeader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "controls/vtree/VirtualTrees_p.h"
#include "platform/rtl/ScopeGuard.h"

namespace {

// Hover tracking looks at the cursor again after this many milliseconds.
constexpr unsigned HeaderTimerInterval = 50;
// The version the writer writes.
constexpr int32_t HeaderStreamVersion = 3;

// ---- The header stream's one reader ----

struct TColumnRecord {
    WideString Text;
    WideString Hint;
    int32_t Width = 0, MinWidth = 0, MaxWidth = 0;
    TVirtualTreeColumnStyle Style = vsText;
    int32_t ImageIndex = -1;
    TVTHeaderColumnLayout Layout = blGlyphLeft;
    int32_t Margin = 4, Spacing = 4;
    TBiDiMode BiDiMode = bdLeftToRight;
    TVTColumnOptions Options;
    int32_t Tag = 0;
    TAlignment Alignment = taLeftJustify;
    TColor Color = clWindow;
    // False for streams below version 1, which carry neither value. LoadFromStream then leaves the
    // new column's own tag and alignment alone instead of writing the defaults above.
    bool HasTagAndAlignment = false;
    bool HasColor = false;
};

// The whole stream is decoded into this record before the header is touched, so a stream that
// fails halfway leaves the header as it was.
struct THeaderRecord {
    // Stays -1 for a stream without a version marker, which starts directly with its column count.
    int32_t Version = -1;
    std::vector<TColumnRecord> Columns;
    // Maps a position to a column index. After parsing it is either empty or holds each column
    // index exactly once.
    std::vector<TColumnIndex> Positions;
    int32_t AutoSizeIndex = 0;
    TColor Background = clBtnFace;
    uint32_t Height = 17;
    TVTHeaderOptions Options;
    TVTHeaderStyle Style = hsThickButtons;
    TVTHeaderFont Font;
    int32_t MainColumn = NoColumn, SortColumn = NoColumn;
    TSortDirection SortDirection = sdAscending;
};

[[noreturn]] void StreamError() {
    RaiseTreeError("Stream read error", 0);
}

// A cursor over bytes it doesn't own, so Data has to outlive the reader. FPos must not pass the
// end of the data: Remaining subtracts unsigned values and would wrap to a huge number, which
// would defeat the length checks.
class THeaderReader {
public:
    THeaderReader(const TVTBytes& Data, size_t Position) : FData(Data), FPos(Position) {
        if (FPos > FData.size()) StreamError();
    }
    size_t Position() const { return FPos; }
    size_t Remaining() const { return FData.size() - FPos; }

    // Reads four bytes, lowest first, whatever the byte order of the machine: 03 00 00 00 gives 3
    // and FF FF FF FF gives -1.
    int32_t Int() {
        if (Remaining() < 4) StreamError();
        uint32_t v = uint32_t(FData[FPos]) | uint32_t(FData[FPos + 1]) << 8 |
                     uint32_t(FData[FPos + 2]) << 16 | uint32_t(FData[FPos + 3]) << 24;
        FPos += 4;
        return int32_t(v);
    }
    // Takes back exactly one Int and checks nothing, so it may only follow a successful Int.
    void StepBack() { FPos -= 4; }
    // The low byte, which must name one of Count values.
    int Enum(int Count) {
        // The upper three bytes are ignored, so 0x0102 reads as 2. With a Count of 4 the values 0
        // to 3 pass and 4 raises, which makes the callers' casts to enum types valid.
        int v = Int() & 0xFF;
        if (v >= Count) StreamError();
        return v;
    }
    WideString Wide() {
        int32_t n = Int();
        // The length counts 16-bit units, not bytes. It is checked against the remaining data
        // before the string is allocated, and in 64 bits because doubling a large n would overflow
        // 32.
        if (n < 0 || uint64_t(n) * 2 > Remaining()) StreamError();
        WideString s(size_t(n), u'\0');
        for (int32_t i = 0; i < n; ++i, FPos += 2)
            s[size_t(i)] = char16_t(FData[FPos] | FData[FPos + 1] << 8);
        return s;
    }
    AnsiString Ansi() {
        int32_t n = Int();
        // Unlike in Wide, the length here is in bytes.
        if (n < 0 || uint64_t(n) > Remaining()) StreamError();
        AnsiString s(FData.begin() + std::ptrdiff_t(FPos), FData.begin() + std::ptrdiff_t(FPos) + n);
        FPos += size_t(n);
        return s;
    }

private:
    const TVTBytes& FData;
    size_t FPos;
};

// Brings the option bits of older streams to the present layout. Bits 4 to 6 of a stream below
// version 2 move up by one and bit 4 stays clear: 0x10 becomes 0x20 and 0x7F becomes 0xEF. Streams
// without a marker, with version -1, take this path too.
TVTColumnOptions ConvertColumnOptions(int32_t Raw, int32_t Version) {
    uint32_t bits = uint32_t(Raw);
    if (Version >= 3) return TVTColumnOptions::FromBits(uint16_t(bits & 0xFFFF));
    if (Version == 2) return TVTColumnOptions::FromBits(uint16_t(bits & 0xFF));
    // Before version 2 there was no parent-colour option at bit 4.
    return TVTColumnOptions::FromBits(uint16_t((bits & 0x0F) | (bits & 0x70) << 1));
}

// The order of the reads is the stream format and has to match the order of the writes in
// SaveToStream. The fields of later versions come last, so a shorter old record ends early without
// shifting anything.
TColumnRecord ReadColumn(THeaderReader& R, int32_t Version) {
    TColumnRecord c;
    c.Text = R.Wide();
    c.Hint = R.Wide();
    c.Width = R.Int();
    c.MinWidth = R.Int();
    c.MaxWidth = R.Int();
    c.Style = TVirtualTreeColumnStyle(R.Enum(2));
    c.ImageIndex = R.Int();
    c.Layout = TVTHeaderColumnLayout(R.Enum(4));
    c.Margin = R.Int();
    c.Spacing = R.Int();
    c.BiDiMode = TBiDiMode(R.Enum(4));
    c.Options = ConvertColumnOptions(R.Int(), Version);
    if (Version >= 1) {
        c.HasTagAndAlignment = true;
        c.Tag = R.Int();
        c.Alignment = TAlignment(R.Enum(3));
    }
    if (Version >= 2) {
        c.HasColor = true;
        c.Color = TColor(R.Int());
    }
    return c;
}

// Reads and checks a whole header stream; nothing is applied here.
THeaderRecord ParseHeaderStream(const TVTBytes& Data, size_t& Position) {
    // Works on its own copy of the position. Position is set only once everything has been read,
    // so a raised error leaves the caller's value where it was.
    THeaderReader r(Data, Position);
    THeaderRecord h;
    int32_t marker = r.Int();
    // A first value of zero or more is already the column count of a stream without a marker, so
    // it is put back and read again as the count. With a first value of 5, Version stays -1 and
    // five columns follow. A negative value is the marker, and the version comes next.
    if (marker >= 0)
        r.StepBack();
    else
        h.Version = r.Int();
    int32_t count = r.Int();
    // A count of zero or less means no columns, and then no position list is read either.
    if (count > 0) {
        // Two lengths, ten fields and the position entry are the least a column takes.
        constexpr uint64_t MinColumnBytes = 13 * 4;
        // Bounds the reservation below by the data really present: a count of 1000 needs at least
        // 52000 remaining bytes, otherwise the stream is refused before memory is taken for it.
        if (uint64_t(count) * MinColumnBytes > r.Remaining()) StreamError();
        h.Columns.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i)
            h.Columns.push_back(ReadColumn(r, h.Version));
        // Count entries, all in range and none repeated, make a full permutation. LoadFromStream
        // depends on that when it uses the entries as column indices and gives each column its
        // position.
        std::vector<bool> seen(size_t(count), false);
        for (int32_t p = 0; p < count; ++p) {
            int32_t index = r.Int();
            if (index < 0 || index >= count || seen[size_t(index)]) StreamError();
            seen[size_t(index)] = true;
            h.Positions.push_back(index);
        }
    }
    h.AutoSizeIndex = r.Int();
    h.Background = TColor(r.Int());
    h.Height = uint32_t(r.Int());
    h.Options = TVTHeaderOptions::FromBits(uint16_t(r.Int() & 0xFFFF));
    h.Style = TVTHeaderStyle(r.Enum(4));
    h.Font.Color = TColor(r.Int());
    h.Font.Height = r.Int();
    h.Font.Name = r.Ansi();
    h.Font.Pitch = uint8_t(r.Int() & 0x7F);
    h.Font.Style = uint8_t(r.Int() & 0xFF);
    // Older streams end before these three values. LoadFromStream tests the same version and then
    // leaves the header's main and sort columns as they are.
    if (h.Version >= 1) {
        h.MainColumn = r.Int();
        h.SortColumn = r.Int();
        h.SortDirection = TSortDirection(r.Enum(2));
    }
    Position = r.Position();
    return h;
}

// The counterpart of THeaderReader::Int. Shifting the unsigned copy writes negative values in
// two's complement, so -1 becomes four FF bytes.
void PutInt(TVTBytes& S, int32_t Value) {
    uint32_t v = uint32_t(Value);
    for (int i = 0; i < 4; ++i)
        S.push_back(uint8_t(v >> (8 * i)));
}

// The length goes out in 16-bit units, as THeaderReader::Wide expects, and each unit is written
// low byte first.
void PutWide(TVTBytes& S, const WideString& Text) {
    PutInt(S, int32_t(Text.size()));
    for (char16_t c : Text) {
        S.push_back(uint8_t(c & 0xFF));
        S.push_back(uint8_t(c >> 8));
    }
}

} // namespace

// ---- Construction and properties ---------------------------------------------------------

TVTHeader::TVTHeader(TBaseVirtualTree* AOwner) : FOwner(AOwner) {
    // Creates the column collection, which the other methods use without testing the pointer.
    ApplyColumnsClass();
}

TVirtualTreeColumnsClass TVTHeader::ColumnsClass() const {
    return TVirtualTreeColumnsClass::Of<TVirtualTreeColumns>();
}

// Keeps a collection that already is of the wanted class. Otherwise a new one is made and takes
// over the old contents before the move destroys the old collection, so pointers to the former
// collection or its columns don't survive the call.
void TVTHeader::ApplyColumnsClass() {
    const TVirtualTreeColumnsClass columns = ColumnsClass();
    if (FColumns && columns.IsClassOf(*FColumns)) return;
    std::unique_ptr<TVirtualTreeColumns> made = columns.Create(this);
    if (FColumns) made->Assign(FColumns.get());
    FColumns = std::move(made);
}

void TVTHeader::ChangeScale(int M, int D) {
    // The size in points, as the font's size scales.
    constexpr int PointsPerInch = 72, PixelsPerInch = 96;
    // A negative font height becomes a positive size in whole points, is scaled, and is turned
    // back. Scaling by 2/1 takes a height of -12 to 9 points, then 18 points, then -24.
    const int size = MulDiv(-MulDiv(FFont.Height, PointsPerInch, PixelsPerInch), M, D);
    FFont.Height = -MulDiv(size, PixelsPerInch, PointsPerInch);
    RepaintHeader();
}

TVTHeader::~TVTHeader() = default;

// Copies the contents. The header keeps its own collection, and the caller keeps Value.
void TVTHeader::SetColumns(TVirtualTreeColumns* Value) {
    FColumns->Assign(Value);
}

// The stored index can outlive the columns, so an empty header reports NoColumn whatever the field
// holds.
TColumnIndex TVTHeader::MainColumn() const {
    return HasColumns() ? FMainColumn : NoColumn;
}

void TVTHeader::SetAutoSizeIndex(TColumnIndex Value) {
    if (Value == FAutoSizeIndex) return;
    FAutoSizeIndex = Value;
    if (FOptions.Contains(hoAutoResize)) FColumns->FitAutoSizeColumn(false);
}

void TVTHeader::SetBackground(TColor Value) {
    if (Value == FBackground) return;
    FBackground = Value;
    RepaintHeader();
}

void TVTHeader::SetFont(const TVTHeaderFont& Value) {
    // Cleared before the comparison, so that setting even an equal font detaches the header from
    // the tree's font.
    FParentFont = false;
    if (Value == FFont) return;
    FFont = Value;
    RepaintHeader();
}

void TVTHeader::SetHeight(uint32_t Value) {
    if (Value == FHeight) return;
    FHeight = Value;
    if (!FOwner->IsLoading() && !FStates.Contains(hsLoading)) RecomputeHeaderFrame();
}

void TVTHeader::SetImages(TCustomImageList* Value) {
    if (Value == FImages) return;
    // The old list is kept because FollowImageList needs both lists after the field has been
    // overwritten.
    TCustomImageList* old = FImages;
    FImages = Value;
    FOwner->FollowImageList(FOwner->FHeaderImageChangeLink, old, Value);
    if (!FOwner->IsLoading()) RepaintHeader();
}

void TVTHeader::SetMainColumn(TColumnIndex Value) {
    // While the tree loads, the value is stored unchecked, since clamping against columns that are
    // not yet there would lose it.
    if (FOwner->IsLoading()) {
        FMainColumn = Value;
        return;
    }
    // Out-of-range values are pulled in rather than refused: with three columns 7 becomes 2 and -1
    // becomes 0.
    Value = HasColumns() ? std::clamp(Value, 0, FColumns->Count() - 1) : NoColumn;
    if (Value == FMainColumn) return;
    FMainColumn = Value;
    // During a header stream load the index is set, but the tree is not told of the change and its
    // focused column stays.
    if (FStates.Contains(hsLoading)) return;
    FOwner->MainColumnChanged();
    // Without extended focus the focused column follows the main column.
    if (!FOwner->TreeOptions()->SelectionOptions().Contains(toExtendedFocus)) FOwner->FFocusedColumn = Value;
    FOwner->InvalidateView();
}

void TVTHeader::SetOptions(TVTHeaderOptions Value) {
    const TVTHeaderOptions old = FOptions;
    FOptions = Value;
    // Runs even while loading and without a window, because column widths depend on hoAutoResize.
    // FOptions already holds the new set when the columns are fitted. Repaints and the frame wait
    // for the test below.
    if (old.Contains(hoAutoResize) != Value.Contains(hoAutoResize) && HasColumns()) {
        FColumns->FitAutoSizeColumn(false);
        if (FOwner->HandleAllocated()) {
            FOwner->UpdateHorizontalScrollBar(false);
            if (Value.Contains(hoAutoResize)) FOwner->InvalidateView();
        }
    }
    if (FOwner->IsLoading() || FStates.Contains(hsLoading) || !FOwner->HandleAllocated()) return;
    if (old.Contains(hoVisible) != Value.Contains(hoVisible)) RecomputeHeaderFrame();
    RepaintHeader();
    FOwner->InvalidateView();
}

void TVTHeader::SetParentFont(bool Value) {
    if (Value == FParentFont) return;
    FParentFont = Value;
    ParentFontChanged();
}

// Takes colour, height, name and style from the tree's font but keeps the header's own pitch. Does
// nothing once SetFont has detached the header.
void TVTHeader::ParentFontChanged() {
    if (!FParentFont) return;
    const TFont* tree = FOwner->Font();
    TVTHeaderFont font{tree->Color(), tree->Height(), tree->Name(), FFont.Pitch, uint8_t(tree->Style())};
    if (font == FFont) return;
    FFont = font;
    RepaintHeader();
}

void TVTHeader::SetSortColumn(TColumnIndex Value) {
    if (FOwner->IsLoading()) {
        FSortColumn = Value;
        return;
    }
    // NoColumn is a legal value here and the lower bound, unlike in SetMainColumn. With three
    // columns 5 becomes 2.
    Value = std::clamp(Value, NoColumn, FColumns->Count() - 1);
    if (Value == FSortColumn) return;
    if (FSortColumn >= 0) RepaintColumn(FSortColumn);
    FSortColumn = Value;
    if (FSortColumn >= 0) RepaintColumn(FSortColumn);
    ApplySortToTree();
}

void TVTHeader::SetSortDirection(TSortDirection Value) {
    if (Value == FSortDirection) return;
    FSortDirection = Value;
    RepaintHeader();
    ApplySortToTree();
}

// Both sort setters end here. The tree is sorted only with toAutoSort set, outside an update block
// and outside a header stream load, where column and direction arrive one after the other and
// would otherwise sort twice.
void TVTHeader::ApplySortToTree() {
    if (FOwner->TreeOptions()->AutoOptions().Contains(toAutoSort) && FOwner->FUpdateCount == 0 &&
        !FStates.Contains(hsLoading))
        FOwner->SortTree(FSortColumn, FSortDirection, true);
}

void TVTHeader::SetStyle(TVTHeaderStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    if (!FOwner->IsLoading()) RepaintHeader();
}

void TVTHeader::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TVTHeader*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    SetAutoSizeIndex(source->FAutoSizeIndex);
    SetBackground(source->FBackground);
    // The columns must come before the main and sort columns, since those setters clamp against
    // this header's own column count.
    SetColumns(source->FColumns.get());
    SetFont(source->FFont);
    SetHeight(source->FHeight);
    SetImages(source->FImages);
    SetMainColumn(source->MainColumn());
    SetOptions(source->FOptions);
    // Must follow SetFont, which clears the flag. If the source follows its parent font, this
    // header then takes the font of its own tree over the one just copied.
    SetParentFont(source->FParentFont);
    SetPopupMenu(source->FPopupMenu);
    SetSortColumn(source->FSortColumn);
    SetSortDirection(source->FSortDirection);
    SetStyle(source->FStyle);
}

// ---- Geometry and repaints ---------------------------------------------------------------

bool TVTHeader::PointInHeader(TPoint P) const {
    // P is in client coordinates, where the header lies above the client area at negative y. A
    // hidden header gives an empty rectangle, so no point is inside it.
    TRect r = FOwner->HeaderRectInClient();
    return !r.IsEmpty() && r.Contains(P);
}

void TVTHeader::RepaintHeader(TColumnIndex Column, bool ToBorder) {
    if (!FOptions.Contains(hoVisible) || !FOwner->HandleAllocated()) return;
    // An index that names no column, such as NoColumn, repaints the whole header. RepaintColumn
    // filters out negative indices first, so it doesn't cause this by accident.
    if (!FColumns->IsValidIndex(Column)) {
        FOwner->FView->RepaintHeader(nullptr);
        return;
    }
    const TVirtualTreeColumn* column = FColumns->GetItem(Column);
    TRect r = column->HeaderRect();
    // Fixed columns don't scroll with the view, so only the others are shifted by the horizontal
    // offset.
    if (!column->FOptions.Contains(coFixed)) {
        r.Left -= FOwner->EffectiveOffsetX();
        r.Right -= FOwner->EffectiveOffsetX();
    }
    if (FOwner->UseRightToLeftAlignment()) {
        int shift = FOwner->ComputeRTLOffset(false);
        r.Left += shift;
        r.Right += shift;
    }
    // Extends the area from the column to the border on the side of the columns after it, for
    // changes that move those as well.
    if (ToBorder) {
        TRect whole = FOwner->HeaderRectInClient();
        if (FOwner->UseRightToLeftAlignment())
            r.Left = whole.Left;
        else
            r.Right = whole.Right;
    }
    FOwner->FView->RepaintHeader(&r);
}

void TVTHeader::RepaintColumn(TColumnIndex Column) {
    if (Column >= 0) RepaintHeader(Column, false);
}

void TVTHeader::RecomputeHeaderFrame() {
    if (FOwner->HandleAllocated()) FOwner->FView->RedrawFrame();
}

// Besides its answer this sets TrackIndex, and on a hit FTrackAnchor, the edge that stays put
// while the column is resized. Each call first resets TrackIndex, so a miss also forgets an
// earlier hit.
bool TVTHeader::SplitterAt(TPoint P) {
    FColumns->TrackIndex = NoColumn;
    if (!HasColumns()) return false;
    const std::vector<TColumnIndex>& positions = FColumns->FPositionToIndex;
    if (!FOwner->UseRightToLeftAlignment()) {
        // Starts at the right edge of the last visible column and walks left. Widths 100, 50 and
        // 80 with no scrolling and a range of 230 put the edges at 230, 150 and 100. A point at x
        // 152 misses the first and hits the second, giving anchor 150 - 50 = 100. Dragging to x
        // 170 then makes that column 70 wide.
        int edge = FOwner->RangeX() - FOwner->EffectiveOffsetX();
        for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
            const TVirtualTreeColumn* column = FColumns->GetItem(*it);
            if (!column->FOptions.Contains(coVisible)) continue;
            if (edge - 3 < P.X && P.X < edge + 5) {
                // Ends the search instead of going on, so a fixed-width column doesn't hand the
                // hit to a neighbour whose edge is close by.
                if (!column->FOptions.Contains(coResizable)) return false;
                FColumns->TrackIndex = *it;
                FTrackAnchor = edge - column->FWidth;
                return true;
            }
            edge -= column->FWidth;
        }
        return false;
    }
    int client = FOwner->FView->ClientWidth();
    int range = FOwner->RangeX();
    // Right to left, the edges tested are the left ones, and columns narrower than the client area
    // sit at its right: a client width of 300 and a range of 230 start at 70. The anchor is the
    // column's right edge. With a width of 100 it is 170, and dragging to x 50 gives a width of
    // 120.
    int edge = -FOwner->EffectiveOffsetX() + (range < client ? client - range : 0);
    for (TColumnIndex index : positions) {
        const TVirtualTreeColumn* column = FColumns->GetItem(index);
        if (!column->FOptions.Contains(coVisible)) continue;
        if (edge - 5 < P.X && P.X < edge + 3) {
            if (!column->FOptions.Contains(coResizable)) return false;
            FColumns->TrackIndex = index;
            FTrackAnchor = edge + column->FWidth;
            return true;
        }
        edge += column->FWidth;
    }
    return false;
}

void TVTHeader::FitAllColumns(bool Animated) {
    // Iterates over a copy, so a change of the position list during a resize cannot invalidate the
    // loop.
    for (TColumnIndex index : std::vector<TColumnIndex>(FColumns->FPositionToIndex)) {
        TVirtualTreeColumn* column = FColumns->GetItem(index);
        if (!column->FOptions.Contains(coVisible) || !column->FOptions.Contains(coResizable)) continue;
        int width = FOwner->GetMaxColumnWidth(index);
        if (Animated)
            FColumns->ResizeAnimated(index, width);
        else
            column->SetWidth(width);
    }
}

void TVTHeader::RestoreAllWidths() {
    std::vector<TColumnIndex> positions = FColumns->FPositionToIndex;
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        TVirtualTreeColumn* column = FColumns->GetItem(*it);
        if (column->FOptions.Contains(coVisible) && column->FOptions.Contains(coResizable))
            column->RestorePreviousWidth();
    }
}

// The order of the two tests matters for an empty header: the first may set 0, and the second then
// leaves -1.
void TVTHeader::ClampMainColumn() {
    if (FMainColumn < 0) FMainColumn = 0;
    if (FMainColumn > FColumns->Count() - 1) FMainColumn = FColumns->Count() - 1;
}

// Spreads a change of the client width evenly over the visible columns with coAutoSpring. Widths
// are whole pixels, so each column keeps its fraction in FSpringRest for the next call. Going from
// 400 to 410 with three such columns gives a share of 3.33: each grows by 3 and keeps 0.33, and
// the next change of 10 leaves 0.67.
void TVTHeader::SpringColumns() {
    const int current = FOwner->FView->ClientWidth();
    // Runs on each return below, so the next call measures from the present width even if nothing
    // was spread this time.
    TScopeGuard remember([&] { FLastWidth = current; });
    // Zero means no width has been recorded yet; the first call only records one.
    if (FLastWidth == 0) return;
    const float change = float(current - FLastWidth);
    if (change == 0) return;
    int springs = 0;
    for (int i = 0; i < FColumns->Count(); ++i) {
        TVTColumnOptions o = FColumns->GetItem(i)->FOptions;
        if (o.Contains(coVisible) && o.Contains(coAutoSpring)) ++springs;
    }
    if (springs == 0) return;
    const float share = std::fabs(change) / float(springs);
    float undistributed = std::fabs(change);
    for (int i = 0; i < FColumns->Count() && undistributed >= 0; ++i) {
        TVirtualTreeColumn* column = FColumns->GetItem(i);
        if (!column->FOptions.Contains(coVisible) || !column->FOptions.Contains(coAutoSpring)) continue;
        float sum = column->FSpringRest + share;
        if (sum >= 1) {
            int whole = int(std::trunc(sum));
            column->FSpringRest = sum - float(whole);
            column->SetWidth(column->FWidth + (change > 0 ? whole : -whole));
        } else {
            column->FSpringRest = sum;
        }
        undistributed -= share;
    }
}

TShiftState TVTHeader::CurrentShiftState() const {
    return FOwner->FView->KeyboardShiftState() & (ssShift | ssCtrl | ssAlt);
}

// ---- Mouse -------------------------------------------------------------------------------

bool TVTHeader::HandleMouseDown(TMouseButton Button, TShiftState Shift, TPoint P) {
    IVTView* view = FOwner->FView;
    TPoint h = ToHeader(P);
    if (Button != TMouseButton::mbLeft) {
        if (PointInHeader(P)) FOwner->DoHeaderMouseDown(Button, Shift, h.X, h.Y);
        return false;
    }
    // A hint, scroll or edit still waiting from an earlier action in the tree would otherwise go
    // off in the middle of a header action.
    view->CancelHint();
    view->KillTimer(ScrollTimer);
    FOwner->DoStateChange({}, {tsScrollPending, tsScrolling});
    view->KillTimer(EditTimer);
    FOwner->DoStateChange({}, {tsEditPending});
    // Kept for each left press. HandleMouseMove measures the drag threshold from it, and
    // StartColumnDrag finds the dragged column with it.
    FDragStart = P;
    FOwner->DoHeaderMouseDown(Button, Shift, h.X, h.Y);
    // SplitterAt stands first so that TrackIndex is brought up to date on each left press, even
    // with column resizing switched off.
    if (SplitterAt(P) && FOptions.Contains(hoColumnResize)) {
        FColumns->HoverIndex = NoColumn;
        FTrackStart = P;
        view->SetCapture();
        FStates.Include(hsTrackPending);
        return true;
    }
    TColumnIndex column = FColumns->ColumnAt(h, true);
    if (column >= 0) {
        TVTColumnOptions o = FColumns->GetItem(column)->FOptions;
        if (o.Contains(coEnabled) && o.Contains(coAllowClick) && column != FColumns->DownIndex) {
            RepaintColumn(FColumns->DownIndex);
            FColumns->DownIndex = column;
            RepaintColumn(column);
        }
        // The column may be pressed and waiting for a drag at once. Whether this becomes a click
        // or a drag is decided by how far the pointer moves before the release.
        if (FOptions.Contains(hoDrag) && o.Contains(coDraggable)) {
            view->SetCapture();
            FStates.Include(hsDragPending);
            return true;
        }
    }
    return false;
}

// Advances the states set by HandleMouseDown: a pending resize or drag becomes an active one, and
// an active one follows the pointer. The result tells whether the header used the move.
bool TVTHeader::HandleMouseMove(TShiftState, TPoint P) {
    IVTView* view = FOwner->FView;
    if (FStates.Contains(hsTrackPending)) {
        view->KillTimer(HeaderTimer);
        // The first move only changes the state; the width follows from the next move on.
        FStates.Exclude(hsTrackPending).Include(hsTracking);
        return true;
    }
    if (FStates.Contains(hsTracking)) {
        if (FColumns->IsValidIndex(FColumns->TrackIndex)) {
            int width = FOwner->UseRightToLeftAlignment() ? FTrackAnchor - P.X : P.X - FTrackAnchor;
            FColumns->GetItem(FColumns->TrackIndex)->SetWidth(width);
        }
        return true;
    }
    if (FStates.Contains(hsDragPending)) {
        int threshold = view->DragThreshold();
        // Either axis is enough, and the distance must exceed the threshold: with a threshold of
        // 4, a move of 4 pixels still counts as a click.
        bool beyond = std::abs(P.X - FDragStart.X) > threshold || std::abs(P.Y - FDragStart.Y) > threshold;
        if (beyond && FOptions.Contains(hoDrag)) {
            TColumnIndex dragged = FColumns->ColumnAt(ToHeader(FDragStart), true);
            // If the drag is refused, the state stays pending, so the next move beyond the
            // threshold asks again.
            if (dragged >= 0 && FOwner->DoHeaderDragging(dragged)) {
                view->KillTimer(HeaderTimer);
                TColumnIndex pressed = FColumns->DownIndex;
                // Cleared so that the release after a drag is not also taken for a click on the
                // column.
                FColumns->DownIndex = NoColumn;
                FColumns->HoverIndex = NoColumn;
                RepaintColumn(pressed);
                StartColumnDrag();
                FStates.Exclude(hsDragPending).Include(hsDragging);
            }
        }
        return true;
    }
    if (FStates.Contains(hsDragging)) {
        MoveColumnDrag(P);
        return true;
    }
    return false;
}

void TVTHeader::HandleHoverMove(TShiftState Shift, TPoint P) {
    TPoint h = ToHeader(P);
    FOwner->DoHeaderMouseMove(Shift, h.X, h.Y);
    if (!PointInHeader(P)) return;
    // Results of ColumnAt below NoColumn are folded into it, so that different kinds of miss don't
    // count as a change of the hovered column.
    TColumnIndex column = std::max(FColumns->ColumnAt(h, true), NoColumn);
    bool moved = column != FColumns->HoverIndex;
    if (moved) {
        RepaintColumn(FColumns->HoverIndex);
        FColumns->HoverIndex = column;
        RepaintColumn(column);
    }
    if (moved || (FColumns->DownIndex >= 0 && FColumns->DownIndex != FColumns->HoverIndex)) {
        FOwner->FView->KillTimer(HeaderTimer);
        FOwner->FView->SetTimer(HeaderTimer, HeaderTimerInterval);
    }
}

// Polls the cursor, because HandleHoverMove doesn't clear the hover state when the pointer leaves
// the header. The timer keeps running while the pointer stays inside, and stops here once the
// hover and pressed marks are dropped.
void TVTHeader::HandleTimer() {
    TPoint cursor = FOwner->FView->CursorPos();
    if (!PointInHeader(cursor) || (FColumns->DownIndex >= 0 && FColumns->DownIndex != FColumns->HoverIndex)) {
        FOwner->FView->KillTimer(HeaderTimer);
        FColumns->HoverIndex = FColumns->ClickIndex = FColumns->DownIndex = NoColumn;
        RepaintHeader();
    }
}

// Without Forced, a click needs the release on the column that was pressed. Right, middle and
// double clicks pass Forced, as HandleMouseDown sets DownIndex for the left button only.
// ClickIndex is left for HandleDblClick, and is NoColumn when no click came about.
void TVTHeader::ColumnClick(TPoint P, TMouseButton Button, bool Forced, bool Double) {
    TPoint h = ToHeader(P);
    TColumnIndex column = FColumns->ColumnAt(h, true);
    if (column >= 0 && FColumns->GetItem(column)->FOptions.Contains(coAllowClick) &&
        (Forced || column == FColumns->DownIndex)) {
        FColumns->ClickIndex = column;
        TShiftState shift = CurrentShiftState() | (Double ? TShiftState(ssDouble) : 0);
        FOwner->DoHeaderClick(column, Button, shift, h.X, h.Y);
        RepaintColumn(column);
    } else {
        FColumns->ClickIndex = NoColumn;
    }
}

bool TVTHeader::HandleMouseUp(TMouseButton Button, TShiftState Shift, TPoint P, bool NonClient) {
    IVTView* view = FOwner->FView;
    TPoint h = ToHeader(P);
    if (Button == TMouseButton::mbRight) {
        if (!PointInHeader(P)) return false;
        view->CancelHint();
        ColumnClick(P, Button, true, false);
        FOwner->DoHeaderMouseUp(Button, Shift, h.X, h.Y);
        FColumns->DownIndex = FColumns->TrackIndex = NoColumn;
        if (FPopupMenu) {
            view->KillTimer(ScrollTimer);
            view->KillTimer(HeaderTimer);
            FColumns->HoverIndex = NoColumn;
            // The context-menu request that follows the release finds the menu shown.
            FOwner->DoStateChange({tsPopupMenuShown}, {tsScrollPending, tsScrolling});
            view->Popup(FPopupMenu, P);
            return true;
        }
        return false;
    }
    if (Button == TMouseButton::mbMiddle) {
        if (!PointInHeader(P)) return false;
        ColumnClick(P, Button, true, false);
        FOwner->DoHeaderMouseUp(Button, Shift, h.X, h.Y);
        FColumns->DownIndex = NoColumn;
        return false;
    }
    const THeaderStates active{hsTracking, hsTrackPending, hsDragging, hsDragPending};
    // Taken before the states are cleared at the end, because both the mouse-up event and the
    // result depend on it.
    const bool hadState = !(FStates * active).Empty();
    view->CancelHint();
    view->ReleaseCapture();
    if (FStates.Contains(hsDragging)) {
        view->HideHeaderDragImage();
        TColumnIndex dragged = FColumns->DragIndex;
        // The header counts as part of the window, so y may go down to minus its height. The
        // unsigned height is widened to 64 bits before it is negated, which would wrap otherwise.
        bool inWindow =
            P.X >= 0 && P.X < view->ClientWidth() && P.Y >= -int64_t(FHeight) && P.Y < view->ClientHeight();
        if (FColumns->DropTarget >= 0 && FColumns->DropTarget != dragged && FColumns->IsValidIndex(dragged) &&
            inWindow) {
            TVirtualTreeColumn* column = FColumns->GetItem(dragged);
            TColumnPosition from = column->FPosition;
            TColumnPosition to = FColumns->GetItem(FColumns->DropTarget)->FPosition;
            // The target is the position after the dragged column has left its old place, which
            // shifts the later columns down by one. With A B C D, dropping A before D (0 to 3)
            // gives 2, hence B C A D. Dropping D after A (3 to 0) gives 1, hence A D B C.
            TColumnPosition target;
            if (FColumns->DropBefore)
                target = from < to ? (to > 0 ? to - 1 : 0) : to;
            else
                target = from < to ? to : to + 1;
            column->SetPosition(target);
            FOwner->DoHeaderDragged(dragged, from);
        } else {
            // Also reached when the column is dropped on itself or no target was found, not only
            // outside the window.
            FOwner->DoHeaderDraggedOut(dragged, P);
        }
        FColumns->DropTarget = NoColumn;
        FColumns->DragIndex = NoColumn;
        RepaintHeader();
    }
    if (NonClient) {
        ColumnClick(P, Button, false, false);
        FOwner->DoHeaderMouseUp(Button, Shift, h.X, h.Y);
    } else {
        // A release outside the header's own area is reported only if the header was involved: as
        // a click attempt if a column is pressed, as a mouse-up if a resize or drag was pending or
        // active.
        if (FColumns->DownIndex >= 0) ColumnClick(P, Button, false, false);
        if (hadState) FOwner->DoHeaderMouseUp(Button, Shift, h.X, h.Y);
    }
    // The repaints need the old indices, so they come before the reset.
    RepaintColumn(FColumns->TrackIndex);
    RepaintColumn(FColumns->DownIndex);
    FColumns->TrackIndex = FColumns->DownIndex = NoColumn;
    FStates -= active;
    return hadState;
}

bool TVTHeader::HandleDblClick(TMouseButton Button, TShiftState Shift, TPoint P) {
    if (!PointInHeader(P)) return false;
    TPoint h = ToHeader(P);
    TColumnIndex track = FColumns->TrackIndex;
    // A valid TrackIndex means the pointer was last found on a column edge. The column is then
    // fitted to its content, but not below its minimum width; elsewhere this is an ordinary forced
    // click.
    if (FOptions.Contains(hoDblClickResize) && FColumns->IsValidIndex(track)) {
        TVirtualTreeColumn* column = FColumns->GetItem(track);
        FColumns->ResizeAnimated(track, std::max(column->FMinWidth, FOwner->GetMaxColumnWidth(track)));
    } else {
        ColumnClick(P, Button, true, true);
    }
    if (FColumns->ClickIndex >= 0)
        FOwner->DoHeaderDblClick(FColumns->ClickIndex, Button, Shift | ssDouble, h.X, h.Y);
    return true;
}

// Ends an active drag without moving the column. Ending a resize keeps the width reached so far.
bool TVTHeader::HandleCancel() {
    IVTView* view = FOwner->FView;
    if (FStates.Contains(hsDragging)) {
        view->ReleaseCapture();
        view->HideHeaderDragImage();
        FStates.Exclude(hsDragging);
        FColumns->DropTarget = NoColumn;
        RepaintHeader();
        return true;
    }
    if (FStates.Contains(hsTracking)) {
        view->ReleaseCapture();
        FStates.Exclude(hsTracking);
        return true;
    }
    return false;
}

bool TVTHeader::HandleSetCursor(TPoint P) {
    // While a header state is set, the cursor is reported as handled, so it doesn't change in the
    // middle of a resize or drag.
    if (!FStates.Empty()) return true;
    if (!PointInHeader(P) || !FOptions.Contains(hoColumnResize)) return false;
    if (!SplitterAt(P)) return false;
    TCursor cursor = crHeaderSplit;
    FOwner->DoGetHeaderCursor(cursor);
    // A handler can refuse the split cursor by setting crDefault; the caller then chooses the
    // cursor.
    if (cursor == crDefault) return false;
    FOwner->FView->SetCursor(cursor);
    return true;
}

void TVTHeader::StartColumnDrag() {
    FColumns->DropTarget = NoColumn;
    FColumns->DragIndex = FColumns->ColumnAt(ToHeader(FDragStart), true);
    FOwner->FView->ShowHeaderDragImage(FColumns->DragIndex, FDragStart, FOptions.Contains(hoRestrictDrag));
}

void TVTHeader::MoveColumnDrag(TPoint P) {
    TColumnIndex column = FColumns->ColumnAt(ToHeader(P), true);
    bool repaint = false;
    // Over no column, the last drop target and side stay in force.
    if (column >= 0) {
        repaint = column != FColumns->DropTarget;
        int left, right;
        FColumns->ColumnBounds(column, left, right);
        // The column's middle decides the side: between 100 and 200, x 149 drops before it and x
        // 150 after it.
        bool before = P.X < (left + right) / 2;
        if (before != FColumns->DropBefore) repaint = true;
        FColumns->DropBefore = before;
        if (repaint) {
            TColumnIndex old = FColumns->DropTarget;
            FColumns->DropTarget = column;
            RepaintColumn(old);
            RepaintColumn(column);
        }
    }
    FOwner->FView->MoveHeaderDragImage(P, repaint);
}

// ---- Stream ------------------------------------------------------------------------------

void TVTHeader::LoadFromStream(const TVTBytes& Stream, size_t& Position) {
    // Parsing goes first and moves only this local copy, so a bad stream raises while header and
    // Position are still unchanged.
    size_t end = Position;
    const THeaderRecord h = ParseHeaderStream(Stream, end);
    FStates.Include(hsLoading);
    // Runs on an exception as well, so hsLoading cannot remain set and keep the setters quiet for
    // good.
    TScopeGuard finish([&] {
        FStates.Exclude(hsLoading);
        FOwner->DoColumnResize(NoColumn);
    });
    const TVTHeaderOptions kept = FOptions;
    // With no options set, hoAutoResize is off, so SetAutoSizeIndex below doesn't refit the widths
    // just read.
    FOptions = {};
    FColumns->Clear();
    if (!h.Columns.empty()) {
        FColumns->BeginUpdate();
        {
            TScopeGuard endUpdate([&] { FColumns->EndUpdate(); });
            for (const TColumnRecord& c : h.Columns) {
                TVirtualTreeColumn* column = FColumns->Add();
                column->SetText(c.Text);
                column->Hint = c.Hint;
                // The limits go first, so that a width outside a new column's limits survives.
                column->SetMaxWidth(c.MaxWidth);
                column->SetMinWidth(c.MinWidth);
                column->SetWidth(c.Width);
                column->SetStyle(c.Style);
                column->SetImageIndex(c.ImageIndex);
                column->SetLayout(c.Layout);
                column->SetMargin(c.Margin);
                column->SetSpacing(c.Spacing);
                column->SetBiDiMode(c.BiDiMode);
                column->SetOptions(c.Options);
                if (c.HasTagAndAlignment) {
                    column->Tag = c.Tag;
                    column->SetAlignment(c.Alignment);
                }
                if (c.HasColor) column->SetColor(c.Color);
            }
            // Both directions of the mapping are written directly and have to agree. Positions 2,
            // 0, 1 put column 2 at position 0, column 0 at 1 and column 1 at 2. The left edges
            // depend on this order and are recomputed afterwards.
            FColumns->FPositionToIndex = h.Positions;
            for (size_t p = 0; p < h.Positions.size(); ++p)
                FColumns->GetItem(h.Positions[p])->FPosition = TColumnPosition(p);
        }
        FColumns->RecomputeLefts(true);
    }
    SetAutoSizeIndex(h.AutoSizeIndex);
    SetBackground(h.Background);
    SetHeight(h.Height);
    // The former options return first, so that SetOptions compares against them and reacts only to
    // real differences.
    FOptions = kept;
    SetOptions(h.Options);
    SetStyle(h.Style);
    // Set directly, because SetFont would also clear FParentFont.
    FFont = h.Font;
    if (h.Version >= 1) {
        // Relies on the columns added above, since the index is clamped to their count.
        SetMainColumn(h.MainColumn);
        SetSortColumn(h.SortColumn);
        SetSortDirection(h.SortDirection);
    }
    Position = end;
}

// Writes the newest layout with its marker. Any change of order or fields has to be made in
// ReadColumn and ParseHeaderStream too, with a new version number if old streams are to stay
// readable.
void TVTHeader::SaveToStream(TVTBytes& Stream) const {
    PutInt(Stream, -1);
    PutInt(Stream, HeaderStreamVersion);
    const int count = FColumns->Count();
    PutInt(Stream, count);
    for (int i = 0; i < count; ++i) {
        const TVirtualTreeColumn* c = FColumns->GetItem(i);
        PutWide(Stream, c->FText);
        PutWide(Stream, c->Hint);
        PutInt(Stream, c->FWidth);
        PutInt(Stream, c->FMinWidth);
        PutInt(Stream, c->FMaxWidth);
        PutInt(Stream, c->FStyle);
        PutInt(Stream, c->FImageIndex);
        PutInt(Stream, c->FLayout);
        PutInt(Stream, c->FMargin);
        PutInt(Stream, c->FSpacing);
        PutInt(Stream, c->FBiDiMode);
        PutInt(Stream, c->FOptions.ToBits());
        PutInt(Stream, c->Tag);
        PutInt(Stream, c->FAlignment);
        PutInt(Stream, int32_t(c->FColor));
    }
    // Columns are written by index, so their display order needs this separate list. An empty
    // header writes none, and the parser expects none.
    if (count > 0)
        for (TColumnIndex index : FColumns->FPositionToIndex)
            PutInt(Stream, index);
    PutInt(Stream, FAutoSizeIndex);
    PutInt(Stream, int32_t(FBackground));
    PutInt(Stream, int32_t(FHeight));
    PutInt(Stream, FOptions.ToBits());
    PutInt(Stream, FStyle);
    PutInt(Stream, int32_t(FFont.Color));
    PutInt(Stream, FFont.Height);
    PutInt(Stream, int32_t(FFont.Name.size()));
    Stream.insert(Stream.end(), FFont.Name.begin(), FFont.Name.end());
    PutInt(Stream, FFont.Pitch & 0x7F);
    PutInt(Stream, FFont.Style);
    PutInt(Stream, FMainColumn);
    PutInt(Stream, FSortColumn);
    PutInt(Stream, FSortDirection);
}

// ---- The tree's side of the header -------------------------------------------------------

TColumnIndex TBaseVirtualTree::GetMainColumn() const {
    return FHeader ? FHeader->MainColumn() : NoColumn;
}

TColumnIndex TBaseVirtualTree::GetSortColumn() const {
    return FHeader ? FHeader->SortColumn() : NoColumn;
}

TSortDirection TBaseVirtualTree::GetSortDirection() const {
    return FHeader ? FHeader->SortDirection() : sdAscending;
}

// An edit in progress is cancelled when the main column changes, and accessibility clients are
// told that the name changed.
void TBaseVirtualTree::MainColumnChanged() {
    if (FStates.Contains(tsEditing)) DoCancelEdit();
    FView->NotifyAccessibleEvent(VTAccessibleEvent::NameChange);
}

// The header sits directly above the client area: height 17 and client width 300 give 0, -17, 300,
// 0. The unsigned height is capped before the cast, so a huge value from a stream cannot turn
// negative. A hidden header gives height 0.
TRect TBaseVirtualTree::HeaderRectInClient() const {
    int height = FHeader && FHeader->FOptions.Contains(hoVisible)
                     ? int(std::min<uint32_t>(FHeader->FHeight, INT32_MAX / 2))
                     : 0;
    return TRect{0, -height, FView->ClientWidth(), 0};
}

// The shift that puts right-to-left columns against the right side. With a header width of 300, a
// range of 230 and a 16-pixel vertical scroll bar the result is 70, or 54 without the bar. A range
// of 400 doesn't fit, so only the bar's 16 remain, or 0 without it. The result doesn't go below
// zero.
int TBaseVirtualTree::ComputeRTLOffset(bool ExcludeScrollBar) const {
    const bool scrollBar = FView->ClientHeight() < RangeY() && FScrollBarOptions->HasVertical();
    const int barWidth = FView->ScrollBarSize();
    int result = scrollBar ? barWidth : 0;
    const int headerWidth = HeaderRectInClient().Width();
    const int range = RangeX();
    if (headerWidth >= result + range) result = headerWidth - range;
    if (ExcludeScrollBar && scrollBar) result -= barWidth;
    return result;
}
