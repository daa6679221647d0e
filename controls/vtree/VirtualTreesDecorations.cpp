// The marks inside a node line: tree lines and the line image, expand
// buttons, images with overlays and ghosting, check boxes, the cell
// background with selection and focus rectangle, the rubber band, the drop
// mark, grid-line primitives and background pictures; and the image lists
// and menus the tree refers to, let go when they are freed.
#include <algorithm>

#include "controls/vtree/VirtualTrees.h"
#include "controls/vtree/VirtualTrees_p.h"
#include "platform/canvas/Graphics.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Themes.h"

namespace {

// The key colour for transparency, in the button bitmaps and in the blended images of PaintImage.
// A pixel of exactly this colour is not drawn, so nothing meant to be seen may use it.
constexpr TColor Magenta = RGB(255, 0, 255);

void FillMagenta(TBitmap& B) {
    TCanvas* c = B.Canvas();
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(Magenta);
    c->FillRect(TRect{0, 0, B.Width(), B.Height()});
}

// Computes A * B / C rounded half away from zero, for a positive C. The product is held in 64 bits
// so that it cannot overflow. With 7, 50 and 100 the product is 350, plus 50 gives 400, so the
// result is 4; with -7 it is -4. A zero C gives -1.
int MulDivRound(int A, int B, int C) {
    if (C == 0) return -1;
    int64_t p = int64_t(A) * B;
    int64_t q = (p >= 0 ? p + C / 2 : p - C / 2) / C;
    return int(q);
}

} // namespace

void VTPrivate::PaintSelectionShape(TCanvas* Canvas, const TRect& R, uint32_t CurveRadius) {
    if (CurveRadius == 0) {
        Canvas->Rectangle(R);
        return;
    }
    // The limit keeps a huge unsigned radius from turning negative in the cast to int.
    const int radius = int(std::min<uint32_t>(CurveRadius, INT32_MAX));
    Canvas->RoundRect(R.Left, R.Top, R.Right, R.Bottom, radius, radius);
}

// ---- Properties --------------------------------------------------------------------------

void TBaseVirtualTree::SetLineMode(TVTLineMode Value) {
    if (Value == FLineMode) return;
    FLineMode = Value;
    // The mode is read anew at each painting of the lines, so a repaint is enough and no bitmap
    // has to be rebuilt.
    if (HandleAllocated() && !IsLoading()) FView->Invalidate();
}

void TBaseVirtualTree::SetLineStyle(TVTLineStyle Value) {
    if (Value == FLineStyle) return;
    FLineStyle = Value;
    if (!IsLoading()) {
        // Rebuilding the line pattern also drops the cached brush; without this the old style
        // would go on being drawn. While the tree loads, only the value is stored.
        PrepareButtonBitmaps(false, true);
        if (HandleAllocated()) FView->Invalidate();
    }
}

void TBaseVirtualTree::SetButtonStyle(TVTButtonStyle Value) {
    if (Value == FButtonStyle) return;
    FButtonStyle = Value;
    if (!IsLoading()) {
        // The button bitmaps are cached, so the new style shows only after they are drawn again.
        // The line pattern does not depend on it and is left alone.
        PrepareButtonBitmaps(true, false);
        if (HandleAllocated()) FView->Invalidate();
    }
}

void TBaseVirtualTree::SetButtonFillMode(TVTButtonFillMode Value) {
    if (Value == FButtonFillMode) return;
    FButtonFillMode = Value;
    if (!IsLoading()) {
        PrepareButtonBitmaps(true, false);
        if (HandleAllocated()) FView->Invalidate();
    }
}

// The picture is assigned to a bitmap the tree owns, so the caller keeps its own. A null or empty
// picture removes the background, which means that a stored background had a size when it was set.
void TBaseVirtualTree::SetBackground(TBitmap* Value) {
    if (!Value || Value->Empty())
        FBackground.reset();
    else {
        if (!FBackground) FBackground = std::make_unique<TBitmap>();
        FBackground->Assign(Value);
    }
    if (HandleAllocated() && !IsLoading()) FView->Invalidate();
}

// ---- Image lists the tree follows ----------------------------------------------------

void TBaseVirtualTree::InitImageChangeLinks() {
    // One handler serves the three lists drawn inside the tree, while the header's list repaints
    // the header alone. Changes reported during loading cause no repaint.
    auto repaint = [this](TObject*) {
        if (!IsLoading()) InvalidateView();
    };
    FImageChangeLink.OnChange = repaint;
    FStateChangeLink.OnChange = repaint;
    FCustomCheckChangeLink.OnChange = repaint;
    FHeaderImageChangeLink.OnChange = [this](TObject*) {
        if (!IsLoading()) FHeader->RepaintHeader();
    };
}

// Ties both the change link and the free notification to the new list. With no new list, the
// link's own sender tells where it is registered, so Old matters only to FollowComponent. As that
// asks RefersTo, the slot must already hold New when this is called.
void TBaseVirtualTree::FollowImageList(TChangeLink& Link, TCustomImageList* Old, TCustomImageList* New) {
    if (New)
        New->RegisterChanges(&Link);
    else if (Link.Sender())
        Link.Sender()->UnRegisterChanges(&Link);
    FollowComponent(Old, New);
}

bool TBaseVirtualTree::RefersTo(const TComponent* Component) const {
    // The header is tested first because this can be asked while the tree has none; the slots of
    // the tree itself are compared either way.
    return Component == FImages || Component == FStateImages || Component == FCustomCheckImages ||
           (FHeader && (Component == FHeader->Images() || Component == FHeader->PopupMenu()));
}

// Call this after the slot has changed. If one list serves as both FImages and FStateImages and
// only FImages is cleared, RefersTo still finds it in the other slot and the notification stays;
// clearing the second slot then ends it.
void TBaseVirtualTree::FollowComponent(TComponent* Old, TComponent* New) {
    if (New) New->FreeNotification(this);
    // One component may fill several slots: it is let go when none holds it.
    if (Old && Old != New && !RefersTo(Old)) Old->RemoveFreeNotification(this);
}

// Defined here, where a menu is known to be a component.
void TVTHeader::SetPopupMenu(TPopupMenu* Value) {
    if (Value == FPopupMenu) return;
    TPopupMenu* old = FPopupMenu;
    // The field must change before FollowComponent runs. RefersTo reads the header's menu, and
    // with the old value still in place the old menu would count as held and never be let go.
    FPopupMenu = Value;
    FOwner->FollowComponent(old, Value);
}

