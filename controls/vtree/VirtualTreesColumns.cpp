// The header's columns: each column's properties and limits, the map from
// positions to indices, left edges, automatic sizing, springing and the
// geometric queries.
#include "controls/vtree/VirtualTreesColumns.h"

#include <algorithm>
#include <cmath>

#include "controls/vtree/VirtualTrees_p.h"
#include "platform/rtl/ScopeGuard.h"

// ---- Column ------------------------------------------------------------------------------

TVirtualTreeColumn::TVirtualTreeColumn(TCollection* ACollection) : TCollectionItem(ACollection) {
    TVirtualTreeColumns* owner = Owner();
    // A column made without a collection keeps its defaults; Tree() below would dereference the
    // missing owner.
    if (!owner) return;
    // The new column is already counted here, so the third column gets position 2. Update then
    // lets SyncPositionArray append the matching entry to the map.
    FPosition = TColumnPosition(owner->Count() - 1);
    TBaseVirtualTree* tree = Tree();
    FBiDiMode = tree->BiDiMode();
    FColor = tree->Color();
    owner->Update(nullptr);
}

TVirtualTreeColumn::~TVirtualTreeColumn() {
    TVirtualTreeColumns* owner = Owner();
    // While the whole collection is being cleared, the maps and header indices are reset in one
    // place, so the repair below is skipped.
    if (!owner || owner->FClearing) return;
    const TColumnIndex index = Index();
    auto& positions = owner->FPositionToIndex;
    // The map must lose this column's entry before the higher indices move down. Deleting column 1
    // from [2, 0, 1] first gives [2, 0] and then [1, 0], again a permutation of the remaining
    // columns.
    positions.erase(std::remove(positions.begin(), positions.end(), index), positions.end());
    for (TColumnIndex& entry : positions)
        if (entry > index) --entry;
    // Remembered column indices follow the same shift: one that named this column becomes
    // NoColumn, a higher one drops by one, a lower one stays.
    auto adjust = [index](TColumnIndex& Column) {
        if (Column == index)
            Column = NoColumn;
        else if (Column > index)
            --Column;
    };
    for (TColumnIndex* column : {&owner->HoverIndex, &owner->DownIndex, &owner->TrackIndex,
                                 &owner->ClickIndex, &owner->DragIndex, &owner->DropTarget})
        adjust(*column);
    TVTHeader* header = owner->Header();
    adjust(header->FAutoSizeIndex);
    adjust(header->FSortColumn);
    // The main column does not become NoColumn while other columns remain; it falls back to column
    // 0. Count() still includes the column being destroyed, hence the comparison with 1.
    if (header->FMainColumn > index)
        --header->FMainColumn;
    else if (header->FMainColumn == index)
        header->FMainColumn = owner->Count() > 1 ? 0 : NoColumn;
}

TVirtualTreeColumns* TVirtualTreeColumn::Owner() const {
    return static_cast<TVirtualTreeColumns*>(Collection());
}

TBaseVirtualTree* TVirtualTreeColumn::Tree() const {
    return Owner()->Tree();
}

void TVirtualTreeColumn::Changed() {
    if (Owner()) Owner()->Update(this);
}

void TVirtualTreeColumn::SetAlignment(TAlignment Value) {
    if (Value == FAlignment) return;
    FAlignment = Value;
    Changed();
    Tree()->InvalidateView();
}

void TVirtualTreeColumn::SetBiDiMode(TBiDiMode Value) {
    if (Value == FBiDiMode) return;
    FBiDiMode = Value;
    // A mode set explicitly ends the inheritance from the tree. SetColor does the same with
    // coParentColor.
    FOptions.Exclude(coParentBidiMode);
    Changed();
    Tree()->InvalidateView();
}

void TVirtualTreeColumn::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    FOptions.Exclude(coParentColor);
    Changed();
    Tree()->InvalidateView();
}

void TVirtualTreeColumn::SetImageIndex(int Value) {
    if (Value == FImageIndex) return;
    FImageIndex = Value;
    Changed();
}

void TVirtualTreeColumn::SetLayout(TVTHeaderColumnLayout Value) {
    if (Value == FLayout) return;
    FLayout = Value;
    Changed();
}

