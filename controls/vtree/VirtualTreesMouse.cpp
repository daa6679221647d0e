// Mouse input over the node area: button-down decides and records what is
// pending, button-up, a move beyond the drag threshold or a cancel resolves
// it; hot tracking, the cursor, the context menu and the start of drags.
#include <algorithm>
#include <cstdlib>

#include "controls/vtree/VirtualTrees.h"
#include "controls/vtree/VirtualTrees_p.h"

using VTPrivate::CheckNormalForm;
using VTPrivate::CheckPressedForm;

namespace {

// Both halves are read as signed, because a captured mouse can report positions left of or above
// the view: a low word of 0xFFFB is -5, not 65531.
TPoint MessagePoint(const TMessage& Message) {
    return {LoWordSigned(Message.LParam), HiWordSigned(Message.LParam)};
}

// The message's key flags carry Shift and Ctrl but not Alt, so Alt comes from the current keyboard
// state. The mask drops the mouse buttons that the flags also hold.
TShiftState MessageShift(const TMessage& Message) {
    TShiftState shift = KeysToShiftState(unsigned(Message.WParam)) & (ssShift | ssCtrl);
    return shift | (GetShiftState() & ssAlt);
}

} // namespace

// ---- Button messages ---------------------------------------------------------------------

void TBaseVirtualTree::WMButtonDown(TMessage& Message, TMouseButton Button) {
    const TPoint p = MessagePoint(Message);
    const THeaderStates busy{hsTracking, hsTrackPending, hsDragging, hsDragPending};
    THitInfo hit;
    switch (Button) {
    case TMouseButton::mbLeft:
        // The button state is set before HandleMouseDown runs, which reads it when deciding
        // whether to begin a drag.
        DoStateChange({tsLeftButtonDown});
        TCustomControl::Dispatch(Message);
        GetHitTestInfoAt(p.X, p.Y, true, hit);
        HandleMouseDown(Message, hit);
        break;
    case TMouseButton::mbMiddle: {
        DoStateChange({tsMiddleButtonDown});
        // While the header is being tracked or dragged, the press is left to it and neither
        // panning nor selection starts.
        if (!(FHeader->States() * busy).Empty()) return;
        TCustomControl::Dispatch(Message);
        const TVTMiscOptions misc = FOptions->MiscOptions();
        const bool larger = RangeX() > FView->ClientWidth() || RangeY() > FView->ClientHeight();
        // Panning needs content larger than the view in at least one direction. A middle press
        // while panning is already on falls through to the stop below and can then select like an
        // ordinary click.
        if (misc.Contains(toWheelPanning) && !FStates.Contains(tsWheelPanning) && larger) {
            StartWheelPanning(p);
            return;
        }
        StopWheelPanning();
        if (FOptions->SelectionOptions().Contains(toMiddleClickSelect)) {
            GetHitTestInfoAt(p.X, p.Y, true, hit);
            HandleMouseDown(Message, hit);
        }
        break;
    }
    case TMouseButton::mbRight:
        DoStateChange({tsRightButtonDown});
        if (!(FHeader->States() * busy).Empty()) return;
        TCustomControl::Dispatch(Message);
        if (FOptions->SelectionOptions().Contains(toRightClickSelect)) {
            GetHitTestInfoAt(p.X, p.Y, true, hit);
            HandleMouseDown(Message, hit);
        }
        break;
    }
}

