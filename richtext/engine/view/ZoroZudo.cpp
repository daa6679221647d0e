// The viewer's life, settings, document operations, painting and saving.
#include "richtext/engine/view/ZoroZudo.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/gui/Cursors.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/engine/document/RVBack.h"
#include "richtext/engine/document/RVDocParams.h"
#include "richtext/engine/formats/RVSaveFile.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/engine/view/ZoroZudo_p.h"

// ---------------------------------------------------------------- the host

bool TRVViewerHost::FocusNextControl(bool Backward) {
    // A viewer that is not on a form searches among the controls of its parent instead.
    TWinControl* root = GetParentForm(&FViewer);
    if (!root) root = FViewer.Parent();
    if (!root) return false;
    std::vector<TWinControl*> list = root->TabOrderList();
    if (list.empty()) return false;
    int start = -1;
    for (int i = 0; i < int(list.size()); ++i)
        if (list[size_t(i)] == &FViewer) start = i;
    const int n = int(list.size());
    // When the viewer is not in the list, the start is chosen so that the first step lands on an
    // end. With n = 5, forward starts at 4 and steps to 0, and backward starts at 0 and steps to
    // 4.
    if (start < 0) start = Backward ? 0 : n - 1;
    // A step back is written as adding n - 1, which keeps the remainder from going negative: with
    // n = 4, going back from 0 gives (0 + 3) % 4 = 3. One full round without a taker ends the
    // loop.
    for (int i = (start + (Backward ? n - 1 : 1)) % n; i != start; i = (i + (Backward ? n - 1 : 1)) % n) {
        TWinControl* c = list[size_t(i)];
        // GetTabOrderList can put the viewer in the list several times, and its hosted controls
        // are there too. Both are passed over, because the focus has to leave the viewer.
        if (c == &FViewer || FViewer.ContainsControl(c)) continue;
        if (c->CanFocus() && c->TabStop()) {
            c->SetFocus();
            return true;
        }
    }
    return false;
}

std::optional<bool> TRVViewerHost::OnSameForm(TObject* Control) const {
    auto* other = dynamic_cast<TControl*>(Control);
    TCustomForm* mine = GetParentForm(&FViewer);
    TCustomForm* theirs = other ? GetParentForm(other) : nullptr;
    // No value means the question has no answer: the object is null or not a control, or one of
    // the two is on no form. Callers must keep that apart from false.
    if (!mine || !theirs) return std::nullopt;
    return mine == theirs;
}

void TRVViewerHost::ShowHint(const AnsiString& Text) {
    FViewer.SetHint(Text);
    if (!Application) return;
    if (Text.empty())
        Application->CancelHint();
    else
        Application->ActivateHint(Mouse.CursorPos());
}

void TRVViewerHost::SetTimer(unsigned Id, unsigned Milliseconds) {
    // Without a window handle the request is dropped, not kept for later.
    if (!FViewer.HandleAllocated()) return;
    std::unique_ptr<TTimer>& timer = FTimers[Id];
    if (!timer) {
        timer = std::make_unique<TTimer>(nullptr);
        // The callback outlives this call, so it captures the viewer's address and the id by
        // value.
        TCustomZoroZudo* viewer = &FViewer;
        timer->OnTimer = [viewer, Id](TObject*) { viewer->WMTimer(Id); };
    }
    // Switching the timer off and on starts the wait anew, so a repeated call for the same id puts
    // the tick off. An interval of 0 is raised to 1.
    timer->SetEnabled(false);
    timer->SetInterval(std::max(1u, Milliseconds));
    timer->SetEnabled(true);
}

void TRVViewerHost::KillTimer(unsigned Id) {
    // The lookup uses find because indexing would add an empty entry for an unknown id. The timer
    // is only switched off and stays for reuse, so a tick may kill its own timer without
    // destroying the callback that is running.
    auto it = FTimers.find(Id);
    if (it != FTimers.end() && it->second) it->second->SetEnabled(false);
}

// ---------------------------------------------------------------- life

