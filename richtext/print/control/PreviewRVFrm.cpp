// The print preview window: its tool bar, actions and pictures, its texts,
// the zoom box, and paging by the buttons, the keys and a typed number.
#include "richtext/print/control/PreviewRVFrm.h"

#include <algorithm>

#include "platform/gui/Mask.h"
#include "platform/gui/Menus.h"
#include "platform/win/MessageBox.h"
#include "richtext/print/control/RVPrint.h"

namespace {
// Builds a window around a print preview control and keeps its tool bar in step with it. The
// constructor draws the pictures, makes the actions that use them, then the controls linked to
// those actions. Page moves by button, shortcut or typed number end in UpdatePageInfo, which reads
// page and count back and refreshes the page controls. Zoom goes both ways: ApplyZoomText sends
// the box's text to rvpp, and rvppZoomChanged writes the percentage back. Choosing to print only
// sets the modal result; nothing is printed here.
constexpr int WindowClientWidth = 592;
constexpr int WindowClientHeight = 354;
constexpr int WindowMinWidth = 600;
constexpr int WindowMinHeight = 200;
constexpr int PanelHeight = 38;
constexpr int ImageSize = 16;
constexpr int ButtonWidth = 23;
constexpr int ButtonHeight = 22;
// The room between the page-count label and the next-page button.
constexpr int LabelGap = 5;
// Pixels of this colour turn transparent in the image list, so no picture may draw with it.
constexpr TColor PictureMask = clFuchsia;
constexpr char VK_RETURN_CHAR = '\r';
const char* const ZoomItems[] = {"200%", "150%", "100%", "75%", "50%", "25%", "10%"};

// Each value is both the case DrawPicture draws and the index in ImageList1 that an action names.
// The values must run without gaps from piFirst to piPageSetup, because MakeImages loops between
// those two.
enum TPicture { piFirst, piPrior, piNext, piLast, piPageWidth, piFullPage, piPrint, piPageSetup };

// A triangle pointing left or right, Width wide, its point at X.
void Triangle(TCanvas* C, int X, bool Left, int Width) {
    // Column i is a vertical line of 2 * i + 1 pixels centred on row 8; the extra 1 is there
    // because LineTo leaves out its end point. With Width 6 the last column covers rows 3 to 13,
    // as high as the bars of the first and last pictures.
    for (int i = 0; i < Width; ++i) {
        int x = Left ? X + i : X - i;
        C->MoveTo(x, 8 - i);
        C->LineTo(x, 8 + i + 1);
    }
}

// Leaves the canvas with a gray pen and a white brush, so a caller that goes on drawing must set
// its own colours again.
void Sheet(TCanvas* C, const TRect& R) {
    C->Pen()->SetColor(clGray);
    C->Brush()->SetColor(clWhite);
    C->Rectangle(R);
}

void DrawPicture(TCanvas* C, int Index) {
    C->Pen()->SetColor(clNavy);
    switch (Index) {
    case piFirst:
        C->MoveTo(4, 3);
        C->LineTo(4, 14);
        Triangle(C, 6, true, 6);
        break;
    case piPrior:
        Triangle(C, 5, true, 6);
        break;
    case piNext:
        Triangle(C, 10, false, 6);
        break;
    case piLast:
        Triangle(C, 9, false, 6);
        C->MoveTo(11, 3);
        C->LineTo(11, 14);
        break;
    case piPageWidth:
        Sheet(C, {3, 1, 13, 15});
        C->Pen()->SetColor(clNavy);
        C->MoveTo(1, 8);
        C->LineTo(15, 8);
        break;
    case piFullPage:
        Sheet(C, {3, 1, 13, 15});
        C->Pen()->SetColor(clNavy);
        for (int y = 4; y < 13; y += 2) {
            C->MoveTo(5, y);
            C->LineTo(11, y);
        }
        break;
    case piPrint:
        Sheet(C, {4, 1, 12, 7});
        C->Pen()->SetColor(clBlack);
        C->Brush()->SetColor(clSilver);
        // The body covers the foot of the upper sheet, and the lower sheet is then drawn over the
        // body, so the order must stay.
        C->Rectangle(1, 6, 15, 13);
        Sheet(C, {4, 10, 12, 15});
        break;
    case piPageSetup:
        Sheet(C, {2, 1, 14, 15});
        C->Pen()->SetColor(clRed);
        C->Brush()->SetStyle(TBrushStyle::bsClear);
        C->Rectangle(4, 3, 12, 13);
        break;
    }
}

TToolBar* NewBar(TForm* Form, TWinControl* Parent, const char* Name, int Left, TImageList* Images) {
    auto* bar = new TToolBar(Form);
    bar->SetName(Name);
    bar->SetParent(Parent);
    bar->SetAlign(TAlign::alNone);
    bar->SetImages(Images);
    bar->SetFlat(true);
    bar->SetButtonWidth(ButtonWidth);
    bar->SetButtonHeight(ButtonHeight);
    bar->SetBounds(Left, 8, 2 * ButtonWidth + 3, ButtonHeight);
    return bar;
}

TToolButton* NewButton(TForm* Form, TToolBar* Bar, const char* Name, TAction* Action) {
    auto* button = new TToolButton(Form);
    button->SetName(Name);
    button->SetParent(Bar);
    button->SetAction(Action);
    button->SetShowCaption(false);
    return button;
}

TAction* NewAction(TForm* Form, TActionList* List, const char* Name, const char* Hint, int Image,
                   TShortCut Key, std::function<void()> Execute) {
    auto* action = new TAction(Form);
    action->SetName(Name);
    action->SetActionList(List);
    action->SetHint(Hint);
    action->SetImageIndex(Image);
    action->SetShortCut(Key);
    if (Execute) action->OnExecute = [run = std::move(Execute)](TObject*) { run(); };
    return action;
}
} // namespace

