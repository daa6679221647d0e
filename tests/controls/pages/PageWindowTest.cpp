// The page control in a real (offscreen) top-level window.
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include "PageFixture.h"
#include "platform/testing/ScriptedMessageBoxes.h"
#include "support/QtWaits.h"

namespace {
// Handling events can queue further ones, so the queue is run through five times rather than once.
void Pump() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}
} // namespace

using PageWindowTest = PageFixture;

TEST_F(PageWindowTest, ClicksKeysAndPaintsOnScreen) {
    TScriptedMessageBoxes boxes;
    Pages->SetActiveColor(clRed);
    Pages->SetTabPosition(TTabPosition::tpBottom);
    Pages->SetActivePageIndex(0);
    std::vector<AnsiString> shown;
    Sheets[1]->OnShow = [&](TObject*) {
        // Logged before the throw, so the entry proves the handler ran; the "hide 0" that follows
        // it proves the switch went on past the error.
        shown.push_back("show 1");
        throw Exception("page error");
    };
    Sheets[0]->OnHide = [&](TObject*) { shown.push_back("hide 0"); };
    Form->Show();
    ASSERT_TRUE(WaitForExposed(Form->Widget()));
    Pump();

    TRect tab = Pages->TabRectOfPage(0);
    QImage shot = Form->Widget()->grab().toImage();
    // The tab rectangle is used as form coordinates, which holds because the fixture puts Pages at
    // 0,0 in the form.
    EXPECT_EQ(shot.pixelColor((tab.Left + tab.Right) / 2, tab.Top + 4), QColor(255, 0, 0))
        << "the active tab on screen";

    TRect second = Pages->TabRectOfPage(1);
    QTest::mouseClick(Pages->Widget(), Qt::LeftButton, Qt::NoModifier,
                      QPoint((second.Left + second.Right) / 2, (second.Top + second.Bottom) / 2));
    Pump();
    EXPECT_EQ(Pages->ActivePage(), Sheets[1]);
    // The log was not cleared after SetActivePageIndex(0), so an exact match also shows that the
    // call fired none of these events.
    EXPECT_EQ(Events, (std::vector<AnsiString>{"canchange 0>1", "changing", "change 1"}));
    EXPECT_EQ(shown, (std::vector<AnsiString>{"show 1", "hide 0"}));
    ASSERT_EQ(boxes.Log.size(), 1u) << "the handler's error was shown, and the switch went on";
    EXPECT_EQ(boxes.Log[0].Text, "page error");

    shot = Form->Widget()->grab().toImage();
    EXPECT_EQ(shot.pixelColor((second.Left + second.Right) / 2, second.Top + 4), QColor(255, 0, 0));

    Events.clear();
    QTest::keyClick(Pages->Widget(), Qt::Key_Tab, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(Pages->ActivePage(), Sheets[2]);
    EXPECT_EQ(Events, (std::vector<AnsiString>{"canchange 1>2", "changing", "change 2"}));
    // The shift state is not part of the fixture, so it is put back to none here after the Ctrl
    // key.
    SetShiftState(0);
    Form->Hide();
}
