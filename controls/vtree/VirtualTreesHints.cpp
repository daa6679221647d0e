// Hints of the tree: the answer to the hint-show query (header hints, node
// hints and tooltips over cut-off cell texts), the hint's size and its
// drawing.
#include <algorithm>

#include "controls/vtree/VirtualTrees.h"
#include "controls/vtree/VirtualTreesHintWindow.h"
#include "controls/vtree/VirtualTrees_p.h"
#include "platform/canvas/Graphics.h"
#include "platform/rtl/ScopeGuard.h"

namespace {

// Brings the control's ANSI Hint into the wide form in which the hint record keeps its texts.
WideString Widen(const AnsiString& Text) {
    return AnsiToWide(Text);
}

// Serves the HintStr handed to the hint layer; PaintHint draws the wide text from the record
// instead.
AnsiString Narrow(const WideString& Text) {
    return WideToAnsi(Text);
}

// The short part of a hint: before the first '|'.
AnsiString ShortHint(const AnsiString& Hint) {
    // "Save|Saves the file" gives "Save"; a text without a bar comes back whole, and one that
    // starts with a bar gives an empty hint.
    const size_t bar = Hint.find('|');
    return bar == AnsiString::npos ? Hint : Hint.substr(0, bar);
}

} // namespace

WideString TBaseVirtualTree::DoGetNodeHint(PVirtualNode, TColumnIndex,
                                           TVTTooltipLineBreakStyle& LineBreakStyle) {
    // The default style leaves the choice to CalcHintRect, which decides a tooltip by the node's
    // vsMultiline state.
    LineBreakStyle = hlbDefault;
    return Widen(Hint());
}

WideString TBaseVirtualTree::DoGetNodeTooltip(PVirtualNode, TColumnIndex,
                                              TVTTooltipLineBreakStyle& LineBreakStyle) {
    LineBreakStyle = hlbDefault;
    return Widen(Hint());
}

THintAnimationType TBaseVirtualTree::DoGetAnimationType() {
    THintAnimationType result = HintAnimation;
    // The desktop's setting is resolved first, so that a fade coming from there also falls back to
    // a slide when the processor lacks MMX.
    if (result == hatSystemDefault) result = TVirtualTreeHintWindow::DesktopAnimation();
    if (result == hatFade && !ProcessorHasMMX()) result = hatSlide;
    return result;
}

// The base answer knows no cell: an empty rectangle, no text and the tree's font. Font may be
// null.
void TBaseVirtualTree::GetCellTextInfo(PVirtualNode, TColumnIndex, TFont* Font, TRect& R, WideString& Text) {
    R = TRect{};
    Text.clear();
    if (Font) Font->Assign(this->Font());
}

