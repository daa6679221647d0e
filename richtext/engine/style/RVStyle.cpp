// The style sheet component: its collections and default styles, the
// drawing entry points with their events, hover sensitivity and tab stops.
#include "richtext/engine/style/RVStyle.h"

#include "richtext/engine/style/RVStyleTemplates.h"

// Owns the collections of text, paragraph and list styles and of style templates, fills the first
// two with defaults, and draws with them. The drawing methods mostly follow one path: an event
// handler, if set, is called first and may clear doDefault, and otherwise the style found by its
// number does the work. ItemNo, OffsetInItem and RVData carry details to handlers whose arguments
// lack them. Hover queries and the search for the next tab stop complete it. The collections have
// to be created before the reset methods run, since those add items to them.
TRVStyle::TRVStyle(TComponent* AOwner) : TComponent(AOwner) {
    CreateCollections();
    ResetParaStyles();
    ResetTextStyles();
}

TRVStyle::~TRVStyle() = default;

void TRVStyle::Loaded() {
    FStyleTemplates->UpdateParentReferences();
}

void TRVStyle::CreateCollections() {
    // The factories ask the style sheet each time, so a derived style sheet
    // makes its own classes once it is constructed.
    FTextStyles = std::make_unique<TFontInfos>(
        this, [this](TCollection* C) -> TCollectionItem* { return NewTextStyleClass(C); });
    FParaStyles = std::make_unique<TParaInfos>(
        this, [this](TCollection* C) -> TCollectionItem* { return NewParaStyleClass(C); });
    FListStyles = std::make_unique<TRVListInfos>(
        this, [this](TCollection* C) -> TCollectionItem* { return NewListStyleClass(C); });
    FStyleTemplates = std::make_unique<TRVStyleTemplateCollection>(this);
}

namespace {

// Assigning a collection to itself has to stop here, since Clear would empty the source before it
// is read. New items come from the target's own factory, so they get this style sheet's classes
// whatever the source's are. Pointers to the target's former items are no longer valid afterwards.
template <class Infos> void AssignInfos(Infos& Target, Infos& Source) {
    if (&Target == &Source) return;
    Target.Clear();
    for (int i = 0; i < Source.Count(); ++i)
        Target.Add()->Assign(Source.Items(i));
}

} // namespace

void TRVStyle::SetTextStyles(TFontInfos& Value) {
    AssignInfos(*FTextStyles, Value);
}

void TRVStyle::SetParaStyles(TParaInfos& Value) {
    AssignInfos(*FParaStyles, Value);
}

void TRVStyle::SetListStyles(TRVListInfos& Value) {
    AssignInfos(*FListStyles, Value);
}

void TRVStyle::SetStyleTemplates(TRVStyleTemplateCollection& Value) {
    FStyleTemplates->AssignTemplates(Value, false);
}

// Leaves two styles: 0 with the defaults of its class and 1 centered. Paragraphs refer to styles
// by index, so this order matters.
void TRVStyle::ResetParaStyles() {
    FParaStyles->Clear();
    FParaStyles->Add();
    TParaInfo* centered = FParaStyles->Add();
    centered->StyleName = "Centered";
    centered->Alignment = rvaCenter;
}

// Leaves six styles, numbered 0 to 5 in the order of the table; 4 and 5 are the jumps.
void TRVStyle::ResetTextStyles() {
    FTextStyles->Clear();
    struct TDefault {
        const char* Name;
        TFontStyles Style;
        TColor Color;
        bool Jump;
    } defaults[] = {
        {"Normal text", 0, clWindowText, false}, {"Heading", fsBold, clBlue, false},
        {"Subheading", fsBold, clNavy, false},   {"Keywords", fsItalic, clMaroon, false},
        {"Jump 1", fsUnderline, clGreen, true},  {"Jump 2", fsUnderline, clGreen, true},
    };
    for (const TDefault& d : defaults) {
        TFontInfo* style = FTextStyles->Add();
        style->StyleName = d.Name;
        style->Style = d.Style;
        style->Color = d.Color;
        if (d.Jump) {
            style->Jump = true;
            // The cursor is taken as it stands now; a later change of the sheet's JumpCursor does
            // not reach these styles.
            style->JumpCursor = JumpCursor;
        }
    }
}