namespace {

// The cursors a table shows over its left edge (a row selects) and its top
// edge (a column selects): a black arrow pointing right, or down, with its
// tip as the hot spot. Made once, for the screen's cursor ids the tables use.
constexpr TCursor crRVTableRowSelect = 104;
constexpr TCursor crRVTableColSelect = 105;

HCURSOR MakeSelectArrow(bool Down) {
    constexpr int size = 16;
    TBitmap image(size, size);
    // White is the see-through colour, so only the black strokes of the arrow show.
    image.Transparent = true;
    image.TransparentMode = TTransparentMode::tmFixed;
    image.TransparentColorValue = clWhite;
    TCanvas* c = image.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect({0, 0, size, size});
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetWidth(1);
    // The shaft, then the head narrowing to the tip at the middle of the edge.
    for (int k = 0; k < 3; ++k) {
        // The three shaft lines lie at 7, 8 and 9. Each runs from 0 up to but not including 12, so
        // its end disappears under the head.
        int a = size / 2 - 1 + k;
        if (Down) {
            c->MoveTo(a, 0);
            c->LineTo(a, size - 4);
        } else {
            c->MoveTo(0, a);
            c->LineTo(size - 4, a);
        }
    }
    for (int k = 0; k < 6; ++k) {
        // Each step moves one pixel towards the tip and trims one from both ends. For k = 0 the
        // line covers 2 to 14 at 9, and for k = 5 it covers 7 to 9 at 14, both centred on 8.
        int from = size / 2 - 6 + k, to = size / 2 + 7 - k, at = size - 7 + k;
        if (Down) {
            c->MoveTo(from, at);
            c->LineTo(to, at);
        } else {
            c->MoveTo(at, from);
            c->LineTo(at, to);
        }
    }
    // The hot spot is the middle of the edge the arrow points to: (8, 15) for down, (15, 8) for
    // right.
    return Down ? CreateCursorFromBitmap(&image, size / 2, size - 1)
                : CreateCursorFromBitmap(&image, size - 1, size / 2);
}

// The style sheets' line-selection cursor: the arrow mirrored, pointing up
// to the right, its tip the hot spot.
constexpr TCursor crRVFlipArrow = 106;

HCURSOR MakeFlipArrow() {
    constexpr int size = 32;
    TBitmap image(size, size);
    image.Transparent = true;
    image.TransparentMode = TTransparentMode::tmFixed;
    // This arrow has a white filling, so white cannot serve as the see-through colour here and
    // lime does.
    image.TransparentColorValue = clLime;
    TCanvas* c = image.Canvas();
    c->Brush()->SetColor(clLime);
    c->FillRect({0, 0, size, size});
    c->Pen()->SetWidth(1);
    // The head: rows widening to the left of the right edge, outlined.
    const int right = size - 1, head = 16;
    // Row y fills y + 1 pixels ending at the right edge: only pixel 31 in row 0, pixels 16 to 31
    // in row 15. White goes down first, then a black pixel at both ends makes the outline.
    for (int y = 0; y < head; ++y) {
        c->Pen()->SetColor(clWhite);
        c->MoveTo(right - y, y);
        c->LineTo(right + 1, y);
        c->Pen()->SetColor(clBlack);
        c->MoveTo(right - y, y);
        c->LineTo(right - y + 1, y);
        c->MoveTo(right, y);
        c->LineTo(right + 1, y);
    }
    // The pen is still black from the last row, and this line closes the head along its lower
    // side.
    c->MoveTo(right - head, head);
    c->LineTo(right + 1, head);
    // The stem, down and to the left under the head.
    for (int k = 0; k < 3; ++k) {
        c->MoveTo(right - 6 - k, 10 + k);
        c->LineTo(right - 14 - k, 26 + k);
    }
    // The hot spot (31, 0) is the single pixel of the head's first row.
    return CreateCursorFromBitmap(&image, right, 0);
}

// The cursors of the documents: the hand over hyperlinks and the flipped
// arrow of the line-selection margin that style sheets name, and a table's
// row and column selection arrows. Made once, for the screen's table.
void RegisterViewerCursors() {
    static bool done = false;
    // While there is no Screen the flag stays false, so the next viewer made tries again.
    if (done || !Screen) return;
    done = true;
    Screen->SetCursors(crJump, StandardCursor(crHandPoint));
    Screen->SetCursors(crRVFlipArrow, MakeFlipArrow());
    Screen->SetCursors(crRVTableRowSelect, MakeSelectArrow(false));
    Screen->SetCursors(crRVTableColSelect, MakeSelectArrow(true));
}

} // namespace

TCustomZoroZudo::TCustomZoroZudo(TComponent* AOwner)
    : TRVScroller(AOwner), FBackground(std::make_unique<TRVBackground>(true)) {
    FSettings.Background = FBackground.get();
    RegisterViewerCursors();
    // The host must exist before CreateData, which hands a reference to it to the new document.
    FHost = std::make_unique<TRVViewerHost>(*this);
    FRVData = CreateData();
    SetColor(clNone);
    SetBounds(Left(), Top(), 100, 40);
    SetBorderStyle(TBorderStyle::bsSingle);
}

