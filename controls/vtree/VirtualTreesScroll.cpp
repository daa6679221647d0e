// The scroll model: offsets and ranges (vertical ones 64-bit), the scroll
// bars' values, scroll requests and the wheel, bringing a node into view,
// the size reaction and the direction logic of automatic scrolling.
#include "controls/vtree/VirtualTrees.h"
#include "controls/vtree/VirtualTreesDragDrop.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "controls/vtree/VirtualTrees_p.h"
#include "platform/rtl/ScopeGuard.h"

namespace {

// One wheel notch.
constexpr int WheelDelta = 120;
// Wheel panning ignores this many pixels around its anchor.
constexpr int PanningDeadZone = 8;

// Saturates instead of wrapping: an offset sum beyond the int range becomes INT_MIN or INT_MAX,
// which DoSetOffsetXY then limits to the real range. A plain cast could flip the sign and jump to
// the opposite end.
int ClampToInt(int64_t Value) {
    return int(std::clamp<int64_t>(Value, INT_MIN, INT_MAX));
}

} // namespace

// ---- Offsets and ranges ------------------------------------------------------------------

int TBaseVirtualTree::RangeX() const {
    // With columns the width follows from the columns alone. Without them it is the last value
    // UpdateHorizontalScrollBar stored, so it covers the rows that were in view then and not the
    // whole tree.
    if (FHeader && FHeader->HasColumns()) return FHeader->Columns()->TotalVisibleWidth();
    return FMaxRightExtend;
}

int64_t TBaseVirtualTree::RangeY() const {
    // The root's total includes the root's own height, which is never shown and is taken off again
    // below. With a total of 1018, a root height of 18 and a bottom space of 4, the range is 1004.
    int64_t total = std::max<int64_t>(FRoot->TotalHeight, FDefaultNodeHeight);
    return total + FBottomSpace - FRoot->NodeHeight;
}

// Distance of the view from the left end of the content, the form the scroll bar and the edge
// tests work with. FOffsetX itself runs from 0 down to client width minus range. From right to
// left, a range of 500 in a 200-pixel window gives 300 for FOffsetX = 0 and 0 for FOffsetX = -300.
int TBaseVirtualTree::EffectiveOffsetX() const {
    // Content narrower than the window is moved right by the right-to-left offset, not by this.
    if (UseRightToLeftReading()) return std::max(0, RangeX() + FOffsetX - FView->ClientWidth());
    return -FOffsetX;
}

void TBaseVirtualTree::SetOffsetX(int Value) {
    DoSetOffsetXY(Value, FOffsetY);
}

void TBaseVirtualTree::SetOffsetY(int64_t Value) {
    DoSetOffsetXY(FOffsetX, Value);
}

