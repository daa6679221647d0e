// The painting pipeline of the node area: each visible node line is drawn
// cell by cell into a bitmap one line high and copied to the target, then
// the area below the last node; with the paint events and their dispatchers.
#include <algorithm>

#include "controls/vtree/VirtualTrees.h"
#include "controls/vtree/VirtualTrees_p.h"
#include "platform/canvas/Graphics.h"
#include "platform/rtl/ScopeGuard.h"

// What one PaintTree run decided once for all its lines.
struct TVTPaintRun {
    // Begins as the caller's set, from which PaintTree takes poDrawSelection and poDrawFocusRect
    // when the tree's paint options hide them. PaintTree itself still asks the caller's set about
    // poSelectedOnly, poDrawDropMark and poBackground.
    TVTInternalPaintOptions Options;
    bool UseBackground = false;
    bool ShowImages = false;
    bool ShowStateImages = false;
    bool ShowCheckImages = false;
    bool UseColumns = false;
    bool UseSelectionRect = false;
    // Vertically relative to the top of the line being painted, so it has to move up by the height
    // of each line that is passed. Meaningful only while UseSelectionRect is set.
    TRect SelectionRect;
    TColumnIndex MainColumn = NoColumn;
    int WindowOrgX = 0;
    int MaxWidth = 0;
};