TCustomZoroZudo::~TCustomZoroZudo() {
    SetComponentState(csDestroying, true);
    StopScrollTimer();
    // The document is emptied while it, the host and the popup's properties are all still there,
    // since ClearDocument works through them. Methods that can be called after the reset below
    // test FRVData first.
    ClearDocument();
    FRVData.reset();
    // Without this the style would later report its end to a viewer that no longer exists.
    if (FSettings.Style) FSettings.Style->RemoveFreeNotification(this);
}

IRVControlHost& TCustomZoroZudo::ControlHost() const {
    return *FHost;
}

std::unique_ptr<TZoroZudoRVData> TCustomZoroZudo::CreateData() {
    return std::make_unique<TZoroZudoRVData>(*FHost);
}

void TCustomZoroZudo::SetStyle(TRVStyle* Value) {
    if (FSettings.Style == Value) return;
    // The old style is let go before the new one is registered, so its end is no longer reported
    // here. The new style does not lay out the document by itself; a format call has to follow.
    if (FSettings.Style) FSettings.Style->RemoveFreeNotification(this);
    FSettings.Style = Value;
    if (Value) Value->FreeNotification(this);
    if (FSettings.Options & rvoFormatInvalidate) Invalidate();
}

void TCustomZoroZudo::Notification(TComponent* AComponent, TOperation Operation) {
    TRVScroller::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FSettings.Style) {
        // The document's layout refers to the styles that go.
        FSettings.Style = nullptr;
        if (FRVData) FRVData->ResetFormatting();
        // With the style gone, Paint shows its message about the missing style instead of the
        // document.
        Invalidate();
    }
    // List and menu are tested separately, as both belong to the same properties. Their setters
    // only clear the pointer when given null and register nothing.
    if (Operation == TOperation::opRemove && FSmartPopupProperties) {
        if (AComponent == FSmartPopupProperties->ImageList()) FSmartPopupProperties->SetImageList(nullptr);
        if (AComponent == FSmartPopupProperties->Menu()) FSmartPopupProperties->SetMenu(nullptr);
    }
}

void TCustomZoroZudo::SetDocColor(TColor Value) {
    FSettings.Color = Value;
    Invalidate();
}

const TRVGraphic* TCustomZoroZudo::BackgroundBitmap() const {
    return FBackground->Image.get();
}

TBackgroundStyle TCustomZoroZudo::BackgroundStyle() const {
    return FBackground->Style;
}

void TCustomZoroZudo::SetBackgroundBitmap(const TRVGraphic* Value) {
    // Null puts an empty bitmap object in place, not a null pointer.
    if (Value)
        FBackground->AssignImage(Value);
    else
        FBackground->Image = std::make_unique<TRVBitmapImage>();
    BackgroundChanged();
}

void TCustomZoroZudo::SetBackgroundStyle(TBackgroundStyle Value) {
    FBackground->Style = Value;
    BackgroundChanged();
}

void TCustomZoroZudo::BackgroundChanged() {
    // The two background setters and LoadRvf come here after they have changed the picture or its
    // style, so whatever depends on either belongs in this method.
    FBackground->UpdatePaletted();
    // A picture that stays put while the text scrolls is painted anew.
    RedrawOnScroll = FBackground->IsFixed();
    if (FSettings.Options & rvoFormatInvalidate) Invalidate();
    FRVData->ResetAnimations();
}

void TCustomZoroZudo::SetAnimationMode(TRVAnimationMode Value) {
    if (Value == FSettings.AnimationMode) return;
    FSettings.AnimationMode = Value;
    // Only switching off acts at once. For rvaniOnFormat the animation starts with the next
    // FormatDocument.
    if (Value == rvaniDisabled) FreeAnimators();
}

TColor TCustomZoroZudo::GetEffectiveColor() const {
    // clNone stands for no colour of its own: the style's colour is used then, and clWindow if
    // there is no style either.
    if (FSettings.Color != clNone) return FSettings.Color;
    return FSettings.Style ? FSettings.Style->Color : clWindow;
}

// ---------------------------------------------------------------- the document

void TCustomZoroZudo::ResetFormatting() {
    StopScrollTimer();
    FRVData->ResetFormatting();
}