void TBaseVirtualTree::WMButtonUp(TMessage& Message, TMouseButton Button) {
    const TPoint p = MessagePoint(Message);
    const THeaderStates busy{hsTracking, hsTrackPending, hsDragging, hsDragPending};
    THitInfo hit;
    switch (Button) {
    case TMouseButton::mbLeft:
        DoStateChange({}, {tsLeftButtonDown});
        GetHitTestInfoAt(p.X, p.Y, true, hit);
        HandleMouseUp(Message, hit);
        TCustomControl::Dispatch(Message);
        break;
    case TMouseButton::mbMiddle:
        DoStateChange({}, {tsMiddleButtonDown});
        if (FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling)) {
            // Released where it was pressed: panning goes on until the next
            // click; after moving with the button held, it ends here.
            if (!FStates.Contains(tsWheelScrolling)) StopWheelPanning();
            return;
        }
        if (!(FHeader->States() * busy).Empty()) return;
        TCustomControl::Dispatch(Message);
        if (FOptions->SelectionOptions().Contains(toMiddleClickSelect)) {
            GetHitTestInfoAt(p.X, p.Y, true, hit);
            HandleMouseUp(Message, hit);
        }
        break;
    case TMouseButton::mbRight:
        // Clearing tsPopupMenuShown here gives each right click a fresh start, before DoPopupMenu
        // may set it again further down.
        DoStateChange({}, {tsRightButtonDown, tsPopupMenuShown});
        if (!(FHeader->States() * busy).Empty()) return;
        FView->CancelHint();
        // With an assigned menu, a selection box still pending or being drawn is dropped first, so
        // that it does not go on under the menu.
        if ((FStates.Contains(tsDrawSelPending) || FStates.Contains(tsDrawSelecting)) && PopupMenu()) {
            DoStateChange({}, {tsDrawSelPending, tsDrawSelecting});
            InvalidateView();
        }
        TCustomControl::Dispatch(Message);
        GetHitTestInfoAt(p.X, p.Y, true, hit);
        if (FOptions->SelectionOptions().Contains(toRightClickSelect)) HandleMouseUp(Message, hit);
        // An assigned menu shows through the context-menu request that follows.
        if (!PopupMenu()) DoPopupMenu(hit.HitNode, hit.HitColumn, p);
        break;
    }
}

void TBaseVirtualTree::WMButtonDblClk(TMessage& Message, TMouseButton Button) {
    // The state for the button is set for the length of this call and removed at the end, so code
    // called in between can tell that a double click is being handled.
    const TPoint p = MessagePoint(Message);
    const TVirtualTreeState state = Button == TMouseButton::mbLeft     ? tsLeftDblClick
                                    : Button == TMouseButton::mbMiddle ? tsMiddleDblClick
                                                                       : tsRightDblClick;
    DoStateChange({state});
    TCustomControl::Dispatch(Message);
    const TVTSelectionOptions sel = FOptions->SelectionOptions();
    const bool handle = Button == TMouseButton::mbLeft ||
                        (Button == TMouseButton::mbMiddle && sel.Contains(toMiddleClickSelect)) ||
                        (Button == TMouseButton::mbRight && sel.Contains(toRightClickSelect));
    if (handle) {
        THitInfo hit;
        GetHitTestInfoAt(p.X, p.Y, true, hit);
        HandleMouseDblClick(Message, hit);
    }
    DoStateChange({}, {state});
}

void TBaseVirtualTree::WMContextMenu(TMessage& Message) {
    // A request for a menu ends what a press left pending: the delayed clearing of the selection,
    // the edit and the drags.
    DoStateChange({}, {tsClearPending, tsEditPending, tsOLEDragPending, tsVCLDragPending});
    if (FStates.Contains(tsPopupMenuShown)) {
        // Shown already; the state has done its work, so the next request
        // (from the menu key, say) is not swallowed too.
        DoStateChange({}, {tsPopupMenuShown});
        return;
    }
    if (OnContextPopup) {
        TPoint at{LoWordSigned(Message.LParam), HiWordSigned(Message.LParam)};
        // A position of -1, -1 marks a request from the keyboard and is passed on unchanged. Other
        // positions are on the screen and are made relative to the view: with the view's origin at
        // 200, 100, the point 250, 130 becomes 50, 30.
        if (at.X != -1 || at.Y != -1) {
            const TPoint origin = FView->ClientToScreen({0, 0});
            at = {at.X - origin.X, at.Y - origin.Y};
        }
        bool handled = false;
        OnContextPopup(this, at, handled);
        // A handler that reports the request as handled keeps it from the inherited dispatch, so
        // no further menu comes from there.
        if (handled) {
            Message.Result = 1;
            return;
        }
    }
    TCustomControl::Dispatch(Message);
}

// Drops what waits for a timer or a button release: expanding, editing, scrolling, the incremental
// search with its buffer, the selection box and pending drags.
void TBaseVirtualTree::WMCancelMode() {
    for (unsigned timer : {ExpandTimer, EditTimer, HeaderTimer, ScrollTimer, SearchTimer})
        FView->KillTimer(timer);
    FSearchBuffer.clear();
    FLastSearchNode = nullptr;
    DoStateChange({}, {tsClearPending, tsDrawSelPending, tsDrawSelecting, tsEditPending,
                       tsIncrementalSearching, tsOLEDragPending, tsVCLDragPending});
}