namespace {

// Orders the corners, since the band can be dragged in any direction: Top 300 and Bottom 100 come
// out as 100 and 300. Both offsets are ignored.
TRect Normalized(const TVTRect64& R, int64_t OffsetY, int OffsetX) {
    // The rubber band is kept in absolute coordinates; the painter works in
    // tree coordinates (x absolute, y absolute as well).
    (void)OffsetY;
    (void)OffsetX;
    // Half the int range leaves headroom, so that the vertical shifts applied later do not
    // overflow right at the limit.
    auto clamp = [](int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    TRect r{std::min(R.Left, R.Right), clamp(std::min(R.Top, R.Bottom)), std::max(R.Left, R.Right),
            clamp(std::max(R.Top, R.Bottom))};
    return r;
}

// Swaps left and right for right-to-left cells; any other alignment, such as centred, comes back
// unchanged.
TAlignment Mirror(TAlignment A) {
    if (A == taLeftJustify) return taRightJustify;
    if (A == taRightJustify) return taLeftJustify;
    return A;
}

} // namespace

// ---- Entry points ------------------------------------------------------------------------

void TBaseVirtualTree::Paint() {
    // Splits the dirty area at the edge of the fixed columns and gives each part its own PaintTree
    // run, because only the right part scrolls horizontally. When both parts are dirty, the
    // before-paint and after-paint events therefore fire twice for one call.
    TCanvas* canvas = Canvas();
    const TRect client = ClientRect();
    TRect update = client;
    // A canvas without a clip rectangle leaves the whole client area to be painted.
    if (std::optional<TRect> clip = canvas->ClipRect()) IntersectRect(update, *clip, client);
    if (update.IsEmpty()) return;
    const int rtlShift = UseRightToLeftAlignment() && FHeader->HasColumns() ? ComputeRTLOffset(true) : 0;
    const int fixedWidth = FHeader->Columns()->FixedVisibleWidth();
    // FOffsetY is negated to turn client y into tree y: with FOffsetY at -200, client row 10 is
    // tree row 210.
    const int64_t offsetY = -FOffsetY;
    if (fixedWidth > 0) {
        TRect fixedPart = update;
        fixedPart.Right = std::min(fixedPart.Right, fixedWidth);
        if (!fixedPart.IsEmpty()) {
            TRect window = fixedPart;
            // No horizontal scroll offset here, which is what keeps the fixed columns in place.
            // With a fixed width of 100 and a dirty range of 0 to 300, this run covers 0 to 100
            // and the next one 100 to 300.
            OffsetRect(window, -rtlShift, int(offsetY));
            PaintTree(canvas, window, {fixedPart.Left, fixedPart.Top}, WindowPaintOptions);
        }
        if (update.Right <= fixedWidth) return;
        update.Left = std::max(update.Left, fixedWidth);
    }
    TRect window = update;
    // Window is in tree coordinates while the target point stays in client coordinates. With a
    // scroll offset of 50 and no RTL shift, client x 100 reads from tree x 150 and is still drawn
    // at 100.
    OffsetRect(window, EffectiveOffsetX() - rtlShift, int(offsetY));
    // The window's vertical position may pass 2^31 in a tree of many rows:
    // PaintTree takes the row range through its own 64-bit lookup.
    PaintTree(canvas, window, {update.Left, update.Top}, WindowPaintOptions);
}

void TBaseVirtualTree::InvalidateColumn(TColumnIndex Column) {
    // Requests made inside an update block or before the window handle exists are dropped, not
    // remembered.
    if (FUpdateCount > 0 || !FHeader->Columns()->IsValidIndex(Column) || !HandleAllocated()) return;
    int left = 0, right = 0;
    FHeader->Columns()->ColumnBounds(Column, left, right);
    // Spans the full client height, so the column's strip below the last node is repainted too.
    FView->InvalidateRect(TRect{left, 0, right, FView->ClientHeight()});
}

// ---- The pipeline ------------------------------------------------------------------------

void TBaseVirtualTree::PaintTree(TCanvas* TargetCanvas, const TRect& Window, TPoint Target,
                                 TVTInternalPaintOptions PaintOptions) {
    // Walks the visible nodes from the one at Window.Top downwards and keeps line image,
    // indentation, button position and selection level up to date from node to node, rather than
    // computing them afresh for each line. A call made while tsPainting is set, for instance from
    // a paint event, returns at once.
    if (FStates.Contains(tsPainting) || Window.IsEmpty()) return;
    DoStateChange({tsPainting});
    // Set up right after the state is entered, so that tsPainting is cleared on every way out; if
    // it stayed set, later calls would all return at the check above.
    TScopeGuard leave([this] { DoStateChange({}, {tsPainting}); });
    DoBeforePaint(TargetCanvas);

    TBitmap lineBitmap;
    FLineBitmap = &lineBitmap;
    // Declared after lineBitmap and therefore run before that bitmap is destroyed; keep this
    // order.
    TScopeGuard forget([this] { FLineBitmap = nullptr; });
    TVTPaintInfo info;
    info.Canvas = lineBitmap.Canvas();
    // Text has to be measured and drawn at the target's resolution, not at the bitmap's default.
    info.Canvas->SetPixelsPerInch(TargetCanvas->PixelsPerInch());

    TVTPaintRun run;
    run.WindowOrgX = Window.Left;
    const TVTPaintOptions paint = FOptions->PaintOptions();
    const TVTSelectionOptions selection = FOptions->SelectionOptions();
    const bool focused = FView->Focused();
    run.UseSelectionRect = FStates.Contains(tsDrawSelPending) || FStates.Contains(tsDrawSelecting);
    if (run.UseSelectionRect) {
        run.SelectionRect = Normalized(FNewSelRect, FOffsetY, FOffsetX);
        // Tree coordinates: y relative to the window's top.
        OffsetRect(run.SelectionRect, 0, -Window.Top);
        run.UseSelectionRect = !run.SelectionRect.IsEmpty();
    }
    // At least the client width, so that lines of a narrow tree still reach the right edge of the
    // view.
    const int lineWidth = std::max(FView->ClientWidth(), RangeX());
    run.MaxWidth = lineWidth;
    run.Options = PaintOptions;
    // toHideSelection hides the selection only while the view lacks the focus,
    // toAlwaysHideSelection in both cases.
    if (paint.Contains(toAlwaysHideSelection) || (!focused && paint.Contains(toHideSelection)))
        run.Options.Exclude(poDrawSelection);
    if (paint.Contains(toHideFocusRect)) run.Options.Exclude(poDrawFocusRect);
    run.UseBackground = paint.Contains(toShowBackground) && FBackground && !FBackground->Empty() &&
                        PaintOptions.Contains(poBackground);
    run.ShowImages = FImages != nullptr;
    run.ShowStateImages = FStateImages != nullptr;
    run.ShowCheckImages = FCheckImages != nullptr && FOptions->MiscOptions().Contains(toCheckSupport);
    run.UseColumns = FHeader->HasColumns();
    run.MainColumn = GetMainColumn();
    (void)selection;

    int nodeTop = 0;
    // Also yields the node's top, which may lie above the window when the first line is partly
    // scrolled out.
    PVirtualNode node = GetNodeAt(0, Window.Top, false, nodeTop);
    // With no node at this position, the target top computed next equals Target.Y and the whole
    // window is left to PaintBelowNodes.
    if (!node) nodeTop = Window.Top;
    // With Target.Y 0, Window.Top 105 and a node starting at 100, this gives -5: the first line is
    // copied starting five pixels above the target.
    int targetTop = Target.Y + nodeTop - Window.Top;
    const int targetBottom = Target.Y + Window.Height();
    // Stays InvalidColumn until a line has gone through PaintLine; PaintBelowNodes gets it as its
    // starting column.
    TColumnIndex firstColumn = InvalidColumn;

    if (node) {
        TLineImage lineImage;
        // The line image has one entry per indentation level. The selection level is a running
        // count of selected nodes on the path to the current one, the node itself being added
        // inside the loop.
        int selectionLevel = ComputeLineImage(node, lineImage);
        int indentSize = int(lineImage.size());
        const int buttonWidth = FPlusBM ? FPlusBM->Width() : 9;
        // Centres the button in the last indentation step. For an indent of 18 and a button 9
        // wide, one level gives 18 + 5 - 18 = 5 and two levels give 23.
        int buttonX =
            int(indentSize * int64_t(FIndent) + (int(FIndent) - buttonWidth + 1) / 2 - int(FIndent));
        // Second step: from the window's top to the first line's top. With the window at 100 and
        // the line at 90, a band top of 30 becomes 40, which is 130 - 90.
        if (run.UseSelectionRect) OffsetRect(run.SelectionRect, 0, -(nodeTop - Window.Top));
        while (node && targetTop < targetBottom) {
            // Has to come before the node's states and height are read, as initialization may
            // change them.
            EnsureInitialized(node);
            if (node->States.Contains(vsSelected)) ++selectionLevel;
            const int height = int(GetNodeHeight(node));
            // With poSelectedOnly, a node is drawn if it or one of its ancestors is selected. A
            // node left out still advances the position by its height, so a gap remains in the
            // target.
            if (selectionLevel > 0 || !PaintOptions.Contains(poSelectedOnly)) {
                // Lines of equal height share the bitmap. It therefore still holds the previous
                // line until it is erased.
                if (lineBitmap.Height() != height || lineBitmap.Width() != Window.Width()) {
                    lineBitmap.SetSize(Window.Width(), height);
                    info.Canvas = lineBitmap.Canvas();
                }
                info.Canvas->ResetClip();
                // The origin moves by a difference, so the current one is taken back first;
                // otherwise the shifts would add up from line to line. Afterwards tree x
                // Window.Left falls on bitmap x 0.
                info.Canvas->MoveOrigin(-info.Canvas->Origin().X - Window.Left, -info.Canvas->Origin().Y);
                info.Node = node;
                // Only the parity of the position is kept, enough to align a pattern that repeats
                // every two pixels: a line starting at 41 gets 1, one at 40 gets 0.
                info.BrushOrigin = {Window.Left & 1, nodeTop & 1};
                TRect lineRect{0, 0, lineWidth, height};
                // A handler that reports the line as painted replaces erasing and cell painting
                // only. The after-paint event, drop mark, selection rectangle and the copy to the
                // target still follow.
                if (!DoBeforeItemPaint(info.Canvas, node, lineRect)) {
                    EraseLine(info, TRect{Window.Left, 0, Window.Right, height}, targetTop, run);
                    TColumnIndex first = NoColumn;
                    PaintLine(info, Window, lineWidth, lineImage, indentSize, buttonX, run);
                    // PaintLine puts the first visible column back into info.Column before it
                    // returns from its cell loop.
                    first = info.Column;
                    if (firstColumn == InvalidColumn) firstColumn = first;
                }
                // Removes any clipping left by the handler or the cells, so that the after-paint
                // event can draw across the whole line.
                info.Canvas->ResetClip();
                DoAfterItemPaint(info.Canvas, node, lineRect);
                if (node == FDropTargetNode && paint.Contains(toShowDropmark) &&
                    PaintOptions.Contains(poDrawDropMark))
                    DoPaintDropMark(info.Canvas, node, lineRect);
                if (run.UseSelectionRect)
                    PaintSelectionRectangle(info.Canvas, Window.Left, lineRect, run.SelectionRect);
                TargetCanvas->Draw(Target.X, targetTop, &lineBitmap);
            }
            targetTop += height;
            nodeTop += height;
            if (run.UseSelectionRect) OffsetRect(run.SelectionRect, 0, -height);
            if (targetTop >= targetBottom) break;

            PVirtualNode next = GetNextVisible(node);
            if (!next) break;
            // The next visible node is a child. The node's own entry changes from a connector to a
            // line running past its children if a sibling follows, or to nothing if none does;
            // then a level is added for the child.
            if (next->Parent == node) {
                if (!lineImage.empty()) lineImage.back() = GetNextVisibleSibling(node) ? ltTopDown : ltNone;
                lineImage.push_back(ltNone);
                ++indentSize;
                buttonX += int(FIndent);
            } else {
                // The next node is a sibling or lies further up, so this node's selection no
                // longer counts. Descending keeps the count, since children of a selected node
                // belong to the selection.
                if (node->States.Contains(vsSelected)) --selectionLevel;
                PVirtualNode walk = node;
                // Climbs until walk and next are siblings, dropping one level per step. Going from
                // a node at depth 3 to its parent's sibling at depth 2 takes one step; going to a
                // direct sibling takes none.
                while (walk->Parent != next->Parent && walk->Parent != FRoot) {
                    walk = walk->Parent;
                    if (!lineImage.empty()) lineImage.pop_back();
                    --indentSize;
                    buttonX -= int(FIndent);
                    if (walk->States.Contains(vsSelected)) --selectionLevel;
                }
            }
            // The last entry is the connector of the next node itself: a branch that runs on when
            // a visible sibling follows, a corner when it is the last one.
            if (!lineImage.empty() && FOptions->PaintOptions().Contains(toShowTreeLines))
                lineImage.back() = GetNextVisibleSibling(next) ? ltTopDownRight : ltTopRight;
            node = next;
        }
    }
    if (targetTop < targetBottom) {
        PaintBelowNodes(TargetCanvas, Window, Target, targetTop, firstColumn, run);
    }
    DoAfterPaint(TargetCanvas);
}

void TBaseVirtualTree::EraseLine(TVTPaintInfo& PaintInfo, const TRect& R, int TargetTop,
                                 const TVTPaintRun& Run) {
    // Fills the line before any cell is drawn. The before-erase event may change both the colour
    // and the action, but a changed colour counts only together with eaColor.
    TCanvas* canvas = PaintInfo.Canvas;
    TColor color = FColor;
    TItemEraseAction action = eaDefault;
    DoBeforeItemErase(canvas, PaintInfo.Node, R, color, action);
    switch (action) {
    case eaColor:
        canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
        canvas->Brush()->SetColor(color);
        canvas->FillRect(R);
        break;
    // Nothing is cleared here, so unless the handler has filled the line itself, pixels of the
    // previous line can show through the reused bitmap.
    case eaNone:
        break;
    case eaDefault: {
        const TVTPaintOptions paint = FOptions->PaintOptions();
        const bool fullRow = FOptions->SelectionOptions().Contains(toFullRowSelect);
        // A background image takes precedence over the full-row selection band; with both, the
        // band is not drawn here.
        if (Run.UseBackground) {
            // The line's place in the target goes along so that the image can run on across lines
            // instead of starting again in each.
            TPoint offset{-EffectiveOffsetX(), TargetTop};
            if (paint.Contains(toStaticBackground))
                DrawStaticBackground(FBackground.get(), canvas, offset, R);
            else
                DrawTiledBackground(FBackground.get(), canvas, offset, R);
        } else if (Run.Options.Contains(poDrawSelection) && fullRow &&
                   PaintInfo.Node->States.Contains(vsSelected) && !paint.Contains(toUseBlendedSelection)) {
            // The node colour goes in first because the selection shape may have rounded corners,
            // which would otherwise show old pixels.
            canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
            canvas->Brush()->SetColor(FColor);
            canvas->FillRect(R);
            TRect band = R;
            // Keeps the bottom pixel row free for the horizontal grid line.
            if (paint.Contains(toShowHorzGridLines)) band.Bottom -= 1;
            // With toPopupMode the selection keeps its focused colours although the view does not
            // have the focus.
            const bool active = FView->Focused() || paint.Contains(toPopupMode);
            canvas->Brush()->SetColor(active ? FColors->FocusedSelectionColor()
                                             : FColors->UnfocusedSelectionColor());
            canvas->Pen()->SetStyle(TPenStyle::psSolid);
            canvas->Pen()->SetColor(active ? FColors->FocusedSelectionBorderColor()
                                           : FColors->UnfocusedSelectionBorderColor());
            VTPrivate::PaintSelectionShape(canvas, band, FSelectionCurveRadius);
        } else {
            canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
            canvas->Brush()->SetColor(FColor);
            canvas->FillRect(R);
        }
        break;
    }
    }
    DoAfterItemErase(canvas, PaintInfo.Node, R);
}

void TBaseVirtualTree::PaintLine(TVTPaintInfo& PaintInfo, const TRect& Window, int LineWidth,
                                 const TLineImage& LineImage, int IndentSize, int ButtonX,
                                 const TVTPaintRun& Run) {
    // Goes through the visible columns from left to right, reusing PaintInfo for each cell. For a
    // cell it sets alignment and options, places the images, draws the grid lines while shrinking
    // the cell, and then paints background, tree parts, images and content in that order.
    TCanvas* canvas = PaintInfo.Canvas;
    PVirtualNode node = PaintInfo.Node;
    const int height = int(node->NodeHeight);
    const TVTPaintOptions paint = FOptions->PaintOptions();
    const TVTSelectionOptions selOptions = FOptions->SelectionOptions();
    TVirtualTreeColumns* columns = FHeader->Columns();
    int vAlign = 0, buttonTop = 0;
    ComputeVerticalAlignments(Run.ShowImages, Run.ShowStateImages, node, vAlign, buttonTop);

    // Without columns this is the only cell, and it spans the whole line.
    PaintInfo.CellRect = TRect{0, 0, LineWidth, height};
    TColumnPosition position = 0;
    TColumnIndex column = NoColumn;
    if (Run.UseColumns) {
        column = columns->FirstVisibleColumn();
        // With all columns hidden the line shows just what EraseLine left.
        if (column < 0) return;
        int left = 0, right = 0;
        columns->GetItem(column)->GetAbsoluteBounds(left, right);
        PaintInfo.CellRect = TRect{left, 0, right, height};
        position = columns->GetItem(column)->Position();
    }
    PaintInfo.Column = column;
    const TColumnIndex firstColumn = column;
    bool first = true;
    while (PaintInfo.CellRect.Left < Window.Right) {
        TVirtualTreeColumn* col = Run.UseColumns ? columns->GetItem(column) : nullptr;
        PaintInfo.Column = column;
        PaintInfo.Position = position;
        if (col) {
            PaintInfo.Alignment = col->Alignment();
            PaintInfo.BidiMode = col->BiDiMode();
        } else {
            PaintInfo.Alignment = FAlignment;
            PaintInfo.BidiMode = FBiDiMode;
        }
        first = false;
        TVTInternalPaintOptions cellOptions = Run.Options;
        // Without columns the focused node's single cell is the one being edited, whatever column
        // is focused.
        const bool editingHere = FStates.Contains(tsEditing) && node == FFocusedNode &&
                                 (column == FFocusedColumn || !Run.UseColumns);
        if (editingHere) cellOptions.Exclude(poDrawSelection);
        // The column colour is left out without columns, for columns that take the tree's colour,
        // and for selected nodes in full-row mode, where it would cover the band already drawn by
        // EraseLine.
        if (!Run.UseColumns ||
            (node->States.Contains(vsSelected) && selOptions.Contains(toFullRowSelect) &&
             cellOptions.Contains(poDrawSelection)) ||
            (col && col->Options().Contains(coParentColor)))
            cellOptions.Exclude(poColumnColor);
        PaintInfo.PaintOptions = cellOptions;
        if (PaintInfo.BidiMode != bdLeftToRight) PaintInfo.Alignment = Mirror(PaintInfo.Alignment);

        // Under poMainOnly the other columns are passed over; their bounds are still stepped
        // through to reach the main column.
        const bool skip = (col && !col->Options().Contains(coVisible)) ||
                          (Run.Options.Contains(poMainOnly) && column != Run.MainColumn);
        TColumnIndex next = NoColumn;
        if (!skip) {
            next = Run.UseColumns ? columns->NextVisibleColumn(column) : NoColumn;
            // Gets next by reference, so a descendant can change the cell's extent and also which
            // column follows it. That is why next is determined before the call and not looked up
            // again after painting.
            AdjustPaintCellRect(PaintInfo, next);
            // Cells that end left of the window are stepped over without being painted.
            if (PaintInfo.CellRect.Right > Window.Left) {
                const bool rtl = PaintInfo.BidiMode != bdLeftToRight;
                const bool isMain = column == Run.MainColumn || !Run.UseColumns;
                PaintInfo.NodeWidth = DoGetNodeWidth(node, column, canvas);
                PaintInfo.ContentRect = PaintInfo.CellRect;
                if (rtl)
                    PaintInfo.ContentRect.Right -= FMargin;
                else
                    PaintInfo.ContentRect.Left += FMargin;
                // PaintInfo still carries the previous cell's images; without this reset, the
                // index tests further down would paint them again.
                for (TVTImageInfo& image : PaintInfo.ImageInfo)
                    image = TVTImageInfo{};
                if (isMain && Run.ShowCheckImages) {
                    PaintInfo.ImageInfo[iiCheck].Index = GetCheckImage(node);
                    if (PaintInfo.ImageInfo[iiCheck].Index >= 0) {
                        PaintInfo.ImageInfo[iiCheck].Images = FCheckImages;
                        PlaceImage(PaintInfo, iiCheck, vAlign);
                    }
                }
                if (Run.ShowStateImages) {
                    GetImageIndex(PaintInfo, ikState, iiState, FStateImages);
                    if (PaintInfo.ImageInfo[iiState].Index >= 0) PlaceImage(PaintInfo, iiState, vAlign);
                }
                if (Run.ShowImages) {
                    GetImageIndex(PaintInfo, node->States.Contains(vsSelected) ? ikSelected : ikNormal,
                                  iiNormal, FImages);
                    if (PaintInfo.ImageInfo[iiNormal].Index >= 0) PlaceImage(PaintInfo, iiNormal, vAlign);
                }
                if (isMain) IndentCoordinates(PaintInfo, IndentSize);
                canvas->ResetClip();
                if (Run.UseColumns) canvas->IntersectClipRect(PaintInfo.CellRect);

                if (cellOptions.Contains(poGridLines) && paint.Contains(toShowHorzGridLines)) {
                    canvas->Font()->SetColor(FColors->GridLineColor());
                    // In lmBands mode the main column's line leaves out the indentation: two
                    // levels of 18 start it 36 pixels in, or end it that much earlier in
                    // right-to-left cells.
                    if (isMain && FLineMode == lmBands) {
                        const int indentWidth = IndentSize * int(FIndent);
                        if (rtl)
                            DrawDottedHLine(PaintInfo, PaintInfo.CellRect.Left,
                                            PaintInfo.CellRect.Right - indentWidth - 1,
                                            PaintInfo.CellRect.Bottom - 1);
                        else
                            DrawDottedHLine(PaintInfo, PaintInfo.CellRect.Left + indentWidth,
                                            PaintInfo.CellRect.Right - 1, PaintInfo.CellRect.Bottom - 1);
                    } else {
                        DrawDottedHLine(PaintInfo, PaintInfo.CellRect.Left, PaintInfo.CellRect.Right,
                                        PaintInfo.CellRect.Bottom - 1);
                    }
                    // Takes the grid line's row out of the cell, so that the background painted
                    // later does not cover it. In a cell from 0 to 20 the line is at 19 and the
                    // cell now ends at 19.
                    --PaintInfo.CellRect.Bottom;
                    --PaintInfo.ContentRect.Bottom;
                }
                // With hoAutoResize the last position gets no line: of four visible columns,
                // positions 0 to 2 have one and position 3 does not.
                if (Run.UseColumns && cellOptions.Contains(poGridLines) &&
                    paint.Contains(toShowVertGridLines) &&
                    (!FHeader->Options().Contains(hoAutoResize) ||
                     col->Position() < TColumnPosition(columns->GetVisibleColumns().size() - 1))) {
                    // An empty right-to-left cell gets no line, but it still gives up the pixel
                    // column.
                    if (!rtl || !ColumnIsEmpty(node, column)) {
                        canvas->Font()->SetColor(FColors->GridLineColor());
                        DrawDottedVLine(PaintInfo, PaintInfo.CellRect.Top, PaintInfo.CellRect.Bottom,
                                        PaintInfo.CellRect.Right - 1);
                    }
                    --PaintInfo.CellRect.Right;
                    --PaintInfo.ContentRect.Right;
                }
                // Must follow the grid lines, since it relies on the cell having been narrowed by
                // them.
                PrepareCellBackground(PaintInfo, Window.Left, Run.MaxWidth);
                if (isMain) {
                    if (paint.Contains(toShowTreeLines))
                        PaintTreeLines(PaintInfo, vAlign, IndentSize, LineImage);
                    // A node with children but none visible loses its button only when
                    // toAutoHideButtons is set.
                    if (paint.Contains(toShowButtons) && node->States.Contains(vsHasChildren) &&
                        (!node->States.Contains(vsNoVisibleChild) ||
                         !FOptions->AutoOptions().Contains(toAutoHideButtons)))
                        PaintNodeButton(canvas, node, PaintInfo.CellRect, ButtonX, buttonTop,
                                        PaintInfo.BidiMode);
                    if (PaintInfo.ImageInfo[iiCheck].Index >= 0) PaintCheckImage(PaintInfo);
                }
                if (PaintInfo.ImageInfo[iiState].Index >= 0) PaintImage(PaintInfo, iiState, false);
                if (PaintInfo.ImageInfo[iiNormal].Index >= 0) PaintImage(PaintInfo, iiNormal, true);
                // The content of the cell under edit is not drawn, while its images and the
                // after-cell event are kept.
                if (!editingHere) DoPaintNode(PaintInfo);
                DoAfterCellPaint(canvas, node, column, PaintInfo.CellRect);
            }
        }
        if (!Run.UseColumns) break;
        canvas->ResetClip();
        // A skipped column never reached the lookup above, so its successor is found here.
        if (skip) next = columns->NextVisibleColumn(column);
        if (PaintInfo.CellRect.Left >= Window.Right || next < 0) break;
        column = next;
        TVirtualTreeColumn* nextCol = columns->GetItem(column);
        position = nextCol->Position();
        int left = 0, right = 0;
        nextCol->GetAbsoluteBounds(left, right);
        // Starts from the column's full bounds again, which undoes the pixels given up to the
        // previous cell's grid lines.
        PaintInfo.CellRect = TRect{left, 0, right, height};
        PaintInfo.ContentRect = PaintInfo.CellRect;
    }
    // PaintTree reads this as the first column and passes it on to PaintBelowNodes.
    PaintInfo.Column = firstColumn;
    (void)first;
}

void TBaseVirtualTree::PaintBelowNodes(TCanvas* TargetCanvas, const TRect& Window, TPoint Target,
                                       int TargetTop, TColumnIndex FirstColumn, const TVTPaintRun& Run) {
    // Target position back to tree position: a target top of 80 with Target.Y 0 and Window.Top 100
    // gives 180.
    const int areaTop = TargetTop - Target.Y + Window.Top; // tree coordinates
    TRect area{Window.Left, areaTop, Window.Right, Window.Bottom};
    if (area.IsEmpty()) return;
    // One pixel larger each way because the plain fills below reach to Right + 1 and Bottom + 1;
    // the extra pixel is not copied.
    TBitmap bitmap(area.Width() + 1, area.Height() + 1);
    FLineBitmap = &bitmap;
    TCanvas* canvas = bitmap.Canvas();
    // Lets everything below draw in tree coordinates, with the area's corner at bitmap 0, 0.
    canvas->MoveOrigin(-area.Left, -area.Top);
    const TVTPaintOptions paint = FOptions->PaintOptions();
    // A handler that paints the background replaces all of the default fill; the selection
    // rectangle is still drawn on top.
    if (!DoPaintBackground(canvas, area)) {
        if (Run.UseBackground) {
            TPoint offset{-EffectiveOffsetX(), TargetTop - area.Top};
            if (paint.Contains(toStaticBackground))
                DrawStaticBackground(FBackground.get(), canvas, offset, area);
            else
                DrawTiledBackground(FBackground.get(), canvas, offset, area);
        } else if (Run.UseColumns) {
            TVirtualTreeColumns* columns = FHeader->Columns();
            TColumnIndex column = FirstColumn;
            // No line supplied a column, as in an empty tree, so take the first visible one that
            // reaches into the area.
            if (column < 0) {
                column = columns->FirstVisibleColumn();
                while (column >= 0) {
                    int l = 0, r = 0;
                    columns->GetItem(column)->GetAbsoluteBounds(l, r);
                    if (r > area.Left) break;
                    column = columns->NextVisibleColumn(column);
                }
            }
            // Column lines continue below the nodes only if toFullVertGridLines is set in addition
            // to the ordinary vertical lines.
            const bool fullGrid = Run.Options.Contains(poGridLines) && paint.Contains(toShowVertGridLines) &&
                                  paint.Contains(toFullVertGridLines);
            const bool autoResize = FHeader->Options().Contains(hoAutoResize);
            const TColumnIndex last = columns->LastVisibleColumn();
            // Tracks how far the columns have filled the area. Starting at the left edge makes the
            // remainder fill cover everything when no column is found.
            int right = area.Left;
            TVTPaintInfo info;
            info.Canvas = canvas;
            while (column >= 0) {
                TVirtualTreeColumn* col = columns->GetItem(column);
                int l = 0, r = 0;
                col->GetAbsoluteBounds(l, r);
                TRect cell{l, area.Top, r, area.Bottom};
                if (fullGrid && (!autoResize || column != last)) {
                    canvas->Font()->SetColor(FColors->GridLineColor());
                    DrawDottedVLine(info, cell.Top, cell.Bottom, cell.Right - 1);
                    // The cell gives up the line's pixel column, as the fill that follows would
                    // otherwise erase the line.
                    --cell.Right;
                }
                canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
                canvas->Brush()->SetColor(col->Options().Contains(coParentColor) ? FColor : col->Color());
                canvas->FillRect(cell);
                right = r;
                if (r >= area.Right) break;
                column = columns->NextVisibleColumn(column);
            }
            // The columns end before the area does, so the rest gets the tree's own colour.
            if (right < area.Right) {
                canvas->Brush()->SetColor(FColor);
                canvas->FillRect(TRect{right, area.Top, area.Right + 1, area.Bottom + 1});
            }
        } else {
            canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
            canvas->Brush()->SetColor(FColor);
            canvas->FillRect(TRect{area.Left, area.Top, area.Right + 1, area.Bottom + 1});
        }
    }
    if (Run.UseSelectionRect) {
        TRect sel = Run.SelectionRect;
        // The band arrives relative to the end of the last line; adding the area's top returns it
        // to tree coordinates, for example 40 + 180 = 220.
        OffsetRect(sel, 0, area.Top);
        PaintSelectionRectangle(canvas, Window.Left, area, sel);
    }
    canvas->ResetClip();
    TargetCanvas->DrawBitmapPart(
        TRect{Target.X, TargetTop, Target.X + area.Width(), TargetTop + area.Height()}, &bitmap,
        TRect{0, 0, area.Width(), area.Height()});
}

// ---- Hooks of descendants ----------------------------------------------------------------

void TBaseVirtualTree::DoPaintNode(TVTPaintInfo&) {}

// Empty by default: the cell keeps its column's bounds and next stays the following visible
// column.
void TBaseVirtualTree::AdjustPaintCellRect(TVTPaintInfo&, TColumnIndex&) {}

void TBaseVirtualTree::RedirectFontChangeEvent(TCanvas* Canvas) {
    // A set FOldFontChange doubles as the mark that redirection is active. A second call must not
    // save the redirected handler as the old one, or FontChanged would end up calling itself.
    if (FOldFontChange) return;
    FOldFontChange = Canvas->Font()->OnChange;
    // A font without a handler gets an empty one stored, so that the mark is set in this case too.
    if (!FOldFontChange) FOldFontChange = [](TObject*) {};
    Canvas->Font()->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
}

void TBaseVirtualTree::RestoreFontChangeEvent(TCanvas* Canvas) {
    // Does nothing without a preceding redirect. Pass the same canvas as there, because the saved
    // handler belongs to that canvas's font.
    if (!FOldFontChange) return;
    Canvas->Font()->OnChange = FOldFontChange;
    FOldFontChange = nullptr;
}

void TBaseVirtualTree::FontChanged(TObject* Sender) {
    // Only raises the flag; whoever evaluates it has to clear it. The handler that was replaced is
    // still called afterwards.
    FFontChanged = true;
    if (FOldFontChange) FOldFontChange(Sender);
}

// ---- Paint event dispatchers -------------------------------------------------------------

void TBaseVirtualTree::DoAdvancedHeaderDraw(THeaderPaintInfo& PaintInfo, THeaderPaintElements Elements) {
    // The header events pass the header object as sender, where the node events pass the tree.
    if (OnAdvancedHeaderDraw) OnAdvancedHeaderDraw(FHeader.get(), PaintInfo, Elements);
}

void TBaseVirtualTree::DoAfterCellPaint(TCanvas* Canvas, PVirtualNode Node, TColumnIndex Column,
                                        const TRect& R) {
    if (OnAfterCellPaint) OnAfterCellPaint(this, Canvas, Node, Column, R);
}

void TBaseVirtualTree::DoAfterItemErase(TCanvas* Canvas, PVirtualNode Node, const TRect& R) {
    if (OnAfterItemErase) OnAfterItemErase(this, Canvas, Node, R);
}

void TBaseVirtualTree::DoAfterItemPaint(TCanvas* Canvas, PVirtualNode Node, const TRect& R) {
    if (OnAfterItemPaint) OnAfterItemPaint(this, Canvas, Node, R);
}

void TBaseVirtualTree::DoAfterPaint(TCanvas* Canvas) {
    if (OnAfterPaint) OnAfterPaint(this, Canvas);
}

void TBaseVirtualTree::DoBeforeCellPaint(TCanvas* Canvas, PVirtualNode Node, TColumnIndex Column,
                                         const TRect& R) {
    if (OnBeforeCellPaint) OnBeforeCellPaint(this, Canvas, Node, Column, R);
}

void TBaseVirtualTree::DoBeforeItemErase(TCanvas* Canvas, PVirtualNode Node, const TRect& R, TColor& Color,
                                         TItemEraseAction& EraseAction) {
    // Colour and action go by reference; with no handler assigned, the caller's preset values stay
    // in force.
    if (OnBeforeItemErase) OnBeforeItemErase(this, Canvas, Node, R, Color, EraseAction);
}

bool TBaseVirtualTree::DoBeforeItemPaint(TCanvas* Canvas, PVirtualNode Node, const TRect& R) {
    // Stays false without a handler, which lets PaintTree erase and paint the line itself.
    bool custom = false;
    if (OnBeforeItemPaint) OnBeforeItemPaint(this, Canvas, Node, R, custom);
    return custom;
}

void TBaseVirtualTree::DoBeforePaint(TCanvas* Canvas) {
    if (OnBeforePaint) OnBeforePaint(this, Canvas);
}

void TBaseVirtualTree::DoGetCursor(TCursor& Cursor) {
    if (OnGetCursor) OnGetCursor(this, Cursor);
}

void TBaseVirtualTree::DoGetLineStyle(std::vector<uint16_t>& Bits) {
    if (OnGetLineStyle) OnGetLineStyle(this, Bits);
}

void TBaseVirtualTree::DoHeaderDraw(TCanvas* Canvas, TVirtualTreeColumn* Column, const TRect& R, bool Hover,
                                    bool Pressed, TVTDropMarkMode DropMark) {
    if (OnHeaderDraw) OnHeaderDraw(FHeader.get(), Canvas, Column, R, Hover, Pressed, DropMark);
}

void TBaseVirtualTree::DoHeaderDrawQueryElements(THeaderPaintInfo& PaintInfo,
                                                 THeaderPaintElements& Elements) {
    if (OnHeaderDrawQueryElements) OnHeaderDrawQueryElements(FHeader.get(), PaintInfo, Elements);
}

bool TBaseVirtualTree::DoPaintBackground(TCanvas* Canvas, const TRect& R) {
    // False unless a handler sets it, so PaintBelowNodes does its own fill by default.
    bool handled = false;
    if (OnPaintBackground) OnPaintBackground(this, Canvas, R, handled);
    return handled;
}
