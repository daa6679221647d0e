// Docking: a control dragged or moved onto a dock site, the site's
// questions and notifications, and undocking.
#include <algorithm>
#include <cstdlib>

#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/ScopeGuard.h"

namespace {

// The one dock drag under way.
struct TDockDrag {
    // Null while no drag runs; DockDragging compares it with the asking control.
    TControl* Control = nullptr;
    TPoint Start;
    // Pixels the mouse moves before the drag starts.
    int Threshold = 0;
    bool Started = false;
    // Carries the accepted target and the dock rectangle from one mouse move to the next, and at
    // last to the site that gets the drop.
    TDragDockObject Object;
};
TDockDrag Drag;

// Left and Top count from the parent's client area, so the parent converts them: with its client
// origin at (100, 50) on screen, a control at (10, 20) starts at (110, 70). Without a parent they
// are taken as screen coordinates already.
TRect ScreenRect(const TControl* Control) {
    TPoint origin = Control->Parent() ? Control->Parent()->ClientToScreen({Control->Left(), Control->Top()})
                                      : TPoint{Control->Left(), Control->Top()};
    return Bounds(origin.X, origin.Y, Control->Width(), Control->Height());
}

bool Inside(const TControl* Control, const TControl* Ancestor) {
    for (const TControl* c = Control; c; c = c->Parent())
        if (c == Ancestor) return true;
    return false;
}

// The innermost shown control at a screen point, searched from the form
// shown last.
TControl* ControlAt(const TPoint& P) {
    for (int i = Screen->FormCount() - 1; i >= 0; --i) {
        TWinControl* at = Screen->Forms(i);
        if (!at->Visible() || !ScreenRect(at).Contains(P)) continue;
        // Goes one window deeper each round. It ends at a child that is no window, or at the
        // window itself when no child lies at the point.
        for (;;) {
            TControl* child = at->ControlAtPos(at->ScreenToClient(P));
            auto* win = dynamic_cast<TWinControl*>(child);
            if (!win) return child ? child : at;
            at = win;
        }
    }
    return nullptr;
}

// The dock site that takes Client at a screen point: the innermost site
// there that is not the client or inside it, asked whether it would.
TWinControl* SiteAt(TControl* Client, const TPoint& P) {
    for (TControl* c = ControlAt(P); c; c = c->Parent()) {
        auto* site = dynamic_cast<TWinControl*>(c);
        // The client and whatever it contains are passed over, since docking there would make the
        // client its own ancestor.
        if (!site || !site->DockSite() || Inside(site, Client)) continue;
        TRect influence = ScreenRect(site);
        bool canDock = true;
        site->GetSiteInfo(Client, influence, P, canDock);
        // OnGetSiteInfo may refuse or narrow the rectangle. The search then goes on with the
        // parents, so an outer site can still take the client.
        if (canDock && influence.Contains(P)) return site;
    }
    return nullptr;
}
} // namespace

// TControl

bool TControl::ManualDock(TWinControl* NewDockSite, TControl* DropControl, TAlign ControlSide) {
    TDragDockObject dock;
    if (NewDockSite) {
        dock.Control = this;
        dock.DragTarget = NewDockSite;
        // A screen rectangle, like that of a drag; DockDrop turns it back into client coordinates.
        dock.DockRect = ScreenRect(NewDockSite);
        dock.DragPos = NewDockSite->ClientToScreen({0, 0});
        dock.DropAlign = ControlSide;
        dock.DropOnControl = DropControl;
    }
    return MoveToDockSite(NewDockSite, &dock);
}