// Every offset change ends here, so callers may pass values far out of range and leave the
// limiting to this method. Returns true only if the limited offsets differ from the present ones.
// It and the two scroll bar updates call each other; the early return on zero deltas is what ends
// that cycle.
bool TBaseVirtualTree::DoSetOffsetXY(int X, int64_t Y, TScrollUpdateOptions Options, const TRect* ClipRect) {
    const int clientWidth = FView->ClientWidth();
    const int64_t clientHeight = FView->ClientHeight();
    int64_t x = X;
    // The lower limit must come before the upper one. With a client width of 200 and a range of
    // 500, -400 becomes -300. With a range of 100 the lower limit is +100, and the second step
    // brings it back to 0, so content that fits stays unscrolled.
    x = std::max<int64_t>(x, int64_t(clientWidth) - RangeX());
    x = std::min<int64_t>(x, 0);
    Y = std::max<int64_t>(Y, clientHeight - RangeY());
    Y = std::min<int64_t>(Y, 0);
    int deltaX = int(x - FOffsetX);
    // From right to left a growing FOffsetX raises the effective offset, so the pixels move the
    // other way. The stored offset keeps its sign; only the distance to scroll is turned.
    if (UseRightToLeftReading()) deltaX = -deltaX;
    int64_t deltaY = Y - FOffsetY;
    if (deltaX == 0 && deltaY == 0) return false;
    // Stored before anything below runs, because the scroll bar updates and DoScroll must already
    // see the new offsets.
    FOffsetX = int(x);
    FOffsetY = Y;
    FView->CancelHint();
    // Inside an update only the offsets change: neither the pixels nor the bars are touched.
    // DoScroll below is still called.
    if (FUpdateCount == 0) {
        if (Options.Contains(suoScrollClientArea)) FView->ScrollClientArea(deltaX, deltaY, ClipRect);
        if (Options.Contains(suoUpdateNCArea)) {
            const bool repaintBars = Options.Contains(suoRepaintScrollbars);
            if (deltaX != 0) {
                if (Options.Contains(suoRepaintHeader)) FHeader->RepaintHeader();
                if (!FStates.Contains(tsSizing) && FScrollBarOptions->HasHorizontal())
                    UpdateHorizontalScrollBar(repaintBars);
            }
            // While the thumb is dragged the vertical bar is left alone, so the drag is not
            // disturbed by new bar values; WMVScroll brings the bars up to date at EndScroll.
            // During sizing WMSize updates both bars itself.
            if (deltaY != 0 && !FStates.Contains(tsSizing) && !FStates.Contains(tsThumbTracking)) {
                UpdateVerticalScrollBar(repaintBars);
                // Without columns the horizontal range comes from the rows in view, so a vertical
                // scroll can change it too.
                if (!FHeader->HasColumns() && !IsMouseSelecting() && FScrollBarOptions->HasHorizontal())
                    UpdateHorizontalScrollBar(repaintBars);
            }
        }
    }
    DoScroll(deltaX, deltaY);
    return true;
}

// ---- Scroll bars -------------------------------------------------------------------------

void TBaseVirtualTree::UpdateScrollBars(bool DoRepaint) {
    if (!HandleAllocated()) return;
    UpdateVerticalScrollBar(DoRepaint);
    UpdateHorizontalScrollBar(DoRepaint);
}

void TBaseVirtualTree::UpdateVerticalScrollBar(bool DoRepaint) {
    if (!HandleAllocated()) return;
    const int64_t range = RangeY();
    const int64_t client = FView->ClientHeight();
    int64_t position = 0;
    if (!FScrollBarOptions->HasVertical()) {
        DoShowScrollbar(VTScroll::Vertical, false);
    } else if (client < range || FScrollBarOptions->AlwaysVisible()) {
        // Limited here as well, because the range may have shrunk since FOffsetY was set. With a
        // range of 1000, a client height of 400 and FOffsetY = -700, the position becomes 600.
        position = std::clamp<int64_t>(-FOffsetY, 0, std::max<int64_t>(0, range - client));
        // The page is one more than the client height because a platform scroll bar ends at
        // maximum - page + 1. For a range of 1000 and a client height of 400 that is 1000 - 401 +
        // 1 = 600, exactly the last valid offset.
        FView->SetScrollInfo(VTScroll::Vertical, range, position, std::max<int64_t>(client + 1, 0),
                             FScrollBarOptions->AlwaysVisible(), DoRepaint);
        DoShowScrollbar(VTScroll::Vertical, true);
    } else {
        FView->SetScrollInfo(VTScroll::Vertical, 0, 0, 0, false, DoRepaint);
        DoShowScrollbar(VTScroll::Vertical, false);
    }
    // Re-applied, so the offset follows a range that shrank.
    DoSetOffsetXY(FOffsetX, -position);
}

