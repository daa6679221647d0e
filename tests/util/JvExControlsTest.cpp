// The extended controls, forms, masked edit and themes: messages, events, painting and version records.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/ControlImage.h"
#include "platform/gui/Forms.h"
#include "platform/gui/WindowBands.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestCanvases.h"
#include "util/JclUnitVersioning.h"
#include "util/JvComponent.h"
#include "util/JvExControls.h"
#include "util/JvExForms.h"
#include "util/JvExMask.h"
#include "util/JvThemes.h"
#include "util/JvTypes.h"

namespace {
// Logs every notification it gets and what the platform class then sees.
class TExProbe : public TJvExCustomControl {
public:
    using TJvExCustomControl::TJvExCustomControl;
    // Notifications and platform messages share this one list, which is how the tests see their
    // order relative to each other.
    std::vector<AnsiString> Log;
    // Flags that AdjustDialogCodes adds to the set it is handed; DropNative makes it also take
    // dcfNative out.
    TDialogCodeFlags Adjust = 0;
    bool DropNative = false;

    // What reaches the platform class's handlers.
    void Dispatch(TMessage& Message) override {
        // Only this range of control messages is logged, as message, WParam and whether LParam is
        // set. LParam is cut down to 0 or 1 because it often holds a pointer, which differs from
        // run to run: a mouse enter reads "platform B013 0 1".
        if (Message.Msg >= CM_BASE && Message.Msg < CM_BASE + 0x100)
            Log.push_back("platform " + IntToHex(Message.Msg, 4) + " " + IntToStr(Message.WParam) + " " +
                          IntToStr(Message.LParam != 0));
        // Gives a fixed native answer, arrows and characters, so the dialog code test does not
        // depend on what the platform would reply.
        if (Message.Msg == WM_GETDLGCODE) {
            Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
            return;
        }
        TJvExCustomControl::Dispatch(Message);
    }

protected:
    // Logs before calling the inherited method, so anything that method passes on to the platform
    // comes later in the list.
    void NotifyVisibleChange() override {
        Log.push_back("visible");
        TJvExCustomControl::NotifyVisibleChange();
    }
    void NotifyMouseEnter(TControl* Control) override {
        Log.push_back(Control == this ? "enter self" : "enter other");
        TJvExCustomControl::NotifyMouseEnter(Control);
    }
    void NotifyChildListChanging(TControl*, bool Inserting) override {
        Log.push_back(Inserting ? "changing insert" : "changing remove");
    }
    void NotifyChildListChanged(TControl*, bool Inserting) override {
        Log.push_back(Inserting ? "changed insert" : "changed remove");
    }
    // Columns left of the control count as a miss, which lets a test get both answers from the
    // sign of X.
    bool HitTestAt(int X, int Y) override {
        Log.push_back("hit " + IntToStr(X) + "," + IntToStr(Y));
        return X >= 0;
    }
    bool AcceptsDialogChar(uint16_t Key, TShiftState Shift, const WideString& KeyText) override {
        Log.push_back("char " + IntToStr(Key) + " " + IntToStr(Shift) + " " + WideToAnsi(KeyText));
        return Key == 'A';
    }
    void AdjustDialogCodes(TDialogCodeFlags& Codes) override {
        Codes |= Adjust;
        if (DropNative) Codes &= ~dcfNative;
    }
    void NotifyBoundsChange() override { Log.push_back("bounds"); }
    // Leaves the canvas origin moved on purpose, and for Param 99 throws after moving it, so a
    // caller that restores the origin only on a normal return is caught.
    bool EraseBackground(TCanvas* Canvas, int Param) override {
        Canvas->MoveOrigin(5, 5); // undone by the caller
        Log.push_back("erase " + IntToStr(Param));
        if (Param == 99) throw Exception("erase failed");
        return true;
    }
};

struct JvExTest : ::testing::Test {
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TExProbe* Probe = new TExProbe(Form.get());
    // Setting the parent and the bounds already triggers notifications; the log is cleared so that
    // each test starts from an empty one.
    JvExTest() {
        Probe->SetParent(Form.get());
        Probe->SetBounds(0, 0, 40, 30);
        Probe->Log.clear();
    }
};
} // namespace