void TVirtualTreeColumn::SetMargin(int Value) {
    // A negative margin selects the default of 4 instead of being clamped to 0.
    if (Value < 0) Value = 4;
    if (Value == FMargin) return;
    FMargin = Value;
    Changed();
}

void TVirtualTreeColumn::SetSpacing(int Value) {
    if (Value == FSpacing) return;
    FSpacing = Value;
    Changed();
}

void TVirtualTreeColumn::SetStyle(TVirtualTreeColumnStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

void TVirtualTreeColumn::SetText(const WideString& Value) {
    if (Value == FText) return;
    FText = Value;
    Changed();
}

void TVirtualTreeColumn::SetWidth(int Value) {
    // The limits are applied before the comparison, so a request of 5 with a minimum width of 10
    // on a column already 10 wide changes nothing and leaves FLastWidth alone.
    Value = std::min(std::max(Value, FMinWidth), FMaxWidth);
    if (Value == FWidth) return;
    FLastWidth = FWidth;
    FWidth = Value;
    TVirtualTreeColumns* owner = Owner();
    if (!owner) return;
    TVTHeader* header = owner->Header();
    TBaseVirtualTree* tree = Tree();
    // That column's width belongs to the auto-size rule.
    if (!(header->FOptions.Contains(hoAutoResize) && Index() == header->FAutoSizeIndex))
        owner->RecomputeLefts(false);
    // During loading or an update block the new width is stored, but neither the auto-size column
    // is refitted nor the resize reported.
    if (tree->IsLoading() || owner->InUpdate()) return;
    if (header->FOptions.Contains(hoAutoResize)) owner->FitAutoSizeColumn(false);
    tree->DoColumnResize(Index());
}

void TVirtualTreeColumn::SetMinWidth(int Value) {
    if (Value < 0) Value = 0;
    // The minimum is capped at the maximum, and SetMaxWidth keeps the maximum at or above the
    // minimum, so the range cannot turn empty. Setting the current width again then pulls it into
    // the new range.
    FMinWidth = std::min(Value, FMaxWidth);
    SetWidth(FWidth);
}

void TVirtualTreeColumn::SetMaxWidth(int Value) {
    FMaxWidth = std::max(Value, FMinWidth);
    SetWidth(FWidth);
}

void TVirtualTreeColumn::SetPosition(TColumnPosition Value) {
    TVirtualTreeColumns* owner = Owner();
    TBaseVirtualTree* tree = Tree();
    if (tree->IsLoading()) {
        // Fixed up once loading ends.
        FPosition = Value;
        return;
    }
    Value = std::min(Value, TColumnPosition(owner->Count() - 1));
    if (Value != FPosition) {
        // The move indexes the map by position, so the map must cover all columns first. An edit
        // in progress is cancelled before its column changes place.
        owner->SyncPositionArray();
        tree->CancelEditNode();
        owner->MoveInPositionArray(Index(), Value);
        Changed();
        if (!owner->InUpdate() && tree->HandleAllocated()) {
            owner->Header()->RepaintHeader();
            tree->InvalidateView();
        }
    }
    // A column takes the fixed state of its neighbour, so fixed columns stay together.
    TColumnIndex neighbour = FOptions.Contains(coFixed) && FPosition > 0
                                 ? owner->ColumnAtPosition(FPosition - 1)
                                 : owner->ColumnAtPosition(FPosition + 1);
    // ColumnAtPosition gives NoColumn past the end, so a column without such a neighbour keeps its
    // options.
    if (neighbour >= 0) {
        TVTColumnOptions options = FOptions;
        if (owner->GetItem(neighbour)->FOptions.Contains(coFixed))
            options.Include(coFixed);
        else
            options.Exclude(coFixed);
        SetOptions(options);
    }
}

void TVirtualTreeColumn::SetOptions(TVTColumnOptions Value) {
    if (Value == FOptions) return;
    // Set differences tell the two cases apart: turnedOn holds the newly set options, changed also
    // those switched off. With {A, B} replaced by {B, C}, turnedOn is {C} and changed is {A, C}.
    TVTColumnOptions turnedOn = Value - FOptions;
    TVTColumnOptions changed = (Value - FOptions) + (FOptions - Value);
    FOptions = Value;
    TBaseVirtualTree* tree = Tree();
    // Switching a parent option on takes the tree's value at once. The field is written directly
    // because SetBiDiMode and SetColor would switch the option off again.
    if (turnedOn.Contains(coParentBidiMode)) FBiDiMode = tree->BiDiMode();
    if (turnedOn.Contains(coParentColor)) FColor = tree->Color();
    if (turnedOn.Contains(coAutoSpring)) FSpringRest = 0;
    Changed();
    if (tree->IsLoading()) return;
    if ((changed.Contains(coVisible) || turnedOn.Contains(coParentColor)) && tree->FUpdateCount == 0 &&
        tree->HandleAllocated()) {
        tree->InvalidateView();
        if (changed.Contains(coVisible)) tree->UpdateHorizontalScrollBar(false);
    }
}

int TVirtualTreeColumn::Left() const {
    // FLeft is the unscrolled edge. Visible fixed columns stay there, while the others move with
    // the horizontal offset: an FLeft of 120 with an offset of 50 gives 70.
    if (FOptions.Contains(coVisible) && FOptions.Contains(coFixed)) return FLeft;
    return FLeft - Tree()->EffectiveOffsetX();
}

void TVirtualTreeColumn::GetAbsoluteBounds(int& Left, int& Right) const {
    Left = FLeft;
    Right = FLeft + FWidth;
}

TRect TVirtualTreeColumn::HeaderRect() const {
    TRect r = Tree()->HeaderRectInClient();
    r.Left += FLeft;
    r.Right = r.Left + FWidth;
    return r;
}

bool TVirtualTreeColumn::SameAs(const TVirtualTreeColumn& Other) const {
    return FBiDiMode == Other.FBiDiMode && FImageIndex == Other.FImageIndex && FLayout == Other.FLayout &&
           FMargin == Other.FMargin && FMaxWidth == Other.FMaxWidth && FMinWidth == Other.FMinWidth &&
           FPosition == Other.FPosition && FSpacing == Other.FSpacing && FStyle == Other.FStyle &&
           FText == Other.FText && Hint == Other.Hint && FWidth == Other.FWidth &&
           FAlignment == Other.FAlignment && FColor == Other.FColor && Tag == Other.Tag &&
           FOptions == Other.FOptions;
}

void TVirtualTreeColumn::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TVirtualTreeColumn*>(Source);
    if (!source) {
        TCollectionItem::Assign(Source);
        return;
    }
    // The setters must not react to the options while the rest is copied.
    const TVTColumnOptions own = FOptions;
    // Also guards the options themselves, since SetPosition may change coFixed and SetBiDiMode and
    // SetColor drop the parent flags. The guard puts the old set back even when a setter throws,
    // and the SetOptions call after it then compares the source's options with what this column
    // really had.
    FOptions = {};
    {
        TScopeGuard restore([&] { FOptions = own; });
        SetBiDiMode(source->FBiDiMode);
        SetImageIndex(source->FImageIndex);
        SetLayout(source->FLayout);
        SetMargin(source->FMargin);
        SetMaxWidth(source->FMaxWidth);
        SetMinWidth(source->FMinWidth);
        SetPosition(source->FPosition);
        SetSpacing(source->FSpacing);
        SetStyle(source->FStyle);
        SetText(source->FText);
        Hint = source->Hint;
        SetWidth(source->FWidth);
        SetAlignment(source->FAlignment);
        SetColor(source->FColor);
        Tag = source->Tag;
    }
    SetOptions(source->FOptions);
    Changed();
}

