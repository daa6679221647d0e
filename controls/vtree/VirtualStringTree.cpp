// The string tree: cell texts from the owner, their painting with
// shortening and static text, the width cache of the main column, cell
// spanning, hints and the default incremental search.
#include "controls/vtree/VirtualStringTree.h"

#include <algorithm>

#include "controls/vtree/VirtualTrees_p.h"
#include "platform/canvas/Graphics.h"
#include "platform/rtl/ScopeGuard.h"

// ---- Options -----------------------------------------------------------------------------

void TCustomStringTreeOptions::SetStringOptions(TVTStringOptions Value) {
    // Compared before the field is overwritten. Of the string options, this is the one whose
    // change repaints the tree here.
    const bool staticChanged = Value.Contains(toShowStaticText) != FStringOptions.Contains(toShowStaticText);
    FStringOptions = Value;
    TBaseVirtualTree* tree = Owner();
    if (staticChanged && tree && !(tree->ComponentState() & csLoading) && tree->View()->HandleAllocated())
        tree->View()->Invalidate();
}

void TCustomStringTreeOptions::AssignTo(TPersistent* Dest) {
    // A destination without string options still gets the inherited ones below.
    if (auto* d = dynamic_cast<TCustomStringTreeOptions*>(Dest)) d->SetStringOptions(FStringOptions);
    TCustomVirtualTreeOptions::AssignTo(Dest);
}

// ---- Construction ------------------------------------------------------------------------

TCustomVirtualStringTree::TCustomVirtualStringTree(TComponent* AOwner) : TBaseVirtualTree(AOwner) {
    ApplyClassFactories();
    // Reserves four bytes in every node for the cached width. This comes before TreeFontChanged,
    // which clears the cache through this offset.
    FInternalDataOffset = AllocateInternalDataArea(sizeof(uint32_t));
    TreeFontChanged();
}

TVirtualStringTree::TVirtualStringTree(TComponent* AOwner) : TCustomVirtualStringTree(AOwner) {
    // While the base constructor runs, virtual calls such as GetOptionsClass do not reach this
    // class yet, so the factories are applied again here.
    ApplyClassFactories();
}

TTreeOptionsClass TCustomVirtualStringTree::GetOptionsClass() const {
    return TTreeOptionsClass::Of<TCustomStringTreeOptions>();
}

// TreeOptions() of this class casts to TStringTreeOptions without a check, so the class named here
// must be that one or a descendant.
TTreeOptionsClass TVirtualStringTree::GetOptionsClass() const {
    return TTreeOptionsClass::Of<TStringTreeOptions>();
}

void TCustomVirtualStringTree::SetDefaultText(const WideString& Value) {
    if (Value == FDefaultText) return;
    FDefaultText = Value;
    if (!IsLoading() && HandleAllocated()) View()->Invalidate();
}

TCanvas* TCustomVirtualStringTree::MeasureCanvas() {
    TCanvas* canvas = Canvas();
    // This is the tree's own canvas, so its previous font is lost. Callers that need another font
    // assign it afterwards.
    canvas->Font()->Assign(Font());
    return canvas;
}

void TCustomVirtualStringTree::TreeFontChanged() {
    TCanvas* canvas = MeasureCanvas();
    FTextHeight = canvas->TextMetrics().tmHeight;
    FEllipsisWidth = canvas->TextWidth(WideString(u"..."));
    // The cached widths were measured in the old font.
    ClearWidthCache();
}

void TCustomVirtualStringTree::Dispatch(TMessage& Message) {
    TBaseVirtualTree::Dispatch(Message);
    if (Message.Msg == CM_FONTCHANGED) TreeFontChanged();
}

// ---- Texts -------------------------------------------------------------------------------

