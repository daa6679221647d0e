// The viewer's document data: settings and geometry from the control,
// scroll units, and the events forwarded to the control.
#include "richtext/engine/viewdata/ZoroZudoRVData.h"

#include <algorithm>

#include "platform/rtl/ScopeGuard.h"
#include "richtext/engine/text/RVFuncs.h"

// Connects a document to the control that shows it. Settings, client size, scroll position and
// timers come from the host, and document events go out to the control's handlers, being skipped
// or given a default where no handler is set. A nested instance leaves several settings, its
// animators and its hyperlink output to the base class, and shares the drag flag of the outer
// root. Heights are in pixels while the vertical bar counts steps of VSmallStep pixels, so the
// scrolling methods convert and choose their rounding with care. Clear stops live spelling before
// the items go.
TZoroZudoRVData::TZoroZudoRVData(IRVControlHost& Host)
    : FHost(Host), FLiveSpelling(std::make_unique<TRVLiveSpelling>(*this)) {}

TZoroZudoRVData::~TZoroZudoRVData() {
    // The items go while the control still answers their questions.
    Clear();
    // Clear stops the timer only in rvaniOnFormat mode; this covers the other modes, and must come
    // before the list is reset because the list records whether the timer is armed.
    StopAnimation();
    FAnimatorList.reset();
}

// ---------------------------------------------------------------- settings

bool TZoroZudoRVData::GetWordWrap() const {
    // A document that is not the root does not read the control's setting but takes the base
    // class's answer; the same split holds for the maximum length and the note text.
    return IsRoot() ? Settings().WordWrap : TRVControlData::GetWordWrap();
}

int TZoroZudoRVData::GetMaxLength() const {
    return IsRoot() ? Settings().MaxLength : TRVControlData::GetMaxLength();
}

TColor TZoroZudoRVData::GetColor() const {
    // The control's own colour wins, then the style sheet's; clWindow serves only when there is no
    // style sheet.
    if (Settings().Color != clNone) return Settings().Color;
    return Settings().Style ? Settings().Style->Color : clWindow;
}

AnsiString TZoroZudoRVData::GetNoteText() const {
    return IsRoot() ? Settings().NoteText : TRVControlData::GetNoteText();
}

TStringList* TZoroZudoRVData::GetDocProperties() const {
    return IsRoot() ? Settings().DocProperties.get() : nullptr;
}

// ---------------------------------------------------------------- geometry

int TZoroZudoRVData::GetVOffs() const {
    // The document coordinate at the top of the client area. It goes negative when a short
    // document is shifted down: with a client height of 500, a height of 300 and centring, the
    // shift is 100, so at scroll position 0 the result is -100.
    return FHost.VScrollPosition() * FHost.VSmallStep() - GetVAlignShift();
}

int TZoroZudoRVData::GetVAlignShift() const {
    int shift = 0;
    switch (Settings().VAlign) {
    case TTextLayout::tlCenter:
        shift = (FHost.ClientHeight() - DocumentHeight) / 2;
        break;
    case TTextLayout::tlBottom:
        shift = FHost.ClientHeight() - DocumentHeight;
        break;
    case TTextLayout::tlTop:
        break;
    }
    // A document taller than the client area would give a negative shift and hide its beginning,
    // so it stays at the top whatever the alignment.
    return std::max(shift, 0);
}

void TZoroZudoRVData::GetOrigin(int& X, int& Y) const {
    X = 0;
    Y = GetVAlignShift();
}

void TZoroZudoRVData::SetDocumentAreaSize(int Width, int Height, bool UpdateH) {
    const int step = std::max(FHost.VSmallStep(), 1);
    // The height is rounded up to whole steps so that the last partial step can still be reached:
    // 101 pixels in steps of 10 make 11 units, not 10. The width is passed on in pixels.
    FHost.UpdateScrollBars(Width, (Height + step - 1) / step, UpdateH, true);
}