AnsiString TVirtualTreeColumn::DisplayName() const {
    // Text whose characters all fit in one byte is returned as it is, and empty text counts as
    // such and gives an empty name. One wider character is enough to switch to the index form,
    // such as "Column 2".
    bool narrow = std::all_of(FText.begin(), FText.end(), [](char16_t c) { return c <= 255; });
    if (narrow) {
        AnsiString result;
        for (char16_t c : FText)
            result += char(c);
        return result;
    }
    return Format("Column %d", {Index()});
}

void TVirtualTreeColumn::RestorePreviousWidth() {
    // SetWidth records the width it replaces, so a second call swaps back: after 100 to 150 the
    // first call gives 100 and the next one 150 again.
    Owner()->ResizeAnimated(Index(), FLastWidth);
}

void TVirtualTreeColumn::SyncBiDiModeFromTree() {
    if (!FOptions.Contains(coParentBidiMode) || !Owner()) return;
    // Written past SetBiDiMode, which would clear coParentBidiMode and end the inheritance this
    // method serves.
    if (FBiDiMode == Tree()->BiDiMode()) return;
    FBiDiMode = Tree()->BiDiMode();
    Changed();
}

void TVirtualTreeColumn::SyncColorFromTree() {
    if (!FOptions.Contains(coParentColor) || !Owner()) return;
    if (FColor == Tree()->Color()) return;
    FColor = Tree()->Color();
    Changed();
}

