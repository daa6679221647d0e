// The selection array with its removal marks, the range anchor, range and
// click selection, the rubber band, and the focused node and column.
#include "controls/vtree/VirtualTrees.h"

#include <algorithm>
#include <cstdint>

#include "controls/vtree/VirtualTrees_p.h"

using VTPrivate::Addr;
using VTPrivate::IsMarked;
using VTPrivate::Marked;

namespace {

// FindNodeInSelection's bounds for searching the whole array.
constexpr int WholeSelection = -1;

} // namespace

// Compacts the first Count entries in place, dropping marked ones and keeping the order of the
// rest, and returns how many stay. {A, marked B, C} becomes {A, C, C} with the answer 2, so the
// caller must ignore or cut off what lies beyond. An empty range answers -1, not 0.
int PackNodeArray(TNodeArray& TheArray, int Count) {
    // The size is capped before the cast, so a very large array cannot turn into a negative int.
    Count = std::min(Count, int(std::min<size_t>(TheArray.size(), INT32_MAX)));
    if (Count <= 0) return -1;
    int kept = 0;
    for (int i = 0; i < Count; ++i)
        if (!IsMarked(TheArray[size_t(i)])) TheArray[size_t(kept++)] = TheArray[size_t(i)];
    return kept;
}

// ---- Selection ---------------------------------------------------------------------------

void TBaseVirtualTree::PackSelection() {
    // PackNodeArray answers -1 for an empty range; without this test that would become the count,
    // and then a huge size in resize.
    if (FSelectionCount <= 0) return;
    FSelectionCount = PackNodeArray(FSelection, FSelectionCount);
    FSelection.resize(size_t(FSelectionCount));
}

// A binary search by node address, so FSelection must be sorted that way. Index receives the lower
// bound, hit or miss: with addresses 10, 20 and 30, a search for 20 gives 1 and true, one for 25
// gives 2 and false. An empty selection gives 0 and false.
bool TBaseVirtualTree::FindNodeInSelection(PVirtualNode Node, int& Index, int LowBound, int HighBound) const {
    // The bounds stay inside the array whatever the caller passes.
    int last = std::min(FSelectionCount, int(FSelection.size())) - 1;
    if (LowBound < 0) LowBound = 0;
    // A negative upper bound stands for the last entry. With nothing selected last is -1, and the
    // loop does not run.
    if (HighBound < 0 || HighBound > last) HighBound = last;
    bool found = false;
    int low = LowBound, high = HighBound;
    while (low <= high) {
        int mid = (low + high) / 2;
        uintptr_t a = Addr(FSelection[size_t(mid)]);
        if (a < Addr(Node)) {
            low = mid + 1;
        } else {
            if (a == Addr(Node)) found = true;
            // The search goes on to the left even after a hit, so that low ends on the matching
            // entry.
            high = mid - 1;
        }
    }
    Index = low;
    return found;
}