bool TControl::MoveToDockSite(TWinControl* Site, TDragDockObject* Dock) {
    TWinControl* old = FHostDockSite;
    // The old host is asked before anything changes, so a refusal leaves parent, host and client
    // list as they were.
    if (old && !old->Perform(CM_UNDOCKCLIENT, WPARAM(Site), LPARAM(this))) return false;
    // Taken out before the new site adds it. Docking again on the same site therefore lists the
    // client once, now at the end.
    if (old) std::erase(old->FDockClients, this);
    FHostDockSite = nullptr;
    if (Site) {
        TPoint p = Site->ScreenToClient(Dock->DragPos);
        Site->Perform(CM_DOCKCLIENT, WPARAM(Dock), MAKELPARAM(p.X, p.Y));
    } else {
        SetParent(nullptr);
    }
    // Told last, when the control has already left for its new place.
    if (old) old->DoRemoveDockClient(this);
    return true;
}

// Call it only while the control is docked, as the host is used without a check.
void TControl::NotifyDockHost(TMessage& Message) {
    FHostDockSite->Perform(CM_DOCKNOTIFICATION, WPARAM(this), LPARAM(&Message));
}

void TControl::BeginDockDrag(bool Immediate, int Threshold) {
    // There is one drag at a time, so an earlier one is cancelled first; its OnEndDock fires if it
    // had started.
    if (Drag.Control) Drag.Control->EndDockDrag(false);
    Drag = {};
    Drag.Control = this;
    Drag.Start = Mouse.CursorPos();
    // A negative Threshold asks for the mouse's own setting; 0 starts the drag at the first
    // DockDragTo.
    Drag.Threshold = Threshold >= 0 ? Threshold : Mouse.DragThreshold();
    Drag.Object.Control = this;
    Drag.Object.DockRect = ScreenRect(this);
    // With the capture, moves and the release still arrive when the mouse is outside the control.
    SetMouseCapture(true);
    if (Immediate) {
        Drag.Started = true;
        if (OnStartDock) OnStartDock(this);
    }
}

bool TControl::DockDragging() const {
    return Drag.Control == this;
}

void TControl::DockDragTo(const TPoint& ScreenPos) {
    if (!DockDragging()) return;
    if (!Drag.Started) {
        // Reaching the threshold on one axis is enough: with 5, a move of (4, 4) still waits and
        // (5, 0) starts the drag.
        if (std::abs(ScreenPos.X - Drag.Start.X) < Drag.Threshold &&
            std::abs(ScreenPos.Y - Drag.Start.Y) < Drag.Threshold)
            return;
        Drag.Started = true;
        if (OnStartDock) OnStartDock(this);
    }
    TDragDockObject& dock = Drag.Object;
    dock.DragPos = ScreenPos;
    TWinControl* site = SiteAt(this, ScreenPos);
    TWinControl* was = dock.DragTarget;
    // The site left behind hears of it before the new one is entered. Its answer in accept is not
    // used.
    if (was && was != site) {
        bool accept = false;
        TPoint p = was->ScreenToClient(ScreenPos);
        was->DockOver(dock, p.X, p.Y, TDragState::dsDragLeave, accept);
    }
    dock.DragTarget = nullptr;
    if (!site) return;
    // Until the site says otherwise, the client keeps its size at the mouse.
    dock.DockRect = Bounds(ScreenPos.X, ScreenPos.Y, Width(), Height());
    bool accept = true;
    TPoint p = site->ScreenToClient(ScreenPos);
    site->DockOver(dock, p.X, p.Y, site == was ? TDragState::dsDragMove : TDragState::dsDragEnter, accept);
    // Only an accepting site is remembered. After a refusal DragTarget stays null, so the next
    // move over that site is reported as dsDragEnter again.
    if (accept) dock.DragTarget = site;
}

void TControl::EndDockDrag(bool Drop) {
    if (!DockDragging()) return;
    // Works on a copy and clears the shared state first, so handlers called below find no drag
    // under way and may begin another.
    TDockDrag drag = Drag;
    Drag = {};
    SetMouseCapture(false);
    if (!drag.Started) return;
    TWinControl* target = Drop ? drag.Object.DragTarget : nullptr;
    // A refusal by the old host counts as no target. OnEndDock then gets nullptr and (0, 0), as
    // after a cancel.
    if (target && !MoveToDockSite(target, &drag.Object)) target = nullptr;
    TPoint at = target ? target->ScreenToClient(drag.Object.DragPos) : TPoint{0, 0};
    if (OnEndDock) OnEndDock(this, target, at.X, at.Y);
}

