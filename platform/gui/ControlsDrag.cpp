// Drags of controls: the start of both kinds, and the drag of kind dkDrag
// with its object, the controls under the mouse asked through CM_DRAG, the
// drop and the cancel.
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"

namespace {

// The one drag of kind dkDrag under way.
struct TControlDrag {
    // The source of the drag. Null means that no drag is under way, and the entry points below
    // test it before they touch the rest.
    TControl* Control = nullptr;
    TPoint Start;
    // Pixels the mouse moves before the drag starts.
    int Threshold = 0;
    // False while the mouse is still within the threshold; until it is set no target is asked and
    // the screen's cursor is untouched.
    bool Started = false;
    std::unique_ptr<TDragObject> Object;
    // The control asked last; forgets it when it is freed.
    std::unique_ptr<TComponentWatch> Target;
    // The screen's cursor as it was when the drag started, put back when the drag ends.
    TCursor ScreenCursor = crDefault;
};
TControlDrag ControlDrag;

// Null both when no control has been asked yet and when the one asked last has since been freed,
// so callers need one test for either.
TControl* DragTargetOf(const TControlDrag& Drag) {
    return Drag.Target ? static_cast<TControl*>(Drag.Target->Target()) : nullptr;
}

// The innermost shown windowed control at a screen point, searched from the
// form shown last.
TWinControl* WindowAtPoint(const TPoint& P) {
    for (int i = Screen->FormCount() - 1; i >= 0; --i) {
        TWinControl* at = Screen->Forms(i);
        if (!at->Visible()) continue;
        TPoint origin = at->ClientToScreen({0, 0});
        TRect client = at->ClientRect();
        if (!Bounds(origin.X, origin.Y, client.Width(), client.Height()).Contains(P)) continue;
        // Goes down one windowed child at a time. A point over no child, or over a child without a
        // window, ends the descent at the window reached so far.
        for (;;) {
            auto* win = dynamic_cast<TWinControl*>(at->ControlAtPos(at->ScreenToClient(P)));
            if (!win) return at;
            at = win;
        }
    }
    return nullptr;
}

// Reads the object from ControlDrag, so it serves only while the drag is stored there; the
// functions that end a drag move it out first and build their own record.
LRESULT SendDragMessage(TControl* Target, TDragMessage Kind, const TPoint& P) {
    TDragRec rec{P, ControlDrag.Object.get(), Target, false};
    return Target->Perform(CM_DRAG, WPARAM(Kind), LPARAM(&rec));
}

void ShowDragCursor() {
    TDragObject& object = *ControlDrag.Object;
    TControl* target = DragTargetOf(ControlDrag);
    // The object is told the place in the target's client coordinates, or in screen coordinates
    // when there is no target.
    TPoint at = target ? target->ScreenToClient(object.DragPos) : object.DragPos;
    Screen->SetCursor(object.GetDragCursor(object.Accepted, at.X, at.Y));
}

} // namespace

// TDragObject

TCursor TDragObject::GetDragCursor(bool IsAccepted, int X, int Y) {
    (void)X;
    (void)Y;
    return IsAccepted ? crDrag : crNoDrop;
}

// Falls back to the inherited cursor when the drop is refused or the object carries no control to
// ask.
TCursor TDragControlObject::GetDragCursor(bool IsAccepted, int X, int Y) {
    return IsAccepted && Control ? Control->DragCursor()
                                 : TBaseDragControlObject::GetDragCursor(IsAccepted, X, Y);
}

// TControl

void TControl::BeginDrag(bool Immediate, int Threshold) {
    if (DockDragging()) EndDockDrag(false);
    // There is one ControlDrag for the program, so a drag still under way is cancelled, with its
    // events, before the new one takes its place.
    if (ControlDrag.Control) FinishControlDrag(false, true);
    if (FDragKind == TDragKind::dkDock) {
        BeginDockDrag(Immediate, Threshold);
        return;
    }
    std::unique_ptr<TDragObject> object;
    // The start handler may free this control. The watch tells, and then the return leaves without
    // touching a member.
    TComponentWatch self(this);
    DoStartDrag(object);
    if (!self.Target()) return;
    // A handler that supplied its own object keeps it; otherwise the control is wrapped in a plain
    // one.
    if (!object) object = std::make_unique<TDragControlObject>(this);
    ControlDrag = {};
    ControlDrag.Control = this;
    ControlDrag.Start = Mouse.CursorPos();
    // A negative threshold asks for the mouse's own. Zero is kept, and then the first DragTo
    // starts the drag even without movement, as 0 < 0 is false.
    ControlDrag.Threshold = Threshold >= 0 ? Threshold : Mouse.DragThreshold();
    ControlDrag.Object = std::move(object);
    ControlDrag.Object->DragPos = ControlDrag.Start;
    SetMouseCapture(true);
    if (Immediate) {
        // Set before DragTo so that it skips the threshold test. That test's branch also saves the
        // cursor, which is why it is saved here too.
        ControlDrag.Started = true;
        ControlDrag.ScreenCursor = Screen->Cursor();
        DragTo(ControlDrag.Start);
    }
}

