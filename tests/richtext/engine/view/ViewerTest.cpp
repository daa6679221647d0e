// The viewer in an offscreen window: its defaults, clearing, formatting and
// keeping the top line, saving, the scroll units, the wheel, auto-scrolling
// on the manual clock, shortcuts and copying, the document as characters,
// and the events the document data forwards to the control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/DataObject.h"
#include "platform/gui/DragDrop.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/ScrollBars.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/SysUtils.h"
#include "platform/testing/ManualTimers.h"
#include "platform/testing/MemoryClipboard.h"
#include "platform/testing/ScriptedDrag.h"
#include "platform/testing/ScriptedMenus.h"
#include "richtext/engine/RVWriterTestData.h"
#include "richtext/engine/document/RVBack.h"
#include "richtext/engine/document/RVDocParams.h"
#include "richtext/engine/formats/rvf/RVRvfReader.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/layout/CRVFDataCheck.h"
#include "richtext/engine/view/RVClipFormats.h"
#include "richtext/engine/view/ViewerFormFixture.h"
#include "richtext/engine/view/ZoroZudo.h"
#include "support/TestSupport.h"

namespace {

TEST(Viewer, StartsWithItsDefaults) {
    TZoroZudo viewer(nullptr);
    const TRVControlSettings& s = viewer.Settings();
    // The option words are compared as whole masks, so a default bit added or dropped anywhere in
    // them fails here.
    EXPECT_EQ(s.Options, 0x4FD25u);
    EXPECT_EQ(s.RVFOptions, 0xC043);
    EXPECT_EQ(s.RTFOptions, 14);
    EXPECT_EQ(s.Flags, 0x0D03);
    EXPECT_EQ(s.NoteText, "?");
    EXPECT_EQ(s.Delimiters.size(), 28u);
    // 20 is four margins of 5; the two vertical ones give an empty document its height of 10 in
    // the next test.
    EXPECT_EQ(s.LeftMargin + s.RightMargin + s.TopMargin + s.BottomMargin, 20);
    EXPECT_EQ(s.MaxTextWidth + s.MinTextWidth + s.MaxLength, 0);
    EXPECT_TRUE(s.WordWrap);
    EXPECT_EQ(s.VAlign, TTextLayout::tlTop);
    EXPECT_EQ(s.AnimationMode, rvaniManualStart);
    EXPECT_EQ(s.RVFTextStylesReadMode, rvf_sInsertMerge);
    EXPECT_EQ(s.Color, clNone);
    EXPECT_EQ(viewer.TabNavigation(), rvtnTab);
    EXPECT_EQ(viewer.BorderStyle(), TBorderStyle::bsSingle);
    EXPECT_EQ(viewer.WheelStep, 2);
    EXPECT_TRUE(viewer.Tracking() && viewer.VScrollVisible() && viewer.HScrollVisible());
    EXPECT_TRUE(viewer.TabStop());
    EXPECT_EQ(viewer.Width(), 100);
    EXPECT_EQ(viewer.Height(), 40);
    // Without a window the step stays 1; the window makes it 10.
    EXPECT_EQ(viewer.VSmallStep(), 1);
    // The control's own colour is clNone and it has no style sheet to ask, so the window colour
    // stands. With a style sheet the sheet's Color is taken, as the next test checks after
    // clearing.
    EXPECT_EQ(viewer.GetEffectiveColor(), clWindow);
}

TEST(Viewer, ClearsAndFormats) {
    TViewerFixture f;
    // The fixture's form is shown, so the viewer has a window here and the step has gone from 1 to
    // 10 pixels.
    EXPECT_EQ(f.Viewer->VSmallStep(), 10);
    f.Viewer->FormatDocument();
    EXPECT_EQ(f.Viewer->GetDocumentHeight(), 10) << "the two vertical margins";
    EXPECT_EQ(f.Data().DrawItems.Count(), 0);
    f.AddParagraphs(3);
    f.Viewer->FormatDocument();
    EXPECT_EQ(f.Data().DrawItems.Count(), 3);
    // The check answers with a text that describes what is wrong, so an empty answer means the
    // lines are consistent.
    EXPECT_TRUE(CheckFormattedInvariants(f.Data()).empty());
    f.Viewer->ClearDocument();
    EXPECT_EQ(f.Viewer->GetItemCount(), 0);
    // The lines refer to items by number, so they must go together with the items and not wait for
    // the next formatting.
    EXPECT_EQ(f.Data().DrawItems.Count(), 0);
    EXPECT_EQ(f.Viewer->GetEffectiveColor(), f.Style->Color);
}

TEST(Viewer, LaysOutALargerHeadingTaller) {
    TViewerFixture f;
    // The plain sheet brings text style 0, so the added one is number 1, which is what the heading
    // is given below.
    TFontInfo* heading = f.Style->TextStyles().Add();
    heading->Size = 14;
    heading->Style = fsBold;
    f.Data().AddTextItem("Heading", 1, 0);
    f.Data().AddTextItem("Body", 0, 0);
    f.Viewer->FormatDocument();
    EXPECT_GT(f.Data().DrawItems[0]->Height, f.Data().DrawItems[1]->Height);
}

TEST(Viewer, ReformatKeepingPositionKeepsTheTopLine) {
    TViewerFixture f;
    f.AddParagraphs(300);
    f.Viewer->FormatDocument();
    // The middle of the range leaves room on both sides, so the position can follow the text when
    // it grows.
    f.Viewer->ScrollTo(f.Viewer->VScrollMaximum() / 2);
    const int top = f.TopItem();
    // Items 3 and 4 are changed below; a top item past 20 makes sure that both lie above the view.
    ASSERT_GT(top, 20);
    // A paragraph above the view grows to several lines.
    f.Data().ItemList->SetString(3, AnsiString(2000, 'w') + " " + AnsiString(2000, 'x'));
    // The new string was put straight into the item list, so the lines still fit the old text
    // until this call. 2000 letters without a space cannot fit in a form 600 wide, so they wrap
    // and push the rest down.
    f.Viewer->ReformatKeepingPosition();
    EXPECT_EQ(f.TopItem(), top);
    f.Data().ItemList->SetString(4, AnsiString(2000, 'y') + " " + AnsiString(2000, 'z'));
    f.Viewer->FormatDocument();
    // The position in steps is the same but more lines now lie above it, so another item is at the
    // top.
    EXPECT_NE(f.TopItem(), top) << "a plain format keeps the position in steps, not the line";
}

// A long text shows its first screens at once; End shows the true last
// lines; the window's timer formats the rest in slices, and a click first
// formats all of it.
TEST(Viewer, OpensALongTextAtOnceAndFormatsTheRestInSlices) {
    // With the clock under the test's control no slice is formatted until Advance is called, so
    // the unfinished state can be looked at.
    TManualTimers clock;
    TViewerFixture f;
    auto open = [&] {
        f.Viewer->ClearDocument();
        for (int i = 0; i < 400; ++i) {
            AnsiString text;
            // Paragraph i has 20 + i % 60 words, so from 20 to 79. Their heights differ, and one
            // fixed guess for a paragraph not yet formatted cannot fit them all.
            for (int w = 0; w < 20 + i % 60; ++w)
                text += "word ";
            f.Data().AddTextItem(text, 0, 0);
        }
        f.Viewer->FormatDocument();
        // If the whole text were formatted at once, the steps below would prove nothing about
        // slices.
        ASSERT_FALSE(f.Data().IsFormattingComplete());
    };
    // Invalidate marks the window and Update paints it before returning, so no event loop is
    // needed, which would also bring in other events.
    auto paint = [&] {
        f.Viewer->Invalidate();
        f.Viewer->Update();
    };
    // The last position a bar with a page can reach is maximum - page + 1: with a maximum of 999
    // and a page of 40 it is 960, where the page covers 960 to 999.
    auto atEnd = [&] {
        return f.Viewer->VScrollPosition() == f.Viewer->VScrollMaximum() - f.Viewer->VScrollPage() + 1;
    };
    open();
    // End is pressed while most of the text is still unformatted, and the clock has not moved
    // since.
    f.Viewer->Perform(WM_KEYDOWN, VK_END, 0);
    paint();
    EXPECT_TRUE(atEnd());
    // The last paragraph wraps over lines of its own, not one estimate.
    const TRVDrawLines& lines = f.Data().DrawItems;
    // Item 399 is the last one and has 59 words. If the line before the last is its line too, the
    // paragraph has really been wrapped; an estimate would leave it one line and item 398 would
    // stand here.
    EXPECT_EQ(lines[lines.Count() - 2]->ItemNo, 399);
    // The count bounds the loop, so a formatter that stops making progress fails the check below
    // instead of hanging the test.
    for (int i = 0; i < 1000 && !f.Data().IsFormattingComplete(); ++i)
        clock.Advance(20);
    EXPECT_TRUE(f.Data().IsFormattingComplete());
    // Slices are joined to lines that End formatted earlier, so the order and places of the lines
    // are checked as a whole.
    EXPECT_EQ(CheckFormattedInvariants(f.Data()), "");
    EXPECT_TRUE(atEnd()) << "the view stays at the end while the lines above change";

    // A fresh, again unfinished document: the first one has been completed by the timer.
    open();
    // The clock is not advanced in this part, so it is the click itself that completes the
    // formatting. A place in the text can be told for sure once the lines above it are final.
    f.Viewer->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    f.Viewer->Perform(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_TRUE(f.Data().IsFormattingComplete());
}

TEST(Viewer, SavesRtfAndTextFiles) {
    TViewerFixture f;
    f.AddParagraphs(2);
    f.Viewer->FormatDocument();
    TTempFolder temp;
    EXPECT_TRUE(f.Viewer->SaveRtfFile(temp.Path() + "a.rtf", false));
    EXPECT_NE(ReadFileBytes(temp.Path() + "a.rtf").find("Line 1"), std::string::npos);
    // A folder that does not exist makes the plain calls return false; they do not throw.
    EXPECT_FALSE(f.Viewer->SaveRtfFile(temp.Path() + "missing/a.rtf", false));
    EXPECT_FALSE(f.Viewer->SaveTextFile(temp.Path() + "missing/a.txt", 80));
    EXPECT_TRUE(f.Viewer->SaveTextFileW(temp.Path() + "a.txt", 80));
    // FF FE is the byte order mark of little-endian UTF-16, so the wide call did not write single
    // bytes.
    EXPECT_EQ(ReadFileBytes(temp.Path() + "a.txt").substr(0, 2), "\xFF\xFE");
}

// The places a save can fail in, each over an old file "old" that must stay
// as it was with nothing of the new file left beside it.
TEST(Viewer, AFailedSaveKeepsTheOldFileAndTellsWhy) {
    TViewerFixture f;
    f.AddParagraphs(200);
    f.Viewer->FormatDocument();
    // Each case names the failure expected and changes the folder until a save has to end in it.
    // SetUp finds a.rtf with "old" already there and returns the path to save to, which may be
    // another one.
    struct TCase {
        const char* Name;
        TRVSaveFailure Failure;
        // Makes the situation in Folder and returns the file to save.
        std::function<AnsiString(const AnsiString& Folder)> SetUp;
    };
    const TCase cases[] = {
        {"missing folder", TRVSaveFailure::sfNoFolder,
         [](const AnsiString& Folder) { return Folder + "missing/a.rtf"; }},
        {"read-only file", TRVSaveFailure::sfReadOnlyFile,
         [](const AnsiString& Folder) {
             ::chmod((Folder + "a.rtf").c_str(), 0444);
             // POSIX lets a rename replace a file of mode 0444 as long as its folder is writable.
             // The system would not object here, so the refusal is the saver's own and comes
             // without a system text.
             return Folder + "a.rtf";
         }},
        {"read-only folder", TRVSaveFailure::sfNoPermission,
         [](const AnsiString& Folder) {
             ::chmod(Folder.c_str(), 0555);
             // Mode 0555 still lets the folder be listed, which the check at the end needs, but no
             // entry can be made, renamed or removed in it.
             return Folder + "a.rtf";
         }},
        {"a file past the size allowed", TRVSaveFailure::sfTooLarge,
         [](const AnsiString& Folder) { return Folder + "a.rtf"; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new folder for each case, as the modes set by one would spoil the next.
        TTempFolder temp;
        const AnsiString folder = temp.Path() + "f/";
        ::mkdir(folder.c_str(), 0755);
        std::ofstream(folder + "a.rtf") << "old";
        // The old file is written before SetUp, because SetUp may take away the right to write in
        // the folder.
        const AnsiString target = c.SetUp(folder);
        // Declared after temp, the guard runs first when the round ends, also by the continue
        // below. Without the right to write, the file in the folder could not be removed with the
        // temporary folder.
        TScopeGuard writable([&] { ::chmod(folder.c_str(), 0755); });
        // Root passes the permission check whatever the mode says, so for root this failure cannot
        // be brought about.
        if (c.Failure == TRVSaveFailure::sfNoPermission && ::access(folder.c_str(), W_OK) == 0)
            continue; // root
        // The file-size limit fails writes as a full disk does.
        auto save = [&](TRVSaveError* Error) {
            rlimit old{};
            ::getrlimit(RLIMIT_FSIZE, &old);
            // The copy keeps the hard limit and lowers the soft one alone. A process may raise its
            // soft limit again up to the hard one, so the old value can be put back without
            // special rights.
            rlimit small = old;
            // The limit is in bytes; the 200 paragraphs take more than 1000 as RTF, so the write
            // breaks off in the middle of the file.
            small.rlim_cur = 1000;
            // The saver keeps the limit's signal from ending the process.
            const bool limited = c.Failure == TRVSaveFailure::sfTooLarge;
            if (limited) ::setrlimit(RLIMIT_FSIZE, &small);
            const bool saved =
                Error ? f.Viewer->SaveRtfFile(target, false, *Error) : f.Viewer->SaveRtfFile(target, false);
            // Put back at once, since the limit holds for the whole process and would cut other
            // files the test program writes.
            if (limited) ::setrlimit(RLIMIT_FSIZE, &old);
            return saved;
        };
        // The first failed save is followed by a second to the same target, so it must not leave
        // anything that changes the second one's outcome.
        EXPECT_FALSE(save(nullptr)) << "the plain call fails alike";
        TRVSaveError error;
        const bool saved = save(&error);
        EXPECT_FALSE(saved);
        // Compared as numbers so that a mismatch is printed in a readable form.
        EXPECT_EQ(int(error.Failure), int(c.Failure));
        // The read-only file is the one case in which the text is empty; the other three bring the
        // system's words along.
        EXPECT_EQ(error.SystemText.empty(), c.Failure == TRVSaveFailure::sfReadOnlyFile);
        // The old file is looked at also when the target was in the missing folder, where it must
        // not have been touched either.
        EXPECT_EQ(ReadFileBytes(folder + "a.rtf"), "old");
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder.c_str()))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"a.rtf"}) << "a part of the new file is left";
    }
}