// Keeps the number of bar positions within RVMaxScrollSteps by making the step larger for long
// documents, and returns to the default step once the document is short enough for it.
void TZoroZudoRVData::AdjustVScrollUnits() {
    const int h = DocumentHeight;
    const int step = FHost.VSmallStep();
    if (FHost.VScrollVisible() && step > 0 && h / step > RVMaxScrollSteps) {
        int newStep = h / RVMaxScrollSteps;
        // The division above rounds down, which can leave too many steps. Were the limit 100, a
        // height of 5099 would give a step of 50 and 101 steps; a step of 51 gives 99.
        if (h / newStep > RVMaxScrollSteps) ++newStep;
        FHost.SetVSmallStep(newStep);
    } else if (step > RVDefaultScrollStep && h / RVDefaultScrollStep <= RVMaxScrollSteps) {
        FHost.SetVSmallStep(RVDefaultScrollStep);
    }
}

void TZoroZudoRVData::VScrollTo(int Y, bool Redraw) {
    if (StateBits & rvstNoScroll) return;
    // Y is in pixels and is rounded down to a whole step, so the view starts at Y or up to one
    // step less above it. A caller that needs the bottom edge in view must round up beforehand, as
    // ShowRectangle does.
    FHost.VScrollTo(Y / std::max(FHost.VSmallStep(), 1), Redraw);
}

void TZoroZudoRVData::HScrollTo(int X) {
    if (StateBits & rvstNoScroll) return;
    FHost.HScrollTo(X);
}

void TZoroZudoRVData::InvalidateRect(const TRect& R) {
    // Callers measure from the scrolled client area, as the control does.
    FHost.InvalidateRect(R);
    CallRepaintRectHook(FHost.Sender(), 0, &R);
}

// Scrolls as little as the bar's steps allow to bring the rectangle into view, and leaves an axis
// alone when the rectangle already fits on it.
void TZoroZudoRVData::ShowRectangle(int Left, int Top, int Width, int Height) {
    // Adding the alignment shift back cancels the one GetVOffs subtracts, leaving the bar's plain
    // position in pixels, the same measure VScrollTo takes.
    const int voffs = GetVOffs() + GetVAlignShift();
    const int client = FHost.ClientHeight();
    if (Top < voffs) {
        VScrollTo(Top, true);
    } else if (Top + Height > voffs + client) {
        // The bar moves in whole steps: rounded down, a step would leave the
        // rectangle's bottom below the view.
        const int step = std::max(FHost.VSmallStep(), 1);
        // With a step of 10, a client height of 100, Top 95 and Height 28, the excess of 23
        // becomes 30, and the view then covers 30 to 130, which holds the bottom at 123.
        const int down = (Top + Height - client + step - 1) / step * step;
        // For a rectangle taller than the view, down lies beyond Top; taking the smaller keeps the
        // rectangle's beginning visible rather than its end.
        VScrollTo(std::min(Top, down), true);
    }
    const int hoffs = GetHOffs();
    const int width = FHost.ClientWidth();
    if (Left < hoffs)
        HScrollTo(Left);
    else if (Left + Width > hoffs + width)
        HScrollTo(std::min(Left, Left + Width - width));
}

int TZoroZudoRVData::GetFirstVisibleItem() const {
    const int d = FindDrawItemByY(GetVOffs());
    // When no draw item is found the answer is item 0, while GetLastVisibleItem answers the last
    // item. For a document without items that gives 0 and -1, an empty range.
    return d < 0 ? 0 : DrawItems[d]->ItemNo;
}

int TZoroZudoRVData::GetLastVisibleItem() const {
    const int d = FindDrawItemByY(GetVOffs() + FHost.ClientHeight());
    if (d < 0) return ItemCount() - 1;
    int first, last;
    // Several items can share a line, so the last one of the whole line is taken, not the one the
    // search happened to hit.
    GetLineDrawItemRange(d, first, last);
    return DrawItems[last]->ItemNo;
}