void TBaseVirtualTree::CMMouseLeave() {
    FLastHintRect = TRect{};
    TVirtualTreeStates leave{tsHint};
    // While panning, scrolling has to go on with the mouse outside the view, so its states and
    // timer are kept.
    if (!FStates.Contains(tsWheelPanning) && !FStates.Contains(tsWheelScrolling)) {
        leave += TVirtualTreeStates{tsScrolling, tsScrollPending};
        FView->KillTimer(ScrollTimer);
    }
    DoStateChange({}, leave);
    if (FCurrentHotNode) {
        // FCurrentHotNode is cleared last, so it still names the old node while DoHotChange runs.
        PVirtualNode old = FCurrentHotNode;
        DoHotChange(old, nullptr);
        InvalidateNode(old);
        FCurrentHotNode = nullptr;
    }
    FHeader->Columns()->DownIndex = NoColumn;
    FHeader->Columns()->HoverIndex = NoColumn;
}

bool TBaseVirtualTree::WMSetCursor(TPoint P) {
    // During panning the cursor belongs to AdjustPanningCursor, which MouseMove calls, so nothing
    // is set here.
    if (FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling)) return false;
    if (FHeader->HandleSetCursor(P)) return true;
    TCursor cursor = Cursor();
    if (FOptions->PaintOptions().Contains(toHotTrack) && FCurrentHotNode && HotCursor != crDefault)
        cursor = HotCursor;
    DoGetCursor(cursor);
    FView->SetCursor(cursor);
    return true;
}

// ---- Decisions at button-down, resolution at button-up -----------------------------------