// Answers through Message.Result, 0 to show and 1 not to. It picks the source of the hint by place
// and HintMode, fills FHintData, and lets CalcHintRect fetch and measure the text before it agrees
// to show.
void TBaseVirtualTree::CMHintShow(TMessage& Message) {
    auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
    Message.Result = 1; // do not show
    if (!info) return;
    const TPoint p = info->CursorPos;
    // While the cursor stays inside the last hint's rectangle, the same record is handed out again
    // without a new hit test or measuring.
    if (!FLastHintRect.IsEmpty() && FLastHintRect.Contains(p)) {
        // The hint shown stays.
        info->HintStr = WideToAnsi(FHintData.HintText);
        info->HintData = &FHintData;
        info->HintWindowClass = GetHintWindowClass();
        Message.Result = 0;
        return;
    }
    THitInfo hit;
    GetHitTestInfoAt(p.X, p.Y, true, hit);
    // During editing, every node but the one being edited may show a hint; otherwise the tree
    // needs the focus or an active application.
    bool may = FStates.Contains(tsEditing) ? hit.HitNode != FFocusedNode
                                           : FView->Focused() || FView->ApplicationActive();
    if (FView->MouseCaptured() || !ShowHint() || Dragging() || FStates.Contains(tsVCLDragging) ||
        FStates.Contains(tsDrawSelecting) || FStates.Contains(tsDrawSelPending) ||
        FStates.Contains(tsScrolling) || !FHeader->States().Empty())
        may = false;
    if (!may) {
        // An empty rectangle keeps the shortcut above from answering the next query.
        FLastHintRect = TRect{};
        DoStateChange({}, {tsHint});
        return;
    }
    // "found" means there is a source for a hint, "show" that nothing speaks against it; both must
    // hold in the end.
    bool show = true, found = false;
    info->HintStr = AnsiString(1, ' ');
    TRect cursorRect;
    // A fresh record, so that no node, column or text of an earlier hint leaks into this one.
    FHintData = TVTHintData{};
    if (FHeader->HasColumns() && FHeader->Options().Contains(hoShowHint) && FHeader->PointInHeader(p)) {
        int left = 0, right = 0;
        TColumnIndex column =
            FHeader->Columns()->ColumnAndBounds(TPoint{p.X, p.Y + int(FHeader->Height())}, left, right, true);
        cursorRect = HeaderRectInClient();
        // Narrowed to the one column, so that moving to its neighbour brings a new query.
        cursorRect.Left = left;
        cursorRect.Right = right;
        if (column < 0 || FStates.Contains(tsLeftButtonDown)) {
            show = false;
        } else {
            FHintData.DefaultHint = FHeader->Columns()->GetItem(column)->Hint;
            FHintData.Column = column;
            found = !FHintData.DefaultHint.empty();
            show = found;
        }
    } else if (HintMode == hmDefault) {
        // The plain control hint: the window class and data stay as the caller set them, and the
        // tree does no measuring.
        info->HintStr = ShortHint(Hint());
        FLastHintRect = TRect{};
        DoStateChange({}, {tsHint});
        Message.Result = 0;
        return;
    } else if (hit.HitNode && hit.HitColumn >= NoColumn) {
        int left = 0, right = FView->ClientWidth();
        TVirtualTreeColumns* columns = FHeader->Columns();
        if (FHeader->HasColumns() && hit.HitColumn >= 0) {
            columns->ColumnBounds(hit.HitColumn, left, right);
            if (FOptions->AutoOptions().Contains(toAutoSpanColumns)) {
                // Empty columns that follow lend their width to the cell: one ending at 100,
                // followed by empty columns of 50 and 30, ends at 180. The first column with
                // content stops the walk.
                for (TColumnIndex next = columns->NextVisibleColumn(hit.HitColumn);
                     next >= 0 && ColumnIsEmpty(hit.HitNode, next); next = columns->NextVisibleColumn(next))
                    right += columns->GetItem(next)->Width();
            }
        }
        if (HintMode == hmTooltip) {
            TRect r;
            if (!hit.HitNode->States.Contains(vsMultiline)) {
                r = GetDisplayRect(hit.HitNode, hit.HitColumn, true, true);
                // With a column from 0 to 100 and a label from 5 to 130, the label is cut off, and
                // the tooltip shows for a cursor at 40 but not at 110, outside the column.
                const bool cutOff = r.Right > std::min(FView->ClientWidth(), right) ||
                                    r.Left < std::max(0, left) || r.Bottom > FView->ClientHeight() ||
                                    r.Top < 0;
                show = r.Contains(p) && p.X >= left && p.X < right && cutOff;
            } else {
                // Whether a multi-line text is cut off is not decided here; CalcHintRect answers
                // an empty rectangle when it fits, and that suppresses the hint.
                show = hit.HitPositions.Contains(hpOnItemLabel);
                r = GetDisplayRect(hit.HitNode, hit.HitColumn, false, true);
            }
            if (show) {
                info->HintPos = FView->ClientToScreen(TPoint{r.Left, r.Top});
                cursorRect = r;
                found = true;
            }
        } else {
            cursorRect = GetDisplayRect(hit.HitNode, hit.HitColumn, false, false);
            cursorRect.Left = left;
            cursorRect.Right = right;
            TPoint below = FView->ClientToScreen(TPoint{0, cursorRect.Bottom});
            // Keeps the hint at least 2 pixels below the row: if the row ends at screen Y 200, a
            // position of 195 becomes 202, while 210 stays.
            info->HintPos.Y = std::max(info->HintPos.Y, below.Y + 2);
            found = true;
        }
        FHintData.Node = hit.HitNode;
        FHintData.Column = hit.HitColumn;
    } else if (HintMode == hmHintAndDefault) {
        // Off the nodes there is no cell, so cursorRect stays empty and the next query is worked
        // out anew.
        FHintData.DefaultHint = Widen(ShortHint(Hint()));
        found = !FHintData.DefaultHint.empty();
        show = found;
    } else {
        show = false;
    }
    if (found && show) {
        // Must precede the measuring, since CalcHintRect gives an empty rectangle for a record
        // without a tree.
        FHintData.Tree = this;
        FLastHintRect = cursorRect;
        info->CursorRect = cursorRect;
        info->HintData = &FHintData;
        info->HintWindowClass = GetHintWindowClass();
        // The layer's hint window shows the text: give it the hint's own.
        TRect size = CalcHintRect(info->HintMaxWidth > 0 ? info->HintMaxWidth : 400);
        if (size.IsEmpty())
            show = false;
        else
            info->HintStr = Narrow(FHintData.HintText);
    } else {
        FLastHintRect = TRect{};
    }
    if (!(found && show)) show = false;
    if (show)
        DoStateChange({tsHint});
    else
        DoStateChange({}, {tsHint});
    Message.Result = show ? 0 : 1;
}

