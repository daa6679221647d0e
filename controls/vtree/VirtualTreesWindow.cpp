// The tree on screen: the view over the control's own window (header strip
// above the client area, timers, repaints, focus and accessibility events,
// the picture of a dragged column) and the window procedure that turns
// messages into the tree's handlers.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <unordered_map>

#include "controls/vtree/VTAccessibilityFactory.h"
#include "controls/vtree/VirtualTrees.h"
#include "controls/vtree/VirtualTreesDragImage.h"
#include "controls/vtree/VirtualTreesWorker.h"
#include "controls/vtree/VirtualTrees_p.h"
#include "platform/canvas/Graphics.h"
#include "platform/gui/Accessibility.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Mask.h"
#include "platform/gui/Menus.h"
#include "platform/gui/ScrollBars.h"
#include "platform/gui/ShapedWindows.h"
#include "platform/gui/Themes.h"
#include "platform/gui/WindowScroll.h"
#include "platform/rtl/ScopeGuard.h"

namespace {

// No picture uses this colour for drawing: plate, dot and arrows are plain black and white, so
// keying it out removes the corners around the plate and nothing else.
constexpr TColor PanningMask = RGB(255, 0, 255);

// Flips a rectangle of a 32 x 32 picture across its middle.
TRect Flipped(TRect R, bool Across, bool Down) {
    if (Across) R = TRect{32 - R.Right, R.Top, 32 - R.Left, R.Bottom};
    if (Down) R = TRect{R.Left, 32 - R.Bottom, R.Right, 32 - R.Top};
    return R;
}

// The panning pictures and cursors ("VT_MOVEALL", "VT_MOVEN", ...): a round
// plate with a dot and an arrow for each way the name says the content
// moves, on the mask colour.
std::unique_ptr<TBitmap> DrawPanningPicture(const AnsiString& Name) {
    auto b = std::make_unique<TBitmap>(32, 32);
    TCanvas* c = b->Canvas();
    c->Brush()->SetColor(PanningMask);
    c->FillRect(TRect{0, 0, 32, 32});
    c->Brush()->SetColor(clWhite);
    c->Pen()->SetColor(clBlack);
    c->Ellipse(3, 3, 29, 29);
    c->Brush()->SetColor(clBlack);
    c->FillRect(TRect{14, 14, 18, 18});
    // The first seven characters are the common part of the names, "VT_MOVE"; what follows holds
    // the directions, so "VT_MOVEN" leaves "N". A name of seven characters or fewer leaves
    // nothing, and the picture then shows the dot without arrows.
    AnsiString ways = Name.size() > 7 ? Name.substr(7) : AnsiString();
    // The arrows are chosen by searching for single letters, and "ALL" contains none of the four,
    // so it is spelled out first.
    if (ways == "ALL") ways = "NSEW";
    // Two letters mean a corner unless they are exactly "NS" or "EW". The order of the letters
    // matters for these two pairs: "SN" would be taken for a corner.
    const bool diagonal = ways.size() == 2 && ways != "NS" && ways != "EW";
    auto has = [&](char Way) { return ways.find(Way) != AnsiString::npos; };
    if (diagonal) {
        // One corner arrow, made for the north-west corner and flipped.
        for (int r = 0; r < 6; ++r)
            c->FillRect(Flipped(TRect{7, 7 + r, 13 - r, 8 + r}, has('E'), has('S')));
        return b;
    }
    // Arrows along the axes, made for north and west and flipped.
    for (int r = 0; r < 5; ++r) {
        // The arrow widens by two pixels a row towards the centre. Row 0 is {16, 6, 16, 7} and has
        // no width, so the visible tip is row 1, two pixels wide, and row 4 is the base, eight
        // pixels wide.
        if (has('N') || has('S')) {
            const TRect north{16 - r, 6 + r, 16 + r, 7 + r};
            if (has('N')) c->FillRect(north);
            if (has('S')) c->FillRect(Flipped(north, false, true));
        }
        if (has('W') || has('E')) {
            const TRect west{6 + r, 16 - r, 7 + r, 16 + r};
            if (has('W')) c->FillRect(west);
            if (has('E')) c->FillRect(Flipped(west, true, false));
        }
    }
    return b;
}

// The panning cursors, made once for the process, hot spot in the middle.
HCURSOR PanningCursor(const AnsiString& Name) {
    // Never freed: the cursors live as long as the process.
    static auto* cursors = new std::map<AnsiString, HCURSOR>;
    // The reference points into the map, so assigning to it below fills the cache. A name seen for
    // the first time gets a null entry; if no cursor could be made the entry stays null and the
    // next call tries again.
    HCURSOR& cursor = (*cursors)[Name];
    if (!cursor) {
        std::unique_ptr<TBitmap> picture = DrawPanningPicture(Name);
        picture->Transparent = true;
        picture->TransparentMode = TTransparentMode::tmFixed;
        picture->TransparentColorValue = PanningMask;
        cursor = CreateCursorFromBitmap(picture.get(), 16, 16);
    }
    return cursor;
}

} // namespace

// The window of a tree: the control's widget, the header drawn in its top
// strip. Client coordinates start below the header.
class TVTWindowView : public IVTView {
public:
    // The view keeps a plain pointer and passes nearly every call on to it, so the tree has to
    // outlive its view.
    explicit TVTWindowView(TBaseVirtualTree* Tree) : FTree(Tree) {}

    // Zero for a hidden header, which lets callers add the height without asking whether the
    // header shows.
    int HeaderHeight() const {
        TVTHeader* header = FTree->Header();
        return header && header->Options().Contains(hoVisible) ? int(header->Height()) : 0;
    }
    TPoint Origin() const { return FTree->ClientAreaOrigin(); }