// NewItems doubles as working space: rejected entries are marked and packed away and the rest is
// sorted by address. On return its first entries, as many as the result says, are the nodes really
// added, and AddNodesToSelection relies on that. Repainting and the Change call are left to the
// callers.
int TBaseVirtualTree::AddToSelectionCounted(TNodeArray& NewItems, int NewLength, bool ForceInsert) {
    NewLength = std::min(NewLength, int(std::min<size_t>(NewItems.size(), INT32_MAX)));
    if (NewLength <= 0) return 0;
    bool levelConstraint = false, siblingConstraint = false;
    if (!ForceInsert) {
        TVTSelectionOptions options = FOptions->SelectionOptions();
        levelConstraint = options.Contains(toLevelSelectConstraint);
        siblingConstraint = options.Contains(toSiblingSelectConstraint);
        // The constraints are taken from the first real node; nil entries are skipped below.
        auto first = std::find_if(NewItems.begin(), NewItems.begin() + NewLength,
                                  [this](PVirtualNode n) { return n && n != FRoot; });
        PVirtualNode firstNode = first == NewItems.begin() + NewLength ? nullptr : *first;
        // The level is fixed only while none is set; later calls are measured against it. The
        // first real node sets it even if the loop below rejects that node, for instance because
        // it is disabled.
        if (levelConstraint && FLastSelectionLevel < 0 && firstNode)
            FLastSelectionLevel = int(GetNodeLevel(firstNode));
        if (siblingConstraint && !FRangeAnchor) FRangeAnchor = firstNode;
        // Without an anchor there is no parent to compare with, and the sibling test below would
        // dereference a null pointer.
        siblingConstraint = siblingConstraint && FRangeAnchor;
    }
    // The selected state is set as the loop goes, so a node listed twice in NewItems is taken the
    // first time and rejected the second.
    for (int i = 0; i < NewLength; ++i) {
        PVirtualNode node = NewItems[size_t(i)];
        // A node already selected is never entered twice, forced or not.
        bool skip = !node || node == FRoot || node->States.Contains(vsSelected);
        // ForceInsert waives the disabled test and both constraints, but not the tests above for
        // nil, the root and nodes already selected.
        if (!skip && !ForceInsert)
            skip = node->States.Contains(vsDisabled) ||
                   (levelConstraint && int(GetNodeLevel(node)) != FLastSelectionLevel) ||
                   (siblingConstraint && node->Parent != FRangeAnchor->Parent);
        if (skip)
            NewItems[size_t(i)] = Marked(node);
        else
            node->States.Include(vsSelected);
    }
    int count = PackNodeArray(NewItems, NewLength);
    if (count <= 0) return 0;
    std::sort(NewItems.begin(), NewItems.begin() + count,
              [](PVirtualNode a, PVirtualNode b) { return Addr(a) < Addr(b); });
    // The old size marks the seam between two runs, each sorted by address. Merging them there
    // keeps the whole array fit for FindNodeInSelection without sorting it again.
    size_t old = FSelection.size();
    FSelection.insert(FSelection.end(), NewItems.begin(), NewItems.begin() + count);
    std::inplace_merge(FSelection.begin(), FSelection.begin() + std::ptrdiff_t(old), FSelection.end(),
                       [](PVirtualNode a, PVirtualNode b) { return Addr(a) < Addr(b); });
    FSelectionCount += count;
    return count;
}

bool TBaseVirtualTree::InternalAddToSelection(TNodeArray& NewItems, int NewLength, bool ForceInsert) {
    return AddToSelectionCounted(NewItems, NewLength, ForceInsert) > 0;
}

bool TBaseVirtualTree::InternalAddToSelection(PVirtualNode Node, bool ForceInsert) {
    // The array is refilled on each call because AddToSelectionCounted may have left a marked
    // pointer in it.
    FSingletonNodeArray.assign(1, Node);
    return InternalAddToSelection(FSingletonNodeArray, 1, ForceInsert);
}

void TBaseVirtualTree::AddToSelection(PVirtualNode Node) {
    // A node that was refused or already selected causes neither a repaint nor a Change.
    if (InternalAddToSelection(Node, false)) {
        InvalidateNode(Node);
        Change(Node);
    }
}

void TBaseVirtualTree::AddNodesToSelection(TNodeArray& NewItems, int NewLength, bool ForceInsert) {
    int count = AddToSelectionCounted(NewItems, NewLength, ForceInsert);
    // After packing, entry 0 is the one node that was added, which need not be the caller's first
    // entry.
    if (count == 1) {
        InvalidateNode(NewItems[0]);
        Change(NewItems[0]);
    } else if (count > 1) {
        InvalidateView();
        // A null node tells Change that the selection changed in more than one place.
        Change(nullptr);
    }
}

// Takes one node out at once, closing the gap in the array, and reports it. Loops over many nodes
// use InternalRemoveFromSelection instead, which moves no entries.
void TBaseVirtualTree::RemoveFromSelection(PVirtualNode Node) {
    if (!Node || !Node->States.Contains(vsSelected)) return;
    Node->States.Exclude(vsSelected);
    int index;
    if (FindNodeInSelection(Node, index, WholeSelection, WholeSelection)) {
        FSelection.erase(FSelection.begin() + index);
        --FSelectionCount;
    }
    // With nothing left selected, the next range starts from the focused node and the level
    // constraint is open again.
    if (FSelectionCount == 0) ResetRangeAnchor();
    Change(Node);
}