// A disk of the test's own in a child process: full, or read-only under a
// file that is there; the save fails with the disk's own reason, keeps the
// old file and leaves nothing beside it. The folder and file are named in
// Russian.
TEST(Viewer, AFullOrReadOnlyDiskFailsTheSaveWithItsOwnReason) {
    TViewerFixture f;
    f.AddParagraphs(400);
    f.Viewer->FormatDocument();
    TTempFolder temp;
    // The path is kept in UTF-8 for the standard library; the viewer takes an AnsiString, so each
    // call to it converts the path first.
    const std::string disk = temp.Path() + "Диск/";
    std::filesystem::create_directory(disk);
    struct TCase {
        const char* Name;
        bool ReadOnly;
        TRVSaveFailure Failure;
    };
    for (const TCase& c : {TCase{"a full disk", false, TRVSaveFailure::sfNoSpace},
                           TCase{"a read-only disk", true, TRVSaveFailure::sfReadOnlyDisk}}) {
        SCOPED_TRACE(c.Name);
        // Puts the old file on the disk and, for the full disk, uses up what room is left. It
        // writes, so it has to run while the disk can still be written to.
        auto prepare = [&] {
            std::ofstream(disk + "Отчёт.rtf") << "old";
            if (c.ReadOnly) return;
            std::ofstream filler(disk + "filler", std::ios::binary);
            const std::string block(512, 'f');
            // The flush sends each block of 512 bytes to the disk at once. Without it the stream
            // would hold blocks back and the loop would not stop at the first one refused.
            while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
            }
        };
        // The checks run in the child process, where a failed expectation would not count in the
        // parent. So the body answers with a number, which the parent compares with 0 and explains
        // in its message.
        auto body = [&]() -> int {
            TRVSaveError error;
            if (f.Viewer->SaveRtfFile(Utf8ToAnsi(disk + "Отчёт.rtf"), false, error)) return 1;
            // A reason without the system's text counts as wrong too, because both failures come
            // from the disk.
            if (error.Failure != c.Failure || error.SystemText.empty()) return 2;
            if (ReadFileBytes(disk + "Отчёт.rtf") != "old") return 3;
            // The filler is there in the full case alone; any third name would be a leftover of
            // the new file.
            for (const auto& entry : std::filesystem::directory_iterator(disk))
                if (entry.path().filename() != "Отчёт.rtf" && entry.path().filename() != "filler") return 4;
            return 0;
        };
        std::string why;
        const int result = RunOnOwnDisk(disk, 32 * 1024, prepare, c.ReadOnly, body, why);
        // A negative result comes with its reason in why. Skipping returns from the test, so the
        // save below is not tried then either.
        if (result < 0) GTEST_SKIP() << why;
        EXPECT_EQ(result, 0) << "1: saved, 2: another reason, 3: the old file changed, 4: a file is left";
    }
    // On a disk of its own, a Russian folder and name are the system's.
    const AnsiString file = Utf8ToAnsi(disk + "Иванов.rtf");
    TRVSaveError error;
    ASSERT_TRUE(f.Viewer->SaveRtfFile(file, false, error));
    // The five characters are the opening brace and \rtf, with which an RTF file starts.
    EXPECT_EQ(ReadFileBytes(disk + "Иванов.rtf").substr(0, 5), "{\\rtf");
}

TEST(Viewer, ASavedFileReplacesTheOldOneWithItsPermissions) {
    TViewerFixture f;
    f.AddParagraphs(2);
    f.Viewer->FormatDocument();
    TTempFolder temp;
    const AnsiString file = temp.Path() + "a.rtf";
    // The stream is a temporary and is closed at the end of this statement, so the text is on disk
    // before the mode is changed.
    std::ofstream(file) << "old";
    ::chmod(file.c_str(), 0640);
    TRVSaveError error;
    ASSERT_TRUE(f.Viewer->SaveRtfFile(file, false, error));
    EXPECT_EQ(int(error.Failure), int(TRVSaveFailure::sfNone));
    EXPECT_EQ(ReadFileBytes(file).substr(0, 5), "{\\rtf");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits. Under the common umask 022 a newly made file would get
    // 0644, so 0640 shows that the mode was taken over from the old file.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // The page goes into the file when asked for.
    f.Viewer->Settings().RTFOptions |= rvrtfSaveDocParameters;
    // Millimetres become twips, 1440 to an inch of 25.4 mm: 210 gives 11905.5, written as 11906,
    // 297 gives 16838 and a margin of 20 gives 1134.
    f.Viewer->SetDocPage({210, 297, false, 20, 20, 20, 20});
    ASSERT_TRUE(f.Viewer->SaveRtfFile(file, false));
    EXPECT_NE(
        ReadFileBytes(file).find("\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134"),
        std::string::npos);
}

TEST(Viewer, KeepsTheVerticalRangeWithin32000Steps) {
    TViewerFixture f;
    struct TCase {
        int Height;
        int Step;
    };
    // 400000 / 32000 = 12 leaves 33333 steps: 13; 500000 needs 16.
    for (const TCase& c : {TCase{400000, 13}, {500000, 16}, {300000, 10}, {320000, 10}}) {
        // The height is written by hand, so that no text of this size has to be formatted. 300000
        // and 320000 give 30000 and exactly 32000 steps of 10, so both keep 10. They come after
        // the step of 16, which shows that the step also shrinks back.
        f.Data().DocumentHeight = c.Height;
        f.Data().AdjustVScrollUnits();
        EXPECT_EQ(f.Viewer->VSmallStep(), c.Step) << c.Height;
    }
    f.Viewer->SetVScrollVisible(false);
    f.Data().DocumentHeight = 500000;
    f.Data().AdjustVScrollUnits();
    EXPECT_EQ(f.Viewer->VSmallStep(), 10) << "without the bar the step is not enlarged";
    // The area's height goes to the scroller in steps, rounded up.
    f.Viewer->SetVScrollVisible(true);
    // 1005 pixels are 100.5 steps of 10. Rounded down to 100, the last 5 pixels could not be
    // scrolled into view.
    f.Data().SetDocumentAreaSize(500, 1005, true);
    EXPECT_EQ(f.Viewer->DocumentAreaHeight(), 101);
}

TEST(Viewer, ScrollsByWheelKeysAndBars) {
    TViewerFixture f;
    f.AddParagraphs(500);
    f.Viewer->FormatDocument();
    // Positions are counted in steps of 10 pixels, so a page is the client height in whole steps.
    const int page = f.Viewer->ClientHeight() / 10;
    // The result tells whether the viewer used the message: 1 when it scrolled, 0 when it left the
    // wheel alone.
    auto wheel = [&](int Delta) { return f.Viewer->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, Delta), 0); };
    struct TCase {
        const char* Name;
        std::function<void()> Do;
        int Expected;
    };
    // The expected values are worked out when the list is built, which is why the document is
    // formatted first: the maximum and the page come from the formatted text.
    const std::vector<TCase> cases = {
        {"a notch moves two steps", [&] { EXPECT_EQ(wheel(-WHEEL_DELTA), 1); }, 2},
        {"up again", [&] { wheel(WHEEL_DELTA); }, 0},
        {"a page a notch",
         [&] {
             Mouse.SetWheelScrollLines(WHEEL_PAGESCROLL);
             wheel(-WHEEL_DELTA);
             // The mouse settings are shared, so the line count goes back before the next case;
             // another page scroll would break the cases that follow.
             Mouse.SetWheelScrollLines(3);
         },
         page},
        {"no wheel with step 0",
         [&] {
             // A step of 0 switches the wheel off, and the viewer then also reports the message as
             // not handled.
             f.Viewer->WheelStep = 0;
             EXPECT_EQ(wheel(-WHEEL_DELTA), 0);
             f.Viewer->WheelStep = 2;
         },
         0},
        {"Page Down", [&] { f.Viewer->Perform(WM_KEYDOWN, VK_NEXT, 0); }, page},
        {"Down", [&] { f.Viewer->Perform(WM_KEYDOWN, VK_DOWN, 0); }, 1},
        {"End stops at the last page", [&] { f.Viewer->Perform(WM_KEYDOWN, VK_END, 0); },
         f.Viewer->VScrollMaximum() - f.Viewer->VScrollPage() + 1},
        {"a negative position stops at 0", [&] { f.Viewer->ScrollTo(-50); }, 0},
        {"the bar's thumb", [&] { f.Viewer->Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 123), 0); },
         123},
        {"no tracking: dragging the thumb moves nothing",
         [&] {
             // With tracking off the thumb's moves are passed over, while the release of the
             // thumb, as in the case before, still scrolls.
             f.Viewer->SetTracking(false);
             f.Viewer->Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 7), 0);
             f.Viewer->SetTracking(true);
         },
         0},
    };
    // Sets scrolling by lines and not by pages. The 2 steps expected of a notch are the viewer's
    // WheelStep, not these 3 lines.
    Mouse.SetWheelScrollLines(3);
    for (const TCase& c : cases) {
        // Every case starts at the top, so the expected values are absolute. For the notch up,
        // this means that scrolling above the top stays at 0.
        f.Viewer->ScrollTo(0);
        c.Do();
        EXPECT_EQ(f.Viewer->VScrollPosition(), c.Expected) << c.Name;
    }
    // The setting would otherwise stay for whatever runs after this test.
    Mouse.SetWheelScrollLines(0);
}