// Gives the component that now fills a slot, or null when the slot is empty. It reads the same
// slots that ResolveNamedReferences fills.
TComponent* TBaseVirtualTree::Referenced(TVTReference Slot) const {
    switch (Slot) {
    case vrImages:
        return FImages;
    case vrStateImages:
        return FStateImages;
    case vrCustomCheckImages:
        return FCustomCheckImages;
    case vrPopupMenu:
        return PopupMenu();
    case vrHeaderImages:
        return FHeader->Images();
    case vrHeaderPopupMenu:
        return FHeader->PopupMenu();
    case vrAction:
        return Action();
    }
    return nullptr;
}

void TBaseVirtualTree::ReferToNamed(TVTReference Slot, const AnsiString& Name) {
    // A slot has at most one waiting name: a later name replaces an earlier one. During loading
    // the name just waits, as the component it names may not exist yet.
    std::erase_if(FNamedReferences, [Slot](const auto& R) { return R.first == Slot; });
    FNamedReferences.emplace_back(Slot, Name);
    if (!IsLoading()) ResolveNamedReferences();
}

void TBaseVirtualTree::ResolveNamedReferences() {
    auto find = [this](const AnsiString& Name) -> TComponent* {
        if (Name.empty()) return nullptr;
        // The search goes outwards: the tree, its owner, then each parent followed by that
        // parent's owner. The first match wins, so a component near the tree hides one of the same
        // name further out. Places that are null are skipped.
        std::vector<TComponent*> places{this, Owner()};
        for (TWinControl* p = Parent(); p; p = p->Parent()) {
            places.push_back(p);
            places.push_back(p->Owner());
        }
        for (TComponent* place : places)
            if (TComponent* found = place ? place->FindComponent(Name) : nullptr) return found;
        return nullptr;
    };
    std::vector<std::pair<TVTReference, AnsiString>> named;
    // The list is emptied before any setter runs, so a name added meanwhile goes into the fresh
    // list and does not disturb the loop. Each name is therefore tried once: if it is not found it
    // is not kept for later.
    named.swap(FNamedReferences);
    for (const auto& [slot, name] : named) {
        TComponent* found = find(name);
        // A component of the wrong kind becomes null in the cast, just like a name that is not
        // found or is empty, and the setter below then clears the slot.
        auto* images = dynamic_cast<TCustomImageList*>(found);
        auto* menu = dynamic_cast<TPopupMenu*>(found);
        switch (slot) {
        case vrImages:
            SetImages(images);
            break;
        case vrStateImages:
            SetStateImages(images);
            break;
        case vrCustomCheckImages:
            SetCustomCheckImages(images);
            break;
        case vrPopupMenu:
            SetPopupMenu(menu);
            break;
        case vrHeaderImages:
            FHeader->SetImages(images);
            break;
        case vrHeaderPopupMenu:
            FHeader->SetPopupMenu(menu);
            break;
        case vrAction:
            SetAction(dynamic_cast<TBasicAction*>(found));
            break;
        }
    }
}

void TBaseVirtualTree::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove || !AComponent || AComponent == this) return;
    // These tests are not chained with else, because one component may fill several slots and each
    // of them must let go of it before it is gone.
    if (AComponent == FImages) SetImages(nullptr);
    if (AComponent == FStateImages) SetStateImages(nullptr);
    if (AComponent == FCustomCheckImages) {
        SetCustomCheckImages(nullptr);
        // The tree goes back to its own check images rather than to none.
        FCheckImageKind = ckLightCheck;
        // This follows SetCustomCheckImages(nullptr), so that the light check images are what
        // remains in FCheckImages. Kind and list change together, since PaintCheckImage decides by
        // the kind whether the theme may draw.
        FCheckImages = GetCheckImageListFor(ckLightCheck);
        if (!(ComponentState() & csDestroying)) InvalidateView();
    }
    if (FHeader && AComponent == FHeader->Images()) FHeader->SetImages(nullptr);
    if (FHeader && AComponent == FHeader->PopupMenu()) FHeader->SetPopupMenu(nullptr);
}

// ---- Buttons and the line pattern --------------------------------------------------------