    bool HandleAllocated() const override { return FTree->TWinControl::HandleAllocated(); }
    void Invalidate() override { FTree->TWinControl::Invalidate(); }
    // Takes client coordinates, as the tree uses them, and moves them into widget coordinates.
    // With a frame of 2 and a header of 24, client row 0 is widget row 26.
    void InvalidateRect(const TRect& R) override {
        TRect r = R;
        const TPoint origin = Origin();
        OffsetRect(r, origin.X, origin.Y);
        FTree->TControl::InvalidateRect(r);
    }
    // Of the node's rectangle just the vertical extent counts; the repaint covers the whole client
    // width, so cells, lines and selection to either side are renewed too. A node with an empty
    // rectangle causes no repaint.
    void InvalidateNode(PVirtualNode Node) override {
        TRect r = FTree->GetDisplayRect(Node, NoColumn, false);
        if (!r.IsEmpty()) {
            r.Left = 0;
            r.Right = ClientWidth();
            InvalidateRect(r);
        }
    }
    // Starts at the node's top edge and takes in everything under it, for changes that move the
    // nodes that follow.
    void InvalidateToBottom(PVirtualNode Node) override {
        TRect r = FTree->GetDisplayRect(Node, NoColumn, false);
        InvalidateRect(TRect{0, r.Top, ClientWidth(), ClientHeight()});
    }
    void RepaintNode(PVirtualNode Node) override { InvalidateNode(Node); }
    void SetRedraw(bool Value) override { FTree->TWinControl::SetRedraw(Value); }
    int ClientWidth() const override { return FTree->ClientRect().Width(); }
    int ClientHeight() const override { return FTree->ClientRect().Height(); }
    // The canvas is shared with painting and may still hold another font, so the tree's own font
    // is put in before measuring. It stays in the canvas afterwards.
    int TextWidth(const WideString& Text) const override {
        TCanvas* canvas = FTree->Canvas();
        canvas->Font()->Assign(FTree->Font());
        return canvas->TextWidth(Text);
    }
    int ImageListWidth(TCustomImageList* Images) const override { return Images ? Images->Width() : 0; }
    TShiftState KeyboardShiftState() const override { return GetShiftState(); }
    // Goes from screen to widget to client coordinates. Over the header strip the resulting Y is
    // negative, because client row 0 lies below the header.
    TPoint CursorPos() const override {
        TPoint p = FTree->ScreenToClient(Mouse.CursorPos());
        const TPoint origin = Origin();
        return TPoint{p.X - origin.X, p.Y - origin.Y};
    }
    TPoint ClientToScreen(TPoint P) const override {
        const TPoint origin = Origin();
        return FTree->TControl::ClientToScreen(TPoint{P.X + origin.X, P.Y + origin.Y});
    }
    void ScrollClientArea(int DeltaX, int64_t DeltaY, const TRect* ClipRect) override {
        // The slides show a picture taken before the scroll, so they are dropped before any pixels
        // move.
        DropPicture();
        TRect r{0, 0, ClientWidth(), ClientHeight()};
        // From here on r is the part that may move: the client area cut down to ClipRect. If the
        // two don't overlap there is nothing to scroll.
        if (ClipRect && !IntersectRect(r, r, *ClipRect)) return;
        // A move of a whole view or more uncovers everything; a background
        // picture and fixed columns stay where they are.
        if (std::abs(DeltaX) >= r.Width() || std::abs(DeltaY) >= r.Height() || StaticParts(DeltaX)) {
            InvalidateRect(r);
            return;
        }
        const TPoint origin = Origin();
        OffsetRect(r, origin.X, origin.Y);
        // The narrowing of DeltaY loses nothing, because a distance of r's height or more has
        // already left through the full repaint above.
        ScrollWindowPart(FTree, DeltaX, int(DeltaY), r);
    }
    // Tells whether something in the client area must stay put while the content scrolls. Moving
    // pixels would drag such parts along, so ScrollClientArea repaints instead.
    bool StaticParts(int DeltaX) const {
        if (FTree->TreeOptions()->PaintOptions().Contains(toShowBackground) && FTree->Background())
            return true;
        // Fixed columns stand still against sideways scrolling but move up and down with their
        // nodes, so a purely vertical scroll can still move pixels.
        if (DeltaX == 0) return false;
        TVirtualTreeColumns* columns = FTree->Header()->Columns();
        for (TColumnIndex i = 0; i < columns->Count(); ++i) {
            const TVTColumnOptions options = columns->GetItem(i)->Options();
            if (options.Contains(coFixed) && options.Contains(coVisible)) return true;
        }
        return false;
    }
    void RepaintHeader(const TRect* R) override {
        const TPoint origin = Origin();
        // Without a rectangle the whole strip is repainted, from the frame's inner edge down to
        // the client origin. With the header hidden both lie on the same row and the area is
        // empty.
        if (!R) {
            const TRect frame = FTree->NonClientFrame();
            FTree->TControl::InvalidateRect(
                TRect{frame.Left, frame.Top, FTree->Width() - frame.Right, origin.Y});
            return;
        }
        // R is measured from the client origin like other rectangles of the view, so a spot in the
        // strip has a negative Y.
        TRect r = *R;
        OffsetRect(r, origin.X, origin.Y);
        FTree->TControl::InvalidateRect(r);
    }
    // The frame is painted by the same WM_PAINT pass as the content (see PaintWindow), so there is
    // no separate frame redraw to ask for.
    void RedrawFrame() override { Invalidate(); }
    void AcceptOLEDropChanged(bool Accept) override { FTree->UpdateDropRegistration(Accept); }
    // What a new window would change: its frame, and with it the client
    // area and the place of the bars, and the scroll bars it shows.
    void RecreateWindow() override {
        // Before there is a window nothing needs renewing; WidgetCreated sets up the bars when one
        // appears.
        if (!HandleAllocated()) return;
        FrameChanged(FTree);
        FTree->UpdateScrollBars(true);
        Invalidate();
    }
    void Beep() override { ::Beep(); }
    int ControlHelpContext() const override {
        // The nearest control with a context of its own wins, starting with the tree and climbing
        // through its parents; zero means that none of them has one.
        for (const TControl* run = FTree; run; run = run->Parent())
            if (run->HelpContext() != 0) return run->HelpContext();
        return 0;
    }
    void ShowHelp(int Context) override {
        if (Application) Application->HelpContext(Context);
    }
    void SetCursor(TCursor Cursor) override {
        // Keeps the value asked for, not the shape put on screen, so ShownCursor still returns
        // crHeaderSplit while the screen shows crHSplit.
        FCursor = Cursor;
        // The column edge shows the screen's own split shape.
        const TCursor shape = Cursor == crHeaderSplit ? crHSplit : Cursor == crDefault ? crArrow : Cursor;
        ::SetCursor(Screen->Cursors(shape));
    }
    void ShowPanningWindow(TPoint Position, const AnsiString& Picture) override {
        std::unique_ptr<TBitmap> picture = DrawPanningPicture(Picture);
        // Assigning replaces a panning window that is still up, so a second call without
        // HidePanningWindow leaves one window, not two.
        FPanningWindow = std::make_unique<TShapedWindow>("VTPanningWindow", *picture, PanningMask);
        FPanningWindow->ShowCentredAt(ClientToScreen(Position));
    }
    void HidePanningWindow() override { FPanningWindow.reset(); }
    void SetPanningCursor(const AnsiString& Name) override {
        // An empty name ends the panning cursor. The member is cleared first, so that
        // KeepPanningCursor stops claiming the cursor, and then the tree's own cursor is put back.
        FPanningCursor = Name.empty() ? nullptr : PanningCursor(Name);
        if (FPanningCursor)
            ::SetCursor(FPanningCursor);
        else
            SetCursor(FTree->Cursor());
    }
    // While panning, the window keeps showing the panning cursor.
    bool KeepPanningCursor() const {
        if (FPanningCursor) ::SetCursor(FPanningCursor);
        return FPanningCursor != nullptr;
    }
    void SetCapture() override { ::SetCapture(FTree); }
    void ReleaseCapture() override {
        // Releasing without this test could take the capture away from another control that has
        // obtained it in the meantime.
        if (MouseCaptured()) ::ReleaseCapture();
    }
    bool MouseCaptured() const override { return GetCapture() == FTree; }
    void CancelHint() override {
        if (Application) Application->CancelHint();
    }
    void UpdateWindow() override { FTree->Update(); }
    // The editor follows its cell when columns, nodes or the control change size.
    void UpdateEditBounds() override { FTree->UpdateEditBounds(); }
    int ScrollBarSize() const override { return GetSystemMetrics(SM_CXVSCROLL); }
    int DragThreshold() const override { return Mouse.DragThreshold(); }