bool TControl::Dragging() const {
    return DockDragging() || ControlDrag.Control == this;
}

// Finds the control under the point, tells the old target it is left and the new one it is
// entered, or the same one that the mouse moved, and shows the cursor for the answer.
void TControl::DragTo(const TPoint& ScreenPos) {
    if (DockDragging()) {
        DockDragTo(ScreenPos);
        return;
    }
    if (ControlDrag.Control != this) return;
    if (!ControlDrag.Started) {
        // Either axis is enough: with a threshold of 5 a move by (4, 4) still waits, while one by
        // (5, 0) starts the drag.
        if (std::abs(ScreenPos.X - ControlDrag.Start.X) < ControlDrag.Threshold &&
            std::abs(ScreenPos.Y - ControlDrag.Start.Y) < ControlDrag.Threshold)
            return;
        ControlDrag.Started = true;
        ControlDrag.ScreenCursor = Screen->Cursor();
    }
    TDragObject& object = *ControlDrag.Object;
    object.DragPos = ScreenPos;
    TControl* target = nullptr;
    if (TWinControl* window = WindowAtPoint(ScreenPos)) {
        TDragRec rec{ScreenPos, &object, nullptr, false};
        // The window answers with a control's address in the message result. It may name a child
        // without a window of its own, which WindowAtPoint cannot return.
        target = reinterpret_cast<TControl*>(
            window->Perform(CM_DRAG, WPARAM(TDragMessage::dmFindTarget), LPARAM(&rec)));
        // The handler may have ended the drag.
        if (ControlDrag.Control != this) return;
    }
    TControl* was = DragTargetOf(ControlDrag);
    if (was != target) {
        if (was) SendDragMessage(was, TDragMessage::dmDragLeave, ScreenPos);
        // A leave handler may have ended the drag, which frees the object; going on would write to
        // it through the reference.
        if (ControlDrag.Control != this) return;
        ControlDrag.Target = target ? std::make_unique<TComponentWatch>(target) : nullptr;
        object.DragTarget = target;
        object.Accepted = target && SendDragMessage(target, TDragMessage::dmDragEnter, ScreenPos) != 0;
    } else if (target) {
        object.Accepted = SendDragMessage(target, TDragMessage::dmDragMove, ScreenPos) != 0;
    } else {
        object.Accepted = false;
    }
    // An ended drag has already put the screen's cursor back and left no object, which
    // ShowDragCursor needs.
    if (ControlDrag.Control == this) ShowDragCursor();
}

void TControl::EndDrag(bool Drop) {
    if (DockDragging()) {
        EndDockDrag(Drop);
        return;
    }
    if (ControlDrag.Control != this) return;
    // Not a cancel even when Drop is false: the target then hears dmDragCancel, but the source
    // gets only DoEndDrag with a null target and no DragCanceled.
    FinishControlDrag(Drop, false);
}