void TRVStyle::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // List levels point to image lists they do not own, so a list that is being removed has to be
    // dropped from them or they would keep a dangling pointer. The test covers a notice that comes
    // while there is no list collection.
    if (Operation == TOperation::opRemove && FListStyles) FListStyles->RemoveImageList(AComponent);
}

// ---------------------------------------------------------------- drawing entry points

void TRVStyle::ApplyStyle(TCanvas& Canvas, int StyleNo, TRVBiDiMode DefBiDiMode, bool UseResolutionOverride,
                          const int* SubSuperHeight, bool IgnoreSubSuperScript) {
    // A handler that leaves doDefault true adds to the standard setup, which then runs after it
    // and may override what it set on the canvas.
    bool doDefault = true;
    if (OnApplyStyle) OnApplyStyle(this, Canvas, StyleNo, doDefault);
    if (doDefault)
        FTextStyles->GetItem(StyleNo)->ApplyToCanvas(Canvas, DefBiDiMode, UseResolutionOverride,
                                                     SubSuperHeight, IgnoreSubSuperScript);
}

void TRVStyle::ApplyStyleColor(TCanvas& Canvas, int StyleNo, TRVTextDrawStates DrawState, bool Printing,
                               TRVColorMode ColorMode) {
    bool doDefault = true;
    if (OnApplyStyleColor) OnApplyStyleColor(this, Canvas, StyleNo, DrawState, doDefault);
    if (doDefault) FTextStyles->GetItem(StyleNo)->ApplyColor(Canvas, *this, DrawState, Printing, ColorMode);
}

void TRVStyle::DrawStyleText(const AnsiString& S, TRVItemOptions ItemOptions, TCanvas& Canvas, int AItemNo,
                             int AOffsetInItem, int StyleNo, TPersistent* ARVData, int SpaceBefore, int Left,
                             int Top, int Width, int Height, TRVTextDrawStates DrawState, bool Printing,
                             bool PreviewCorrection, TRVColorMode ColorMode, TRVBiDiMode DefBiDiMode) {
    bool doDefault = true;
    if (OnDrawStyleText) {
        // These fields are set only for a handler and are not cleared afterwards, so they are
        // meaningful only while the event runs.
        ItemNo = AItemNo;
        OffsetInItem = AOffsetInItem;
        RVData = ARVData;
        OnDrawStyleText(this, S, Canvas, StyleNo, SpaceBefore, Left, Top, Width, Height, DrawState,
                        doDefault);
    }
    if (doDefault)
        FTextStyles->GetItem(StyleNo)->Draw(S, ItemOptions, Canvas, StyleNo, SpaceBefore, Left, Top, Width,
                                            Height, *this, DrawState, Printing, PreviewCorrection, ColorMode,
                                            DefBiDiMode);
}

// A style reacts to hovering if its color, background, underline color or effects would change.
// GetHoverColor already falls back to the sheet's HoverColor, so setting that one makes sensitive
// even the styles without a hover color of their own.
bool TRVStyle::GetHoverSensitive(int StyleNo) {
    TFontInfo* style = FTextStyles->GetItem(StyleNo);
    bool sensitive = GetHoverColor(StyleNo) != clNone || style->HoverBackColor != style->BackColor ||
                     style->HoverUnderlineColor != clNone || style->HoverEffects != 0;
    // The handler comes last and gets the computed answer, which it can overturn either way.
    if (OnStyleHoverSensitive) OnStyleHoverSensitive(this, StyleNo, sensitive);
    return sensitive;
}

