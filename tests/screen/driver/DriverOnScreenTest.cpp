// The screen driver on a real X server: every run ends, however its script
// ends, a window that stays after its close request fails at once with the
// reason, a failed step ends the script, the letters tests type arrive
// through keys of their own, and a picture of one colour fails.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <atomic>
#include <chrono>

#include "ScreenDriver.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace {

std::atomic<bool> gRefuseClose{false};
TEdit* gEdit = nullptr;

int RunWindow() {
    TForm form(nullptr);
    form.SetCaption("Driver");
    form.SetBounds(60, 60, 300, 200);
    form.OnCloseQuery = [](TObject*, bool& CanClose) { CanClose = !gRefuseClose; };
    // Something on it, so that its picture is not of one colour.
    auto* button = new TButton(&form);
    button->SetParent(&form);
    button->SetCaption("OK");
    button->SetBounds(20, 20, 100, 30);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(20, 70, 200, 24);
    form.SetActiveControl(edit);
    gEdit = edit;
    Application->SetMainForm(&form);
    form.Show();
    Application->Run();
    return 0;
}

// Seconds that Run took, and that it came back at all.
double RunTimed(TScreenDriver& Driver, const std::function<void(TScreenDriver&)>& Script) {
    const auto start = std::chrono::steady_clock::now();
    Driver.Run(RunWindow, Script);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class DriverOnScreen : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
        gRefuseClose = false;
    }
};

TEST_F(DriverOnScreen, AScriptThatEndsWithTheWindowOpenEndsTheProgram) {
    TScreenDriver driver;
    const double seconds = RunTimed(driver, [](TScreenDriver& D) { D.WaitForWindow<TForm>("the window"); });
    EXPECT_LT(seconds, 90);
}

TEST_F(DriverOnScreen, AWindowThatStaysAfterItsCloseRequestFailsWithTheReason) {
    static double seconds = 0;
    gRefuseClose = true;
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            TScreenDriver driver;
            seconds = RunTimed(driver, [](TScreenDriver& D) {
                D.WaitForWindow<TForm>("the window");
                D.CloseWindow("the stubborn window", 3);
            });
        },
        "the stubborn window did not close within 3 s");
    EXPECT_LT(seconds, 90);
}

TEST_F(DriverOnScreen, AFailedStepEndsTheProgram) {
    static double seconds = 0;
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            TScreenDriver driver;
            seconds = RunTimed(driver, [](TScreenDriver& D) {
                D.WaitForWindow<TForm>("the window");
                D.WaitFor(
                    "what never comes", [] { return false; }, 1);
            });
        },
        "waited in vain for what never comes");
    EXPECT_LT(seconds, 90);
}

// Its ctest entry runs it alone and expects its one failure, and no word of
// a later step.
TEST(DriverOnScreenFailing, DISABLED_AFailedCheckInAStepEndsTheScript) {
    TScreenDriver driver;
    driver.Run(RunWindow, [](TScreenDriver& D) {
        D.WaitForWindow<TForm>("the window");
        D.OnGui([] { ASSERT_TRUE(false) << "the check that cannot go on"; });
        D.OnGui([] { ADD_FAILURE() << "a later step ran"; });
    });
    EXPECT_TRUE(driver.Stopped()) << "a later step ran";
}

QString EditText() {
    return static_cast<QLineEdit*>(gEdit->Widget())->text();
}

// A letter the keyboard's map lacks is typed by a key the typing tool maps
// while the program runs: the program may read the key before the new map
// and lose it. The letters tests type have keys from before the start.
TEST_F(DriverOnScreen, LettersTestsTypeHaveKeysOfTheirOwn) {
    TScreenDriver driver;
    driver.Run(RunWindow, [](TScreenDriver& D) {
        D.WaitForWindow<TForm>("the window");
        D.TypeInto("the edit", EditText, QString::fromUtf8("Ωmega Ёлкин Щ"));
    });
}

TEST_F(DriverOnScreen, ALetterWithoutAKeyFailsItsStep) {
    static bool stopped = false;
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            TScreenDriver driver;
            driver.Run(RunWindow, [](TScreenDriver& D) {
                D.WaitForWindow<TForm>("the window");
                D.Type(QString::fromUtf8("ψ"));
            });
            stopped = driver.Stopped();
        },
        "the keyboard's map changed while \"ψ\" was sent");
    EXPECT_TRUE(stopped);
}

TEST(PictureCheck, OneColourIsSeenAndAnythingDrawnIsNot) {
    QImage black(40, 30, QImage::Format_RGB32);
    black.fill(Qt::black);
    QImage blank = black;
    blank.fill(Qt::white);
    QImage drawn = black;
    drawn.setPixel(39, 29, qRgb(1, 0, 0));
    EXPECT_TRUE(TScreenDriver::OneColour(black));
    EXPECT_TRUE(TScreenDriver::OneColour(blank));
    EXPECT_TRUE(TScreenDriver::OneColour(QImage()));
    EXPECT_FALSE(TScreenDriver::OneColour(drawn));
}

} // namespace