void TZoroZudoRVData::Clear() {
    // Must precede the removal of the items: stopping waits for the check in progress and then
    // clears the marks, which needs the items still there.
    if (FLiveSpelling) FLiveSpelling->Stop();
    if (Settings().AnimationMode == rvaniOnFormat) StopAnimation();
    TRVControlData::Clear();
}

// ---------------------------------------------------------------- animations

bool TZoroZudoRVData::AllowAnimation() const {
    if (!IsRoot()) return TRVControlData::AllowAnimation();
    return Settings().AnimationMode != rvaniDisabled;
}

void TZoroZudoRVData::InsertAnimator(TRVAnimatorPtr& Animator) {
    if (!IsRoot()) {
        TRVControlData::InsertAnimator(Animator);
        return;
    }
    if (!FAnimatorList) FAnimatorList = std::make_unique<TRVAnimatorList>();
    FAnimatorList->Add(Animator);
    // While animations run, the first animator arms the timer here. If it is already armed,
    // StartAnimation returns early, and a shorter interval takes effect at the next
    // AnimationTimer.
    if (FAnimationsRunning) StartAnimation();
}

void TZoroZudoRVData::ResetAnimations() {
    if (!IsRoot()) {
        TRVControlData::ResetAnimations();
        return;
    }
    if (FAnimatorList) FAnimatorList->ResetAll();
}

void TZoroZudoRVData::StartAnimation() {
    // The wish to run is recorded before any early return, so an animator inserted later can still
    // start the timer.
    FAnimationsRunning = true;
    // Without a window no timer runs: a later start arms it.
    if (!FHost.HasWindow()) return;
    if (!FAnimatorList || FAnimatorList->Count() == 0 || FAnimatorList->Active) return;
    FAnimatorList->Active = true;
    FAnimatorList->ArmedInterval = FAnimatorList->MinInterval;
    FHost.SetTimer(RVAnimationTimer, unsigned(FAnimatorList->MinInterval));
}

void TZoroZudoRVData::StopAnimation() {
    FAnimationsRunning = false;
    if (FHost.HasWindow() && FAnimatorList && FAnimatorList->Active) {
        FAnimatorList->Active = false;
        FHost.KillTimer(RVAnimationTimer);
    }
}

void TZoroZudoRVData::FreeAnimators() {
    // Has to run while the list exists, since StopAnimation kills the timer only if the list says
    // it is active.
    StopAnimation();
    if (!FAnimatorList) return;
    FAnimatorList->FreeAll();
    FAnimatorList.reset();
}

void TZoroZudoRVData::AnimationTimer() {
    if (!FAnimatorList || FAnimatorList->Count() == 0) {
        FHost.KillTimer(RVAnimationTimer);
        return;
    }
    FAnimatorList->Step();
    // A step may change the shortest interval. The timer is set again only when it differs from
    // the armed one, so an unchanged interval keeps its rhythm.
    if (FAnimatorList->MinInterval != FAnimatorList->ArmedInterval) {
        FHost.SetTimer(RVAnimationTimer, unsigned(FAnimatorList->MinInterval));
        FAnimatorList->ArmedInterval = FAnimatorList->MinInterval;
    }
}

// ---------------------------------------------------------------- events

void TZoroZudoRVData::DoURLNeeded(int Id, AnsiString& URL) {
    // Cleared first, so without a handler the caller gets an empty URL and not whatever the string
    // held before.
    URL.clear();
    if (Events().OnURLNeeded) Events().OnURLNeeded(FHost.Sender(), Id, URL);
}

void TZoroZudoRVData::DoProgress(TRVLongOperation Operation, TRVProgressStage Stage, uint8_t PercentDone) {
    if (Events().OnProgress) Events().OnProgress(FHost.Sender(), Operation, Stage, PercentDone);
}

void TZoroZudoRVData::DoSaveRTFExtra(TRVRTFSaveArea Area, TObject* Obj, int Index1, int Index2,
                                     bool InStyleSheet, AnsiString& RTFCode) {
    if (Events().OnSaveRTFExtra)
        Events().OnSaveRTFExtra(FHost.Sender(), Area, Obj, Index1, Index2, InStyleSheet, RTFCode);
}