// First half of a batch removal: the entry is only marked, so the array keeps its length and
// FSelectionCount still includes it. The caller must run PackSelection before the count is used or
// nodes are added. No Change is sent.
void TBaseVirtualTree::InternalRemoveFromSelection(PVirtualNode Node) {
    int index;
    if (FindNodeInSelection(Node, index, WholeSelection, WholeSelection)) {
        Node->States.Exclude(vsSelected);
        FSelection[size_t(index)] = Marked(Node);
    }
}

void TBaseVirtualTree::InternalClearSelection() {
    // Marked entries may refer to freed nodes; they are dropped before anything is touched.
    PackSelection();
    for (int i = FSelectionCount - 1; i >= 0; --i)
        FSelection[size_t(i)]->States.Exclude(vsSelected);
    ResetRangeAnchor();
    FSelection.clear();
    // clear() alone keeps the capacity; this asks for the memory to be given back.
    FSelection.shrink_to_fit();
    FSelectionCount = 0;
    DoStateChange({}, {tsClearPending});
}

// The anchor falls back to the focused node, which may be null. AddToSelectionCounted reads a
// negative level as not yet fixed and takes it from the next node added.
void TBaseVirtualTree::ResetRangeAnchor() {
    FRangeAnchor = FFocusedNode;
    FLastSelectionLevel = NoSelectionLevel;
}

void TBaseVirtualTree::ClearSelection() {
    if (FSelectionCount == 0 || IsDestroying()) return;
    if (FUpdateCount == 0 && FVisibleCount > 0) InvalidateView();
    InternalClearSelection();
    Change(nullptr);
}

void TBaseVirtualTree::SetSelected(PVirtualNode Node, bool Value) {
    if (!Node || Node == FRoot || Node->States.Contains(vsSelected) == Value) return;
    // A disabled node cannot be selected; the selection it would replace stays.
    if (Value && Node->States.Contains(vsDisabled)) return;
    if (Value) {
        // The first node selected starts a new range. In single selection mode the old selection
        // goes first, and ClearSelection then moves the anchor to the focused node.
        if (FSelectionCount == 0)
            FRangeAnchor = Node;
        else if (!FOptions->SelectionOptions().Contains(toMultiSelect))
            ClearSelection();
        AddToSelection(Node);
        TVirtualTreeColumns* columns = FHeader->Columns();
        TColumnIndex main = GetMainColumn();
        // If the focused column is missing or hidden, the focus goes to the main column, or to the
        // first visible one when the main column is hidden.
        if ((FFocusedColumn < 0 || !columns->IsValidIndex(FFocusedColumn) ||
             !columns->GetItem(FFocusedColumn)->Options().Contains(coVisible)) &&
            main >= 0)
            FFocusedColumn =
                columns->GetItem(main)->Options().Contains(coVisible) ? main : columns->FirstVisibleColumn();
        // ClearSelection may have left the anchor null, if no node has the focus.
        if (!FRangeAnchor) FRangeAnchor = Node;
    } else {
        RemoveFromSelection(Node);
        if (FSelectionCount == 0) ResetRangeAnchor();
    }
    if (IsFullyVisible(Node)) InvalidateNode(Node);
}

// ---- Focus -------------------------------------------------------------------------------

void TBaseVirtualTree::SetFocusedNode(PVirtualNode Value) {
    PVirtualNode old = FFocusedNode;
    DoFocusNode(Value, true);
    // DoFocusNode can leave the focus where it was, when the editor does not close or
    // DoFocusChanging refuses, so the change is reported only once the node has really arrived.
    if (Value != old && FFocusedNode == Value) DoFocusChange(FFocusedNode, FFocusedColumn);
}

