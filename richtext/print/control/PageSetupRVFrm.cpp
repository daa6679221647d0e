// The page set-up window: its controls and pictures, its texts, and the
// values it takes from the print component, the record and the printer and
// gives back to them.
#include "richtext/print/control/PageSetupRVFrm.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/gui/Mask.h"
#include "platform/win/MessageBox.h"

namespace {
constexpr int WindowClientWidth = 426;
constexpr int WindowClientHeight = 442;
// The size at which the header and footer edits show their line, whatever size is chosen for
// printing; ShowFont applies it.
constexpr int HFFontSize = 8;
constexpr double MmPerFifthInch = 127; // 5 inches are 127 mm
constexpr int InchesMaxValue = 40;
constexpr int MmMaxValue = 100;
constexpr int PageNumberMaxValue = 10000;
// Papers whose sizes differ by no more than this (hundredths of a
// millimetre) are the same paper.
constexpr int PaperTolerance = 50;
// The colour that stands for "nothing here": NewPicture fills the background with it and AddMasked
// cuts it out, so no drawing may use it for a visible part.
constexpr TColor PictureMask = clFuchsia;

// In this and the helpers below, Form is the owner, which frees the control, and Parent is the
// container it is shown in. The size is only a start: callers with longer texts set their own
// width or bounds afterwards.
TLabel* NewLabel(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top) {
    auto* label = new TLabel(Form);
    label->SetName(Name);
    label->SetParent(Parent);
    label->SetBounds(Left, Top, 60, 13);
    return label;
}

TGroupBox* NewGroup(TForm* Form, TWinControl* Parent, const char* Name, const TRect& R) {
    auto* group = new TGroupBox(Form);
    group->SetName(Name);
    group->SetParent(Parent);
    group->SetBoundsRect(R);
    return group;
}

// The label has to exist before its box, because the box is made its focus control here: the
// label's accelerator key then leads to the box. The limits suit whole numbers; UseInches changes
// them for the margins.
TRVSpinEdit* NewSpin(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                     double MaxValue, TLabel* Label) {
    auto* spin = new TRVSpinEdit(Form);
    spin->SetName(Name);
    spin->SetParent(Parent);
    spin->SetBounds(Left, Top, Width, 21);
    spin->SetIncrement(1.0);
    spin->SetMaxValue(MaxValue);
    Label->SetFocusControl(spin);
    return spin;
}

TCheckBox* NewCheckBox(TForm* Form, TWinControl* Parent, const char* Name, const TRect& R) {
    auto* box = new TCheckBox(Form);
    box->SetName(Name);
    box->SetParent(Parent);
    box->SetBoundsRect(R);
    return box;
}

TButton* NewButton(TForm* Form, TWinControl* Parent, const char* Name, const TRect& R) {
    auto* button = new TButton(Form);
    button->SetName(Name);
    button->SetParent(Parent);
    button->SetBoundsRect(R);
    return button;
}

// The drop-down list style allows no typing, so the item index alone tells the choice, and a
// negative index means that nothing is chosen. The readers of these lists test for that.
TComboBox* NewList(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top, TLabel* Label) {
    auto* combo = new TComboBox(Form);
    combo->SetName(Name);
    combo->SetParent(Parent);
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    combo->SetBounds(Left, Top, 185, 21);
    combo->DropDownCount = 20;
    Label->SetFocusControl(combo);
    return combo;
}

TRVOfficeRadioButton* NewAlignButton(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top,
                                     TImageList* Images, int ImageIndex, int Tag) {
    auto* button = new TRVOfficeRadioButton(Form);
    button->SetName(Name);
    button->SetParent(Parent);
    button->SetBounds(Left, Top, 56, 68);
    button->SetImages(Images);
    button->SetImageIndex(ImageIndex);
    button->SetSquare(true);
    button->Tag = Tag;
    return button;
}

// A page seen from above, with lines of text on it.
void DrawPage(TCanvas* Canvas, const TRect& Page) {
    Canvas->Brush()->SetColor(clWhite);
    Canvas->Pen()->SetColor(clGray);
    Canvas->Rectangle(Page);
    Canvas->Pen()->SetColor(clNavy);
    // Text lines stand 4 pixels apart and stop short of the lower edge. The portrait page (top 2,
    // bottom 32) gets six, at 6, 10, 14, 18, 22 and 26; the landscape page (8 to 27) gets three,
    // at 12, 16 and 20.
    for (int y = Page.Top + 4; y < Page.Bottom - 3; y += 4) {
        Canvas->MoveTo(Page.Left + 3, y);
        Canvas->LineTo(Page.Right - 3, y);
    }
}

// Lines of text set to the left (0), the right (1) or the centre (2).
void DrawAlignedLines(TCanvas* Canvas, int Size, int Alignment) {
    const int widths[] = {16, 10, 14, 8};
    Canvas->Pen()->SetColor(clNavy);
    int y = 5;
    for (int w : widths) {
        // With Size 24 and the 16-pixel line, x is 3 for left, 24 - 3 - 16 = 5 for right and (24 -
        // 16) / 2 = 4 for centre; the 8-pixel line gives 3, 13 and 8.
        int x = Alignment == 0 ? 3 : Alignment == 1 ? Size - 3 - w : (Size - w) / 2;
        // Each line is two pixels thick, and the step of 4 leaves two empty rows between lines:
        // rows 5-6, 9-10, 13-14 and 17-18.
        for (int row = 0; row < 2; ++row) {
            Canvas->MoveTo(x, y + row);
            Canvas->LineTo(x + w, y + row);
        }
        y += 4;
    }
}

// Returns a square picture wholly in the mask colour, ready to be drawn on. Size must equal the
// size of the image list it goes into. The caller owns the picture.
std::unique_ptr<TBitmap> NewPicture(int Size) {
    auto picture = std::make_unique<TBitmap>(Size, Size);
    picture->Canvas()->Brush()->SetColor(PictureMask);
    picture->Canvas()->FillRect({0, 0, Size, Size});
    return picture;
}

// The result uses the record's numbering (0 left, 1 right, 2 centre), which is not the order of
// the arguments. With no button checked it returns Unchanged, so a value that ShowHF could not
// show goes back as it came.
int Alignment(const TRVOfficeRadioButton* Left, const TRVOfficeRadioButton* Center,
              const TRVOfficeRadioButton* Right, int Unchanged) {
    if (Left->Checked()) return 0;
    if (Right->Checked()) return 1;
    if (Center->Checked()) return 2;
    return Unchanged;
}
} // namespace