TfrmRVPreview::TfrmRVPreview(TComponent* AOwner, const TRVADialogSettings& Settings)
    : TfrmRVBase(AOwner, Settings) {
    SetName("frmRVPreview");
    SetCaption("Print Preview");
    SetBorderIcons(biSystemMenu | biMaximize);
    SetClientWidth(WindowClientWidth);
    SetClientHeight(WindowClientHeight);
    Constraints()->SetMinWidth(WindowMinWidth);
    Constraints()->SetMinHeight(WindowMinHeight);
    SetPosition(TPosition::poScreenCenter);
    // The order is fixed: actions take pictures from ImageList1, and the controls take both.
    // Localize writes to actions and controls, so it must not run before all three steps are done.
    MakeImages();
    MakeActions();
    MakeControls();
    FormCreate(this);
}

void TfrmRVPreview::MakeImages() {
    ImageList1 = new TImageList(this);
    ImageList1->SetName("ImageList1");
    ImageList1->SetSize(ImageSize, ImageSize);
    for (int i = piFirst; i <= piPageSetup; ++i) {
        TBitmap picture(ImageSize, ImageSize);
        picture.Canvas()->Brush()->SetColor(PictureMask);
        picture.Canvas()->FillRect({0, 0, ImageSize, ImageSize});
        DrawPicture(picture.Canvas(), i);
        ImageList1->AddMasked(&picture, PictureMask);
    }
}

void TfrmRVPreview::MakeActions() {
    ActionList1 = new TActionList(this);
    ActionList1->SetName("ActionList1");
    ActionList1->SetImages(ImageList1);
    // Each step of the pages, then the page number shown.
    auto page = [this](void (*Step)(TCustomRVPrintPreview&)) {
        // rvpp is not made yet at this point; the lambda holds this and reads the member only when
        // the action runs. Step is copied, so it outlives the call to page.
        return [this, Step] {
            Step(*rvpp);
            UpdatePageInfo();
        };
    };
    actFirst = NewAction(this, ActionList1, "actFirst", "First Page", piFirst, ShortCut(VK_HOME, ssCtrl),
                         page([](TCustomRVPrintPreview& P) { P.First(); }));
    actPrior = NewAction(this, ActionList1, "actPrior", "Prior Page", piPrior, ShortCut(VK_PRIOR, 0),
                         page([](TCustomRVPrintPreview& P) { P.Prev(); }));
    actNext = NewAction(this, ActionList1, "actNext", "Next Page", piNext, ShortCut(VK_NEXT, 0),
                        page([](TCustomRVPrintPreview& P) { P.Next(); }));
    actLast = NewAction(this, ActionList1, "actLast", "Last Page", piLast, ShortCut(VK_END, ssCtrl),
                        page([](TCustomRVPrintPreview& P) { P.Last(); }));
    actPrint = NewAction(this, ActionList1, "actPrint", "Print...", piPrint, ShortCut('P', ssCtrl), [this] {
        // With no OnPrintQuery handler the answer stays true and the modal result becomes mrOk.
        bool canPrint = true;
        if (OnPrintQuery) OnPrintQuery(this, canPrint);
        if (canPrint) SetModalResult(mrOk);
    });
    // The page set-up action proper comes from whoever shows the window.
    rvActionPageSetup1 = NewAction(this, ActionList1, "rvActionPageSetup1", "", piPageSetup, scNone, nullptr);
    rvActionPageSetup1->SetCaption("rvActionPageSetup1");
    rvActionPageSetup1->SetCategory("RVE File");
}