void TRVStyle::DrawTextBack(TCanvas& Canvas, int AItemNo, int StyleNo, TPersistent* ARVData, int Left,
                            int Top, int Width, int Height, TRVTextDrawStates DrawState) {
    // There is no standard drawing here, so without a handler nothing happens, and what the
    // handler leaves in doDefault is not used.
    if (!OnDrawTextBack) return;
    ItemNo = AItemNo;
    RVData = ARVData;
    bool doDefault = true;
    OnDrawTextBack(this, Canvas, StyleNo, Left, Top, Width, Height, DrawState, doDefault);
}

void TRVStyle::DrawCheckpoint(TCanvas& Canvas, int X, int Y, int AreaLeft, int Width, TPersistent* ARVData,
                              int AItemNo, int XShift, bool RaiseEvent, TObject* Control) {
    // Set even without a handler, unlike in DrawStyleText.
    RVData = ARVData;
    ItemNo = AItemNo;
    bool doDefault = true;
    if (OnDrawCheckpoint)
        OnDrawCheckpoint(this, Canvas, X, Y, AItemNo, XShift, RaiseEvent, Control, doDefault);
    if (!doDefault) return;
    TPen& pen = *Canvas.Pen();
    pen.SetWidth(1);
    pen.SetColor(RaiseEvent ? CheckpointEvColor : CheckpointColor);
    pen.SetStyle(TPenStyle::psSolid);
    // A clear brush keeps the circle hollow, so what lies beneath it still shows.
    Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    // An item number of -1 gives the dotted line alone, without the circle.
    if (AItemNo != -1) Canvas.Ellipse(X - 2, Y - 2, X + 2, Y + 2);
    pen.SetStyle(TPenStyle::psDot);
    // The line is moved left by XShift, while the circle uses X as given. With AreaLeft 10, Width
    // 300 and XShift 40 it runs from -30 to 270.
    Canvas.MoveTo(AreaLeft - XShift, Y);
    Canvas.LineTo(AreaLeft + Width - XShift, Y);
    // The pen goes back to solid, so that later drawing on this canvas does not come out dotted.
    pen.SetStyle(TPenStyle::psSolid);
    Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
}

void TRVStyle::DrawPageBreak(TCanvas& Canvas, int Y, int XShift, TRVPageBreakType PageBreakType,
                             TObject* Control, TPersistent* ARVData, int AItemNo, int Width) {
    RVData = ARVData;
    ItemNo = AItemNo;
    bool doDefault = true;
    if (OnDrawPageBreak) OnDrawPageBreak(this, Canvas, Y, XShift, PageBreakType, Control, doDefault);
    if (!doDefault) return;
    TPen& pen = *Canvas.Pen();
    pen.SetWidth(1);
    pen.SetStyle(TPenStyle::psSolid);
    pen.SetColor(PageBreakType == rvpbPageBreak ? PageBreakColor : SoftPageBreakColor);
    int right = Width - XShift;
    Canvas.MoveTo(-XShift, Y);
    // The line stops 8 short of the right edge, where the folded corner begins.
    Canvas.LineTo(right - 8, Y);
    // The folded corner: a right triangle filled row by row, then outlined.
    TBrush& brush = *Canvas.Brush();
    brush.SetStyle(TBrushStyle::bsSolid);
    brush.SetColor(clWindow);
    // Row r is r pixels wide, as FillRect leaves out the right and bottom edges. With right at
    // 200, row 3 covers 192 to 194. The outline comes after the fill so that its lines are not
    // painted over.
    for (int r = 1; r < 8; ++r)
        Canvas.FillRect(Rect(right - 8, Y + r, right - 8 + r, Y + r + 1));
    Canvas.MoveTo(right - 8, Y);
    Canvas.LineTo(right, Y + 8);
    Canvas.LineTo(right - 8, Y + 8);
    Canvas.LineTo(right - 8, Y);
    brush.SetStyle(TBrushStyle::bsClear);
}