void TZoroZudoRVData::DoSaveHTMLExtra(TRVHTMLSaveArea Area, bool CSSVersion, AnsiString& HTMLCode) {
    if (Events().OnSaveHTMLExtra) Events().OnSaveHTMLExtra(FHost.Sender(), Area, CSSVersion, HTMLCode);
}

void TZoroZudoRVData::DoParagraphHtmlCode(TCustomRVData* RVData, int ItemNo, bool CSSVersion, bool Opening,
                                          AnsiString& HTMLCode) {
    if (Events().OnParagraphHtmlCode)
        Events().OnParagraphHtmlCode(FHost.Sender(), RVData, ItemNo, CSSVersion, Opening, HTMLCode);
}

void TZoroZudoRVData::DoHTMLSaveImage(TCustomRVData* RVData, int ItemNo, const AnsiString& Path,
                                      TColor BackgroundColor, AnsiString& Location, bool& DoDefault) {
    if (Events().OnHTMLSaveImage)
        Events().OnHTMLSaveImage(FHost.Sender(), RVData, ItemNo, Path, BackgroundColor, Location, DoDefault);
}

void TZoroZudoRVData::DoSaveImage2(const TRVGraphic& Graphic, TRVSaveFormat SaveFormat,
                                   const AnsiString& Path, const AnsiString& ImagePrefix, int& ImageSaveNo,
                                   AnsiString& Location, bool& DoDefault) {
    if (Events().OnSaveImage2)
        Events().OnSaveImage2(FHost.Sender(), Graphic, SaveFormat, Path, ImagePrefix, ImageSaveNo, Location,
                              DoDefault);
}

void TZoroZudoRVData::DoReadHyperlink(const AnsiString& Target, const AnsiString& Extras,
                                      TRVLoadFormat DocFormat, int& StyleNo, TRVTag& ItemTag,
                                      AnsiString& ItemName) {
    // Linked pictures and images become their hot forms.
    if (StyleNo == rvsBullet) StyleNo = rvsHotspot;
    // The style is changed before the event, so the handler sees the hot form and has the last
    // word on it.
    if (StyleNo == rvsPicture) StyleNo = rvsHotPicture;
    if (Events().OnReadHyperlink)
        Events().OnReadHyperlink(FHost.Sender(), Target, Extras, DocFormat, StyleNo, ItemTag, ItemName);
}

void TZoroZudoRVData::DoWriteHyperlink(int Id, TCustomRVData* RVData, int ItemNo, TRVSaveFormat SaveFormat,
                                       AnsiString& Target, AnsiString& Extras) {
    if (!IsRoot()) {
        TRVControlData::DoWriteHyperlink(Id, RVData, ItemNo, SaveFormat, Target, Extras);
        return;
    }
    AnsiString hint;
    // A hint on the item replaces Extras with a hint attribute in the target format before the
    // handler runs, so the handler can extend or overwrite it. An empty hint leaves Extras as
    // passed.
    if (RVData && RVData->GetItemExtraStrProperty(ItemNo, rvespHint, hint) && !hint.empty())
        Extras = HintAttribute(SaveFormat == rvsfHTML ? 1 : SaveFormat == rvsfRTF ? 2 : 0, hint);
    if (Events().OnWriteHyperlink)
        Events().OnWriteHyperlink(FHost.Sender(), Id, RVData, ItemNo, SaveFormat, Target, Extras);
    else
        DoURLNeeded(Id, Target);
}

std::unique_ptr<TRVGraphic> TZoroZudoRVData::DoImportPicture(const AnsiString& Location, int Width,
                                                             int Height, bool& Flag) {
    std::unique_ptr<TRVGraphic> graphic;
    if (!Events().OnImportPicture) return graphic;
    TRVControlSettings& settings = FHost.Settings();
    // The handler reports its flag through the control's settings, not through a parameter.
    // Clearing it before and after the call keeps one import's answer out of the next. Without a
    // handler, Flag is not touched.
    settings.ImportPictureFlag = false;
    Events().OnImportPicture(FHost.Sender(), Location, Width, Height, graphic);
    Flag = settings.ImportPictureFlag;
    settings.ImportPictureFlag = false;
    return graphic;
}