void TBaseVirtualTree::UpdateHorizontalScrollBar(bool DoRepaint) {
    if (!HandleAllocated()) return;
    // Must come before RangeX is read, since without columns RangeX returns this field.
    if (!FHeader->HasColumns()) FMaxRightExtend = GetMaxRightExtend();
    const int range = RangeX();
    const int client = FView->ClientWidth();
    int position = 0;
    if (!FScrollBarOptions->HasHorizontal()) {
        DoShowScrollbar(VTScroll::Horizontal, false);
        // With no bar to take a position from, the present offset is only put through the limits
        // again, in case the range or the window changed.
        DoSetOffsetXY(FOffsetX, FOffsetY);
        return;
    }
    if (client < range || FScrollBarOptions->AlwaysVisible()) {
        position = std::clamp(EffectiveOffsetX(), 0, std::max(0, range - client));
        FView->SetScrollInfo(VTScroll::Horizontal, range, position, std::max(client + 1, 0),
                             FScrollBarOptions->AlwaysVisible(), DoRepaint);
        DoShowScrollbar(VTScroll::Horizontal, true);
    } else {
        FView->SetScrollInfo(VTScroll::Horizontal, 0, 0, 0, false, DoRepaint);
        DoShowScrollbar(VTScroll::Horizontal, false);
    }
    // The inverse of EffectiveOffsetX. From right to left, position 100 with a client width of 200
    // and a range of 500 gives 200 + 100 - 500 = -200, and EffectiveOffsetX turns that back into
    // 100. If the content is narrower than the window the result is positive and is limited to 0.
    DoSetOffsetXY(UseRightToLeftReading() ? client + position - range : -position, FOffsetY);
}

// Measures only the rows from the top of the window to its bottom, so the cost does not grow with
// the tree. Returns 0 if no node lies at the top offset. The result therefore changes with
// vertical scrolling and with expanding or collapsing.
int TBaseVirtualTree::GetMaxRightExtend() {
    int64_t top;
    PVirtualNode node = NodeAtAbsolute(-FOffsetY, top);
    if (!node) return 0;
    // Indent of the first row, the root level counting as one more step if it is shown. At level 2
    // with an indent of 18 and toShowRoot this is 54; a 16-pixel image list adds 18 more.
    int levelOffset =
        int(FIndent) * int(GetNodeLevel(node) + (FOptions->PaintOptions().Contains(toShowRoot) ? 1 : 0));
    if (FStateImages) levelOffset += FView->ImageListWidth(FStateImages) + 2;
    if (FImages) levelOffset += FView->ImageListWidth(FImages) + 2;
    const int clientHeight = FView->ClientHeight();
    // Turned into a window position: negative if the first row is partly scrolled out, so the loop
    // still measures as many rows as are visible.
    int64_t rowTop = top + FOffsetY;
    int result = 0;
    PVirtualNode previous = node;
    while (node && rowTop < clientHeight) {
        EnsureInitialized(node);
        // The indent is carried from row to row by the change in level, which spares a walk up to
        // the root for each node. The first pass compares the node with itself and adds nothing.
        levelOffset += int(FIndent) * CountLevelDifference(previous, node);
        previous = node;
        int extent = levelOffset + CheckSpace(node, NoColumn) + DoGetNodeWidth(node, NoColumn, nullptr);
        result = std::max(result, extent);
        rowTop += node->NodeHeight;
        node = GetNextVisible(node);
    }
    return result + FMargin;
}

// ---- Node positions ----------------------------------------------------------------------

int64_t TBaseVirtualTree::GetNodeTop(PVirtualNode Node) {
    if (!Node || Node == FRoot) return -1;
    EnsureInitialized(Node);
    if (!IsFullyVisible(Node)) return -1;
    // The walk below passes every earlier sibling on the way up; past one
    // cache entry's reach, the cache is built as far as Node.
    uint64_t siblings = 0;
    // Adds up the index at each level, which is the number of earlier siblings the slow walk would
    // have to visit.
    for (PVirtualNode run = Node; run != FRoot; run = run->Parent)
        siblings += run->Index;
    if (CacheReaches(0, Node, FStates.Contains(tsUseCache) || siblings > CacheThreshold)) {
        uint64_t cachedTop;
        PVirtualNode run = CacheEntryForNode(Node, cachedTop);
        int64_t top = int64_t(cachedTop);
        // From the cache entry on, the heights of the visible nodes in between are added. If the
        // walk runs out without meeting Node, the result is dropped and the walk through the
        // siblings decides.
        while (run && run != Node) {
            top += run->NodeHeight;
            run = GetNextVisibleNoInit(run);
        }
        if (run) return top;
    }
    // Whole sibling subtrees are skipped through their total heights.
    int64_t top = 0;
    // Each level adds its earlier visible siblings and then the parent's own row. For the third
    // child of a node, with rows of 18, that is 36 + 18; a top-level sibling before the parent
    // with a total height of 54 makes it 108.
    for (PVirtualNode run = Node; run != FRoot; run = run->Parent) {
        for (PVirtualNode sibling = run->PrevSibling; sibling; sibling = sibling->PrevSibling)
            if (sibling->States.Contains(vsVisible)) top += sibling->TotalHeight;
        if (run->Parent != FRoot) top += run->Parent->NodeHeight;
    }
    return top;
}