// TRVHFValues

void TRVHFValues::FontTo(TFont* Font) const {
    Font->SetName(FontName);
    Font->SetSize(FontSize);
    Font->SetStyle(FontStyle);
    Font->SetColor(FontColor);
}

// The counterpart of FontTo. Both must handle the same attributes: one added to only one of them
// would be lost between the record and the edited font.
void TRVHFValues::FontFrom(const TFont* Font) {
    FontName = Font->Name();
    FontSize = Font->Size();
    FontStyle = Font->Style();
    FontColor = Font->Color();
}

// TfrmRVPageSetup

TfrmRVPageSetup::TfrmRVPageSetup(TComponent* AOwner, const TRVADialogSettings& Settings)
    : TfrmRVBase(AOwner, Settings), FPrinter(Printer()) {
    // FPrinter may be null at this point, and the constructor does not use it. InitFromSettings
    // tests it, and ExecutePageSetup shows the window only when that succeeded.
    SetName("frmRVPageSetup");
    // The captions set in the constructor are provisional; Localize replaces them when FormCreate
    // runs.
    SetCaption("Page Setup");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(WindowClientWidth);
    SetClientHeight(WindowClientHeight);
    CloseOnEscape = true;

    btnOk = NewButton(this, this, "btnOk", Bounds(212, 409, 100, 25));
    btnOk->SetCaption("OK");
    btnOk->SetDefault(true);
    btnOk->ModalResult = mrOk;
    btnOk->SetAnchors(akRight | akBottom);
    // The flag lets CloseQuery tell OK from Cancel and the other ways of closing; the closing
    // itself comes from ModalResult.
    btnOk->OnClick = [this](TObject*) { FConfirming = true; };
    btnCancel = NewButton(this, this, "btnCancel", Bounds(318, 409, 100, 25));
    btnCancel->SetCaption("Cancel");
    btnCancel->Cancel = true;
    btnCancel->ModalResult = mrCancel;
    btnCancel->SetAnchors(akRight | akBottom);

    pc = new TPageControl(this);
    pc->SetName("pc");
    pc->SetParent(this);
    pc->SetBounds(4, 3, 418, 400);
    tsPage = new TTabSheet(this);
    tsPage->SetName("tsPage");
    tsPage->SetPageControl(pc);
    tsHF = new TTabSheet(this);
    tsHF->SetName("tsHF");
    tsHF->SetPageControl(pc);
    pc->SetActivePage(tsPage);
    // The tab order follows the order the controls are made in.
    pc->SetTabOrder(0);
    // The buttons were made before the page control, so they are moved behind it here.
    btnOk->SetTabOrder(1);
    btnCancel->SetTabOrder(2);

    // The image lists come first because both sheets hand them to their controls. The control
    // pointers have no initial values, so using one before its Build method has run would be
    // undefined behaviour.
    BuildImages();
    BuildPageSheet();
    BuildHFSheet();
    fd = new TFontDialog(this);
    fd->SetName("fd");
    fd->Font()->SetName("MS Sans Serif");
    fd->Font()->SetHeight(-11);
    // Last, because it calls Localize, which sets captions on controls of both sheets. The base
    // constructor could not do this: during it a virtual call would still reach the base's
    // Localize, not this class's.
    FormCreate(this);
}