void TfrmRVPreview::MakeControls() {
    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetCaption("");
    Panel1->SetAlign(TAlign::alTop);
    Panel1->SetHeight(PanelHeight);
    Panel1->SetBevelInner(TPanelBevel::bvRaised);
    Panel1->SetBevelOuter(TPanelBevel::bvLowered);
    Panel1->SetShowHint(true);

    tbPrint = NewBar(this, Panel1, "tbPrint", 9, ImageList1);
    SpeedButton5 = NewButton(this, tbPrint, "SpeedButton5", actPrint);
    SpeedButton6 = NewButton(this, tbPrint, "SpeedButton6", rvActionPageSetup1);

    ZoomCombo = new TComboBox(this);
    ZoomCombo->SetName("ZoomCombo");
    ZoomCombo->SetParent(Panel1);
    ZoomCombo->SetBounds(61, 9, 157, 21);
    ZoomCombo->SetTabOrder(1);
    for (const char* item : ZoomItems)
        ZoomCombo->Items()->Add(item);
    // ApplyZoomText recognises these two entries by the same message numbers, so both places must
    // change together.
    ZoomCombo->Items()->Add(Text(547));
    ZoomCombo->Items()->Add(Text(548));
    ZoomCombo->DropDownCount = 10;
    // A typed zoom takes effect on leaving the box or on Enter, a listed one as soon as it is
    // picked.
    ZoomCombo->OnExit = [this](TObject*) { ApplyZoomText(); };
    ZoomCombo->OnSelect = [this](TObject*) { ApplyZoomText(); };
    ZoomCombo->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) {
        cmb1KeyDown(Sender, Key, Shift);
    };

    Label1 = new TLabel(this);
    Label1->SetName("Label1");
    Label1->SetParent(Panel1);
    Label1->SetAutoSize(false);
    Label1->SetAlignment(TAlignment::taRightJustify);
    Label1->SetBounds(222, 13, 74, 13);
    Label1->SetCaption("Pages:");

    tbPrior = NewBar(this, Panel1, "tbPrior", 298, ImageList1);
    SpeedButton1 = NewButton(this, tbPrior, "SpeedButton1", actFirst);
    SpeedButton2 = NewButton(this, tbPrior, "SpeedButton2", actPrior);

    txtPageNo = new TEdit(this);
    txtPageNo->SetName("txtPageNo");
    txtPageNo->SetParent(Panel1);
    txtPageNo->SetBounds(353, 9, 52, 21);
    txtPageNo->SetMaxLength(5);
    txtPageNo->SetText("0");
    txtPageNo->OnKeyPress = [this](TObject* Sender, char& Key) { txtPageNoKeyPress(Sender, Key); };
    txtPageNo->OnExit = [this](TObject*) { GoToTypedPage(); };

    Label2 = new TLabel(this);
    Label2->SetName("Label2");
    Label2->SetParent(Panel1);
    Label2->SetBounds(411, 13, 30, 13);
    Label2->SetCaption("");

    tbNext = NewBar(this, Panel1, "tbNext", 460, ImageList1);
    SpeedButton3 = NewButton(this, tbNext, "SpeedButton3", actNext);
    SpeedButton4 = NewButton(this, tbNext, "SpeedButton4", actLast);

    Button1 = new TButton(this);
    Button1->SetName("Button1");
    Button1->SetParent(Panel1);
    Button1->SetCaption("Close");
    Button1->ModalResult = mrCancel;
    Button1->Cancel = true;
    Button1->SetBounds(512, 6, 75, 25);
    Button1->SetAnchors(akTop | akRight);

    rvpp = new TRVPrintPreview(this);
    rvpp->SetName("rvpp");
    rvpp->SetParent(this);
    rvpp->SetAlign(TAlign::alClient);
    rvpp->MarginsPen()->SetStyle(TPenStyle::psDot);
    rvpp->SetBorderStyle(TBorderStyle::bsSingle);
    rvpp->OnZoomChanged = [this](TObject* Sender) { rvppZoomChanged(Sender); };
    rvpp->SetTabOrder(1);
}

void TfrmRVPreview::Localize() {
    TfrmRVBase::Localize();
    SetCaption(Text(546));
    Button1->SetCaption(Text(206));
    Label1->SetCaption(Text(549));
    // A linked button shows its action's hint again at every change of the
    // action, so the navigation actions carry the buttons' texts too.
    const std::pair<TToolButton*, TAction*> steps[] = {
        {SpeedButton1, actFirst}, {SpeedButton2, actPrior}, {SpeedButton3, actNext}, {SpeedButton4, actLast}};
    // Messages 552 to 555 belong to the four buttons in the order of steps. An action and its
    // button share a number; only the second use moves on to the next.
    TRVAMessageID hint = 552;
    for (auto [button, action] : steps) {
        action->SetHint(Text(hint));
        button->SetHint(Text(hint++));
    }
    actPrint->SetHint(Text(31));
    SpeedButton6->SetCaption("");
}