WideString TCustomVirtualStringTree::GetCellText(PVirtualNode Node, TColumnIndex Column) {
    const bool painting = TreeStates().Contains(tsPainting);
    // The stored text counts only during a paint and for one cell, the last one asked for. Moving
    // to another cell replaces it.
    if (painting && Node == FPaintTextNode && Column == FPaintTextColumn) return FPaintText;
    EnsureInitialized(Node);
    // The default text stands when there is no OnGetText or the handler leaves the text alone.
    WideString result = FDefaultText;
    DoGetText(Node, Column, ttNormal, result);
    if (painting) {
        FPaintTextNode = Node;
        FPaintTextColumn = Column;
        FPaintText = result;
    } else {
        // A request outside painting drops the stored cell, so a later paint asks the owner again.
        FPaintTextNode = nullptr;
    }
    return result;
}

void TCustomVirtualStringTree::SetCellText(PVirtualNode Node, TColumnIndex Column, const WideString& Value) {
    DoNewText(Node, Column, Value);
    // Besides repainting, this forgets the node's cached width and measured height, which belonged
    // to the old text.
    InvalidateNode(Node);
}

void TCustomVirtualStringTree::DoGetText(PVirtualNode Node, TColumnIndex Column, TVSTTextType TextType,
                                         WideString& Text) {
    if (OnGetText) OnGetText(this, Node, Column, TextType, Text);
}

void TCustomVirtualStringTree::DoNewText(PVirtualNode Node, TColumnIndex Column, const WideString& Text) {
    if (OnNewText) OnNewText(this, Node, Column, Text);
    if (UpdateCount() == 0) UpdateHorizontalScrollBar(true);
}

void TCustomVirtualStringTree::DoPaintText(PVirtualNode Node, TCanvas* Canvas, TColumnIndex Column,
                                           TVSTTextType TextType) {
    if (OnPaintText) OnPaintText(this, Canvas, Node, Column, TextType);
}

WideString TCustomVirtualStringTree::DoShortenString(TCanvas* Canvas, PVirtualNode Node, TColumnIndex Column,
                                                     const WideString& S, int Width, int EllipsisWidth) {
    bool done = false;
    WideString result;
    if (OnShortenString) OnShortenString(this, Canvas, Node, Column, S, Width, result, done);
    // A result from the handler counts only if it also set done; otherwise it is overwritten here.
    if (!done) result = ShortenText(Canvas, S, Width, EllipsisWidth);
    return result;
}

void TCustomVirtualStringTree::DrawCellText(TVTPaintInfo& PaintInfo, const WideString& Text, TRect R,
                                            unsigned DrawFormat) {
    DrawWideText(PaintInfo.Canvas, Text, false, DrawFormat, R);
}

int TCustomVirtualStringTree::MeasureCellText(TCanvas* Canvas, PVirtualNode, TColumnIndex,
                                              const WideString& Text) {
    return Canvas->TextWidth(Text);
}

int TCustomVirtualStringTree::CalculateTextWidth(TCanvas* Canvas, PVirtualNode Node, const WideString& Text,
                                                 TColumnIndex Column) {
    // Both side margins are part of the width, even for an empty text: with a margin of 4, a text
    // 50 wide gives 58 and an empty one 8.
    int result = 2 * TextMargin();
    if (!Text.empty()) {
        Canvas->Font()->Assign(Font());
        // The handler may change the font, so it runs before measuring; the width then matches
        // what will be drawn.
        DoPaintText(Node, Canvas, Column, ttNormal);
        result += MeasureCellText(Canvas, Node, Column, Text);
    }
    return result;
}

// ---- Widths ------------------------------------------------------------------------------

uint32_t* TCustomVirtualStringTree::WidthSlot(PVirtualNode Node) const {
    // The root gets no slot, so callers must test for null before using the result.
    if (!Node || Node == RootNode()) return nullptr;
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(Node) + FInternalDataOffset);
}

void TCustomVirtualStringTree::ClearWidthCache() {
    // The walk does not initialize nodes, so clearing the cache does not bring a large tree to
    // life.
    for (PVirtualNode node = GetFirstNoInit(); node; node = GetNextNoInit(node))
        *WidthSlot(node) = 0;
}