// Moves the focus, with Ask deciding whether DoFocusChanging may refuse. Callers must compare
// FFocusedNode afterwards to learn the outcome. Focusing the same node again skips the change but
// still expands, repaints and scrolls to it.
void TBaseVirtualTree::DoFocusNode(PVirtualNode Node, bool Ask) {
    // An editor left open would sit over a row that no longer has the focus.
    if (FStates.Contains(tsEditing) && !DoEndEdit()) return;
    if (Node == FRoot) Node = nullptr;
    if (Node != FFocusedNode &&
        (!Ask || DoFocusChanging(FFocusedNode, Node, FFocusedColumn, FFocusedColumn))) {
        if (FFocusedNode) {
            // With automatic expansion, moving to a sibling collapses the node left behind; moving
            // to another level leaves it open, so a parent does not close when its child gets the
            // focus.
            if (FOptions->AutoOptions().Contains(toAutoExpand) && Node &&
                Node->Parent == FFocusedNode->Parent && FFocusedNode->States.Contains(vsExpanded))
                ToggleNode(FFocusedNode);
            else
                InvalidateNode(FFocusedNode);
        }
        FFocusedNode = Node;
    }
    if (FFocusedNode) {
        if (FHeader->HasColumns() && !FHeader->Columns()->IsValidIndex(FFocusedColumn)) FFocusedColumn = 0;
        if (FOptions->AutoOptions().Contains(toAutoExpand) && !FFocusedNode->States.Contains(vsExpanded))
            ToggleNode(FFocusedNode);
        InvalidateNode(FFocusedNode);
        if (FUpdateCount == 0 && HandleAllocated()) {
            bool buttonDown = FStates.Contains(tsLeftButtonDown) || FStates.Contains(tsMiddleButtonDown) ||
                              FStates.Contains(tsRightButtonDown);
            // Centring is held back while a mouse button is down, so the row is not moved to the
            // middle under the pointer.
            ScrollIntoView(FFocusedNode,
                           FOptions->SelectionOptions().Contains(toCenterScrollIntoView) && !buttonDown,
                           !FOptions->AutoOptions().Contains(toDisableAutoscrollOnFocus));
        }
    }
    // While nothing is selected the anchor follows the focus, so a range extended later starts at
    // the focused node.
    if (FSelectionCount == 0) ResetRangeAnchor();
}

void TBaseVirtualTree::SetFocusedColumn(TColumnIndex Value) {
    if (Value == FFocusedColumn) return;
    // The question comes before the edit is cancelled, so a refusal leaves an open editor alone.
    if (!DoFocusChanging(FFocusedNode, FFocusedNode, FFocusedColumn, Value)) return;
    if (FStates.Contains(tsEditing)) DoCancelEdit();
    FFocusedColumn = Value;
    if (FFocusedNode) {
        if (HandleAllocated())
            ScrollIntoView(FFocusedNode, FOptions->SelectionOptions().Contains(toCenterScrollIntoView),
                           !FOptions->AutoOptions().Contains(toDisableAutoscrollOnFocus));
        InvalidateNode(FFocusedNode);
    }
    if (FDropTargetNode) InvalidateNode(FDropTargetNode);
    DoFocusChange(FFocusedNode, FFocusedColumn);
}

void TBaseVirtualTree::SetFocusedNodeAndColumn(PVirtualNode Node, TColumnIndex Column) {
    const PVirtualNode oldNode = FFocusedNode;
    const TColumnIndex oldColumn = FFocusedColumn;
    // The column is stored first because DoFocusNode passes it to DoFocusChanging and checks its
    // validity. If the node does not get the focus, the old column is put back below.
    FFocusedColumn = Column;
    DoFocusNode(Node, true);
    if (FFocusedNode == (Node == FRoot ? nullptr : Node)) {
        if (FFocusedNode != oldNode || Column != oldColumn) DoFocusChange(FFocusedNode, FFocusedColumn);
    } else {
        FFocusedColumn = oldColumn;
    }
}

// ---- Ranges and the temporary cache ------------------------------------------------------

void TBaseVirtualTree::AddToTempCache(PVirtualNode Node) {
    // The array's size is only capacity; FTempNodeCount says how much is in use, so both are
    // handed on together. Capacity grows from 0 to 100, then by a tenth: 110, 121, 133.
    if (size_t(FTempNodeCount) == FTempNodeCache.size()) {
        size_t length = FTempNodeCache.size();
        FTempNodeCache.resize(length < 100 ? 100 : length + length / 10);
    }
    FTempNodeCache[size_t(FTempNodeCount++)] = Node;
}

void TBaseVirtualTree::ClearTempCache() {
    FTempNodeCache.clear();
    FTempNodeCount = 0;
}

// Finds a place where a walk over visible nodes can begin: the node itself, else the visible one
// before it, else the first node. The callers test the result for null.
PVirtualNode TBaseVirtualTree::NormalizedStart(PVirtualNode Node) {
    if (Node && Node != FRoot && IsFullyVisible(Node)) return Node;
    PVirtualNode previous = Node && Node != FRoot ? GetPreviousVisible(Node) : nullptr;
    return previous ? previous : GetFirst();
}