void TfrmRVPageSetup::BuildImages() {
    il = new TImageList(this);
    il->SetName("il");
    il->SetSize(34, 34);
    auto portrait = NewPicture(34), landscape = NewPicture(34);
    DrawPage(portrait->Canvas(), Rect(8, 2, 27, 32));
    DrawPage(landscape->Canvas(), Rect(2, 8, 32, 27));
    // The order of adding fixes the image numbers: portrait 0, landscape 1. BuildPageSheet gives
    // the two radio items the same numbers, and their item indexes are read as the orientation.
    il->AddMasked(portrait.get(), PictureMask);
    il->AddMasked(landscape.get(), PictureMask);

    ilAlign = new TImageList(this);
    ilAlign->SetName("ilAlign");
    ilAlign->SetSize(24, 24);
    // Adding the pictures in this order makes each image number equal to the alignment number in
    // TRVHFValues: 0 left, 1 right, 2 centre.
    for (int alignment : {0, 1, 2}) {
        auto picture = NewPicture(24);
        DrawAlignedLines(picture->Canvas(), 24, alignment);
        ilAlign->AddMasked(picture.get(), PictureMask);
    }
}

// The margin boxes are made for millimetres; UseInches changes them afterwards if needed. Each
// label is made just before the control it leads to.
void TfrmRVPageSetup::BuildPageSheet() {
    gbMargins = NewGroup(this, tsPage, "gbMargins", Bounds(4, 4, 400, 117));
    lblTop = NewLabel(this, gbMargins, "lblTop", 13, 26);
    seTop = NewSpin(this, gbMargins, "seTop", 83, 22, 57, MmMaxValue, lblTop);
    lblBottom = NewLabel(this, gbMargins, "lblBottom", 13, 56);
    seBottom = NewSpin(this, gbMargins, "seBottom", 83, 52, 57, MmMaxValue, lblBottom);
    lblLeft = NewLabel(this, gbMargins, "lblLeft", 235, 26);
    seLeft = NewSpin(this, gbMargins, "seLeft", 305, 22, 57, MmMaxValue, lblLeft);
    lblRight = NewLabel(this, gbMargins, "lblRight", 235, 56);
    seRight = NewSpin(this, gbMargins, "seRight", 305, 52, 57, MmMaxValue, lblRight);
    cbMirrorMargins = NewCheckBox(this, gbMargins, "cbMirrorMargins", Bounds(13, 88, 300, 17));

    rgOrientation = new TRVOfficeRadioGroup(this);
    rgOrientation->SetName("rgOrientation");
    rgOrientation->SetParent(tsPage);
    rgOrientation->SetBounds(4, 126, 92, 196);
    rgOrientation->SetImages(il);
    rgOrientation->SetSquare(true);
    // Item 0 is portrait and item 1 landscape. Localize addresses both by number, so they have to
    // be added before FormCreate runs.
    for (int image : {0, 1})
        rgOrientation->Items()->Add()->SetImageIndex(image);

    gbPaper = NewGroup(this, tsPage, "gbPaper", Bounds(105, 126, 299, 196));
    lblSize = NewLabel(this, gbPaper, "lblSize", 13, 24);
    cmbSize = NewList(this, gbPaper, "cmbSize", 13, 42, lblSize);
    lblSource = NewLabel(this, gbPaper, "lblSource", 13, 76);
    cmbSource = NewList(this, gbPaper, "cmbSource", 13, 94, lblSource);
}