void TBaseVirtualTree::HandleMouseDown(TMessage& Message, const THitInfo& HitInfo) {
    const TPoint p = MessagePoint(Message);
    // A press during panning serves just to end it; focus and selection stay as they are.
    if (FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling)) {
        StopWheelPanning();
        return;
    }
    // A new press cancels an edit still waiting for its timer. It may be made pending again
    // further down.
    FView->KillTimer(EditTimer);
    DoStateChange({}, {tsEditPending});
    // An open editor that refuses to close keeps the press from having any further effect.
    if (FStates.Contains(tsEditing) && !DoEndEdit()) return;
    if (!FView->Focused() && FView->CanFocus()) FView->SetFocus();
    TVirtualTreeColumns* columns = FHeader->Columns();
    // Remembered so that HandleMouseUp can report a column click only when the button is released
    // over the same column.
    columns->ClickIndex = HitInfo.HitColumn;

    const THitPositions pos = HitInfo.HitPositions;
    const TVTSelectionOptions sel = FOptions->SelectionOptions();
    const TVTMiscOptions misc = FOptions->MiscOptions();
    const bool fullRowOrGrid = sel.Contains(toFullRowSelect) || misc.Contains(toGridExtensions);
    PVirtualNode hitNode = HitInfo.HitNode;
    bool columnChange = false;
    TColumnIndex newColumn = FFocusedColumn;
    if (pos.Contains(hpOnItemLabel) || fullRowOrGrid) {
        columnChange = HitInfo.HitColumn != FFocusedColumn;
        newColumn = sel.Contains(toExtendedFocus) ? HitInfo.HitColumn : GetMainColumn();
    }
    const bool nodeChange = hitNode != FFocusedNode;

    TShiftState shift = KeysToShiftState(unsigned(Message.WParam)) & (ssShift | ssCtrl);
    const bool alt = (GetShiftState() & ssAlt) != 0;
    // Alt turns off both kinds of hit. A cell hit is the rest of the row, which counts only with
    // full-row selection or grid extensions and leaves out the button and the check box. A label
    // or icon hit is not tested for a null node, so the hit information must name one with it.
    const bool labelHit = !alt && (pos.Contains(hpOnItemLabel) || pos.Contains(hpOnNormalIcon));
    const bool cellHit = !alt && !labelHit && hitNode && !pos.Contains(hpOnItemButton) &&
                         !pos.Contains(hpOnItemCheckbox) && fullRowOrGrid;
    const bool anyHit = labelHit || cellHit;
    const bool multiSelect = sel.Contains(toMultiSelect);
    const bool shiftEmpty = (shift & (ssShift | ssCtrl)) == 0;
    const bool nodeSelected = anyHit && hitNode->States.Contains(vsSelected);
    const bool fullRowDrag = misc.Contains(toFullRowDrag);

    // A drag from a cell hit also needs toFullRowDrag; otherwise dragging there is left free for
    // drawing a selection box. Without automatic mode or a drag under way, DoDragAllowed decides
    // for the node.
    bool autoDrag = false;
    if (DragMode() == TDragMode::dmAutomatic || Dragging())
        autoDrag = !cellHit || fullRowDrag;
    else if (hitNode)
        autoDrag = DoDragAllowed(hitNode, newColumn) && (!cellHit || fullRowDrag);

    // Expanding or collapsing by the button returns here, so this method changes neither focus nor
    // selection for it.
    if (pos.Contains(hpOnItemButton) && hitNode && hitNode->States.Contains(vsHasChildren)) {
        ToggleNode(hitNode);
        return;
    }
    if (pos.Contains(hpOnItemCheckbox) && hitNode) {
        if (FStates.Contains(tsKeyCheckPending) || FStates.Contains(tsMouseCheckPending) ||
            hitNode->States.Contains(vsDisabled))
            return;
        // The press just shows the pressed form and remembers the next state. HandleMouseUp
        // carries out the change, and only if the release is over the same node.
        TCheckState next = NextCheckState(TCheckType(hitNode->CheckType), TCheckState(hitNode->CheckState));
        if (DoChecking(hitNode, next)) {
            DoStateChange({tsMouseCheckPending});
            FCheckNode = hitNode;
            FPendingCheckState = next;
            hitNode->CheckState = uint8_t(CheckPressedForm(TCheckState(hitNode->CheckState)));
            InvalidateNode(hitNode);
        }
        return;
    }
    // A plain press, or one with nothing selected, sets the level later selection starts from:
    // that of the node hit, else of the last visible node, else NoSelectionLevel for a tree
    // without one.
    if ((FRoot->ChildCount > 0 && shiftEmpty) || FSelectionCount == 0) {
        PVirtualNode levelNode = hitNode ? hitNode : GetLastVisible();
        FLastSelectionLevel = levelNode ? int(GetNodeLevel(levelNode)) : NoSelectionLevel;
    }
    // Pressing a node that is already selected may begin a drag of the whole selection, so
    // clearing the others waits. HandleMouseUp does it if no drag came of it, and MouseMove if a
    // selection box starts.
    if (multiSelect && shiftEmpty && anyHit && autoDrag && nodeSelected) DoStateChange({tsClearPending});
    // True when neither a drag nor a right-click menu could need the present selection, so that it
    // may be reduced at once.
    const bool deferOk =
        !autoDrag && !(FStates.Contains(tsRightButtonDown) && HasPopupMenu(hitNode, HitInfo.HitColumn, p));
    // Clears for a plain press beside the nodes in multi-select mode, or for a hit on a node that
    // is unselected or need not wait. With three nodes selected and a plain press on one that
    // cannot be dragged, all are dropped, that one is added back, and as before is 3 the view is
    // repainted and Change called.
    if ((multiSelect && shiftEmpty && !(anyHit || fullRowDrag)) ||
        (anyHit && (!nodeSelected || deferOk) && (shiftEmpty || !multiSelect))) {
        if (nodeSelected || (alt && hitNode && HitInfo.HitColumn == GetMainColumn())) {
            const int before = FSelectionCount;
            InternalClearSelection();
            InternalAddToSelection(hitNode, true);
            if (before > 1) {
                InvalidateView();
                Change(nullptr);
            }
        } else {
            ClearSelection();
        }
    }
    // Editing needs a plain press on a node and column that were chosen before it. nodeSelected
    // was read before the clearing above, so it still tells the state at the time of the press.
    if (FView->Focused() &&
        (pos.Contains(hpOnItemLabel) || (misc.Contains(toGridExtensions) && pos.Contains(hpOnItem))) &&
        nodeSelected && !columnChange && shiftEmpty)
        DoStateChange({tsEditPending});
    if (!sel.Contains(toDisableDrawSelection) && multiSelect && !labelHit && !fullRowDrag) {
        FView->SetCapture();
        FDrawSelShiftState = shift;
        // The box is kept in tree coordinates, not view coordinates, so it holds its place when
        // the view scrolls: with FOffsetY at -200, a press at 30 starts it at 230.
        const int x = p.X + EffectiveOffsetX();
        const int64_t y = int64_t(p.Y) - FOffsetY;
        FNewSelRect = TVTRect64{x, y, x, y};
        FLastSelRect = TVTRect64{};
        DoStateChange({tsDrawSelPending});
        // A press on empty space is finished here. One on a cell goes on to focus and select its
        // node, with the box pending as well.
        if (!cellHit) return;
    }
    // MouseMove measures the distance for starting a drag from this point, and DoDragging receives
    // it as the start.
    FLastClickPos = p;
    // If DoFocusChanging refuses, focus and selection stay, but a drag can still begin below.
    if (anyHit && DoFocusChanging(FFocusedNode, hitNode, FFocusedColumn, newColumn)) {
        if (columnChange) {
            // Both columns are repainted while FFocusedColumn still holds the old one.
            InvalidateColumn(FFocusedColumn);
            InvalidateColumn(newColumn);
            FFocusedColumn = newColumn;
        }
        // A docking drag takes the release that would end an automatic
        // scroll, so a scroll still under way ends at the press.
        if (DragKind() == TDragKind::dkDock) {
            FView->KillTimer(ScrollTimer);
            DoStateChange({}, {tsScrollPending, tsScrolling});
        }
        PVirtualNode previous = FFocusedNode;
        if (nodeChange || columnChange) DoFocusNode(hitNode, false);
        // Presses with Shift or Ctrl extend or toggle through HandleClickSelection. A plain press
        // makes the node the new anchor for later ranges and selects it if it is not selected yet.
        if (multiSelect && !shiftEmpty) {
            HandleClickSelection(hitNode, shift, autoDrag);
            (void)previous;
        } else {
            if (shiftEmpty) FRangeAnchor = hitNode;
            if (!hitNode->States.Contains(vsSelected)) {
                AddToSelection(hitNode);
                InvalidateNode(hitNode);
            }
        }
        // Reported after the selection is up to date, so handlers see the new focus and selection
        // together.
        if (nodeChange || columnChange) DoFocusChange(FFocusedNode, FFocusedColumn);
    }
    // This leaves the drag pending; it starts in MouseMove once the mouse has gone far enough.
    if (autoDrag && anyHit &&
        (FStates.Contains(tsLeftButtonDown) || FStates.Contains(tsRightButtonDown) ||
         FStates.Contains(tsMiddleButtonDown)))
        BeginDrag(false);
}

