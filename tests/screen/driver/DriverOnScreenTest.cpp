// The screen driver on a real X server: every run ends, however its script
// ends, a window that stays after its close request fails at once with the
// reason, and a picture of one colour fails.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <atomic>
#include <chrono>

#include "ScreenDriver.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace {

std::atomic<bool> gRefuseClose{false};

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