// ---- Collection --------------------------------------------------------------------------

TVirtualTreeColumns::TVirtualTreeColumns(TVTHeader* AOwner)
    : TCollection([](TCollection* C) -> TCollectionItem* {
          // The tree's column class; the collection owns the column.
          return static_cast<TVirtualTreeColumns*>(C)->Tree()->GetColumnClass().Create(C).release();
      }),
      FHeader(AOwner) {}

TVirtualTreeColumns::~TVirtualTreeColumns() {
    // The columns go while this collection is still whole.
    FClearing = true;
    // FClearing makes the column destructors return early, so they do not touch the header or the
    // map while the collection is being taken down.
    TCollection::Clear();
}

TPersistent* TVirtualTreeColumns::GetOwner() const {
    return FHeader;
}

TBaseVirtualTree* TVirtualTreeColumns::Tree() const {
    return FHeader->Treeview();
}

TVirtualTreeColumn* TVirtualTreeColumns::GetItem(TColumnIndex Index) const {
    return static_cast<TVirtualTreeColumn*>(Items(Index));
}

TVirtualTreeColumn* TVirtualTreeColumns::Add() {
    return static_cast<TVirtualTreeColumn*>(TCollection::Add());
}

void TVirtualTreeColumns::Clear() {
    FClearing = true;
    // The guard also runs when clearing throws. FClearing has to be false before Update, which
    // would otherwise return before its repaint, and the map is emptied first so that it matches
    // the empty collection.
    TScopeGuard done([&] {
        FClearing = false;
        FPositionToIndex.clear();
        Update(nullptr);
    });
    HoverIndex = DownIndex = TrackIndex = ClickIndex = DragIndex = DropTarget = NoColumn;
    // While the header itself is loading, its column indices are kept, since they are meant for
    // the columns still to come.
    if (!FHeader->FStates.Contains(hsLoading)) {
        FHeader->FAutoSizeIndex = NoColumn;
        FHeader->FMainColumn = NoColumn;
        FHeader->FSortColumn = NoColumn;
    }
    TCollection::Clear();
}

void TVirtualTreeColumns::Delete(TColumnIndex Index) {
    // The column's destructor repairs the map and the remembered indices; the Update after it
    // recomputes the left edges and repaints.
    delete GetItem(Index);
    Update(nullptr);
}

void TVirtualTreeColumns::BeginUpdate() {
    ++FUpdateCount;
    TCollection::BeginUpdate();
}

void TVirtualTreeColumns::EndUpdate() {
    TCollection::EndUpdate();
    // The outermost EndUpdate does one full Update for the whole block. The check for a positive
    // count keeps an unmatched call from driving the counter below zero.
    if (FUpdateCount > 0 && --FUpdateCount == 0) Update(nullptr);
}

void TVirtualTreeColumns::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TVirtualTreeColumns*>(Source);
    if (!source) {
        TCollection::Assign(Source);
        return;
    }
    BeginUpdate();
    {
        TScopeGuard end([&] { EndUpdate(); });
        Clear();
        for (int i = 0; i < source->Count(); ++i)
            Add()->Assign(source->GetItem(i));
        // The positions set while columns were being added were clamped to the count at that
        // moment: the first column could get nothing but position 0. Taking over the source's
        // finished map restores the true order.
        FPositionToIndex = source->FPositionToIndex;
        FNeedPositionsFix = false;
    }
    // Forced, so that positions and left edges agree with the copied map even when the caller has
    // an update block of its own open.
    RecomputeLefts(true);
}