void TBaseVirtualTree::PrepareButtonBitmaps(bool NeedButtons, bool NeedLines) {
    // Builds the cached drawing material on demand: NeedButtons redraws the plus and minus
    // bitmaps, NeedLines the eight-row line pattern. The bitmaps are reused when they exist, so
    // each is first filled with the key colour to wipe the former button.
    if (NeedButtons) {
        if (!FPlusBM) FPlusBM = std::make_unique<TBitmap>();
        if (!FMinusBM) FMinusBM = std::make_unique<TBitmap>();
        for (TBitmap* b : {FPlusBM.get(), FMinusBM.get()}) {
            b->SetSize(9, 9);
            b->Transparent = true;
            b->TransparentMode = TTransparentMode::tmFixed;
            b->TransparentColorValue = Magenta;
            FillMagenta(*b);
        }
        if (FButtonStyle == bsTriangle) {
            auto triangle = [](TBitmap* b, std::vector<TPoint> points) {
                TCanvas* c = b->Canvas();
                c->Brush()->SetColor(clBlack);
                c->Pen()->SetColor(clBlack);
                // Filled row by row so that every canvas draws the same pixels.
                int top = std::min({points[0].Y, points[1].Y, points[2].Y});
                int bottom = std::max({points[0].Y, points[1].Y, points[2].Y});
                for (int y = top; y <= bottom; ++y) {
                    int l = INT32_MAX, r = INT32_MIN;
                    // Each edge that touches the row widens the span from l to r. In the minus
                    // triangle, row 4 meets the edge from (8,2) to (4,6) at x = 8 + (-4 * 2) / 4 =
                    // 6 and the edge from (4,6) to (0,2) at x = 2, so pixels 2 to 6 are filled.
                    for (int i = 0; i < 3; ++i) {
                        TPoint a = points[size_t(i)], z = points[size_t((i + 1) % 3)];
                        if ((y < std::min(a.Y, z.Y)) || (y > std::max(a.Y, z.Y))) continue;
                        // A level edge has no single crossing and would divide by zero here, so
                        // both of its ends are taken instead.
                        int x = a.Y == z.Y ? std::min(a.X, z.X) : a.X + (z.X - a.X) * (y - a.Y) / (z.Y - a.Y);
                        int x2 = a.Y == z.Y ? std::max(a.X, z.X) : x;
                        l = std::min(l, x);
                        r = std::max(r, x2);
                    }
                    if (l <= r) c->FillRect(TRect{l, y, r + 1, y + 1});
                }
            };
            triangle(FMinusBM.get(), {{0, 2}, {8, 2}, {4, 6}});
            triangle(FPlusBM.get(), {{2, 0}, {6, 4}, {2, 8}});
        } else if (FButtonFillMode == fmShaded) {
            // Soft shaded squares.
            for (TBitmap* b : {FPlusBM.get(), FMinusBM.get()}) {
                TCanvas* c = b->Canvas();
                for (int y = 0; y < 9; ++y) {
                    // The grey falls by 6 a row, from 255 at the top to 207 in the last row.
                    int v = 255 - y * 6;
                    c->Brush()->SetColor(RGB(v, v, v));
                    c->FillRect(TRect{0, y, 9, y + 1});
                }
                c->Brush()->SetColor(RGB(120, 135, 160));
                c->FrameRect(TRect{0, 0, 9, 9});
            }
        } else {
            for (TBitmap* b : {FPlusBM.get(), FMinusBM.get()}) {
                TCanvas* c = b->Canvas();
                // In any other fill mode the inside stays in the key colour, so the tree line
                // behind the button shows through it.
                if (FButtonFillMode == fmTreeColor)
                    c->Brush()->SetColor(FColor);
                else if (FButtonFillMode == fmWindowColor)
                    c->Brush()->SetColor(clWindow);
                else
                    c->Brush()->SetColor(Magenta);
                c->Pen()->SetColor(FColors->TreeLineColor());
                c->Rectangle(TRect{0, 0, 9, 9});
            }
        }
        if (FButtonStyle == bsRectangle && FButtonFillMode != fmShaded) {
            const int w = 9;
            for (TBitmap* b : {FPlusBM.get(), FMinusBM.get()}) {
                TCanvas* c = b->Canvas();
                c->Brush()->SetColor(Font()->Color());
                // With a width of 9 the bar covers pixels 2 to 6 of row 4, and the plus gets the
                // same bar upright in column 4. The odd size is what gives the sign an exact
                // middle.
                c->FillRect(TRect{2, w / 2, w - 2, w / 2 + 1});
                if (b == FPlusBM.get()) c->FillRect(TRect{w / 2, 2, w / 2 + 1, w - 2});
            }
        } else if (FButtonFillMode == fmShaded) {
            // Triangles with shaded fill come here too, but nothing changes in them: the black
            // sign lies wholly inside the black triangle, which covers pixels 2 to 6 in row 4.
            for (TBitmap* b : {FPlusBM.get(), FMinusBM.get()}) {
                TCanvas* c = b->Canvas();
                c->Brush()->SetColor(clBlack);
                c->FillRect(TRect{2, 4, 7, 5});
                if (b == FPlusBM.get()) c->FillRect(TRect{4, 2, 5, 7});
            }
        }
    }
    if (NeedButtons && FStates.Contains(tsUseThemes)) {
        // The theme's glyphs, on the tree's colour, which then lets the
        // line show through as the magenta of the plain buttons does.
        const TColor background = ColorToRGB(FColor);
        for (TBitmap* b : {FPlusBM.get(), FMinusBM.get()}) {
            const auto glyph =
                b == FPlusBM.get() ? TThemedTreeview::ttGlyphClosed : TThemedTreeview::ttGlyphOpened;
            ThemeServices()->DrawElement(b->Canvas(), glyph, TRect{0, 0, 9, 9}, background);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 9; ++x)
                    if (b->Pixel(x, y) == background) b->SetPixel(x, y, Magenta);
        }
    }
    if (NeedLines) {
        switch (FLineStyle) {
        case lsSolid:
            // A clear bit stands for the line colour in DrawDottedHLine, so eight zero rows make
            // an unbroken line.
            FLinePattern.assign(8, 0);
            break;
        case lsDotted:
            FLinePattern = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
            break;
        case lsCustomStyle:
            FLinePattern = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
            // The handler starts from the dotted pattern, so one that changes nothing gets dotted
            // lines. The resize afterwards is needed because the brush reads exactly eight rows:
            // missing rows are filled with the line colour, extra ones are cut.
            DoGetLineStyle(FLinePattern);
            FLinePattern.resize(8, 0);
            break;
        }
        // The cached brush was made from the former pattern and is compared by colour only, so it
        // has to be dropped here to be built again.
        FDottedBrush.reset();
    }
}

// ---- Lines -------------------------------------------------------------------------------

void TBaseVirtualTree::DrawDottedHLine(const TVTPaintInfo& PaintInfo, int Left, int Right, int Top) {
    // The line colour is the font colour of the canvas, which PaintTreeLines sets beforehand. The
    // brush is rebuilt only when that colour or the tree's colour differs from those it was made
    // with, as this runs for every piece of line.
    if (FLinePattern.empty()) PrepareButtonBitmaps(false, true);
    TCanvas* canvas = PaintInfo.Canvas;
    const TColor fg = canvas->Font()->Color();
    const TColor bg = FColor;
    if (!FDottedBrush || fg != FDottedForeground || bg != FDottedBackground) {
        FDottedBrush = std::make_unique<TBitmap>(8, 8);
        // Byte y holds row y of the pattern and bit x its pixel x; a set bit takes the background
        // colour and a clear one the line colour.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                FDottedBrush->SetPixel(x, y, (FLinePattern[size_t(y)] >> x) & 1 ? bg : fg);
        FDottedForeground = fg;
        FDottedBackground = bg;
    }
    canvas->Brush()->SetBitmap(FDottedBrush.get());
    // Both ends belong to the line and may come in either order: from 10 to 4 the pixels 4 to 10
    // are drawn, seven in all. Lines running from right to left rely on this.
    canvas->FillRect(TRect{std::min(Left, Right), Top, std::max(Left, Right) + 1, Top + 1});
    canvas->Brush()->SetBitmap(nullptr);
}