void TZoroZudoRVData::DoItemHint(TCustomRVData* RVData, int ItemNo, const AnsiString& Default,
                                 AnsiString& Hint) {
    Hint.clear();
    if (ItemNo >= 0 && RVData) {
        // The item's own hint is the starting value the handler may change; Default steps in only
        // if the result is empty, so a handler cannot suppress a non-empty Default by clearing
        // Hint.
        Hint = RVData->LiveItem(ItemNo).Hint;
        if (Events().OnItemHint) Events().OnItemHint(FHost.Sender(), RVData, ItemNo, Hint);
    }
    if (Hint.empty()) Hint = Default;
}

void TZoroZudoRVData::DoItemAction(TRVItemAction Action, TCustomRVItemInfo* Item, AnsiString& Text,
                                   TCustomRVData* RVData) {
    if (Events().OnItemAction) Events().OnItemAction(FHost.Sender(), Action, Item, Text, RVData);
}

bool TZoroZudoRVData::DoSaveItemToFile(const AnsiString& Path, TCustomRVData* RVData, int ItemNo,
                                       TRVSaveFormat SaveFormat, bool Unicode, AnsiString& Text) {
    if (!Events().OnSaveItemToFile) return false;
    bool doDefault = true;
    Events().OnSaveItemToFile(FHost.Sender(), Path, RVData, ItemNo, SaveFormat, Unicode, Text, doDefault);
    // True means the handler has dealt with the item; it must set doDefault to false for that,
    // otherwise the caller goes on with its normal saving.
    return !doDefault;
}

TComponent* TZoroZudoRVData::DoRVFImageListNeeded(int ImageListTag) {
    TComponent* list = nullptr;
    if (Events().OnRVFImageListNeeded) Events().OnRVFImageListNeeded(FHost.Sender(), ImageListTag, list);
    return list;
}

std::unique_ptr<TComponent> TZoroZudoRVData::DoRVFControlNeeded(const AnsiString& Name, const TRVTag& Tag) {
    std::unique_ptr<TComponent> control;
    if (Events().OnRVFControlNeeded) Events().OnRVFControlNeeded(FHost.Sender(), Name, Tag, control);
    return control;
}

std::unique_ptr<TRVGraphic> TZoroZudoRVData::DoRVFPictureNeeded(const AnsiString& Name, const TRVTag& Tag) {
    std::unique_ptr<TRVGraphic> graphic;
    if (Events().OnRVFPictureNeeded) Events().OnRVFPictureNeeded(FHost.Sender(), Name, Tag, graphic);
    return graphic;
}

void TZoroZudoRVData::DoControlAction(TCustomRVData* RVData, TRVControlAction Action, int ItemNo,
                                      TComponent* Control) {
    if (!Events().OnControlAction || !(GetFlags() & rvflRoot)) return;
    // The style sheet is pointed at the document concerned before the event is raised, and keeps
    // pointing there afterwards.
    if (TRVStyle* style = GetRVStyle()) style->RVData = RVData;
    // The handler gets a local pointer, so replacing it does not reach the caller.
    TComponent* control = Control;
    Events().OnControlAction(FHost.Sender(), Action, ItemNo, control);
}

bool TZoroZudoRVData::DoSaveComponentToFile(const AnsiString& Path, TComponent* SaveMe,
                                            TRVSaveFormat SaveFormat, AnsiString& OutStr) {
    if (!Events().OnSaveComponentToFile) return false;
    OutStr.clear();
    Events().OnSaveComponentToFile(FHost.Sender(), Path, SaveMe, SaveFormat, OutStr);
    // True as soon as a handler exists, even if it left OutStr empty.
    return true;
}

void TZoroZudoRVData::DoCopy() {
    if (Events().OnCopy) Events().OnCopy(FHost.Sender());
}