void TCustomZoroZudo::ClearDocument() {
    // The layout is dropped and the button released before the items go, because the button keeps
    // plain pointers to its item and to the document holding it. If the button's own click is
    // running, it stays until the event is over.
    ResetFormatting();
    // The document's smart-popup button goes with its items.
    if (FSmartPopupProperties && FSmartPopupProperties->Button) FSmartPopupProperties->Button->Release();
    FRVData->Clear();
}

bool TCustomZoroZudo::StartLiveSpelling() {
    // One checker, held by the root document, serves the whole viewer. That is why the calls below
    // also pass on which document they are about.
    return FRVData->LiveSpelling().Start();
}

void TCustomZoroZudo::StopLiveSpelling() {
    FRVData->LiveSpelling().Stop();
}

void TCustomZoroZudo::ClearLiveSpellingResults() {
    FRVData->LiveSpelling().ClearResults();
}

void TCustomZoroZudo::LiveSpellingRecheckFrom(TCustomRVData& Data, int ItemNo) {
    FRVData->LiveSpelling().RecheckFrom(Data, ItemNo);
}

void TCustomZoroZudo::LiveSpellingDataRemoved(TCustomRVData& Data) {
    FRVData->LiveSpelling().DataRemoved(Data);
}

void TCustomZoroZudo::LiveSpellingTextInserted(TCustomRVData& Data, int ItemNo, int Pos, char16_t Ch) {
    FRVData->LiveSpelling().TextInserted(Data, ItemNo, Pos, Ch);
}

void TCustomZoroZudo::LiveSpellingTextDeleted(TCustomRVData& Data, int ItemNo, int Pos, int Count) {
    FRVData->LiveSpelling().TextDeleted(Data, ItemNo, Pos, Count);
}

void TCustomZoroZudo::LiveSpellingRestartDelayed() {
    FRVData->LiveSpelling().RestartDelayed();
}

void TCustomZoroZudo::LiveSpellingCheckModifiedWord(TCustomRVData& Data, int ItemNo) {
    FRVData->LiveSpelling().CheckModifiedWord(Data, ItemNo);
}

void TCustomZoroZudo::FormatWith(bool Preserve, bool Force, bool ItemFlagA, bool ItemFlagB) {
    // Mind the order: ItemFlagB is passed on before ItemFlagA, the reverse of this method's own
    // parameters.
    FRVData->FormatDocument(Preserve, Force, /*NoScroll=*/false, /*Depth=*/0, Canvas(), /*OnlyTail=*/false,
                            ItemFlagB, ItemFlagA);
    // The rest of a long text is formatted in slices once the window has
    // been painted.
    if (!FRVData->IsFormattingComplete()) FHost->SetTimer(RVFormatSliceTimer, RVFirstSliceDelay);
    FRVData->CheckCheckpointsVisibility();
    ControlsPlaced(*FRVData);
}

void TCustomZoroZudo::FormatDocument() {
    if (VSmallStep() == 0 || (ComponentState() & csDesigning)) return;
    // The callers of FormatWith differ in the first two flags: this one gives up the position and
    // forces a full pass, ReformatKeepingPosition keeps the position and forces, and Resized keeps
    // it without forcing.
    FormatWith(false, true, false, true);
    if (FSettings.Options & rvoFormatInvalidate) Invalidate();
    if (FSettings.AnimationMode == rvaniOnFormat) StartAnimation();
}

void TCustomZoroZudo::ReformatKeepingPosition() {
    if (VSmallStep() == 0 || (ComponentState() & csDesigning)) return;
    FormatWith(true, true, true, true);
    if (FSettings.Options & rvoFormatInvalidate) Invalidate();
}

void TCustomZoroZudo::Resized() {
    // Re-wraps only when the width available changed.
    if (FRVData && FSettings.Style && HandleAllocated()) FormatWith(true, false, false, false);
}

void TCustomZoroZudo::UpdateScrollBarsForClient() {
    // With items in the document a new client size goes through Resized and so through formatting.
    // An empty document leaves the bars to the base class.
    if (FRVData && FRVData->ItemCount() > 0)
        Resized();
    else
        TRVScroller::UpdateScrollBarsForClient();
}

void TCustomZoroZudo::ResetScrollPositions() {
    // Only an empty document goes back to the start; one with items keeps its scroll position.
    if (FRVData && FRVData->ItemCount() > 0) return;
    TRVScroller::ResetScrollPositions();
}

void TCustomZoroZudo::SetVSmallStep(int Value) {
    // This also guards the division below. A refused value is dropped silently and the old step
    // stays.
    if (Value <= 0) return;
    // A small step means many scroll positions: a height of 100000 with a step of 10 makes 10000
    // of them. A step that would take the count above RVMaxScrollSteps is refused.
    if (VScrollVisible() && FRVData && FRVData->DocumentHeight / Value > RVMaxScrollSteps) return;
    TRVScroller::SetVSmallStep(Value);
}