    // The bars count in int; a taller tree is shown at a coarser step, and
    // positions read back from a bar are scaled up again.
    void SetScrollInfo(int Bar, int64_t Max, int64_t Position, int64_t Page, bool DisableNoScroll,
                       bool Redraw) override {
        const int bar = BarOf(Bar);
        // A reference into FScale: the scale worked out here is the one TrackPosition multiplies
        // by later, so both have to use the same index for a bar.
        int64_t& scale = FScale[bar];
        // The smallest results are 1, which leaves ordinary trees unscaled. A Max of 5,000,000,000
        // gives 7,147,483,646 / 2,147,483,646, cut to 3, so the bar runs to 1,666,666,666 and fits
        // an int. A negative Max counts as 0.
        scale = std::max<int64_t>(1, (std::max<int64_t>(Max, 0) + INT_MAX - 1) / (INT_MAX - 1));
        TScrollInfo info;
        info.Mask = SIF_RANGE | SIF_PAGE | SIF_POS | (DisableNoScroll ? SIF_DISABLENOSCROLL : 0u);
        info.Min = 0;
        info.Max = int(std::max<int64_t>(Max, 0) / scale);
        // Page and Position are divided by the same scale as Max, so the thumb keeps its
        // proportions. Position 3,000,000,000 at scale 3 becomes 1,000,000,000, and one beyond the
        // end is pulled back to info.Max.
        info.Page = unsigned(std::clamp<int64_t>(Page / scale, 0, INT_MAX));
        info.Pos = int(std::clamp<int64_t>(Position / scale, 0, info.Max));
        ::SetScrollInfo(FTree, bar, info, Redraw);
    }
    void ShowScrollBar(int Bar, bool Show) override { ::ShowScrollBar(FTree, BarOf(Bar), Show); }
    // Where the user holds the thumb of a bar, in tree pixels.
    int64_t TrackPosition(int Bar) const {
        TScrollInfo info;
        info.Mask = SIF_TRACKPOS;
        if (!::GetScrollInfo(FTree, Bar, info)) return 0;
        return int64_t(info.TrackPos) * FScale[Bar == SB_VERT ? 1 : 0];
    }
    void Popup(TPopupMenu* Menu, TPoint ClientP) override {
        if (!Menu) return;
        // Set before the menu opens, so that menu handlers can find out which tree it was opened
        // for.
        Menu->SetPopupComponent(FTree);
        const TPoint screen = ClientToScreen(ClientP);
        Menu->Popup(screen.X, screen.Y);
    }
    bool Focused() const override { return FTree->TWinControl::Focused(); }
    bool CanFocus() const override { return FTree->TWinControl::CanFocus(); }
    void SetFocus() override { FTree->TWinControl::SetFocus(); }

    // Timers run on the timer seam: a Qt timer on screen, the manual clock
    // in tests. Without a window there are none.
    void SetTimer(unsigned TimerID, unsigned Milliseconds) override {
        if (!HandleAllocated()) return;
        // One timer object per ID, made on first use and kept. The reference stays valid because
        // map entries don't move when others are added.
        std::unique_ptr<TTimer>& timer = FTimers[TimerID];
        if (!timer) {
            timer = std::make_unique<TTimer>(nullptr);
            TBaseVirtualTree* tree = FTree;
            timer->OnTimer = [tree, TimerID](TObject*) { tree->WMTimer(TimerID); };
        }
        // Switching off and on again starts the interval from the beginning, so setting a running
        // timer postpones its next tick. The timer then repeats until KillTimer stops it.
        timer->SetEnabled(false);
        // An interval of 0 would keep a TTimer from firing at all, so a request for 0 becomes one
        // millisecond.
        timer->SetInterval(std::max(1u, Milliseconds));
        timer->SetEnabled(true);
    }
    void KillTimer(unsigned TimerID) override {
        auto it = FTimers.find(TimerID);
        // The timer is switched off, not destroyed. A kill can come from within WMTimer, and
        // destroying the object there would remove the handler that is still running.
        if (it != FTimers.end() && it->second) it->second->SetEnabled(false);
    }
    int64_t TickCount() const override { return GetTickCount(); }

    // The picture of the whole widget, header included; slides come from it.
    void TakePicture() override {
        // Slides already on screen go first, so they don't end up in the new picture.
        DropPicture();
        if (!HandleAllocated()) return;
        auto picture = std::make_unique<TBitmap>(FTree->Width(), FTree->Height());
        FTree->PaintTo(picture->Canvas(), 0, 0);
        // Stored only after the painting is done: while FPicture is null, PaintSlides draws
        // nothing, which keeps the picture free of slides.
        FPicture = std::move(picture);
    }
    // Needs a picture from TakePicture; without one the slides are ignored. The old areas are
    // invalidated before the exchange and the new ones after it, so places a slide has left are
    // repainted as well.
    void ShowSlides(std::vector<TVTSlide> Slides) override {
        if (!FPicture) return;
        InvalidateSlides();
        FSlides = std::move(Slides);
        InvalidateSlides();
    }
    void DropPicture() override {
        if (!FPicture) return;
        // Has to come before the list is cleared, because the areas to repaint are read from it.
        InvalidateSlides();
        FSlides.clear();
        FPicture.reset();
    }
    // Over the tree's own painting; Canvas has its origin at the client area.
    void PaintSlides(TCanvas* Canvas) {
        if (!FPicture) return;
        for (const TVTSlide& slide : FSlides) {
            Canvas->SaveState();
            // Runs at the end of each pass through the loop, so one slide's clipping doesn't
            // narrow the next one, even if Fill throws.
            TScopeGuard restore([Canvas] { Canvas->RestoreState(); });
            Canvas->IntersectClipRect(slide.Area);
            // Fill covers the area before the picture part goes on top, so what the shifted part
            // leaves uncovered shows the fill and not the tree's own painting.
            if (slide.Fill) slide.Fill(Canvas, slide.Area);
            // Source is in client coordinates. The target is Source moved by Shift; the place to
            // read from is Source moved by the client origin, as the picture includes frame and
            // header. With Source {0, 40, 200, 300}, Shift (0, 20) and origin (2, 26), the part at
            // {2, 66, 202, 326} is drawn at {0, 60, 200, 320}.
            TRect dest = slide.Source;
            OffsetRect(dest, slide.Shift.X, slide.Shift.Y);
            TRect source = slide.Source;
            const TPoint origin = Origin();
            OffsetRect(source, origin.X, origin.Y);
            Canvas->DrawBitmapPart(dest, FPicture.get(), source);
        }
    }