TEST(JvExFlagsTest, KeyFlagsAndDialogCodes) {
    EXPECT_EQ(ShiftStateToKeyFlags(0), 0u);
    // Control alone is 0x10000000, as the next line shows, so Alt and Shift make up the other
    // 0x28000000. The mouse button flag ssLeft adds nothing.
    EXPECT_EQ(ShiftStateToKeyFlags(ssAlt | ssCtrl | ssShift | ssLeft), 0x38000000u);
    EXPECT_EQ(ShiftStateToKeyFlags(ssCtrl), 0x10000000u);
    // The bit 0x100 has no matching flag and is dropped in the conversion.
    EXPECT_EQ(DlgcToDialogCodeFlags(DLGC_WANTTAB | DLGC_BUTTON | 0x100), dcfWantTab | dcfButton);
    unsigned all =
        DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_BUTTON | DLGC_HASSETSEL | DLGC_WANTTAB;
    // Converting there and back must return all six codes; dcfNative has no code of its own and
    // leaves no trace.
    EXPECT_EQ(DialogCodeFlagsToDlgc(DlgcToDialogCodeFlags(all) | dcfNative), all) << "dcfNative is dropped";
}

TEST_F(JvExTest, NotificationsReachTheirOperationsAndThePlatform) {
    Probe->SetVisible(false);
    // The operation is told first, and the message then goes on to the platform with WParam 0 for
    // hidden.
    EXPECT_EQ(Probe->Log, (std::vector<AnsiString>{"visible", "platform B00B 0 0"}));
    Probe->Log.clear();
    // The coordinates are packed as 16-bit halves, so X must be read back as signed: taken as
    // unsigned, -3 would be 65533 and count as a hit.
    EXPECT_EQ(Probe->Perform(CM_HITTEST, 0, MAKELPARAM(-3, 7)), 0);
    EXPECT_EQ(Probe->Perform(CM_HITTEST, 0, MAKELPARAM(3, 7)), 1);
    EXPECT_EQ(Probe->Perform(CM_DIALOGCHAR, 'A', AltMask), 1);
    EXPECT_EQ(Probe->Perform(CM_JVEXTENDEDQUERY, 0, 0), 0);
    // No "platform" line appears, so the hit tests and the accepted character were answered
    // without being passed on.
    EXPECT_EQ(Probe->Log, (std::vector<AnsiString>{"hit -3,7", "hit 3,7", "char 65 2 A"}));
}

TEST_F(JvExTest, MouseEnterAndLeaveAroundThePlatform) {
    std::vector<AnsiString> order;
    Probe->OnMouseEnter = [&](TObject*) {
        order.push_back("OnMouseEnter " + IntToStr(Probe->MouseInside()));
    };
    Probe->OnMouseLeave = [&](TObject*) {
        // Records how long the log is when the event runs. The enter left two entries and the
        // platform's leave message adds a third, hence the 3 expected below.
        order.push_back("seen by platform " + IntToStr(Probe->Log.size()));
        order.push_back("OnMouseLeave " + IntToStr(Probe->MouseInside()));
    };
    Probe->Perform(CM_MOUSEENTER, 0, LPARAM(Probe));
    EXPECT_EQ(order, (std::vector<AnsiString>{"OnMouseEnter 1"}));
    EXPECT_EQ(Probe->Log, (std::vector<AnsiString>{"enter self", "platform B013 0 1"}))
        << "the event comes first";
    Probe->Perform(CM_MOUSELEAVE, 0, LPARAM(Probe));
    EXPECT_EQ(order.back(), "OnMouseLeave 0");
    EXPECT_EQ(order[1], "seen by platform 3") << "the platform saw the leave before the event";
}

TEST_F(JvExTest, ChildListNotificationsKeepThePlatformOrder) {
    // The child is a probe too but writes to its own log, so Probe's log shows only what the
    // parent is told.
    auto* child = new TExProbe(Form.get());
    child->SetParent(Probe);
    child->SetParent(nullptr);
    // Each change gives a pair, changing before and changed after; setting the parent to nullptr
    // counts as the removal.
    EXPECT_EQ(Probe->Log, (std::vector<AnsiString>{"changing insert", "changed insert", "changing remove",
                                                   "changed remove"}));
    delete child;
}