void TCustomZoroZudo::ClearSoftPageBreaks() {
    if (FRVData->ClearSoftPageBreaks()) Invalidate();
}

bool TCustomZoroZudo::SelectionExists() const {
    int startNo, endNo, startOffs, endOffs;
    FRVData->GetSelectionItemBounds(startNo, endNo, startOffs, endOffs, true);
    // A negative item number means there is no selection. Equal ends are a mere caret: item 3
    // offset 5 to item 3 offset 5 selects nothing, while an end at offset 6 does select.
    return startNo >= 0 && endNo >= 0 && (startNo != endNo || startOffs != endOffs);
}

void TCustomZoroZudo::Deselect() {
    FRVData->Deselect(nullptr, true);
    Invalidate();
}

void TCustomZoroZudo::SelectAll() {
    FRVData->SelectAll();
    Invalidate();
}

void TCustomZoroZudo::SetSelectionBounds(int StartItemNo, int StartOffs, int EndItemNo, int EndOffs) {
    FRVData->SetSelectionBounds(StartItemNo, StartOffs, EndItemNo, EndOffs);
    Invalidate();
}

void TCustomZoroZudo::GetSelectionBounds(int& StartItemNo, int& StartOffs, int& EndItemNo,
                                         int& EndOffs) const {
    // The document takes both item numbers first and then both offsets, unlike the parameters
    // here, which pair each item with its offset.
    FRVData->GetSelectionItemBounds(StartItemNo, EndItemNo, StartOffs, EndOffs, false);
}

const TRVGraphic* TCustomZoroZudo::GetSelectedImage() const {
    // The selection of a cell being edited is the one the user sees.
    TCustomRVFormattedData* data = FRVData.get();
    // An edited cell can itself hold a table with an edited cell, so the walk goes on until the
    // innermost document has no active one below it.
    while (auto* active = dynamic_cast<TCustomRVFormattedData*>(data->GetActiveSubDocument()))
        data = active;
    return data->GetSelectedImage();
}

void TCustomZoroZudo::Invalidate() {
    // The client area is all the viewer paints; the scroll bars repaint
    // themselves when they change, so a repaint of the text skips them.
    InvalidateRect(ClientRect());
    // The hook gets 0 for a repaint request here and 1 from Update. FRVData can still be null
    // while the viewer is being built.
    if (FRVData) FRVData->CallRepaintRectHook(this, 0, nullptr);
}

void TCustomZoroZudo::Update() {
    TRVScroller::Update();
    if (FRVData) FRVData->CallRepaintRectHook(this, 1, nullptr);
}

void TCustomZoroZudo::GetTabOrderList(std::vector<TWinControl*>& List) const {
    TRVScroller::GetTabOrderList(List);
    if (FRVData->TabNavigation == rvtnNone) return;
    // The list holds non-const pointers while this method is const, hence the cast.
    auto* self = const_cast<TCustomZoroZudo*>(this);
    // Running from the end keeps the indices still to be visited valid after an insertion; entry 0
    // is not looked at. If A and B are hosted here, the list X, A, B becomes X, viewer, A, viewer,
    // B, and the line below adds the viewer once more at the end.
    for (std::size_t i = List.size(); i-- > 1;)
        if (List[i]->Parent() == this) List.insert(List.begin() + std::ptrdiff_t(i), self);
    if (List.size() > 1) List.push_back(self);
}

// ---------------------------------------------------------------- painting

void TCustomZoroZudo::Paint() {
    TCanvas* canvas = Canvas();
    const TRect client = ClientRect();
    // Without a style there is no layout to paint, so only the message and the border appear, and
    // OnPaint is not called.
    if (!FSettings.Style) {
        canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
        canvas->Brush()->SetColor(GetEffectiveColor());
        canvas->FillRect(client);
        canvas->Font()->SetName("MS Sans Serif");
        canvas->Font()->SetSize(8);
        canvas->Font()->SetColor(clWindowText);
        // A clear brush keeps the text from painting its own background over the fill.
        canvas->Brush()->SetStyle(TBrushStyle::bsClear);
        TRect r = client;
        canvas->DrawText(AnsiString("Style is not defined\rCreate a TRVStyle object and assign it to ") +
                             Name() + ".Style",
                         r, DT_WORDBREAK);
        PaintBorder(*canvas);
        return;
    }
    std::optional<TRect> clip = canvas->ClipRect();
    TRect area = clip ? *clip : client;
    // Only the part that is both due for repainting and inside the client area is painted. With no
    // clip that is the whole client area.
    IntersectRect(area, area, client);
    FRVData->PaintBuffered(*canvas, area);
    PaintBorder(*canvas);
    // The handler comes last, so what it draws lies over the document and the border.
    if (OnPaint) OnPaint(this, canvas, false);
}