// ---- Bringing nodes into view ------------------------------------------------------------

bool TBaseVirtualTree::ScrollIntoView(PVirtualNode Node, bool Center, bool Horizontally) {
    if (!Node || Node == FRoot) return false;
    // Every collapsed ancestor opens, the outermost first.
    std::vector<PVirtualNode> ancestors;
    for (PVirtualNode run = Node->Parent; run != FRoot; run = run->Parent)
        ancestors.push_back(run);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        if (!(*it)->States.Contains(vsExpanded)) ToggleNode(*it);
    // Taken only after the ancestors are open: under a collapsed one the node has no top, and
    // opening nodes changes the heights. It is still -1 if an ancestor stayed closed or the node
    // is hidden.
    const int64_t top = GetNodeTop(Node);
    if (top < 0) return false;
    const bool columns = FHeader->HasColumns();
    const int64_t clientHeight = FView->ClientHeight();
    const int64_t rowTop = top + FOffsetY;
    const int64_t rowBottom = rowTop + Node->NodeHeight;
    bool result = false;
    if (rowTop < 0) {
        // FOffsetY - rowTop equals -top, which puts the row at the upper edge; Center moves it
        // half a window down. Near the start of the tree that sum is positive and is limited to 0.
        SetOffsetY(FOffsetY - rowTop + (Center ? clientHeight / 2 : 0));
        result = true;
    } else if (rowBottom > clientHeight || Center) {
        // Brings the row's lower edge to the bottom of the window, or to its middle with Center.
        // For a row at 1000 of height 20 and a client height of 400 the offset is 400 - 1020 =
        // -620, so the row shows from 380 to 400.
        int64_t offset = FOffsetY + (Center ? clientHeight / 2 : clientHeight) - rowBottom;
        // The horizontal bar that is about to appear would cover the row.
        if (!columns && !FScrollBarShown[VTScroll::Horizontal] && RangeX() > FView->ClientWidth())
            offset -= FView->ScrollBarSize();
        SetOffsetY(offset);
        result = true;
    }
    if (!Horizontally) return result;
    TRect r = GetDisplayRect(Node, columns ? FFocusedColumn : NoColumn,
                             FOptions->MiscOptions().Contains(toGridExtensions));
    const int clientWidth = FView->ClientWidth();
    const int fixed = columns ? FHeader->Columns()->FixedVisibleWidth() : 0;
    if (fixed == 0) {
        if (r.Right > clientWidth || r.Left < 0) {
            // The cell rectangle is relative to the window, so the effective offset is added to
            // get a content position. From left to right, a cell from 300 to 400, an effective
            // offset of 100 and a client width of 200 give -350, which puts the cell's middle at
            // 100.
            int value = -((r.Left + r.Right) / 2 + EffectiveOffsetX() - clientWidth / 2);
            SetOffsetX(UseRightToLeftReading() ? clientWidth + value - RangeX() : value);
            result = true;
        }
        return result;
    }
    // With fixed columns the cell is brought just right of them; a fixed cell never scrolls.
    const bool fixedCell = FHeader->Columns()->IsValidIndex(FFocusedColumn) &&
                           FHeader->Columns()->GetItem(FFocusedColumn)->Options().Contains(coFixed);
    if (!fixedCell && (r.Left < fixed || r.Right > clientWidth)) {
        // Scroll position at which the cell starts where the fixed columns end. With 60 pixels
        // fixed, a cell at 20 and an effective offset of 150 this is 110, moving the cell right by
        // 40 to 60.
        int effective = r.Left + EffectiveOffsetX() - fixed;
        SetOffsetX(UseRightToLeftReading() ? clientWidth + effective - RangeX() : -effective);
        result = true;
    }
    return result;
}