void TVirtualTreeColumns::Update(TVirtualTreeColumn* Item) {
    TBaseVirtualTree* tree = Tree();
    // The map must have the right size before RecomputeLefts, which gives up on a mismatch.
    SyncPositionArray();
    if (tree->IsLoading())
        FNeedPositionsFix = true;
    else
        RecomputeLefts(false);
    if (Count() > 0 && FHeader->FMainColumn < 0) FHeader->FMainColumn = 0;
    if (tree->IsLoading() || FHeader->FStates.Contains(hsLoading) || FClearing) return;
    if (FHeader->FOptions.Contains(hoAutoResize)) FitAutoSizeColumn(false);
    // A given column repaints just its header part; null stands for a change to the set or the
    // layout and refreshes the scroll bar, the header and the view.
    if (Item) {
        FHeader->RepaintColumn(Item->Index());
    } else if (tree->HandleAllocated()) {
        tree->UpdateHorizontalScrollBar(false);
        FHeader->RepaintHeader();
        tree->InvalidateView();
    }
}

void TVirtualTreeColumns::SyncPositionArray() {
    const size_t count = size_t(Count());
    if (FPositionToIndex.size() == count) return;
    size_t old = FPositionToIndex.size();
    FPositionToIndex.resize(count);
    if (count > old) {
        // New columns go to the end, each at the position equal to its index: [1, 0] grown to
        // three becomes [1, 0, 2].
        for (size_t p = old; p < count; ++p)
            FPositionToIndex[p] = TColumnIndex(p);
        return;
    }
    bool changed = true;
    while (changed) {
        changed = false;
        for (TColumnIndex& entry : FPositionToIndex)
            if (entry >= TColumnIndex(count)) {
                --entry;
                changed = true;
            }
    }
}

void TVirtualTreeColumns::MoveInPositionArray(TColumnIndex Column, TColumnPosition NewPosition) {
    TColumnPosition old = GetItem(Column)->FPosition;
    auto first = FPositionToIndex.begin();
    // Rotating shifts the columns in between by one place and keeps their order. In [0, 1, 2, 3],
    // moving column 0 to position 2 gives [1, 2, 0, 3]; moving column 3 to position 1 gives [0, 3,
    // 1, 2]. The column's FPosition must agree with the map, and NewPosition must lie inside it.
    if (old < NewPosition)
        std::rotate(first + old, first + old + 1, first + NewPosition + 1);
    else if (old > NewPosition)
        std::rotate(first + NewPosition, first + old, first + old + 1);
    FPositionToIndex[NewPosition] = Column;
    // Positions follow the array at once, also inside update blocks.
    for (size_t p = 0; p < FPositionToIndex.size(); ++p)
        GetItem(FPositionToIndex[p])->FPosition = TColumnPosition(p);
}

void TVirtualTreeColumns::RecomputeLefts(bool Force) {
    // A pending fix after loading stops even a forced call, so FNeedPositionsFix has to be cleared
    // before calling. Force overrides just the update block.
    if (FNeedPositionsFix || (!Force && InUpdate())) return;
    if (FPositionToIndex.size() != size_t(Count())) return;
    int sum = 0;
    for (size_t p = 0; p < FPositionToIndex.size(); ++p) {
        TVirtualTreeColumn* column = GetItem(FPositionToIndex[p]);
        column->FPosition = TColumnPosition(p);
        column->FLeft = sum;
        // A hidden column gets a left edge but takes no room. With widths 50, 30 (hidden) and 70
        // the edges are 0, 50 and 50.
        if (column->FOptions.Contains(coVisible)) sum += column->FWidth;
    }
}

void TVirtualTreeColumns::ApplyLoadedPositions() {
    const int count = Count();
    std::vector<TColumnIndex> positions(size_t(count), NoColumn);
    bool permutation = true;
    for (int i = 0; i < count && permutation; ++i) {
        TColumnPosition p = GetItem(i)->FPosition;
        // A position out of range or already taken breaks the permutation and ends the scan.
        // Columns 0, 1 and 2 with positions 2, 0 and 1 pass and give the map [1, 2, 0].
        if (p >= TColumnPosition(count) || positions[p] != NoColumn)
            permutation = false;
        else
            positions[p] = i;
    }
    // Positions read from a form that are not a permutation give the index order.
    if (!permutation)
        for (int i = 0; i < count; ++i)
            positions[size_t(i)] = i;
    FPositionToIndex = positions;
    FNeedPositionsFix = false;
    // Writes the map's order back into each FPosition, so rejected positions are replaced as well.
    RecomputeLefts(true);
}