TEST_F(JvExTest, DialogCodesChangeOnlyWhenNativeIsDropped) {
    Probe->Adjust = dcfWantTab;
    // While dcfNative stays in the set the native answer is returned as it is, and the added Tab
    // flag has no effect.
    EXPECT_EQ(Probe->Perform(WM_GETDLGCODE, 0, 0), LRESULT(DLGC_WANTARROWS | DLGC_WANTCHARS));
    Probe->DropNative = true;
    // Without dcfNative the adjusted set becomes the answer. It starts from the native codes, so
    // arrows and characters are still there and Tab joins them.
    EXPECT_EQ(Probe->Perform(WM_GETDLGCODE, 0, 0), LRESULT(DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB));
}

TEST_F(JvExTest, EraseBackgroundRestoresTheCanvasAlsoOnError) {
    TRecordingCanvas canvas;
    // The pointer travels as an integer and is taken as a TCanvas on the other side, so it is
    // converted to that base class first; the address of a derived object need not be the same.
    // The 4 arrives as Param.
    EXPECT_EQ(Probe->Perform(WM_ERASEBKGND, WPARAM(static_cast<TCanvas*>(&canvas)), 4), 1);
    EXPECT_EQ(canvas.Origin(), (TPoint{0, 0}));
    // The exception must pass out through Perform, and the origin must still be back at (0, 0)
    // afterwards.
    EXPECT_THROW(Probe->Perform(WM_ERASEBKGND, WPARAM(static_cast<TCanvas*>(&canvas)), 99), Exception);
    EXPECT_EQ(canvas.Origin(), (TPoint{0, 0}));
    Probe->SetWidth(60);
    EXPECT_EQ(Probe->Log.back(), "bounds");
}

TEST_F(JvExTest, HintColourComesFromTheControlTheApplicationOrTheParent) {
    THintInfo info;
    info.HintColor = clYellow;
    // Has neither owner nor parent, so its default hint colour has nobody to ask.
    TExProbe orphan(nullptr);
    orphan.Perform(CM_HINTSHOW, 0, LPARAM(&info));
    EXPECT_EQ(info.HintColor, clYellow) << "clDefault without a parent keeps the record's colour";

    auto* child = new TExProbe(Form.get());
    child->SetParent(Probe);
    // The parent gets a colour of its own; the child, still at clDefault, must end up with it.
    Probe->HintBackColor = clRed;
    child->Perform(CM_HINTSHOW, 0, LPARAM(&info));
    EXPECT_EQ(info.HintColor, clRed) << "clDefault asks the parent";
    // clNone stands for the application's hint colour and does not go to the parent, which is
    // still red here.
    child->HintBackColor = clNone;
    child->Perform(CM_HINTSHOW, 0, LPARAM(&info));
    EXPECT_EQ(info.HintColor, Application->HintColor());
    child->HintBackColor = clLime;
    // A local is enough, as it lives until the end of the test; the check below compares
    // addresses, so the record must carry this very object.
    THintWindowClass special{"TSpecialHint"};
    child->HintWindowClassOverride = &special;
    child->Perform(CM_HINTSHOW, 0, LPARAM(&info));
    EXPECT_EQ(info.HintColor, clLime);
    EXPECT_EQ(info.HintWindowClass, &special);
}

TEST_F(JvExTest, HighlightFrameFollowsMouseAndFocus) {
    Probe->SetColor(clWhite);
    Probe->SetDotNetHighlighting(true);
    TBitmap shot(40, 30);
    Probe->PaintTo(shot.Canvas(), 0, 0);
    // Idle, the frame is one grey pixel wide and (1, 1) already shows the background. With the
    // mouse inside it is two pixels wide, so (1, 1) is lit and (2, 2) is the first background
    // pixel.
    EXPECT_EQ(shot.Pixel(0, 0), clGray);
    EXPECT_EQ(shot.Pixel(1, 1), clWhite);
    Probe->Perform(CM_MOUSEENTER, 0, LPARAM(Probe));
    Probe->PaintTo(shot.Canvas(), 0, 0);
    EXPECT_EQ(shot.Pixel(0, 0), RGB(0, 56, 115));
    EXPECT_EQ(shot.Pixel(1, 1), RGB(0, 56, 115));
    EXPECT_EQ(shot.Pixel(2, 2), clWhite);
}