int TCustomVirtualStringTree::DoGetNodeWidth(PVirtualNode Node, TColumnIndex Column, TCanvas* Canvas) {
    // A multiline text wraps inside its column, so its width is the column's. Without columns
    // there is no such width and the text is measured.
    if (Column >= 0 && Node->States.Contains(vsMultiline))
        return Header()->Columns()->GetItem(Column)->Width();
    if (!Canvas) Canvas = MeasureCanvas();
    // The slot holds one width per node, that of the main column. Other columns are measured at
    // every call.
    if (Column != Header()->MainColumn())
        return CalculateTextWidth(Canvas, Node, GetCellText(Node, Column), Column);
    uint32_t* slot = WidthSlot(Node);
    // Zero means not measured yet. A text whose width really is 0 is simply measured again each
    // time.
    if (slot && *slot != 0) return int(*slot);
    const int width = CalculateTextWidth(Canvas, Node, GetCellText(Node, Column), Column);
    if (slot) *slot = uint32_t(std::max(width, 0));
    return width;
}

void TCustomVirtualStringTree::InvalidateNode(PVirtualNode Node) {
    TBaseVirtualTree::InvalidateNode(Node);
    if (uint32_t* slot = WidthSlot(Node)) {
        *slot = 0;
        // The height may depend on the text as well, so it has to be measured again.
        Node->States.Exclude(vsHeightMeasured);
    }
}

void TCustomVirtualStringTree::ReinitNode(PVirtualNode Node, bool Recursive) {
    TBaseVirtualTree::ReinitNode(Node, Recursive);
    // Initializing again may give the node another text.
    if (uint32_t* slot = WidthSlot(Node)) *slot = 0;
}

void TCustomVirtualStringTree::DoBeforePaint(TCanvas* Canvas) {
    // Cleared before and after a paint, so that neither an outdated text nor the address of a node
    // freed in between can match in GetCellText.
    FPaintTextNode = nullptr;
    TBaseVirtualTree::DoBeforePaint(Canvas);
}

void TCustomVirtualStringTree::DoAfterPaint(TCanvas* Canvas) {
    FPaintTextNode = nullptr;
    TBaseVirtualTree::DoAfterPaint(Canvas);
}

void TCustomVirtualStringTree::MainColumnChanged() {
    TBaseVirtualTree::MainColumnChanged();
    // The slots hold widths of the former main column.
    ClearWidthCache();
}

// ---- Cells -------------------------------------------------------------------------------

void TCustomVirtualStringTree::AdjustPaintCellRect(TVTPaintInfo& PaintInfo, TColumnIndex& NextNonEmpty) {
    TVirtualTreeColumns* columns = Header()->Columns();
    // Spanning extends the cell to the right, so it is limited to left-to-right cells; otherwise
    // the base class decides.
    if (TreeOptions()->AutoOptions().Contains(toAutoSpanColumns) && Header()->HasColumns() &&
        PaintInfo.BidiMode == bdLeftToRight) {
        NextNonEmpty = columns->NextVisibleColumn(PaintInfo.Column);
        // Takes in the empty columns that follow. A cell 100 wide before empty columns of 50 and
        // 30 grows to 180, and NextNonEmpty names the column after them, or is negative when none
        // is left.
        while (NextNonEmpty >= 0 && ColumnIsEmpty(PaintInfo.Node, NextNonEmpty) &&
               columns->GetItem(NextNonEmpty)->BiDiMode() == bdLeftToRight) {
            PaintInfo.CellRect.Right += columns->GetItem(NextNonEmpty)->Width();
            NextNonEmpty = columns->NextVisibleColumn(NextNonEmpty);
        }
        return;
    }
    TBaseVirtualTree::AdjustPaintCellRect(PaintInfo, NextNonEmpty);
}

bool TCustomVirtualStringTree::ColumnIsEmpty(PVirtualNode Node, TColumnIndex Column) {
    // A cell with text is never empty; for one without, the base class has the last word.
    if (!GetCellText(Node, Column).empty()) return false;
    return TBaseVirtualTree::ColumnIsEmpty(Node, Column);
}

