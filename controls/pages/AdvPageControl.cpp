// The page control and its sheets: construction, the page list, activation,
// tab texts and properties.
#include "controls/pages/AdvPageControl_p.h"

#include <algorithm>
#include <cmath>

#include "platform/gui/Forms.h"
#include "platform/rtl/ScopeGuard.h"

namespace {
// Spaces appended to the active tab's text never exceed this many, whatever
// the fonts measure.
constexpr int MaxPadSpaces = 64;

// Steps of a sheet's background gradient.
constexpr int SheetGradientSteps = 64;

// The spacer's side from the images' side and the margins: a stream may give
// margins no screen has, so the sum is taken wide and kept within a bound
// that later sums cannot carry past int.
int SpacerSide(long long Images, long long A, long long B) {
    // The three terms are added as long long, so extreme ints cannot overflow on the way. The
    // result stays within 1048576 either way, which also matters because MarginChanged passes the
    // spacer's current side back in as Images.
    constexpr long long Bound = 1 << 20;
    return int(std::clamp(Images + A + B, -Bound, Bound));
}

// The first control inside Parent that the Tab key would reach.
TWinControl* FirstTabStop(TWinControl* Parent) {
    // Returns null when nothing in the page can take the focus; ActivatePage then leaves the focus
    // where it already put it.
    for (TWinControl* w : Parent->TabOrderList())
        if (w->TabStop() && w->CanFocus()) return w;
    return nullptr;
}
} // namespace

// TTabMargin

void TTabMargin::Assign(TPersistent* Source) {
    // The margins are copied straight into the array, without OnMarginChange. Whoever assigns a
    // whole margin object must work out the spacer afterwards, as SetTabMargin does.
    if (auto* m = dynamic_cast<TTabMargin*>(Source)) {
        std::copy(std::begin(m->FMargins), std::end(m->FMargins), std::begin(FMargins));
        return;
    }
    // Any other source is ignored.
}

void TTabMargin::SetMargin(int Index, int Value) {
    if (FMargins[Index] == Value) return;
    // The handler runs before the new value is stored. During the call the margin object still
    // reports the old value, so MarginChanged has to use its NewValue argument for the margin that
    // is changing.
    if (OnMarginChange) OnMarginChange(Value, FMargins[Index], Index);
    FMargins[Index] = Value;
}

// TAdvTabSheet

TAdvTabSheet::TAdvTabSheet(TComponent* AOwner) : TCustomControl(AOwner) {
    FControlStyle |= csAcceptsControls | csNoDesignVisible;
    SetAlign(TAlign::alClient);
    // A sheet starts hidden and is made visible by ActivatePage. Its colour starts as clNone,
    // which BackColor reads as "take the control's colour".
    SetVisible(false);
    SetColor(clNone);
}

TAdvTabSheet::~TAdvTabSheet() {
    // The control's pointer to this sheet is cleared first so it cannot outlive the sheet.
    // RemovePage then takes the sheet out of the list and, if it was the shown one, moves the
    // control to another page.
    if (FPageControl && FPageControl->FUndockSheet == this) FPageControl->FUndockSheet = nullptr;
    if (FPageControl) FPageControl->RemovePage(this);
}

void TAdvTabSheet::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
        ComputeTabText();
        if (FPageControl && FTabShowing) FPageControl->UpdateTab(this);
        break;
    case CM_COLORCHANGED:
    case CM_ENABLEDCHANGED:
        if (FPageControl) FPageControl->Invalidate();
        break;
    case CM_SHOWINGCHANGED:
        // A handler's error is reported here and stays inside the message.
        CallAtEventBoundary(this, [this] {
            if (Showing())
                DoShow();
            else
                DoHide();
        });
        break;
    case WM_ERASEBKGND:
        // The message carries the canvas in WParam; without one nothing is painted. In both cases
        // the result says the background is done, and the early return keeps the inherited handler
        // from erasing it again.
        if (auto* canvas = reinterpret_cast<TCanvas*>(Message.WParam)) {
            canvas->Brush()->SetColor(BackColor());
            canvas->FillRect(ClientRect());
        }
        Message.Result = 1;
        return;
    default:
        break;
    }
    TCustomControl::Dispatch(Message);
}

TColor TAdvTabSheet::BackColor() const {
    if (Color() != clNone) return Color();
    return FPageControl ? FPageControl->Color() : clBtnFace;
}