    // False both for an ID that was never set and for one that was killed, since a killed timer
    // stays in the map switched off.
    bool TimerRunning(unsigned TimerID) const {
        auto it = FTimers.find(TimerID);
        return it != FTimers.end() && it->second && it->second->Enabled();
    }

    void NotifyAccessibleEvent(unsigned Event) override {
        // The tree's accessible object exists only at times and is told first; the window event
        // below goes out either way.
        if (FTree->FAccessible) FTree->FAccessible->NotifyEvent(Event);
        // Screen readers hear it through the layer.
        NotifyWinEvent(Event, FTree, OBJID_CLIENT, CHILDID_SELF);
    }
    void NotifyAccessibleStateChange() override { NotifyAccessibleEvent(VTAccessibleEvent::StateChange); }
    void NotifyAccessibleFocus() override {
        for (unsigned e : {VTAccessibleEvent::LocationChange, VTAccessibleEvent::NameChange,
                           VTAccessibleEvent::ValueChange, VTAccessibleEvent::StateChange,
                           VTAccessibleEvent::Selection, VTAccessibleEvent::Focus})
            NotifyAccessibleEvent(e);
    }

    TCursor ShownCursor() const { return FCursor; }

    // The dragged column's button, as the header shows it unscrolled,
    // follows the mouse; HotSpot and P in client coordinates.
    void ShowHeaderDragImage(TColumnIndex Column, TPoint HotSpot, bool Horizontally) override {
        TVirtualTreeColumns* columns = FTree->Header()->Columns();
        if (!columns->IsValidIndex(Column)) return;
        TVirtualTreeColumn* column = columns->GetItem(Column);
        int left, right;
        // The absolute bounds don't depend on scrolling, which matches the header being drawn at
        // offset 0 below. The position on screen uses Left() instead.
        column->GetAbsoluteBounds(left, right);
        const int height = int(FTree->Header()->Height());
        TBitmap picture(column->Width(), height);
        TCanvas* canvas = picture.Canvas();
        canvas->Brush()->SetColor(clBtnFace);
        canvas->FillRect(TRect{0, 0, picture.Width(), height});
        canvas->SaveState();
        // The whole header is drawn, moved left until the column starts at 0, and the bitmap's
        // edges cut off the rest. For a column at 150 that is 80 wide, header pixels 150 to 229
        // land on 0 to 79.
        canvas->MoveOrigin(-left, 0);
        FTree->DrawHeader(canvas, TRect{0, 0, columns->TotalVisibleWidth(), height}, 0);
        canvas->RestoreState();
        // Made for the first drag and reused for later ones; hiding it doesn't free it.
        if (!FHeaderDragImage) {
            FHeaderDragImage = std::make_unique<TVTDragImage>(FTree);
            FHeaderDragImage->PreBlendBias = -50;
            FHeaderDragImage->Transparency = 140;
        }
        FHeaderDragImage->MoveRestriction = Horizontally ? dmrHorizontalOnly : dmrNone;
        TPoint position = ClientToScreen(TPoint{column->Left(), 0});
        // Client row 0 is the row just under the header, so the picture goes up by the header's
        // height to lie exactly over the button.
        position.Y -= height;
        FHeaderDragImage->Prepare(&picture, position, ClientToScreen(HotSpot), nullptr);
        FHeaderDragImage->Show();
    }
    void MoveHeaderDragImage(TPoint P, bool Force) override {
        if (FHeaderDragImage) FHeaderDragImage->MoveTo(ClientToScreen(P), Force);
    }
    void HideHeaderDragImage() override {
        if (FHeaderDragImage) FHeaderDragImage->Hide();
    }

private:
    // The result is also the index into FScale: SB_HORZ is 0 and SB_VERT is 1.
    static int BarOf(int Bar) { return Bar == VTScroll::Vertical ? SB_VERT : SB_HORZ; }
    void InvalidateSlides() {
        for (const TVTSlide& slide : FSlides)
            InvalidateRect(slide.Area);
    }

    TBaseVirtualTree* FTree;
    std::map<unsigned, std::unique_ptr<TTimer>> FTimers;
    // Tree pixels per bar unit, horizontal and vertical.
    int64_t FScale[2] = {1, 1};
    TCursor FCursor = crDefault;
    std::unique_ptr<TVTDragImage> FHeaderDragImage;
    std::unique_ptr<TShapedWindow> FPanningWindow;
    // Null unless the tree is panning. The handle belongs to the cache in PanningCursor and is not
    // freed here.
    HCURSOR FPanningCursor = nullptr;
    // Slides need this picture: while it is null, PaintSlides draws nothing and ShowSlides takes
    // nothing in.
    std::unique_ptr<TBitmap> FPicture;
    std::vector<TVTSlide> FSlides;
};

std::unique_ptr<IVTView> CreateTreeWindowView(TBaseVirtualTree* Tree) {
    return std::make_unique<TVTWindowView>(Tree);
}

// ---- The window procedure ----------------------------------------------------------------

TRect TBaseVirtualTree::ClientRect() const {
    // The control's client area less the header strip, moved to start at (0, 0). An area of 300 x
    // 200 with a header of 24 gives {0, 0, 300, 176}. A header taller than the control leaves a
    // height of 0, not a negative one.
    TRect r = TCustomControl::ClientRect();
    if (FHeader && FHeader->Options().Contains(hoVisible))
        r.Bottom = std::max(r.Top, r.Bottom - int(FHeader->Height()));
    return TRect{0, 0, r.Width(), r.Height()};
}

bool TBaseVirtualTree::UseThemes() const {
    return ThemeServices()->ThemesEnabled() && FOptions->PaintOptions().Contains(toThemeAware);
}

// The state flag is brought up to date even without a window; the button pictures and the repaint
// wait until there is one, and WidgetCreated prepares the pictures then.
void TBaseVirtualTree::WMThemeChanged() {
    if (UseThemes())
        DoStateChange({tsUseThemes});
    else
        DoStateChange({}, {tsUseThemes});
    if (!HandleAllocated()) return;
    PrepareButtonBitmaps(true, false);
    FView->RedrawFrame();
}