void TBaseVirtualTree::HandleMouseUp(TMessage& Message, const THitInfo& HitInfo) {
    FView->ReleaseCapture();
    // A pending drag of the control's own kind takes over the release, so the remaining steps are
    // left out.
    if (FStates.Contains(tsVCLDragPending)) return;
    if (FStates.Contains(tsDrawSelPending) || FStates.Contains(tsDrawSelecting)) {
        // The toggle state goes together with the box, or the release would also flip the focused
        // node further down.
        DoStateChange({}, {tsDrawSelPending, tsDrawSelecting, tsToggleFocusedSelection});
        InvalidateView();
    }
    // The press was on a selected node and no drag followed, so it counts as a plain click: the
    // selection shrinks to the focused node.
    if (FStates.Contains(tsClearPending)) {
        ClearSelection();
        if (FFocusedNode && !FFocusedNode->States.Contains(vsSelected)) AddToSelection(FFocusedNode);
    }
    // The toggle takes place only when the button is released over the focused node; released
    // elsewhere, the selection stays.
    if (FStates.Contains(tsToggleFocusedSelection) && HitInfo.HitNode == FFocusedNode && FFocusedNode) {
        if (FFocusedNode->States.Contains(vsSelected))
            RemoveFromSelection(FFocusedNode);
        else
            AddToSelection(FFocusedNode);
        InvalidateNode(FFocusedNode);
    }
    DoStateChange({}, {tsToggleFocusedSelection, tsClearPending, tsDrawSelPending, tsOLEDragging,
                       tsOLEDragPending, tsScrolling, tsScrollPending});
    FView->KillTimer(ScrollTimer);
    if (FStates.Contains(tsMouseCheckPending)) {
        DoStateChange({}, {tsMouseCheckPending});
        PVirtualNode node = FCheckNode;
        // The field is emptied before the change is carried out, and the local copy is used from
        // here on.
        FCheckNode = nullptr;
        if (node) {
            // The box takes the pressed form back first, so the change compares
            // against the state the user saw.
            node->CheckState = uint8_t(CheckNormalForm(TCheckState(node->CheckState)));
            // Released away from the node, the box just gets its normal form back and the check
            // state does not change.
            if (HitInfo.HitNode == node && HitInfo.HitPositions.Contains(hpOnItem))
                DoCheckClick(node, FPendingCheckState);
            InvalidateNode(node);
        }
    }
    TVirtualTreeColumns* columns = FHeader->Columns();
    if (columns->ClickIndex >= 0 && columns->ClickIndex == HitInfo.HitColumn)
        DoColumnClick(HitInfo.HitColumn,
                      KeysToShiftState(unsigned(Message.WParam)) | (GetShiftState() & ssAlt));
    // Editing waits for a timer, which gives a second click time to turn the pair into a double
    // click; HandleMouseDblClick then stops the timer.
    if (FStates.Contains(tsEditPending)) {
        if (HitInfo.HitNode == FFocusedNode && HitInfo.HitPositions.Contains(hpOnItem) &&
            CanEdit(FFocusedNode, FFocusedColumn)) {
            FEditColumn = FFocusedColumn;
            FView->SetTimer(EditTimer, EditDelay);
        } else {
            DoStateChange({}, {tsEditPending});
        }
    }
}