void TfrmRVPageSetup::BuildHFSheet() {
    // The members are references to the window's own pointer fields, so an assignment through them
    // in the loop below sets, for example, gbHeader itself. One loop thus builds the header and
    // the footer alike.
    struct TParts {
        TGroupBox*& Group;
        TLabel*& Label;
        TEdit*& Text;
        TCheckBox*& OnFirstPage;
        TButton*& Font;
        TRVOfficeRadioButton*& Left;
        TRVOfficeRadioButton*& Center;
        TRVOfficeRadioButton*& Right;
        // Control names by position, in the order of the reference members above; the loop picks
        // them by number, so both orders have to change together.
        const char* Names[8];
        int Top;
    };
    TParts parts[] = {
        {gbHeader,
         lblHText,
         txtHText,
         cbHOnFirstPage,
         btnHFont,
         rbHLeft,
         rbHCenter,
         rbHRight,
         {"gbHeader", "lblHText", "txtHText", "cbHOnFirstPage", "btnHFont", "rbHLeft", "rbHCenter",
          "rbHRight"},
         4},
        {gbFooter,
         lblFText,
         txtFText,
         cbFOnFirstPage,
         btnFFont,
         rbFLeft,
         rbFCenter,
         rbFRight,
         {"gbFooter", "lblFText", "txtFText", "cbFOnFirstPage", "btnFFont", "rbFLeft", "rbFCenter",
          "rbFRight"},
         116},
    };
    // The groups are 106 high: the header's runs from 4 to 110, the footer's from 116 to 222, and
    // the page number group follows at 228, which keeps gaps of 6.
    for (TParts& p : parts) {
        p.Group = NewGroup(this, tsHF, p.Names[0], Bounds(4, p.Top, 400, 106));
        p.Label = NewLabel(this, p.Group, p.Names[1], 10, 24);
        p.Text = new TEdit(this);
        p.Text->SetName(p.Names[2]);
        p.Text->SetParent(p.Group);
        p.Text->SetBounds(60, 20, 140, 21);
        p.Label->SetFocusControl(p.Text);
        p.OnFirstPage = NewCheckBox(this, p.Group, p.Names[3], Bounds(10, 50, 214, 17));
        p.OnFirstPage->SetChecked(true);
        p.Font = NewButton(this, p.Group, p.Names[4], Bounds(10, 74, 100, 23));
        p.Left = NewAlignButton(this, p.Group, p.Names[5], 226, 22, ilAlign, 0, 0);
        // The image number follows the record's alignment numbering, where centre is 2, while Tag
        // follows the place from left to right, where centre is 1. The two must not be mixed up.
        p.Center = NewAlignButton(this, p.Group, p.Names[6], 284, 22, ilAlign, 2, 1);
        p.Right = NewAlignButton(this, p.Group, p.Names[7], 342, 22, ilAlign, 1, 2);
    }
    txtHText->SetText("- &p -");
    btnHFont->OnClick = [this](TObject* Sender) { btnHFontClick(Sender); };
    btnFFont->OnClick = [this](TObject* Sender) { btnFFontClick(Sender); };

    gbNumbers = NewGroup(this, tsHF, "gbNumbers", Bounds(4, 228, 400, 52));
    lblStartFrom = NewLabel(this, gbNumbers, "lblStartFrom", 10, 24);
    lblStartFrom->SetWidth(100);
    seStartFrom = NewSpin(this, gbNumbers, "seStartFrom", 120, 20, 80, PageNumberMaxValue, lblStartFrom);
    lblCodes = NewLabel(this, tsHF, "lblCodes", 6, 288);
    // Without automatic sizing the label keeps the bounds given below, and its text wraps inside
    // 398 by 51 pixels.
    lblCodes->SetAutoSize(false);
    lblCodes->SetWordWrap(true);
    lblCodes->SetBounds(6, 288, 398, 51);
}