void TBaseVirtualTree::SelectNodes(PVirtualNode StartNode, PVirtualNode EndNode, bool AddOnly) {
    ClearTempCache();
    StartNode = NormalizedStart(StartNode);
    if (!StartNode || !EndNode || EndNode == FRoot) return;
    if (CompareNodePositions(StartNode, EndNode) > 0) std::swap(StartNode, EndNode);
    // Saved because InternalClearSelection moves the anchor to the focused node, which would make
    // the next Shift click extend from the wrong end.
    const PVirtualNode anchor = FRangeAnchor;
    if (!AddOnly) InternalClearSelection();
    for (PVirtualNode run = StartNode; run; run = GetNextVisible(run)) {
        AddToTempCache(run);
        if (run == EndNode) break;
    }
    AddNodesToSelection(FTempNodeCache, FTempNodeCount, false);
    ClearTempCache();
    // The old anchor returns only if it is selected now; a disabled one, for example, may have
    // been left out.
    if (anchor && anchor->States.Contains(vsSelected)) FRangeAnchor = anchor;
}

// Flips the nodes between the two ends while keeping the anchor selected. Selected nodes are
// marked for removal during the walk, and the others wait in the cache to be added together.
void TBaseVirtualTree::ToggleSelection(PVirtualNode StartNode, PVirtualNode EndNode) {
    ClearTempCache();
    StartNode = NormalizedStart(StartNode);
    if (!StartNode || !EndNode || EndNode == FRoot || CompareNodePositions(StartNode, EndNode) == 0) return;
    if (CompareNodePositions(StartNode, EndNode) > 0) std::swap(StartNode, EndNode);
    const PVirtualNode anchor = FRangeAnchor;
    auto toggle = [this](PVirtualNode Node) {
        if (Node->States.Contains(vsSelected))
            InternalRemoveFromSelection(Node);
        else
            AddToTempCache(Node);
    };
    // An end is flipped only if it lies outside the anchor. With the anchor on row 5 and a range
    // from 2 to 5, rows 2, 3 and 4 flip and row 5 does not.
    if (CompareNodePositions(StartNode, anchor) < 0) toggle(StartNode);
    for (PVirtualNode run = GetNextVisible(StartNode); run && run != EndNode; run = GetNextVisible(run))
        toggle(run);
    if (CompareNodePositions(EndNode, anchor) > 0) toggle(EndNode);
    // Marks must be gone before nodes are added, since the merge expects a clean sorted array and
    // adds to FSelectionCount.
    PackSelection();
    // An anchor inside the range may have been flipped off or may already be in the cache. A
    // second entry does no harm, as AddToSelectionCounted rejects it.
    if (anchor && !anchor->States.Contains(vsSelected)) AddToTempCache(anchor);
    AddNodesToSelection(FTempNodeCache, FTempNodeCount, false);
    ClearTempCache();
}

// Marks the selected nodes from one end to the other, both included, and packs once at the end. It
// sends no Change itself.
void TBaseVirtualTree::UnselectNodes(PVirtualNode StartNode, PVirtualNode EndNode) {
    StartNode = NormalizedStart(StartNode);
    if (!StartNode || !EndNode || EndNode == FRoot) return;
    if (CompareNodePositions(StartNode, EndNode) > 0) std::swap(StartNode, EndNode);
    for (PVirtualNode run = StartNode; run; run = GetNextVisible(run)) {
        if (run->States.Contains(vsSelected)) InternalRemoveFromSelection(run);
        if (run == EndNode) break;
    }
    PackSelection();
}

void TBaseVirtualTree::SelectAll(bool VisibleOnly) {
    if (!FOptions->SelectionOptions().Contains(toMultiSelect)) return;
    ClearTempCache();
    for (PVirtualNode run = VisibleOnly ? GetFirstVisible() : GetFirst(); run;
         run = VisibleOnly ? GetNextVisible(run) : GetNext(run))
        if (!run->States.Contains(vsSelected)) AddToTempCache(run);
    AddNodesToSelection(FTempNodeCache, FTempNodeCount, false);
    ClearTempCache();
    InvalidateView();
}