void TBaseVirtualTree::HandleMouseDblClick(TMessage& Message, const THitInfo& HitInfo) {
    FView->KillTimer(EditTimer);
    DoStateChange({}, {tsEditPending});
    if (FStates.Contains(tsEditing) && !DoEndEdit()) return;
    if (FHeader->Columns()->ClickIndex == HitInfo.HitColumn)
        DoColumnDblClick(HitInfo.HitColumn, MessageShift(Message));
    const THitPositions pos = HitInfo.HitPositions;
    PVirtualNode node = HitInfo.HitNode;
    // The second press of a double click arrives here and not in HandleMouseDown, so the check is
    // made pending in the same way and the next release resolves it. Two quick clicks thus count
    // as two.
    if (pos.Contains(hpOnItemCheckbox) && node) {
        if (FStates.Contains(tsKeyCheckPending) || FStates.Contains(tsMouseCheckPending) ||
            node->States.Contains(vsDisabled))
            return;
        TCheckState next = NextCheckState(TCheckType(node->CheckType), TCheckState(node->CheckState));
        if (DoChecking(node, next)) {
            DoStateChange({tsMouseCheckPending});
            FCheckNode = node;
            FPendingCheckState = next;
            node->CheckState = uint8_t(CheckPressedForm(TCheckState(node->CheckState)));
            InvalidateNode(node);
        }
        return;
    }
    if (!node) return;
    // The button toggles again on the second press, as it did on the first, whatever
    // toToggleOnDblClick says.
    if (pos.Contains(hpOnItemButton)) {
        ToggleNode(node);
    } else if (FOptions->MiscOptions().Contains(toToggleOnDblClick) &&
               (pos.Contains(hpOnItemLabel) || pos.Contains(hpOnNormalIcon) || pos.Contains(hpOnStateIcon) ||
                FOptions->SelectionOptions().Contains(toFullRowSelect))) {
        ToggleNode(node);
    }
}

