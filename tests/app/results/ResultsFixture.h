// What the results windows' tests share: the program's fixture with a
// testee and stored tests, the temporary folder of the chart bitmaps, a
// recording printer, and readers of saved RTF and BMP files.
#pragma once

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include "RtfText.h"
#include "app/AppFixture.h"
#include "core/Calc_Unit.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/ControlImage.h"
#include "platform/testing/RecordingPrinter.h"
#include "richtext/print/control/PreviewRVFrm.h"
#include "support/HeapGrowth.h"

class ResultsFixture : public AppFixture {
protected:
    // A testee with answers that score, and its user record.
    TUser Testee(const char* Fio = "Иванов Петр Сергеевич") {
        TUser u;
        u.DB_ID = Database.DB_ID;
        u.FIO = Utf8ToAnsi(Fio);
        u.AGE = 34;
        u.USER_ID = DM->ApplyUser(akInsert, u);
        EXPECT_GT(u.USER_ID, 0);
        return u;
    }
    int32_t StoreTest(int32_t UserId, TDateTime Date, const AnsiString& Answers,
                      const AnsiString& Comments = "") {
        TTestData t;
        t.USER_ID = UserId;
        t.DATETEST = Date;
        t.ANSWERS = Answers;
        t.COMMENTS = Comments;
        t.TESTDURATION = 600;
        const int32_t id = DM->ApplyTest(akInsert, t);
        EXPECT_GT(id, 0);
        return id;
    }
    // Answers whose scales are all valid and lie in several sten bands.
    static AnsiString MixedAnswers() { return "3234323432343234323432343234"; }

    static std::string FileBytes(const AnsiString& Name) {
        std::ifstream in(Name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool Contains(const AnsiString& Text, const char* Utf8) {
        return Text.find(Utf8ToAnsi(Utf8)) != AnsiString::npos;
    }

    // The next preview the print command opens: Look sees it, and it closes
    // with Result (mrOk: its print button).
    void AnswerPreview(
        int Result, std::function<void(TfrmRVPreview&)> Look = [](TfrmRVPreview&) {}) {
        Dialogs.Answers.push_back(Expect<TfrmRVPreview>(std::move(Look), Result));
    }
    // Every call the printer got, pages apart.
    std::string PrintedText() const {
        std::string all;
        for (const auto& page : Printer.Pages)
            for (const AnsiString& call : page)
                all += call + "\n";
        return all;
    }

    // The picture of a speed button and how many of its pixels are of a
    // clear colour: a glyph's, where a caption is black on grey.
    struct TButtonLook {
        std::unique_ptr<TBitmap> Picture;
        int Coloured = 0;
    };
    static TButtonLook LookAt(TControl* Button) {
        TButtonLook look{GetControlImage(Button)};
        for (int y = 0; y < look.Picture->Height(); ++y)
            for (int x = 0; x < look.Picture->Width(); ++x) {
                const TColor c = look.Picture->Pixel(x, y);
                const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
                if (std::max({r, g, b}) - std::min({r, g, b}) > 60) ++look.Coloured;
            }
        return look;
    }
    static bool SamePicture(TBitmap& A, TBitmap& B) {
        if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
        for (int y = 0; y < A.Height(); ++y)
            for (int x = 0; x < A.Width(); ++x)
                if (A.Pixel(x, y) != B.Pixel(x, y)) return false;
        return true;
    }
    // Each button shows a glyph of its own and its action's hint when the
    // mouse rests on it.
    static void ExpectGlyphsAndHints(const std::vector<TSpeedButton*>& Buttons) {
        std::vector<TButtonLook> looks;
        for (TSpeedButton* b : Buttons) {
            SCOPED_TRACE(b->Name());
            auto* action = dynamic_cast<TCustomAction*>(b->Action());
            ASSERT_NE(action, nullptr);
            EXPECT_FALSE(b->Glyph()->Empty());
            EXPECT_EQ(b->Caption(), action->Caption());
            EXPECT_FALSE(action->Hint().empty());
            EXPECT_EQ(b->Hint(), action->Hint());
            EXPECT_TRUE(b->ShowHint());
            looks.push_back(LookAt(b));
            EXPECT_GT(looks.back().Coloured, 10) << "no glyph on the button";
        }
        for (std::size_t i = 0; i < looks.size(); ++i)
            for (std::size_t j = i + 1; j < looks.size(); ++j)
                EXPECT_FALSE(SamePicture(*looks[i].Picture, *looks[j].Picture))
                    << Buttons[i]->Name() << " and " << Buttons[j]->Name() << " look alike";
    }

    // A look at a window that shows it on the screen, waits until it is
    // painted, and hides it again.
    template <class T> static std::function<void(T&)> ShownAndPainted() {
        return [](T& Window) {
            Window.Show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(Window.Widget()));
            QCoreApplication::processEvents();
            Window.Hide();
        };
    }
    // What each window that Open opens and closes keeps on the heap, once
    // the first windows have filled the caches of fonts and styles. Between
    // windows the program's event loop delivers what was posted and deletes
    // what was left for later.
    THeapGrowth WindowHeapGrowth(const std::function<void()>& Open) {
        constexpr int kWarm = 100, kWindows = 400;
        return MeasureHeapGrowth(
            [&] {
                Open();
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                // The log of the windows shown is the test's, not the program's.
                Dialogs.Log.clear();
            },
            kWarm, kWindows);
    }
    // A window that kept a single block of the heap, 32 bytes with its
    // header, would be over it.
    static constexpr double MostKeptByAWindow = 16;

    TRecordingPrinter Printer;
};