void TCustomVirtualStringTree::GetCellTextInfo(PVirtualNode Node, TColumnIndex Column, TFont* Font, TRect& R,
                                               WideString& Text) {
    TBaseVirtualTree::GetCellTextInfo(Node, Column, Font, R, Text);
    TCanvas* canvas = MeasureCanvas();
    canvas->Font()->Assign(Font);
    // Cleared after the tree font and the caller's font are assigned, so that the flag tells
    // whether OnPaintText changed the font.
    FFontChanged = false;
    RedirectFontChangeEvent(canvas);
    {
        // The font event is put back even if the handler throws, and before the canvas is used
        // further.
        TScopeGuard restore([&] { RestoreFontChangeEvent(canvas); });
        DoPaintText(Node, canvas, Column, ttNormal);
    }
    int textHeight = FTextHeight;
    if (FFontChanged) {
        // The caller gets the handler's font, and the height below is taken from it instead of the
        // tree font.
        Font->Assign(canvas->Font());
        textHeight = canvas->TextMetrics().tmHeight;
    }
    Text = GetCellText(Node, Column);
    R = GetDisplayRect(Node, Column, true, !Node->States.Contains(vsMultiline));
    // The grid line takes the bottom pixel row of the cell.
    if (TreeOptions()->PaintOptions().Contains(toShowHorzGridLines)) R.Bottom -= 1;
    // Fits the rectangle to the text height around its middle: 18 high with a text of 24 moves
    // both edges out by 3. A smaller text gives a negative value and moves them in; an odd
    // difference leaves one pixel over.
    const int grow = (textHeight - R.Height()) / 2;
    R.Top -= grow;
    R.Bottom += grow;
}

int TCustomVirtualStringTree::ComputeNodeHeight(TCanvas* Canvas, PVirtualNode Node, TColumnIndex Column,
                                                WideString S) {
    if (S.empty()) S = GetCellText(Node, Column);
    if (!Canvas) Canvas = MeasureCanvas();
    // DT_CALCRECT makes the call below measure without drawing: r keeps the wrapping width and
    // receives the height.
    unsigned format = DT_NOPREFIX | DT_CALCRECT | DT_WORDBREAK;
    TVTPaintInfo info;
    info.Canvas = Canvas;
    info.Node = Node;
    info.Column = Column;
    info.BidiMode = Column < 0 ? BiDiMode() : Header()->Columns()->GetItem(Column)->BiDiMode();
    // Without columns the text may use the whole client area.
    const int width = Column < 0 ? View()->ClientWidth() : Header()->Columns()->GetItem(Column)->Width();
    info.CellRect = TRect{0, 0, width, 0};
    TColumnIndex next = NoColumn;
    // Applies spanning first, so a text that reaches over empty neighbours wraps at the wider
    // width.
    AdjustPaintCellRect(info, next);
    if (info.BidiMode != bdLeftToRight) format |= DT_RIGHT | DT_RTLREADING;
    TRect r = info.CellRect;
    DrawWideText(Canvas, S, false, format, r);
    return r.Height();
}

// ---- Painting ----------------------------------------------------------------------------

void TCustomVirtualStringTree::DoPaintNode(TVTPaintInfo& PaintInfo) {
    TCanvas* canvas = PaintInfo.Canvas;
    // PaintNormalText learns through this redirection whether OnPaintText changed the font.
    RedirectFontChangeEvent(canvas);
    TScopeGuard restore([&] { RestoreFontChangeEvent(canvas); });
    WideString text = GetCellText(PaintInfo.Node, PaintInfo.Column);
    if (!text.empty()) PaintNormalText(PaintInfo, text);
    // Static text stands beside the normal text on one line, so centred and multiline cells get
    // none.
    if (Alignment() != taCenter && !PaintInfo.Node->States.Contains(vsMultiline) &&
        StringTreeOptions()->StringOptions().Contains(toShowStaticText)) {
        WideString staticText;
        // Asked for directly, starting from an empty text: neither the default text nor the stored
        // cell text can appear as static text.
        DoGetText(PaintInfo.Node, PaintInfo.Column, ttStatic, staticText);
        if (!staticText.empty()) PaintStaticText(PaintInfo, staticText);
    }
}

