// The Qt side of the layer: a form shown as a real (offscreen) window gets
// paint, mouse and key events as message records.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <QWidget>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Mask.h"
#include "platform/gui/StdCtrls.h"
#include "platform/testing/ScriptedMessageBoxes.h"
#include "support/QtWaits.h"

namespace {
// Drives forms and controls through their Qt widgets and checks what arrives on the other side:
// message records, handler calls, painted pixels and modal results. Most tests show a form, wait
// until it is exposed, send input and let Pump run the event loop before they look. TPad is the
// control that remembers its messages and keys. Application, the palette and the system colours
// outlive a single test, so what a test changes there has to be put back or started afresh.
class TPad : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::vector<TMessage> Seen;
    std::vector<uint16_t> Keys;
    std::vector<char> Chars;
    void WndProc(TMessage& Message) override {
        Seen.push_back(Message);
        TCustomControl::WndProc(Message);
    }
    bool Saw(unsigned Msg) const {
        return std::any_of(Seen.begin(), Seen.end(), [&](const TMessage& m) { return m.Msg == Msg; });
    }

protected:
    void Paint() override {
        Canvas()->Brush()->SetColor(clRed);
        Canvas()->FillRect({0, 0, Width() / 2, Height()});
    }
    void KeyDown(uint16_t& Key, TShiftState Shift) override {
        Keys.push_back(Key);
        TCustomControl::KeyDown(Key, Shift);
    }
    void KeyPress(char& Key) override { Chars.push_back(Key); }
};

// Handling an event can post further ones, so one pass may not be enough; five is a fixed bound,
// which cannot hang the way a loop until idle could.
void Pump() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}
} // namespace

TEST(RealWindowTest, EventsArriveAsMessageRecords) {
    // Catches the message box that the failing click leads to, so no box waits for an answer and
    // its text can be read from Log.
    TScriptedMessageBoxes boxes;
    TForm form(nullptr);
    form.SetBounds(50, 50, 200, 120);
    form.SetCaption("Окно"_cp);
    auto* pad = new TPad(&form);
    pad->SetParent(&form);
    pad->SetBounds(10, 10, 100, 60);
    pad->SetTabStop(true);
    int clicks = 0;
    pad->OnClick = [&](TObject*) {
        ++clicks;
        throw Exception("from a click");
    };
    form.Show();
    ASSERT_TRUE(WaitForExposed(form.Widget()));
    Pump();
    EXPECT_EQ(form.Widget()->windowTitle(), QString::fromUtf8("Окно"));
    EXPECT_TRUE(pad->Saw(WM_PAINT));
    EXPECT_TRUE(pad->Saw(CM_SHOWINGCHANGED));

    // The pad covers x from 10 to 109 and paints only its left half, 10 to 59: x = 20 is in the
    // red part, x = 100 in the part left to the background.
    QImage shot = form.Widget()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(255, 0, 0)) << "painted through the canvas";
    EXPECT_EQ(shot.pixelColor(100, 20), QColor(0xF0, 0xF0, 0xF0)) << "erased in clBtnFace";

    QTest::mouseClick(pad->Widget(), Qt::LeftButton, Qt::ShiftModifier, QPoint(7, 9));
    Pump();
    auto down = std::find_if(pad->Seen.begin(), pad->Seen.end(),
                             [](const TMessage& m) { return m.Msg == WM_LBUTTONDOWN; });
    ASSERT_NE(down, pad->Seen.end());
    EXPECT_EQ(LoWordSigned(down->LParam), 7);
    EXPECT_EQ(HiWordSigned(down->LParam), 9);
    EXPECT_TRUE(down->WParam & MK_SHIFT);
    EXPECT_TRUE(pad->Saw(WM_LBUTTONUP));
    EXPECT_EQ(clicks, 1);
    ASSERT_EQ(boxes.Log.size(), 1u) << "the click's error reached the top-level handler";
    EXPECT_EQ(boxes.Log[0].Text, "from a click");

    pad->SetFocus();
    Pump();
    QTest::keyClick(pad->Widget(), Qt::Key_A);
    QTest::keyClick(pad->Widget(), Qt::Key_Left);
    Pump();
    // A key-down carries the virtual key, 'A' here, while the key press carries the typed
    // character, 'a'. The arrow key types nothing and so is missing from Chars.
    EXPECT_EQ(pad->Keys, (std::vector<uint16_t>{'A', VK_LEFT}));
    EXPECT_EQ(pad->Chars, (std::vector<char>{'a'}));

    // A held key: Qt repeats press and release, the control gets repeated
    // key-downs and one key-up, when the key is let go.
    pad->Keys.clear();
    pad->Seen.clear();
    for (auto [type, repeat] : {std::pair{QEvent::KeyPress, false},
                                {QEvent::KeyRelease, true},
                                {QEvent::KeyPress, true},
                                {QEvent::KeyRelease, false}}) {
        QKeyEvent e(type, Qt::Key_B, Qt::NoModifier, "b", repeat);
        QApplication::sendEvent(pad->Widget(), &e);
    }
    EXPECT_EQ(pad->Keys, (std::vector<uint16_t>{'B', 'B'}));
    EXPECT_EQ(std::count_if(pad->Seen.begin(), pad->Seen.end(),
                            [](const TMessage& m) { return m.Msg == WM_KEYUP; }),
              1);

    QTest::mouseMove(form.Widget(), QPoint(190, 110));
    Pump();
    form.SetWidth(300);
    Pump();
    EXPECT_EQ(form.Widget()->width(), 300);
    form.Widget()->close(); // the window's close box
    Pump();
    EXPECT_FALSE(form.Visible());
}