void TfrmRVPreview::SetPageSetupAction(TBasicAction* Action) {
    SpeedButton6->SetAction(Action);
    // Linking an action also brings its caption to the button, so the caption is cleared after the
    // link, not before.
    SpeedButton6->SetCaption("");
}

void TfrmRVPreview::rvActionPageSetup1Change(TObject*) {
    // Formatting comes first because ShowPagesAgain relies on the new page count; with no print
    // component only the display is refreshed.
    if (TCustomRVPrint* print = rvpp->RVPrint()) print->FormatPages();
    ShowPagesAgain();
}

// Page 9 of a document that shrinks to 6 pages becomes page 6; with no pages at all it becomes
// page 1. The page is settled before UpdatePageInfo reads it.
void TfrmRVPreview::ShowPagesAgain() {
    // Fewer pages may leave the one shown past the end.
    if (rvpp->PageNo() > PagesCount()) rvpp->SetPageNo(std::max(PagesCount(), 1));
    rvpp->UpdateZoom();
    UpdatePageInfo();
}

// ---------------------------------------------------------------- zoom

void TfrmRVPreview::ApplyZoomText() {
    AnsiString s = Trim(ZoomCombo->Text());
    if (s == Text(547)) {
        rvpp->SetZoomMode(rvzmPageWidth);
        return;
    }
    if (s == Text(548)) {
        rvpp->SetZoomMode(rvzmFullPage);
        return;
    }
    // One trailing percent sign is optional: "75%" and "75" both give 75. Text that is no number
    // gives 0, which lies below the least zoom and so ends in the same warning as a value out of
    // range.
    if (!s.empty() && s.back() == '%') s.pop_back();
    const int n = StrToIntDef(s, 0);
    if (n < RVMinZoomPercent || n > RVMaxZoomPercent) {
        MessageBox(Text(550), Text(546), MB_OK | MB_ICONWARNING);
        return;
    }
    rvpp->SetZoomPercent(n);
}

void TfrmRVPreview::rvppZoomChanged(TObject*) {
    ZoomCombo->SetText(IntToStr(rvpp->ZoomPercent()) + "%");
}

void TfrmRVPreview::cmb1KeyDown(TObject*, uint16_t& Key, TShiftState) {
    if (Key != VK_RETURN) return;
    // Zeroing the key marks it as handled, so the combo box does not act on Enter as well.
    Key = 0;
    ApplyZoomText();
}

// ---------------------------------------------------------------- pages

int TfrmRVPreview::PagesCount() const {
    TCustomRVPrint* print = rvpp->RVPrint();
    return print ? print->GetPagesCount() : 0;
}

// Must run after a change of page or count, because the navigation actions are enabled only here.
// On page 1 of 1 all four are off; on page 1 of 3 only next and last are on.
void TfrmRVPreview::UpdatePageInfo() {
    const int count = PagesCount();
    actFirst->SetEnabled(rvpp->PageNo() > 1);
    actPrior->SetEnabled(rvpp->PageNo() > 1);
    actNext->SetEnabled(rvpp->PageNo() < count);
    actLast->SetEnabled(rvpp->PageNo() < count);
    Label2->SetCaption(Language().FormatText(551, {count}));
    txtPageNo->SetText(IntToStr(rvpp->PageNo()));
    // The next-page buttons stay just right of the label, however wide.
    const int d = Label2->Left() + Label2->Width() + LabelGap - tbNext->Left();
    // The label's caption must be set before its width is read. With the label at 411 and 30 wide,
    // a bar at 460 gets d = -14 and lands at 411 + 30 + 5 = 446.
    tbNext->SetLeft(tbNext->Left() + d);
}

// Text that is no number falls back to the page in view. With 12 pages, 40 becomes 12 and 0
// becomes 1. The upper limit is held at 1 or more because std::clamp needs a high bound not below
// the low one, which a count of 0 would break.
void TfrmRVPreview::GoToTypedPage() {
    const int n =
        std::clamp(StrToIntDef(Trim(txtPageNo->Text()), rvpp->PageNo()), 1, std::max(PagesCount(), 1));
    rvpp->SetPageNo(n);
    UpdatePageInfo();
}

void TfrmRVPreview::txtPageNoKeyPress(TObject*, char& Key) {
    if (Key == VK_RETURN_CHAR) {
        Key = 0;
        GoToTypedPage();
        return;
    }
    // As a signed char, a byte such as 0xE5 would be negative and pass as a control character;
    // unsigned it is 229 and is refused. Codes up to 31, such as Backspace, go through to the edit
    // box.
    const auto c = static_cast<unsigned char>(Key);
    if (c > 31 && (c < '0' || c > '9')) {
        Beep();
        Key = 0;
    }
}