// Runs from FormCreate at the end of the constructor, when all the controls named here exist. The
// numbers are message numbers of the window's language.
void TfrmRVPageSetup::Localize() {
    TfrmRVBase::Localize();
    btnOk->SetCaption(Text(204));
    btnCancel->SetCaption(Text(205));
    SetCaption(Text(586));
    tsPage->SetCaption(TextPadded(587));
    tsHF->SetCaption(TextPadded(588));
    // The caption for millimetres; UseInches puts message 590 in its place, so running Localize
    // again after it would bring back the wrong unit.
    gbMargins->SetCaption(TextPadded(589));
    lblLeft->SetCaption(Text(591));
    lblTop->SetCaption(Text(592));
    lblRight->SetCaption(Text(593));
    lblBottom->SetCaption(Text(594));
    cbMirrorMargins->SetCaption(Text(595));
    rgOrientation->SetCaption(TextPadded(596));
    rgOrientation->Items()->Items(0)->SetCaption(Text(597));
    rgOrientation->Items()->Items(1)->SetCaption(Text(598));
    gbPaper->SetCaption(TextPadded(599));
    lblSize->SetCaption(Text(600));
    lblSource->SetCaption(Text(601));
    gbHeader->SetCaption(TextPadded(602));
    lblHText->SetCaption(Text(603));
    cbHOnFirstPage->SetCaption(Text(604));
    btnHFont->SetCaption(Text(605));
    rbHLeft->SetCaption(Text(606));
    rbHCenter->SetCaption(Text(607));
    rbHRight->SetCaption(Text(608));
    gbFooter->SetCaption(TextPadded(609));
    lblFText->SetCaption(Text(610));
    cbFOnFirstPage->SetCaption(Text(611));
    btnFFont->SetCaption(Text(612));
    rbFLeft->SetCaption(Text(613));
    rbFCenter->SetCaption(Text(614));
    rbFRight->SetCaption(Text(615));
    gbNumbers->SetCaption(TextPadded(616));
    lblStartFrom->SetCaption(Text(617));
    lblCodes->SetCaption(Text(618));
}

// It changes the boxes and the flag but converts no value already in them. Called after filling,
// it would turn a shown 20 from 20 mm into 20 inches, which MarginMM reads as 20 * 127 / 5 = 508
// mm.
void TfrmRVPageSetup::UseInches() {
    gbMargins->SetCaption(TextPadded(590));
    for (TRVSpinEdit* box : {seTop, seBottom, seRight, seLeft}) {
        box->SetIntegerValue(false);
        box->SetMaxValue(InchesMaxValue);
        box->SetIncrement(0.01);
        // Three decimals are off by at most 0.0005 inch, about 0.013 mm, so whole millimetres
        // survive the round trip: 20 mm shows as 0.787, which is 19.99 mm and rounds back to 20.
        box->SetDigits(3);
    }
    FInInches = true;
}

// Bundles the controls of one part with its edited font, so that ShowHF and TakeHF serve header
// and footer alike. The font pointer is borrowed: FHeaderFont stays the owner.
TfrmRVPageSetup::THFControls TfrmRVPageSetup::Header() const {
    return {txtHText, cbHOnFirstPage, rbHLeft, rbHCenter, rbHRight, FHeaderFont.get()};
}

TfrmRVPageSetup::THFControls TfrmRVPageSetup::Footer() const {
    return {txtFText, cbFOnFirstPage, rbFLeft, rbFCenter, rbFRight, FFooterFont.get()};
}

// Only the edit's own font gets the display size. A font chosen at 24 points is shown at 8, while
// Font keeps 24 for the record.
void TfrmRVPageSetup::ShowFont(TEdit* Edit, TFont* Font) {
    Edit->Font()->Assign(Font);
    Edit->Font()->SetSize(HFFontSize);
}