TEST(RealWindowTest, KeyPressHandlersFilterWhatAnEditGets) {
    TForm form(nullptr);
    auto* edit = new TCustomMaskEdit(&form);
    edit->SetParent(&form);
    edit->OnKeyPress = [](TObject*, char& Key) {
        if (Key == 'x')
            Key = 0; // rejected
        else if (Key == '.')
            Key = ','; // the decimal separator
    };
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    form.Show();
    ASSERT_TRUE(WaitForExposed(form.Widget()));
    edit->SetFocus();
    Pump();
    // Four keys: 1 is kept, x is dropped, the point becomes a comma, 5 is kept. That gives "1,5"
    // after three changes; a rejected key must not fire OnChange.
    QTest::keyClicks(edit->Widget(), "1x.5");
    Pump();
    EXPECT_EQ(edit->Text(), "1,5");
    EXPECT_EQ(changes, 3);
    form.Hide();
}

TEST(RealWindowTest, AKeyAHandlerTurnsIntoAMovingKeyMovesInTheEdit) {
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetText("abc");
    // Down moves right, Up is taken.
    edit->OnKeyDown = [](TObject*, uint16_t& Key, TShiftState) {
        if (Key == VK_DOWN) Key = VK_RIGHT;
        if (Key == VK_UP) Key = 0;
    };
    form.Show();
    ASSERT_TRUE(WaitForExposed(form.Widget()));
    edit->SetFocus();
    Pump();
    edit->SetSelStart(0);
    QTest::keyClick(edit->Widget(), Qt::Key_Down);
    QTest::keyClick(edit->Widget(), Qt::Key_Down);
    EXPECT_EQ(2, edit->SelStart());
    QTest::keyClick(edit->Widget(), Qt::Key_Up);
    EXPECT_EQ(2, edit->SelStart());
    form.Hide();
}