void TBaseVirtualTree::DrawDottedVLine(const TVTPaintInfo& PaintInfo, int Top, int Bottom, int Left) {
    if (FLinePattern.empty()) PrepareButtonBitmaps(false, true);
    TCanvas* canvas = PaintInfo.Canvas;
    // The horizontal form builds the brush for the colours in use.
    const TColor fg = canvas->Font()->Color();
    if (!FDottedBrush || fg != FDottedForeground || FColor != FDottedBackground) {
        // This call is made for the brush alone: the row it names lies far above the canvas, so
        // nothing is seen of the line. The brush has one bitmap for both directions, which keeps
        // the dots of crossing lines in step.
        DrawDottedHLine(PaintInfo, 0, -1, INT32_MIN / 2);
    }
    canvas->Brush()->SetBitmap(FDottedBrush.get());
    canvas->FillRect(TRect{Left, std::min(Top, Bottom), Left + 1, std::max(Top, Bottom) + 1});
    canvas->Brush()->SetBitmap(nullptr);
}

// Fills one line type per indent level, outermost first, and returns how many ancestors are
// selected. A top-level node has no level of its own unless toShowRoot adds one. With the root
// shown, C under B under A gets three entries: A's line at 0, B's at 1 and C's own connector at 2.
int TBaseVirtualTree::ComputeLineImage(PVirtualNode Node, TLineImage& LineImage) {
    const TVTPaintOptions paint = FOptions->PaintOptions();
    const bool showRoot = paint.Contains(toShowRoot);
    int levels = 0, selected = 0;
    for (PVirtualNode run = Node->Parent; run && run != FRoot; run = run->Parent) {
        ++levels;
        if (run->States.Contains(vsSelected)) ++selected;
    }
    if (showRoot) ++levels;
    LineImage.assign(size_t(levels), ltNone);
    // The list keeps its full length with empty entries even when no lines are shown, so its size
    // still tells the number of levels.
    if (!paint.Contains(toShowTreeLines) || levels == 0) return selected;
    if (Node->Parent != FRoot) {
        // The last entry is the node's own connector, which runs on downwards only if a visible
        // sibling follows. The entries before it are plain vertical lines of the ancestors, drawn
        // where the ancestor has a visible sibling further down. The loop stops below the
        // top-level ancestor, whose line belongs to the root level.
        LineImage[size_t(levels - 1)] = GetNextVisibleSiblingNoInit(Node) ? ltTopDownRight : ltTopRight;
        int index = levels - 2;
        for (PVirtualNode run = Node->Parent; run->Parent != FRoot && index >= 0; run = run->Parent, --index)
            LineImage[size_t(index)] = GetNextVisibleSiblingNoInit(run) ? ltTopDown : ltNone;
    }
    if (showRoot) {
        if (Node->Parent == FRoot) {
            // Among top-level nodes the first has nothing above it to connect to, so its line
            // starts at the node. A single visible node gets just the horizontal piece.
            const bool firstVisible = !GetPreviousVisibleSiblingNoInit(Node);
            const bool lastVisible = !GetNextVisibleSiblingNoInit(Node);
            LineImage[0] = firstVisible && lastVisible ? ltRight
                           : lastVisible               ? ltTopRight
                           : firstVisible              ? ltBottomRight
                                                       : ltTopDownRight;
        } else {
            // Deeper nodes carry the root line past them while their top-level ancestor still has
            // a visible sibling to reach.
            PVirtualNode top = Node;
            while (top->Parent != FRoot)
                top = top->Parent;
            LineImage[0] = GetNextVisibleSiblingNoInit(top) ? ltTopDown : ltNone;
        }
    }
    return selected;
}

void TBaseVirtualTree::DrawLineSegment(const TVTPaintInfo& PaintInfo, int X, int Top, int Height,
                                       int VAlignment, TVTLineType LineType, bool Reverse) {
    const int indent = int(FIndent);
    // Lines meet in the middle of the indent column, and the horizontal piece leads from there to
    // the side of the text: the right edge normally, the left edge when Reverse is set.
    const int xm = X + indent / 2;
    const int farEnd = Reverse ? X : X + indent;
    const int bottom = Top + Height;
    auto h = [&](int Y) { DrawDottedHLine(PaintInfo, xm, farEnd, Y); };
    auto v = [&](int XX, int T, int B) { DrawDottedVLine(PaintInfo, T, B, XX); };
    switch (LineType) {
    case ltNone:
        break;
    case ltBottomRight:
        v(xm, Top + VAlignment, bottom);
        h(Top + VAlignment);
        break;
    case ltTopDown:
        v(xm, Top, bottom);
        break;
    case ltTopDownRight:
        v(xm, Top, bottom);
        h(Top + VAlignment);
        break;
    case ltRight:
        h(Top + VAlignment);
        break;
    case ltTopRight:
        v(xm, Top, Top + VAlignment);
        h(Top + VAlignment);
        break;
    case ltLeft:
        v(Reverse ? X + indent : X, Top, bottom);
        break;
    case ltLeftBottom:
        v(Reverse ? X + indent : X, Top, bottom);
        DrawDottedHLine(PaintInfo, X, X + indent, bottom);
        break;
    }
}