void TfrmRVPageSetup::ShowHF(const THFControls& C, const TRVHFValues& Values) {
    C.Text->SetText(Values.Text);
    C.OnFirstPage->SetChecked(Values.PrintOnFirstPage);
    // A number above 2 checks no button here, and TakeHF then leaves it as it was.
    switch (Values.Alignment) {
    case 0:
        C.Left->SetChecked(true);
        break;
    case 1:
        C.Right->SetChecked(true);
        break;
    case 2:
        C.Center->SetChecked(true);
        break;
    default:
        break;
    }
    // The edited font is loaded first, since the edit takes its look from it and ChooseFont later
    // starts from it.
    Values.FontTo(C.Font);
    ShowFont(C.Text, C.Font);
}

void TfrmRVPageSetup::TakeHF(const THFControls& C, TRVHFValues& Values) {
    Values.Text = C.Text->Text();
    Values.PrintOnFirstPage = C.OnFirstPage->Checked();
    Values.Alignment = uint8_t(Alignment(C.Left, C.Center, C.Right, Values.Alignment));
    // Read from the edited font and not from the edit, whose font has the display size instead of
    // the chosen one.
    Values.FontFrom(C.Font);
}

bool TfrmRVPageSetup::InitFromSettings(const TRVPrint& Print, const TRVPageSetupValues& Values) {
    // A PDF file counts as a printer; without either there is nothing to
    // set up.
    if (!FPrinter || !FPrinter->CanPrint()) return false;

    cmbSource->Items()->Clear();
    // The source chosen, else the driver's own (the last one when it names
    // several).
    for (const TPrinterBin& bin : FPrinter->Bins()) {
        // The bin's id travels in the item's object slot as a number, not as a real pointer,
        // because a list position says nothing about the id. ApplySettings casts it back.
        int index = cmbSource->Items()->AddObject(bin.Name, reinterpret_cast<TObject*>(intptr_t(bin.Id)));
        if (FPrinter->PaperBin() >= 0 ? bin.Id == FPrinter->PaperBin() : bin.Default)
            cmbSource->SetItemIndex(index);
    }
    cmbSize->Items()->Clear();
    // Kept in a field because the list items refer to it by index: ChosenPaper and ApplySettings
    // look the sizes up here, so it must not change while the list stands.
    FPapers = FPrinter->Papers();
    for (std::size_t i = 0; i < FPapers.size(); ++i) {
        const TPrinterPaper& paper = FPapers[i];
        int index = cmbSize->Items()->AddObject(paper.Name, reinterpret_cast<TObject*>(intptr_t(i)));
        // Both sides have to be within 0.5 mm: 20990 by 29690 still selects a paper of 21000 by
        // 29700. When several papers match, the last one is selected; when none does, the list
        // stays without a choice and the printer's own size goes on counting.
        if (std::abs(paper.Width - FPrinter->PaperWidth()) <= PaperTolerance &&
            std::abs(paper.Height - FPrinter->PaperHeight()) <= PaperTolerance)
            cmbSize->SetItemIndex(index);
    }
    rgOrientation->SetItemIndex(FPrinter->Orientation() == TPrinterOrientation::poPortrait ? 0 : 1);

    // Remembered as whole millimetres for MarginLeavingNoRoom, which falls back on them for a box
    // without a usable number.
    FMarginsMM[0] = Print.LeftMarginMM();
    FMarginsMM[1] = Print.RightMarginMM();
    FMarginsMM[2] = Print.TopMarginMM();
    FMarginsMM[3] = Print.BottomMarginMM();
    // The boxes stand in the order of FMarginsMM: left, right, top, bottom. In inches 20 mm
    // becomes 20 * 5 / 127 = 0.787.
    TRVSpinEdit* boxes[] = {seLeft, seRight, seTop, seBottom};
    for (int i = 0; i < 4; ++i)
        boxes[i]->SetValue(FInInches ? FMarginsMM[i] * 5 / MmPerFifthInch : FMarginsMM[i]);
    cbMirrorMargins->SetChecked(Print.MirrorMargins());
    ShowHF(Header(), Values.Header);
    ShowHF(Footer(), Values.Footer);
    seStartFrom->SetValue(Values.FirstPageNumber);
    return true;
}