void TControl::DoStartDrag(std::unique_ptr<TDragObject>& DragObject) {
    if (OnStartDrag) OnStartDrag(this, DragObject);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
    if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

// Answers true when the drag has used the message up. It works on the stored source, not on the
// control it is called for.
bool TControl::ControlDragMessage(TMessage& Message) {
    if (!ControlDrag.Control) return false;
    switch (Message.Msg) {
    case WM_KEYDOWN:
        if (Message.WParam != VK_ESCAPE) return false;
        FinishControlDrag(false, true);
        return true;
    case WM_RBUTTONDOWN:
        FinishControlDrag(false, true);
        return true;
    case WM_MOUSEMOVE:
        ControlDrag.Control->DragTo(Mouse.CursorPos());
        return true;
    case WM_LBUTTONUP: {
        // A release away from the last move is one more move first.
        const TPoint at = Mouse.CursorPos();
        const TPoint last = ControlDrag.Object->DragPos;
        if (at.X != last.X || at.Y != last.Y) ControlDrag.Control->DragTo(at);
        // The last move may have ended the drag. A release before the drag started also comes
        // here: nothing is dropped, but the source still hears the end.
        if (ControlDrag.Control) FinishControlDrag(true, false);
        return true;
    }
    default:
        return false;
    }
}

void TControl::DefaultDragMessage(TMessage& Message) {
    auto* rec = reinterpret_cast<TDragRec*>(Message.LParam);
    const auto kind = TDragMessage(Message.WParam);
    if (kind == TDragMessage::dmFindTarget) {
        TControl* found = this;
        if (auto* self = dynamic_cast<TWinControl*>(this)) {
            TControl* child = self->ControlAtPos(self->ScreenToClient(rec->Pos));
            // Only a child without a window is named, since WindowAtPoint has already gone down
            // through the windowed ones.
            if (child && !dynamic_cast<TWinControl*>(child)) found = child;
        }
        Message.Result = LRESULT(found);
        return;
    }
    // The events see the dragged control rather than the layer's object.
    TObject* source = rec->Source;
    // A drag object of another class reaches the events as itself.
    if (auto* control = dynamic_cast<TBaseDragControlObject*>(rec->Source)) source = control->Control;
    const TPoint at = ScreenToClient(rec->Pos);
    switch (kind) {
    case TDragMessage::dmDragEnter:
    case TDragMessage::dmDragLeave:
    case TDragMessage::dmDragMove: {
        const TDragState state = kind == TDragMessage::dmDragEnter   ? dsDragEnter
                                 : kind == TDragMessage::dmDragLeave ? dsDragLeave
                                                                     : dsDragMove;
        // With a handler the answer starts as true, so the handler has to clear it to refuse;
        // without one the control refuses. DragTo keeps the result as Accepted.
        bool accept = bool(OnDragOver);
        if (OnDragOver) OnDragOver(this, source, at.X, at.Y, state, accept);
        Message.Result = accept ? 1 : 0;
        break;
    }
    case TDragMessage::dmDragDrop:
        if (OnDragDrop) OnDragDrop(this, source, at.X, at.Y);
        break;
    default:
        break;
    }
}

// Ends the drag: the control under the mouse is left, then takes the drop
// or hears the cancel; the source hears a cancel and then the end.
void TControl::FinishControlDrag(bool Drop, bool Cancelled) {
    // Taken out before any handler runs, so that handlers find no drag under way and may begin
    // another. The local also keeps the object alive until the return.
    TControlDrag drag = std::move(ControlDrag);
    // Moving only copies the plain pointer and flags, so without this reset Control would still
    // name the source.
    ControlDrag = {};
    TComponentWatch source(drag.Control);
    drag.Control->SetMouseCapture(false);
    if (drag.Started) Screen->SetCursor(drag.ScreenCursor);
    TDragObject& object = *drag.Object;
    TControl* target = DragTargetOf(drag);
    // A release over a control that refused gives false here: that control hears leave and then
    // cancel, and the source hears an end with a null target at (0, 0).
    const bool accepted = drag.Started && target && object.Accepted && Drop && !Cancelled;
    TPoint at{0, 0};
    if (target) {
        TDragRec rec{object.DragPos, &object, target, false};
        TComponentWatch still(target);
        target->Perform(CM_DRAG, WPARAM(TDragMessage::dmDragLeave), LPARAM(&rec));
        if (still.Target()) {
            // Worked out before the drop, whose handler may move or free the target.
            if (accepted) at = target->ScreenToClient(object.DragPos);
            target->Perform(CM_DRAG, WPARAM(accepted ? TDragMessage::dmDragDrop : TDragMessage::dmDragCancel),
                            LPARAM(&rec));
        }
        if (!still.Target()) target = nullptr;
    }
    if (Cancelled && source.Target()) drag.Control->DragCanceled();
    // Asked again because DragCanceled may have freed the source.
    if (source.Target()) drag.Control->DoEndDrag(accepted ? target : nullptr, at.X, at.Y);
}
// Does nothing for a control that is not the source. Unlike FinishControlDrag it calls no method
// of the source.
void TControl::AbandonControlDrag(TControl* Control) {
    if (ControlDrag.Control != Control) return;
    // The source is going: the control under the mouse hears the end, the
    // source nothing more.
    TControlDrag drag = std::move(ControlDrag);
    ControlDrag = {};
    if (drag.Started) Screen->SetCursor(drag.ScreenCursor);
    if (TControl* target = DragTargetOf(drag)) {
        TDragRec rec{drag.Object->DragPos, drag.Object.get(), target, false};
        TComponentWatch still(target);
        target->Perform(CM_DRAG, WPARAM(TDragMessage::dmDragLeave), LPARAM(&rec));
        if (still.Target()) target->Perform(CM_DRAG, WPARAM(TDragMessage::dmDragCancel), LPARAM(&rec));
    }
}