// Counts the paint events of a widget.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* E) override {
        if (E->type() == QEvent::Paint) ++Paints;
        // False lets the event go on to the widget; true would swallow it and the widget would not
        // be painted at all.
        return false;
    }
};

// Repainting the text (a scroll, a selection, a new width) paints the whole
// client area, wherever the bar stands, and leaves the bar alone until its
// own place changes.
TEST(Viewer, RepaintsItsTextWithoutItsScrollBar) {
    for (TRVBiDiMode mode : {rvbdLeftToRight, rvbdRightToLeft}) {
        SCOPED_TRACE(mode == rvbdRightToLeft ? "bar on the left" : "bar on the right");
        TViewerFixture f;
        f.AddParagraphs(200);
        f.Viewer->SetBiDiMode(mode);
        f.Viewer->FormatDocument();
        // The paints still waiting from showing and formatting are done now, so they are not
        // counted below.
        PumpViewerEvents();
        QScrollBar* bar = nullptr;
        // The search also finds a horizontal bar, and bars that are hidden, so direction and
        // visibility pick the one wanted.
        for (QScrollBar* b : f.Viewer->Widget()->findChildren<QScrollBar*>())
            if (b->orientation() == Qt::Vertical && b->isVisible()) bar = b;
        ASSERT_NE(bar, nullptr);
        TPaintCounter barPaints;
        bar->installEventFilter(&barPaints);
        std::vector<TRect> painted;
        f.Viewer->OnPaint = [&](TObject*, TCanvas* Canvas, bool) {
            // A canvas without a clip rectangle paints everything, so it is noted as the whole
            // client area.
            painted.push_back(Canvas->ClipRect().value_or(f.Viewer->ClientRect()));
        };
        f.Viewer->Invalidate();
        f.Viewer->Update();
        // Exactly one paint: the whole area is done in one go and not in strips around the bar.
        ASSERT_EQ(painted.size(), 1u);
        EXPECT_EQ(painted[0], f.Viewer->ClientRect());
        EXPECT_EQ(barPaints.Paints, 0);
        f.Viewer->ScrollTo(40);
        PumpViewerEvents();
        // Steps and the bar's own values are the same numbers, so position 40 is value 40.
        EXPECT_EQ(bar->value(), 40);
        // The thumb has moved, so now the bar does have to paint itself. The zero before it shows
        // that the text's repaint alone did not cause this.
        EXPECT_GT(barPaints.Paints, 0);
        bar->removeEventFilter(&barPaints);
    }
}

// A right-to-left viewer has its vertical bar on the left: the client area
// starts right of it, and painting, the mouse and scrolling follow; a
// change of direction at run time moves it.
TEST(Viewer, ARightToLeftViewerHasItsScrollBarOnTheLeft) {
    TViewerFixture f;
    f.AddParagraphs(200);
    // A strong background colour lets single pixels tell the document from the bar.
    f.Viewer->SetDocColor(clYellow);
    f.Viewer->FormatDocument();
    QWidget* widget = f.Viewer->Widget();
    // The widget's width includes the bar, the viewer's ClientWidth does not; the checks below
    // rest on this difference.
    const int width = widget->width();
    TPoint down{-1, -1};
    f.Viewer->OnRVMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int X, int Y) { down = {X, Y}; };
    // The bar is looked up again at each use, so the test does not depend on the same QScrollBar
    // living through a change of direction.
    auto bar = [&]() -> QScrollBar* {
        for (QScrollBar* b : widget->findChildren<QScrollBar*>())
            if (b->orientation() == Qt::Vertical && b->isVisible()) return b;
        return nullptr;
    };
    // Right, left and right again: the bar has to move both ways on a viewer that is already
    // shown.
    for (TRVBiDiMode mode : {rvbdRightToLeft, rvbdLeftToRight, rvbdRightToLeft}) {
        const bool left = mode == rvbdRightToLeft;
        SCOPED_TRACE(left ? "right to left" : "left to right");
        f.Viewer->SetBiDiMode(mode);
        // Undoes the scroll to 40 of the round before.
        f.Viewer->ScrollTo(0);
        PumpViewerEvents();
        const int bars = GetSystemMetrics(SM_CXVSCROLL);
        ASSERT_NE(bar(), nullptr);
        EXPECT_EQ(bar()->geometry().left(), left ? 0 : width - bars);
        EXPECT_EQ(f.Viewer->ClientWidth(), width - bars);
        const int off = left ? bars : 0;
        // The offset leads from the widget's corner to the client area's corner. It is the bar's
        // width when the bar is on the left and 0 otherwise.
        EXPECT_EQ(f.Viewer->ClientOffset().X, off);
        const QPoint origin = widget->mapToGlobal(QPoint(off, 0));
        EXPECT_EQ(f.Viewer->ClientToScreen({0, 0}), (TPoint{origin.x(), origin.y()}));

        // The document is painted from the bar's edge on.
        QImage shown = widget->grab().toImage();
        // 2 pixels from the edge is inside the left margin of 5, so no letter can cover the
        // background there.
        EXPECT_EQ(shown.pixelColor(off + 2, 20), QColor(Qt::yellow));
        // The middle of the bar, counted from whichever side it stands on.
        EXPECT_NE(shown.pixelColor(left ? bars / 2 : width - bars / 2, 20), QColor(Qt::yellow)) << "the bar";

        // A click arrives in client coordinates.
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(off + 30, 20));
        PumpViewerEvents();
        EXPECT_EQ(down, (TPoint{30, 20}));

        // Scrolling moves the client area's pixels and the bar follows.
        const int top = f.TopItem();
        f.Viewer->ScrollTo(40);
        PumpViewerEvents();
        EXPECT_GT(f.TopItem(), top);
        EXPECT_EQ(bar()->value(), 40);
        // A new picture is taken after the scroll, because moving the pixels could have dragged
        // the bar's along or left a strip unpainted.
        shown = widget->grab().toImage();
        EXPECT_EQ(shown.pixelColor(off + 2, 20), QColor(Qt::yellow));
        EXPECT_NE(shown.pixelColor(left ? bars / 2 : width - bars / 2, 20), QColor(Qt::yellow));
    }
}

TEST(Viewer, AutoScrollsWhileADragLeavesTheClientArea) {
    TManualTimers clock;
    TViewerFixture f;
    f.AddParagraphs(500);
    f.Viewer->FormatDocument();
    const int h = f.Viewer->ClientHeight();
    // The press starts the scroll timer even though the mouse is still inside; the timer then
    // finds out at each tick whether to scroll.
    f.Viewer->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    ASSERT_TRUE(f.Viewer->ScrollTimerActive());
    struct TCase {
        int Y;
        int Steps;
    };
    // The further out the mouse is, the faster it goes: 30 pixels below scrolls 10 steps in a
    // tick, 5 pixels 1 step, a place inside none and a place above the top 1 step back.
    for (const TCase& c : {TCase{h + 30, 10}, {h + 5, 1}, {h / 2, 0}, {-5, -1}}) {
        // The cursor's screen position and the message's client position are set to the same
        // place, so it does not matter which of the two is asked.
        Mouse.SetCursorPos(f.Viewer->ClientToScreen({10, c.Y}));
        f.Viewer->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, c.Y));
        const int before = f.Viewer->VScrollPosition();
        clock.Advance(100);
        // The difference is compared because the rounds add up. The step back at the end has room,
        // as the first two rounds have moved the view down.
        EXPECT_EQ(f.Viewer->VScrollPosition() - before, c.Steps) << c.Y;
    }
    f.Viewer->Perform(WM_LBUTTONUP, 0, MAKELPARAM(10, -5));
    EXPECT_FALSE(f.Viewer->ScrollTimerActive());
    const int stopped = f.Viewer->VScrollPosition();
    // Time for several ticks: a timer that was still running would scroll on, since the mouse is
    // left above the client area.
    clock.Advance(500);
    EXPECT_EQ(f.Viewer->VScrollPosition(), stopped);
}