// The sizes are negative so that InflateRect shrinks a rectangle by them. NonClientFrame turns the
// sign round, and PaintWindowBorder picks the kind of border from the value.
TSize TBaseVirtualTree::GetBorderDimensions() const {
    if (FBorderStyle != TBorderStyle::bsSingle) return TSize{0, 0};
    return FCtl3D ? TSize{-2, -2} : TSize{-1, -1};
}

namespace {

// Each cut that isn't bvNone takes the full width, so an inner and an outer cut of width 1 take 2
// pixels. This also holds for a cut for which BevelEdgeStyle gives no edge: it takes room but
// draws nothing.
int BevelSize(TBevelCut Inner, TBevelCut Outer, int Width) {
    return (Inner != TBevelCut::bvNone ? Width : 0) + (Outer != TBevelCut::bvNone ? Width : 0);
}

unsigned BevelEdgeStyle(TBevelCut Cut, unsigned Lowered, unsigned Raised) {
    return Cut == TBevelCut::bvLowered ? Lowered : Cut == TBevelCut::bvRaised ? Raised : 0u;
}

} // namespace

// The result is four thicknesses, not a rectangle in the window. A 3D single border (2), two bevel
// cuts of width 1 on all edges (2) and a border width of 3 give 7 on each side.
TRect TBaseVirtualTree::NonClientFrame() const {
    const TSize border = GetBorderDimensions();
    TRect frame{-border.cx, -border.cy, -border.cx, -border.cy};
    if (FBevelKind != TBevelKind::bkNone) {
        const int bevel = BevelSize(FBevelInner, FBevelOuter, FBevelWidth);
        if (FBevelEdges & beLeft) frame.Left += bevel;
        if (FBevelEdges & beTop) frame.Top += bevel;
        if (FBevelEdges & beRight) frame.Right += bevel;
        if (FBevelEdges & beBottom) frame.Bottom += bevel;
    }
    frame.Left += FBorderWidth;
    frame.Top += FBorderWidth;
    frame.Right += FBorderWidth;
    frame.Bottom += FBorderWidth;
    return frame;
}

// This is the offset between widget and client coordinates that mouse messages, repaints and
// painting rely on. A frame of 7 and a header of 24 give (7, 31).
TPoint TBaseVirtualTree::ClientAreaOrigin() const {
    const TRect frame = NonClientFrame();
    const int header = FHeader && FHeader->Options().Contains(hoVisible) ? int(FHeader->Height()) : 0;
    return TPoint{frame.Left, frame.Top + header};
}

void TBaseVirtualTree::PaintBorder(TCanvas* DC) {
    if (FBevelKind == TBevelKind::bkNone && FBorderWidth == 0) return;
    const TSize border = GetBorderDimensions();
    TRect r{0, 0, Width(), Height()};
    // Bevel and coloured border lie inside the window's own border, which PaintWindowBorder draws,
    // so r first shrinks by that.
    InflateRect(r, border.cx, border.cy);
    if (FBevelKind != TBevelKind::bkNone) {
        const unsigned edge = BevelEdgeStyle(FBevelInner, BDR_SUNKENINNER, BDR_RAISEDINNER) |
                              BevelEdgeStyle(FBevelOuter, BDR_SUNKENOUTER, BDR_RAISEDOUTER);
        unsigned flags = FBevelEdges; // the edges have the flags' bits
        if (FBevelKind == TBevelKind::bkSoft) flags |= BF_SOFT;
        if (FBevelKind == TBevelKind::bkFlat) flags |= BF_FLAT;
        if (!FCtl3D) flags |= BF_MONO;
        if (edge != 0) {
            // DrawEdge gets a copy, because r is moved inwards below by the bevel's own width.
            TRect edgeRect = r;
            DC->DrawEdge(edgeRect, edge, flags);
        }
        const int bevel = BevelSize(FBevelInner, FBevelOuter, FBevelWidth);
        // These steps have to match NonClientFrame edge for edge; otherwise the ring below would
        // leave a gap before the header and client area or paint over them.
        if (FBevelEdges & beLeft) r.Left += bevel;
        if (FBevelEdges & beTop) r.Top += bevel;
        if (FBevelEdges & beRight) r.Right -= bevel;
        if (FBevelEdges & beBottom) r.Bottom -= bevel;
    }
    if (FBorderWidth == 0 || r.IsEmpty()) return;
    // Only the ring between r and its interior takes the colour.
    TRect inner = r;
    InflateRect(inner, -FBorderWidth, -FBorderWidth);
    // A border wider than half the control would turn the interior inside out. With r from 0 to 10
    // and a border of 8, Left becomes 8 and Right 2; raising Right to 8 leaves an empty interior,
    // and the strips still cover r once.
    inner.Right = std::max(inner.Left, inner.Right);
    inner.Bottom = std::max(inner.Top, inner.Bottom);
    DC->Brush()->SetStyle(TBrushStyle::bsSolid);
    DC->Brush()->SetColor(FColors->BorderColor());
    // Top and bottom strips take the full width and the side strips just the rows between them, so
    // no pixel is filled twice.
    DC->FillRect(TRect{r.Left, r.Top, r.Right, inner.Top});
    DC->FillRect(TRect{r.Left, inner.Bottom, r.Right, r.Bottom});
    DC->FillRect(TRect{r.Left, inner.Top, inner.Left, inner.Bottom});
    DC->FillRect(TRect{inner.Right, inner.Top, r.Right, inner.Bottom});
}

// The window's own border, which the window system draws around a
// control: the sunken client edge, or a line in the window frame colour.
void TBaseVirtualTree::PaintWindowBorder(TCanvas* DC) {
    const TSize border = GetBorderDimensions();
    TRect r{0, 0, Width(), Height()};
    if (border.cx <= -2) {
        DC->DrawEdge(r, EDGE_SUNKEN, BF_RECT);
    } else if (border.cx < 0) {
        DC->Brush()->SetStyle(TBrushStyle::bsSolid);
        DC->Brush()->SetColor(clWindowFrame);
        DC->FrameRect(r);
    }
}

// The name is kept as well as passed on, so that WidgetCreated can give it to a widget made later.
void TBaseVirtualTree::SetAccessibleName(const AnsiString& Value) {
    if (Value == FAccessibleName) return;
    FAccessibleName = Value;
    ::SetAccessibleName(this, Value);
}