void TBaseVirtualTree::MouseMove(TShiftState Shift, int X, int Y) {
    const int threshold = FView->DragThreshold();
    if (FStates.Contains(tsDrawSelPending)) {
        if (CalculateSelectionRect(X, Y)) InvalidateView();
        const TVTRect64& r = FNewSelRect;
        // Movement along one axis is enough: with a threshold of 4, going 5 to the right and 0
        // down starts the drawing.
        if (std::abs(r.Right - r.Left) > threshold || std::abs(r.Bottom - r.Top) > threshold) {
            // The old selection has to go before the box begins to add nodes of its own.
            if (FStates.Contains(tsClearPending)) {
                DoStateChange({}, {tsClearPending});
                ClearSelection();
            }
            DoStateChange({tsDrawSelecting}, {tsDrawSelPending});
            FFocusedColumn = GetMainColumn();
            FLastSelRect = TVTRect64{};
            if (HandleDrawSelection(X, Y)) InvalidateView();
        }
        // While the box is still pending, hot tracking, scrolling and drags all wait.
        return;
    }
    // Moving far enough with the button down removes tsWheelScrolling, by which the middle
    // button's release knows that panning should end with it.
    if (FStates.Contains(tsWheelPanning) && FStates.Contains(tsWheelScrolling) &&
        (std::abs(FLastClickPos.X - X) >= threshold || std::abs(FLastClickPos.Y - Y) >= threshold))
        DoStateChange({}, {tsWheelScrolling});
    // Uses the threshold BeginDrag stored, which may differ from the view's own, and reaching it
    // is enough.
    if (FStates.Contains(tsOLEDragPending) && (std::abs(FLastClickPos.X - X) >= FDragThreshold ||
                                               std::abs(FLastClickPos.Y - Y) >= FDragThreshold)) {
        DoDragging(FLastClickPos);
        return;
    }
    if (CanAutoScroll()) DoAutoScroll(X, Y);
    if (FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling)) AdjustPanningCursor(X, Y);
    if (!FStates.Contains(tsDrawSelecting)) {
        HandleHotTrack(X, Y);
        TCustomControl::MouseMove(Shift, X, Y);
        return;
    }
    // During automatic scrolling the box is not updated from here.
    if (FStates.Contains(tsScrolling)) return;
    if (CalculateSelectionRect(X, Y)) {
        HandleDrawSelection(X, Y);
        InvalidateView();
        if (HandleAllocated()) FView->UpdateWindow();
    }
}

// A node becomes hot over its label or check box, or anywhere in its row with full-row selection.
// Nothing happens while the node stays the same. FCurrentHotNode changes after DoHotChange, and
// repainting is limited to the options that call for it.
void TBaseVirtualTree::HandleHotTrack(int X, int Y) {
    THitInfo hit;
    GetHitTestInfoAt(X, Y, true, hit);
    PVirtualNode node = nullptr;
    if (hit.HitNode &&
        (hit.HitPositions.Contains(hpOnItemLabel) || hit.HitPositions.Contains(hpOnItemCheckbox) ||
         FOptions->SelectionOptions().Contains(toFullRowSelect)))
        node = hit.HitNode;
    if (node == FCurrentHotNode) return;
    PVirtualNode old = FCurrentHotNode;
    DoHotChange(old, node);
    if (FOptions->PaintOptions().Contains(toHotTrack) || FOptions->MiscOptions().Contains(toCheckSupport)) {
        InvalidateNode(old);
        InvalidateNode(node);
    }
    FCurrentHotNode = node;
}

// ---- Pop-up menu and drags ---------------------------------------------------------------

bool TBaseVirtualTree::HasPopupMenu(PVirtualNode Node, TColumnIndex Column, TPoint P) {
    return PopupMenu() != nullptr || DoGetPopupMenu(Node, Column, P) != nullptr;
}

void TBaseVirtualTree::DoPopupMenu(PVirtualNode Node, TColumnIndex Column, TPoint P) {
    TPopupMenu* menu = DoGetPopupMenu(Node, Column, P);
    if (!menu) return;
    // This state makes WMContextMenu swallow the request that follows the right button's release,
    // or a second menu could open. It is set before the menu is shown.
    DoStateChange({tsPopupMenuShown});
    FView->KillTimer(EditTimer);
    FView->Popup(menu, P);
}

bool TBaseVirtualTree::Dragging() const {
    // A drag that is merely pending counts too, so HandleMouseDown treats it like automatic mode.
    return FStates.Contains(tsOLEDragPending) || FStates.Contains(tsOLEDragging) ||
           FStates.Contains(tsVCLDragging) || TCustomControl::Dragging();
}

void TBaseVirtualTree::BeginDrag(bool Immediate, int Threshold) {
    if (DragType == dtVCL) {
        DoStateChange({tsVCLDragPending});
        TCustomControl::BeginDrag(Immediate, Threshold);
        return;
    }
    // A second call during a pending or running drag is ignored, and the threshold of the first
    // stays in force.
    if (FStates.Contains(tsOLEDragPending) || FStates.Contains(tsOLEDragging)) return;
    // A negative threshold means the view's default. 0 lets the next mouse move start the drag,
    // since a distance of 0 already reaches it.
    FDragThreshold = Threshold < 0 ? FView->DragThreshold() : Threshold;
    if (Immediate)
        DoDragging(FLastClickPos);
    else
        DoStateChange({tsOLEDragPending});
}