void TVirtualTreeColumns::ResetOrder(bool RightToLeft) {
    const int count = Count();
    FPositionToIndex.resize(size_t(count));
    for (int p = 0; p < count; ++p)
        FPositionToIndex[size_t(p)] = RightToLeft ? count - 1 - p : p;
    RecomputeLefts(true);
}

TColumnIndex TVirtualTreeColumns::ColumnAtPosition(TColumnPosition Position) const {
    return Position < FPositionToIndex.size() ? FPositionToIndex[Position] : NoColumn;
}

TColumnIndex TVirtualTreeColumns::ColumnAndBounds(TPoint P, int& Left, int& Right, bool Relative) const {
    const TBaseVirtualTree* tree = Tree();
    // Right of the fixed columns the walk starts shifted by the scroll offset. With a fixed column
    // of 50, a second of 100 and an offset of 80, a point at 60 starts the sum at -80; the fixed
    // column ends at -30 and the second spans -30 to 70, so it is the hit.
    int sum = Relative && P.X > FixedVisibleWidth() ? -tree->EffectiveOffsetX() : 0;
    if (tree->UseRightToLeftAlignment()) sum += tree->ComputeRTLOffset(true);
    // Right-to-left columns start right of 0; nothing lies left of them.
    if (P.X < sum) return InvalidColumn;
    for (TColumnIndex index : FPositionToIndex) {
        const TVirtualTreeColumn* column = GetItem(index);
        if (!column->FOptions.Contains(coVisible)) continue;
        Left = sum;
        sum += column->FWidth;
        // The right edge is exclusive, so a point on a border belongs to the column that starts
        // there. Right is written on a hit alone, so callers must check the result before using
        // the bounds.
        if (P.X < sum) {
            Right = sum;
            return index;
        }
    }
    return InvalidColumn;
}

TColumnIndex TVirtualTreeColumns::ColumnAt(TPoint P, bool Relative) const {
    const TBaseVirtualTree* tree = Tree();
    // Valid points run from the top of the header to the bottom of the client area, so the two
    // heights are added, in 64 bits to rule out overflow.
    int64_t height = int64_t(FHeader->FHeight) + tree->FView->ClientHeight();
    if (P.X < 0 || P.Y < 0 || P.Y > height) return InvalidColumn;
    int left, right;
    return ColumnAndBounds(P, left, right, Relative);
}

void TVirtualTreeColumns::ColumnBounds(TColumnIndex Column, int& Left, int& Right) const {
    const TBaseVirtualTree* tree = Tree();
    // A negative index stands for a tree without columns: the whole client width is the cell.
    if (Column < 0) {
        Left = 0;
        Right = tree->FView->ClientWidth();
        return;
    }
    const TVirtualTreeColumn* column = GetItem(Column);
    Left = column->Left();
    Right = Left + column->FWidth;
    // Left() already covers scrolling; right-to-left alignment moves both edges by the same
    // amount, so the width is unchanged.
    if (tree->UseRightToLeftAlignment()) {
        int shift = tree->ComputeRTLOffset(true);
        Left += shift;
        Right += shift;
    }
}

TColumnIndex TVirtualTreeColumns::FirstVisibleColumn() const {
    for (TColumnIndex index : FPositionToIndex)
        if (GetItem(index)->FOptions.Contains(coVisible)) return index;
    return InvalidColumn;
}

TColumnIndex TVirtualTreeColumns::LastVisibleColumn() const {
    for (auto it = FPositionToIndex.rbegin(); it != FPositionToIndex.rend(); ++it)
        if (GetItem(*it)->FOptions.Contains(coVisible)) return *it;
    return InvalidColumn;
}

TColumnIndex TVirtualTreeColumns::NextColumn(TColumnIndex Column) const {
    if (!IsValidIndex(Column)) return InvalidColumn;
    // Neighbours are found by position, not by index: in the map [2, 0, 1] the column after 2 is
    // 0. An invalid start or the last position gives InvalidColumn.
    TColumnPosition p = GetItem(Column)->FPosition + 1;
    return p < FPositionToIndex.size() ? FPositionToIndex[p] : InvalidColumn;
}