void TCustomVirtualStringTree::PrepareTextFont(TVTPaintInfo& PaintInfo) {
    TCanvas* canvas = PaintInfo.Canvas;
    // Starts from the tree font each time, so changes made for the previous cell do not carry
    // over.
    canvas->Font()->Assign(Font());
    const TVTPaintOptions paint = TreeOptions()->PaintOptions();
    if (paint.Contains(toHotTrack) && PaintInfo.Node == HotNode()) {
        canvas->Font()->SetStyle(canvas->Font()->Style() | fsUnderline);
        canvas->Font()->SetColor(Colors()->HotColor());
    }
    // Runs after hot tracking, so a selected hot node keeps the underline but takes the highlight
    // colour. Without full-row selection only the focused column is affected.
    if (PaintInfo.PaintOptions.Contains(poDrawSelection) &&
        (PaintInfo.Column == FocusedColumn() ||
         TreeOptions()->SelectionOptions().Contains(toFullRowSelect))) {
        if (PaintInfo.Node == DropTargetNode()) {
            // A drop target is highlighted when the drop goes onto the node itself; with a drop
            // above or below it, only if it is also selected.
            if (LastDropMode() == dmOnNode || PaintInfo.Node->States.Contains(vsSelected))
                canvas->Font()->SetColor(clHighlightText);
        } else if (PaintInfo.Node->States.Contains(vsSelected)) {
            // A selected node in an unfocused tree keeps its ordinary text colour, except in
            // pop-up mode.
            if (View()->Focused() || paint.Contains(toPopupMode)) canvas->Font()->SetColor(clHighlightText);
        }
    }
}

void TCustomVirtualStringTree::PaintNormalText(TVTPaintInfo& PaintInfo, const WideString& Text) {
    PrepareTextFont(PaintInfo);
    TCanvas* canvas = PaintInfo.Canvas;
    TRect r = PaintInfo.ContentRect;
    r.Left += TextMargin();
    r.Right -= TextMargin();
    const bool rtl = PaintInfo.BidiMode != bdLeftToRight;
    const unsigned alignFlag = PaintInfo.Alignment == taRightJustify ? DT_RIGHT
                               : PaintInfo.Alignment == taCenter     ? DT_CENTER
                                                                     : DT_LEFT;
    const bool disabled = PaintInfo.Node->States.Contains(vsDisabled) || !Enabled();
    unsigned format = 0;
    WideString text = Text;
    if (PaintInfo.Node->States.Contains(vsMultiline)) {
        DoPaintText(PaintInfo.Node, canvas, PaintInfo.Column, ttNormal);
        // Set after the handler has run, so the disabled colour wins over the handler's.
        if (disabled) canvas->Font()->SetColor(Colors()->DisabledColor());
        format = alignFlag | DT_NOPREFIX | DT_WORDBREAK | DT_END_ELLIPSIS | DT_EDITCONTROL;
        if (rtl) format |= DT_RTLREADING;
    } else {
        // Cleared after PrepareTextFont, whose own font changes must not count as the handler's.
        FFontChanged = false;
        int ellipsis = FEllipsisWidth;
        DoPaintText(PaintInfo.Node, canvas, PaintInfo.Column, ttNormal);
        if (FFontChanged) {
            // The stored ellipsis width belongs to the tree font, so 0 is passed in its place.
            ellipsis = 0;
            // The width is measured again in the handler's font. It is kept in PaintInfo because
            // PaintStaticText places its text by it.
            PaintInfo.NodeWidth = 2 * TextMargin() + canvas->TextWidth(Text);
        }
        if (disabled) canvas->Font()->SetColor(Colors()->DisabledColor());
        format = DT_NOPREFIX | DT_VCENTER | DT_SINGLELINE;
        if (rtl) format |= DT_RTLREADING;
        // Without columns the text is not shortened, whatever its width.
        if (PaintInfo.Column < 0) {
            format |= alignFlag;
        } else if (r.Width() < PaintInfo.NodeWidth - 2 * TextMargin()) {
            // NodeWidth includes the margins. With a margin of 4, content 100 wide leaves 92; a
            // NodeWidth of 120 means 112 of text, so it is shortened to 92.
            text = DoShortenString(canvas, PaintInfo.Node, PaintInfo.Column, Text, r.Width(), ellipsis);
            // A shortened text fills the space, so centring is dropped and it starts at the left.
            if (PaintInfo.Alignment == taRightJustify) format |= DT_RIGHT;
        } else {
            format |= alignFlag;
        }
    }
    DrawCellText(PaintInfo, text, r, format);
}