TEST(JvExMaskTest, ClipboardGateSwallowsRefusedCommands) {
    TForm form(nullptr);
    auto* edit = new TJvExCustomMaskEdit(&form);
    edit->SetParent(&form);
    edit->SetText("12345");
    // Without a selection, cut and clear would have nothing to remove, and the unchanged text
    // would prove nothing about the gate.
    edit->SelectAll();
    edit->SetClipboardCommands(0);
    // The result 1 marks a refused command as handled, so it does not go on to the edit's normal
    // handling. Both undo messages are tried, since either one can ask for an undo.
    for (unsigned msg : {WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, WM_UNDO, EM_UNDO})
        EXPECT_EQ(edit->Perform(msg, 0, 0), 1) << std::hex << msg;
    EXPECT_EQ(edit->Text(), "12345");
    // With these two commands allowed, the selection made above is still in place: the clear
    // empties the text and the undo brings it back.
    edit->SetClipboardCommands(caClear | caUndo);
    edit->ClearSelection();
    EXPECT_EQ(edit->Text(), "");
    edit->Undo();
    EXPECT_EQ(edit->Text(), "12345");
}

namespace {
// The using declarations make the inherited SignalInputError callable from the test and take over
// the constructors.
struct TBeepingEdit : TJvExCustomMaskEdit {
    using TJvExCustomMaskEdit::SignalInputError;
    using TJvExCustomMaskEdit::TJvExCustomMaskEdit;
};
} // namespace

// The masked edit's widget paints itself: the frame is drawn over it, grey,
// then lit while the mouse is inside.
TEST(JvExMaskTest, TheHighlightFrameIsDrawnOverTheEditsOwnPainting) {
    TForm form(nullptr);
    form.SetBounds(40, 40, 200, 100);
    auto* edit = new TJvExCustomMaskEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 80, 24);
    edit->SetColor(clWhite);
    edit->SetDotNetHighlighting(true);
    form.Show();
    std::unique_ptr<TBitmap> shot = GetControlImage(edit);
    EXPECT_EQ(shot->Pixel(0, 0), clGray);
    // The far corner of an 80 by 24 control, which shows that the frame follows the real size on
    // the right and bottom sides as well.
    EXPECT_EQ(shot->Pixel(79, 23), clGray);
    EXPECT_EQ(shot->Pixel(1, 1), clWhite);
    edit->Perform(CM_MOUSEENTER, 0, LPARAM(edit));
    shot = GetControlImage(edit);
    EXPECT_EQ(shot->Pixel(0, 0), RGB(0, 56, 115));
    EXPECT_EQ(shot->Pixel(1, 1), RGB(0, 56, 115));
    // Turned off while the mouse still counts as inside, so only the setting can take the lit
    // frame away.
    edit->SetDotNetHighlighting(false);
    shot = GetControlImage(edit);
    EXPECT_NE(shot->Pixel(1, 1), RGB(0, 56, 115)) << "the edit's own look without the frame";
}

TEST(JvExMaskTest, InputErrorsBeepOnlyWhenAsked) {
    TBeepingEdit edit(nullptr);
    // The counter goes on across the whole program, so the test compares against its value at the
    // start.
    int before = BeepCount();
    edit.SignalInputError();
    EXPECT_EQ(BeepCount(), before + 1);
    edit.SetBeepOnError(false);
    edit.SignalInputError();
    EXPECT_EQ(BeepCount(), before + 1);
}

namespace {
struct TCueForm : TJvForm {
    using TJvForm::TJvForm;
    std::vector<WPARAM> Cues;
    void Dispatch(TMessage& Message) override {
        // Noted before the inherited dispatch, so the list keeps the order in which the cues were
        // sent.
        if (Message.Msg == WM_CHANGEUISTATE) Cues.push_back(Message.WParam);
        TJvForm::Dispatch(Message);
    }
};
} // namespace

// An enable message posted before a form goes modal reaches its window
// before the modal loop starts, not after it ends.
TEST(JvFormTest, ShowModalDeliversWaitingEnableMessagesFirst) {
    TForm owner(nullptr);
    std::vector<AnsiString> log;
    // The old procedure is kept so that the hook can log a message and then pass it on, leaving
    // the window's own behaviour in place.
    TWndMethod own = owner.WindowProc();
    owner.SetWindowProc([&](TMessage& Msg) {
        if (Msg.Msg == WM_ENABLE) log.push_back("enable " + IntToStr(Msg.WParam));
        if (Msg.Msg == 0x0400) log.push_back("other"); // a program's own message
        own(Msg);
    });
    TScriptedDialogs dialogs;
    // Runs where the modal loop would, so its log entry marks the moment the form becomes modal.
    dialogs.Answers.push_back([&](TCustomForm*) {
        log.push_back("modal");
        return int(mrOk);
    });
    // Posted before the enable message yet expected last in the log: ShowModal takes only the
    // waiting enable messages out of turn, and the other one waits for ProcessMessages.
    PostMessage(&owner, 0x0400, 0, 0);
    PostMessage(&owner, WM_ENABLE, 1, 0);
    TJvForm modal(nullptr);
    EXPECT_EQ(modal.ShowModal(), int(mrOk));
    Application->ProcessMessages();
    // The owner is declared first and so is destroyed after the log and the saved procedure. The
    // hook refers to both, so it comes off before they go.
    owner.SetWindowProc(nullptr);
    EXPECT_EQ(log, (std::vector<AnsiString>{"enable 1", "modal", "other"}));
}