bool TControl::DragMessage(TMessage& Message) {
    if (!DockDragging() || (Message.Msg != WM_MOUSEMOVE && Message.Msg != WM_LBUTTONUP)) return false;
    // Mouse messages carry client coordinates. They are read as signed because a captured mouse
    // can be left of or above the control.
    TPoint at = ClientToScreen({LoWordSigned(Message.LParam), HiWordSigned(Message.LParam)});
    if (Message.Msg == WM_MOUSEMOVE) {
        DockDragTo(at);
        return true;
    }
    // A release before the drag started is an ordinary one.
    if (!Drag.Started) {
        // Clears the drag and the capture without firing OnEndDock; returning false leaves the
        // release to normal handling.
        EndDockDrag(false);
        return false;
    }
    // Brings target and rectangle up to the release point before the drop uses them.
    DockDragTo(at);
    EndDockDrag(true);
    return true;
}

// TWinControl

void TWinControl::GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock) {
    // A site takes drops a little beyond its edges.
    InflateRect(InfluenceRect, 10, 10);
    if (OnGetSiteInfo) OnGetSiteInfo(this, Client, InfluenceRect, MousePos, CanDock);
}

void TWinControl::DockOver(TDragDockObject& Source, int X, int Y, TDragState State, bool& Accept) {
    if (OnDockOver) OnDockOver(this, Source, X, Y, State, Accept);
}

void TWinControl::DockDrop(TDragDockObject& Source, int X, int Y) {
    TRect r = Source.DockRect;
    // DockRect is in screen coordinates; only its corner needs converting, the size stays.
    TPoint topLeft = ScreenToClient({r.Left, r.Top});
    DoAddDockClient(Source.Control, Bounds(topLeft.X, topLeft.Y, r.Width(), r.Height()));
    if (OnDockDrop) OnDockDrop(this, Source, X, Y);
    // Comes after OnDockDrop, so changes the handler makes to the layout are taken in.
    Realign();
}

void TWinControl::DoAddDockClient(TControl* Client, const TRect& ARect) {
    // The parent is set first because ARect is in this site's client coordinates.
    Client->SetParent(this);
    Client->SetBoundsRect(ARect);
}

bool TWinControl::DoUnDock(TWinControl* NewTarget, TControl* Client) {
    bool allow = true;
    if (OnUnDock) OnUnDock(this, Client, NewTarget, allow);
    return allow;
}

void TWinControl::DoRemoveDockClient(TControl* Client) {
    (void)Client;
}

bool TWinControl::DockMessage(TMessage& Message) {
    switch (Message.Msg) {
    case CM_DOCKCLIENT: {
        auto& source = *reinterpret_cast<TDragDockObject*>(Message.WParam);
        TControl* client = source.Control;
        // In a move by MoveToDockSite the client has no host and is in no client list until
        // DockDrop returns, so OnDockDrop still sees it that way.
        DockDrop(source, LoWordSigned(Message.LParam), HiWordSigned(Message.LParam));
        client->FHostDockSite = this;
        if (std::find(FDockClients.begin(), FDockClients.end(), client) == FDockClients.end())
            FDockClients.push_back(client);
        Message.Result = 1;
        return true;
    }
    case CM_UNDOCKCLIENT:
        Message.Result = DoUnDock(reinterpret_cast<TWinControl*>(Message.WParam),
                                  reinterpret_cast<TControl*>(Message.LParam));
        return true;
    case CM_DOCKNOTIFICATION:
        // Counts as handled, with Result left as it came.
        return true;
    default:
        return false;
    }
}
