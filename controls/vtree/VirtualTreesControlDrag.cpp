// The tree in drags of the controls (DragType dtVCL): as their source, from
// the press to the end the drag reports, and as their target, the node and
// drop mode under the mouse found as for the other drag type.
#include <memory>

#include "controls/vtree/VirtualTrees.h"
#include "controls/vtree/VirtualTrees_p.h"
#include "platform/rtl/ScopeGuard.h"

namespace {
// Only Shift and Ctrl are carried over, as the MK_ flags DragOver expects; any other bit of the
// shift state is dropped.
unsigned KeyboardKeyState(TShiftState Shift) {
    unsigned keys = 0;
    if (Shift & ssShift) keys |= MK_SHIFT;
    if (Shift & ssCtrl) keys |= MK_CONTROL;
    return keys;
}
} // namespace

// A cancelled drag ends like a finished one, through DragFinished, so its flags are cleared and
// the button release is replayed here too.
void TBaseVirtualTree::DragCanceled() {
    TCustomControl::DragCanceled();
    DragFinished();
}

void TBaseVirtualTree::DragFinished() {
    // The drag flags go first, so the release handled by Perform below no longer meets a drag in
    // progress. The button flags stay set, since they choose the message.
    DoStateChange({}, {tsUserDragObject, tsVCLDragging, tsVCLDragPending});
    // The drag took the release of the button that started it.
    const unsigned msg = FStates.Contains(tsRightButtonDown)    ? WM_RBUTTONUP
                         : FStates.Contains(tsMiddleButtonDown) ? WM_MBUTTONUP
                                                                : WM_LBUTTONUP;
    TPoint p = FView->CursorPos();
    if (FView == FWindowView.get()) {
        const TPoint origin = ClientAreaOrigin();
        p = TPoint{p.X + origin.X, p.Y + origin.Y};
    }
    Perform(msg, 0, MAKELPARAM(p.X, p.Y));
}

void TBaseVirtualTree::CMDrag(TMessage& Message) {
    auto* rec = reinterpret_cast<TDragRec*>(Message.LParam);
    if (rec->Docking) {
        TCustomControl::Dispatch(Message);
        return;
    }
    TObject* source = rec->Source;
    // Unless the drag uses an object of the user's own, handlers get the control being dragged
    // instead of the wrapper around it.
    if (!FStates.Contains(tsUserDragObject))
        if (auto* control = dynamic_cast<TBaseDragControlObject*>(rec->Source)) source = control->Control;
    const TPoint screen = rec->Pos;
    const TPoint client = ScreenToTreeClient(screen);
    const TShiftState keyboard = FView->KeyboardShiftState() & (ssShift | ssCtrl);
    switch (TDragMessage(Message.WParam)) {
    case TDragMessage::dmDragEnter:
    case TDragMessage::dmDragLeave:
    case TDragMessage::dmDragMove: {
        const auto kind = TDragMessage(Message.WParam);
        const TDragState state = kind == TDragMessage::dmDragEnter   ? dsDragEnter
                                 : kind == TDragMessage::dmDragLeave ? dsDragLeave
                                                                     : dsDragMove;
        if (kind == TDragMessage::dmDragEnter) DoStateChange({tsVCLDragging});
        if (kind == TDragMessage::dmDragLeave) DoStateChange({}, {tsVCLDragging});
        if (kind == TDragMessage::dmDragMove) DoAutoScroll(client.X, client.Y);
        // Copy or move unless the handler says otherwise; none refuses.
        uint32_t effect = 3;
        DragOver(source, KeyboardKeyState(keyboard), state, screen, effect);
        Message.Result = LRESULT(effect);
        // Target and effect are kept before a leave clears FDropTargetNode, so a drop that comes
        // after the leave still knows its node and the last effect.
        FVCLDropTarget = FDropTargetNode;
        FVCLDragEffect = effect;
        if (kind == TDragMessage::dmDragLeave) {
            InvalidateNode(FDropTargetNode);
            FDropTargetNode = nullptr;
        }
        break;
    }
    case TDragMessage::dmDragDrop: {
        InvalidateNode(FDropTargetNode);
        FDropTargetNode = FVCLDropTarget;
        uint32_t effect = FVCLDragEffect;
        // The guard takes the drop mark away even when DoDragDrop throws.
        TScopeGuard clear([this] {
            InvalidateNode(FDropTargetNode);
            FDropTargetNode = nullptr;
        });
        DoDragDrop(source, nullptr, TFormatArray{}, keyboard, client, effect, FLastDropMode);
        break;
    }
    case TDragMessage::dmFindTarget: {
        TControl* found = this;
        TControl* child = ControlAtPos(ScreenToClient(screen));
        // A child without a window of its own becomes the target itself; otherwise the tree
        // answers.
        if (child && !dynamic_cast<TWinControl*>(child)) found = child;
        Message.Result = LRESULT(found);
        // The first search for a target turns a pending drag into a running one, and the edit or
        // clear that the press had left pending is dropped.
        if (FStates.Contains(tsVCLDragPending))
            DoStateChange({tsVCLDragging}, {tsVCLDragPending, tsEditPending, tsClearPending});
        break;
    }
    case TDragMessage::dmDragCancel:
        break;
    }
}