TEST(JvFormTest, KeyboardCuesComeBeforeTheDialogKey) {
    TCueForm form(nullptr);
    form.Perform(CM_DIALOGKEY, VK_LEFT, 0);
    form.Perform(CM_DIALOGKEY, VK_MENU, 0);
    form.Perform(CM_DIALOGKEY, VK_RETURN, 0);
    // Three keys but two cues: one of the keys must send none, and the other two differ in what
    // they ask for.
    EXPECT_EQ(form.Cues, (std::vector<WPARAM>{0x10002, 0x30002}));
    form.Show();
    form.Perform(CM_SHOWINGCHANGED, 0, 0);
    // Only the last cue is compared, as showing the form may have sent others before it.
    EXPECT_EQ(form.Cues.back(), UIS_INITIALIZE);
    form.Hide();
}

TEST(JvFormTest, AFormThatTakesNoFocusIsNotActivatedByAClick) {
    TJvForm form(nullptr);
    // A form takes the focus by default, so a click may activate it; only after
    // SetIsFocusable(false) is activation refused.
    EXPECT_NE(form.Perform(WM_MOUSEACTIVATE, 0, 0), LRESULT(MA_NOACTIVATE));
    form.SetIsFocusable(false);
    EXPECT_EQ(form.Perform(WM_MOUSEACTIVATE, 0, 0), LRESULT(MA_NOACTIVATE));
}

TEST(JvFormTest, ShownFormsFindTheirOwnerWindow) {
    TForm main(nullptr);
    Application->SetMainForm(&main);
    TForm other(nullptr);
    TJvForm form(nullptr);
    form.Show();
    EXPECT_EQ(form.WindowOwner(), &main) << "the main form owns a plain form";
    form.Hide();
    // An explicit owner is set so that the nullptr below also shows that the stay-on-top style
    // overrides it.
    form.SetWindowOwner(&other);
    form.SetFormStyle(TFormStyle::fsStayOnTop);
    form.Show();
    EXPECT_EQ(form.WindowOwner(), nullptr) << "a stay-on-top form goes to the application window";
    EXPECT_TRUE(InTopmostBand(&form));
    form.Hide();
    // The application holds a bare pointer to a local form; it is reset before that form is
    // destroyed.
    Application->SetMainForm(nullptr);
}

TEST(JvFormTest, ShowWithoutActivationRunsTheActivationHandlerWhenAsked) {
    TJvForm form(nullptr);
    int activated = 0;
    form.OnActivate = [&](TObject*) { ++activated; };
    form.ShowWithoutActivation(false);
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(activated, 0);
    // Hidden again so that the second call is a real showing and not a call on a visible form.
    form.Hide();
    form.ShowWithoutActivation(true);
    EXPECT_EQ(activated, 1);
    form.Hide();
}