TEST(Viewer, TellsShortcuts) {
    struct TCase {
        TShiftState Shift;
        uint16_t Key;
        bool Copy, Cut, Paste;
    };
    // Both key pairs count, those with letters and the older ones with Insert and Delete.
    // Ctrl+Alt+C is refused, as Ctrl+Alt is what AltGr gives on Windows keyboards, where it types
    // characters. A letter without Ctrl is plain typing.
    const std::vector<TCase> cases = {
        {ssCtrl, 'C', true, false, false},          {ssCtrl, VK_INSERT, true, false, false},
        {ssCtrl | ssAlt, 'C', false, false, false}, {ssCtrl, 'X', false, true, false},
        {ssShift, VK_DELETE, false, true, false},   {ssCtrl, 'V', false, false, true},
        {ssShift, VK_INSERT, false, false, true},   {0, 'C', false, false, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(TCustomZoroZudo::IsCopyShortcut(c.Shift, c.Key), c.Copy) << c.Shift << " " << c.Key;
        EXPECT_EQ(TCustomZoroZudo::IsCutShortcut(c.Shift, c.Key), c.Cut) << c.Shift << " " << c.Key;
        EXPECT_EQ(TCustomZoroZudo::IsPasteShortcut(c.Shift, c.Key), c.Paste) << c.Shift << " " << c.Key;
    }
}

// "ab" and "cd" in two paragraphs.
struct TTwoLines : TViewerFixture {
    // The base has already shown the form and given the viewer its style sheet, so the items can
    // be formatted here. Both texts are added with paragraph style 0 and not -1, which makes each
    // start a paragraph.
    TTwoLines() {
        Data().AddTextItem("ab", 0, 0);
        Data().AddTextItem("cd", 0, 0);
        Viewer->FormatDocument();
    }
};

TEST(Viewer, CopiesTheSelectionWithItsShortcut) {
    // Holds the copies of this test in memory in place of the desktop's clipboard.
    TMemoryClipboard clipboard;
    TTwoLines f;
    int copies = 0;
    f.Viewer->OnCopy = [&](TObject*) { ++copies; };
    // Offsets count from 1 and stand before a character: 2 in "ab" is before b and 2 in "cd" is
    // after c, which gives "b", a line break and "c".
    f.Viewer->SetSelectionBounds(0, 2, 1, 2);
    // The shift state is global, so it goes back to 0 after the key. Alt also has to be in the
    // message's own bits, as it is with a real key.
    auto key = [&](TShiftState Shift, uint16_t Key) {
        SetShiftState(Shift);
        f.Viewer->Perform(WM_KEYDOWN, Key, (Shift & ssAlt) ? AltMask : 0);
        SetShiftState(0);
    };
    key(ssCtrl | ssAlt, 'C');
    EXPECT_EQ(copies, 0);
    key(ssCtrl, VK_INSERT);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(Clipboard()->AsText(), "b\r\nc");
    RegisterClipboardFormats();
    EXPECT_TRUE(Clipboard()->HasFormat(ClipboardFormatRTF));
}

TEST(Viewer, CopiesTheSelectionInTheNativeFormatThatReadsBack) {
    TMemoryClipboard clipboard;
    TTwoLines f;
    f.Data().AddTextItem("ef", 0, 0);
    f.Viewer->FormatDocument();
    // From before b to after e, so the middle paragraph is taken whole and the outer two in part.
    f.Viewer->SetSelectionBounds(0, 2, 2, 2);
    f.Viewer->CopySelection();
    RegisterClipboardFormats();
    ASSERT_TRUE(Clipboard()->HasFormat(ClipboardFormatRVF));
    // The block on the clipboard carries its size with it; what comes back is the document's bytes
    // without the size, or nothing if the block does not hold together.
    std::optional<TBytes> block = ReadSizedBlock(*Clipboard()->GetAsHandle(ClipboardFormatRVF));
    ASSERT_TRUE(block);
    // The reader takes the block as a document of the three selected pieces.
    TTestRVData copy(f.Style.get());
    int index = 0;
    TColor color = clNone;
    ASSERT_TRUE(RVReadRvf(std::string_view(reinterpret_cast<const char*>(block->data()), block->size()), copy,
                          index, true, nullptr, color));
    EXPECT_EQ(ItemTexts(copy), "b|cd|e");
    // The second and third pieces start paragraphs of their own, so the breaks have travelled
    // along and not just the letters.
    EXPECT_TRUE(copy.IsParaStart(1) && copy.IsParaStart(2));
    // The text formats are there beside it.
    EXPECT_EQ(Clipboard()->AsText(), "b\r\ncd\r\ne");

    // Without the option the native format stays off the clipboard.
    f.Viewer->SetOptions(f.Viewer->Options() & ~TRVOptions(rvoAutoCopyRVF));
    f.Viewer->CopySelection();
    // The first copy had put the native format there, so its absence also shows that a new copy
    // replaces the clipboard's contents.
    EXPECT_FALSE(Clipboard()->HasFormat(ClipboardFormatRVF));
    EXPECT_TRUE(Clipboard()->HasFormat(ClipboardFormatRTF));
}

TEST(Viewer, SeesTheDocumentAsCharacters) {
    TTwoLines f;
    int start = -1, end = -1;
    f.Viewer->GetSelectionPositions(start, end);
    // Without a selection both ends are the same place, here the start.
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    f.Viewer->SetSelectionBounds(1, 1, 1, 2);
    f.Viewer->GetSelectionPositions(start, end);
    // A paragraph break counts as one character: a and b take 0 and 1, the break 2, so c lies
    // between 3 and 4.
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 4);
    // An end of -1 stands for the end of the document.
    EXPECT_EQ(f.Viewer->GetTextRange(0, -1), "ab\rcd");
    char buffer[8];
    // The count leaves out the closing zero: 5 characters in a buffer of 8.
    EXPECT_EQ(f.Viewer->GetTextRange(0, -1, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "ab\rcd");
    char small[3] = {'x', 'x', 'x'};
    // Of the 3 places one goes to the closing zero, so 2 characters fit; the x's show that the
    // zero is really written.
    EXPECT_EQ(f.Viewer->GetTextRange(0, -1, small, sizeof small), 2) << "cut to the buffer";
    EXPECT_STREQ(small, "ab");
    // Without a buffer nothing is written and nothing counted, whatever size is given.
    EXPECT_EQ(f.Viewer->GetTextRange(0, -1, nullptr, 10), 0);
    f.Viewer->SetSelectionPositions(1, 4);
    int s0, o0, s1, o1;
    f.Viewer->GetSelectionBounds(s0, o0, s1, o1);
    // The way back: position 1 is after a, so offset 2 of item 0; position 4 is after c, so offset
    // 2 of item 1.
    EXPECT_EQ(std::vector<int>({s0, o0, s1, o1}), std::vector<int>({0, 2, 1, 2}));
}

TEST(Viewer, SelectsWithTheMouse) {
    TTwoLines f;
    int selects = 0;
    f.Viewer->OnSelect = [&](TObject*) { ++selects; };
    // These refer to the formatted lines themselves, so they hold as long as nothing formats the
    // document again.
    const TRVDrawLineInfo& first = *f.Data().DrawItems[0];
    const TRVDrawLineInfo& second = *f.Data().DrawItems[1];
    f.Viewer->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(first.Left, first.Top + 2));
    // 5 pixels past the end of the last line still means the end of that line, so the whole second
    // word is taken.
    f.Viewer->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(second.Left + second.Width + 5, second.Top + 2));
    f.Viewer->Perform(WM_LBUTTONUP, 0, MAKELPARAM(second.Left + second.Width + 5, second.Top + 2));
    // Press, move and release together make one event.
    EXPECT_EQ(selects, 1);
    EXPECT_TRUE(f.Viewer->SelectionExists());
    int start, end;
    f.Viewer->GetSelectionPositions(start, end);
    EXPECT_EQ(start, 0);
    // "ab", the break and "cd" are 5 characters.
    EXPECT_EQ(end, 5);
}

TEST(Viewer, AClickOnAHyperlinkFollowsIt) {
    struct TClick {
        const char* Name;
        int ItemNo, DX; // the press at DX from the item's left
        int Drag;       // the release that many pixels to the right
        bool Jumps;
    } clicks[] = {
        {"on the link", 1, 3, 0, true},
        {"on plain text", 0, 3, 0, false},
        {"a drag from the link selects instead", 1, 3, 30, false},
    };
    for (const TClick& c : clicks) {
        SCOPED_TRACE(c.Name);
        // A viewer for each case, so a selection or a pressed link does not carry over from the
        // one before.
        TViewerFixture f;
        TFontInfo* link = f.Style->TextStyles().Add();
        // The link looks like the plain text. Jump is set after Assign, which would otherwise
        // overwrite it.
        link->Assign(f.Style->TextStyles().GetItem(0));
        link->Jump = true;
        f.Data().AddTextItem("Read ", 0, 0);
        // Paragraph -1 continues the line, so the three texts are items 0 to 2 of one paragraph
        // and the link is item 1.
        f.Data().AddTextItem("more", f.Style->TextStyles().Count() - 1, -1);
        f.Data().AddTextItem(" or not", 0, -1);
        f.Viewer->FormatDocument();
        std::vector<int> jumps;
        f.Viewer->OnJump = [&](TObject*, int Id) { jumps.push_back(Id); };
        int d = 0;
        // An item can be spread over several lines; the press is aimed at its first one.
        ASSERT_TRUE(f.Data().GetItemFirstDrawItem(c.ItemNo, d));
        const TRVDrawLineInfo& at = *f.Data().DrawItems[d];
        const int x = at.Left + c.DX, y = at.Top + at.Height / 2;
        f.Viewer->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        if (c.Drag) f.Viewer->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + c.Drag, y));
        f.Viewer->Perform(WM_LBUTTONUP, 0, MAKELPARAM(x + c.Drag, y));
        // The id reported is compared with the item's own number, so a jump that came from a wrong
        // item would fail as well.
        EXPECT_EQ(jumps, c.Jumps ? std::vector<int>({f.Data().LiveItem(1).JumpID}) : std::vector<int>());
        // The drag over 30 pixels selects text and so gives up the jump; a click without a move
        // leaves no selection.
        EXPECT_EQ(f.Viewer->SelectionExists(), c.Drag != 0);
    }
}

TEST(Viewer, PlacesAShortDocumentByVAlign) {
    TTwoLines f;
    // The room left over in the window when the document is shorter than it; centring puts half of
    // it above the text, bottom alignment all of it.
    const int free = f.Viewer->ClientHeight() - f.Viewer->GetDocumentHeight();
    f.Viewer->SetVAlign(TTextLayout::tlCenter);
    EXPECT_EQ(f.Data().GetVAlignShift(), free / 2);
    f.Viewer->SetVAlign(TTextLayout::tlBottom);
    EXPECT_EQ(f.Data().GetVAlignShift(), free);
    f.AddParagraphs(500);
    f.Viewer->FormatDocument();
    // The room would be negative now, and a shift by it would push the first lines out of reach
    // above the window.
    EXPECT_EQ(f.Data().GetVAlignShift(), 0) << "a taller document is not shifted";
}

TEST(Viewer, ForwardsTheDocumentsEvents) {
    TViewerFixture f;
    f.Data().AddTextItem("link", 0, 0);
    f.Data().GetItem(0)->Hint = "tip";
    std::vector<std::string> log;
    f.Viewer->OnURLNeeded = [&](TObject* Sender, int Id, AnsiString& Url) {
        EXPECT_EQ(Sender, f.Viewer);
        Url = "http://x/" + AnsiString(std::to_string(Id));
    };
    f.Viewer->OnReadHyperlink = [&](TObject*, const AnsiString&, const AnsiString&, TRVLoadFormat,
                                    int& StyleNo, TRVTag&,
                                    AnsiString&) { log.push_back(std::to_string(StyleNo)); };
    AnsiString target, extras;
    f.Data().DoWriteHyperlink(7, &f.Data(), 0, rvsfRTF, target, extras);
    EXPECT_EQ(target, "http://x/7");
    EXPECT_EQ(extras, "\\o \"tip\"");
    // The style number goes in by reference, so a handler could change it. This one logs what it
    // gets: -4 for a bullet and -10 for a picture.
    int styleNo = rvsBullet;
    TRVTag tag;
    AnsiString name;
    f.Data().DoReadHyperlink("t", "", rvlfRTF, styleNo, tag, name);
    styleNo = rvsPicture;
    f.Data().DoReadHyperlink("t", "", rvlfRTF, styleNo, tag, name);
    EXPECT_EQ(log, std::vector<std::string>({"-4", "-10"}));
    AnsiString hint;
    f.Data().DoItemHint(&f.Data(), 0, "default", hint);
    // The item's own hint wins over the default passed in.
    EXPECT_EQ(hint, "tip");
    // -1 is no item, so there is no hint to find and the default comes back.
    f.Data().DoItemHint(&f.Data(), -1, "default", hint);
    EXPECT_EQ(hint, "default");
    bool flag = false;
    EXPECT_EQ(f.Data().DoImportPicture("a.png", 1, 1, flag), nullptr) << "no handler: nothing";
}

TEST(Viewer, ReplaysPostedEventsOnlyWhileItLives) {
    // Declared outside the inner block, so the handler's list outlives the viewer and can be read
    // after it has gone.
    std::vector<int> jumps;
    {
        TViewerFixture f;
        f.Viewer->OnJump = [&](TObject*, int Id) { jumps.push_back(Id); };
        TRVMessageData jump;
        jump.Kind = rvmkJump;
        jump.Id = 4;
        f.Viewer->PostEvent(jump);
        // PostEvent queues the event and returns; the handler runs once the event loop does.
        EXPECT_TRUE(jumps.empty()) << "replayed later";
        PumpViewerEvents();
        EXPECT_EQ(jumps, std::vector<int>({4}));
        // This one is still waiting when the block ends and the viewer is destroyed with the
        // fixture.
        f.Viewer->PostEvent(jump);
    }
    // The queue runs now. An event still bound to the viewer would reach a destroyed object or add
    // a second 4.
    PumpViewerEvents();
    EXPECT_EQ(jumps, std::vector<int>({4})) << "the control went first";
}