void TBaseVirtualTree::PaintTreeLines(const TVTPaintInfo& PaintInfo, int VAlignment, int IndentSize,
                                      const TLineImage& LineImage) {
    const bool rtl = PaintInfo.BidiMode != bdLeftToRight;
    const int indent = int(FIndent);
    // Levels are laid out from the leading edge, so for right-to-left the first column is the
    // rightmost and x moves left with each level. The count is limited to the entries LineImage
    // really has.
    int x = rtl ? PaintInfo.CellRect.Right - indent : PaintInfo.CellRect.Left;
    const int step = rtl ? -indent : indent;
    const int height = int(PaintInfo.Node->NodeHeight);
    const int count = std::min<int>(IndentSize, int(LineImage.size()));
    if (FLineMode == lmNormal) {
        PaintInfo.Canvas->Font()->SetColor(FColors->TreeLineColor());
        for (int i = 0; i < count; ++i, x += step)
            DrawLineSegment(PaintInfo, x, 0, height, VAlignment, LineImage[size_t(i)], rtl);
        return;
    }
    // In the other line mode the indent columns continue the grid, so without grid lines there is
    // nothing to draw.
    if (!PaintInfo.PaintOptions.Contains(poGridLines)) return;
    std::vector<TVTLineType> bands(size_t(count), ltNone);
    // Under an expanded node with visible children the bands go on into the child rows, so every
    // level gets a side line and no bottom line that would cut them off.
    const bool expandedWithChildren =
        PaintInfo.Node->States.Contains(vsExpanded) && !PaintInfo.Node->States.Contains(vsNoVisibleChild);
    // The loop runs from the innermost level outwards because an entry may copy the band decided
    // for its inner neighbour. With ltNone followed by ltTopRight, entry 1 becomes ltLeftBottom
    // and entry 0 copies it, so the bottom line continues outwards; before ltTopDownRight entry 0
    // gets just its side line.
    for (int i = count - 1; i >= 0; --i) {
        TVTLineType t = LineImage[size_t(i)];
        if (expandedWithChildren) {
            bands[size_t(i)] = ltLeft;
            continue;
        }
        switch (t) {
        case ltBottomRight:
        case ltTopDownRight:
        case ltRight:
        case ltTopRight:
            bands[size_t(i)] = ltLeftBottom;
            break;
        case ltNone:
        case ltTopDown:
            if (i + 1 < count &&
                (LineImage[size_t(i + 1)] == ltNone || LineImage[size_t(i + 1)] == ltTopRight))
                bands[size_t(i)] = bands[size_t(i + 1)];
            else
                bands[size_t(i)] = ltLeft;
            break;
        default:
            bands[size_t(i)] = ltNone;
        }
    }
    PaintInfo.Canvas->Font()->SetColor(FColors->GridLineColor());
    // One is taken off the height because lines include their end row: for a node 18 high the
    // bottom line falls on row 17, the last one of the node, and not on the next node.
    for (int i = 0; i < count; ++i, x += step)
        DrawLineSegment(PaintInfo, x, 0, height - 1, VAlignment, bands[size_t(i)], rtl);
}

void TBaseVirtualTree::ComputeVerticalAlignments(bool ShowImages, bool ShowStateImages, PVirtualNode Node,
                                                 int& VAlignment, int& ButtonTop) {
    // Finds the height in the node at which its images and line connectors are centred, and from
    // it the top of the button. Align counts pixels from the top or bottom edge, or in
    // proportional mode per cent of the free space. Callers must pass ShowImages or
    // ShowStateImages as true only when the list in question is set, because its height is read.
    const int height = int(Node->NodeHeight);
    const int align = Node->Align;
    if (!FPlusBM) PrepareButtonBitmaps(true, false);
    const int buttonHeight = FPlusBM->Height();
    switch (FNodeAlignment) {
    case naFromBottom:
        VAlignment = height - align;
        break;
    case naFromTop:
        VAlignment = align;
        break;
    case naProportional:
        if (ShowImages || ShowStateImages) {
            const int h = ShowImages ? FImages->Height() : FStateImages->Height();
            // The free space above the image is shared out by per cent, then half the image is
            // added to reach its middle. For a node 20 high with an image of 16 and 50 per cent
            // that is 2 + 8 = 10, and a button 9 high starts at 10 - 4 = 6.
            VAlignment = MulDivRound(height - h, align, 100) + h / 2;
        } else if (FOptions->PaintOptions().Contains(toShowButtons)) {
            VAlignment = MulDivRound(height - buttonHeight, align, 100) + buttonHeight / 2;
        } else {
            VAlignment = MulDivRound(height, align, 100);
        }
        break;
    }
    ButtonTop = VAlignment - buttonHeight / 2;
}

void TBaseVirtualTree::PaintNodeButton(TCanvas* Canvas, PVirtualNode Node, const TRect& R, int ButtonX,
                                       int ButtonY, TBiDiMode BidiMode) {
    if (!FPlusBM) PrepareButtonBitmaps(true, false);
    TBitmap* b = Node->States.Contains(vsExpanded) ? FMinusBM.get() : FPlusBM.get();
    // ButtonX counts from the leading edge, so right-to-left mirrors it. With R from 0 to 200,
    // ButtonX 5 and a button 9 wide, x is 5 or 200 - 5 - 9 = 186.
    const int x = BidiMode == bdLeftToRight ? R.Left + ButtonX : R.Right - ButtonX - b->Width();
    Canvas->DrawBitmapPart(TRect{x, R.Top + ButtonY, x + b->Width(), R.Top + ButtonY + b->Height()}, b,
                           TRect{0, 0, b->Width(), b->Height()}, Magenta);
}

// ---- Images ------------------------------------------------------------------------------

void TBaseVirtualTree::GetImageIndex(TVTPaintInfo& PaintInfo, TVTImageKind Kind, TVTImageInfoIndex Slot,
                                     TCustomImageList* DefaultImages) {
    TVTImageInfo& info = PaintInfo.ImageInfo[Slot];
    // The slot may still hold the values of an earlier cell, so it is reset before the handler is
    // asked; a handler that sets nothing leaves the cell without an image. Without a list the
    // index is forced back to -1, so a valid index implies a list to draw from.
    info.Index = -1;
    info.Ghosted = false;
    TCustomImageList* custom =
        DoGetImageIndex(PaintInfo.Node, Kind, PaintInfo.Column, info.Ghosted, info.Index);
    info.Images = custom ? custom : DefaultImages;
    if (!info.Images) info.Index = -1;
}

// Asks the handler for the index alone and leaves any paint info untouched. Whether a list exists
// to draw from plays no part in the answer.
bool TBaseVirtualTree::HasImage(PVirtualNode Node, TVTImageKind Kind, TColumnIndex Column) {
    bool ghosted = false;
    int index = -1;
    DoGetImageIndex(Node, Kind, Column, ghosted, index);
    return index >= 0;
}

void TBaseVirtualTree::PlaceImage(TVTPaintInfo& PaintInfo, TVTImageInfoIndex Slot, int VAlignment) {
    TVTImageInfo& info = PaintInfo.ImageInfo[Slot];
    // Space is taken whenever the slot has a list, even if its index is -1. The test must stay on
    // the list if cells without an image are to keep the room for one.
    if (!info.Images) return;
    const int w = info.Images->Width();
    if (PaintInfo.BidiMode == bdLeftToRight) {
        // The image goes to the leading edge and the content shrinks by its width plus a gap of 2,
        // so the order of calls is the order on screen. With Left at 20 and an image 16 wide, XPos
        // is 20 and the next item starts at 38.
        info.XPos = PaintInfo.ContentRect.Left;
        PaintInfo.ContentRect.Left += w + 2;
    } else {
        info.XPos = PaintInfo.ContentRect.Right - w;
        PaintInfo.ContentRect.Right -= w + 2;
    }
    info.YPos = PaintInfo.ContentRect.Top + VAlignment - info.Images->Height() / 2;
}