void TBaseVirtualTree::CMHintShowPause(TMessage& Message) {
    auto* pause = reinterpret_cast<int*>(Message.LParam);
    if (!pause) return;
    // Tooltips appear without delay, and so does a header hint while no hint window exists; in
    // other cases the caller's pause stands.
    if (HintMode == hmTooltip ||
        (HintWindowGone() && FHeader->HasColumns() && FHeader->Options().Contains(hoShowHint) &&
         FHeader->PointInHeader(FView->CursorPos())))
        *pause = 0;
}

// Works on FHintData in place: besides the size it settles text, direction, alignment and line
// break style, which the hint window then copies for PaintHint. An empty result means that there
// is nothing to show.
TRect TBaseVirtualTree::CalcHintRect(int MaxWidth) {
    TVTHintData& data = FHintData;
    if (!data.Tree) return TRect{};
    TVirtualTreeColumns* columns = FHeader->Columns();
    const bool hasColumn = columns->IsValidIndex(data.Column);
    data.BidiMode = hasColumn ? columns->GetItem(data.Column)->BiDiMode() : FBiDiMode;
    data.Alignment = hasColumn ? columns->GetItem(data.Column)->Alignment() : FAlignment;
    data.LineBreakStyle = hlbDefault;
    TCanvas* canvas = Canvas();
    // A node's tooltip speaks in the tree's font, every other hint in the screen's.
    const bool tooltip = data.Node && HintMode == hmTooltip && data.DefaultHint.empty();
    if (tooltip)
        canvas->Font()->Assign(Font());
    else
        TVirtualTreeHintWindow::GetHintFont(canvas->Font());
    const int textHeight = canvas->TextMetrics().tmHeight;
    // A ready text, from a column or the tree, goes before asking for the node's.
    if (!data.DefaultHint.empty())
        data.HintText = data.DefaultHint;
    else if (HintMode == hmTooltip)
        data.HintText = DoGetNodeTooltip(data.Node, data.Column, data.LineBreakStyle);
    else
        data.HintText = DoGetNodeHint(data.Node, data.Column, data.LineBreakStyle);
    if (data.HintText.empty()) return TRect{};
    if (!data.Node || HintMode != hmTooltip) {
        TRect r{0, 0, MaxWidth, textHeight};
        DrawWideText(canvas, data.HintText, true, DT_CALCRECT, r);
        // Room for frame and margins: a text 100 by 13 with a text margin of 4 gives 110 by 19.
        r.Bottom += 6;
        r.Right += 2 * TextMargin() + 2;
        data.HintRect = r;
        return r;
    }
    if (data.LineBreakStyle == hlbDefault)
        data.LineBreakStyle =
            data.Node->States.Contains(vsMultiline) ? hlbForceMultiLine : hlbForceSingleLine;
    TRect r;
    if (data.LineBreakStyle == hlbForceMultiLine) {
        r = GetDisplayRect(data.Node, data.Column, false, true);
        TRect t = r;
        DrawWideText(canvas, data.HintText, false, DT_CALCRECT | DT_WORDBREAK, t);
        // The text grows away from its reading edge: to the left for right-to-left text, to the
        // right otherwise.
        if (data.BidiMode != bdLeftToRight)
            r.Left = t.Left - TextMargin() + 1;
        else
            r.Right = t.Right + TextMargin();
        r.Bottom = t.Bottom;
        r.Right += 1;
        // The whole text is already visible in its node, give or take a few pixels, so no tooltip
        // is needed.
        if (int(data.Node->NodeHeight) + 2 >= r.Height() && r.Left >= 0 && r.Top >= 0 &&
            r.Right <= FView->ClientWidth() + 3 && r.Bottom <= FView->ClientHeight() + 3)
            return TRect{};
    } else {
        r = GetDisplayRect(data.Node, data.Column, true, true);
        if (FOptions->PaintOptions().Contains(toShowHorzGridLines)) r.Bottom -= 1;
    }
    InflateRect(r, 1, 1);
    // Moves the enlarged rectangle to start at -1: a cell from 50 to 150 becomes 49 to 151, then
    // -1 to 101, its width of 102 kept.
    OffsetRect(r, -r.Left - 1, -r.Top - 1);
    data.HintRect = r;
    return r;
}