// Derives the text the flat strip is given, which differs from the caption. With a close button
// "Options" becomes "Options " with a trailing space, without one it becomes "Optio". The length
// test keeps size() - 2 from wrapping below zero. Caption, image and close button changes all have
// to come through here before UpdateTab.
void TAdvTabSheet::ComputeTabText() {
    const AnsiString& caption = Caption();
    if (FShowClose)
        FTabText = caption + " ";
    else
        FTabText = caption.size() < 3 ? AnsiString() : caption.substr(0, caption.size() - 2);
}

void TAdvTabSheet::SetPageControl(TAdvPageControl* Value) {
    if (Value == FPageControl) return;
    // The order matters: RemovePage still needs the old control's list and clears FPageControl,
    // the parent changes in between, and InsertPage then sets the new link. A null Value leaves
    // the sheet with no control and no parent.
    if (FPageControl) FPageControl->RemovePage(this);
    SetParent(Value);
    if (Value) Value->InsertPage(this);
}

// The position among all pages, hidden tabs included. TabIndex counts only pages whose tab is
// showing, so with pages A, B, C and B hidden, C has page index 2 and tab index 1. The two must
// not be mixed.
int TAdvTabSheet::PageIndex() const {
    if (!FPageControl) return -1;
    auto& pages = FPageControl->FPages;
    auto it = std::find(pages.begin(), pages.end(), this);
    return it == pages.end() ? -1 : int(it - pages.begin());
}

int TAdvTabSheet::TabIndex() const {
    if (!FTabShowing || !FPageControl) return -1;
    int index = 0;
    for (TAdvTabSheet* p : FPageControl->FPages) {
        if (p == this) return index;
        if (p->FTabShowing) ++index;
    }
    return -1;
}

void TAdvTabSheet::SetPageIndex(int Value) {
    if (!FPageControl) return;
    int count = FPageControl->PageCount();
    if (Value < 0 || Value > count - 1)
        throw EListError(Format("%d is an invalid PageIndex value.  PageIndex must be between 0 and %d",
                                {Value, count - 1}));
    // The tab position has to be read before the list is reordered, since MoveTab needs both the
    // old and the new one. A page without a tab gives -1 and only the page list changes.
    int oldTab = TabIndex();
    auto& pages = FPageControl->FPages;
    // After the erase the list is one shorter, so inserting at Value gives exactly that final
    // index: moving A to 2 in A, B, C leaves B, C and then B, C, A.
    pages.erase(pages.begin() + PageIndex());
    pages.insert(pages.begin() + Value, this);
    if (oldTab >= 0) FPageControl->MoveTab(oldTab, TabIndex());
}

void TAdvTabSheet::SetColorTo(TColor Value) {
    if (Value == FColorTo) return;
    FColorTo = Value;
    Invalidate();
    if (FPageControl) FPageControl->Invalidate();
}

void TAdvTabSheet::SetTabColor(TColor Value) {
    FTabColor = Value;
    if (FPageControl) FPageControl->Invalidate();
}

void TAdvTabSheet::SetTabColorTo(TColor Value) {
    FTabColorTo = Value;
    if (FPageControl) FPageControl->Invalidate();
}

void TAdvTabSheet::SetTextColor(TColor Value) {
    FTextColor = Value;
    if (FPageControl) FPageControl->Invalidate();
}

void TAdvTabSheet::SetTabGradientDirection(TGradientDirection Value) {
    if (Value == FTabGradientDirection) return;
    FTabGradientDirection = Value;
    if (FPageControl) FPageControl->Invalidate();
}

void TAdvTabSheet::SetImageIndex(int Value) {
    FImageIndex = Value < 0 ? -1 : Value;
    ComputeTabText();
    if (FPageControl && FTabShowing) FPageControl->UpdateTab(this);
}

void TAdvTabSheet::SetShowClose(bool Value) {
    FShowClose = Value;
    ComputeTabText();
    if (FPageControl) {
        if (FTabShowing) FPageControl->UpdateTab(this);
        FPageControl->Invalidate();
    }
}

void TAdvTabSheet::SetTabVisible(bool Value) {
    if (Value == FTabVisible) return;
    FTabVisible = Value;
    UpdateTabShowing();
    // A tab that has just appeared was inserted with FTabText; this replaces it with the text the
    // current border mode and active font call for.
    if (FPageControl && FTabShowing) FPageControl->UpdateTab(this);
}