TColumnIndex TVirtualTreeColumns::PreviousColumn(TColumnIndex Column) const {
    if (!IsValidIndex(Column)) return InvalidColumn;
    TColumnPosition p = GetItem(Column)->FPosition;
    return p > 0 ? FPositionToIndex[p - 1] : InvalidColumn;
}

TColumnIndex TVirtualTreeColumns::NextVisibleColumn(TColumnIndex Column) const {
    // At least one step is taken, so the starting column is not returned. The walk ends at a
    // visible column or at the negative result of NextColumn.
    do
        Column = NextColumn(Column);
    while (Column >= 0 && !GetItem(Column)->FOptions.Contains(coVisible));
    return Column;
}

TColumnIndex TVirtualTreeColumns::PreviousVisibleColumn(TColumnIndex Column) const {
    do
        Column = PreviousColumn(Column);
    while (Column >= 0 && !GetItem(Column)->FOptions.Contains(coVisible));
    return Column;
}

TColumnsArray TVirtualTreeColumns::GetVisibleColumns() const {
    TColumnsArray result;
    for (TColumnIndex index : FPositionToIndex)
        if (GetItem(index)->FOptions.Contains(coVisible)) result.push_back(GetItem(index));
    return result;
}

int TVirtualTreeColumns::FixedVisibleWidth() const {
    int result = 0;
    // Adds up widths instead of using left edges, so the result is right even while those wait for
    // the end of an update block.
    for (int i = 0; i < Count(); ++i) {
        const TVirtualTreeColumn* column = GetItem(i);
        if (column->FOptions.Contains(coVisible) && column->FOptions.Contains(coFixed))
            result += column->FWidth;
    }
    return result;
}

int TVirtualTreeColumns::TotalVisibleWidth() const {
    // The last visible column by position ends the row, so its right edge is the total. This
    // relies on the left edges of the latest RecomputeLefts.
    for (auto it = FPositionToIndex.rbegin(); it != FPositionToIndex.rend(); ++it) {
        const TVirtualTreeColumn* column = GetItem(*it);
        if (column->FOptions.Contains(coVisible)) return column->FLeft + column->FWidth;
    }
    return 0;
}

bool TVirtualTreeColumns::SameAs(const TVirtualTreeColumns& Other) const {
    if (Count() != Other.Count() || FPositionToIndex != Other.FPositionToIndex) return false;
    for (int i = 0; i < Count(); ++i)
        if (!GetItem(i)->SameAs(*Other.GetItem(i))) return false;
    return true;
}

void TVirtualTreeColumns::ResizeAnimated(TColumnIndex Column, int NewWidth) {
    TVirtualTreeColumn* column = GetItem(Column);
    // Same limits as in SetWidth, so the animation ends at the width that is then stored, and a
    // request that changes nothing is not animated.
    NewWidth = std::min(std::max(NewWidth, column->FMinWidth), column->FMaxWidth);
    if (NewWidth == column->FWidth) return;
    TBaseVirtualTree* tree = Tree();
    // The picture slides while the width is already the new one.
    if (tree->HandleAllocated()) tree->AnimateColumnResize(Column, NewWidth);
    column->SetWidth(NewWidth);
}

void TVirtualTreeColumns::FitAutoSizeColumn(bool Force) {
    if (Count() == 0) return;
    TColumnIndex target = FHeader->FAutoSizeIndex;
    // Without a valid auto-size column the one with the highest index takes the rest, wherever it
    // is positioned.
    if (target < 0 || target >= Count()) target = Count() - 1;
    TBaseVirtualTree* tree = Tree();
    int available = tree->FView->ClientWidth();
    for (int i = 0; i < Count(); ++i)
        if (i != target && GetItem(i)->FOptions.Contains(coVisible)) available -= GetItem(i)->FWidth;
    TVirtualTreeColumn* column = GetItem(target);
    // The minimum wins over the available room. With 500 in the client area and 300 used by the
    // others, the column gets 200; a maximum of 150 gives 150, and a minimum of 250 gives 250, so
    // the columns then exceed the view.
    int width = std::max(std::min(available, column->FMaxWidth), column->FMinWidth);
    if (!Force && width == column->FWidth) return;
    // Set directly: the previous width stays what the user gave.
    column->FWidth = width;
    RecomputeLefts(false);
    tree->DoColumnResize(target);
}