void TBaseVirtualTree::SetTopNode(PVirtualNode Node) {
    if (!Node || Node == FRoot) return;
    for (PVirtualNode run = Node->Parent; run != FRoot; run = run->Parent)
        if (!run->States.Contains(vsExpanded)) ToggleNode(run);
    int64_t top = GetNodeTop(Node);
    // Near the end of the tree there may be too few rows below to fill the window. The offset is
    // then limited and the node ends up lower than the top edge.
    if (top >= 0) SetOffsetY(-top);
}

// ---- Scroll requests, wheel and size -----------------------------------------------------

void TBaseVirtualTree::WMVScroll(int Code, int64_t TrackPos) {
    const int64_t client = FView->ClientHeight();
    switch (Code) {
    case VTScroll::LineUp:
        SetOffsetY(FOffsetY + FScrollBarOptions->VerticalIncrement);
        break;
    case VTScroll::LineDown:
        SetOffsetY(FOffsetY - FScrollBarOptions->VerticalIncrement);
        break;
    case VTScroll::PageUp:
        SetOffsetY(FOffsetY + client);
        break;
    case VTScroll::PageDown:
        SetOffsetY(FOffsetY - client);
        break;
    case VTScroll::ThumbPosition:
    case VTScroll::ThumbTrack:
        // Set before the offset changes, so that DoSetOffsetXY already leaves the vertical bar
        // alone. It stays set until EndScroll clears it.
        DoStateChange({tsThumbTracking});
        SetOffsetY(-TrackPos);
        break;
    case VTScroll::Top:
        SetOffsetY(0);
        break;
    case VTScroll::Bottom:
        SetOffsetY(-int64_t(FRoot->TotalHeight));
        break;
    case VTScroll::EndScroll:
        DoStateChange({}, {tsThumbTracking});
        UpdateScrollBars(true);
        if (HandleAllocated()) FView->RedrawFrame();
        break;
    default:
        break;
    }
}

void TBaseVirtualTree::WMHScroll(int Code, int TrackPos) {
    // Keeps a line or page step going the same way on screen in both reading directions, as
    // FOffsetX grows with the effective offset from right to left and against it from left to
    // right.
    const int step = UseRightToLeftReading() ? -1 : 1;
    const int client = FView->ClientWidth();
    const int increment = FScrollBarOptions->HorizontalIncrement;
    switch (Code) {
    case VTScroll::LineUp:
        SetOffsetX(FOffsetX + step * increment);
        break;
    case VTScroll::LineDown:
        SetOffsetX(FOffsetX - step * increment);
        break;
    case VTScroll::PageUp:
        SetOffsetX(FOffsetX + step * client);
        break;
    case VTScroll::PageDown:
        SetOffsetX(FOffsetX - step * client);
        break;
    case VTScroll::ThumbPosition:
    case VTScroll::ThumbTrack:
        DoStateChange({tsThumbTracking});
        // TrackPos is an effective offset and is converted as in UpdateHorizontalScrollBar.
        SetOffsetX(UseRightToLeftReading() ? client + TrackPos - RangeX() : -TrackPos);
        break;
    case VTScroll::Top:
        SetOffsetX(0);
        break;
    case VTScroll::Bottom:
        SetOffsetX(-RangeX());
        break;
    case VTScroll::EndScroll:
        DoStateChange({}, {tsThumbTracking});
        UpdateHorizontalScrollBar(false);
        break;
    default:
        break;
    }
}