void TAdvTabSheet::SetTabEnable(bool Value) {
    if (Value == FTabEnable) return;
    // The check comes before the field is written, so a refused call leaves the sheet unchanged.
    if (FPageControl && FPageControl->FActivePage == this) throw Exception("Can not disable active tab.");
    FTabEnable = Value;
    if (FPageControl) FPageControl->Invalidate();
}

void TAdvTabSheet::SetHighlighted(bool Value) {
    FHighlighted = Value;
    // A sheet being read tells its control when everything is loaded.
    if (FPageControl && FTabShowing && !(ComponentState() & csReading))
        FPageControl->Perform(TCM_HIGHLIGHTITEM, WPARAM(TabIndex()), Value ? 1 : 0);
}

void TAdvTabSheet::UpdateTabShowing() {
    SetTabShowing(FPageControl && FTabVisible);
}

// Adds or removes the sheet's tab in the strip, then lets the shown page follow the strip's
// selection. Passing true requires FPageControl to be set, which UpdateTabShowing ensures.
void TAdvTabSheet::SetTabShowing(bool Value) {
    if (Value == FTabShowing) return;
    TAdvPageControl* control = FPageControl;
    if (Value) {
        // The flag goes up first because TabIndex answers -1 for a sheet whose tab is not showing.
        FTabShowing = true;
        control->InsertTab(TabIndex(), FTabText, this);
        if (FHighlighted) control->Perform(TCM_HIGHLIGHTITEM, WPARAM(TabIndex()), 1);
        // The shown page's own tab comes back selected.
        if (control->FActivePage == this) control->SetTabIndex(TabIndex());
    } else {
        // Here the index is read before the flag drops, for the same reason: afterwards the sheet
        // no longer has a tab index to delete by.
        int index = TabIndex();
        FTabShowing = false;
        if (!control) return;
        control->DeleteTab(index);
        if (control->FActivePage == this) control->SetTabIndex(control->SuccessorTab(index));
    }
    // A shown page whose tab is hidden leaves the strip without a selection:
    // other tabs coming and going must not take that for "no page".
    TAdvTabSheet* active = control->FActivePage;
    if (active && active != this && !active->FTabShowing) return;
    control->SyncActivePageFromTab();
}

void TAdvTabSheet::Paint() {
    if (FColorTo != clNone)
        DrawGradient(Canvas(), BackColor(), FColorTo, SheetGradientSteps, ClientRect(), false);
}

void TAdvTabSheet::DoShow() {
    if (OnShow) OnShow(this);
}

void TAdvTabSheet::DoHide() {
    if (OnHide) OnHide(this);
}

// TAdvPageControl

TAdvPageControl::TAdvPageControl(TComponent* AOwner)
    : TCustomTabControl(AOwner), FActiveFont(std::make_unique<TFont>()),
      FTabBackGround(std::make_unique<TBitmap>()), FTabBackGroundActive(std::make_unique<TBitmap>()),
      FTabMargin(std::make_unique<TTabMargin>()), FCloseGlyph(std::make_unique<TBitmap>()) {
    FControlStyle |= csOpaque | csDoubleClicks;
    SetColor(clBtnFace);
    FActiveFont->SetName("Tahoma");
    FActiveFont->OnChange = [this](TObject*) {
        UpdateActiveTabText(FActivePage);
        Invalidate();
    };
    FTabMargin->OnMarginChange = [this](int NewValue, int OldValue, int Index) {
        MarginChanged(NewValue, OldValue, Index);
    };
    // In flat mode the strip gets this list in place of the real images. Its size stands for the
    // image side plus the margins, and UpdateSpacer keeps it current. SetTabBorder3D swaps the
    // real images in and out.
    FSpacer = new TImageList(this);
    FSpacer->SetSize(1, 1);
    SetNativeImages(FSpacer);
    SetOwnerDraw(!FTabBorder3D);
    OnTabChanged = [this](TObject*) { Change(); };
    // Built in code, the control counts as loaded from the start.
    FLoaded = true;
}

TAdvPageControl::~TAdvPageControl() {
    // Sheets are freed by their owners (or as children), never through a
    // control that is going away.
    for (TAdvTabSheet* page : FPages) {
        // With the link cut, a sheet destroyed later skips RemovePage and does not touch the
        // control that is gone.
        page->FPageControl = nullptr;
        page->FTabShowing = false;
    }
    FPages.clear();
    FActivePage = nullptr;
    // Both handlers capture this, so they are detached before the members start to go.
    FActiveFont->OnChange = nullptr;
    FTabMargin->OnMarginChange = nullptr;
}