TEST(Viewer, TabLeavesADocumentWithoutFocusableItems) {
    TViewerFixture f;
    // A viewer that fills the form would ignore these bounds and cover the edit.
    f.Viewer->SetAlign(TAlign::alNone);
    f.Viewer->SetBounds(0, 0, 300, 300);
    auto* edit = new TEdit(&f.Form);
    edit->SetParent(&f.Form);
    edit->SetBounds(320, 10, 100, 24);
    f.Viewer->SetFocus();
    PumpViewerEvents();
    // The document is empty, so it has no link or control to stop at and the key goes on to the
    // next control.
    f.Viewer->Perform(WM_KEYDOWN, VK_TAB, 0);
    PumpViewerEvents();
    EXPECT_TRUE(edit->Focused());
}

// With the links walked by Ctrl+Tab, a plain Tab is the form's: it moves
// the focus to the next control, Shift+Tab to the previous one, whether a
// link has the focus or not; Ctrl+Tab and Ctrl+Shift+Tab walk the links.
TEST(Viewer, CtrlTabWalksTheLinksAndTabLeavesForTheNextControl) {
    TViewerFixture f;
    f.Viewer->SetAlign(TAlign::alNone);
    f.Viewer->SetBounds(0, 40, 300, 300);
    auto* before = new TEdit(&f.Form);
    before->SetParent(&f.Form);
    before->SetBounds(0, 10, 100, 24);
    // The fixture made its viewer first, so this edit has to be put in front of it in the tab
    // order.
    before->SetTabOrder(0);
    auto* after = new TEdit(&f.Form);
    after->SetParent(&f.Form);
    after->SetBounds(320, 10, 100, 24);
    TFontInfo* link = f.Style->TextStyles().Add();
    link->Assign(f.Style->TextStyles().GetItem(0));
    link->Jump = true;
    const int linkStyle = f.Style->TextStyles().Count() - 1;
    f.Data().AddTextItem("Read ", 0, 0);
    // The links are items 1 and 3, the numbers the steps below expect to have the focus.
    f.Data().AddTextItem("this", linkStyle, -1);
    f.Data().AddTextItem(" or ", 0, -1);
    f.Data().AddTextItem("that", linkStyle, -1);
    f.Viewer->SetTabNavigation(rvtnCtrlTab);
    f.Viewer->FormatDocument();
    // Puts the focused widget into words, so that a failed step tells where the focus went.
    auto name = [&](QWidget* W) -> std::string {
        return W == f.Viewer->Widget() ? "viewer"
               : W == before->Widget() ? "before"
               : W == after->Widget()  ? "after"
                                       : "other";
    };
    struct TStep {
        const char* Name;
        Qt::KeyboardModifiers Modifiers;
        const char* Focused;
        int Item; // the focused item while the viewer has the focus
    };
    // The key goes to whichever widget has the focus, as a real one does, so the form's own
    // handling of Tab takes part. That would be missed by performing the message on the viewer.
    auto press = [&](const TStep& Step) {
        SCOPED_TRACE(Step.Name);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Step.Modifiers);
        PumpViewerEvents();
        EXPECT_EQ(name(QApplication::focusWidget()), Step.Focused);
        // The focused item counts while the viewer has the focus; for the edits the steps give -1
        // and it is not compared.
        if (std::string(Step.Focused) == "viewer") {
            EXPECT_EQ(f.Data().FocusedItemNo, Step.Item);
        }
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    f.Viewer->SetFocus();
    PumpViewerEvents();
    // Getting the focus may already have moved it to a link, so it is taken away to start the
    // first step with none.
    f.Data().Deselect(nullptr, false);
    ASSERT_EQ(name(QApplication::focusWidget()), "viewer");
    // Each step starts where the one before ended, so the order matters. Entering forwards stops
    // at the first link, entering backwards at the last, and Ctrl+Tab past the last link leaves
    // like a plain Tab.
    const TStep steps[] = {
        {"Tab with no link focused", Qt::NoModifier, "after", -1},
        {"Shift+Tab back, into the last link", shift, "viewer", 3},
        {"Ctrl+Shift+Tab to the first link", ctrl | shift, "viewer", 1},
        {"Ctrl+Tab to the second link", ctrl, "viewer", 3},
        {"Tab from a focused link", Qt::NoModifier, "after", -1},
        {"Shift+Tab back, into the last link again", shift, "viewer", 3},
        {"Shift+Tab from a focused link", shift, "before", -1},
        {"Tab back, into the first link", Qt::NoModifier, "viewer", 1},
        {"Ctrl+Tab to the second link again", ctrl, "viewer", 3},
        {"Ctrl+Tab past the last link", ctrl, "after", -1},
    };
    for (const TStep& step : steps)
        press(step);
}

// The selection shows in the focused colour only while the viewer has the
// focus; with the focus elsewhere it takes the inactive one.
TEST(Viewer, TheSelectionTakesTheInactiveColourWithoutTheFocus) {
    TViewerFixture f;
    f.Viewer->SetAlign(TAlign::alNone);
    f.Viewer->SetBounds(0, 0, 300, 300);
    auto* edit = new TEdit(&f.Form);
    edit->SetParent(&f.Form);
    edit->SetBounds(320, 10, 100, 24);
    // Two colours that nothing else in the document uses, so their pixels can come from the
    // selection alone.
    f.Style->SelColor = clRed;
    f.Style->InactiveSelColor = clLime;
    f.Data().AddTextItem("Selected text", 0, 0);
    f.Viewer->FormatDocument();
    f.Viewer->SelectAll();
    for (bool focused : {true, false}) {
        SCOPED_TRACE(focused);
        if (focused)
            f.Viewer->SetFocus();
        else
            edit->SetFocus();
        PumpViewerEvents();
        // If the focus did not arrive, the colours below would be judged for the wrong state.
        ASSERT_EQ(f.Viewer->Focused(), focused);
        TBitmap picture(f.Viewer->Width(), f.Viewer->Height());
        f.Viewer->PaintTo(picture.Canvas(), 0, 0);
        int red = 0, lime = 0;
        // The one line of text lies in this strip near the top left corner; a comparison adds 1
        // for each pixel that matches.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x) {
                red += picture.Pixel(x, y) == clRed;
                lime += picture.Pixel(x, y) == clLime;
            }
        // Both counts are checked each time, so a selection drawn partly in either colour fails.
        EXPECT_EQ(red > 0, focused) << red;
        EXPECT_EQ(lime > 0, !focused) << lime;
    }
}

// The cursors style sheets name by number: the hand over hyperlinks (101)
// and the flipped arrow of the line-selection margin (106); unregistered,
// both would show the arrow.
TEST(Viewer, RegistersTheCursorsStyleSheetsName) {
    // Not used further; it is made for what its construction does.
    TZoroZudo viewer(nullptr);
    TRVStyle style(nullptr);
    EXPECT_EQ(style.JumpCursor, 101);
    EXPECT_EQ(style.LineSelectCursor, 106);
    EXPECT_EQ(Screen->Cursors(style.JumpCursor), StandardCursor(crHandPoint));
    // There is no standard cursor to compare the flipped arrow with, so it is told by what it must
    // not be: the default and the plain arrow.
    HCURSOR flip = Screen->Cursors(style.LineSelectCursor);
    EXPECT_NE(flip, StandardCursor(crDefault));
    EXPECT_NE(flip, StandardCursor(crArrow));
}

TEST(Viewer, PaintsAMessageWithoutAStyleSheet) {
    TViewerFixture f;
    // The style sheet is destroyed while the viewer still uses it, so the viewer has to let go of
    // its pointer before the painting below.
    f.Style.reset();
    EXPECT_EQ(f.Viewer->Style(), nullptr) << "the style sheet's end is noticed";
    TBitmap picture(f.Viewer->Width(), f.Viewer->Height());
    f.Viewer->PaintTo(picture.Canvas(), 0, 0);
    // The text is drawn in the window text colour somewhere near the top.
    bool dark = false;
    // Both loops stop at the first black pixel, as the place and the shape of the letters depend
    // on the font.
    for (int y = 0; y < 30 && !dark; ++y)
        for (int x = 0; x < 200 && !dark; ++x)
            dark = picture.Pixel(x, y) == 0;
    EXPECT_TRUE(dark);
}

// A print preview's page breaks go with the document they were computed
// for, and a selection that goes is reported.
TEST(Viewer, ClearingDropsPageBreaksAndTellsOfALostSelection) {
    TTwoLines f;
    int selects = 0;
    f.Viewer->OnSelect = [&](TObject*) { ++selects; };
    // Builds the list by hand with one break before item 1, as no preview is computed here.
    auto addBreak = [&] {
        f.Data().SoftPageBreaks = std::make_unique<TRVSoftPageBreakList>();
        auto* brk = new TRVSoftPageBreakInfo;
        brk->ItemNo = 1;
        f.Data().SoftPageBreaks->Add(brk);
    };
    addBreak();
    f.Viewer->SetSelectionBounds(0, 1, 1, 2);
    // Setting the selection has raised the event as well, so the count starts again for the
    // clearing.
    selects = 0;
    f.Viewer->ClearDocument();
    EXPECT_EQ(f.Data().SoftPageBreaks, nullptr);
    EXPECT_EQ(selects, 1);
    f.Data().AddTextItem("ef", 0, 0);
    f.Viewer->FormatDocument();
    f.Viewer->ClearDocument();
    EXPECT_EQ(selects, 1) << "no selection, no event";

    addBreak();
    // The answer tells whether there was a list to drop, and needs no items: the document is empty
    // by now.
    EXPECT_TRUE(f.Data().ClearSoftPageBreaks());
    EXPECT_FALSE(f.Data().ClearSoftPageBreaks()) << "none left";
    addBreak();
    // With this bit set the breaks must stay as they are, and the answer is the same as when there
    // are none.
    f.Data().StateBits |= rvdsItemsMovedOut;
    EXPECT_FALSE(f.Data().ClearSoftPageBreaks()) << "the items are another document's";
    f.Data().StateBits &= ~TRVDataStates(rvdsItemsMovedOut);
    // The list refused before is still there; with the bit gone the control's own call drops it.
    f.Viewer->ClearSoftPageBreaks();
    EXPECT_EQ(f.Data().SoftPageBreaks, nullptr);
}

// 300 lines; checkpoints "a" at item 60 and "b" at item 180 raise the
// event, "quiet" at item 120 does not, and "end" follows the last item.
struct TCheckpointFixture : TViewerFixture {
    std::vector<std::string> Log;
    explicit TCheckpointFixture(TCPEventKind Kind) {
        // A checkpoint belongs to the item added after it, so each goes in just before its text.
        // "end" has no item after it and stands at the end of the document.
        for (int i = 0; i < 300; ++i) {
            if (i == 60) Data().AddCheckpoint("a", true, {});
            if (i == 120) Data().AddCheckpoint("quiet", false, {});
            if (i == 180) Data().AddCheckpoint("b", true, {});
            Data().AddTextItem("Line " + AnsiString(std::to_string(i)), 0, 0);
        }
        Data().AddCheckpoint("end", true, {});
        // Kind and handler are set before formatting, so a report made while formatting would be
        // in the log too.
        Viewer->SetCPEventKind(Kind);
        Viewer->OnCheckpointVisible = [this](TObject*, TCheckpointData Cp) {
            // The event comes without data when no checkpoint is in view any longer; the log
            // writes this as "nil".
            Log.push_back(Cp ? std::string(Cp->Name) : "nil");
        };
        Viewer->FormatDocument();
    }
    // Scrolls so that item ItemNo's line is Below pixels under the view's top.
    void ShowItem(int ItemNo, int Below) {
        int d = 0;
        ASSERT_TRUE(Data().GetItemFirstDrawItem(ItemNo, d));
        // The division rounds the position down, so the line ends up less than a step lower than
        // asked for. Taking Below from its top moves the view up.
        Viewer->ScrollTo((Data().DrawItems[d]->Top - Below) / Viewer->VSmallStep());
    }
};