void TBaseVirtualTree::StartWheelPanning(TPoint Position) {
    // Panning and automatic scrolling share this timer, so a pending scroll delay must end before
    // panning starts its own interval.
    FView->KillTimer(ScrollTimer);
    // The anchor for the whole panning: directions, speed and cursor are all worked out from the
    // distance to it.
    FLastClickPos = Position;
    // Both states: a release without moving keeps panning until the next click.
    DoStateChange({tsWheelPanning, tsWheelScrolling});
    const bool wider = RangeX() > FView->ClientWidth(), taller = RangeY() > FView->ClientHeight();
    FView->ShowPanningWindow(Position, wider && taller ? "VT_MOVEALL" : wider ? "VT_MOVEEW" : "VT_MOVENS");
    FView->SetCapture();
    FView->SetTimer(ScrollTimer, 20);
}

void TBaseVirtualTree::StopWheelPanning() {
    // The wheel handler calls this on every message. Without this test it would stop the timer of
    // an automatic scroll and release a mouse capture that panning never took.
    if (!FStates.Contains(tsWheelPanning) && !FStates.Contains(tsWheelScrolling)) return;
    FView->KillTimer(ScrollTimer);
    FView->ReleaseCapture();
    DoStateChange({}, {tsWheelPanning, tsWheelScrolling});
    FView->HidePanningWindow();
    // Forgotten so that the next panning sets its cursor even if it has the same name;
    // AdjustPanningCursor skips an unchanged one.
    FPanningCursor.clear();
    FView->SetPanningCursor("");
}

void TBaseVirtualTree::AdjustPanningCursor(int X, int Y) {
    const bool wider = RangeX() > FView->ClientWidth(), taller = RangeY() > FView->ClientHeight();
    const int dx = X - FLastClickPos.X, dy = Y - FLastClickPos.Y;
    AnsiString name;
    if (std::abs(dx) <= 7 && std::abs(dy) <= 7) {
        name = !wider ? "VT_MOVENS" : taller ? "VT_MOVEALL" : "VT_MOVEEW";
    } else if (wider && taller) {
        static const char* const west[] = {"VT_MOVENW", "VT_MOVEW", "VT_MOVESW"};
        static const char* const east[] = {"VT_MOVENE", "VT_MOVEE", "VT_MOVESE"};
        // Rows are up, level and down, level being -8 to 8 pixels from the anchor. With dx = -20,
        // dy = 3 picks "VT_MOVEW" and dy = 12 picks "VT_MOVESW".
        const int row = dy < -8 ? 0 : dy < 9 ? 1 : 2;
        if (dx < -8)
            name = west[row];
        else if (dx <= 8)
            name = dy < 0 ? "VT_MOVEN" : "VT_MOVES";
        else
            name = east[row];
    } else if (wider) {
        name = dx < 0 ? "VT_MOVEW" : "VT_MOVEE";
    } else {
        name = dy < 0 ? "VT_MOVEN" : "VT_MOVES";
    }
    if (name == FPanningCursor) return;
    FPanningCursor = name;
    FView->SetPanningCursor(name);
}

void TBaseVirtualTree::WMMouseWheel(int Delta, TShiftState Shift) {
    StopWheelPanning();
    // Whole notches only: a fine-grained wheel sending 40 counts as 0 here. The line branch below
    // multiplies before it divides, so with 3 lines the same 40 still scrolls 40 * 3 / 120 = 1
    // row.
    const int notches = Delta / WheelDelta;
    const int64_t clientHeight = FView->ClientHeight();
    if (RangeY() > clientHeight) {
        const int lines = FView->WheelScrollLines();
        int64_t rows;
        // A negative setting means whole pages.
        if ((Shift & ssCtrl) || lines < 0)
            rows = clientHeight / int64_t(FDefaultNodeHeight) * notches;
        else
            rows = int64_t(Delta) * lines / WheelDelta;
        SetOffsetY(FOffsetY + rows * int64_t(FDefaultNodeHeight));
    } else {
        // If all rows fit, the wheel scrolls sideways instead, by one indent a notch or by a whole
        // window width with Ctrl.
        int amount = (Shift & ssCtrl) ? notches * FView->ClientWidth() : notches * int(FIndent);
        if (UseRightToLeftReading()) amount = -amount;
        SetOffsetX(FOffsetX + amount);
    }
}