// Ctrl with Shift adds the range from the anchor, Ctrl alone flips one node, and Shift alone
// replaces the selection with the range.
void TBaseVirtualTree::HandleClickSelection(PVirtualNode NewNode, TShiftState Shift, bool DragPending) {
    if (!NewNode || NewNode == FRoot) return;
    const bool ctrl = Shift & ssCtrl, shift = Shift & ssShift;
    if (ctrl && shift) {
        SelectNodes(FRangeAnchor, NewNode, true);
        InvalidateView();
    } else if (ctrl) {
        // Under the sibling constraint the anchor decides which parent is allowed, so a Ctrl click
        // must not move it.
        if (!FOptions->SelectionOptions().Contains(toSiblingSelectConstraint)) FRangeAnchor = NewNode;
        // While a drag may still begin the selection stays as it is, and only the state flag
        // records that a toggle is due.
        if (DragPending)
            DoStateChange({tsToggleFocusedSelection});
        else if (NewNode->States.Contains(vsSelected))
            RemoveFromSelection(NewNode);
        else
            AddToSelection(NewNode);
    } else if (shift) {
        if (!FRangeAnchor) FRangeAnchor = GetFirst();
        SelectNodes(FRangeAnchor, NewNode, false);
        InvalidateView();
    } else {
        // This branch adds the node without clearing others. The anchor moves afterwards, so the
        // constraints are still checked against the old one.
        if (!NewNode->States.Contains(vsSelected)) {
            AddToSelection(NewNode);
            InvalidateNode(NewNode);
        }
        FRangeAnchor = NewNode;
    }
}

// ---- The rubber band ---------------------------------------------------------------------

namespace {

// The band's Left and Top hold the starting corner and Right and Bottom the moving one, so
// dragging up or left gives reversed edges. The swap is done on a copy, leaving the start in
// place.
TVTRect64 Normalized(TVTRect64 R) {
    if (R.Left > R.Right) std::swap(R.Left, R.Right);
    if (R.Top > R.Bottom) std::swap(R.Top, R.Bottom);
    return R;
}

// Edges are half open: a band from 10 to 20 does not touch a row from 20 to 38, and a band without
// height covers nothing. RowsOnly ignores the horizontal extent.
bool Covers(const TVTRect64& R, int Left, int Right, int64_t Top, int64_t Bottom, bool RowsOnly) {
    if (R.Top >= R.Bottom || R.Top >= Bottom || Top >= R.Bottom) return false;
    if (RowsOnly) return true;
    return R.Left < R.Right && R.Left < Right && Left < R.Right;
}

} // namespace

void TBaseVirtualTree::StartDrawSelection(int X, int Y, TShiftState Shift) {
    FDrawSelShiftState = Shift;
    // The corner is kept in tree coordinates, so it stays on its row when the view scrolls. With
    // FOffsetY at -100, a click at Y 30 is stored as 130.
    const int x = X + EffectiveOffsetX();
    const int64_t y = int64_t(Y) - FOffsetY;
    FNewSelRect = FLastSelRect = TVTRect64{x, y, x, y};
    DoStateChange({tsDrawSelecting}, {tsDrawSelPending});
}

// Moves the free corner and answers whether the band changed. The former band is kept in
// FLastSelRect for HandleDrawSelection to compare with.
bool TBaseVirtualTree::CalculateSelectionRect(int X, int Y) {
    if (FStates.Contains(tsDrawSelecting)) FLastSelRect = FNewSelRect;
    const int width = std::max(FView->ClientWidth(), RangeX());
    const int64_t height = std::max<int64_t>(FView->ClientHeight(), RangeY());
    // The corner stays within the content or the window, whichever is larger: with a width of 500,
    // 520 becomes 500 and -20 becomes 0.
    FNewSelRect.Right = std::clamp(X + EffectiveOffsetX(), 0, width);
    FNewSelRect.Bottom = std::clamp<int64_t>(int64_t(Y) - FOffsetY, 0, height);
    return !(FNewSelRect == FLastSelRect);
}