void TAdvPageControl::Loaded() {
    for (TAdvTabSheet* page : FPages)
        page->SetHighlighted(page->Highlighted());
    UpdateSpacer();
    FLoaded = true;
    for (int i = PageCount() - 1; i >= 0; --i)
        UpdateTab(FPages[std::size_t(i)]);
    if (FActivePage) UpdateActiveTabText(FActivePage);
}

AnsiString TAdvPageControl::Version() const {
    // One byte for each part, highest first: 0x01050008 reads as 1.5.0.8.
    const uint32_t version = 0x01050008;
    return IntToStr(version >> 24) + "." + IntToStr((version >> 16) & 0xFF) + "." +
           IntToStr((version >> 8) & 0xFF) + "." + IntToStr(version & 0xFF);
}

void TAdvPageControl::InsertPage(TAdvTabSheet* Page) {
    FPages.push_back(Page);
    // The link must be in place before UpdateTabShowing, which shows no tab for a sheet without a
    // control. Showing the tab can already make this page the active one.
    Page->FPageControl = this;
    Page->UpdateTabShowing();
    // A text colour of 0 and tab colours of clNone count as not chosen and take the control's
    // defaults. From then on they equal the default, so SetSheetDefault carries them along when it
    // changes.
    if (Page->FTextColor == 0) Page->FTextColor = FDefaultTextColor;
    if (Page->FTabColor == clNone) Page->FTabColor = FDefaultTabColor;
    if (Page->FTabColorTo == clNone) Page->FTabColorTo = FDefaultTabColorTo;
}

void TAdvPageControl::RemovePage(TAdvTabSheet* Page) {
    // The next page is looked up while Page is still in the list, because the search starts from
    // its position. It wraps round: removing the shown C from A, B, C leads to A. Getting Page
    // itself back means no other page qualifies.
    TAdvTabSheet* next = FindNextEnabledPage(Page, true);
    if (next == Page) next = nullptr;
    bool wasActive = FActivePage == Page;
    // Hiding the tab may already switch to a neighbouring tab's page, which is why wasActive was
    // noted beforehand.
    Page->SetTabShowing(false);
    Page->FPageControl = nullptr;
    FPages.erase(std::remove(FPages.begin(), FPages.end(), Page), FPages.end());
    // Only the loss of the shown page moves the control to another page.
    if (wasActive || FActivePage == Page) {
        SetActivePage(next);
        // ActivatePage may have refused to leave Page because the focus would not move. Page is
        // going regardless, so the control is left with no page instead of a pointer to a sheet it
        // no longer holds.
        if (FActivePage == Page) {
            FActivePage = nullptr;
            SetTabIndex(-1);
        }
        Page->SetVisible(false);
    }
    if (FHoverTab >= PageCount()) FHoverTab = -1;
    Invalidate();
}

int TAdvPageControl::ActivePageIndex() const {
    return FActivePage ? FActivePage->PageIndex() : -1;
}

void TAdvPageControl::ActivatePage(TAdvTabSheet* Page) {
    if (Page == FActivePage || !Page || !Page->FTabEnable) return;
    TCustomForm* form = GetParentForm(this);
    TAdvTabSheet* old = FActivePage;
    if (form && old && form->ActiveControl() && old->ContainsControl(form->ActiveControl())) {
        // Focus is first drawn from the inner control to the old sheet itself. If that does not
        // succeed, the switch is given up before anything has changed on screen, and the strip
        // goes back to the old page's tab.
        form->SetActiveControl(old);
        if (form->ActiveControl() != old) {
            SetTabIndex(old->TabIndex());
            return;
        }
    }
    Page->BringToFront();
    // The new page is shown before the old one is hidden, so the focus has somewhere to go in
    // between; the control itself takes it if the page cannot.
    Page->SetVisible(true);
    if (form && old && form->ActiveControl() == old) {
        if (Page->CanFocus())
            form->SetActiveControl(Page);
        else
            form->SetActiveControl(this);
    }
    if (old) old->SetVisible(false);
    FActivePage = Page;
    // Both calls come after FActivePage has changed: the old tab loses the padding for the active
    // font and the new one gains it. On the first activation old is null, which
    // UpdateActiveTabText accepts.
    UpdateActiveTabText(old);
    UpdateActiveTabText(Page);
    if (form && form->ActiveControl() == Page)
        if (TWinControl* first = FirstTabStop(Page)) form->SetActiveControl(first);
}