// Moves content and placed images together by whole levels, towards the right or, for
// right-to-left, the left. Two levels of 18 shift by 36. The overlay slot is left out because
// PaintImage takes its place from the main image at drawing time.
void TBaseVirtualTree::IndentCoordinates(TVTPaintInfo& PaintInfo, int Levels) {
    const int shift = Levels * int(FIndent);
    const int sign = PaintInfo.BidiMode == bdLeftToRight ? 1 : -1;
    if (sign > 0)
        PaintInfo.ContentRect.Left += shift;
    else
        PaintInfo.ContentRect.Right -= shift;
    for (TVTImageInfoIndex slot : {iiNormal, iiState, iiCheck})
        PaintInfo.ImageInfo[slot].XPos += sign * shift;
}

void TBaseVirtualTree::PaintImage(TVTPaintInfo& PaintInfo, TVTImageInfoIndex Slot, bool DoOverlay) {
    TVTImageInfo& info = PaintInfo.ImageInfo[Slot];
    if (!info.Images || info.Index < 0) return;
    PVirtualNode node = PaintInfo.Node;
    const TVTPaintOptions paint = FOptions->PaintOptions();
    const bool cut = node->States.Contains(vsCutCopyMarked) && FStates.Contains(tsCutPending);
    const bool focused = FView->Focused() || paint.Contains(toGhostedIfUnfocused);
    TVTImageInfo& overlay = PaintInfo.ImageInfo[iiOverlay];
    // The overlay slot is cleared on every call, so an overlay found for a previous image cannot
    // be drawn again when DoOverlay is false.
    overlay.Index = -1;
    if (DoOverlay) {
        GetImageIndex(PaintInfo, ikOverlay, iiOverlay, FImages);
        overlay.XPos = info.XPos;
        overlay.YPos = info.YPos;
    }
    const bool enabled = !node->States.Contains(vsDisabled) && Enabled();
    const bool selected = node->States.Contains(vsSelected);
    const TVTSelectionOptions sel = FOptions->SelectionOptions();
    // Three cases soften the image: a ghosted one when blending is on and the tree counts as
    // focused, a selected node whose selection covers neither full row nor grid cell, and a node
    // cut to the clipboard. The last two do not depend on the blending option.
    const bool blend =
        (focused && paint.Contains(toUseBlendedImages) && info.Ghosted) ||
        (selected && !sel.Contains(toFullRowSelect) && !FOptions->MiscOptions().Contains(toGridExtensions)) ||
        cut;
    // Selected images are tinted with the highlight colour; ghosted and cut ones move towards the
    // tree's colour and so look faded. A selected image that is also ghosted is faded.
    const TColor blendColor = selected && !info.Ghosted ? clHighlight : FColor;
    auto drawOne = [&](TCustomImageList* list, int index) {
        if (!blend) {
            list->Draw(PaintInfo.Canvas, info.XPos, info.YPos, index, enabled);
            return;
        }
        // Half of every opaque pixel becomes the blend colour.
        TBitmap image(list->Width(), list->Height());
        TCanvas* c = image.Canvas();
        c->Brush()->SetColor(Magenta);
        c->FillRect(TRect{0, 0, image.Width(), image.Height()});
        list->Draw(c, 0, 0, index, enabled);
        const TColor mix = ColorToRGB(blendColor);
        for (int y = 0; y < image.Height(); ++y) {
            uint32_t* row = image.ScanLine(y);
            for (int x = 0; x < image.Width(); ++x) {
                uint32_t p = row[x];
                // Untouched pixels still hold the key colour and are left so, which makes them
                // transparent in the final copy. The top byte is masked out of the comparison
                // because it may differ without changing the colour.
                if ((p & 0xFFFFFF) == 0xFF00FF) continue;
                // Each channel is the average of pixel and blend colour: 200 mixed with 100 gives
                // 150. The bitmap row keeps red in the high byte, while the mix colour is taken
                // apart by GetRValue and its fellows, so the channels must be combined one by one.
                int r = (int((p >> 16) & 0xFF) + GetRValue(mix)) / 2;
                int g = (int((p >> 8) & 0xFF) + GetGValue(mix)) / 2;
                int b = (int(p & 0xFF) + GetBValue(mix)) / 2;
                row[x] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
            }
        }
        PaintInfo.Canvas->DrawBitmapPart(
            TRect{info.XPos, info.YPos, info.XPos + image.Width(), info.YPos + image.Height()}, &image,
            TRect{0, 0, image.Width(), image.Height()}, Magenta);
    };
    drawOne(info.Images, info.Index);
    // An overlay is drawn as an image of its own on top.
    if (overlay.Index >= 0 && overlay.Images) drawOne(overlay.Images, overlay.Index);
}

void TBaseVirtualTree::PaintCheckImage(const TVTPaintInfo& PaintInfo) {
    const TVTImageInfo& info = PaintInfo.ImageInfo[iiCheck];
    if (!info.Images || info.Index < 0) return;
    // Custom check images are never replaced by the theme, as their looks are the application's
    // choice.
    if (FStates.Contains(tsUseThemes) && FCheckImageKind != ckCustom) {
        // Radio buttons, check boxes and node buttons by the check image's index.
        TThemedButtonPart part = TThemedButtonPart::bpRadioButton;
        // The theme counts states from 1 for each kind of button, so the offset of the group is
        // taken off: index 9 becomes check box state 1 and index 21 push button state 1. Up to 8
        // the index itself is the radio button's state, and above 24 nothing is drawn.
        int state = info.Index;
        if (info.Index >= 9 && info.Index <= 20) {
            part = TThemedButtonPart::bpCheckBox;
            state = info.Index - 8;
        } else if (info.Index >= 21 && info.Index <= 24) {
            part = TThemedButtonPart::bpPushButton;
            state = info.Index - 20;
        } else if (info.Index > 24) {
            return;
        }
        const TRect r{info.XPos - 1, info.YPos, info.XPos + 16, info.YPos + 16};
        ThemeServices()->DrawButtonPart(PaintInfo.Canvas, part, state, r, FColor);
        // The theme supplies just the empty push button, so the arrow is laid over it afterwards.
        if (part == TThemedButtonPart::bpPushButton)
            UtilityImages()->Draw(PaintInfo.Canvas, info.XPos - 1, info.YPos,
                                  VTUtility::ThemedSortDescending);
        return;
    }
    info.Images->Draw(PaintInfo.Canvas, info.XPos, info.YPos, info.Index, true);
}