bool TZoroZudoRVData::IsAssigned(TRVDataEvent Event) const {
    switch (Event) {
    case rveJump:
        return HasJumpHandler();
    case rveRVMouseDown:
        return HasRVMouseDownHandler();
    case rveRVMouseUp:
        return HasRVMouseUpHandler();
    case rveRVDblClick:
        return HasRVDblClickHandler();
    case rveRVRightClick:
        return HasRVRightClickHandler();
    }
    return false;
}

void TZoroZudoRVData::DoRVMouseUp(TMouseButton Button, TShiftState Shift, int ItemNo, int X, int Y) {
    if (Events().OnRVMouseUp) Events().OnRVMouseUp(FHost.Sender(), Button, Shift, ItemNo, X, Y);
}

void TZoroZudoRVData::DoRVMouseDown(TMouseButton Button, TShiftState Shift, int ItemNo, int X, int Y) {
    if (Events().OnRVMouseDown) Events().OnRVMouseDown(FHost.Sender(), Button, Shift, ItemNo, X, Y);
}

void TZoroZudoRVData::DoRVRightClick(const AnsiString& ClickedWord, int Style, int X, int Y) {
    if (Events().OnRVRightClick) Events().OnRVRightClick(FHost.Sender(), ClickedWord, Style, X, Y);
}

void TZoroZudoRVData::DoRVDblClick(const AnsiString& ClickedWord, int Style) {
    if (Events().OnRVDblClick) Events().OnRVDblClick(FHost.Sender(), ClickedWord, Style);
}

void TZoroZudoRVData::DoJump(int Id) {
    if (Events().OnJump) Events().OnJump(FHost.Sender(), Id);
}

void TZoroZudoRVData::DoRVMouseMove(int Id) {
    if (Events().OnRVMouseMove) Events().OnRVMouseMove(FHost.Sender(), Id);
}

void TZoroZudoRVData::DoSelect() {
    // No selection event goes out while the control is being destroyed or has no window.
    if (Events().OnSelect && !FHost.Destroying() && FHost.HasWindow()) Events().OnSelect(FHost.Sender());
}

void TZoroZudoRVData::DoCheckpointVisible(TCheckpointData Checkpoint) {
    if (Events().OnCheckpointVisible) Events().OnCheckpointVisible(FHost.Sender(), Checkpoint);
}

// Finds the document that owns the drag state. A nested document uses its outer root, so a drag
// begun in either is seen by both; if that root is of another class, the document keeps its own
// flag.
TZoroZudoRVData* TZoroZudoRVData::DragHolder() const {
    if (IsRoot()) return const_cast<TZoroZudoRVData*>(this);
    auto* outer = dynamic_cast<TZoroZudoRVData*>(GetOuterRootData());
    return outer ? outer : const_cast<TZoroZudoRVData*>(this);
}

bool TZoroZudoRVData::CanStartDrag() const {
    const TZoroZudoRVData& holder = *DragHolder();
    return !(holder.GetOptions() & rvoDisallowDrag) && !holder.FDragging;
}

bool TZoroZudoRVData::InitDragSource(uint32_t& OkEffects) {
    TZoroZudoRVData& holder = *DragHolder();
    if ((holder.GetOptions() & rvoDisallowDrag) || holder.FDragging) return false;
    // Each successful call needs a matching DoneDragSource; until then CanStartDrag and further
    // calls here refuse.
    holder.FDragging = true;
    OkEffects = 1; // copy: a viewer never gives its text away
    return true;
}

void TZoroZudoRVData::DoneDragSource() {
    DragHolder()->FDragging = false;
}

bool TZoroZudoRVData::IsDragging() const {
    return DragHolder()->FDragging;
}