// Changes only nodes that entered or left the band between FLastSelRect and FNewSelRect.
// CalculateSelectionRect must run between calls: with Ctrl held, handling the same difference
// twice would flip the nodes back.
bool TBaseVirtualTree::HandleDrawSelection(int, int) {
    if (!FStates.Contains(tsDrawSelecting) || FRoot->TotalCount <= 2) return false;
    const TVTRect64 current = Normalized(FNewSelRect), previous = Normalized(FLastSelRect);
    ClearTempCache();
    TVirtualTreeColumns* columns = FHeader->Columns();
    const TColumnIndex main = GetMainColumn();
    int columnLeft = 0, columnRight = FView->ClientWidth();
    TAlignment alignment = FAlignment;
    bool rtl = UseRightToLeftReading();
    if (columns->IsValidIndex(main)) {
        const TVirtualTreeColumn* column = columns->GetItem(main);
        column->GetAbsoluteBounds(columnLeft, columnRight);
        alignment = column->Alignment();
        rtl = column->UsesRightToLeftReading();
    }
    // Right-to-left reading mirrors left and right alignment, while centred text stays centred.
    if (rtl && alignment != taCenter) alignment = alignment == taLeftJustify ? taRightJustify : taLeftJustify;
    const bool rowsOnly = FOptions->SelectionOptions().Contains(toSimpleDrawSelection);
    const bool toggle = FDrawSelShiftState & ssCtrl;
    const int root = FOptions->PaintOptions().Contains(toShowRoot) ? 1 : 0;
    // The walk covers the rows of both bands, because a shrinking band must also reach the rows it
    // has just left.
    const int64_t bottom = std::max(current.Bottom, previous.Bottom);
    int64_t top;
    PVirtualNode node = NodeAtAbsolute(std::min(current.Top, previous.Top), top);
    bool changed = false;
    while (node && top < bottom) {
        const int64_t height = GetNodeHeight(node);
        const TColumnIndex cell = columns->IsValidIndex(main) ? main : NoColumn;
        // The distance from the cell's edge to its text. With a margin of 4, an indent of 18,
        // level 2 and the root shown, it is 4 + 18 * 3 = 58 before check box and images.
        int start = FMargin + int(FIndent) * int(GetNodeLevel(node) + root) + CheckSpace(node, cell) +
                    ImageSpace(node, ikState, cell) + ImageSpace(node, ikNormal, cell);
        int right = columnRight;
        // Text spills over the empty cells that follow.
        if (FOptions->AutoOptions().Contains(toAutoSpanColumns) && columns->IsValidIndex(main) && !rtl)
            for (TColumnIndex next = columns->NextVisibleColumn(main); next >= 0 && ColumnIsEmpty(node, next);
                 next = columns->NextVisibleColumn(next))
                right += columns->GetItem(next)->Width();
        int boxLeft = rtl ? columnLeft : columnLeft + start;
        int boxRight = rtl ? right - start : right;
        const int textWidth = DoGetNodeWidth(node, cell, nullptr);
        // The box shrinks to the text, so the empty part of a cell does not count as a hit. Text
        // wider than the cell keeps the full box.
        if (textWidth < boxRight - boxLeft) {
            switch (alignment) {
            case taLeftJustify:
                boxRight = boxLeft + textWidth;
                break;
            case taRightJustify:
                boxLeft = boxRight - textWidth;
                break;
            case taCenter:
                // The left edge must be computed first, while boxRight still holds the cell's
                // edge. A box from 20 to 100 with text 40 wide becomes 40 to 80.
                boxLeft = (boxLeft + boxRight - textWidth) / 2;
                boxRight = boxLeft + textWidth;
                break;
            }
        }
        const bool inPrevious = Covers(previous, boxLeft, boxRight, top, top + height, rowsOnly);
        const bool inCurrent = Covers(current, boxLeft, boxRight, top, top + height, rowsOnly);
        if (inPrevious != inCurrent) {
            const bool selected = node->States.Contains(vsSelected);
            // With Ctrl a node flips on entering and again on leaving the band, which restores its
            // former state. Otherwise entering selects it and leaving unselects it.
            if (toggle ? selected : !inCurrent) {
                if (selected) InternalRemoveFromSelection(node);
            } else if (!selected) {
                AddToTempCache(node);
            }
            changed = true;
        }
        top += height;
        node = GetNextVisible(node);
    }
    if (changed) {
        // Removals are packed before the cached nodes are merged in, and the whole pass ends in a
        // single Change.
        PackSelection();
        InternalAddToSelection(FTempNodeCache, FTempNodeCount, false);
        ClearTempCache();
        Change(nullptr);
    }
    return changed;
}