void TBaseVirtualTree::WidgetCreated() {
    {
        DoStateChange({tsWindowCreating});
        // The inner block ends this state as soon as the control's own creation is done, also when
        // that throws; the steps after it run without tsWindowCreating.
        TScopeGuard created([this] { DoStateChange({}, {tsWindowCreating}); });
        TCustomControl::WidgetCreated();
    }
    ::SetAccessibleName(this, FAccessibleName);
    if (UseThemes())
        DoStateChange({tsUseThemes});
    else
        DoStateChange({}, {tsUseThemes});
    if (FHeader->Options().Contains(hoAutoResize)) FHeader->Columns()->FitAutoSizeColumn(false);
    // Buttons and lines take the colours of the window's moment.
    PrepareButtonBitmaps(true, true);
    UpdateScrollBars(false);
    // A drop registration belongs to one window. The flag may still be set from an earlier one, so
    // it is cleared before the new window is registered.
    FDropRegistered = false;
    UpdateDropRegistration(FOptions->MiscOptions().Contains(toAcceptOLEDrop));
}

namespace {

// The range ends before WM_MOUSEWHEEL, whose point is in screen coordinates and must not be
// shifted by the client origin.
bool IsMouseMessage(unsigned Msg) {
    return Msg >= WM_MOUSEFIRST && Msg <= WM_MBUTTONDBLCLK;
}

// Messages that name no button, such as WM_MOUSEMOVE, also come out as the left one; the move
// handler doesn't look at it.
TMouseButton ButtonOf(unsigned Msg) {
    switch (Msg) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        return TMouseButton::mbRight;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        return TMouseButton::mbMiddle;
    default:
        return TMouseButton::mbLeft;
    }
}

} // namespace

void TBaseVirtualTree::WndProc(TMessage& Message) {
    // Mouse messages arrive in window coordinates; the tree works in client
    // coordinates below the header strip.
    if (IsMouseMessage(Message.Msg) && FView == FWindowView.get()) {
        // The message is changed in place, so it may pass here just once. A point in the header
        // gets a negative Y: window row 10 with the origin at row 26 becomes -16. MAKELPARAM keeps
        // 16 bits of each value, and the signed readers get the minus back.
        const TPoint origin = ClientAreaOrigin();
        Message.LParam =
            MAKELPARAM(LoWordSigned(Message.LParam) - origin.X, HiWordSigned(Message.LParam) - origin.Y);
    }
    // The tree decides itself whether a press starts an automatic drag.
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) &&
        DragMode() == TDragMode::dmAutomatic && DragKind() == TDragKind::dkDrag && !TControl::Dragging()) {
        // Going straight to Dispatch bypasses the control's window procedure, which would begin
        // the automatic drag on the press itself.
        Dispatch(Message);
        return;
    }
    TCustomControl::WndProc(Message);
}

// The window's messages, one handler a message; each is given the tree and
// the message, and passes to the control's own dispatch what it leaves.
class TBaseVirtualTree::TWindowMessages {
public:
    using THandler = void (*)(TBaseVirtualTree&, TMessage&);

    static void MouseMove(TBaseVirtualTree& T, TMessage& Message) {
        const TMouseAt at(T, Message);
        // A true result means that the header has used the move, for instance while a column is
        // being sized or dragged, and neither hover nor tree sees it.
        if (T.FHeader->HandleMouseMove(at.Shift, at.P)) return;
        // Called for points outside the header too, so the header learns that the mouse has left
        // it.
        T.FHeader->HandleHoverMove(at.Shift, at.P);
        if (at.InHeader) return;
        T.TCustomControl::Dispatch(Message);
    }

    static void ButtonDown(TBaseVirtualTree& T, TMessage& Message) {
        const TMouseAt at(T, Message);
        if (!at.InHeader) {
            T.WMButtonDown(Message, at.Button);
            return;
        }
        // Presses in the client area reach WMButtonDown instead; in the header the focus has to be
        // taken here.
        if (!T.FView->Focused() && T.FView->CanFocus()) T.FView->SetFocus();
        T.FHeader->HandleMouseDown(at.Button, at.Shift, at.P);
    }

    // A release ends what the header tracks or drags, wherever it happens.
    static void ButtonUp(TBaseVirtualTree& T, TMessage& Message) {
        const TMouseAt at(T, Message);
        const THeaderStates busy{hsTracking, hsTrackPending, hsDragging, hsDragPending};
        // The states are intersected: one common state is enough to offer the header the release,
        // even with the mouse over the nodes. If the header doesn't use it there, the tree gets it
        // as usual.
        if (at.InHeader || !(T.FHeader->States() * busy).Empty()) {
            const bool handled = T.FHeader->HandleMouseUp(at.Button, at.Shift, at.P, at.InHeader);
            if (handled || at.InHeader) return;
        }
        T.WMButtonUp(Message, at.Button);
    }

    static void DoubleClick(TBaseVirtualTree& T, TMessage& Message) {
        const TMouseAt at(T, Message);
        if (at.InHeader)
            T.FHeader->HandleDblClick(at.Button, at.Shift, at.P);
        else
            T.WMButtonDblClk(Message, at.Button);
    }

    static void TreeStateChange(TBaseVirtualTree& T, TMessage& Message) { T.WMTreeStateChange(Message); }
    static void Drag(TBaseVirtualTree& T, TMessage& Message) { T.CMDrag(Message); }

    static void Paint(TBaseVirtualTree& T, TMessage& Message) {
        // The canvas to paint on travels in WParam as a pointer; a paint message without one draws
        // nothing.
        if (auto* canvas = reinterpret_cast<TCanvas*>(Message.WParam)) PaintWindow(T, canvas, Message);
    }

    // The window's paint order: its border and bevel, the header strip, the
    // tree's client area clipped below the header, then the slides, which
    // reach into the header too.
    static void PaintWindow(TBaseVirtualTree& T, TCanvas* Canvas, TMessage& Message) {
        // With another view in place the window view's header and slides are left out and the
        // header height counts as 0.
        const bool window = T.FView == T.FWindowView.get();
        const int header = window ? static_cast<TVTWindowView*>(T.FWindowView.get())->HeaderHeight() : 0;
        const TRect frame = T.NonClientFrame();
        const TPoint origin{frame.Left, frame.Top + header};
        Canvas->SaveState();
        TScopeGuard restore([Canvas] { Canvas->RestoreState(); });
        // The window clipped to a client area at its top-left corner; the
        // tree's lies inside the frame, under the header.
        if (origin.X != 0 || origin.Y != 0) Canvas->ResetClip();
        T.PaintWindowBorder(Canvas);
        T.PaintBorder(Canvas);
        if (header > 0) {
            Canvas->SaveState();
            Canvas->MoveOrigin(frame.Left, frame.Top);
            // The offset is passed negated, so the header moves left by as much as the columns
            // below it are scrolled.
            T.DrawHeader(Canvas, TRect{0, 0, T.Width() - frame.Left - frame.Right, header},
                         -T.EffectiveOffsetX());
            Canvas->RestoreState();
        }
        Canvas->SaveState();
        Canvas->MoveOrigin(origin.X, origin.Y);
        // Keeps the tree's painting out of the header strip and frame drawn just before. The clip
        // is undone again before the slides are painted.
        Canvas->IntersectClipRect(T.ClientRect());
        T.TCustomControl::Dispatch(Message);
        Canvas->RestoreState();
        if (window) {
            Canvas->MoveOrigin(origin.X, origin.Y);
            static_cast<TVTWindowView*>(T.FWindowView.get())->PaintSlides(Canvas);
        }
    }