TEST(JvThemesTest, ButtonFaceShrinksByTheBevelAndShowsFocus) {
    TRecordingCanvas canvas;
    CurrentThemeServices()->SetThemesEnabled(false);
    TRect classic = PaintThemedButtonFace(nullptr, &canvas, {0, 0, 40, 20}, 1, TButtonStyle::bsNew, false,
                                          false, false, false);
    // A bevel of 1 takes one pixel off each side of the 40 by 20 face.
    EXPECT_EQ(classic, (TRect{1, 1, 39, 19})) << "one raised ring";
    CurrentThemeServices()->SetThemesEnabled(true);
    canvas.Log.clear();
    // The expected rectangle is taken from the theme itself and then shrunk by the bevel of 2 on
    // each side, so the test does not depend on the margins of a particular theme.
    TRect content = CurrentThemeServices()->ContentRect(TThemedButton::tbPushButtonDefaulted, {0, 0, 40, 20});
    TRect themed = PaintThemedButtonFace(nullptr, &canvas, {0, 0, 40, 20}, 2, TButtonStyle::bsNew, false,
                                         false, true, false);
    InflateRect(content, -2, -2);
    EXPECT_EQ(themed, content);
    EXPECT_EQ(canvas.Calls("Bitmap").size(), 1u) << "the themed face";
    EXPECT_EQ(canvas.Calls("Focus").size(), 1u) << "a focus rectangle when focused";
    canvas.Log.clear();
    // Themes are still on here, so the missing bitmap comes from the button style alone.
    PaintThemedButtonFace(nullptr, &canvas, {0, 0, 40, 20}, 2, TButtonStyle::bsWin31, false, false, true,
                          false);
    EXPECT_TRUE(canvas.Calls("Bitmap").empty()) << "the old style is always classic";
}

TEST(JvThemesTest, CursorOverControlAndThemeStyles) {
    TForm form(nullptr);
    form.SetBounds(100, 50, 200, 100);
    auto* c = new TExProbe(&form);
    c->SetParent(&form);
    c->SetBounds(10, 10, 20, 20);
    // Reckoned from the form at (100, 50), the control covers x from 110 to 129 and y from 60 to
    // 79. The point (115, 65) is inside; x = 131 lies past the right edge.
    Mouse.SetCursorPos({115, 65});
    EXPECT_TRUE(IsCursorOverControl(c));
    Mouse.SetCursorPos({131, 65});
    EXPECT_FALSE(IsCursorOverControl(c));
    TControlStyle before = c->ControlStyle();
    // Of the three flags passed, only csNeedsBorderPaint may be added; the others must leave the
    // style as it was.
    AddThemeControlStyle(c, csNeedsBorderPaint | csOpaque | csAcceptsControls);
    EXPECT_EQ(c->ControlStyle(), before | csNeedsBorderPaint);
}

TEST(JvTypesTest, ColourTables) {
    // Indexes count from zero. These spot checks pin the order of the rows: one inserted or
    // removed ahead of them shifts the later entries and fails here.
    EXPECT_EQ(StandardColorTable[19].ColorValue, clMedGray);
    EXPECT_STREQ(StandardColorTable[3].DisplayName, "Olive green");
    EXPECT_EQ(PaletteColorTable[1].ColorValue, RGB(153, 51, 0));
    EXPECT_STREQ(PaletteColorTable[39].IdentName, "clWhite");
    EXPECT_EQ(SystemColorTable[15].ColorValue, clBtnFace);
    EXPECT_EQ(SystemColorTable[27].ColorValue, clHotLight);
}

TEST(JvUnitVersionTest, EveryUnitOfTheExtendedControlsIsRegistered) {
    // Units that hold nothing but their record are registered too, though no
    // code of the program calls into them.
    TUnitVersioningModule* module = SharedUnitVersionRegistry()->FindModule(HInstance());
    // An assertion, because the loop below uses the pointer.
    ASSERT_NE(module, nullptr);
    // Held as std::string so that the search below compares the text and not the addresses of the
    // keywords.
    std::vector<std::string> urls;
    for (int i = 0; i < module->Count(); ++i)
        urls.push_back(module->Items(i)->Info()->UrlKeyword);
    // The list is kept by hand: a unit is checked only when it is named here, and registered units
    // that are not named do not fail the test.
    for (const char* unit :
         {"JvExControls",  "JvExMask",  "JvExForms",    "JvComponent",     "JvThemes",
          "JvResources",   "JvTypes",   "JvExStdCtrls", "JvProgressUtils", "JvButton",
          "JvSpeedButton", "JvExGrids", "JvPickDate",   "JvBaseDlg",       "JvBrowseFolder",
          "JvToolEdit",    "JvCaret",   "JvMaskEdit",   "JvMaxPixel",      "JvFixedEditPopUp",
          "JvEdit"}) {
        // The keyword must match in full, for example "$URL: util/JvExMask.cpp $", so a moved or
        // renamed unit needs its record changed too.
        std::string url = std::string("$URL: util/") + unit + ".cpp $";
        EXPECT_NE(std::find(urls.begin(), urls.end(), url), urls.end()) << unit;
    }
}