TEST(Viewer, TellsWhichCheckpointTheViewShows) {
    struct TStep {
        const char* Name;
        int ItemNo, Below; // -1: the end of the document
        std::vector<std::string> WhenVisible, AsSectionStart;
    };
    // The steps build on each other, since a report is made when the answer changes. When visible,
    // a checkpoint leaving the view is told as nil. As a section start it goes on counting below
    // itself, so item 100 changes nothing after "a", but gives "a" again when coming back from the
    // end.
    const TStep steps[] = {
        {"a below the view", 10, 0, {}, {}},
        {"a shows", 55, 0, {"a"}, {"a"}},
        {"a still shows", 57, 0, {}, {}},
        {"between a and b", 100, 0, {"nil"}, {}},
        {"a quiet checkpoint is passed over", 120, 0, {}, {}},
        {"b shows", 178, 0, {"b"}, {"b"}},
        {"the end shows", -1, 0, {"end"}, {"end"}},
        {"the end again", -1, 0, {}, {}},
        {"back between a and b", 100, 0, {"nil"}, {"a"}},
        {"back to the top", 0, 0, {}, {}},
    };
    for (TCPEventKind kind : {cpeWhenVisible, cpeAsSectionStart}) {
        // A new viewer for each kind, so the last checkpoint reported does not carry over.
        TCheckpointFixture f(kind);
        EXPECT_TRUE(f.Log.empty()) << "formatting at the top shows none";
        for (const TStep& s : steps) {
            SCOPED_TRACE(std::string(s.Name) + (kind == cpeWhenVisible ? " (when visible)" : " (sections)"));
            // Empties the log so that it holds the reports of this step alone; a repeated report
            // would show as an extra entry.
            f.Log.clear();
            if (s.ItemNo < 0)
                f.Viewer->Perform(WM_KEYDOWN, VK_END, 0);
            else
                f.ShowItem(s.ItemNo, s.Below);
            EXPECT_EQ(f.Log, kind == cpeWhenVisible ? s.WhenVisible : s.AsSectionStart);
        }
    }
    // No event kind, no reports.
    TCheckpointFixture none(cpeNone);
    none.ShowItem(55, 0);
    EXPECT_TRUE(none.Log.empty());
}

// A picture selected alone goes to the clipboard as a bitmap; the copy
// event comes before the formats so that its handler may add its own.
TEST(Viewer, CopiesASelectedPictureAfterTellingOfTheCopy) {
    TMemoryClipboard clipboard;
    TViewerFixture f;
    f.Data().AddTextItem("a", 0, 0);
    auto picture =
        std::make_unique<TRVGraphicItemInfo>(&f.Data(), std::make_unique<TRVBitmapImage>(5, 4), vaBaseline);
    // -1 keeps the picture in the paragraph of the text before it.
    picture->ParaNo = -1;
    f.Data().AddItem("", std::move(picture));
    f.Viewer->FormatDocument();
    const TClipFormat own = RegisterClipboardFormat("Own Format");
    std::vector<std::size_t> seen;
    // The handler adds a format of its own while the copy is under way. It must survive the copy,
    // so the clipboard is emptied before the event and not after it.
    f.Viewer->OnCopy = [&](TObject*) {
        seen.push_back(Clipboard()->Formats().size());
        Clipboard()->SetBlock(own, TBytes{1, 2});
    };
    // Offset 2 of "a" is after its only letter and offset 1 of a picture is behind it, so exactly
    // the picture is selected.
    f.Viewer->SetSelectionBounds(0, 2, 1, 1);
    f.Viewer->CopySelection();
    EXPECT_EQ(seen, std::vector<std::size_t>({0})) << "nothing of this copy is there yet";
    EXPECT_TRUE(Clipboard()->HasFormat(own));
    HGLOBAL dib = Clipboard()->GetAsHandle(CF_BITMAP);
    ASSERT_TRUE(dib);
    // The bitmap is read back from its bytes, so width and height show that the picture itself was
    // copied, not just a format announced.
    std::unique_ptr<TRVBitmapImage> copy = RVReadDib(dib->data(), dib->size());
    EXPECT_EQ(copy->Width(), 5);
    EXPECT_EQ(copy->Height(), 4);

    // Only a handler: copying is on, though no format is.
    f.Viewer->SetOptions(f.Viewer->Options() &
                         ~TRVOptions(rvoAutoCopyText | rvoAutoCopyUnicodeText | rvoAutoCopyRVF |
                                     rvoAutoCopyRTF | rvoAutoCopyImage));
    // The answer says whether there was anything to do. With every format off the handler alone
    // makes it true, and without the handler it is false.
    EXPECT_TRUE(f.Data().CopyToClipboard(clNone, nullptr));
    f.Viewer->OnCopy = nullptr;
    EXPECT_FALSE(f.Data().CopyToClipboard(clNone, nullptr));
}