    // A result of 1 says the background is already erased. The tree paints it itself, and erasing
    // first would flicker.
    static void EraseBackground(TBaseVirtualTree&, TMessage& Message) { Message.Result = 1; }

    // The client area as it shows, scrolled as it is, without column
    // colours.
    static void PrintClient(TBaseVirtualTree& T, TMessage& Message) {
        auto* canvas = reinterpret_cast<TCanvas*>(Message.WParam);
        // PRF_CHECKVISIBLE asks for a picture only if the control is showing; without that flag a
        // hidden tree is drawn as well.
        if (!canvas || ((Message.LParam & PRF_CHECKVISIBLE) && !T.Showing())) return;
        TRect window = T.ClientRect();
        // PaintTree wants the part of the whole tree to draw, so the client rectangle is moved by
        // the scroll position. The vertical offset is kept negated: an FOffsetY of -120 makes the
        // part begin at row 120.
        OffsetRect(window, T.EffectiveOffsetX(), int(-T.FOffsetY));
        T.PaintTree(canvas, window, {0, 0}, PrintPaintOptions);
    }

    static void Size(TBaseVirtualTree& T, TMessage& Message) {
        T.TCustomControl::Dispatch(Message);
        T.WMSize();
    }

    static void SetFocus(TBaseVirtualTree& T, TMessage& Message) {
        T.TCustomControl::Dispatch(Message);
        T.WMSetFocus();
    }

    static void KillFocus(TBaseVirtualTree& T, TMessage& Message) {
        T.TCustomControl::Dispatch(Message);
        T.WMKillFocus();
    }

    static void KeyDown(TBaseVirtualTree& T, TMessage& Message) {
        T.TCustomControl::Dispatch(Message);
        T.WMKeyDown(uint16_t(Message.WParam), KeyDataToShiftState(Message.LParam));
    }

    static void KeyUp(TBaseVirtualTree& T, TMessage& Message) {
        T.TCustomControl::Dispatch(Message);
        T.WMKeyUp(uint16_t(Message.WParam), KeyDataToShiftState(Message.LParam));
    }

    static void Char(TBaseVirtualTree& T, TMessage& Message) {
        T.TCustomControl::Dispatch(Message);
        T.WMChar(uint16_t(Message.WParam));
    }

    static void GetDlgCode(TBaseVirtualTree& T, TMessage& Message) {
        Message.Result = LRESULT(T.WMGetDlgCode());
    }

    // WParam: keys in the low word, the signed delta in the high one.
    static void MouseWheel(TBaseVirtualTree& T, TMessage& Message) {
        // The 16-bit cast restores the sign. A high word of 0xFF88 is 65416 unsigned and becomes
        // -120, a turn towards the user.
        const int delta = int16_t(uint16_t(uint32_t(Message.WParam) >> 16));
        T.WMMouseWheel(delta, KeysToShiftState(unsigned(Message.WParam) & 0xFFFF));
        Message.Result = 1;
    }

    static void CancelMode(TBaseVirtualTree& T, TMessage& Message) {
        T.WMCancelMode();
        T.TCustomControl::Dispatch(Message);
    }

    static void MouseLeave(TBaseVirtualTree& T, TMessage& Message) {
        T.CMMouseLeave();
        T.TCustomControl::Dispatch(Message);
    }

    // The layer's points are the widget's; the tree's lie inside the frame,
    // below the header.
    static void HintShow(TBaseVirtualTree& T, TMessage& Message) {
        auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
        const TPoint origin = T.FView == T.FWindowView.get() ? T.ClientAreaOrigin() : TPoint{0, 0};
        // CMHintShow sees the point in client coordinates. The same amount is added again
        // afterwards, because the caller goes on reading the structure in widget coordinates.
        if (info) {
            info->CursorPos.X -= origin.X;
            info->CursorPos.Y -= origin.Y;
        }
        T.CMHintShow(Message);
        if (info) {
            info->CursorPos.X += origin.X;
            info->CursorPos.Y += origin.Y;
            OffsetRect(info->CursorRect, origin.X, origin.Y);
        }
    }

    static void HintShowPause(TBaseVirtualTree& T, TMessage& Message) { T.CMHintShowPause(Message); }
    static void ContextMenu(TBaseVirtualTree& T, TMessage& Message) { T.WMContextMenu(Message); }

    static void ColorChanged(TBaseVirtualTree& T, TMessage& Message) {
        T.TCustomControl::Dispatch(Message);
        // Pictures and repaint are skipped while the tree is loading; the control itself has been
        // told by then.
        if (T.IsLoading()) return;
        T.PrepareButtonBitmaps(true, false);
        T.InvalidateView();
    }

    static void FontChanged(TBaseVirtualTree& T, TMessage& Message) {
        // This already passes the message to the control, so it must not be dispatched here a
        // second time. The header hears of the font even while the tree is loading.
        ColorChanged(T, Message);
        T.FHeader->ParentFontChanged();
    }

    // The shared check and utility images take the new colours, and so do
    // the tree's own buttons and line brush, which keep resolved colours.
    static void SysColorChange(TBaseVirtualTree& T, TMessage& Message) {
        T.TCustomControl::Dispatch(Message);
        RefreshSharedImages();
        T.PrepareButtonBitmaps(true, true);
    }

    static void EnabledChanged(TBaseVirtualTree& T, TMessage& Message) {
        T.TCustomControl::Dispatch(Message);
        T.InvalidateView();
    }

    static void ThemeChanged(TBaseVirtualTree& T, TMessage& Message) {
        T.TCustomControl::Dispatch(Message);
        T.WMThemeChanged();
    }

    // The toolkit's direction is the parent's unless the tree sets one.
    static void BiDiModeChanged(TBaseVirtualTree& T, TMessage& Message) {
        T.TCustomControl::Dispatch(Message);
        const bool rightToLeft = Message.WParam != 0;
        // A direction that differs from the tree's present alignment is stored through
        // SetBiDiMode; if it is the same, just the tree's own change handler runs.
        if (rightToLeft != T.UseRightToLeftAlignment())
            T.SetBiDiMode(rightToLeft ? bdRightToLeft : bdLeftToRight);
        else
            T.CMBiDiModeChanged();
    }

