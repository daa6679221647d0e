// Drag and drop of nodes: the drag manager, the tree as drop target (drop
// modes, the drop target node, auto-expand, the proposed effect, the source's
// picture under the mouse) and as drag source (the drag selection, its
// picture and the deletion of moved nodes).
#include "controls/vtree/VirtualTreesDragDrop.h"

#include <algorithm>
#include <climits>

#include "controls/vtree/VirtualTreesClipboard.h"
#include "controls/vtree/VirtualTreesDragImage.h"
#include "controls/vtree/VirtualTrees_p.h"
#include "platform/canvas/Graphics.h"
#include "platform/rtl/ScopeGuard.h"

// ---- The drag manager --------------------------------------------------------------------

HRESULT TVTDragManager::DragEnter(const std::shared_ptr<IDataObject>& Data, unsigned KeyState,
                                  const TPoint& Pt, uint32_t& Effect) {
    if (!FOwner) return E_UNEXPECTED;
    // The object and the source token are stored before the owner is called, because the owner's
    // DragEnter asks SourceTree() for the source and would otherwise get the answer of an earlier
    // drag.
    FReceivedDataObject = Data;
    FIsOverTree = true;
    TBaseVirtualTree* source = FOwner->GetTreeFromDataObject(Data.get());
    // A token of 0 means that the data comes from no tree; SourceTree() then returns null, and the
    // owner treats the source as foreign.
    FSourceToken = source ? source->TransferToken() : 0;
    return FOwner->DragEnter(KeyState, Pt, Effect);
}

HRESULT TVTDragManager::DragOver(unsigned KeyState, const TPoint& Pt, uint32_t& Effect) {
    if (!FOwner) return E_UNEXPECTED;
    return FOwner->DragOver(SourceTree(), KeyState, dsDragMove, Pt, Effect);
}

HRESULT TVTDragManager::DragLeave() {
    // The owner goes first: its DragLeave looks the source up through SourceTree() to hide the
    // drag picture. With the token already cleared, that picture would stay on the screen.
    if (FOwner) FOwner->DragLeave();
    FIsOverTree = false;
    FSourceToken = 0;
    FReceivedDataObject.reset();
    return S_OK;
}

HRESULT TVTDragManager::Drop(const std::shared_ptr<IDataObject>& Data, unsigned KeyState, const TPoint& Pt,
                             uint32_t& Effect) {
    if (!FOwner) return E_UNEXPECTED;
    // The guard runs after the owner's DragDrop has returned or thrown, so DragDataObject() still
    // answers with the received object while the drop is handled.
    TScopeGuard done([&] {
        FIsOverTree = false;
        FReceivedDataObject.reset();
    });
    return FOwner->DragDrop(Data, KeyState, Pt, Effect);
}

HRESULT TVTDragManager::QueryContinueDrag(bool EscapePressed, unsigned KeyState) {
    const bool left = KeyState & MK_LBUTTON, right = KeyState & MK_RBUTTON;
    // Cancelling is tested before dropping, so Escape wins even when the button is released at the
    // same moment. Pressing the second mouse button during a drag also cancels: left held plus
    // right pressed ends without a drop.
    if (EscapePressed || (left && right)) return DRAGDROP_S_CANCEL;
    if (!left && !right) return DRAGDROP_S_DROP;
    return S_OK;
}