// Draws from the record passed in, the window's own copy, but still reads HintMode and the text
// margin from the tree.
void TBaseVirtualTree::PaintHint(TCanvas* Canvas, const TVTHintData& Data, int Width, int Height) {
    const TVTHintData& data = Data;
    TRect r{0, 0, Width, Height};
    int textTop = 2;
    if (data.Node && HintMode == hmTooltip && data.DefaultHint.empty()) {
        TRect cell;
        WideString text;
        GetCellTextInfo(data.Node, data.Column, Canvas->Font(), cell, text);
        // Centres a single line: for a cell from 40 to 58 and a window 20 high, the top is (40 +
        // 20 - 58) / 2 = 1.
        textTop = data.LineBreakStyle == hlbForceMultiLine ? 1 : (cell.Top + Height - cell.Bottom) / 2;
    } else {
        TVirtualTreeHintWindow::GetHintFont(Canvas->Font());
    }
    Canvas->Font()->SetColor(clInfoText);
    Canvas->Pen()->SetColor(clBlack);
    Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas->Brush()->SetColor(clInfoBk);
    Canvas->Rectangle(r);
    // Steps inside the one-pixel frame just drawn, before the margins are taken off.
    InflateRect(r, -1, -1);
    // An ampersand in the text is drawn as it is, not as an underline mark.
    unsigned format = DT_NOPREFIX;
    if (data.BidiMode != bdLeftToRight) {
        format |= DT_RIGHT | DT_RTLREADING;
        r.Right -= TextMargin() - 1;
    } else {
        r.Left += TextMargin();
    }
    // Breaks lines as the multi-line measuring did, so that the text fills the height found there.
    if (data.Node && data.LineBreakStyle == hlbForceMultiLine) format |= DT_WORDBREAK;
    // Set after the shrinking, which also moved the top edge.
    r.Top = textTop;
    DrawWideText(Canvas, data.HintText, false, format, r);
}
