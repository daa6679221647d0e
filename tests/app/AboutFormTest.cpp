// The About box played through its entry function: its texts, the link
// that lights up under the mouse and opens the mail program (whose failure
// is told while the box is open), and its keys.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "AppFixture.h"
#include "DialogDriver.h"
#include "app/About_Frm.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/win/ShellAPI.h"
#include "support/Openers.h"

namespace {

using AboutFormTest = AppFixture;

// Each round queues its script before ShowAbout, which runs it while the box is open. Two rounds
// give two mail clicks, one box closed with Enter and the other with Escape.
TEST_F(AboutFormTest, TheLinkOpensTheMailProgramAndEnterOrEscapeCloses) {
    const std::string log = Folder.Path() + "opened.txt";
    const std::string opener = Folder.Path() + "opener";
    // The script writes its first argument without a newline and truncates the file each time, so
    // two rounds still leave exactly one address to compare.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << log << "'\n";
    ::chmod(opener.c_str(), 0700);
    SetShellOpenCommandOverride(opener);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        Dialogs.Answers.push_back(AsUser<TAbout_Form>([key](TAbout_Form& w) {
            EXPECT_EQ(w.Caption(), "О программе"_cp);
            EXPECT_EQ(w.Label3->Caption(), "Версия 1.0"_cp);
            EXPECT_EQ(w.ActiveControl(), w.Ok_But);
            EXPECT_EQ(w.EMailLabel->Caption(), MakerEMail());
            QTest::mouseMove(w.EMailLabel->Widget(), QPoint(3, 3));
            w.EmailLabelMouseMove(w.EMailLabel, TShiftState(), 3, 3);
            EXPECT_EQ(w.EMailLabel->Font()->Color(), clBlue);
            w.EMailLabelMouseLeave(w.EMailLabel);
            EXPECT_EQ(w.EMailLabel->Font()->Color(), clBlack);
            QTest::mouseClick(w.EMailLabel->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
            Pump();
            Press(w.Ok_But, key);
        }));
        ShowAbout();
    }
    SetShellOpenCommandOverride("");
    // The openers run on threads of their own, so the log may be missing or half written until the
    // last one has ended.
    ASSERT_TRUE(WaitUntilNoThreadNamed("shell-open")) << "the openers never ended";
    Pump();
    EXPECT_EQ(ReadFileBytes(log), "mailto:" + MakerEMail());
    EXPECT_TRUE(Boxes.Log.empty());
}

// The mail program's opener fails while the box is open, or after it was
// closed: told over the box, or not at all.
TEST_F(AboutFormTest, AMailOpenerThatFailsLaterIsToldOnlyWhileTheBoxIsOpen) {
    for (const bool closedFirst : {false, true}) {
        SCOPED_TRACE(closedFirst ? "the box closed first" : "the box still open");
        Boxes.Log.clear();
        THeldOpener opener(Folder.Path(), 3);
        SetShellOpenCommandOverride(opener.Path());
        // An ASSERT below returns from the test at once; the guard still takes the override back,
        // so later tests do not inherit this opener.
        TScopeGuard restore([] { SetShellOpenCommandOverride(""); });
        pid_t pid = 0;
        Dialogs.Answers.push_back(AsUser<TAbout_Form>([&](TAbout_Form& w) {
            QTest::mouseClick(w.EMailLabel->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
            pid = opener.WaitUntilHeld();
            ASSERT_GT(pid, 0) << "the opener never started";
            Pump();
            EXPECT_TRUE(Boxes.Log.empty()) << "told before the opener ended";
            if (!closedFirst) {
                opener.Release();
                // The wait keeps handling events inside the open box, which lets the failure
                // arrive there; closing first would turn this round into the other case.
                EXPECT_TRUE(QTest::qWaitFor([&] { return !Boxes.Log.empty(); },
                                            int(PatientBound(std::chrono::seconds(30)).count())));
            }
            Press(w.Ok_But, Qt::Key_Return);
        }));
        ShowAbout();
        // The ASSERT inside the script leaves only the lambda, so the pid is checked again here
        // before anything waits on it.
        ASSERT_GT(pid, 0);
        if (closedFirst) {
            opener.Release();
            // Process and thread must both be gone, and the queued events handled, before an empty
            // log proves anything; checked earlier, it would be empty merely because the failure
            // had not arrived yet.
            EXPECT_TRUE(WaitUntilReaped(pid));
            EXPECT_TRUE(WaitUntilNoThreadNamed("shell-open"));
            Pump();
            EXPECT_TRUE(Boxes.Log.empty()) << "told after the box was closed";
            continue;
        }
        ASSERT_EQ(Boxes.Log.size(), 1u);
        EXPECT_EQ(AnsiToUtf8(Boxes.Log[0].Text),
                  "Не удалось открыть почтовую программу.\nВ системе не задана почтовая программа.");
        EXPECT_EQ(Boxes.Log[0].Caption, "Ошибка"_cp);
    }
}

} // namespace