HRESULT TVTDragManager::GiveFeedback(uint32_t) {
    // This return value leaves the cursor to the system, which picks it from the current effect.
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

// While a foreign or own drag is over the tree, this returns the object that came with it.
// Otherwise it makes a new one for a drag starting here, first asking DoCreateDataObject and
// falling back to TVTDataObject. Calls outside a drag therefore don't share an object.
std::shared_ptr<IDataObject> TVTDragManager::DragDataObject() {
    if (FReceivedDataObject) return FReceivedDataObject;
    if (!FOwner) return nullptr;
    std::shared_ptr<IDataObject> data = FOwner->DoCreateDataObject();
    return data ? data : std::make_shared<TVTDataObject>(FOwner, false);
}

// The token is resolved anew on each call instead of keeping a tree pointer between the drag
// calls, so callers must be ready for null each time.
TBaseVirtualTree* TVTDragManager::SourceTree() const {
    return FSourceToken ? TreeFromTransferToken(FSourceToken) : nullptr;
}

// ---- The tree's manager and its window ---------------------------------------------------

std::shared_ptr<IVTDragManager> TBaseVirtualTree::DoCreateDragManager() {
    std::shared_ptr<IVTDragManager> manager;
    if (OnCreateDragManager) OnCreateDragManager(this, manager);
    return manager;
}

// The manager is made on first use and then kept. OnCreateDragManager is consulted at that moment,
// and a handler that supplies nothing gets the default manager, so callers can use the result
// without a null test.
std::shared_ptr<IVTDragManager> TBaseVirtualTree::DragManager() {
    if (!FDragManager) {
        FDragManager = DoCreateDragManager();
        if (!FDragManager) FDragManager = std::make_shared<TVTDragManager>(this);
    }
    return FDragManager;
}

// FDropRegistered records what really happened: a failed registration leaves it false, so the next
// call with Accept tries again, and only a successful registration is revoked. Repeated calls with
// the same value do nothing.
void TBaseVirtualTree::UpdateDropRegistration(bool Accept) {
    if (!TWinControl::HandleAllocated()) return;
    if (Accept && !FDropRegistered)
        FDropRegistered = RegisterDragDrop(this, DragManager()) == S_OK;
    else if (!Accept && FDropRegistered) {
        RevokeDragDrop(this);
        FDropRegistered = false;
    }
}

// ---- The drag image ----------------------------------------------------------------------

TVTDragImage* TBaseVirtualTree::DragImage() {
    // Created on demand, so Hide, Show and Finish can be called on a tree that has not prepared a
    // picture. Fade and Transparency are set only here; later changes to them stay in force.
    if (!FDragImage) {
        FDragImage = std::make_shared<TVTDragImage>(this);
        FDragImage->Fade = true;
        FDragImage->Transparency = 200;
    }
    return FDragImage.get();
}

bool TBaseVirtualTree::CanShowDragImage() const {
    return DragImageKind != diNoImage;
}

void TBaseVirtualTree::PrepareTreeDragPicture(TPoint HotSpot,
                                              const std::shared_ptr<IDataObject>& DataObject) {
    if (!CanShowDragImage()) return;
    // DragWidth x DragHeight around the hot spot, in tree coordinates, cut
    // where the tree begins.
    const int64_t x = int64_t(HotSpot.X) + EffectiveOffsetX(), y = int64_t(HotSpot.Y) - FOffsetY;
    const int64_t halfWidth = DragWidth / 2, halfHeight = DragHeight / 2;
    auto clip = [](int64_t V) { return int(std::clamp<int64_t>(V, 0, INT_MAX)); };
    // With DragWidth 200 and a hot spot at x 30 in an unscrolled tree, the span -70 to 130 becomes
    // 0 to 130: the picture gets narrower and the hot spot is no longer in its middle.
    const TRect area{clip(x - halfWidth), clip(y - halfHeight), clip(x + halfWidth), clip(y + halfHeight)};
    // A DragWidth or DragHeight of 0 or 1 halves to 0 and ends here, before a bitmap without
    // extent is created.
    if (area.IsEmpty()) return;
    TBitmap picture(area.Width(), area.Height());
    // The background is filled with the same colour that is set as the picture's ColorKey below.
    // Change both together, or the area around the painted nodes will no longer match the key.
    picture.Canvas()->Brush()->SetColor(FColor);
    picture.Canvas()->FillRect(TRect{0, 0, area.Width(), area.Height()});
    TVTInternalPaintOptions options{poDrawSelection, poSelectedOnly};
    if (DragImageKind == diMainColumnOnly) options.Include(poMainOnly);
    PaintTree(picture.Canvas(), area, TPoint{0, 0}, options);
    const TPoint position =
        FView->ClientToScreen(TPoint{area.Left - EffectiveOffsetX(), int(area.Top + FOffsetY)});
    TVTDragImage* image = DragImage();
    image->ColorKey = FColor;
    image->Prepare(&picture, position, FView->ClientToScreen(HotSpot), DataObject);
}

TShiftState TBaseVirtualTree::DragShiftState(unsigned KeyState) const {
    // The key state is completed with Alt, which is tested separately, and with the buttons that
    // this tree itself has recorded as down.
    TShiftState shift = KeysToShiftState(KeyState);
    if (KeyState & MK_ALT) shift |= ssAlt;
    if (FStates.Contains(tsLeftButtonDown)) shift |= ssLeft;
    if (FStates.Contains(tsMiddleButtonDown)) shift |= ssMiddle;
    if (FStates.Contains(tsRightButtonDown)) shift |= ssRight;
    return shift;
}

TPoint TBaseVirtualTree::ScreenToTreeClient(TPoint Screen) const {
    const TPoint origin = FView->ClientToScreen(TPoint{0, 0});
    return TPoint{Screen.X - origin.X, Screen.Y - origin.Y};
}

// ---- The target side ---------------------------------------------------------------------

uint32_t TBaseVirtualTree::ProposeDropEffect(TObject* Source, TShiftState Shift, uint32_t AllowedEffects,
                                             TPoint) {
    // AllowedEffects is a mask and the result normally a single effect: move within the same tree,
    // copy from elsewhere. If that default is not allowed, the whole mask is returned unchanged.
    uint32_t result = AllowedEffects;
    if (Source == this && (AllowedEffects & DROPEFFECT_MOVE))
        result = DROPEFFECT_MOVE;
    else if (Source != this && (AllowedEffects & DROPEFFECT_COPY))
        result = DROPEFFECT_COPY;
    // A key only wins if its effect is allowed. With copy and move allowed and a foreign source,
    // Shift gives move, but Ctrl+Shift asks for link, which is missing, and so falls back to copy.
    auto allowedOr = [&](uint32_t Effect) { return (AllowedEffects & Effect) ? Effect : result; };
    const bool ctrl = Shift & ssCtrl, shift = Shift & ssShift, alt = Shift & ssAlt;
    // The combination must be tested before the single keys, or Ctrl+Shift would be taken for Ctrl
    // alone.
    if (ctrl && shift) return allowedOr(DROPEFFECT_LINK);
    if (ctrl) return allowedOr(DROPEFFECT_COPY);
    if (shift) return allowedOr(DROPEFFECT_MOVE);
    if (alt) return allowedOr(DROPEFFECT_LINK);
    return result;
}

bool TBaseVirtualTree::DoDragOver(TObject* Source, TShiftState Shift, TDragState State, TPoint Pt,
                                  TDropMode Mode, uint32_t& Effect) {
    // Refusal is the default: without an OnDragOver handler, or with one that leaves accept alone,
    // the tree reports no effect and DragDrop fails.
    bool accept = false;
    if (OnDragOver) OnDragOver(this, Source, Shift, State, Pt, Mode, Effect, accept);
    return accept;
}

void TBaseVirtualTree::DoDragDrop(TObject* Source, const std::shared_ptr<IDataObject>& DataObject,
                                  const TFormatArray& Formats, TShiftState Shift, TPoint Pt, uint32_t& Effect,
                                  TDropMode Mode) {
    if (OnDragDrop) OnDragDrop(this, Source, DataObject.get(), Formats, Shift, Pt, Effect, Mode);
}

HRESULT TBaseVirtualTree::DragEnter(unsigned KeyState, TPoint Pt, uint32_t& Effect) {
    try {
        const TPoint p = ScreenToTreeClient(Pt);
        TBaseVirtualTree* source = DragManager()->SourceTree();
        const TShiftState shift = DragShiftState(KeyState);
        // Effect comes in as the mask of what the source allows and leaves as the proposal, which
        // the handler may still change.
        Effect = ProposeDropEffect(source, shift, Effect, p);
        if (DoDragOver(source, shift, dsDragEnter, p, FLastDropMode, Effect)) {
            THitInfo hit;
            GetHitTestInfoAt(p.X, p.Y, true, hit);
            if (hit.HitNode) {
                FDropTargetNode = hit.HitNode;
                const TRect r = GetDisplayRect(hit.HitNode, GetMainColumn(), false);
                // The label counts as the node itself; elsewhere the row is split at its middle.
                // For a row from 40 to 60, y 49 means above and y 50 below.
                FLastDropMode = hit.HitPositions.Contains(hpOnItemLabel) ? dmOnNode
                                : p.Y < (r.Top + r.Bottom) / 2           ? dmAbove
                                                                         : dmBelow;
            } else {
                FLastDropMode = dmNowhere;
            }
        } else {
            Effect = DROPEFFECT_NONE;
        }
        if (source) source->DragImage()->Show();
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT TBaseVirtualTree::DragOver(TObject* Source, unsigned KeyState, TDragState State, TPoint Pt,
                                   uint32_t& Effect) {
    try {
        const TPoint p = ScreenToTreeClient(Pt);
        // Near an edge the view scrolls by a step per move, as far as there is content.
        int dx = 0;
        int64_t dy = 0;
        const TScrollDirections directions = DetermineScrollDirections(p.X, p.Y);
        const int clientWidth = FView->ClientWidth();
        const int64_t clientHeight = FView->ClientHeight();
        // A positive step moves the content down and shows what lies above; it is skipped at the
        // top. At the other end, a client height of 300 with offset -700 and a range of 1000 gives
        // 1000, so nothing is left to scroll.
        if (directions.Contains(sdUp) && FOffsetY != 0)
            dy = std::min<int64_t>(FScrollBarOptions->VerticalIncrement, clientHeight);
        if (directions.Contains(sdDown) && clientHeight - FOffsetY != RangeY())
            dy = -std::min<int64_t>(FScrollBarOptions->VerticalIncrement, clientHeight);
        if (directions.Contains(sdLeft) && EffectiveOffsetX() != 0)
            dx = FScrollBarOptions->HorizontalIncrement;
        if (directions.Contains(sdRight) && clientWidth + EffectiveOffsetX() != RangeX())
            dx = -FScrollBarOptions->HorizontalIncrement;
        const bool scrolled = (dx != 0 || dy != 0) && DoSetOffsetXY(FOffsetX + dx, FOffsetY + dy,
                                                                    {suoRepaintHeader, suoRepaintScrollbars,
                                                                     suoScrollClientArea, suoUpdateNCArea});
        const TShiftState shift = DragShiftState(KeyState);
        THitInfo hit;
        // The hit test comes after the scrolling, so the target is the node that is under the
        // mouse now, not the one that was there before the step.
        GetHitTestInfoAt(p.X, p.Y, true, hit);
        const bool onIcon = hit.HitPositions.Contains(hpOnItemLabel) ||
                            hit.HitPositions.Contains(hpOnNormalIcon) ||
                            hit.HitPositions.Contains(hpOnStateIcon);
        // In report mode a row is a target only on the label or icons of the main column.
        // Everywhere else the hit is dropped and the mode becomes dmNowhere, as over empty space.
        if (hit.HitNode && FOptions->MiscOptions().Contains(toReportMode) &&
            !(onIcon && hit.HitColumn == GetMainColumn()))
            hit.HitNode = nullptr;
        TDropMode mode = dmNowhere;
        TRect row;
        if (hit.HitNode) {
            row = GetDisplayRect(hit.HitNode, NoColumn, false);
            // Above and below exist only with toShowDropmark and away from label and icons;
            // otherwise a hit means dmOnNode.
            if (!onIcon && FOptions->PaintOptions().Contains(toShowDropmark))
                mode = p.Y < (row.Top + row.Bottom) / 2 ? dmAbove : dmBelow;
            else
                mode = dmOnNode;
        }
        // Mouse moves that change neither node nor mode skip this block, which avoids repainting
        // and lets a running expand timer go on.
        if (hit.HitNode != FDropTargetNode || mode != FLastDropMode) {
            FLastDropMode = mode;
            if (hit.HitNode == FDropTargetNode) {
                InvalidateNode(hit.HitNode);
            } else {
                // The timer belongs to the old target. Stopping it before the switch makes the
                // waiting time start again for each new node.
                FView->KillTimer(ExpandTimer);
                PVirtualNode old = FDropTargetNode;
                FDropTargetNode = hit.HitNode;
                if (FFocusedColumn == NoColumn) FFocusedColumn = GetMainColumn();
                InvalidateNode(old);
                InvalidateNode(FDropTargetNode);
                // Resting on a collapsed parent opens it after a while.
                if (FOptions->AutoOptions().Contains(toAutoDropExpand) && FDropTargetNode &&
                    (FDropTargetNode->ChildCount > 0 || FDropTargetNode->States.Contains(vsHasChildren)))
                    FView->SetTimer(ExpandTimer, AutoExpandDelay);
            }
        }
        // Pending painting is carried out before the drag picture is moved over the tree.
        if (HandleAllocated()) FView->UpdateWindow();
        // The picture of a tree's nodes follows the mouse over the tree.
        auto* sourceTree = dynamic_cast<TBaseVirtualTree*>(Source);
        // The cast gives null for a source that is not a tree, and then there is no picture to
        // move.
        if (sourceTree && sourceTree->DragImage()->WouldMove(Pt)) sourceTree->DragImage()->MoveTo(Pt, false);
        Effect = ProposeDropEffect(Source, shift, Effect, p);
        if (!DoDragOver(Source, shift, State, p, FLastDropMode, Effect)) Effect = DROPEFFECT_NONE;
        // The scroll flag is added after the handler's answer, so it can be set even when the drop
        // is refused. DragDrop masks it out for that reason before testing for no effect.
        if (scrolled) Effect |= DROPEFFECT_SCROLL;
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

void TBaseVirtualTree::DragLeave() {
    FView->KillTimer(ExpandTimer);
    if (TBaseVirtualTree* source = DragManager()->SourceTree()) source->DragImage()->Hide();
    InvalidateNode(FDropTargetNode);
    FDropTargetNode = nullptr;
    if (HandleAllocated()) FView->UpdateWindow();
    // The handler is only informed of the leaving: its answer and whatever it writes to this local
    // effect are discarded.
    uint32_t effect = DROPEFFECT_NONE;
    DoDragOver(nullptr, 0, dsDragLeave, TPoint{0, 0}, FLastDropMode, effect);
}

HRESULT TBaseVirtualTree::DragDrop(const std::shared_ptr<IDataObject>& DataObject, unsigned KeyState,
                                   TPoint Pt, uint32_t& Effect) {
    FView->KillTimer(ExpandTimer);
    FView->KillTimer(ScrollTimer);
    DoStateChange({}, {tsScrollPending, tsScrolling});
    // Every way out, including the early failures and a throwing handler, repaints and forgets the
    // drop target.
    TScopeGuard clear([&] {
        InvalidateNode(FDropTargetNode);
        FDropTargetNode = nullptr;
    });
    if (!DataObject) return E_FAIL;
    TBaseVirtualTree* source = DragManager()->SourceTree();
    // One more DragOver at the drop point brings target node, mode and effect up to date, and lets
    // the handler accept or refuse this exact position. Effect must still hold the allowed mask at
    // this point.
    if (FAILED(DragOver(source, KeyState, dsDragMove, Pt, Effect))) return E_FAIL;
    if ((Effect & ~DROPEFFECT_SCROLL) == DROPEFFECT_NONE) return E_FAIL;
    TFormatArray formats;
    for (const FORMATETC& f : OfferedFormats(*DataObject))
        formats.push_back(f.cfFormat);
    // The drop target stays set while the handler runs, so that it can insert there.
    DoDragDrop(source, DataObject, formats, DragShiftState(KeyState), ScreenToTreeClient(Pt), Effect,
               FLastDropMode);
    return S_OK;
}

void TBaseVirtualTree::DoDragExpand() {
    // Stopped first, so that one rest on a node toggles it at most once.
    FView->KillTimer(ExpandTimer);
    if (!FDropTargetNode || FDropTargetNode->States.Contains(vsExpanded)) return;
    // The conditions are tested again because the node may have changed since the timer was set.
    // ToggleNode would collapse a node that has been expanded meanwhile.
    if (FDropTargetNode->ChildCount == 0 && !FDropTargetNode->States.Contains(vsHasChildren)) return;
    TBaseVirtualTree* source = DragManager()->SourceTree();
    // The picture is taken away while the tree repaints its new layout and is shown again only
    // after UpdateWindow.
    if (source) source->DragImage()->Hide();
    ToggleNode(FDropTargetNode);
    if (HandleAllocated()) FView->UpdateWindow();
    if (source) source->DragImage()->Show();
}

// ---- The source side ---------------------------------------------------------------------

void TBaseVirtualTree::DoDragging(TPoint P) {
    if (FStates.Contains(tsEditing)) DoCancelEdit();
    if (FCurrentHotNode) {
        InvalidateNode(FCurrentHotNode);
        FCurrentHotNode = nullptr;
    }
    // A drag can start on a focused node that is not selected; it is added so that the drag
    // selection includes it.
    if (FFocusedNode && !FFocusedNode->States.Contains(vsSelected)) {
        InternalAddToSelection(FFocusedNode, false);
        InvalidateNode(FFocusedNode);
    }
    // The selection is captured before the drag loop, since the target's handlers may change it;
    // the deletion at the end works from this list.
    FDragSelection = GetSortedSelection(true);
    DoStateChange({tsOLEDragging}, {tsOLEDragPending, tsClearPending});
    {
        // An object the owner hands this drag has no use here: it goes at once.
        std::unique_ptr<TDragObject> dragObject;
        DoStartDrag(dragObject);
    }
    // Covers failures from here on: the state, the list and the picture are cleaned up even if the
    // loop or a handler throws. On the normal path it runs last, after the moved nodes have been
    // deleted from FDragSelection.
    TScopeGuard done([&] {
        DoStateChange({}, {tsOLEDragging});
        FDragSelection.clear();
        DragImage()->Finish();
    });
    std::shared_ptr<IVTDragManager> manager = DragManager();
    std::shared_ptr<IDataObject> data = manager->DragDataObject();
    PrepareTreeDragPicture(P, data);
    FLastDropMode = dmOnNode;
    uint32_t allowed = 0;
    if (DragOperations.Contains(doCopy)) allowed |= DROPEFFECT_COPY;
    if (DragOperations.Contains(doMove)) allowed |= DROPEFFECT_MOVE;
    if (DragOperations.Contains(doLink)) allowed |= DROPEFFECT_LINK;
    // An empty DragOperations set means no restriction, not that dragging is forbidden.
    if (allowed == 0) allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    // Starts as no effect; the drag loop below returns only when the drag has ended and writes the
    // result here, which decides about the deletion.
    uint32_t effect = DROPEFFECT_NONE;
    ::DoDragDrop(data, manager, allowed, effect);
    manager->NotifyHelperLeave();
    const TPoint end = FView->CursorPos();
    DoEndDrag(this, end.X, end.Y);
    // The picture is finished now instead of waiting for the guard, so it is gone before nodes are
    // deleted and the tree repaints.
    DragImage()->Finish();
    // The drag loop took the button's release.
    DoStateChange({},
                  {tsLeftButtonDown, tsMiddleButtonDown, tsRightButtonDown, tsVCLDragging, tsVCLDragPending});
    FView->ReleaseCapture();

    if (effect == DROPEFFECT_MOVE && FOptions->AutoOptions().Contains(toAutoDeleteMovedNodes)) {
        BeginUpdate();
        // Declared after the outer guard and thus run before it: the update is closed, even on an
        // exception, while the drag selection still exists.
        TScopeGuard end([&] { EndUpdate(); });
        // Nodes the target moved, or that went with another, have left the
        // drag selection already; each is looked for again before it goes.
        const TNodeArray dragged = FDragSelection;
        for (PVirtualNode node : dragged)
            if (std::find(FDragSelection.begin(), FDragSelection.end(), node) != FDragSelection.end())
                DeleteNode(node);
    }
}

// ---- Drag hooks --------------------------------------------------------------------------

void TBaseVirtualTree::DoStartDrag(std::unique_ptr<TDragObject>& DragObject) {
    // The inherited call comes first because it is what can fill DragObject; the state is set only
    // if an object was really supplied.
    TCustomControl::DoStartDrag(DragObject);
    if (DragObject) DoStateChange({tsUserDragObject});
}

void TBaseVirtualTree::DoEndDrag(TObject* Target, int X, int Y) {
    // The states go also when the owner's handler fails.
    TScopeGuard finished([this] { DragFinished(); });
    TCustomControl::DoEndDrag(Target, X, Y);
}