// ---------------------------------------------------------------- saving

namespace {

TRVSaveFailure FailureOf(int Code) {
    // The codes are errno values. A used-up quota counts as a full disk, and any code not listed,
    // 0 included, becomes sfOther.
    switch (Code) {
    case ENOENT:
    case ENOTDIR:
        return TRVSaveFailure::sfNoFolder;
    case EACCES:
    case EPERM:
        return TRVSaveFailure::sfNoPermission;
    case EROFS:
        return TRVSaveFailure::sfReadOnlyDisk;
    case ENOSPC:
    case EDQUOT:
        return TRVSaveFailure::sfNoSpace;
    case EFBIG:
        return TRVSaveFailure::sfTooLarge;
    case ENAMETOOLONG:
        return TRVSaveFailure::sfNameTooLong;
    default:
        return TRVSaveFailure::sfOther;
    }
}

} // namespace

bool TCustomZoroZudo::LoadRvf(TStream& Stream) {
    // Starts as the present colour, so that colour stays unless the load changes it.
    TColor color = FSettings.Color;
    TRVLayoutInfo layout;
    const TBackgroundStyle backStyle = FBackground->Style;
    // Kept only to compare addresses afterwards. It must not be dereferenced after the load, which
    // may have replaced the picture.
    const TRVGraphic* backImage = FBackground->Image.get();
    const bool loaded = FRVData->LoadRvf(Stream, color, &layout, FBackground.get());
    // Layout, colour and background are taken over whatever the load returns, so even a failed
    // load can change the settings. Nothing is formatted here.
    if (layout.WasRead) ApplyLayout(layout);
    FSettings.Color = color;
    if (FBackground->Style != backStyle || FBackground->Image.get() != backImage) BackgroundChanged();
    return loaded;
}

std::unique_ptr<TRVLayoutInfo> TCustomZoroZudo::CreateLayoutInfo() const {
    // The counterpart of ApplyLayout: a setting added to one has to be added to the other, or it
    // is lost between saving and loading.
    auto layout = std::make_unique<TRVLayoutInfo>();
    layout->LeftMargin = FSettings.LeftMargin;
    layout->RightMargin = FSettings.RightMargin;
    layout->TopMargin = FSettings.TopMargin;
    layout->BottomMargin = FSettings.BottomMargin;
    layout->MinTextWidth = FSettings.MinTextWidth;
    layout->MaxTextWidth = FSettings.MaxTextWidth;
    layout->BiDiMode = FSettings.BiDiMode;
    return layout;
}

void TCustomZoroZudo::ApplyLayout(const TRVLayoutInfo& Layout) {
    FSettings.LeftMargin = Layout.LeftMargin;
    FSettings.RightMargin = Layout.RightMargin;
    FSettings.BottomMargin = Layout.BottomMargin;
    FSettings.TopMargin = Layout.TopMargin;
    FSettings.MinTextWidth = Layout.MinTextWidth;
    FSettings.MaxTextWidth = Layout.MaxTextWidth;
    // The caller formats once the whole document is there.
    FApplyingLayout = true;
    // The guard clears the flag even if SetBiDiMode throws; otherwise later changes of direction
    // would no longer format the document.
    TScopeGuard done([this] { FApplyingLayout = false; });
    // Set through the method and not the field, so that the scroll bar changes sides and the
    // selection is dropped.
    SetBiDiMode(Layout.BiDiMode);
}

void TCustomZoroZudo::SetBiDiMode(TRVBiDiMode Value) {
    if (Value == FSettings.BiDiMode) return;
    FSettings.BiDiMode = Value;
    // A right-to-left window has its vertical bar on the left.
    SetScrollBarOnLeft(Value == rvbdRightToLeft);
    Deselect();
    if (!FApplyingLayout) FormatDocument();
}

bool TCustomZoroZudo::SaveRvf(TStream& Stream, bool SelectionOnly) {
    std::unique_ptr<TRVLayoutInfo> layout = CreateLayoutInfo();
    // A caller gets false for any Exception raised while writing. The stream may by then hold part
    // of the document.
    try {
        return FRVData->SaveRvf(Stream, SelectionOnly, layout.get(), FBackground.get(), FSettings.Color);
    } catch (const Exception&) {
        return false;
    }
}