// Finds the checkpoint that stands for the current view and reports it when it differs from the
// last one reported. With a view from 100 to 300 and raising checkpoints at 40 and 350,
// cpeAsSectionStart reports the one at 40, while the other active kind reports null.
void TZoroZudoRVData::CheckCheckpointsVisibility() {
    const TCPEventKind kind = GetCPEventKind();
    if (!HasCheckpointVisibleHandler() || kind == cpeNone) return;
    auto report = [this](TRVCPInfo* Checkpoint) {
        // Repeated calls during scrolling raise the event only on a change; null counts as a value
        // too, so leaving the last checkpoint is reported once.
        if (Checkpoint == LastVisibleCheckpoint) return;
        LastVisibleCheckpoint = Checkpoint;
        DoCheckpointVisible(Checkpoint);
    };
    const int top = GetVOffs();
    const int bottom = top + FHost.ClientHeight();
    // Refreshes the item numbers the loop below relies on to find each checkpoint's draw item.
    UpdateCheckpointItemNos();
    TRVCPInfo* above = nullptr; // the last raising checkpoint above the view
    for (TRVCPInfo* cp = CheckpointHead; cp; cp = cp->Next) {
        if (!cp->RaiseEvent) continue;
        int d = -1;
        // An item not laid out yet says nothing of where the view is.
        if (cp->ItemNo < 0 || cp->ItemNo >= ItemCount() || !GetItemFirstDrawItem(cp->ItemNo, d)) return;
        const int y = DrawItems[d]->Top;
        // A checkpoint exactly at the top counts as visible; one exactly at the bottom does not.
        if (y < top) {
            above = cp;
            continue;
        }
        if (y < bottom)
            report(cp);
        else if (kind == cpeAsSectionStart) {
            if (above) report(above);
        } else
            report(nullptr);
        // The first raising checkpoint not above the view settles the matter, so the code after
        // the loop runs only when all of them lie above it or there are none.
        return;
    }
    TRVCPInfo* end = PendingCheckpoint && PendingCheckpoint->RaiseEvent ? PendingCheckpoint.get() : nullptr;
    // The document's last pixel row in the view shows its end.
    if (end && DocumentHeight <= bottom)
        report(end);
    else if (kind == cpeAsSectionStart) {
        if (above) report(above);
    } else
        report(nullptr);
}

void TZoroZudoRVData::SetItemHint(const AnsiString& Text) {
    // A cell editor's hints are its host control's.
    if (auto* outer = dynamic_cast<TCustomRVFormattedData*>(GetOuterRootData()); outer && outer != this) {
        outer->SetItemHint(Text);
        return;
    }
    if (!IsRoot()) return;
    if (Text == FLastHint) return;
    FLastHint = Text;
    FHost.ShowHint(Text);
}

// ---------------------------------------------------------------- the active sub-document

void TZoroZudoRVData::SetActiveSubDocument(TCustomRVData* SubDocument, TCustomRVItemInfo* Item) {
    if (SubDocument == FHost.ActiveSubDocument()) return;
    // The old sub-document is released while the host still names it as active; after the switch,
    // ReleaseActiveSubDocument would return without doing anything.
    ReleaseActiveSubDocument(FHost.ActiveSubDocument());
    FHost.SetActiveSubDocument(SubDocument, Item);
}

void TZoroZudoRVData::ReleaseActiveSubDocument(TCustomRVData* SubDocument) {
    if (!SubDocument || SubDocument != FHost.ActiveSubDocument()) return;
    // Deselecting or deactivating may lead back here; the state bit makes such a nested call
    // return at once, and the scope guard clears it on every way out.
    if (StateBits & rvstReleasingActiveSubDocument) return;
    StateBits |= rvstReleasingActiveSubDocument;
    TScopeGuard done([this] { StateBits &= ~TRVDataStates(rvstReleasingActiveSubDocument); });
    // Fetched before the host releases the sub-document, because it is needed once more at the
    // end.
    TCustomRVItemInfo* item = FHost.ActiveSubDocumentItem();
    if (!FHost.Destroying())
        if (auto* sub = dynamic_cast<TCustomRVFormattedData*>(SubDocument)) sub->Deselect(nullptr, false);
    FHost.ReleaseActiveSubDocument(SubDocument);
    if (item) item->DeactivateSubDocument();
}