void TAdvPageControl::SetActivePage(TAdvTabSheet* Page) {
    // A page of another control is ignored, while null means "show no page". ActivatePage may
    // refuse a page, so the strip is set afterwards from FActivePage and not from Page.
    if (Page && Page->FPageControl != this) return;
    ActivatePage(Page);
    if (!Page) {
        SetTabIndex(-1);
        if (FActivePage) HideActivePage();
    } else {
        // A refused page leaves the strip on the page that is shown.
        SetTabIndex(FActivePage ? FActivePage->TabIndex() : -1);
    }
    Invalidate();
}

// No page shows any more; the focus does not stay on a page out of sight.
void TAdvPageControl::HideActivePage() {
    TAdvTabSheet* old = FActivePage;
    // Cleared before UpdateActiveTabText below, so the old tab's text is written back without its
    // padding.
    FActivePage = nullptr;
    TCustomForm* form = GetParentForm(this);
    if (form && form->ActiveControl() && old->ContainsControl(form->ActiveControl()))
        if (!form->SetActiveControl(CanFocus() ? this : nullptr)) form->SetActiveControl(nullptr);
    old->SetVisible(false);
    UpdateActiveTabText(old);
}

void TAdvPageControl::ShowControl(TControl* AControl) {
    if (auto* sheet = dynamic_cast<TAdvTabSheet*>(AControl); sheet && sheet->FPageControl == this)
        SetActivePage(sheet);
    TCustomTabControl::ShowControl(AControl);
}

void TAdvPageControl::SetActivePageIndex(int Index) {
    // An index out of range, such as -1, hides the current page instead of failing.
    SetActivePage(Index >= 0 && Index < PageCount() ? FPages[std::size_t(Index)] : nullptr);
}

void TAdvPageControl::SyncActivePageFromTab() {
    int index = TabIndex();
    if (index < 0)
        SetActivePage(nullptr);
    else
        SetActivePage(static_cast<TAdvTabSheet*>(TabObject(index)));
}

void TAdvPageControl::TabChanged() {
    TAdvTabSheet* before = FActivePage;
    SyncActivePageFromTab();
    // OnChange tells of a page switch only.
    if (FActivePage != before) TCustomTabControl::TabChanged();
}

void TAdvPageControl::Change() {
    if (OnChange) OnChange(this);
    Invalidate();
}

// ToPage is a page index, and OnCanChange is given page indexes for both sides. The inherited
// question is asked last, only when AskChanging is set and nothing before it has refused.
bool TAdvPageControl::AllowChangeTo(int ToPage, bool AskChanging) {
    // A hidden or disabled page cannot be switched to.
    if (ToPage < 0 || ToPage >= PageCount()) return false;
    TAdvTabSheet* target = FPages[std::size_t(ToPage)];
    if (!target->FTabEnable || !target->FTabShowing) return false;
    bool allow = true;
    if (OnCanChange) OnCanChange(this, ActivePageIndex(), ToPage, allow);
    if (!allow) return false;
    return AskChanging ? TCustomTabControl::CanChange() : true;
}

bool TAdvPageControl::CanChange() {
    // The strip announces a tab index, which is turned into a page index through the sheet stored
    // with the tab. With no valid pending tab the target stays -1 and AllowChangeTo refuses.
    int target = -1;
    if (PendingTabIndex() >= 0 && PendingTabIndex() < TabCount())
        target = static_cast<TAdvTabSheet*>(TabObject(PendingTabIndex()))->PageIndex();
    return AllowChangeTo(target, true);
}

bool TAdvPageControl::CanShowTab(int TabIndex) {
    return TabIndex >= 0 && TabIndex < PageCount() && FPages[std::size_t(TabIndex)]->Enabled();
}

int TAdvPageControl::GetImageIndex(int TabIndex) {
    if (OnGetImageIndex) return TCustomTabControl::GetImageIndex(TabIndex);
    // Turns a tab index into a page index by counting hidden pages up to the wanted visible one.
    // With A, hidden B, C and TabIndex 1, the loop stops at C with one hidden page, giving page 2.
    // An index with no such tab throws.
    int visible = 0, hidden = 0;
    for (TAdvTabSheet* page : FPages) {
        if (page->FTabVisible) {
            if (++visible == TabIndex + 1) break;
        } else {
            ++hidden;
        }
    }
    int page = TabIndex + hidden;
    if (TabIndex < 0 || visible != TabIndex + 1 || page >= PageCount())
        throw EListError(Format("List index out of bounds (%d)", {TabIndex}));
    return FPages[std::size_t(page)]->NativeImageIndex();
}