int TfrmRVPageSetup::MarginMM(const TRVSpinEdit* Box, int Unchanged) const {
    double v = 0;
    // Text that is no number counts like an emptied box: the caller's value stays.
    if (Box->Indeterminate() || !TryStrToFloat(Box->Text(), v)) return Unchanged;
    // Enter confirms without leaving the box: bound the value as leaving
    // it would.
    v = Box->CheckValue(v);
    // Half an inch gives 0.5 * 127 / 5 = 12.7, returned as 13; in millimetres the value is only
    // rounded.
    double mm = FInInches ? v * MmPerFifthInch / 5 : v;
    // Written as a negation so that NaN, which fails every comparison, is turned away too.
    // Converting a value outside the range of int would be undefined.
    if (!(std::fabs(mm) < INT_MAX)) return Unchanged;
    return int(Round(mm));
}

TSize TfrmRVPageSetup::ChosenPaper() const {
    TSize paper{FPrinter->PaperWidth(), FPrinter->PaperHeight()};
    if (int i = cmbSize->ItemIndex(); i >= 0) {
        // The object slot holds an index into FPapers, not a pointer; at() throws on a bad index
        // instead of reading past the end.
        const TPrinterPaper& chosen = FPapers.at(std::size_t(intptr_t(cmbSize->Items()->Objects(i))));
        paper = {chosen.Width, chosen.Height};
    }
    bool landscape = rgOrientation->ItemIndex() < 0
                         ? FPrinter->Orientation() == TPrinterOrientation::poLandscape
                         : rgOrientation->ItemIndex() == 1;
    // Paper sizes are kept as for portrait, so landscape swaps them: 21000 by 29700 becomes 29700
    // by 21000, and left and right margins are then measured against the long side.
    if (landscape) std::swap(paper.cx, paper.cy);
    return paper;
}

// Tests the two pairs apart, width first, so that the box to blame is known. If both pairs are too
// wide, the horizontal one is reported and the vertical one shows up at the next OK.
TRVSpinEdit* TfrmRVPageSetup::MarginLeavingNoRoom() const {
    int left = MarginMM(seLeft, FMarginsMM[0]), right = MarginMM(seRight, FMarginsMM[1]);
    int top = MarginMM(seTop, FMarginsMM[2]), bottom = MarginMM(seBottom, FMarginsMM[3]);
    TSize paper = ChosenPaper();
    // The box to change is the wider margin of the pair that is too wide.
    if (!RVMarginsLeaveRoom(left, right, 0, 0, paper.cx, INT_MAX)) return left >= right ? seLeft : seRight;
    // The pair not being tested is passed as zero margins on a paper of INT_MAX, so only top and
    // bottom can decide. Equal margins name the top box, as they name the left box above.
    if (!RVMarginsLeaveRoom(0, 0, top, bottom, INT_MAX, paper.cy)) return top >= bottom ? seTop : seBottom;
    return nullptr;
}

bool TfrmRVPageSetup::CloseQuery() {
    // The flag is read and cleared in one step. After a refused OK, Cancel therefore closes the
    // window without the margins being checked again.
    if (std::exchange(FConfirming, false)) {
        if (TRVSpinEdit* box = MarginLeavingNoRoom()) {
            // Said, not beeped: the user has to know which box to change.
            MessageBox(Language().Charset == RUSSIAN_CHARSET
                           ? "Поля не оставляют на выбранной бумаге места для текста: уменьшите "
                             "выделенное поле."_cp
                           : "The margins leave no room for text on the chosen paper: make the selected "
                             "margin smaller.",
                       Caption(), MB_OK | MB_ICONWARNING);
            // The user may have pressed OK on the header and footer sheet; the margin box has to
            // be on the visible sheet before it can take the focus.
            pc->SetActivePage(tsPage);
            box->SetFocus();
            box->SelectAll();
            return false;
        }
    }
    return TfrmRVBase::CloseQuery();
}