bool TCustomZoroZudo::SaveRvfFile(const AnsiString& FileName, bool SelectionOnly) {
    std::unique_ptr<TRVLayoutInfo> layout = CreateLayoutInfo();
    try {
        return FRVData->SaveRvfFile(FileName, SelectionOnly, layout.get(), FBackground.get(),
                                    FSettings.Color);
    } catch (const Exception&) {
        return false;
    }
}

AnsiString TCustomZoroZudo::SaveImageForHtml(TRVSaveFormat SaveFormat, const AnsiString& Path,
                                             const TRVGraphic& Graphic) {
    // Only the lowest bit of HtmlImageOptions is looked at here: 1 and 3 pass true, 2 passes
    // false.
    return FRVData->DefaultSaveImage(SaveFormat, HtmlImagePrefix, Path, HtmlImageCounter,
                                     HtmlImageOptions & 1, HtmlImageBackColor, Graphic);
}

void TCustomZoroZudo::CopyEventHandlers(const TCustomZoroZudo& Source) {
    // The list is kept by hand, so a new event is copied only once it is added here. Handlers it
    // does not name, such as OnPaint, keep their present value.
    TRVControlEvents& to = *this;
    const TRVControlEvents& from = Source;
    to.OnSaveComponentToFile = from.OnSaveComponentToFile;
    to.OnSaveItemToFile = from.OnSaveItemToFile;
    to.OnParagraphHtmlCode = from.OnParagraphHtmlCode;
    to.OnURLNeeded = from.OnURLNeeded;
    to.OnSelect = from.OnSelect;
    to.OnImportPicture = from.OnImportPicture;
    to.OnRVRightClick = from.OnRVRightClick;
    to.OnRVFPictureNeeded = from.OnRVFPictureNeeded;
    to.OnRVFImageListNeeded = from.OnRVFImageListNeeded;
    to.OnRVFControlNeeded = from.OnRVFControlNeeded;
    to.OnRVDblClick = from.OnRVDblClick;
    to.OnJump = from.OnJump;
    to.OnRVMouseMove = from.OnRVMouseMove;
    to.OnCopy = from.OnCopy;
    to.OnCopyFailed = from.OnCopyFailed;
    to.OnRVMouseDown = from.OnRVMouseDown;
    to.OnRVMouseUp = from.OnRVMouseUp;
    to.OnControlAction = from.OnControlAction;
    to.OnItemAction = from.OnItemAction;
    to.OnHTMLSaveImage = from.OnHTMLSaveImage;
    to.OnSaveImage2 = from.OnSaveImage2;
    to.OnItemHint = from.OnItemHint;
    to.OnReadHyperlink = from.OnReadHyperlink;
    OnClick = Source.OnClick;
    OnKeyDown = Source.OnKeyDown;
    OnKeyUp = Source.OnKeyUp;
    OnKeyPress = Source.OnKeyPress;
    OnDblClick = Source.OnDblClick;
    // The hook is kept by the document and not by the viewer, so it is copied from one document to
    // the other.
    FRVData->RepaintRectHook = Source.FRVData->RepaintRectHook;
}

bool TCustomZoroZudo::SaveRtf(TStream& Stream, bool SelectionOnly) {
    // A stream has no folder, so the path is empty; the file version passes the folder of the
    // file.
    return FRVData->SaveRtf(Stream, "", SelectionOnly, 0, FSettings.Color, nullptr, true);
}

bool TCustomZoroZudo::SaveRtfFile(const AnsiString& FileName, bool SelectionOnly) {
    TRVSaveError error;
    return SaveRtfFile(FileName, SelectionOnly, error);
}

namespace {
// Hands the writer's bytes on to a file save and keeps the first failure
// of the file itself: the writer answers every failure with false alone.
class TFileFailureKeeper : public TStream {
public:
    explicit TFileFailureKeeper(TRVSaveFileStream& AFile) : FFile(AFile) {}
    // This stream is only for writing, so a read reports that no bytes were there.
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* Buffer, int64_t Count) override {
        try {
            return FFile.Write(Buffer, Count);
        } catch (const ERVSaveFileError& e) {
            // Only the first failure is kept, since later ones may merely follow from it. Throwing
            // it on lets the writer stop.
            if (!Failure) Failure = e;
            throw;
        }
    }
    int64_t Seek(int64_t Offset, int Origin) override { return FFile.Seek(Offset, Origin); }
    void SetSize(int64_t NewSize) override { FFile.SetSize(NewSize); }
    std::optional<ERVSaveFileError> Failure;

private:
    TRVSaveFileStream& FFile;
};