// ---- Cell background, selection and marks ------------------------------------------------

void TBaseVirtualTree::PrepareCellBackground(TVTPaintInfo& PaintInfo, int WindowOrgX, int MaxWidth) {
    // Paints what lies under the cell's text, from bottom to top: column colour, the handler's
    // painting, selection, focus rectangle. The canvas brush and pen are left with the last
    // colours used. WindowOrgX and MaxWidth serve to place a blended selection within the line
    // bitmap.
    TCanvas* canvas = PaintInfo.Canvas;
    TRect inner = PaintInfo.ContentRect;
    const TVTSelectionOptions sel = FOptions->SelectionOptions();
    const TVTPaintOptions paint = FOptions->PaintOptions();
    const bool grid = FOptions->MiscOptions().Contains(toGridExtensions);
    const bool fullRow = sel.Contains(toFullRowSelect);
    PVirtualNode node = PaintInfo.Node;
    // The index is tested because GetItem raises an error for NoColumn, which a tree without
    // columns passes.
    if (PaintInfo.PaintOptions.Contains(poColumnColor) && PaintInfo.Column >= 0) {
        canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
        canvas->Brush()->SetColor(FHeader->Columns()->GetItem(PaintInfo.Column)->Color());
        canvas->FillRect(PaintInfo.CellRect);
    }
    // The handler runs between colour and selection: it may paint over the column's colour, but
    // the selection still covers what it drew.
    DoBeforeCellPaint(canvas, node, PaintInfo.Column, PaintInfo.CellRect);
    // Without full-row selection the mark belongs to the focused column alone; the other cells of
    // a selected node stay plain.
    if (PaintInfo.Column == FFocusedColumn || fullRow) {
        if (!grid) {
            const int width = PaintInfo.NodeWidth;
            // The mark is narrowed to the node's text by its alignment, but never grows past the
            // content. Centred, a width of 40 in a content from 0 to 100 gives 30 to 70. With grid
            // extensions the cell stays whole.
            switch (PaintInfo.Alignment) {
            case taLeftJustify:
                inner.Right = std::min(inner.Right, inner.Left + width);
                break;
            case taCenter:
                if (width < inner.Width()) {
                    inner.Left = (inner.Left + inner.Right - width) / 2;
                    inner.Right = inner.Left + width;
                }
                break;
            case taRightJustify:
                if (width < inner.Width()) inner.Left = inner.Right - width;
                break;
            }
        }
        if (PaintInfo.PaintOptions.Contains(poDrawSelection)) {
            bool draw = false;
            if (node == FDropTargetNode) {
                // A target that is not selected is filled only for a drop on the node itself;
                // above and below are shown by DoPaintDropMark instead.
                if (FLastDropMode == dmOnNode || node->States.Contains(vsSelected)) {
                    canvas->Brush()->SetColor(FColors->DropTargetColor());
                    canvas->Pen()->SetColor(FColors->DropTargetBorderColor());
                    draw = true;
                }
            } else if (node->States.Contains(vsSelected)) {
                const bool active = FView->Focused() || paint.Contains(toPopupMode);
                canvas->Brush()->SetColor(active ? FColors->FocusedSelectionColor()
                                                 : FColors->UnfocusedSelectionColor());
                canvas->Pen()->SetColor(active ? FColors->FocusedSelectionBorderColor()
                                               : FColors->UnfocusedSelectionBorderColor());
                draw = true;
            }
            if (draw) {
                // Set after the narrowing above, so full rows and grid cells are marked from edge
                // to edge whatever the text's width.
                if (grid || fullRow) inner = PaintInfo.CellRect;
                if (!inner.IsEmpty()) {
                    if (paint.Contains(toUseBlendedSelection) && FLineBitmap) {
                        // Blending works on the line bitmap, not on the canvas, so the rectangle
                        // is moved by the window origin and cut to the bitmap's width. From 300 to
                        // 500 with an origin of 250 and a MaxWidth of 200 it becomes 50 to 250 and
                        // then 50 to 200.
                        TRect r = inner;
                        OffsetRect(r, -WindowOrgX, 0);
                        r.Left = std::max(r.Left, 0);
                        r.Right = std::min(r.Right, MaxWidth);
                        BlendBitmaps(nullptr, FLineBitmap, r, {}, bmConstantAlphaAndColor,
                                     SelectionBlendFactor, int(ColorToRGB(canvas->Brush()->Color())));
                    } else {
                        canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
                        canvas->Pen()->SetStyle(TPenStyle::psSolid);
                        VTPrivate::PaintSelectionShape(canvas, inner, FSelectionCurveRadius);
                    }
                }
            }
        }
    }
    // A header without columns leaves nothing to compare with the focused column, so there the
    // node's focus alone decides. The rectangle uses inner as the selection left it, so both have
    // the same outline.
    if (PaintInfo.PaintOptions.Contains(poDrawFocusRect) && node == FFocusedNode &&
        (PaintInfo.Column == FFocusedColumn || !FHeader->HasColumns()) &&
        (FView->Focused() || paint.Contains(toPopupMode))) {
        canvas->Font()->SetColor(clWhite);
        canvas->Brush()->SetColor(clBlack);
        canvas->DrawFocusRect(grid ? PaintInfo.CellRect : inner);
    }
}