TAdvTabSheet* TAdvPageControl::FindNextPage(TAdvTabSheet* Current, bool GoForward, bool VisibleOnly) const {
    int count = PageCount();
    if (count == 0) return nullptr;
    auto it = std::find(FPages.begin(), FPages.end(), Current);
    // The walk is circular and looks at the start page last. For a Current not in the list, the
    // start is chosen so that the first page tried is page 0 going forward and the last page going
    // back.
    int start = it == FPages.end() ? (GoForward ? count - 1 : 0) : int(it - FPages.begin());
    int i = start;
    do {
        i = GoForward ? (i + 1) % count : (i + count - 1) % count;
        TAdvTabSheet* page = FPages[std::size_t(i)];
        if (!VisibleOnly || page->FTabVisible) return page;
    } while (i != start);
    return nullptr;
}

// A disabled page would stop the walk for good: it is passed over like a
// hidden tab.
TAdvTabSheet* TAdvPageControl::FindNextEnabledPage(TAdvTabSheet* Current, bool GoForward) const {
    TAdvTabSheet* page = Current;
    // The number of steps is bounded because Current may be null or hidden, and then the walk
    // would never meet it again. Getting Current back means that no other page qualifies, so
    // callers compare the result with it.
    for (int step = 0; step < PageCount(); ++step) {
        page = FindNextPage(page, GoForward, true);
        if (!page || page == Current || page->FTabEnable) return page;
    }
    return nullptr;
}

// Index is the place of a tab already deleted, so the tab that followed it now stands there and is
// tried first, then those further right, then those to the left. Deleting C at 2 from A, B, C
// leaves two tabs, and the search goes on from B at 1.
int TAdvPageControl::SuccessorTab(int Index) const {
    auto enabled = [this](int Tab) { return static_cast<TAdvTabSheet*>(TabObject(Tab))->FTabEnable; };
    for (int tab = Index; tab < TabCount(); ++tab)
        if (enabled(tab)) return tab;
    for (int tab = std::min(Index, TabCount()) - 1; tab >= 0; --tab)
        if (enabled(tab)) return tab;
    return -1;
}

void TAdvPageControl::SelectNextPage(bool GoForward) {
    TAdvTabSheet* next = FindNextEnabledPage(FActivePage, GoForward);
    // Permission is asked before the strip moves, so a refusal needs no undoing. TabChanged then
    // brings the page after the strip.
    if (!next || next == FActivePage || !AllowChangeTo(next->PageIndex(), true)) return;
    SetTabIndex(next->TabIndex());
    TabChanged();
}

int TAdvPageControl::TabAtPos(int X, int Y) {
    int result = IndexOfTabAt(X, Y);
    if (result < 0) return -1;
    // The result is a page index, not a tab index. The limit grows with each hidden page found:
    // with A, hidden B, C, a hit on tab 1 becomes 2 at B, and C is then checked as well.
    for (int i = 0; i < PageCount() && i <= result; ++i)
        if (!FPages[std::size_t(i)]->FTabVisible) ++result;
    return result;
}

// The reverse of TabAtPos: hidden pages before PageIndex are subtracted, so page 2 with page 1
// hidden asks for the rectangle of tab 1.
TRect TAdvPageControl::TabRectOfPage(int PageIndex) {
    int hidden = 0;
    for (int i = 0; i < PageIndex && i < PageCount(); ++i)
        if (!FPages[std::size_t(i)]->FTabVisible) ++hidden;
    return TabRect(PageIndex - hidden);
}

void TAdvPageControl::UpdateTab(TAdvTabSheet* Page) {
    int index = Page->TabIndex();
    if (index < 0) return;
    // With the 3D border the strip shows the caption as it is; the flat look uses the derived
    // FTabText, padded when the active font is bold or italic.
    if (FTabBorder3D) {
        SetTabText(index, Page->Caption());
        return;
    }
    if (Page == FActivePage && (FActiveFont->Style() & (fsBold | fsItalic)))
        UpdateActiveTabText(Page);
    else
        SetTabText(index, Page->FTabText);
}

void TAdvPageControl::UpdateActiveTabText(TAdvTabSheet* Page) {
    if (FTabBorder3D || !Page) return;
    const int index = Page->TabIndex();
    AnsiString text = Page->FTabText;
    // The strip measures tabs in the control's font.
    if (Page == FActivePage && (FActiveFont->Style() & (fsBold | fsItalic))) text += ActiveTextPad(text);
    if (index >= 0 && index < TabCount()) SetTabText(index, text);
}