void TellFileFailure(const ERVSaveFileError& E, const AnsiString& FileName, TRVSaveError& Error) {
    // The read-only mark outranks the code, which is translated only when the mark is not set.
    Error.Failure = E.ReadOnly ? TRVSaveFailure::sfReadOnlyFile : FailureOf(E.Code);
    Error.Code = E.Code;
    // The system's words speak of the name.
    if (PathTooLong(E.Code, SystemFileName(FileName))) {
        // This replaces the reason set above and returns before the system's text is filled in.
        Error.Failure = TRVSaveFailure::sfPathTooLong;
        return;
    }
    // Code 0 means the system reported no error, so there is no text to fetch.
    if (E.Code) Error.SystemText = SysErrorMessage(E.Code);
}
} // namespace

bool TCustomZoroZudo::SaveRtfFile(const AnsiString& FileName, bool SelectionOnly, TRVSaveError& Error) {
    Error = {};
    // Written straight into the file as it is made, so that saving takes
    // no memory the size of the file; the file replaces the old one only
    // when the whole document was written.
    try {
        TRVSaveFileStream file(FileName);
        Error.Replacing = file.Replacing();
        TFileFailureKeeper out(file);
        bool made = false;
        // The writer's exceptions are swallowed here so that the tests below can tell a failure of
        // the file from one of the document.
        try {
            made = FRVData->SaveRtf(out, ExtractFilePath(FileName), SelectionOnly, 0, FSettings.Color,
                                    nullptr, true);
        } catch (const Exception&) {
        }
        // Tested before the writer's answer: a file failure is the more exact reason, and it
        // counts even if the writer returned true.
        if (out.Failure) {
            TellFileFailure(*out.Failure, FileName, Error);
            return false;
        }
        // The file took every byte it was given, so the writer itself gave up or threw.
        if (!made) {
            Error.Failure = TRVSaveFailure::sfDocument;
            return false;
        }
        // Each failure above returns before this line, so an incomplete document never replaces
        // the old file. An ERVSaveFileError raised here is reported by the handler below, like one
        // from opening the file.
        file.Commit();
        return true;
    } catch (const ERVSaveFileError& e) {
        TellFileFailure(e, FileName, Error);
    } catch (const Exception&) {
        Error.Failure = TRVSaveFailure::sfOther;
    }
    return false;
}

void TCustomZoroZudo::SetDocPage(const TRVPageMM& Page) {
    TRVDocParameters* params = FRVData->GetDocParameters(true);
    // The numbers are copied without conversion, so the unit has to be set along with them: a
    // width of 210 then means 210 millimetres.
    params->Units = rvuMillimeters;
    params->PageWidth = Page.PaperWidth;
    params->PageHeight = Page.PaperHeight;
    params->Orientation = Page.Landscape ? poLandscape : poPortrait;
    params->LeftMargin = Page.LeftMargin;
    params->RightMargin = Page.RightMargin;
    params->TopMargin = Page.TopMargin;
    params->BottomMargin = Page.BottomMargin;
}

bool TCustomZoroZudo::SaveTextStream(const AnsiString& Path, TStream& Stream, int LineWidth,
                                     bool SelectionOnly, bool TextOnly) {
    return FRVData->SaveTextStream(Path, Stream, LineWidth, SelectionOnly, TextOnly, false, false);
}

bool TCustomZoroZudo::SaveTextStreamW(const AnsiString& Path, TStream& Stream, int LineWidth,
                                      bool SelectionOnly, bool TextOnly) {
    // Differs from SaveTextStream only in the sixth argument, true here for the wide text.
    return FRVData->SaveTextStream(Path, Stream, LineWidth, SelectionOnly, TextOnly, true, false);
}

bool TCustomZoroZudo::SaveTextFile(const AnsiString& FileName, int LineWidth) {
    // The two file versions turn an Exception into false, while the two stream versions above let
    // it through to the caller.
    try {
        return FRVData->SaveTextFile(FileName, LineWidth, false);
    } catch (const Exception&) {
        return false;
    }
}

bool TCustomZoroZudo::SaveTextFileW(const AnsiString& FileName, int LineWidth) {
    try {
        return FRVData->SaveTextFile(FileName, LineWidth, true);
    } catch (const Exception&) {
        return false;
    }
}