// The picture of a selection that is exactly one picture, as the data
// counts it, and an item's extra properties, asked of the control.
TEST(Viewer, AnswersForItsItemsAndItsSelectedPicture) {
    TViewerFixture f;
    f.Data().AddTextItem("ab", 0, 0);
    auto picture =
        std::make_unique<TRVGraphicItemInfo>(&f.Data(), std::make_unique<TRVBitmapImage>(5, 4), vaBaseline);
    picture->ParaNo = -1;
    f.Data().AddItem("", std::move(picture));
    f.Data().AddTextItem("cd", 0, -1);
    f.Viewer->FormatDocument();
    struct TCase {
        const char* Name;
        int StartItem, StartOffs, EndItem, EndOffs;
        bool Picture;
    };
    // Text offsets run from 1 to length + 1, so 3 is the end of "ab"; a picture has 0 before it
    // and 1 behind it. An end that merely touches a neighbouring text adds no letter, so the
    // picture still counts as alone.
    const TCase cases[] = {
        {"the picture alone", 1, 0, 1, 1, true},
        {"from the end of the text before", 0, 3, 1, 1, true},
        {"to the start of the text after", 1, 0, 2, 1, true},
        {"between both texts", 0, 3, 2, 1, true},
        {"with a letter before", 0, 2, 1, 1, false},
        {"nothing selected", 1, 0, 1, 0, false},
        {"text only", 0, 1, 0, 3, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        f.Viewer->SetSelectionBounds(c.StartItem, c.StartOffs, c.EndItem, c.EndOffs);
        // Null stands for every selection that is not exactly one picture, the empty one included.
        const TRVGraphic* image = f.Viewer->GetSelectedImage();
        EXPECT_EQ(image != nullptr, c.Picture);
        if (image) {
            EXPECT_EQ(image->Width(), 5);
        }
    }

    // Set through the data and read through the control, so both have to reach the same item.
    ASSERT_TRUE(f.Data().SetItemExtraIntProperty(1, rvepWidth, 12));
    int width = 0;
    EXPECT_TRUE(f.Viewer->GetItemExtraIntProperty(1, rvepWidth, width));
    EXPECT_EQ(width, 12);
    EXPECT_FALSE(f.Viewer->GetItemExtraIntProperty(0, rvepWidth, width)) << "text has no width of its own";
    ASSERT_TRUE(f.Data().SetItemExtraStrProperty(1, rvespHint, "a hint"));
    AnsiString hint;
    EXPECT_TRUE(f.Viewer->GetItemExtraStrProperty(1, rvespHint, hint));
    EXPECT_EQ(hint, "a hint");
    // A text item has no picture file, so the question is answered with false and not with an
    // empty name.
    EXPECT_FALSE(f.Viewer->GetItemExtraStrProperty(0, rvespFileName, hint));
}

// The page setup is made on first read and copied in when set; nil frees
// it. The RTF options set on the document reach the control that keeps
// them.
TEST(Viewer, KeepsItsPageSetupAndRtfOptions) {
    TViewerFixture f;
    // Asked before the first read, since the read on the next line makes the page setup.
    EXPECT_FALSE(f.Viewer->HasDocParameters());
    EXPECT_EQ(f.Viewer->DocParameters()->ZoomPercent, 100);
    EXPECT_TRUE(f.Viewer->HasDocParameters());
    // A local object that goes at the end of the test; the viewer must not keep its address.
    TRVDocParameters wide;
    wide.Orientation = poLandscape;
    wide.LeftMargin = 2;
    f.Viewer->SetDocParameters(&wide);
    EXPECT_EQ(f.Viewer->DocParameters()->Orientation, poLandscape);
    EXPECT_EQ(f.Viewer->DocParameters()->LeftMargin, 2);
    EXPECT_NE(f.Viewer->DocParameters(), &wide) << "a copy is kept";
    // Data and control give out the same object, so a change through one is seen by the other.
    EXPECT_EQ(f.Data().GetDocParameters(false), f.Viewer->DocParameters());
    f.Viewer->SetDocParameters(nullptr);
    EXPECT_FALSE(f.Viewer->HasDocParameters());

    f.Data().SetRTFOptions(rvrtfSaveDocParameters);
    // The data passes its options to the control, so there is one set of them and both ways of
    // setting agree.
    EXPECT_EQ(f.Viewer->RTFOptions(), rvrtfSaveDocParameters);
    f.Viewer->SetRTFOptions(RVDefaultRTFOptions);
    EXPECT_EQ(f.Data().GetRTFOptions(), RVDefaultRTFOptions);
}

// Whoever listens to the document's repaints hears the rectangles the
// document invalidates and the control's own Invalidate and Update.
TEST(Viewer, TellsItsRepaintListener) {
    TViewerFixture f;
    f.AddParagraphs(2);
    f.Viewer->FormatDocument();
    std::vector<std::string> log;
    // R is null when the whole control is meant and holds the rectangle otherwise. In the log,
    // kind 0 is an invalidation and kind 1 an update.
    f.Data().RepaintRectHook = [&](TObject* Sender, int Kind, const TRect* R) {
        std::string line = (Sender == f.Viewer ? "viewer " : "other ") + std::to_string(Kind);
        if (R) line += " " + std::to_string(R->Left) + "," + std::to_string(R->Top);
        log.push_back(line);
    };
    f.Viewer->Invalidate();
    f.Viewer->Update();
    const TRVDrawLineInfo& second = *f.Data().DrawItems[1];
    f.Data().InvalidateDrawItem(1, 0);
    EXPECT_EQ(log, std::vector<std::string>(
                       {"viewer 0", "viewer 1",
                        "viewer 0 " + std::to_string(second.Left) + "," + std::to_string(second.Top)}));
    // Without a listener the viewer must go on as before; the log stays at its three entries.
    f.Data().RepaintRectHook = nullptr;
    f.Viewer->Invalidate();
    EXPECT_EQ(log.size(), 3u);
}

// Tab comes back to the viewer before each of its embedded controls and
// after the last; without Tab navigation the toolkit's order stands.
TEST(Viewer, ComesBackInTheTabOrderBetweenItsControls) {
    TViewerFixture f;
    f.Viewer->SetAlign(TAlign::alNone);
    f.Viewer->SetBounds(0, 0, 300, 300);
    auto* before = new TEdit(&f.Form);
    before->SetParent(&f.Form);
    before->SetTabOrder(0);
    auto* first = new TEdit(&f.Form);
    first->SetParent(f.Viewer);
    auto* second = new TEdit(&f.Form);
    second->SetParent(f.Viewer);
    auto* after = new TEdit(&f.Form);
    after->SetParent(&f.Form);
    // One letter for each place in the order: V for the viewer, b and a for the edits around it, 1
    // and 2 for those inside it.
    auto names = [&] {
        std::string out;
        for (TWinControl* c : f.Form.TabOrderList())
            out += c == f.Viewer ? "V" : c == before ? "b" : c == first ? "1" : c == second ? "2" : "a";
        return out;
    };
    // The first V is the viewer's own place. Then it comes once more before each of its controls
    // and once after the last: V1, V2, V.
    EXPECT_EQ(names(), "bVV1V2Va");
    f.Viewer->SetTabNavigation(rvtnNone);
    // Now the viewer has a single place, followed by its controls.
    EXPECT_EQ(names(), "bV12a");
    f.Viewer->SetTabNavigation(rvtnTab);
    std::vector<TWinControl*> own = f.Viewer->TabOrderList();
    // The viewer's own place is the form's to give, so it is not at the front here.
    EXPECT_EQ(own, std::vector<TWinControl*>({first, f.Viewer, second, f.Viewer}))
        << "asked of the viewer alone, its children";
}

// Selections set from outside follow the document data's rules: offsets
// are kept within their items, and the change is reported.
TEST(Viewer, SelectionsSetFromOutsideFollowTheDocumentsRules) {
    TTwoLines f;
    int selects = 0;
    f.Viewer->OnSelect = [&](TObject*) { ++selects; };
    f.Viewer->SetSelectionBounds(0, 99, 1, 2);
    int s0, o0, s1, o1;
    f.Viewer->GetSelectionBounds(s0, o0, s1, o1);
    // "ab" has the offsets 1 to 3, so 99 becomes 3, the place after b.
    EXPECT_EQ(std::vector<int>({s0, o0, s1, o1}), std::vector<int>({0, 3, 1, 2}));
    EXPECT_EQ(selects, 1);
    f.Viewer->SelectAll();
    // SelectAll reports as well, although the second end does not change much: the selection now
    // starts at the first letter.
    EXPECT_EQ(selects, 2);
    int start, end;
    f.Viewer->GetSelectionPositions(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
}

// The native format keeps the document with the control's layout and
// colour; loading takes them back without formatting.
TEST(Viewer, KeepsItsLayoutInTheNativeFormat) {
    TViewerFixture from;
    from.AddParagraphs(2);
    // The layout goes into the file when this option is set; it is taken away further down for the
    // opposite case.
    from.Viewer->Settings().RVFOptions |= rvfoSaveLayout;
    from.Viewer->SetLeftMargin(7);
    from.Viewer->SetRightMargin(8);
    from.Viewer->SetTopMargin(9);
    from.Viewer->SetBottomMargin(10);
    from.Viewer->Settings().MinTextWidth = 50;
    from.Viewer->Settings().MaxTextWidth = 400;
    from.Viewer->SetDocColor(clYellow);
    // Set in the settings directly, which does not format the document as SetBiDiMode does.
    from.Viewer->Settings().BiDiMode = rvbdRightToLeft;
    TRVMemoryStream stream;
    ASSERT_TRUE(from.Viewer->SaveRvf(stream, false));

    TViewerFixture to;
    // Reading has options of its own, so the receiving viewer has to ask for the layout and the
    // background.
    to.Viewer->Settings().RVFOptions |= rvfoLoadLayout | rvfoLoadBack;
    to.Viewer->SetDocColor(clAqua);
    int selects = 0;
    to.Viewer->OnSelect = [&](TObject*) { ++selects; };
    // Saving leaves the position at the end, so reading has to start again at 0.
    stream.SetPosition(0);
    ASSERT_TRUE(to.Viewer->LoadRvf(stream));
    EXPECT_EQ(to.Viewer->GetItemCount(), 2);
    std::unique_ptr<TRVLayoutInfo> layout = to.Viewer->CreateLayoutInfo();
    EXPECT_EQ(std::vector<int>({layout->LeftMargin, layout->RightMargin, layout->TopMargin,
                                layout->BottomMargin, layout->MinTextWidth, layout->MaxTextWidth}),
              std::vector<int>({7, 8, 9, 10, 50, 400}));
    EXPECT_EQ(to.Viewer->BiDiMode(), rvbdRightToLeft);
    EXPECT_EQ(to.Viewer->DocColor(), clAqua) << "a file without a colour keeps the control's";
    // The items are there but have no lines yet, so the caller can change more before it formats
    // once.
    EXPECT_EQ(to.Data().DrawItems.Count(), 0) << "the caller formats";

    // Without the layout in the file the control keeps its own.
    TViewerFixture plain;
    TRVMemoryStream bare;
    // The document is empty: the save may succeed or refuse, as long as a refusal has written
    // nothing.
    ASSERT_TRUE(plain.Viewer->SaveRvf(bare, false) || bare.Size() == 0);
    // The margins of the saving viewer are still 7 to 10, so the default of 5 found after loading
    // shows that they stayed out of the file.
    from.Viewer->Settings().RVFOptions &= ~TRVFOptions(rvfoSaveLayout);
    TRVMemoryStream noLayout;
    ASSERT_TRUE(from.Viewer->SaveRvf(noLayout, false));
    noLayout.SetPosition(0);
    ASSERT_TRUE(plain.Viewer->LoadRvf(noLayout));
    EXPECT_EQ(plain.Viewer->LeftMargin(), 5);

    // A changed direction formats again and drops the selection.
    to.Viewer->FormatDocument();
    to.Viewer->SetSelectionBounds(0, 1, 1, 2);
    to.Viewer->SetBiDiMode(rvbdLeftToRight);
    EXPECT_FALSE(to.Viewer->SelectionExists());
    EXPECT_GT(to.Data().DrawItems.Count(), 0);

    TTempFolder temp;
    EXPECT_TRUE(from.Viewer->SaveRvfFile(temp.Path() + "a.rvf", false));
    EXPECT_FALSE(from.Viewer->SaveRvfFile(temp.Path() + "missing/a.rvf", false));
}

// The background picture, its placement and the document's colour travel
// with the document in a stream and in a file, and come back only when the
// reading control asks for them.
TEST(Viewer, KeepsItsBackgroundInTheNativeFormat) {
    struct TCase {
        const char* Name;
        bool ToFile;
        bool LoadBack;
    };
    const TCase cases[] = {{"stream", false, true}, {"file", true, true}, {"not asked for", false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TViewerFixture from;
        from.AddParagraphs(2);
        from.Viewer->Settings().RVFOptions |= rvfoSaveBack;
        TRVBitmapImage picture(6, 4);
        // One pixel in another colour shows after reading that the picture's contents came back,
        // not only its size.
        picture.SetPixel(1, 1, clRed);
        from.Viewer->SetBackgroundBitmap(&picture);
        from.Viewer->SetBackgroundStyle(bsTiled);
        from.Viewer->SetDocColor(clYellow);
        TRVMemoryStream stream;
        // The file's bytes are put into the stream, so both ways are read back by the same code
        // below. The temporary folder can go at the end of this block because the bytes are in
        // memory by then.
        if (c.ToFile) {
            TTempFolder temp;
            ASSERT_TRUE(from.Viewer->SaveRvfFile(temp.Path() + "back.rvf", false));
            const std::string bytes = ReadFileBytes(temp.Path() + "back.rvf");
            stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
        } else {
            ASSERT_TRUE(from.Viewer->SaveRvf(stream, false));
        }

        TViewerFixture to;
        if (c.LoadBack) to.Viewer->Settings().RVFOptions |= rvfoLoadBack;
        // A colour other than the saved one, so it can be told whether the file's colour was
        // taken.
        to.Viewer->SetDocColor(clAqua);
        stream.SetPosition(0);
        ASSERT_TRUE(to.Viewer->LoadRvf(stream));
        EXPECT_EQ(to.Viewer->GetItemCount(), 2);
        // The file holds the background, but this viewer did not ask for it, so it keeps its own
        // colour and no picture while the text is still read.
        if (!c.LoadBack) {
            EXPECT_EQ(to.Viewer->BackgroundStyle(), bsNoBitmap);
            EXPECT_EQ(to.Viewer->DocColor(), clAqua);
            continue;
        }
        EXPECT_EQ(to.Viewer->BackgroundStyle(), bsTiled);
        EXPECT_EQ(to.Viewer->DocColor(), clYellow);
        const auto* back = dynamic_cast<const TRVBitmapImage*>(to.Viewer->BackgroundBitmap());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Width(), 6);
        EXPECT_EQ(back->Height(), 4);
        EXPECT_EQ(back->Pixel(1, 1), clRed);
        // Tiles stand still in the window, so scrolled pixels cannot be moved along with the text
        // and the area has to be drawn anew.
        EXPECT_TRUE(to.Viewer->RedrawOnScroll) << "the tiles stay while the text scrolls";
    }
}

TEST(Viewer, WritesPicturesForHtmlAsItsSettingsSay) {
    TViewerFixture f;
    TTempFolder temp;
    TRVBitmapImage picture(3, 2);
    f.Viewer->HtmlImagePrefix = "img";
    // The name is the prefix, the counter and the extension. The counter goes up before it is
    // used, so the first picture is number 1.
    EXPECT_EQ(f.Viewer->SaveImageForHtml(rvsfHTML, temp.Path(), picture), "img1.jpg");
    EXPECT_EQ(f.Viewer->HtmlImageCounter, 1);
    EXPECT_TRUE(FileExists(temp.Path() + "img1.jpg"));
    // An existing file is passed over unless it may be replaced.
    f.Viewer->HtmlImageCounter = 0;
    // From 0 the counter gives img1.jpg again, which exists by now, so it goes on to 2.
    EXPECT_EQ(f.Viewer->SaveImageForHtml(rvsfHTML, temp.Path(), picture), "img2.jpg");
    f.Viewer->HtmlImageCounter = 0;
    // With this option the existing file is written over, so the first number is used again.
    f.Viewer->HtmlImageOptions = 1;
    EXPECT_EQ(f.Viewer->SaveImageForHtml(rvsfHTML, temp.Path(), picture), "img1.jpg");

    // The application's handler may write the picture itself.
    f.Viewer->OnSaveImage2 = [](TObject*, const TRVGraphic&, TRVSaveFormat, const AnsiString&,
                                const AnsiString&, int&, AnsiString& Location, bool& DoDefault) {
        Location = "mine.png";
        // Turns off the viewer's own writing; the location set by the handler is then the answer.
        DoDefault = false;
    };
    int counter = 0;
    EXPECT_EQ(f.Data().SaveImage(rvsfHTML, temp.Path(), "x", counter, false, clNone, picture), "mine.png");
    // No file name was needed, so no number was used up.
    EXPECT_EQ(counter, 0);
    std::vector<std::string> log;
    f.Viewer->OnSaveHTMLExtra = [&](TObject*, TRVHTMLSaveArea Area, bool, AnsiString&) {
        log.push_back("extra " + std::to_string(int(Area)));
    };
    f.Viewer->OnParagraphHtmlCode = [&](TObject*, TCustomRVData*, int ItemNo, bool, bool Opening,
                                        AnsiString&) {
        log.push_back("para " + std::to_string(ItemNo) + (Opening ? " open" : " close"));
    };
    f.Viewer->OnHTMLSaveImage = [&](TObject*, TCustomRVData*, int ItemNo, const AnsiString&, TColor,
                                    AnsiString&, bool&) { log.push_back("image " + std::to_string(ItemNo)); };
    AnsiString code, location;
    bool doDefault = true;
    f.Data().DoSaveHTMLExtra(rv_thms_Head, false, code);
    f.Data().DoParagraphHtmlCode(&f.Data(), 3, false, true, code);
    f.Data().DoHTMLSaveImage(&f.Data(), -1, "", clNone, location, doDefault);
    // The order of the entries is the order of the calls, and the item numbers, -1 included,
    // arrive as they were given.
    EXPECT_EQ(log, std::vector<std::string>({"extra 0", "para 3 open", "image -1"}));
}

TEST(Viewer, TakesAnotherViewersHandlers) {
    TViewerFixture main, other;
    std::vector<std::string> log;
    main.Viewer->OnRVFPictureNeeded = [&](TObject* Sender, const AnsiString& Name, const TRVTag&,
                                          std::unique_ptr<TRVGraphic>& Graphic) {
        log.push_back((Sender == other.Viewer ? "other picture " : "main picture ") + Name);
        Graphic = std::make_unique<TRVBitmapImage>(2, 2);
    };
    // The hook belongs to the document data and not to the control, yet it is taken over as well.
    // Updates alone are logged, as invalidations can come from many places.
    main.Data().RepaintRectHook = [&](TObject*, int Kind, const TRect*) {
        if (Kind == 1) log.push_back("repaint 1");
    };
    main.Viewer->OnJump = [&](TObject* Sender, int Id) {
        log.push_back((Sender == other.Viewer ? "other jump " : "main jump ") + std::to_string(Id));
    };
    main.Viewer->OnClick = [&](TObject*) { log.push_back("click"); };
    main.Viewer->OnCheckpointVisible = [&](TObject*, TCheckpointData) { log.push_back("checkpoint"); };
    // After this the handlers run for the other viewer and get it as Sender, which the log's first
    // word tells.
    other.Viewer->CopyEventHandlers(*main.Viewer);
    other.Data().DoJump(3);
    TRVMessageData click;
    click.Kind = rvmkClick;
    other.Viewer->PostEvent(click);
    // The posted click is replayed here, so it stands between the jump and the picture in the log.
    PumpViewerEvents();
    // Its handler was not taken over, so this call leaves no entry.
    other.Data().DoCheckpointVisible(nullptr);
    EXPECT_NE(other.Data().DoRVFPictureNeeded("logo", TRVTag()), nullptr);
    other.Viewer->Update();
    EXPECT_EQ(log, std::vector<std::string>({"other jump 3", "click", "other picture logo", "repaint 1"}))
        << "the checkpoint event stays";
}

// A hyperlink lit under the mouse goes dark when the mouse leaves the
// viewer, and the control is told.
TEST(Viewer, AHoveredLinkGoesDarkWhenTheMouseLeaves) {
    TViewerFixture f;
    TFontInfo* link = f.Style->TextStyles().Add();
    link->Assign(f.Style->TextStyles().GetItem(0));
    link->Jump = true;
    f.Data().AddTextItem("link", f.Style->TextStyles().Count() - 1, 0);
    f.Viewer->FormatDocument();
    std::vector<int> moves;
    f.Viewer->OnRVMouseMove = [&](TObject*, int Id) { moves.push_back(Id); };
    const TRVDrawLineInfo& d = *f.Data().DrawItems[0];
    f.Viewer->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(d.Left + 2, d.Top + 2));
    ASSERT_EQ(moves.size(), 1u);
    // Over a link the event carries the link's id, which is not negative; -1 below means no link.
    EXPECT_GE(moves[0], 0);
    f.Viewer->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(moves.back(), -1);
    EXPECT_EQ(f.Data().HoverJumpData, nullptr);
    // The link is dark already, so a second leaving must not report again.
    f.Viewer->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(moves.size(), 2u) << "nothing lit, nothing to tell";
}

// The focus coming back from a control moves the item focus only when
// that control is on the viewer's form.
TEST(Viewer, FocusFromAnotherFormMovesNoItemFocus) {
    TViewerFixture f;
    TFontInfo* link = f.Style->TextStyles().Add();
    link->Assign(f.Style->TextStyles().GetItem(0));
    link->Jump = true;
    f.Data().AddTextItem("link", f.Style->TextStyles().Count() - 1, 0);
    f.Viewer->FormatDocument();
    auto* here = new TEdit(&f.Form);
    here->SetParent(&f.Form);
    TForm other(nullptr);
    auto* there = new TEdit(&other);
    there->SetParent(&other);
    // An edit with no parent and no owner, so it is on no form at all.
    TEdit alone(nullptr);
    struct TCase {
        const char* Name;
        TEdit* From;
        int Focused;
    };
    // A control without a form still moves the focus to item 0; it is the one on another form that
    // is turned away.
    for (const TCase& c :
         {TCase{"another form", there, -1}, {"no form", &alone, 0}, {"this form", here, 0}}) {
        SCOPED_TRACE(c.Name);
        f.Data().Deselect(nullptr, false);
        // A skip still pending from an earlier focus change would swallow the call below.
        f.Data().SkipNextTabNavigation = false;
        f.Data().FocusNextItem(false, rvfsOtherControl, c.From);
        EXPECT_EQ(f.Data().FocusedItemNo, c.Focused);
    }
}

// The release of the right button asks the root control first; the menu
// shows once, not again for the window's own request over the document.
TEST(Viewer, ShowsItsContextMenuOnTheRightButtonsRelease) {
    TScriptedMenus menus;
    TTwoLines f;
    auto* menu = new TPopupMenu(&f.Form);
    f.Viewer->SetPopupMenu(menu);
    std::vector<TPoint> asked;
    bool handle = true;
    f.Viewer->OnContextPopup = [&](TObject*, const TPoint& At, bool& Handled) {
        asked.push_back(At);
        Handled = handle;
    };
    // Sends what Windows sends for a right click: the press, the release and then the request for
    // a menu. The request comes in screen coordinates, the others in client ones.
    auto rightClick = [&] {
        f.Viewer->Perform(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(12, 7));
        f.Viewer->Perform(WM_RBUTTONUP, 0, MAKELPARAM(12, 7));
        const TPoint screen = f.Viewer->ClientToScreen({12, 7});
        f.Viewer->Perform(WM_CONTEXTMENU, WPARAM(f.Viewer), MAKELPARAM(screen.X, screen.Y));
    };
    rightClick();
    // Two messages could have asked for the menu, the release and the request after it, but the
    // handler was asked once, at the client position.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].X, 12);
    EXPECT_EQ(asked[0].Y, 7);
    EXPECT_TRUE(menus.Log.empty()) << "the handler showed its own";
    // The handler now leaves the menu to the viewer, which shows the popup menu it was given, and
    // again just once.
    handle = false;
    rightClick();
    EXPECT_EQ(menus.Log.size(), 1u);
}

TEST(Viewer, ReplaysADropAndTheEndOfADragOfACellEditor) {
    TViewerFixture f;
    std::vector<std::string> log;
    // Used for its address alone, by which the handler can tell that the source came through
    // unchanged.
    TObject thing;
    f.Viewer->OnDragDrop = [&](TObject*, TObject* Source, int X, int Y) {
        log.push_back("drop " + std::to_string(X) + "," + std::to_string(Y) +
                      (Source == &thing ? " thing" : ""));
    };
    f.Viewer->OnEndDrag = [&](TObject*, TObject* Target, int X, int Y) {
        log.push_back("end " + std::to_string(X) + "," + std::to_string(Y) + (Target ? " target" : ""));
    };
    TRVMessageData drop;
    drop.Kind = rvmkDragDrop;
    drop.X = 3;
    drop.Y = 4;
    // The same field holds the source of a drop and the target at the end of a drag.
    drop.SourceOrTarget = &thing;
    f.Viewer->PostEvent(drop);
    // The copy keeps the position 3,4; the kind and the object are what differ.
    TRVMessageData end = drop;
    end.Kind = rvmkEndDrag;
    end.SourceOrTarget = nullptr;
    f.Viewer->PostEvent(end);
    PumpViewerEvents();
    // Posted events are replayed in the order they were posted.
    EXPECT_EQ(log, std::vector<std::string>({"drop 3,4 thing", "end 3,4"}));
}

// A drop target that takes a copy and keeps the text it was given.
class TTextDropRecorder : public IDropTarget {
public:
    WideString Text;
    int Drops = 0;
    HRESULT DragEnter(const std::shared_ptr<IDataObject>&, unsigned, const TPoint&,
                      uint32_t& Effect) override {
        // The effect comes in with what the source allows and goes out with what the target takes:
        // a copy if it is offered, otherwise nothing.
        Effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT DragOver(unsigned, const TPoint&, uint32_t& Effect) override {
        Effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(const std::shared_ptr<IDataObject>& Data, unsigned, const TPoint&,
                 uint32_t& Effect) override {
        ++Drops;
        STGMEDIUM medium;
        // The text is taken as Unicode, one of the formats the source offers; if it is missing,
        // Text stays empty.
        if (Data->GetData(MakeFormatEtc(CF_UNICODETEXT), medium) == S_OK && medium.hGlobal)
            Text = UnicodeTextFromBlock(*medium.hGlobal);
        Effect &= DROPEFFECT_COPY;
        return S_OK;
    }
};

// A press inside the selection drags a copy of it out of the viewer; a
// press let go at once is a click; the options may forbid dragging.
TEST(Viewer, DragsACopyOfItsSelectionOut) {
    // Plays the user's side of a drag, so no real mouse has to move.
    TScriptedDrag drag;
    TTwoLines f;
    TForm target(nullptr);
    target.SetBounds(700, 40, 200, 200);
    target.Show();
    auto recorder = std::make_shared<TTextDropRecorder>();
    ASSERT_EQ(RegisterDragDrop(&target, recorder), S_OK);
    const TRVDrawLineInfo& first = *f.Data().DrawItems[0];
    // 2 pixels into the first line, so inside the selection set below, where a press starts a drag
    // and not a new selection.
    const TPoint in{first.Left + 2, first.Top + 2};
    auto press = [&] {
        Mouse.SetCursorPos(f.Viewer->ClientToScreen(in));
        f.Viewer->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(in.X, in.Y));
        // The drag runs from the queue or from the press itself; either way it is over before the
        // release is sent.
        PumpViewerEvents();
        f.Viewer->Perform(WM_LBUTTONUP, 0, MAKELPARAM(in.X, in.Y));
    };
    f.Viewer->SetSelectionBounds(0, 1, 1, 3);
    // The script serves one drag. The next press finds it used up and so has no moves.
    drag.MoveTo(&target, {20, 20}).ReleaseAt(&target, {20, 20});
    press();
    EXPECT_EQ(drag.Drags, 1);
    EXPECT_EQ(recorder->Drops, 1);
    EXPECT_EQ(recorder->Text, u"ab\r\ncd");
    EXPECT_TRUE(f.Viewer->SelectionExists()) << "a copy leaves the selection";
    EXPECT_FALSE(f.Data().IsDragging());

    press(); // no moves: the button went up at once
    // The drag was begun again, but ended where it began, so the viewer treats it as a click.
    EXPECT_EQ(drag.Drags, 2);
    EXPECT_FALSE(f.Viewer->SelectionExists()) << "a click drops the selection";

    f.Viewer->SetOptions(f.Viewer->Options() | rvoDisallowDrag);
    // The click before has dropped the selection; without one the press would not start a drag
    // anyway and the option would not be tested.
    f.Viewer->SetSelectionBounds(0, 1, 1, 3);
    press();
    EXPECT_EQ(drag.Drags, 2);
    // The target form goes at the end of the test, so its registration is taken back while it
    // still exists.
    RevokeDragDrop(&target);
}

} // namespace