// Enough spaces of the control's font to cover what Text gains in the active
// font, computed from a run of them (a space's advance is fractional).
AnsiString TAdvPageControl::ActiveTextPad(const AnsiString& Text) {
    TCanvas* canvas = Canvas();
    TFont saved;
    saved.Assign(canvas->Font());
    // The canvas font is switched twice for measuring; the guard puts the saved one back on every
    // way out, exceptions included.
    TScopeGuard restore([&] { canvas->Font()->Assign(&saved); });
    canvas->Font()->Assign(FActiveFont.get());
    int extra = canvas->TextWidth(Text);
    canvas->Font()->Assign(Font());
    extra -= canvas->TextWidth(Text);
    const double space = canvas->TextWidth(AnsiString(std::size_t(MaxPadSpaces), ' ')) / double(MaxPadSpaces);
    int spaces = 0;
    // Rounded up so the gain is fully covered: with 64 spaces measuring 224, one is 3.5 wide, and
    // a gain of 10 needs 3 spaces. The small subtraction keeps an exact quotient, such as 7 / 3.5,
    // from being rounded up to one more by floating-point error.
    if (extra > 0 && space > 0) spaces = std::min(MaxPadSpaces, int(std::ceil(extra / space - 1e-9)));
    return AnsiString(std::size_t(spaces), ' ');
}

void TAdvPageControl::UpdateSpacer() {
    // Only the side along the strip is worked out; the other keeps its size. For a horizontal
    // strip, images 16 wide with left and right margins of 4 give a spacer 24 wide.
    if (Horizontal(TabPosition()))
        FSpacer->SetSize(
            SpacerSide(FImages ? FImages->Width() : 0, FTabMargin->RightMargin(), FTabMargin->LeftMargin()),
            FSpacer->Height());
    else
        FSpacer->SetSize(FSpacer->Width(), SpacerSide(FImages ? FImages->Height() : 0,
                                                      FTabMargin->RightMargin(), FTabMargin->TopMargin()));
    LayoutChanged();
}

void TAdvPageControl::MarginChanged(int NewValue, int OldValue, int Index) {
    // While loading, Loaded works out the spacer once.
    if (!FLoaded || (ComponentState() & csLoading)) return;
    bool horizontal = Horizontal(TabPosition());
    int imagesW = FImages ? FImages->Width() : 0, imagesH = FImages ? FImages->Height() : 0;
    // The margin object still holds the old value here, so NewValue is passed in its place. For
    // index 2 the old margin is taken out of the present side and the new one added: a width of 24
    // going from 4 to 10 becomes 30.
    if (Index == 0 && horizontal)
        FSpacer->SetSize(SpacerSide(imagesW, FTabMargin->RightMargin(), NewValue), FSpacer->Height());
    else if (Index == 1 && !horizontal)
        FSpacer->SetSize(FSpacer->Width(), SpacerSide(imagesH, FTabMargin->RightMargin(), NewValue));
    else if (Index == 2 && horizontal)
        FSpacer->SetSize(SpacerSide(FSpacer->Width(), -1LL * OldValue, NewValue), FSpacer->Height());
    else if (Index == 2)
        FSpacer->SetSize(FSpacer->Width(), SpacerSide(FSpacer->Height(), -1LL * OldValue, NewValue));
    LayoutChanged();
}

void TAdvPageControl::SetImages(TCustomImageList* Value) {
    if (Value == FImages) return;
    // The free notification follows the current list, so that Notification can drop the pointer
    // when that list is destroyed elsewhere.
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages) FImages->FreeNotification(this);
    if (FTabBorder3D) SetNativeImages(FImages);
    UpdateSpacer();
}

void TAdvPageControl::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomTabControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FImages) {
        // Cleared before UpdateSpacer, which would otherwise ask the departing list for its size.
        // While the control itself is being destroyed the spacer is left alone.
        FImages = nullptr;
        if (FSpacer && !IsDestroying()) UpdateSpacer();
    }
}

void TAdvPageControl::SetTabPosition(TTabPosition Value) {
    if (Value == TabPosition()) return;
    // The images are taken off for the change of position and put back after it. Without images
    // both SetImages calls return at once, so the last UpdateSpacer is what sizes the spacer for
    // the new direction.
    TCustomImageList* images = FImages;
    SetImages(nullptr);
    TCustomTabControl::SetTabPosition(Value);
    SetImages(images);
    UpdateSpacer();
}