    static void Enable(TBaseVirtualTree& T, TMessage& Message) {
        T.TCustomControl::Dispatch(Message);
        T.InvalidateView();
        T.FView->RedrawFrame();
    }

    static void GetObject(TBaseVirtualTree& T, TMessage& Message) { T.WMGetObject(Message); }

    static void Scroll(TBaseVirtualTree& T, TMessage& Message) {
        const int code = LoWordSigned(LPARAM(Message.WParam));
        const bool vertical = Message.Msg == WM_VSCROLL;
        int64_t track = 0;
        // The position in the message itself has 16 bits, too few for a tall tree, so it is read
        // back from the bar and scaled up. For other codes track stays 0.
        if ((code == VTScroll::ThumbPosition || code == VTScroll::ThumbTrack) &&
            T.FView == T.FWindowView.get())
            track =
                static_cast<TVTWindowView*>(T.FWindowView.get())->TrackPosition(vertical ? SB_VERT : SB_HORZ);
        if (vertical)
            T.WMVScroll(code, track);
        else
            T.WMHScroll(code, int(track));
    }

    // The header strip lies inside the widget's client area; the frame is
    // the border.
    static void NcHitTest(TBaseVirtualTree& T, TMessage& Message) {
        const TPoint p =
            T.TControl::ScreenToClient({LoWordSigned(Message.LParam), HiWordSigned(Message.LParam)});
        const TRect frame = T.NonClientFrame();
        // The control's own client rectangle is used and not the tree's, which lacks the header. A
        // point in the header strip is therefore reported as HTCLIENT and gets ordinary mouse
        // messages.
        TRect client = T.TCustomControl::ClientRect();
        OffsetRect(client, frame.Left, frame.Top);
        if (client.Contains(p)) {
            Message.Result = HTCLIENT;
            return;
        }
        const TRect inner{frame.Left, frame.Top, T.Width() - frame.Right, T.Height() - frame.Bottom};
        // Only a point in the ring between the widget's edge and the frame's inner edge is border.
        // Points inside the frame but outside the client area, such as those on a scroll bar, are
        // left to the control.
        if (TRect{0, 0, T.Width(), T.Height()}.Contains(p) && !inner.Contains(p)) {
            Message.Result = HTBORDER;
            return;
        }
        T.TCustomControl::Dispatch(Message);
    }

    static void SetCursor(TBaseVirtualTree& T, TMessage& Message) {
        const bool window = T.FView == T.FWindowView.get();
        // Asked first, because panning overrides the cursor of whatever lies under the mouse.
        if (window && static_cast<TVTWindowView*>(T.FWindowView.get())->KeepPanningCursor()) {
            Message.Result = 1;
            return;
        }
        // The message carries the hit code but no point, so the position comes from the mouse
        // itself. Over the header its Y is negative.
        if (LoWordSigned(Message.LParam) == HTCLIENT && window && T.WMSetCursor(T.FView->CursorPos())) {
            Message.Result = 1;
            return;
        }
        T.TCustomControl::Dispatch(Message);
    }

private:
    // Where a mouse message happened, with its keys and button.
    struct TMouseAt {
        // The point needs no conversion, because WndProc has already moved it to client
        // coordinates.
        TMouseAt(TBaseVirtualTree& T, const TMessage& Message)
            : P{LoWordSigned(Message.LParam), HiWordSigned(Message.LParam)},
              Shift(KeysToShiftState(unsigned(Message.WParam))), Button(ButtonOf(Message.Msg)),
              InHeader(T.FHeader->PointInHeader(P)) {}
        // P has to be declared before InHeader: members are initialised in the order of
        // declaration, and InHeader is worked out from P.
        const TPoint P;
        const TShiftState Shift;
        const TMouseButton Button;
        const bool InHeader;
    };
};

void TBaseVirtualTree::Dispatch(TMessage& Message) {
    using M = TWindowMessages;
    // Built once, on the first message of the first tree, and shared by all trees; the handlers
    // keep no state and get the tree as an argument.
    static const std::unordered_map<unsigned, M::THandler> handlers = {
        {WM_MOUSEMOVE, &M::MouseMove},
        {WM_LBUTTONDOWN, &M::ButtonDown},
        {WM_RBUTTONDOWN, &M::ButtonDown},
        {WM_MBUTTONDOWN, &M::ButtonDown},
        {WM_LBUTTONUP, &M::ButtonUp},
        {WM_RBUTTONUP, &M::ButtonUp},
        {WM_MBUTTONUP, &M::ButtonUp},
        {WM_LBUTTONDBLCLK, &M::DoubleClick},
        {WM_RBUTTONDBLCLK, &M::DoubleClick},
        {WM_MBUTTONDBLCLK, &M::DoubleClick},
        {WM_TREESTATECHANGE, &M::TreeStateChange},
        {CM_DRAG, &M::Drag},
        {WM_PAINT, &M::Paint},
        {WM_ERASEBKGND, &M::EraseBackground},
        {WM_PRINTCLIENT, &M::PrintClient},
        {WM_SIZE, &M::Size},
        {WM_SETFOCUS, &M::SetFocus},
        {WM_KILLFOCUS, &M::KillFocus},
        {WM_KEYDOWN, &M::KeyDown},
        {WM_SYSKEYDOWN, &M::KeyDown},
        {WM_KEYUP, &M::KeyUp},
        {WM_CHAR, &M::Char},
        {WM_GETDLGCODE, &M::GetDlgCode},
        {WM_MOUSEWHEEL, &M::MouseWheel},
        {WM_CANCELMODE, &M::CancelMode},
        {CM_MOUSELEAVE, &M::MouseLeave},
        {CM_HINTSHOW, &M::HintShow},
        {CM_HINTSHOWPAUSE, &M::HintShowPause},
        {WM_CONTEXTMENU, &M::ContextMenu},
        {CM_COLORCHANGED, &M::ColorChanged},
        {CM_FONTCHANGED, &M::FontChanged},
        {CM_SYSCOLORCHANGE, &M::SysColorChange},
        {CM_ENABLEDCHANGED, &M::EnabledChanged},
        {WM_THEMECHANGED, &M::ThemeChanged},
        {CM_BIDIMODECHANGED, &M::BiDiModeChanged},
        {WM_ENABLE, &M::Enable},
        {WM_GETOBJECT, &M::GetObject},
        {WM_VSCROLL, &M::Scroll},
        {WM_HSCROLL, &M::Scroll},
        {WM_NCHITTEST, &M::NcHitTest},
        {WM_SETCURSOR, &M::SetCursor},
    };
    // Handlers that pass a message on call TCustomControl::Dispatch by its qualified name. A plain
    // Dispatch call would look the message up here again and never end.
    if (auto it = handlers.find(Message.Msg); it != handlers.end())
        it->second(*this, Message);
    else
        TCustomControl::Dispatch(Message);
}