void TBaseVirtualTree::PaintSelectionRectangle(TCanvas* Canvas, int WindowOrgX, const TRect& TargetRect,
                                               TRect SelectionRect) {
    if (SelectionRect.IsEmpty()) return;
    if (DrawSelectionMode == smBlendedRectangle && FLineBitmap) {
        // Only the part of the rubber band inside the target rectangle is blended, then moved into
        // the bitmap's coordinates. A band from y 30 to 90 over a target from 36 to 54 gives 36 to
        // 54, which is 0 to 18 in the bitmap. The frame is drawn on the canvas in the original
        // coordinates.
        TRect inter;
        TRect target = TargetRect;
        if (IntersectRect(inter, SelectionRect, target)) {
            OffsetRect(inter, -WindowOrgX, -TargetRect.Top);
            BlendBitmaps(nullptr, FLineBitmap, inter, {}, bmConstantAlphaAndColor, SelectionBlendFactor,
                         int(ColorToRGB(FColors->SelectionRectangleBlendColor())));
        }
        Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
        Canvas->Brush()->SetColor(FColors->SelectionRectangleBorderColor());
        Canvas->FrameRect(SelectionRect);
    } else {
        // Without blending, or without a line bitmap to blend into, the band is just a focus
        // rectangle.
        Canvas->Font()->SetColor(clWhite);
        Canvas->Brush()->SetColor(clBlack);
        Canvas->DrawFocusRect(SelectionRect);
    }
}

void TBaseVirtualTree::DoPaintDropMark(TCanvas* Canvas, PVirtualNode, const TRect& R) {
    // A drop on the node needs no line; PrepareCellBackground shows it by filling the node.
    if (FLastDropMode != dmAbove && FLastDropMode != dmBelow) return;
    const TPenStyle oldPen = Canvas->Pen()->Style();
    const TColor oldBrush = Canvas->Brush()->Color();
    Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas->Brush()->SetColor(FColors->DropMarkColor());
    // The six-point mark, filled row by row (no pen).
    if (FLastDropMode == dmAbove) {
        Canvas->FillRect(TRect{R.Left + 2, R.Top, R.Right - 2, R.Top + 2});
        // Under the bar both ends taper inwards: the four rows are 4, 3, 2 and 1 pixels wide,
        // which gives the mark its pointed ends.
        for (int y = R.Top + 2; y < R.Top + 6; ++y) {
            int d = y - (R.Top + 2);
            Canvas->FillRect(TRect{R.Left + 2, y, R.Left + 6 - d, y + 1});
            Canvas->FillRect(TRect{R.Right - 6 + d, y, R.Right - 2, y + 1});
        }
    } else {
        Canvas->FillRect(TRect{R.Left + 2, R.Bottom - 3, R.Right - 2, R.Bottom - 1});
        // The mirror image, growing towards the bar: d runs from 5 down to 1, so the first row is
        // empty and the next are 1, 2, 3 and 4 pixels wide. The last pixel row of R stays free.
        for (int y = R.Bottom - 8; y < R.Bottom - 3; ++y) {
            int d = (R.Bottom - 3) - y;
            Canvas->FillRect(TRect{R.Left + 2, y, R.Left + 7 - d, y + 1});
            Canvas->FillRect(TRect{R.Right - 7 + d, y, R.Right - 2, y + 1});
        }
    }
    Canvas->Pen()->SetStyle(oldPen);
    Canvas->Brush()->SetColor(oldBrush);
}

// ---- Background pictures -----------------------------------------------------------------

void TBaseVirtualTree::DrawStaticBackground(TBitmap* Picture, TCanvas* Canvas, TPoint Offset,
                                            const TRect& R) {
    // The whole of R is filled first, because the picture may cover just a part of it or have
    // transparent places.
    Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas->Brush()->SetColor(FColor);
    Canvas->FillRect(R);
    TRect picture = Bounds(FBackgroundOffsetX, FBackgroundOffsetY, Picture->Width(), Picture->Height());
    // Adding Offset brings R into the coordinates in which the picture is placed. The overlap is
    // then expressed twice, relative to the picture as source and to the canvas as destination.
    // With Offset.Y 100, R from 0 to 18 and a picture at 110 that is 50 high, the overlap is 110
    // to 118: source 0 to 8, destination 10 to 18.
    TRect area = R;
    OffsetRect(area, Offset.X, Offset.Y);
    TRect inter;
    if (!IntersectRect(inter, picture, area)) return;
    TRect source = inter;
    OffsetRect(source, -FBackgroundOffsetX, -FBackgroundOffsetY);
    TRect dest = inter;
    OffsetRect(dest, -Offset.X, -Offset.Y);
    // Passing clNone copies every pixel, so the key colour matters only for a picture marked as
    // transparent.
    Canvas->DrawBitmapPart(dest, Picture, source,
                           Picture->Transparent ? Picture->TransparentColor() : clNone);
}

void TBaseVirtualTree::DrawTiledBackground(TBitmap* Picture, TCanvas* Canvas, TPoint Offset, const TRect& R) {
    const int w = Picture->Width(), h = Picture->Height();
    // A picture without size would divide by zero in the remainder and keep the loops from moving
    // on.
    if (w <= 0 || h <= 0) return;
    // The % operator keeps the sign of its left side, so the result is lifted back into range: for
    // -3 and 10 it gives 7. Scrolled or shifted offsets may be negative.
    auto mod = [](int a, int m) { return ((a % m) + m) % m; };
    int y = R.Top;
    // The first band begins inside the picture, at the row that belongs to this place, so parts
    // painted separately still join without a seam.
    int srcY = mod(R.Top + Offset.Y + FBackgroundOffsetY, h);
    while (y < R.Bottom) {
        // Each band ends at the picture's edge or at the edge of R, whichever comes first. With a
        // picture 32 high, srcY 20 and R 50 high, the bands are 12, 32 and 6 rows. Tiles across a
        // band are cut in the same way.
        const int bandHeight = std::min(h - srcY, R.Bottom - y);
        int x = R.Left;
        int srcX = mod(R.Left + Offset.X + FBackgroundOffsetX, w);
        while (x < R.Right) {
            const int tileWidth = std::min(w - srcX, R.Right - x);
            Canvas->DrawBitmapPart(TRect{x, y, x + tileWidth, y + bandHeight}, Picture,
                                   TRect{srcX, srcY, srcX + tileWidth, srcY + bandHeight});
            x += tileWidth;
            // Just the first tile can start in the middle of the picture; those after it begin at
            // its left edge. The same holds for srcY between bands, while srcX is computed anew
            // for each band.
            srcX = 0;
        }
        y += bandHeight;
        srcY = 0;
    }
}