void TCustomVirtualStringTree::PaintStaticText(TVTPaintInfo& PaintInfo, const WideString& Text) {
    TCanvas* canvas = PaintInfo.Canvas;
    canvas->Font()->Assign(Font());
    const TVTPaintOptions paint = TreeOptions()->PaintOptions();
    // Static text takes the highlight colour only with full-row selection; otherwise the selection
    // belongs to the normal text. Hot tracking is not applied here.
    if (TreeOptions()->SelectionOptions().Contains(toFullRowSelect)) {
        if (PaintInfo.Node == DropTargetNode()) {
            if (LastDropMode() == dmOnNode || PaintInfo.Node->States.Contains(vsSelected))
                canvas->Font()->SetColor(clHighlightText);
        } else if (PaintInfo.Node->States.Contains(vsSelected) &&
                   (View()->Focused() || paint.Contains(toPopupMode))) {
            canvas->Font()->SetColor(clHighlightText);
        }
    }
    const unsigned format = DT_NOPREFIX | DT_VCENTER | DT_SINGLELINE;
    DoPaintText(PaintInfo.Node, canvas, PaintInfo.Column, ttStatic);
    if (PaintInfo.Node->States.Contains(vsDisabled) || !Enabled())
        canvas->Font()->SetColor(Colors()->DisabledColor());
    TRect r = PaintInfo.ContentRect;
    // Keeps clear of the normal text, on its left when that is right-aligned, else on its right.
    // With a NodeWidth of 58 and a margin of 4, left-aligned static text starts 62 from the
    // content's left edge.
    if (PaintInfo.Alignment == taRightJustify)
        r.Right -= PaintInfo.NodeWidth + TextMargin();
    else
        r.Left += PaintInfo.NodeWidth + TextMargin();
    DrawCellText(PaintInfo, Text, r, format);
}

// ---- Hints and search --------------------------------------------------------------------

WideString TCustomVirtualStringTree::DoGetNodeHint(PVirtualNode Node, TColumnIndex Column,
                                                   TVTTooltipLineBreakStyle& LineBreakStyle) {
    WideString result = TBaseVirtualTree::DoGetNodeHint(Node, Column, LineBreakStyle);
    // The handler receives the base class's hint and may keep or replace it.
    if (OnGetHint) OnGetHint(this, Node, Column, LineBreakStyle, result);
    return result;
}

WideString TCustomVirtualStringTree::DoGetNodeTooltip(PVirtualNode Node, TColumnIndex Column,
                                                      TVTTooltipLineBreakStyle& LineBreakStyle) {
    WideString result = TBaseVirtualTree::DoGetNodeTooltip(Node, Column, LineBreakStyle);
    // Hints and tooltips share this event. Without a handler the tooltip is the full cell text,
    // which helps where the cell shows it shortened.
    if (OnGetHint)
        OnGetHint(this, Node, Column, LineBreakStyle, result);
    else
        result = GetCellText(Node, Column);
    return result;
}

int TCustomVirtualStringTree::DoIncrementalSearch(PVirtualNode Node, const WideString& Text) {
    if (OnIncrementalSearch) {
        // A handler that leaves the result alone reports a match, since 0 means equal.
        int result = 0;
        OnIncrementalSearch(this, Node, Text, result);
        return result;
    }
    const WideString cell = GetCellText(Node, FocusedColumn());
    // Compares the beginning of the cell, case included: "No" matches "Node", "no" does not. An
    // empty search text matches every cell, and a cell shorter than the search text never matches.
    return cell.compare(0, Text.size(), Text) == 0 ? 0 : 1;
}