void TBaseVirtualTree::WMSize() {
    if (!HandleAllocated() || FStates.Contains(tsSizing) || FStates.Contains(tsWindowCreating) ||
        FView->ClientHeight() < 1)
        return;
    // Keeps a size message caused by the steps below from entering again, and stops DoSetOffsetXY
    // from updating the bars in between. The guard clears the state on every way out.
    DoStateChange({tsSizing});
    TScopeGuard leave([&] { DoStateChange({}, {tsSizing}); });
    // The columns are fitted before the bars are updated, because their widths make up the
    // horizontal range.
    if (FHeader->Options().Contains(hoAutoSpring)) FHeader->SpringColumns();
    if (FHeader->Options().Contains(hoAutoResize) && !FHeader->FStates.Contains(hsAutoSizing)) {
        FHeader->FStates.Include(hsAutoSizing);
        TScopeGuard sized([&] { FHeader->FStates.Exclude(hsAutoSizing); });
        FHeader->Columns()->FitAutoSizeColumn(false);
        FHeader->RepaintHeader();
    }
    UpdateScrollBars(true);
    if (FStates.Contains(tsEditing) && !FHeader->HasColumns()) FView->UpdateEditBounds();
}

// ---- Automatic scrolling -----------------------------------------------------------------

bool TBaseVirtualTree::CanAutoScroll() const {
    const bool panning = FStates.Contains(tsWheelPanning);
    const bool dropTarget = FDragManager && FDragManager->IsOverTree();
    // Panning works even with toAutoScroll off, but nothing scrolls while the header is in a state
    // of its own. Otherwise a selection or a drag must be under way.
    return (FOptions->AutoOptions().Contains(toAutoScroll) || panning) && FHeader->States().Empty() &&
           (IsMouseSelecting() || dropTarget || FStates.Contains(tsVCLDragging) || panning);
}

TScrollDirections TBaseVirtualTree::DetermineScrollDirections(int X, int Y) {
    TScrollDirections result;
    if (!CanAutoScroll()) return result;
    // While panning only the distance from the anchor counts, and whether there is anything left
    // to scroll is not asked here; DoTimerScroll drops a direction that has reached its end.
    if (FStates.Contains(tsWheelPanning)) {
        TPoint anchor = FLastClickPos;
        if (X - anchor.X > PanningDeadZone) result.Include(sdRight);
        if (X - anchor.X < -PanningDeadZone) result.Include(sdLeft);
        if (Y - anchor.Y > PanningDeadZone) result.Include(sdDown);
        if (Y - anchor.Y < -PanningDeadZone) result.Include(sdUp);
        return result;
    }
    // The band along each edge that starts scrolling is one default row wide. With a height of 18
    // and a client height of 400, Y from 383 on scrolls down, provided content remains below.
    // Positions outside the window satisfy the same tests.
    const int edge = int(FDefaultNodeHeight);
    const int clientWidth = FView->ClientWidth();
    const int64_t clientHeight = FView->ClientHeight();
    if (X < edge && EffectiveOffsetX() > 0) result.Include(sdLeft);
    if (X > clientWidth - edge && EffectiveOffsetX() + clientWidth < RangeX()) result.Include(sdRight);
    if (Y < edge && FOffsetY != 0) result.Include(sdUp);
    if (Y > clientHeight - edge && -FOffsetY + clientHeight < RangeY()) result.Include(sdDown);
    return result;
}

void TBaseVirtualTree::StopAutoScroll() {
    FView->KillTimer(ScrollTimer);
    DoStateChange({}, {tsScrolling, tsScrollPending});
}

void TBaseVirtualTree::DoAutoScroll(int X, int Y) {
    FScrollDirections = DetermineScrollDirections(X, Y);
    // Panning already runs its own timer, so only the directions are refreshed and no delay is
    // started.
    if (FStates.Contains(tsWheelPanning)) return;
    if (FScrollDirections.Empty()) {
        StopAutoScroll();
    } else if (!FStates.Contains(tsScrollPending) && !FStates.Contains(tsScrolling)) {
        // Marks the delay as running, so further calls do not restart the timer and keep
        // postponing the scroll.
        DoStateChange({tsScrollPending});
        FView->SetTimer(ScrollTimer, AutoScrollDelay);
    }
}