void TAdvPageControl::SetActiveFont(TFont* Value) {
    FActiveFont->Assign(Value);
}

void TAdvPageControl::SetActiveColor(TColor Value) {
    FActiveColor = Value;
    Invalidate();
}

void TAdvPageControl::SetActiveColorTo(TColor Value) {
    FActiveColorTo = Value;
    Invalidate();
}

template <class T> void TAdvPageControl::StoreAndRepaint(T& Field, T Value) {
    if (Value == Field) return;
    Field = Value;
    Invalidate();
}

void TAdvPageControl::SetSheetDefault(TColor TAdvTabSheet::*SheetField, TColor& Default, TColor Value) {
    // Sheets that kept the old default follow the new one.
    for (TAdvTabSheet* p : FPages)
        if (p->*SheetField == Default) p->*SheetField = Value;
    // Written only after the loop, which compares each sheet with the old default. A sheet
    // explicitly given that same colour cannot be told apart and follows too.
    Default = Value;
    Invalidate();
}

void TAdvPageControl::SetDefaultTextColor(TColor Value) {
    SetSheetDefault(&TAdvTabSheet::FTextColor, FDefaultTextColor, Value);
}

void TAdvPageControl::SetDefaultTabColor(TColor Value) {
    SetSheetDefault(&TAdvTabSheet::FTabColor, FDefaultTabColor, Value);
}

void TAdvPageControl::SetDefaultTabColorTo(TColor Value) {
    SetSheetDefault(&TAdvTabSheet::FTabColorTo, FDefaultTabColorTo, Value);
}

void TAdvPageControl::SetTabBorder3D(bool Value) {
    if (Value == FTabBorder3D) return;
    FTabBorder3D = Value;
    // The mode decides who draws, which image list the strip holds and which text each tab
    // carries, so all three change together. UpdateTab reads FTabBorder3D and must run after it is
    // set.
    SetOwnerDraw(!Value);
    SetNativeImages(Value ? FImages : FSpacer);
    for (TAdvTabSheet* p : FPages)
        UpdateTab(p);
    Invalidate();
}

void TAdvPageControl::SetTabBorderColor(TColor Value) {
    FTabBorderColor = Value;
    Invalidate();
}

void TAdvPageControl::SetTabSheet3D(bool Value) {
    StoreAndRepaint(FTabSheet3D, Value);
}

void TAdvPageControl::SetTabSheetBorderColor(TColor Value) {
    StoreAndRepaint(FTabSheetBorderColor, Value);
}

void TAdvPageControl::SetTabBackGroundColor(TColor Value) {
    StoreAndRepaint(FTabBackGroundColor, Value);
}

void TAdvPageControl::SetTabBackGround(TBitmap* Value) {
    FTabBackGround->Assign(Value);
    Invalidate();
}

void TAdvPageControl::SetTabBackGroundActive(TBitmap* Value) {
    FTabBackGroundActive->Assign(Value);
    Invalidate();
}

void TAdvPageControl::SetTabMargin(TTabMargin* Value) {
    // Null is ignored. Assign raises no margin events, so the spacer is worked out once here for
    // all margins together.
    if (!Value) return;
    FTabMargin->Assign(Value);
    UpdateSpacer();
}

void TAdvPageControl::SetTabOverlap(int Value) {
    // Values outside 0 to 15 are pulled to the nearer end without an error: 20 becomes 15 and -3
    // becomes 0.
    FTabOverlap = std::clamp(Value, 0, 15);
    Invalidate();
}

void TAdvPageControl::SetTabSplitLine(bool Value) {
    // Only turning the line on depends on the style; turning it off is accepted in any style.
    if (Value && FTabStyle != TTabStyle::tsClassic)
        throw Exception("TabSplitLine must be false when TabStyle is tsDotNet/tsDelphi");
    FTabSplitLine = Value;
    Invalidate();
}

void TAdvPageControl::SetRoundEdges(bool Value) {
    StoreAndRepaint(FRoundEdges, Value);
}

void TAdvPageControl::SetTabStyle(TTabStyle Value) {
    StoreAndRepaint(FTabStyle, Value);
}

void TAdvPageControl::SetLowerActive(int Value) {
    StoreAndRepaint(FLowerActive, Value);
}

void TAdvPageControl::SetCloseGlyph(TBitmap* Value) {
    FCloseGlyph->Assign(Value);
    Invalidate();
}