void TfrmRVPageSetup::ApplySettings(TRVPrint& Print, TRVPageSetupValues& Values) {
    // The fallback is the margin Print has now, so a box without a usable number writes back what
    // was there.
    int left = MarginMM(seLeft, Print.LeftMarginMM()), right = MarginMM(seRight, Print.RightMarginMM());
    int top = MarginMM(seTop, Print.TopMarginMM()), bottom = MarginMM(seBottom, Print.BottomMarginMM());
    // Checked against the paper to come before anything changes, so that a
    // refusal leaves the printer as it was.
    TSize paper = ChosenPaper();
    // All four margins are tested together here, as callers can reach this method without going
    // through CloseQuery.
    if (!RVMarginsLeaveRoom(left, right, top, bottom, paper.cx, paper.cy))
        throw EZoroZudoError("The margins leave no room to print on the paper");

    if (rgOrientation->ItemIndex() >= 0)
        FPrinter->SetOrientation(rgOrientation->ItemIndex() == 0 ? TPrinterOrientation::poPortrait
                                                                 : TPrinterOrientation::poLandscape);
    if (int i = cmbSize->ItemIndex(); i >= 0) {
        // The size goes to the printer as listed, not swapped as in ChosenPaper, because the
        // orientation is set separately above.
        const TPrinterPaper& chosen = FPapers.at(std::size_t(intptr_t(cmbSize->Items()->Objects(i))));
        FPrinter->SetPaperSize(chosen.Width, chosen.Height);
    }
    if (int i = cmbSource->ItemIndex(); i >= 0)
        FPrinter->SetPaperBin(int(intptr_t(cmbSource->Items()->Objects(i))));
    Print.SetMarginsMM(left, right, top, bottom);
    Print.SetMirrorMargins(cbMirrorMargins->Checked());

    TakeHF(Header(), Values.Header);
    TakeHF(Footer(), Values.Footer);
    // An indeterminate box leaves this 0, so the number becomes 0, whereas a margin box in that
    // state keeps the old margin.
    double first = 0;
    if (!seStartFrom->Indeterminate() && TryStrToFloat(seStartFrom->Text(), first))
        first = seStartFrom->CheckValue(first);
    Values.FirstPageNumber = int(Round(first));
}

// The choice goes only into the edited font. The record gets it in TakeHF once the window is
// confirmed, so cancelling the window drops it, and cancelling the font dialog changes nothing at
// all.
void TfrmRVPageSetup::ChooseFont(TEdit* Edit, TFont* Font) {
    fd->SetFont(Font);
    if (!fd->Execute()) return;
    Font->Assign(fd->Font());
    ShowFont(Edit, Font);
}

void TfrmRVPageSetup::btnHFontClick(TObject*) {
    ChooseFont(txtHText, FHeaderFont.get());
}

void TfrmRVPageSetup::btnFFontClick(TObject*) {
    ChooseFont(txtFText, FFooterFont.get());
}

bool ExecutePageSetup(TRVPrint& Print, TRVPageSetupValues& Values, bool Inches,
                      const TRVADialogSettings& Settings) {
    // The papers and sources of a print system that did not answer would be
    // none of its own: said instead of shown.
    TPrintSystemAct act(TPrintAct::paPageSetup);
    // Made after act, so that act is already in place when InitFromSettings asks the printer for
    // its papers and sources.
    TfrmRVPageSetup form(nullptr, Settings);
    if (Inches) form.UseInches();
    if (!form.InitFromSettings(Print, Values)) return false;
    // Tested only after the filling, because the filling is what puts the questions to the print
    // system.
    if (act.Unanswered()) throw EPrinter(PrintSystemNoAnswerText(""));
    if (form.ShowModal() != mrOk) return false;
    // The window is closed but still exists, so its controls can be read. An exception thrown here
    // for margins without room reaches the caller.
    form.ApplySettings(Print, Values);
    return true;
}

// A print component local to this call carries the margins through the other overload, which edits
// the header, the footer and the page number in Values directly.
bool ExecutePageSetup(TRVPageSetupValues& Values, bool Inches, const TRVADialogSettings& Settings) {
    TRVPrint print(nullptr);
    print.SetMarginsMM(Values.LeftMarginMM, Values.RightMarginMM, Values.TopMarginMM, Values.BottomMarginMM);
    print.SetMirrorMargins(Values.MirrorMargins);
    if (!ExecutePageSetup(print, Values, Inches, Settings)) return false;
    // Reached only after a confirmed window, so on cancel or failure the margins in Values stay as
    // they were.
    Values.LeftMarginMM = print.LeftMarginMM();
    Values.RightMarginMM = print.RightMarginMM();
    Values.TopMarginMM = print.TopMarginMM();
    Values.BottomMarginMM = print.BottomMarginMM();
    Values.MirrorMargins = print.MirrorMargins();
    return true;
}