TEST(RealWindowTest, RunEndsWhenTheMainFormCloses) {
    TForm main(nullptr);
    Application->SetMainForm(&main);
    TTimer timer(nullptr);
    timer.SetInterval(20);
    int ticks = 0;
    // The timer needs a running event loop, so the second tick closes the main form from inside
    // Run. The count of 2 checked below also shows that no further tick came before Run returned.
    timer.OnTimer = [&](TObject*) {
        if (++ticks == 2) main.Close();
    };
    Application->Run();
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(main.Visible());
    EXPECT_TRUE(Application->Terminated());
    // main is destroyed at the end of this test while Application lives on, so its pointer to the
    // form is cleared first.
    Application->SetMainForm(nullptr);
}

TEST(RealWindowTest, AModalFormOnScreenEndsWithItsButton) {
    // A run of the program an earlier test ended would cancel the form.
    Application->Initialize();
    TForm dialog(nullptr);
    auto* ok = new TButton(&dialog);
    ok->SetParent(&dialog);
    ok->ModalResult = mrOk;
    TTimer timer(nullptr);
    timer.SetInterval(20);
    bool wasVisible = false;
    // ShowModal returns only once the form has ended, so the click has to come from inside its
    // loop. Visibility is noted here for the same reason: afterwards the form is hidden.
    timer.OnTimer = [&](TObject*) {
        wasVisible = dialog.Widget()->isVisible();
        QTest::mouseClick(ok->Widget(), Qt::LeftButton);
    };
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_TRUE(wasVisible);
    EXPECT_FALSE(dialog.Visible());
}

TEST(RealWindowTest, AModalFormWhoseActivationFailsLeavesNoModalWindowBehind) {
    TForm dialog(nullptr);
    // The exception leaves through ShowModal, so whatever was set up for the modal state has to be
    // undone on the way out.
    dialog.OnActivate = [](TObject*) { throw Exception("activate"); };
    EXPECT_THROW(dialog.ShowModal(), Exception);
    EXPECT_FALSE(dialog.Modal());
    EXPECT_FALSE(dialog.Visible());
    EXPECT_FALSE(dialog.Widget()->isVisible());
    EXPECT_EQ(dialog.Widget()->windowModality(), Qt::NonModal);
}

TEST(RealWindowTest, EveryControlHearsOfNewSystemColoursAndPaintsInThem) {
    TForm form(nullptr);
    form.SetBounds(50, 50, 200, 120);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 200, 100);
    auto* pad = new TPad(&form);
    // The pad sits two levels down, so a message passed only to the form's direct children would
    // miss it.
    pad->SetParent(panel);
    pad->SetBounds(10, 10, 100, 60);
    pad->SetColor(clWindow);
    form.Show();
    ASSERT_TRUE(WaitForExposed(form.Widget()));
    Pump();
    // Kept to be put back at the end, since the system colours outlast the test.
    const TColor window = ColorToRGB(clWindow);

    pad->Seen.clear();
    SetSysColors({{int(clWindow & 0xFF), RGB(250, 240, 200)}});
    EXPECT_EQ(ColorToRGB(clWindow), RGB(250, 240, 200));
    EXPECT_TRUE(pad->Saw(CM_SYSCOLORCHANGE)) << "through the form and the panel";
    Pump();
    // x = 80 lies right of the red half, which ends at 50, so the pixel shows the pad's own
    // background colour.
    QImage shot = pad->Widget()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(80, 30), QColor(250, 240, 200)) << "painted again in the new colour";

    // A new palette of the desktop tells them too.
    pad->Seen.clear();
    const QPalette before = QApplication::palette();
    QPalette changed = before;
    changed.setColor(QPalette::Base, QColor(1, 2, 3));
    QApplication::setPalette(changed);
    Pump();
    // One change of palette has to give one message, however many events Qt sends for it to the
    // application and its widgets.
    EXPECT_EQ(std::count_if(pad->Seen.begin(), pad->Seen.end(),
                            [](const TMessage& m) { return m.Msg == CM_SYSCOLORCHANGE; }),
              1);
    QApplication::setPalette(before);
    SetSysColors({{int(clWindow & 0xFF), window}});
    Pump();
}