void TRVStyle::DrawParaBack(TCanvas& Canvas, int ParaNo, const TRect& ARect, bool, TRVColorMode ColorMode) {
    // The handler and the standard drawing both work on this copy, so the caller's rectangle stays
    // as it was.
    TRect rect = ARect;
    bool doDefault = true;
    if (OnDrawParaBack) OnDrawParaBack(this, Canvas, ParaNo, rect, doDefault);
    if (doDefault) FParaStyles->GetItem(ParaNo)->Background().Draw(rect, Canvas, ColorMode);
}

TColor TRVStyle::GetHoverColor(int StyleNo) {
    return GetHoverColorByColor(FTextStyles->GetItem(StyleNo)->HoverColor);
}

unsigned TRVStyle::GetStyleCodePage(int StyleNo) {
    return FTextStyles->GetItem(StyleNo)->GetCodePage(DefCodePage);
}

// clNone in a style means that it has no hover color of its own. The result is still clNone when
// the sheet has none either.
TColor TRVStyle::GetHoverColorByColor(TColor AColor) const {
    return AColor == clNone ? HoverColor : AColor;
}

// Finds where a tab typed at X leads, in device units, with the leader and alignment of that stop.
// LeftIndent and RightIndent are compared with scaled tab positions as they come, so they must
// already be in device units.
void TRVStyle::GetNextTab(int ParaNo, int X, const TRVScreenDeviceResolution& Resolution, int& Position,
                          AnsiString& Leader, TRVTabAlign& Align, TRVBiDiMode BiDiMode, int LeftIndent,
                          int RightIndent) {
    TParaInfo* para = FParaStyles->GetItem(ParaNo);
    // If the paragraph leaves the direction unspecified too, the tab is handled as left to right.
    if (BiDiMode == rvbdUnspecified) BiDiMode = para->BiDiMode;
    int margin = Resolution.DeviceLeftMargin;
    int x = X - margin;
    int limit = LeftIndent;
    bool rightToLeft = BiDiMode == rvbdRightToLeft;
    if (rightToLeft) {
        // Right-to-left positions are measured with the indents exchanged, and the last line
        // undoes this. With no margin, indents of 20 left and 50 right and X at 30, x becomes 60;
        // a tab at 100 then gives 20 + 100 - 50 = 70.
        x += RightIndent - LeftIndent;
        limit = RightIndent;
    }
    Leader.clear();
    Align = rvtaLeft;
    bool found = false;
    const TRVTabInfos& tabs = para->Tabs();
    int lastTab = 0;
    // The first stop beyond x ends the search, so the nearest one is found only if the tabs are in
    // ascending order.
    for (int i = 0; i < tabs.Count() && !found; ++i) {
        int p = ScaleXToDevice(tabs.GetItem(i)->Position(), Resolution);
        lastTab = p;
        // The indent acts as a stop of its own when it lies between x and the next tab: with x 5,
        // indent 20 and a tab at 48, the result is 20, left-aligned and without a leader. A tab
        // exactly at the indent wins over it and brings its own alignment and leader.
        if (x < limit && limit < p) {
            Position = limit + margin;
            found = true;
        } else if (x < p) {
            Position = p + margin;
            Align = tabs.GetItem(i)->Align;
            Leader = tabs.GetItem(i)->Leader;
            found = true;
        }
    }
    if (!found) {
        if (x >= limit || (tabs.Count() > 0 && lastTab >= limit)) {
            // A width of 0 or less acts as 1, and so does a device scale
            // that would round it to nothing.
            int d = std::max(ScaleXToDevice(std::max(DefTabWidth, 1), Resolution), 1);
            // Gives the next multiple of d strictly beyond x: with d 48, both 96 and 100 lead to
            // 144, so a tab typed on a stop still advances. The 64-bit sum cannot overflow for a
            // large x.
            Position = int(int64_t(d) * ((int64_t(x) + d) / d)) + margin;
        } else {
            // Text before the indent with no tab beyond it goes to the indent first, not to a
            // default stop.
            Position = limit + margin;
        }
    }
    if (rightToLeft) Position = LeftIndent + Position - RightIndent;
}