void TBaseVirtualTree::DoTimerScroll() {
    const TPoint p = FView->CursorPos();
    const int clientWidth = FView->ClientWidth();
    const int64_t clientHeight = FView->ClientHeight();
    const bool inside = p.X >= 0 && p.X < clientWidth && p.Y >= 0 && p.Y < clientHeight;
    const bool panning = FStates.Contains(tsWheelPanning);
    // Outside the window only a selection or panning goes on scrolling; a drag that has left it
    // does not.
    if (!IsMouseSelecting() && !inside && !panning) return;
    const int64_t vertical = FScrollBarOptions->VerticalIncrement;
    const int64_t horizontal = FScrollBarOptions->HorizontalIncrement;
    int64_t dx = 0, dy = 0;
    // Each direction is dropped once its end is reached, otherwise it adds to the distance for
    // this tick. Panning speeds up with distance: 30 pixels above the anchor gives 30 - 8 = 22
    // pixels. Inside the window the step is the scroll increment, vertically at most one window
    // height so that no rows are skipped.
    if (FScrollDirections.Contains(sdUp)) {
        if (FOffsetY == 0)
            FScrollDirections.Exclude(sdUp);
        else
            dy += panning  ? FLastClickPos.Y - p.Y - PanningDeadZone
                  : inside ? std::min(vertical, clientHeight)
                           : vertical * (0 - int64_t(p.Y));
    }
    if (FScrollDirections.Contains(sdDown)) {
        if (FOffsetY <= clientHeight - RangeY())
            FScrollDirections.Exclude(sdDown);
        else
            dy -= panning  ? p.Y - FLastClickPos.Y - PanningDeadZone
                  : inside ? std::min(vertical, clientHeight)
                           : vertical * (int64_t(p.Y) - clientHeight + 1);
    }
    if (FScrollDirections.Contains(sdLeft)) {
        if (EffectiveOffsetX() <= 0)
            FScrollDirections.Exclude(sdLeft);
        else
            dx += panning  ? FLastClickPos.X - p.X - PanningDeadZone
                  : inside ? horizontal
                           : horizontal * (0 - p.X);
    }
    if (FScrollDirections.Contains(sdRight)) {
        if (EffectiveOffsetX() + clientWidth >= RangeX())
            FScrollDirections.Exclude(sdRight);
        else
            dx -= panning  ? p.X - FLastClickPos.X - PanningDeadZone
                  : inside ? horizontal
                           : horizontal * (int64_t(p.X) - clientWidth + 1);
    }
    // The distances so far are meant for left-to-right offsets; from right to left FOffsetX has to
    // move the other way for the same motion on screen.
    if (UseRightToLeftReading()) dx = -dx;
    if (IsMouseSelecting()) {
        TRect clip{0, 0, clientWidth, ClampToInt(clientHeight)};
        // The selection rectangle is worked out after the scroll because the content under the
        // cursor has moved, even if the mouse has not. This runs on ticks without any distance
        // too.
        DoSetOffsetXY(ClampToInt(FOffsetX + dx), FOffsetY + dy, DefaultScrollUpdateFlags, &clip);
        if (CalculateSelectionRect(p.X, p.Y)) HandleDrawSelection(p.X, p.Y);
        InvalidateView();
    } else if (dx != 0 || dy != 0) {
        DoSetOffsetXY(ClampToInt(FOffsetX + dx), FOffsetY + dy);
    }
    // Paints at once, so that each step is visible before the next tick.
    if (HandleAllocated()) FView->UpdateWindow();
    // With every direction dropped the timer has nothing left to do. Panning keeps it, since
    // moving the mouse can bring a direction back.
    if (FScrollDirections.Empty() && !panning) StopAutoScroll();
}
