// The questionnaire and its instruction: the coupled choices, Space and
// Escape, going back, closing before the end, the stored test and its
// duration, and the instruction file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QBuffer>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <regex>
#include <thread>
#include <tuple>

#include "platform/canvas/Metafile.h"
#include "platform/canvas/QtCanvasSupport.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/DataObject.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/testing/MemoryClipboard.h"
#include "platform/testing/RecordingPrinter.h"
#include "platform/testing/ScriptedDrag.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/engine/view/RVClipFormats.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "richtext/import/rtf/RVRTFImport.h"
#include "richtext/print/control/RVPrint.h"

#include "support/HeapGrowth.h"
#include "support/OfficeConvert.h"
#include "support/PictureSamples.h"

#include "AppFixture.h"
#include "DialogDriver.h"
#include "support/QtWaits.h"

namespace {

using TestFormTest = AppFixture;

// A questionnaire on the first pair, shown.
std::unique_ptr<TTest_Form> ShownTest() {
    auto form = std::make_unique<TTest_Form>(nullptr);
    form->StartTest();
    form->Show();
    EXPECT_TRUE(WaitForExposed(form->Widget()));
    return form;
}

void Choose(TTest_Form& T, int Points) {
    T.Selection1_RG->SetItemIndex(Points);
}

// Runs Look as each box shows, then answers through the service it replaced.
class TLookingBoxes : public IMessageBoxService {
public:
    explicit TLookingBoxes(std::function<void()> Look)
        : FLook(std::move(Look)), FNext(SetMessageBoxService(this)) {}
    ~TLookingBoxes() override { SetMessageBoxService(FNext); }
    int Show(const AnsiString& Text, const AnsiString& Caption, unsigned Flags) override {
        FLook();
        return FNext->Show(Text, Caption, Flags);
    }

private:
    std::function<void()> FLook;
    IMessageBoxService* FNext;
};

void SendKey(QWidget* Target, QEvent::Type Type, bool AutoRepeat) {
    QKeyEvent e(Type, Qt::Key_Space, Qt::NoModifier, " ", AutoRepeat);
    QApplication::sendEvent(Target, &e);
}

} // namespace

// The first pair and the rule as the window shows them when it opens: each
// statement with one full stop, on its white box, and the rule on the
// information colour.
TEST_F(TestFormTest, TheFirstPairAndTheRuleShowWhenTheWindowOpens) {
    auto form = ShownTest();
    auto shown = [](TStaticText* Text) { return FromQtString(static_cast<QLabel*>(Text->Widget())->text()); };
    EXPECT_EQ(shown(form->Statement1_Text), form->Questions->Statement1 + ".");
    EXPECT_EQ(shown(form->Statement2_Text), form->Questions->Statement2 + ".");
    EXPECT_NE(shown(form->Statement1_Text).substr(shown(form->Statement1_Text).size() - 2), "..");
    EXPECT_EQ(shown(form->Rule_Text), form->Rule_Text->Caption());
    EXPECT_GT(shown(form->Rule_Text).size(), 100u);
    auto background = [](TStaticText* Text) {
        QWidget* w = Text->Widget();
        return w->autoFillBackground() ? FromQtColor(w->palette().color(QPalette::Window)) : TColor(-1);
    };
    EXPECT_EQ(background(form->Statement1_Text), ColorToRGB(clWhite));
    EXPECT_EQ(background(form->Rule_Text), ColorToRGB(clInfoBk));
    EXPECT_EQ(static_cast<QLabel*>(form->Statement1_Text->Widget())->frameShape(), QFrame::Box);
}

TEST_F(TestFormTest, EitherChoiceMakesTheOtherTheRestOfFivePoints) {
    struct TCase {
        int Group, Chosen, First, Second;
    };
    const TCase cases[] = {{2, 4, 1, 4}, {1, 0, 0, 5}, {1, 5, 5, 0}, {2, 3, 2, 3}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.Group << " chose " << c.Chosen);
        TTest_Form form(nullptr);
        form.StartTest();
        EXPECT_FALSE(form.NextQuestion_Action->Enabled()) << "nothing chosen yet";
        (c.Group == 1 ? form.Selection1_RG : form.Selection2_RG)->SetItemIndex(c.Chosen);
        EXPECT_EQ(form.Selection1_RG->ItemIndex(), c.First);
        EXPECT_EQ(form.Selection2_RG->ItemIndex(), c.Second);
        EXPECT_TRUE(form.NextQuestion_Action->Enabled());
    }
}

TEST_F(TestFormTest, SpaceGoesOnOnlyAfterAChoiceAndOnceForAHeldKey) {
    auto form = ShownTest();
    TRadioButton* three = form->Selection1_RG->Buttons(3);
    form->SetActiveControl(three);
    PressInWindow(form.get(), Qt::Key_Space, " ");
    EXPECT_EQ(form->Questions->Number, 1) << "nothing chosen: Space does nothing";
    EXPECT_EQ(form->Selection1_RG->ItemIndex(), -1) << "and never checks the focused choice";

    Choose(*form, 3);
    PressInWindow(form.get(), Qt::Key_Space, " ");
    EXPECT_EQ(form->Questions->Number, 2);
    EXPECT_EQ(form->Answers[0], 3);
    EXPECT_EQ(form->Selection1_RG->ItemIndex(), -1) << "the new pair starts unanswered";
    Choose(*form, 1);
    PressInWindow(form.get(), Qt::Key_Space, " ");
    PressInWindow(form.get(), Qt::Key_Escape);
    PressInWindow(form.get(), Qt::Key_Escape);
    ASSERT_EQ(form->Questions->Number, 1);

    // A held Space on answered pairs: the window system repeats its press
    // (and, in Qt, a release) until it is let go.
    QWidget* target = form->ActiveControl() ? form->ActiveControl()->Widget() : form->Widget();
    SendKey(target, QEvent::KeyPress, false);
    for (int i = 0; i < 3; ++i) {
        SendKey(target, QEvent::KeyRelease, true);
        SendKey(target, QEvent::KeyPress, true);
    }
    SendKey(target, QEvent::KeyRelease, false);
    QApplication::processEvents();
    EXPECT_EQ(form->Questions->Number, 2) << "one pair on";
    PressInWindow(form.get(), Qt::Key_Space, " ");
    EXPECT_EQ(form->Questions->Number, 3) << "the next press goes on again";
    form->Hide();
}

TEST_F(TestFormTest, GoingBackShowsTheStoredSplitAndDropsAnUnconfirmedChoice) {
    TTest_Form form(nullptr);
    form.StartTest();
    EXPECT_FALSE(form.PrevQuestion_Action->Enabled());
    Choose(form, 2);
    form.NextQuestion_Action->Execute();
    EXPECT_TRUE(form.PrevQuestion_Action->Enabled());
    Choose(form, 4);
    form.NextQuestion_Action->Execute();
    form.PrevQuestion_Action->Execute();
    EXPECT_EQ(form.Questions->Number, 2);
    EXPECT_EQ(form.Selection1_RG->ItemIndex(), 4);
    EXPECT_EQ(form.Selection2_RG->ItemIndex(), 1);
    EXPECT_TRUE(form.NextQuestion_Action->Enabled());

    Choose(form, 0);
    form.PrevQuestion_Action->Execute();
    EXPECT_EQ(form.Questions->Number, 1);
    EXPECT_FALSE(form.PrevQuestion_Action->Enabled()) << "the first pair";
    EXPECT_EQ(form.Selection1_RG->ItemIndex(), 2);
    EXPECT_EQ(form.Selection2_RG->ItemIndex(), 3);
    form.NextQuestion_Action->Execute();
    EXPECT_EQ(form.Selection1_RG->ItemIndex(), 4) << "the choice left without \"Далее\" was not kept";
    EXPECT_EQ(form.Statement->Caption(),
              Format("Утверждение №%d из %d"_cp, {form.Questions->NumStatement, 28}));
    EXPECT_EQ(form.Statement1_Text->Caption(), form.Questions->Statement1 + ".");
}

TEST_F(TestFormTest, ClosingBeforeTheEndAsksAndStoresNothing) {
    TTestData test;
    test.USER_ID = AddTestee("Иванов");
    Dialogs.Answers.push_back(Play<TTest_Form>([](TTest_Form& t) {
        // Escape on the first pair, where there is no way back, is the
        // close box: it asks too.
        PressInWindow(&t, Qt::Key_Escape);
        EXPECT_EQ(t.ModalResult(), mrNone) << "No keeps the window";
        for (int pair = 1; pair < 10; ++pair) {
            Choose(t, pair % 6);
            PressInWindow(&t, Qt::Key_Space, " ");
        }
        t.Perform(WM_CLOSE, 0, 0);
        if (t.ModalResult() != mrNone) t.CloseModal();
        EXPECT_EQ(t.ModalResult(), mrNone);
        EXPECT_EQ(t.Questions->Number, 10) << "the test goes on where it was";
        t.Perform(WM_CLOSE, 0, 0);
        if (t.ModalResult() != mrNone) t.CloseModal();
        EXPECT_EQ(t.ModalResult(), mrCancel);
    }));
    Boxes.Answers = {IDNO, IDNO, IDYES};
    EXPECT_FALSE(RunTest(test));
    ASSERT_EQ(Boxes.Log.size(), 3u);
    for (const TMessageBoxRecord& box : Boxes.Log) {
        EXPECT_EQ(box.Text, "Тестирование еще не завершено. Прервать тестирование и не сохранять результаты "
                            "тестирования?"_cp);
        EXPECT_EQ(box.Caption, "Подтверждение окончания тестирования"_cp);
        EXPECT_EQ(box.Buttons(), unsigned(MB_YESNO));
        EXPECT_EQ(box.Icon(), unsigned(MB_ICONQUESTION));
        EXPECT_EQ(box.Flags & MB_DEFMASK, unsigned(MB_DEFBUTTON2)) << "a stray Return keeps the answers";
    }
    TUser user;
    user.USER_ID = test.USER_ID;
    TTestData stored;
    EXPECT_FALSE(DM->ReadLastTest(user, stored)) << "nothing stored";
}

// Closed once the write of its last pair failed, the window asks of
// answers given and not stored, not of a test left half done: "Нет" keeps
// it on the last pair, whose "Далее" stores them; "Да" closes it, and
// nothing is stored.
TEST_F(TestFormTest, ClosingAfterTheLastPairsWriteFailedAsksOfTheAnswersNotStored) {
    struct TCase {
        const char* Name;
        int Answer;
        bool Stored;
    } cases[] = {{"Нет, then Далее", IDNO, true}, {"Да", IDYES, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestData test;
        test.USER_ID = AddTestee(c.Name);
        Boxes.Log.clear();
        Dialogs.Answers.push_back(Play<TTest_Form>([&](TTest_Form& t) {
            for (int pair = 1; pair <= t.Questions->Count; ++pair) {
                Choose(t, pair % 6);
                if (t.Questions->IsLast) DM->Main_IBDatabase->Close();
                PressInWindow(&t, Qt::Key_Space, " ");
            }
            DM->Main_IBDatabase->Open();
            ASSERT_EQ(t.ModalResult(), mrNone) << "the failed write keeps the window";
            Boxes.Answers = {c.Answer};
            t.Perform(WM_CLOSE, 0, 0);
            if (t.ModalResult() != mrNone) t.CloseModal();
            if (c.Answer == IDYES) {
                EXPECT_EQ(t.ModalResult(), mrCancel);
                return;
            }
            EXPECT_EQ(t.ModalResult(), mrNone) << "Нет keeps the window";
            EXPECT_EQ(t.Questions->Number, t.Questions->Count) << "on the last pair";
            PressInWindow(&t, Qt::Key_Space, " ");
            EXPECT_EQ(t.ModalResult(), mrOk);
        }));
        EXPECT_EQ(RunTest(test), c.Stored);
        std::vector<AnsiString> captions;
        for (const TMessageBoxRecord& box : Boxes.Log)
            captions.push_back(box.Caption);
        std::vector<AnsiString> expected{"Информация"_cp, "Error", "Ошибка"_cp,
                                         "Результаты тестирования не сохранены"_cp};
        if (c.Stored) expected.push_back("Информация"_cp);
        ASSERT_EQ(captions, expected);
        const TMessageBoxRecord& asked = Boxes.Log[3];
        EXPECT_EQ(AnsiToUtf8(asked.Text),
                  "Ответы на все утверждения даны, но результаты тестирования не сохранены: записать их в "
                  "базу данных не удалось.\nЗакончить тестирование, не сохранив результаты? Ответы будут "
                  "потеряны.\n\nЧтобы сохранить их еще раз, нажмите \"Нет\", а затем \"Далее\".");
        EXPECT_EQ(asked.Buttons(), unsigned(MB_YESNO));
        EXPECT_EQ(asked.Icon(), unsigned(MB_ICONWARNING));
        EXPECT_EQ(asked.Flags & MB_DEFMASK, unsigned(MB_DEFBUTTON2)) << "a stray Return keeps the answers";
        TUser user;
        user.USER_ID = test.USER_ID;
        TTestData stored;
        EXPECT_EQ(DM->ReadLastTest(user, stored), c.Stored);
    }
}

// The write of the last pair fails and a later "Далее" stores the test: it
// ended when its last pair was answered, so its end and its duration are
// of that moment, also after going back through pairs without a change.
// An answer changed takes the test up again, and it ends anew.
TEST_F(TestFormTest, AStoreAfterAFailedWriteKeepsTheTestsEndUnlessAnAnswerChanged) {
    struct TCase {
        const char* Name;
        int Back;    // pairs gone back with Escape before going on again
        bool Change; // another split chosen on the pair gone back to
    } cases[] = {{"Далее again", 0, false},
                 {"two pairs back and on unchanged", 2, false},
                 {"two pairs back, another split there", 2, true},
                 {"another split on the last pair", 0, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestData test;
        test.USER_ID = AddTestee(c.Name);
        // Just before and just after the last pair's answer, and before
        // going on again.
        TDateTime answering = 0, ended = 0, retried = 0;
        Dialogs.Answers.push_back(Play<TTest_Form>([&](TTest_Form& t) {
            for (int pair = 1; pair <= t.Questions->Count; ++pair) {
                Choose(t, pair % 6);
                if (t.Questions->IsLast) {
                    DM->Main_IBDatabase->Close();
                    // Two and a half minutes since the first pair.
                    answering = Now();
                    t.StartTime = answering - 150.2 / 86400;
                }
                PressInWindow(&t, Qt::Key_Space, " ");
            }
            ended = Now();
            DM->Main_IBDatabase->Open();
            ASSERT_EQ(t.ModalResult(), mrNone) << "the failed write keeps the window";
            // More than a second spent over the failure.
            while (Now() < ended + 1.1 / 86400)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (int i = 0; i < c.Back; ++i)
                PressInWindow(&t, Qt::Key_Escape);
            if (c.Change) Choose(t, (t.Selection1_RG->ItemIndex() + 1) % 6);
            retried = Now();
            for (int i = 0; i <= c.Back; ++i)
                PressInWindow(&t, Qt::Key_Space, " ");
            EXPECT_EQ(t.ModalResult(), mrOk);
        }));
        EXPECT_TRUE(RunTest(test));
        TUser user;
        user.USER_ID = test.USER_ID;
        TTestData stored;
        ASSERT_TRUE(DM->ReadLastTest(user, stored));
        // Seconds from the moments the test took to its stored end.
        auto after = [&](TDateTime Moment) { return (stored.DATETEST - Moment) * 86400; };
        if (c.Change) {
            EXPECT_GE(after(retried), -0.001) << "the test ended anew";
            EXPECT_GE(stored.TESTDURATION, 151);
        } else {
            EXPECT_GE(after(answering), -0.001) << "the test ended at its last pair's answer";
            EXPECT_LE(after(ended), 0.001) << "the test ended at its last pair's answer";
            EXPECT_EQ(stored.TESTDURATION, 150);
        }
    }
}

TEST_F(TestFormTest, ACompletedTestStoresADigitForEachPairItsEndAndItsDuration) {
    TTestData test;
    test.USER_ID = AddTestee("Иванов");
    TUser user;
    user.USER_ID = test.USER_ID;
    // Whether the test was in the database as each box showed: a program
    // that ends under its closing box keeps it.
    std::vector<bool> storedAtBox;
    TLookingBoxes look([&] {
        TTestData stored;
        storedAtBox.push_back(DM->ReadLastTest(user, stored));
    });
    TDateTime before = 0;
    Dialogs.Answers.push_back(Play<TTest_Form>([&](TTest_Form& t) {
        while (t.ModalResult() == mrNone && t.Questions->Number <= t.Questions->Count) {
            Choose(t, t.Questions->Number % 6);
            if (t.Questions->IsLast) {
                // Two and a half minutes and a bit since the first pair.
                before = Now();
                t.StartTime = before - 150.9 / 86400;
            }
            PressInWindow(&t, Qt::Key_Space, " ");
        }
    }));
    EXPECT_TRUE(RunTest(test));
    EXPECT_EQ(storedAtBox, std::vector<bool>{true});
    EXPECT_EQ(test.ANSWERS, "") << "the caller's record is not changed";
    TTestData stored;
    ASSERT_TRUE(DM->ReadLastTest(user, stored));
    AnsiString expected;
    for (int pair = 1; pair <= 28; ++pair)
        expected += char('0' + pair % 6);
    EXPECT_EQ(stored.ANSWERS, expected);
    EXPECT_GE(stored.TESTDURATION, 150);
    EXPECT_LE(stored.TESTDURATION, 151);
    EXPECT_GE(stored.DATETEST, before - 1.0 / 86400) << "the end of the test";
    EXPECT_EQ(stored.COMMENTS, "");
    EXPECT_EQ(Boxes.Log.size(), 1u);
    EXPECT_EQ(Boxes.Log[0].Text, "Тестирование закончено!"_cp);
}

TEST(TestDurationTest, WholeSecondsEitherWayRound) {
    const TDateTime start = EncodeDate(2007, 5, 14) + EncodeTime(10, 0, 0, 0);
    struct TCase {
        double Seconds;
        int64_t Expected;
    };
    const TCase cases[] = {{150.9, 150}, {150, 150}, {0.4, 0}, {3600, 3600}, {86399.999, 86399}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Seconds);
        const TDateTime end = start + c.Seconds / 86400;
        EXPECT_EQ(TestDurationSeconds(start, end), c.Expected);
        EXPECT_EQ(TestDurationSeconds(end, start), c.Expected);
    }
}

using InstrFormTest = AppFixture;

// The instruction box's text as it is copied, paragraphs ended by '\n'.
std::string InstrBoxText(TInstr_Form& Form) {
    TRVMemoryStream stream;
    Form.Instr_RichEdit->SaveTextStreamW("", stream, 80, false, false);
    QString text = QString::fromStdU16String(
        std::u16string(reinterpret_cast<const char16_t*>(stream.Memory()), std::size_t(stream.Size()) / 2));
    text.replace("\r\n", "\n");
    while (text.endsWith('\n'))
        text.chop(1);
    return text.toStdString();
}

// The text style of the box's item Index.
const TFontInfo& InstrItemStyle(TInstr_Form& Form, int Index) {
    return *Form.Instr_RVStyle->TextStyles().GetItem(Form.Instr_RichEdit->RVData()->GetItemStyle(Index));
}

TEST_F(InstrFormTest, TheShippedInstructionIsReadAndAMissingOneIsToldInTheBox) {
    {
        // Said where the text would be, so the psychologist sees it before
        // the testee starts.
        TInstr_Form missing(nullptr);
        EXPECT_EQ(InstrBoxText(missing),
                  "Инструкция не показана: файл " + Folder.Path() + "Instr.rtf не найден.");
        EXPECT_TRUE(InstrItemStyle(missing, 0).Style & fsBold);
    }
    std::filesystem::copy_file(SourceDir() + "/app/Instr.rtf", Folder.Path() + "Instr.rtf");
    TInstr_Form form(nullptr);
    const std::string text = InstrBoxText(form);
    EXPECT_EQ(text.rfind("Инструкция\n", 0), 0u) << text;
    const TFontInfo& title = InstrItemStyle(form, 0);
    EXPECT_TRUE(title.Style & fsBold);
    EXPECT_EQ(title.FontName, "Arial");
    EXPECT_EQ(
        form.Instr_RVStyle->ParaStyles().GetItem(form.Instr_RichEdit->RVData()->GetItemPara(0))->Alignment,
        rvaCenter);
    for (const char* words : {"28 пар утверждений", "«Далее»", "5–0, 4–1", "«Esc»", "«F1»"})
        EXPECT_NE(text.find(words), std::string::npos) << words;
    EXPECT_TRUE(form.Instr_RichEdit->GetReadOnly());
    EXPECT_EQ(CheckRTFDocumentInvariants(*form.Instr_RichEdit->RVData()), "");
}

TEST_F(InstrFormTest, AnInstructionThatCannotBeShownWholeSaysWhyInTheBox) {
    const std::string file = Folder.Path() + "Instr.rtf";
    struct TCase {
        const char* What;
        std::function<void()> Make;
        const char* Notice; // UTF-8, the box's first line
        std::string Text;   // what of the file follows it
    };
    const TCase cases[] = {
        {"a folder in its place", [&] { std::filesystem::create_directory(file); },
         "Инструкция не показана: файл ", ""},
        {"a pipe in its place, which no one writes to", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         "Инструкция не показана: файл ", ""},
        {"larger than an instruction can be",
         [&] {
             std::ofstream(file) << "{\\rtf1 the start of a long text";
             std::filesystem::resize_file(file, (10 << 20) + 1);
         },
         "Инструкция не показана: файл ", ""},
        {"a file that ends before its text does", [&] { std::ofstream(file) << "{\\rtf1 before\\par after"; },
         "Инструкция показана не полностью: файл ", "before\nafter"},
        {"a picture whose binary data runs past the file's end",
         [&] { std::ofstream(file) << "{\\rtf1 before{\\pict\\bin4000 \xFF\xD8}}\\par after\\par}"; },
         "Инструкция показана не полностью: ", "before"},
        {"a shape of a kind the box cannot draw, with no picture of it",
         [&] {
             std::ofstream(file) << "{\\rtf1 before\\par{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2000"
                                    "\\shpbottom500{\\sp{\\sn shapeType}{\\sv 4}}}}\\par after\\par}";
         },
         "Инструкция показана не полностью: окно не может нарисовать в ней 1 фигуру.", "before\n\nafter"},
        {"an oval whose box no page holds",
         [&] {
             std::ofstream(file) << "{\\rtf1 before\\par{\\shp{\\*\\shpinst\\shpright99999999"
                                    "\\shpbottom-99999999{\\sp{\\sn shapeType}{\\sv 3}}}}\\par after\\par}";
         },
         "Инструкция показана не полностью: окно не может нарисовать в ней 1 фигуру.", "before\n\nafter"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::filesystem::remove_all(file);
        c.Make();
        TInstr_Form form(nullptr);
        const QStringList lines = QString::fromStdString(InstrBoxText(form)).split(QChar('\n'));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8(c.Notice))) << lines[0].toStdString();
        // The testee reads of shapes too; the path is for the psychologist.
        const bool shapes = lines[0].contains(QString::fromUtf8("фигур"));
        EXPECT_EQ(lines[0].contains(QString::fromStdString(file)), !shapes) << "the notice names the file";
        EXPECT_EQ(lines.mid(1).join('\n').toStdString(), c.Text);
        EXPECT_TRUE(InstrItemStyle(form, 0).Style & fsBold);
        EXPECT_EQ(CheckRTFDocumentInvariants(*form.Instr_RichEdit->RVData()), "");
    }
    // Pictures, shapes the reader draws and a shape that brings its own
    // picture are shown, not told.
    struct TWhole {
        const char* What;
        std::string Rtf;
        const char* Text;
        int Pictures;
    };
    const std::string png = "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944"
                            "4154789c63f8cfc0000003010100c9fe92ef0000000049454e44ae426082";
    const TWhole whole[] = {
        {"plain text", "{\\rtf1 An instruction of its own.\\par}", "An instruction of its own.", 0},
        {"a PNG picture", "{\\rtf1 Before{\\pict\\pngblip\\picw1\\pich1 " + png + "}after.\\par}",
         "Beforeafter.", 1},
        {"a rectangle drawn from its instructions",
         "{\\rtf1 Before{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1440\\shpbottom720"
         "{\\sp{\\sn shapeType}{\\sv 1}}}}after.\\par}",
         "Beforeafter.", 1},
        {"a shape with its picture",
         "{\\rtf1 Before{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright20\\shpbottom20}"
         "{\\shprslt{\\pict\\pngblip\\picw1\\pich1 " +
             png + "}}}after.\\par}",
         "Beforeafter.", 1},
    };
    for (const TWhole& c : whole) {
        SCOPED_TRACE(c.What);
        std::filesystem::remove_all(file);
        std::ofstream(file) << c.Rtf;
        TInstr_Form form(nullptr);
        EXPECT_EQ(InstrBoxText(form), c.Text) << "no notice for a file read whole";
        int pictures = 0;
        TCustomRVData& data = *form.Instr_RichEdit->RVData();
        for (int i = 0; i < data.ItemCount(); ++i)
            if (auto* item = dynamic_cast<TRVGraphicItemInfo*>(&data.LiveItem(i)); item && item->Image)
                ++pictures;
        EXPECT_EQ(pictures, c.Pictures);
    }
}

TEST_F(InstrFormTest, ShapesTheBoxCannotDrawAreCountedInTheirOwnForm) {
    struct TCase {
        int Shapes;
        const char* Notice;
    };
    const TCase cases[] = {
        {1, "окно не может нарисовать в ней 1 фигуру. Вставьте её в документ как рисунок."},
        {2, "окно не может нарисовать в ней 2 фигуры. Вставьте их в документ как рисунки."},
        {5, "окно не может нарисовать в ней 5 фигур. Вставьте их в документ как рисунки."},
        {11, "окно не может нарисовать в ней 11 фигур. Вставьте их в документ как рисунки."},
        {21, "окно не может нарисовать в ней 21 фигуру. Вставьте её в документ как рисунок."},
        {22, "окно не может нарисовать в ней 22 фигуры. Вставьте их в документ как рисунки."},
        {112, "окно не может нарисовать в ней 112 фигур. Вставьте их в документ как рисунки."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Shapes);
        std::string rtf = "{\\rtf1 text\\par";
        for (int i = 0; i < c.Shapes; ++i)
            rtf += "{\\shp{\\*\\shpinst\\shpright2000\\shpbottom500{\\sp{\\sn shapeType}{\\sv 4}}}}";
        std::ofstream(Folder.Path() + "Instr.rtf") << rtf << "\\par}";
        TInstr_Form form(nullptr);
        const std::string text = InstrBoxText(form);
        EXPECT_EQ(text.substr(0, text.find('\n')),
                  std::string("Инструкция показана не полностью: ") + c.Notice);
    }
}

// A bitmap the file holds goes to the clipboard as a PNG, not as its
// pixels in hexadecimal.
TEST_F(InstrFormTest, ABitmapOfTheFileIsCopiedCompressed) {
    TRVBitmapImage bitmap(600, 400);
    bitmap.Fill(RGB(0, 160, 0));
    TRVMemoryStream dib;
    bitmap.SaveDibToStream(dib);
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(dib.Memory()), int(dib.Size())).toHex();
    std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary)
        << "{\\rtf1 Before{\\pict\\dibitmap0\\picw600\\pich400 " << hex.toStdString() << "}after.\\par}";
    TMemoryClipboard clipboard;
    RegisterClipboardFormats();
    TInstr_Form form(nullptr);
    form.Instr_RichEdit->SelectAll();
    ASSERT_TRUE(form.Instr_RichEdit->CopySelection());
    const HGLOBAL block = Clipboard()->GetAsHandle(ClipboardFormatRTF);
    ASSERT_TRUE(block);
    const std::string rtf(block->begin(), block->end());
    EXPECT_NE(rtf.find("\\pngblip"), std::string::npos);
    EXPECT_EQ(rtf.find("\\dibitmap"), std::string::npos);
    EXPECT_LT(rtf.size(), 20000u) << "the bitmap is " << hex.size() << " bytes in hexadecimal";
}

// The instruction file of Before, Copies enhanced metafiles each of one
// record that stretches a PNG of Side x Side pixels of one bit, as few bytes
// as the player draws of it, and after.
std::string PackedMetafileInstruction(uint32_t Side, int Copies) {
    using namespace picture_samples;
    const std::string emf = EmfOf(PngBitmapRecord(OneBitPng(Side, Side, Side * Side / 1024), Side, Side), 1);
    std::string rtf = "{\\rtf1 Before ";
    for (int i = 0; i < Copies; ++i)
        rtf += "{\\pict\\emfblip\\picw2540\\pich1270 " + HexOf(emf) + "}";
    return rtf + " after.\\par}";
}

// Metafiles of packed bitmaps, which a Windows metafile would hold as
// hundreds of megabytes of rows, copy and save at about the size they were
// read and read back whole: the pictures, and the text after them.
TEST_F(InstrFormTest, MetafilesOfPackedBitmapsCopyAndSaveAtTheSizeTheyWereRead) {
    struct TCase {
        uint32_t Side;
        int Copies;
    };
    const TCase cases[] = {{4096, 1}, {4096, 10}, {5792, 1}};
    TMemoryClipboard clipboard;
    RegisterClipboardFormats();
    const std::string file = Folder.Path() + "Instr.rtf";
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Copies) + " of " + std::to_string(c.Side));
        const std::string rtf = PackedMetafileInstruction(c.Side, c.Copies);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << rtf;
        std::string copied, saved;
        {
            TInstr_Form form(nullptr);
            Press(form.Instr_RichEdit, Qt::Key_A, Qt::ControlModifier);
            Press(form.Instr_RichEdit, Qt::Key_C, Qt::ControlModifier);
            const HGLOBAL block = Clipboard()->GetAsHandle(ClipboardFormatRTF);
            ASSERT_TRUE(block);
            copied.assign(block->begin(), block->end());
            const std::string name = Folder.Path() + "saved.rtf";
            ASSERT_TRUE(form.Instr_RichEdit->SaveRtfFile(name, false));
            saved = ReadFileBytes(name);
        }
        EXPECT_TRUE(Boxes.Log.empty());
        for (const std::string* written : {&copied, &saved}) {
            SCOPED_TRACE(written == &copied ? "copied" : "saved");
            EXPECT_LT(written->size(), rtf.size() + 4096);
            std::ofstream(file, std::ios::binary | std::ios::trunc) << *written;
            TInstr_Form again(nullptr);
            const std::string text = InstrBoxText(again);
            EXPECT_EQ(text.find("Before"), 0u) << "no notice: " << text;
            EXPECT_NE(text.find("after."), std::string::npos);
            TCustomRVData& data = *again.Instr_RichEdit->RVData();
            int pictures = 0;
            for (int i = 0; i < data.ItemCount(); ++i)
                if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(&data.LiveItem(i)))
                    pictures += dynamic_cast<TRVMetafileImage&>(*picture->Image).Enhanced();
            EXPECT_EQ(pictures, c.Copies);
        }
    }
}

// A copy that cannot be written whole is told in a Russian box and leaves
// the clipboard as it was; a save of it keeps the file it would replace.
TEST_F(InstrFormTest, ACopyThatCannotBeWrittenWholeIsToldAndChangesNothing) {
    std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary) << PackedMetafileInstruction(4096, 1);
    TMemoryClipboard clipboard;
    RegisterClipboardFormats();
    Clipboard()->SetAsText("earlier");
    TInstr_Form form(nullptr);
    // A writer that fails after its first words.
    form.Instr_RichEdit->OnSaveRTFExtra = [](TObject*, TRVRTFSaveArea, TObject*, int, int, bool,
                                             AnsiString&) { throw EWriteError("the disk is full"); };
    Press(form.Instr_RichEdit, Qt::Key_A, Qt::ControlModifier);
    Press(form.Instr_RichEdit, Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(Boxes.Log.size(), 1u);
    EXPECT_EQ(Boxes.Log[0].Text, "Выделенный фрагмент не скопирован: его не удалось записать целиком. "
                                 "В буфере обмена осталось то, что было в нём раньше."_cp);
    EXPECT_EQ(Boxes.Log[0].Caption, "Ошибка"_cp);
    EXPECT_EQ(Boxes.Log[0].Icon(), unsigned(MB_ICONERROR));
    EXPECT_FALSE(Clipboard()->HasFormat(ClipboardFormatRTF));
    EXPECT_FALSE(Clipboard()->HasFormat(ClipboardFormatRVF));
    EXPECT_EQ(Clipboard()->AsText(), "earlier");

    const std::string name = Folder.Path() + "saved.rtf";
    std::ofstream(name, std::ios::binary) << "old";
    EXPECT_FALSE(form.Instr_RichEdit->SaveRtfFile(name, false));
    EXPECT_EQ(ReadFileBytes(name), "old");
}

// Headings that a word processor wrote with their numbering off are copied
// as levels of no number: the window reads the copy with no marker shown, and
// so does another word processor.
TEST_F(InstrFormTest, UnnumberedHeadingsAreCopiedWithoutMarkers) {
    const std::string file = Folder.Path() + "Instr.rtf";
    std::filesystem::copy_file(SourceDir() + "/tests/richtext/import/rtf/headings_unnumbered.rtf", file);
    TMemoryClipboard clipboard;
    RegisterClipboardFormats();
    std::string rtf;
    {
        TInstr_Form form(nullptr);
        form.Instr_RichEdit->SelectAll();
        ASSERT_TRUE(form.Instr_RichEdit->CopySelection());
        const HGLOBAL block = Clipboard()->GetAsHandle(ClipboardFormatRTF);
        ASSERT_TRUE(block);
        rtf.assign(block->begin(), block->end());
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << rtf;
    TInstr_Form copy(nullptr);
    TCustomRVData& data = *copy.Instr_RichEdit->RVData();
    int markers = 0;
    for (int i = 0; i < data.ItemCount(); ++i)
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(&data.LiveItem(i))) {
            ++markers;
            const TRVListLevel* level = marker->GetLevelInfo(copy.Instr_RVStyle);
            ASSERT_TRUE(level);
            EXPECT_FALSE(level->HasNumbering());
            EXPECT_EQ(marker->DisplayString, "");
            EXPECT_EQ(level->FormatStringW, u"");
        }
    EXPECT_EQ(markers, 3);
    const std::vector<std::string> paragraphs = {"Введение", "Опросник заполняют по порядку.",
                                                 "Порядок работы", "Отметьте одно утверждение из пары.",
                                                 "Результаты"};

    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    if (!ConvertByOffice(Folder.Path(), "Instr.rtf", "txt:Text (encoded):UTF8")) return;
    EXPECT_EQ(OfficeTextParagraphs(ReadFileBytes(Folder.Path() + "Instr.txt")), paragraphs);
}

// Lists as another word processor writes them (a heading of no number with
// nothing after its marker, a level of no number with text, a bullet whose
// text holds a number) are copied as they were read: the window shows the
// copy as it shows the original, the copy's plain text puts no blank before
// a heading, and another word processor reads the copy as it reads the
// original.
TEST_F(InstrFormTest, ListLevelsAreCopiedAsTheyWereRead) {
    const std::string file = Folder.Path() + "Instr.rtf";
    const std::string original = ReadFileBytes(SourceDir() + "/tests/richtext/import/rtf/list_levels.rtf");
    std::ofstream(file, std::ios::binary) << original;
    const std::string shown =
        "Введение\nТекст.\nStep : first item\nStep : second item\n. bullet item\nРезультаты";
    TMemoryClipboard clipboard;
    RegisterClipboardFormats();
    std::string rtf;
    {
        TInstr_Form form(nullptr);
        EXPECT_EQ(InstrBoxText(form), shown);
        form.Instr_RichEdit->SelectAll();
        ASSERT_TRUE(form.Instr_RichEdit->CopySelection());
        const HGLOBAL block = Clipboard()->GetAsHandle(ClipboardFormatRTF);
        ASSERT_TRUE(block);
        rtf.assign(block->begin(), block->end());
        QString text = QString::fromStdString(AnsiToUtf8(Clipboard()->AsText()));
        text.replace("\r\n", "\n");
        EXPECT_EQ(text.toStdString(), shown);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << rtf;
    {
        TInstr_Form copy(nullptr);
        EXPECT_EQ(InstrBoxText(copy), shown);
    }

    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    std::ofstream(Folder.Path() + "original.rtf", std::ios::binary) << original;
    if (!ConvertByOffice(Folder.Path(), "original.rtf", "txt:Text (encoded):UTF8") ||
        !ConvertByOffice(Folder.Path(), "Instr.rtf", "txt:Text (encoded):UTF8"))
        return;
    EXPECT_EQ(ReadFileBytes(Folder.Path() + "Instr.txt"), ReadFileBytes(Folder.Path() + "original.txt"));
}

// Paragraphs around a picture and a table as wide as a page (700 px, 17 cm).
std::string WideInstruction() {
    QImage image(700, 60, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    std::string words;
    for (int i = 0; i < 50; ++i)
        words += "word ";
    return "{\\rtf1\\ansi " + words + "\\par{\\pict\\pngblip\\picw700\\pich60 " + png.toHex().toStdString() +
           "}\\par\\trowd\\trgaph108\\cellx4819\\cellx9638\\pard\\intbl " + words + "\\cell\\pard\\intbl " +
           words + "\\cell\\row\\pard " + words + "\\par}";
}

TEST_F(InstrFormTest, AWideTableAndAWidePictureFitTheBoxAndCutNoLine) {
    // Tables are read as tables, as the program does.
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary) << WideInstruction();
    TInstr_Form form(nullptr);
    form.Show();
    TZoroZudoEdit& box = *form.Instr_RichEdit;
    TCustomRVFormattedData& data = *box.RVData();
    auto widthOf = [&](const char* Class) {
        for (int i = 0; i < data.DrawItems.Count(); ++i) {
            const TCustomRVItemInfo* item = data.GetItem(data.DrawItems[i]->ItemNo);
            if ((std::string(Class) == "picture" && dynamic_cast<const TRVGraphicItemInfo*>(item)) ||
                (std::string(Class) == "table" && dynamic_cast<const TRVTableItemInfo*>(item)))
                return int(data.DrawItems[i]->Width);
        }
        return -1;
    };
    struct TCase {
        int ClientWidth;
        int Picture, Table; // their width at it, spacing included; 0: the box's
    };
    // Wider, the file's own sizes come back; narrower again, they fit.
    const TCase cases[] = {{556, 0, 0}, {1000, 702, 644}, {556, 0, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ClientWidth);
        form.SetClientWidth(c.ClientWidth);
        const int right = box.ClientWidth() - box.RightMargin();
        ASSERT_GT(data.DrawItems.Count(), 0);
        for (int i = 0; i < data.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo& d = *data.DrawItems[i];
            EXPECT_LE(d.Left + d.Width, right) << "item " << d.ItemNo << " cut";
        }
        const int room = right - box.LeftMargin();
        EXPECT_EQ(widthOf("picture"), c.Picture ? c.Picture : room);
        if (c.Table) {
            EXPECT_EQ(widthOf("table"), c.Table);
        } else {
            EXPECT_GE(widthOf("table"), room - 2);
        }
    }
    // The picture keeps its proportions.
    for (int i = 0; i < data.ItemCount(); ++i) {
        if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(data.GetItem(i))) {
            EXPECT_NEAR(picture->GetImageHeight(form.Instr_RVStyle),
                        60 * picture->GetImageWidth(form.Instr_RVStyle) / 700, 1);
        }
    }
}

// The words of Rtf that give its pictures' sizes and its tables' own
// widths, in order (a table's columns follow the room it is laid out in).
std::vector<std::string> SizeWords(const std::string& Rtf) {
    static const std::regex word(R"(\\(picw|pich|picwgoal|pichgoal|picscalex|picscaley|trwWidth)-?\d+)");
    std::vector<std::string> words;
    for (auto it = std::sregex_iterator(Rtf.begin(), Rtf.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back(it->str());
    return words;
}

// A drag that keeps what it was handed.
struct TKeepingDrag : TScriptedDrag {
    std::shared_ptr<IDataObject> Data;
    HRESULT DoDragDrop(const std::shared_ptr<IDataObject>& Dragged, IDropSource& Source, uint32_t OkEffects,
                       uint32_t& Effect) override {
        Data = Dragged;
        return TScriptedDrag::DoDragDrop(Dragged, Source, OkEffects, Effect);
    }
};

// With the box at its narrowest, where the picture and the table are
// fitted to it, a copy and a drag out of it carry them at the sizes the
// file gives them, as a save of the box wide enough for them writes, and
// the box keeps them fitted.
TEST_F(InstrFormTest, ACopyAndADragCarryTheFilesSizes) {
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    RegisterClipboardFormats();
    std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary) << WideInstruction();
    TMemoryClipboard clipboard;
    TInstr_Form form(nullptr);
    form.Show();
    TZoroZudoEdit& box = *form.Instr_RichEdit;
    auto pictureWidth = [&] {
        for (int i = 0; i < box.RVData()->ItemCount(); ++i)
            if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(box.RVData()->GetItem(i)))
                return picture->GetImageWidth(form.Instr_RVStyle);
        return -1;
    };
    form.SetClientWidth(1000);
    ASSERT_EQ(pictureWidth(), 700) << "the picture is fitted in the wide box";
    const std::string name = Folder.Path() + "saved.rtf";
    ASSERT_TRUE(box.SaveRtfFile(name, false));
    const std::vector<std::string> saved = SizeWords(ReadFileBytes(name));
    ASSERT_FALSE(saved.empty());
    form.SetClientWidth(556);
    const int fitted = pictureWidth();
    ASSERT_LT(fitted, 700) << "the picture is not fitted";

    box.SelectAll();
    Press(&box, Qt::Key_C, Qt::ControlModifier);
    const HGLOBAL block = Clipboard()->GetAsHandle(ClipboardFormatRTF);
    ASSERT_TRUE(block);
    EXPECT_EQ(SizeWords(std::string(block->begin(), block->end())), saved) << "copied";

    box.SelectAll();
    TKeepingDrag drag;
    drag.PressEscape();
    box.DragSelection();
    auto* dragged = dynamic_cast<TBlockDataObject*>(drag.Data.get());
    ASSERT_TRUE(dragged);
    const TBytes* rtf = dragged->Block(ClipboardFormatRTF);
    ASSERT_TRUE(rtf);
    EXPECT_EQ(SizeWords(std::string(rtf->begin(), rtf->end())), saved) << "dragged";
    EXPECT_EQ(pictureWidth(), fitted) << "the box lost its fitted sizes";
    EXPECT_TRUE(Boxes.Log.empty());
}

// The width of the first table the box shows, as laid out in it.
int InstrTableWidth(TZoroZudoEdit& Box) {
    TCustomRVFormattedData& data = *Box.RVData();
    for (int i = 0; i < data.DrawItems.Count(); ++i)
        if (dynamic_cast<const TRVTableItemInfo*>(data.GetItem(data.DrawItems[i]->ItemNo)))
            return int(data.DrawItems[i]->Width);
    return -1;
}

// The first table of the box, whose file holds Rows and is Twips wide,
// shows in the box ClientWidth wide (wide by default) at the width its
// boundaries give, not the box's: within 3 pixels, and at most a pixel
// more for its right line, which neighbouring cells share, and Narrow
// more, one for each column narrower than a pixel, which is a pixel wide;
// and so does it from a save of the box and from a copy of it. Gives the
// width shown.
int ExpectTheTableShownSavedAndCopiedAtItsWidth(const std::string& Folder, const std::string& Rows, int Twips,
                                                int Narrow = 0, int ClientWidth = 1000) {
    const std::string file = Folder + "Instr.rtf";
    const double pixels = Twips / 15.0;
    std::ofstream(file, std::ios::binary)
        << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + Rows + "\\pard after\\par}";
    TMemoryClipboard clipboard;
    std::string saved, copied;
    int shown = 0;
    {
        TInstr_Form form(nullptr);
        form.Show();
        form.SetClientWidth(ClientWidth);
        TZoroZudoEdit& box = *form.Instr_RichEdit;
        shown = InstrTableWidth(box);
        EXPECT_LE(shown, std::lround(pixels) + 1 + Narrow);
        EXPECT_GE(shown, pixels - 3);
        const std::string name = Folder + "saved.rtf";
        EXPECT_TRUE(box.SaveRtfFile(name, false));
        saved = ReadFileBytes(name);
        box.SelectAll();
        Press(&box, Qt::Key_C, Qt::ControlModifier);
        const HGLOBAL block = Clipboard()->GetAsHandle(ClipboardFormatRTF);
        EXPECT_TRUE(block);
        if (block) copied = std::string(block->begin(), block->end());
    }
    for (const auto& [how, rtf] : {std::pair{"saved", &saved}, std::pair{"copied", &copied}}) {
        std::ofstream(file, std::ios::binary) << *rtf;
        TInstr_Form again(nullptr);
        again.Show();
        again.SetClientWidth(ClientWidth);
        EXPECT_NEAR(InstrTableWidth(*again.Instr_RichEdit), shown, 1) << how;
    }
    return shown;
}

// A row of a table: its start, and each cell's words before its right edge
// and that edge, in twips.
std::string TableRow(const std::vector<std::pair<const char*, int>>& Cells, int Left = 0) {
    std::string rtf = "\\trowd\\trgaph108\\trleft" + std::to_string(Left), cells;
    for (const auto& [words, edge] : Cells) {
        rtf += std::string(words) + "\\cellx" + std::to_string(edge);
        cells += "\\cell ";
    }
    return rtf + "\\pard\\intbl " + cells + "\\row\n";
}

// A table 4000 twips wide whose empty narrow column lies beside the other
// row's boundary, or is that narrow in every row, or whose second row is
// indented, keeps its width in the box, saved and copied.
TEST_F(InstrFormTest, ATableWithANarrowColumnKeepsItsWidthShownSavedAndCopied) {
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    RegisterClipboardFormats();
    const struct {
        const char* What;
        std::string Rows;
        int Narrow;
    } cases[] = {
        {"10 twips beside the boundary above",
         TableRow({{"", 2010}, {"", 4000}}) + TableRow({{"", 2000}, {"", 2010}, {"", 4000}}), 0},
        {"2 twips in every row",
         TableRow({{"", 2000}, {"", 2002}, {"", 4000}}) + TableRow({{"", 2000}, {"", 2002}, {"", 4000}}), 1},
        {"the second row indented by 300 twips",
         TableRow({{"", 2000}, {"", 4000}}) + TableRow({{"", 2000}, {"", 4000}}, 300), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ExpectTheTableShownSavedAndCopiedAtItsWidth(Folder.Path(), c.Rows, 4000, c.Narrow);
    }
    EXPECT_TRUE(Boxes.Log.empty());
}

// A cell merged across whose parts meet where the other row has no
// boundary, and which holds a boundary of the other row, is as wide as all
// its parts, and its table, 4500 twips wide, keeps its width in the box,
// saved and copied, whichever row comes first and whether the merge's
// first cell is marked.
TEST_F(InstrFormTest, ACellMergedAcrossAnotherRowsBoundaryKeepsItsTablesWidthShownSavedAndCopied) {
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    RegisterClipboardFormats();
    const std::string merged = TableRow({{"\\clmgf", 1500}, {"\\clmrg", 3000}, {"", 4500}});
    const std::string split = TableRow({{"", 1300}, {"", 3000}, {"", 4500}});
    const struct {
        const char* What;
        std::string Rows;
    } cases[] = {
        {"the merged row first", merged + split},
        {"the merged row second", split + merged},
        {"three parts, the first unmarked",
         TableRow({{"", 700}, {"\\clmrg", 1500}, {"\\clmrg", 4000}, {"", 4500}}) +
             TableRow({{"", 1000}, {"", 3000}, {"", 4500}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ExpectTheTableShownSavedAndCopiedAtItsWidth(Folder.Path(), c.Rows, 4500);
    }
    EXPECT_TRUE(Boxes.Log.empty());
}

// A table is as wide as its boundaries give, whatever the number of its
// columns, with cell borders and padding as LibreOffice writes them too,
// and with a cell merged across; so in the box, saved and copied. Each of
// its columns was a part of a pixel wider or narrower than its
// boundaries, and a pixel wider with a border.
TEST_F(InstrFormTest, ATableOfManyColumnsKeepsTheWidthOfItsBoundariesShownSavedAndCopied) {
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    RegisterClipboardFormats();
    auto columns = [](int Count, int Width, const char* Cell = "", int Left = 0) {
        std::vector<std::pair<const char*, int>> cells;
        for (int i = 1; i <= Count; ++i)
            cells.emplace_back(Cell, Left + i * Width);
        return cells;
    };
    // LibreOffice's padding, 55 twips a side on every cell.
    const char* bordered =
        "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10"
        "\\clpadl55\\clpadfl3\\clpadt55\\clpadft3\\clpadr55\\clpadfr3\\clpadb55\\clpadfb3";
    const struct {
        const char* What;
        std::string Rows;
        int Twips;
    } cases[] = {
        {"eight columns of 1000 twips", TableRow(columns(8, 1000)), 8000},
        {"twelve columns of 1000 twips", TableRow(columns(12, 1000)), 12000},
        {"five columns of 1000 twips", TableRow(columns(5, 1000)), 5000},
        {"eight columns of 1000 twips with borders and padding", TableRow(columns(8, 1000, bordered)), 8000},
        {"eight columns of 1000 twips from -108, as LibreOffice writes them",
         TableRow(columns(8, 1000, "", -108), -108), 8000},
        {"six columns of 1500 twips, three merged across in the second row",
         TableRow(columns(6, 1500)) + TableRow({{"", 1500},
                                                {"\\clmgf", 3000},
                                                {"\\clmrg", 4500},
                                                {"\\clmrg", 6000},
                                                {"", 7500},
                                                {"", 9000}}),
         9000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ExpectTheTableShownSavedAndCopiedAtItsWidth(Folder.Path(), c.Rows, c.Twips);
    }
    EXPECT_TRUE(Boxes.Log.empty());
}

// Tables whose cells state their width in twips, as word processors write
// every cell, are as wide as their boundaries give, shown, saved and
// copied: each cell's width, converted on its own, made eight cells of
// 1000 twips 537 pixels wide where the boundaries give 533, and twenty of
// 502 twips 661 for 669. A word processor's row whose first cell states
// its width and whose others are of automatic width took the whole box
// (513 pixels in the box of 556) where it is 300 pixels wide, and a row
// with a cell more than its boundaries took a column more; so in the box
// of 556 pixels, where they fit.
TEST_F(InstrFormTest, CellsStatingTheirWidthKeepTheirTablesWidthShownSavedAndCopied) {
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    RegisterClipboardFormats();
    auto stating = [](int Count, int Width) {
        std::vector<std::pair<const char*, int>> cells;
        for (int i = 1; i <= Count; ++i)
            cells.emplace_back(Width == 1000 ? "\\clftsWidth3\\clwWidth1000" : "\\clftsWidth3\\clwWidth502",
                               i * Width);
        return cells;
    };
    const std::string twoBoundaries = "\\trowd\\trgaph108\\trleft0\\cellx3000\\cellx6000\\pard\\intbl ";
    const struct {
        const char* What;
        std::string Rows;
        int Twips, ClientWidth;
    } cases[] = {
        {"eight cells of 1000 twips", TableRow(stating(8, 1000)), 8000, 1000},
        {"twelve cells of 1000 twips", TableRow(stating(12, 1000)), 12000, 1000},
        {"twenty cells of 502 twips", TableRow(stating(20, 502)), 10040, 1000},
        {"a word processor's row",
         TableRow({{"\\trftsWidth1\\trautofit1\\clftsWidth3\\clwWidth1500", 1392},
                   {"\\clftsWidth1", 2892},
                   {"\\clftsWidth1", 4392}},
                  -108),
         4500, 556},
        {"three cells on two boundaries", twoBoundaries + "a\\cell b\\cell c\\cell\\row\n", 6000, 556},
        {"an empty cell past two boundaries", twoBoundaries + "a\\cell b\\cell\\cell\\row\n", 6000, 556},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const int shown =
            ExpectTheTableShownSavedAndCopiedAtItsWidth(Folder.Path(), c.Rows, c.Twips, 0, c.ClientWidth);
        std::printf("%s: %d px in the box of %d, the file %.1f\n", c.What, shown, c.ClientWidth,
                    c.Twips / 15.0);
    }
    EXPECT_TRUE(Boxes.Log.empty());
}

// A narrow column with LibreOffice's padding and borders that holds a word
// keeps its word's room inside them, as the table's layout keeps every
// column's minimal width: columns of 1000, 340 and 1000 twips, a word in
// each cell, come out wider than the 156 pixels the file gives them. The
// narrow column empty, without padding, or wide enough for its word, the
// table is as wide as the file gives it. Prints the widths.
TEST_F(InstrFormTest, ANarrowPaddedColumnHoldingAWordKeepsItsRoom) {
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    // LibreOffice's padding, 55 twips a side on every cell.
    const std::string padded =
        "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10"
        "\\clpadl55\\clpadfl3\\clpadt55\\clpadft3\\clpadr55\\clpadfr3\\clpadb55\\clpadfb3";
    auto table = [&](int Narrow, bool Padded, const char* Word) {
        const std::string look = Padded ? padded : "";
        return "\\trowd\\trgaph108\\trleft0" + look + "\\cellx1000" + look + "\\cellx" +
               std::to_string(1000 + Narrow) + look + "\\cellx" + std::to_string(2000 + Narrow) +
               "\\pard\\intbl word\\cell " + Word + "\\cell word\\cell\\row\n";
    };
    const struct {
        const char* What;
        std::string Rows;
        int Twips;
        bool Wider;
    } cases[] = {
        {"340 twips, padded, a word", table(340, true, "word"), 2340, true},
        {"340 twips, padded, empty", table(340, true, ""), 2340, false},
        {"340 twips, unpadded, a word", table(340, false, "word"), 2340, false},
        {"600 twips, padded, a word", table(600, true, "word"), 2600, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary | std::ios::trunc)
            << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + c.Rows + "\\pard after\\par}";
        TInstr_Form form(nullptr);
        form.Show();
        form.SetClientWidth(556);
        const int shown = InstrTableWidth(*form.Instr_RichEdit);
        const double file = c.Twips / 15.0;
        std::printf("columns of 1000, %s: %d px, the file %.0f\n", c.What, shown, file);
        EXPECT_GE(shown, file - 3);
        if (c.Wider) {
            EXPECT_GT(shown, std::lround(file) + 1);
            EXPECT_LE(shown, file + 20) << "at most a word's room";
        } else {
            EXPECT_LE(shown, std::lround(file) + 1);
        }
    }
    EXPECT_TRUE(Boxes.Log.empty());
}

// Where the box draws each word across, in pixels, nested tables' too.
void InstrWordsAcross(const TCustomRVFormattedData& Data, int X, std::map<std::string, double>& Words) {
    for (int d = 0; d < Data.DrawItems.Count(); ++d) {
        const TRVDrawLineInfo& item = *Data.DrawItems[d];
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(item.ItemNo))) {
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c)) {
                        int cx = 0, cy = 0;
                        cell->GetOrigin(cx, cy);
                        InstrWordsAcross(*cell, cx, Words);
                    }
            continue;
        }
        const std::string text = Data.GetItemTextAnsi(item.ItemNo);
        if (!text.empty() && Data.GetItem(item.ItemNo)->StyleNo >= 0) Words[text] = X + item.Left;
    }
}

// Where LibreOffice's PDF has each word across, in pixels of 96 dpi.
std::map<std::string, double> OfficeWordsAcross(const std::string& Folder, const std::string& Pdf) {
    std::map<std::string, double> words;
    EXPECT_EQ(RunOutside("cd '" + Folder + "' && pdftotext -bbox '" + Pdf + "' '" + Pdf + ".html' 2>&1", 120,
                         "pdftotext")
                  .Exit,
              0);
    const std::string boxes = ReadFileBytes(Folder + Pdf + ".html");
    static const std::regex word(R"re(<word xMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
        words[(*it)[2]] = std::stod((*it)[1]) * 96 / 72;
    return words;
}

// A row's indent as word processors write it is drawn where LibreOffice
// reads it, the first cell's text an inch right of the text's left
// (\trleft720, with its padding too), or left of it by the padding a word
// processor moves its rows by (\trleft-108\trpaddl108), which the box
// draws at its left edge, as it draws a paragraph's negative indent; a
// table nested in a cell, of automatic width, keeps its columns. The box's
// save reads in LibreOffice as the file does.
TEST_F(InstrFormTest, ARowsIndentIsDrawnAndSavedWhereLibreOfficeReadsIt) {
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    const std::string pad = "\\trpaddl108\\trpaddfl3\\trpaddr108\\trpaddfr3";
    auto row = [](const std::string& Words, const std::string& Name) {
        return "\\trowd" + Words + "\\cellx3000\\cellx6000\\pard\\intbl " + Name + "a\\cell " + Name +
               "b\\cell\\row\n\\pard x" + Name + "\\par\n";
    };
    const std::string nested = "\\trowd\\trleft0\\cellx6000\\cellx8000\\pard\\intbl no\\par"
                               "\\pard\\intbl\\itap2 ni0\\nestcell ni1\\nestcell{\\*\\nesttableprops"
                               "\\trowd\\cellx1504\\cellx3000\\nestrow}{\\nonesttables\\par}"
                               "\\pard\\intbl\\itap1 nx\\cell nb\\cell\\row\n";
    const std::string file = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard before\\par\n" +
                             row("\\trleft720", "inch") + row("\\trleft720" + pad, "padded") +
                             row("\\trleft-108" + pad, "moved") + nested + "\\pard after\\par}";
    std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary) << file;
    std::ofstream(Folder.Path() + "original.rtf", std::ios::binary) << file;
    std::map<std::string, double> shown;
    {
        TInstr_Form form(nullptr);
        form.Show();
        form.SetClientWidth(700);
        InstrWordsAcross(*form.Instr_RichEdit->RVData(), 0, shown);
        ASSERT_TRUE(form.Instr_RichEdit->SaveRtfFile(Folder.Path() + "saved.rtf", false));
    }
    // In pixels from the text's left, or in the nested table from its first
    // word; the row moved left of the text's left from the box's edge.
    constexpr double moved = 216 / 15.0;
    const std::map<std::string, std::pair<std::string, double>> where{
        {"incha", {"before", 48}},
        {"inchb", {"before", 200}},
        {"paddeda", {"before", 48}},
        {"paddedb", {"before", 200}},
        {"moveda", {"before", -108 / 15.0 + moved}},
        {"movedb", {"before", 200 + moved}},
        {"ni1", {"ni0", 1504 / 15.0}}};
    for (const auto& [word, place] : where) {
        ASSERT_TRUE(shown.count(word) && shown.count(place.first)) << word;
        EXPECT_NEAR(shown[word] - shown[place.first], place.second, 2) << word;
    }

    if (!HasProgram("soffice") || !HasProgram("pdftotext"))
        GTEST_SKIP()
            << "soffice or pdftotext is missing: apt-get install libreoffice-writer-nogui poppler-utils";
    if (!ConvertAllByOffice(Folder.Path(), {"original.rtf", "saved.rtf"}, "pdf")) return;
    std::map<std::string, double> original = OfficeWordsAcross(Folder.Path(), "original.pdf"),
                                  saved = OfficeWordsAcross(Folder.Path(), "saved.pdf");
    for (const auto& [word, place] : where) {
        ASSERT_TRUE(original.count(word) && saved.count(word)) << word;
        const double theirs = original[word] - original[place.first];
        std::printf(
            "%s: %.1f pt in LibreOffice, %.1f pt in its reading of the box's save, %.1f pt in the box\n",
            word.c_str(), theirs * 0.75, (saved[word] - saved[place.first]) * 0.75,
            (shown[word] - shown[place.first]) * 0.75);
        EXPECT_NEAR(saved[word] - saved[place.first], theirs, 2) << word;
        EXPECT_NEAR(shown[word] - shown[place.first], theirs + (word.rfind("moved", 0) == 0 ? moved : 0), 3)
            << word;
    }
    EXPECT_TRUE(Boxes.Log.empty());
}

// Where a one-word paragraph stands across, in pixels: its word's left
// and right, and its list number's left (-1 without one).
struct TInstrPlace {
    double Number = -1, Left = 0, Right = 0;
};

// Each one-word paragraph of the box, by its word.
std::map<std::string, TInstrPlace> InstrPlaces(const TCustomRVFormattedData& Data) {
    std::map<std::string, TInstrPlace> places;
    double number = -1;
    for (int d = 0; d < Data.DrawItems.Count(); ++d) {
        const TRVDrawLineInfo& item = *Data.DrawItems[d];
        if (dynamic_cast<const TRVMarkerItemInfo*>(Data.GetItem(item.ItemNo))) {
            number = item.Left;
        } else if (Data.GetItem(item.ItemNo)->StyleNo >= 0) {
            const std::string word = Data.GetItemTextAnsi(item.ItemNo);
            if (!word.empty()) places[word] = {number, double(item.Left), double(item.Left + item.Width)};
            number = -1;
        }
    }
    return places;
}

// The same in LibreOffice's PDF of Pdf, in pixels of 96 dpi: the number
// is the word before on its line.
std::map<std::string, TInstrPlace> OfficePlaces(const std::string& Folder, const std::string& Pdf) {
    EXPECT_EQ(RunOutside("cd '" + Folder + "' && pdftotext -bbox '" + Pdf + "' '" + Pdf + ".html' 2>&1", 120,
                         "pdftotext")
                  .Exit,
              0);
    const std::string boxes = ReadFileBytes(Folder + Pdf + ".html");
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)"[^>]*>([^<]*)</word>)re");
    struct TWord {
        std::string Text;
        double X, Y, Right;
    };
    std::vector<TWord> words;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back(
            {(*it)[4], std::stod((*it)[1]) * 96 / 72, std::stod((*it)[2]), std::stod((*it)[3]) * 96 / 72});
    std::map<std::string, TInstrPlace> places;
    for (const TWord& w : words) {
        TInstrPlace place{-1, w.X, w.Right};
        for (const TWord& n : words)
            if (std::abs(n.Y - w.Y) < 3 && n.X < w.X && n.X > place.Number) place.Number = n.X;
        places[w.Text] = place;
    }
    return places;
}

// One-word paragraphs, each Word after \pard and Words.
struct TIndentCase {
    const char* Word;
    std::string Words;
};

// The paragraphs of Cases (a list table before them), read by the box,
// saved by it and read by LibreOffice: each word and number stands in the
// box where LibreOffice puts the file's, LibreOffice puts the save's there
// too, and the box shows its save as it showed the file. Left is measured
// from the word "Base" of no indent, right from the right-aligned "Edge".
void ExpectIndentsWhereLibreOfficeReadsThem(TTempFolder& Folder, const std::string& ListTable,
                                            std::vector<TIndentCase> Cases) {
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    Cases.insert(Cases.begin(), {{"Base", ""}, {"Edge", "\\qr"}});
    std::string file = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + ListTable + "\\f0\\fs20\n";
    for (const TIndentCase& c : Cases)
        file += "\\pard" + c.Words + " " + c.Word + "\\par\n";
    file += "}";
    std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary | std::ios::trunc) << file;
    std::ofstream(Folder.Path() + "original.rtf", std::ios::binary) << file;
    auto show = [&](bool Save) {
        TInstr_Form form(nullptr);
        form.Show();
        form.SetClientWidth(700);
        if (Save) EXPECT_TRUE(form.Instr_RichEdit->SaveRtfFile(Folder.Path() + "saved.rtf", false));
        return InstrPlaces(*form.Instr_RichEdit->RVData());
    };
    std::map<std::string, TInstrPlace> shown = show(true);
    const std::string savedRtf = ReadFileBytes(Folder.Path() + "saved.rtf");
    std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary | std::ios::trunc) << savedRtf;
    std::map<std::string, TInstrPlace> shownAgain = show(false);
    // From the text's left, or from its right for what stands right.
    auto from = [](std::map<std::string, TInstrPlace>& Places, const TIndentCase& C) {
        const TInstrPlace& p = Places[C.Word];
        if (C.Words.find("\\qr") != std::string::npos) return std::pair(-1.0, p.Right - Places["Edge"].Right);
        const double base = Places["Base"].Left;
        return std::pair(p.Number < 0 ? -1 : p.Number - base, p.Left - base);
    };
    for (const TIndentCase& c : Cases) {
        SCOPED_TRACE(c.Word);
        ASSERT_TRUE(shown.count(c.Word) && shownAgain.count(c.Word));
        EXPECT_EQ(from(shownAgain, c), from(shown, c)) << "the box's save shown by the box\n" << savedRtf;
    }

    if (!HasProgram("soffice") || !HasProgram("pdftotext"))
        GTEST_SKIP()
            << "soffice or pdftotext is missing: apt-get install libreoffice-writer-nogui poppler-utils";
    if (!ConvertAllByOffice(Folder.Path(), {"original.rtf", "saved.rtf"}, "pdf")) return;
    std::map<std::string, TInstrPlace> original = OfficePlaces(Folder.Path(), "original.pdf"),
                                       saved = OfficePlaces(Folder.Path(), "saved.pdf");
    for (const TIndentCase& c : Cases) {
        SCOPED_TRACE(c.Word);
        ASSERT_TRUE(original.count(c.Word) && saved.count(c.Word));
        const auto theirs = from(original, c), ours = from(shown, c), again = from(saved, c);
        std::printf(
            "%-12s number %6.1f text %6.1f pt in LibreOffice, %6.1f %6.1f in its reading of the save, "
            "%6.1f %6.1f in the box\n",
            c.Word, theirs.first * 0.75, theirs.second * 0.75, again.first * 0.75, again.second * 0.75,
            ours.first * 0.75, ours.second * 0.75);
        EXPECT_NEAR(again.first, theirs.first, 1.5) << "the save's number\n" << savedRtf;
        EXPECT_NEAR(again.second, theirs.second, 1.5) << "the save's word\n" << savedRtf;
        EXPECT_NEAR(ours.first, theirs.first, 2.5) << "the box's number";
        EXPECT_NEAR(ours.second, theirs.second, 2.5) << "the box's word";
    }
}

// Numbered lists of one level at 0.5 inch hanging by 0.25 (1.), each
// \lsN a list of its own, those of Bullets of bullets.
std::string IndentLists(int Count, const std::vector<int>& Bullets = {}) {
    std::string table = "{\\*\\listtable", overrides = "{\\*\\listoverridetable";
    for (int i = 1; i <= Count; ++i) {
        const std::string n = std::to_string(i);
        const bool bullet = std::find(Bullets.begin(), Bullets.end(), i) != Bullets.end();
        table += "{\\list\\listtemplateid" + n +
                 (bullet ? "{\\listlevel\\levelnfc23\\leveljc0{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}"
                         : "{\\listlevel\\levelnfc0\\leveljc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
                           "{\\levelnumbers\\'01;}") +
                 "\\fi-360\\li720}\\listid" + n + "}";
        overrides += "{\\listoverride\\listid" + n + "\\listoverridecount0\\ls" + n + "}";
    }
    return table + "}" + overrides + "}";
}

// A paragraph's start and end indents (\lin, \rin): the sides of a left-
// to-right paragraph, a later word of a side winning, and the right and
// the left of a right-to-left one, whichever word comes first.
TEST_F(InstrFormTest, StartAndEndIndentsStandWhereLibreOfficeReadsThem) {
    ExpectIndentsWhereLibreOfficeReadsThem(Folder, "",
                                           {{"Startone", "\\lin720"},
                                            {"Starttwo", "\\li360\\lin1080"},
                                            {"Startthree", "\\lin1080\\li360"},
                                            {"Endone", "\\qr\\rin720"},
                                            {"Endtwo", "\\qr\\ri360\\rin1080"},
                                            {"Rtlstart", "\\rtlpar\\qr\\lin720"},
                                            {"Rtlend", "\\rtlpar\\ql\\rin720"},
                                            {"Rtlbefore", "\\lin720\\rtlpar\\qr"}});
    EXPECT_TRUE(Boxes.Log.empty());
}

// List items giving only some of their indents, first in their list and
// after an item of the level's indents: a first-line indent alone, a left
// one alone, and a first-line indent beside the level's left indent, which
// LibreOffice reads as none, or beside another.
TEST_F(InstrFormTest, ListItemsGivingPartOfTheirIndentsStandWhereLibreOfficeReadsThem) {
    ExpectIndentsWhereLibreOfficeReadsThem(Folder, IndentLists(6),
                                           {{"Onlyfi", "\\ls1\\ilvl0\\fi0"},
                                            {"Afterfi", "\\ls1\\ilvl0\\li720\\fi-360"},
                                            {"Onlyli", "\\ls2\\ilvl0\\li0"},
                                            {"Onlylin", "\\ls3\\ilvl0\\lin0"},
                                            {"Samelifi", "\\ls4\\ilvl0\\li720\\fi0"},
                                            {"Deepfi", "\\ls5\\ilvl0\\li1440\\fi0"},
                                            {"Levels", "\\ls6\\ilvl0\\li720\\fi-360"},
                                            {"Secondfi", "\\ls6\\ilvl0\\fi0"},
                                            {"Secondlifi", "\\ls6\\ilvl0\\li720\\fi0"},
                                            {"Seconddeep", "\\ls6\\ilvl0\\li1440\\fi0"},
                                            {"Secondhang", "\\ls6\\ilvl0\\li1440\\fi-360"},
                                            {"Secondright", "\\ls6\\ilvl0\\li720\\ri0\\fi0"}});
    EXPECT_TRUE(Boxes.Log.empty());
}

// Lists as LibreOffice writes them, each item's indents twice, the latter
// its own: a bullet of its own 2.5 cm before one of its level's, a number
// of its level's before one of its own 3 cm. The box draws each at its own.
TEST_F(InstrFormTest, ListItemsOfTheirOwnIndentsStandThereAsLibreOfficeWritesThem) {
    auto office = [](const std::string& Twips) {
        return "\\li2137\\ri0\\lin2137\\rin0\\fi-360\\ql\\li" + Twips + "\\ri0\\lin" + Twips +
               "\\rin0\\fi-360";
    };
    ExpectIndentsWhereLibreOfficeReadsThem(Folder, IndentLists(2, {1}),
                                           {{"Ownbullet", "\\ls1\\ilvl0" + office("1417")},
                                            {"Levelbullet", "\\ls1\\ilvl0" + office("720")},
                                            {"Levelnumber", "\\ls2\\ilvl0" + office("720")},
                                            {"Ownnumber", "\\ls2\\ilvl0" + office("1701")}});
    EXPECT_TRUE(Boxes.Log.empty());
}

// A table of one row nested in a cell, of four cells Twips wide.
std::string NestedTable(int Twips) {
    std::string cells = "\\pard\\intbl\\itap2 ", row = "{\\*\\nesttableprops\\trowd\\trgaph108\\trleft0";
    for (int i = 1; i <= 4; ++i) {
        cells += std::string(1, char('a' + i - 1)) + "\\nestcell ";
        row += "\\cellx" + std::to_string(Twips * i / 4);
    }
    return cells + row + "\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1 ";
}

// A row of a table whose cells hold Content: each cell's words, before its
// right edge, then that edge and its content.
std::string RowOf(const std::vector<std::tuple<const char*, int, std::string>>& Cells, int Left = 0) {
    std::string rtf = "\\trowd\\trgaph108\\trleft" + std::to_string(Left), content = "\\pard\\intbl ";
    for (const auto& [words, edge, text] : Cells) {
        rtf += std::string(words) + "\\cellx" + std::to_string(edge);
        content += text + "\\cell ";
    }
    return rtf + content + "\\row\n";
}

// A table nested in a cell, a little or much wider than the cell, fits into
// it and leaves the table that holds it as wide as its boundaries give,
// whichever of its rows, columns or merged cells holds it, and whether the
// rows start apart; one narrower keeps its width. So in the box, saved and
// copied. The table nested a little wider spread the one holding it by a
// hundred pixels where its rows start apart, its narrow column taking half.
TEST_F(InstrFormTest, ANestedTableWiderThanItsCellLeavesItsTableItsWidthShownSavedAndCopied) {
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    RegisterClipboardFormats();
    const std::string wider = NestedTable(3107);
    const struct {
        const char* What;
        std::string Rows;
        int Twips;
    } cases[] = {
        {"a little wider, the rows apart", RowOf({{"", 3000, "A"}}) + RowOf({{"", 3240, wider}}, 240), 3240},
        {"a little wider, in the first row", RowOf({{"", 3000, wider}}) + RowOf({{"", 3240, "A"}}, 240),
         3240},
        {"a little wider, the rows aligned", RowOf({{"", 3000, "A"}}) + RowOf({{"", 3000, wider}}), 3000},
        {"a little wider, in the second column",
         RowOf({{"", 2000, "A"}, {"", 5000, wider}}) + RowOf({{"", 2000, "B"}, {"", 5000, "C"}}), 5000},
        {"a little wider, in a cell merged across",
         RowOf({{"\\clmgf", 1500, wider}, {"\\clmrg", 3000, ""}}) + RowOf({{"", 1500, "A"}, {"", 3000, "B"}}),
         3000},
        {"twice as wide", RowOf({{"", 3000, "A"}}) + RowOf({{"", 3240, NestedTable(6000)}}, 240), 3240},
        {"narrower", RowOf({{"", 3000, "A"}}) + RowOf({{"", 3240, NestedTable(2800)}}, 240), 3240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ExpectTheTableShownSavedAndCopiedAtItsWidth(Folder.Path(), c.Rows, c.Twips);
        std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary | std::ios::trunc)
            << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + c.Rows + "\\pard after\\par}";
        TInstr_Form form(nullptr);
        form.Show();
        form.SetClientWidth(1000);
        int nested = 0;
        TCustomRVData& data = *form.Instr_RichEdit->RVData();
        for (int i = 0; i < data.ItemCount(); ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i)))
                for (int r = 0; r < table->RowCount(); ++r)
                    for (int col = 0; col < table->ColCount(); ++col)
                        if (TRVTableCellData* cell = table->GetCell(r, col))
                            for (int k = 0; k < cell->ItemCount(); ++k)
                                if (auto* inner = dynamic_cast<TRVTableItemInfo*>(cell->GetItem(k))) {
                                    ++nested;
                                    EXPECT_LE(inner->GetWidth(nullptr), cell->GetWidth())
                                        << "the nested table";
                                }
        EXPECT_EQ(nested, 1);
    }
    EXPECT_TRUE(Boxes.Log.empty());
}

// A blue picture of Width x 60 pixels, as hexadecimal PNG.
std::string BluePictureHex(int Width) {
    QImage image(Width, 60, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toHex().toStdString();
}

// Calls Seen with every drawing item of Data and of its tables' cells, at
// every depth, with its left and right in the box's coordinates.
void EachDrawItem(TCustomRVFormattedData& Data, int X,
                  const std::function<void(const TCustomRVItemInfo&, int, int)>& Seen) {
    for (int i = 0; i < Data.DrawItems.Count(); ++i) {
        const TRVDrawLineInfo& d = *Data.DrawItems[i];
        const TCustomRVItemInfo& item = *Data.GetItem(d.ItemNo);
        Seen(item, X + d.Left, X + d.Left + d.Width);
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(&item))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c)) {
                        int x, y;
                        cell->GetOrigin(x, y);
                        EachDrawItem(*cell, x, Seen);
                    }
    }
}

// Pixels of the box, as it paints itself, in the columns From..To that
// Counts holds of.
int BoxPixels(TZoroZudoEdit& Box, int From, int To, const std::function<bool(int R, int G, int B)>& Counts) {
    TBitmap shot(Box.Width(), Box.Height());
    Box.PaintTo(shot.Canvas(), 0, 0);
    int n = 0;
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = std::max(From, 0); x < std::min(To, shot.Width()); ++x) {
            const TColor p = shot.Pixel(x, y);
            n += Counts(GetRValue(p), GetGValue(p), GetBValue(p));
        }
    return n;
}

bool Dark(int R, int G, int B) {
    return R * 299 + G * 587 + B * 114 < 100000;
}

// The words written in red (200, 0, 0).
bool RedWord(int R, int G, int B) {
    return R > 140 && G < 60 && B < 60;
}

// The pictures of Data that have an image.
int PicturesOf(TCustomRVData& Data) {
    int pictures = 0;
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (auto* item = dynamic_cast<TRVGraphicItemInfo*>(&Data.LiveItem(i)); item && item->Image)
            ++pictures;
    return pictures;
}

// A picture frame whose text holds its picture again, as word processors
// write an embedded object in one, is shown and copied with one picture.
TEST_F(InstrFormTest, APictureFrameWhosePictureIsAlsoInItsTextIsShownAndCopiedOnce) {
    using namespace picture_samples;
    const std::string png = "{\\pict\\pngblip\\picw4\\pich2 " + HexOf(HalfClearPng()) + "}";
    const std::string shapePicture = "{\\*\\shppict" + png + "}";
    auto frame = [&](const std::string& Text, const std::string& After) {
        return "{\\rtf1 Before{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright600\\shpbottom450"
               "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv " +
               png + "}}{\\shptxt " + Text + "}}" + After + "}after.\\par}";
    };
    struct TCase {
        const char* What;
        std::string Rtf;
    };
    const TCase cases[] = {
        {"the picture in its text", frame(shapePicture, "")},
        {"an object in its text, the picture its result",
         frame("{\\object\\objemb{\\*\\objdata 0102}{\\result " + shapePicture + "}}", "")},
        {"the picture in its text, an old drawing as its result",
         frame(shapePicture, "{\\shprslt{\\*\\do\\dobxcolumn\\dptxbx{\\dptxbxtext " + shapePicture + "}}}")},
    };
    TMemoryClipboard clipboard;
    RegisterClipboardFormats();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary | std::ios::trunc) << c.Rtf;
        TInstr_Form form(nullptr);
        EXPECT_EQ(InstrBoxText(form), "Beforeafter.") << "no notice";
        EXPECT_EQ(PicturesOf(*form.Instr_RichEdit->RVData()), 1);
        form.Instr_RichEdit->SelectAll();
        ASSERT_TRUE(form.Instr_RichEdit->CopySelection());
        const HGLOBAL block = Clipboard()->GetAsHandle(ClipboardFormatRTF);
        ASSERT_TRUE(block);
        TRVRTFReadResult copied = ReadRtfDocument(std::string(block->begin(), block->end()));
        ASSERT_EQ(copied.Code, rtf_ec_OK);
        EXPECT_EQ(PicturesOf(*copied.Document), 1) << "copied";
    }
}

// The window's box, as it paints itself, has a red box round its two middle
// lines of words, with no line across it, the other two outside (Box), or
// no red at all.
void ExpectFrameBox(TZoroZudoEdit& Edit, bool Box) {
    TBitmap shot(Edit.Width(), Edit.Height());
    Edit.PaintTo(shot.Canvas(), 0, 0);
    // The red pixels' bounds, and the rows of red in their left column.
    int left = shot.Width(), right = -1, top = shot.Height(), bottom = -1;
    auto red = [&](int X, int Y) {
        const TColor p = shot.Pixel(X, Y);
        return RedWord(GetRValue(p), GetGValue(p), GetBValue(p));
    };
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x)
            if (red(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (!Box) {
        EXPECT_EQ(right, -1) << "red at " << left << ", " << top;
        return;
    }
    ASSERT_GE(right, 0) << "no red";
    int leftRows = 0, topLine = 0, bottomLine = 0;
    for (int y = top; y <= bottom; ++y)
        leftRows += red(left, y);
    for (int x = left; x <= right; ++x) {
        topLine += red(x, top);
        bottomLine += red(x, bottom);
    }
    EXPECT_EQ(leftRows, bottom - top + 1) << "the left line runs down the box unbroken";
    // Across it, but for a corner's pixel, and nowhere between.
    EXPECT_GE(topLine, right - left);
    EXPECT_GE(bottomLine, right - left);
    for (int y = top + 1; y < bottom; ++y) {
        int across = 0;
        for (int x = left + 1; x < right; ++x)
            across += red(x, y);
        EXPECT_LT(across, (right - left) / 2) << "a line across the box at row " << y - top;
    }
    // Both paragraphs' lines of words lie inside it, the others' outside.
    auto textLines = [&](bool Inside) {
        int lines = 0;
        bool before = false;
        for (int y = 0; y < shot.Height(); ++y) {
            bool words = false;
            if ((y > top && y < bottom) == Inside)
                for (int x = left + 1; x < right && !words; ++x) {
                    const TColor p = shot.Pixel(x, y);
                    words = Dark(GetRValue(p), GetGValue(p), GetBValue(p)) && !red(x, y);
                }
            lines += words && !before;
            before = words;
        }
        return lines;
    };
    EXPECT_EQ(textLines(true), 2);
    EXPECT_EQ(textLines(false), 2);
}

// A text frame's line, red here, is drawn round the frame's words as one
// box, in the window, with no notice: no line between its paragraphs, and
// its sides unbroken also where the paragraphs keep space between them; a
// frame without a line has no box. The words after the frame in its
// paragraph stand apart and outside the box, also where the frame is a
// SHAPE field's result, as LibreOffice writes a frame it holds as a drawing
// shape, and where it stands in a table's cell, its paragraphs marked in
// the table or not; and so in the copy, its text and its RTF, which the
// window shows as it shows the file.
TEST_F(InstrFormTest, ATextFramesLineIsDrawnAsABoxDownItsWords) {
    enum TWhere { Paragraph, Field, Cell };
    auto frame = [](const std::string& Line, const std::string& Spacing = "", TWhere Where = Paragraph) {
        const std::string shape = "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright3400\\shpbottom1132"
                                  "{\\sp{\\sn shapeType}{\\sv 202}}" +
                                  Line + "{\\shptxt\\pard" + Spacing +
                                  " Words of the frame\\par Second line\\par}}}";
        if (Where == Cell)
            return "{\\rtf1\\ansi Before.\\par\\trowd\\cellx6000\\pard\\intbl " + shape +
                   "After.\\cell\\row}";
        return "{\\rtf1\\ansi Before.\\par" +
               (Where == Field ? "{\\field{\\*\\fldinst SHAPE }{\\fldrslt" + shape + "}}" : shape) +
               "After.\\par}";
    };
    const std::string red = "{\\sp{\\sn lineColor}{\\sv 255}}{\\sp{\\sn lineWidth}{\\sv 635}}";
    struct TCase {
        const char* What;
        std::string Rtf;
        bool Box;
    };
    const TCase cases[] = {
        {"a red line", frame(red), true},
        {"a red line, space before and after each paragraph", frame(red, "\\sb240\\sa360"), true},
        {"no line", frame("{\\sp{\\sn lineColor}{\\sv 255}}{\\sp{\\sn fLine}{\\sv 0}}"), false},
        {"a red line, in a SHAPE field", frame(red, "", Field), true},
        {"a red line, space before and after each paragraph, in a SHAPE field",
         frame(red, "\\sb240\\sa360", Field), true},
        {"a red line, in a table's cell", frame(red, "", Cell), true},
        {"a red line, in a table's cell, its paragraphs marked in the table", frame(red, "\\intbl", Cell),
         true},
    };
    const std::string shown = "Before.\nWords of the frame\nSecond line\nAfter.";
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    TMemoryClipboard clipboard;
    RegisterClipboardFormats();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary | std::ios::trunc) << c.Rtf;
        std::string copied;
        {
            TInstr_Form form(nullptr);
            form.Show();
            EXPECT_EQ(InstrBoxText(form), shown) << "no notice";
            ExpectFrameBox(*form.Instr_RichEdit, c.Box);
            form.Instr_RichEdit->SelectAll();
            ASSERT_TRUE(form.Instr_RichEdit->CopySelection());
            QString text = QString::fromStdString(AnsiToUtf8(Clipboard()->AsText()));
            text.replace("\r\n", "\n");
            // A table's last row ends with a line's end.
            while (text.endsWith('\n'))
                text.chop(1);
            EXPECT_EQ(text.toStdString(), shown) << "the copy's text";
            const HGLOBAL block = Clipboard()->GetAsHandle(ClipboardFormatRTF);
            ASSERT_TRUE(block);
            copied.assign(block->begin(), block->end());
        }
        SCOPED_TRACE("the copy");
        std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary | std::ios::trunc) << copied;
        TInstr_Form copy(nullptr);
        copy.Show();
        EXPECT_EQ(InstrBoxText(copy), shown);
        ExpectFrameBox(*copy.Instr_RichEdit, c.Box);
    }
}

// The red box the window's box paints: "l", "t", "r", "b" for each of its
// sides drawn whole, and the lines of words inside its bounds; "" and 0
// without red, "bar" and 0 for a red line alone.
struct TRedBox {
    std::string Sides;
    int Lines = 0;
};

TRedBox RedBox(TZoroZudoEdit& Edit) {
    TBitmap shot(Edit.Width(), Edit.Height());
    Edit.PaintTo(shot.Canvas(), 0, 0);
    auto red = [&](int X, int Y) {
        const TColor p = shot.Pixel(X, Y);
        return RedWord(GetRValue(p), GetGValue(p), GetBValue(p));
    };
    int left = shot.Width(), right = -1, top = shot.Height(), bottom = -1;
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x)
            if (red(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    TRedBox box;
    if (right < 0) return box;
    // A bar, not a box.
    if (right - left < 3 || bottom - top < 3) {
        box.Sides = "bar";
        return box;
    }
    // Down, but for the corners' pixels.
    auto down = [&](int X) {
        for (int y = top + 1; y < bottom; ++y)
            if (!red(X, y)) return false;
        return true;
    };
    // Across, but for a corner's pixel.
    auto across = [&](int Y) {
        int n = 0;
        for (int x = left; x <= right; ++x)
            n += red(x, Y);
        return n >= right - left;
    };
    box.Sides = std::string(down(left) ? "l" : "") + (across(top) ? "t" : "") + (down(right) ? "r" : "") +
                (across(bottom) ? "b" : "");
    bool before = false;
    for (int y = top + 1; y < bottom; ++y) {
        bool words = false;
        for (int x = left + 1; x < right && !words; ++x) {
            const TColor p = shot.Pixel(x, y);
            words = Dark(GetRValue(p), GetGValue(p), GetBValue(p)) && !red(x, y);
        }
        box.Lines += words && !before;
        before = words;
    }
    return box;
}

// A paragraph bordered with \box, as LibreOffice writes one bordered alike
// on four sides, is drawn boxed round its words on all four, as the same
// border written side by side is; a side's own word after \box takes that
// side off or draws it otherwise, and \box without a line draws none. So
// in a table's cell, and so from the window's save and from its copy.
TEST_F(InstrFormTest, AParagraphBoxedWithBoxIsDrawnBoxedShownSavedAndCopied) {
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    RegisterClipboardFormats();
    const std::string line = "\\brdrs\\brdrw20\\brdrcf1\\brsp57";
    auto file = [](const std::string& Body) {
        return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}\\f0\\fs20 "
               "\\pard Before\\par " +
               Body + "\\pard After\\par}";
    };
    const struct {
        const char* What;
        std::string Rtf;
        const char* Sides;
    } cases[] = {
        {"as LibreOffice writes it", file("\\pard\\box" + line + " Boxed words\\par"), "ltrb"},
        {"side by side",
         file("\\pard\\brdrl" + line + "\\brdrt" + line + "\\brdrr" + line + "\\brdrb" + line +
              " Boxed words\\par"),
         "ltrb"},
        {"its top taken off", file("\\pard\\box" + line + "\\brdrt\\brdrnone Boxed words\\par"), "lrb"},
        {"its left drawn thicker",
         file("\\pard\\box" + line + "\\brdrl\\brdrs\\brdrw60\\brdrcf1 Boxed words\\par"), "ltrb"},
        {"without a line", file("\\pard\\box\\brdrnone Boxed words\\par"), ""},
        {"in a table's cell",
         file("\\trowd\\trgaph108\\trpaddl108\\trpaddr108\\trpaddt20\\trpaddb20\\trpaddfl3\\trpaddfr3\\trpadd"
              "ft3\\trpaddfb3\\cellx4000\\pard\\intbl\\box" +
              line + " Boxed words\\cell\\row"),
         "ltrb"},
    };
    TMemoryClipboard clipboard;
    const std::string name = Folder.Path() + "Instr.rtf";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const int lines = *c.Sides ? 1 : 0;
        std::ofstream(name, std::ios::binary | std::ios::trunc) << c.Rtf;
        std::string saved, copied;
        {
            TInstr_Form form(nullptr);
            form.Show();
            const TRedBox box = RedBox(*form.Instr_RichEdit);
            EXPECT_EQ(box.Sides, c.Sides);
            EXPECT_EQ(box.Lines, lines);
            ASSERT_TRUE(form.Instr_RichEdit->SaveRtfFile(Folder.Path() + "saved.rtf", false));
            saved = ReadFileBytes(Folder.Path() + "saved.rtf");
            form.Instr_RichEdit->SelectAll();
            Press(form.Instr_RichEdit, Qt::Key_C, Qt::ControlModifier);
            const HGLOBAL block = Clipboard()->GetAsHandle(ClipboardFormatRTF);
            ASSERT_TRUE(block);
            copied.assign(block->begin(), block->end());
        }
        for (const auto& [how, rtf] : {std::pair{"saved", &saved}, std::pair{"copied", &copied}}) {
            std::ofstream(name, std::ios::binary | std::ios::trunc) << *rtf;
            TInstr_Form again(nullptr);
            again.Show();
            const TRedBox box = RedBox(*again.Instr_RichEdit);
            EXPECT_EQ(box.Sides, c.Sides) << how;
            EXPECT_EQ(box.Lines, lines) << how;
        }
    }
    EXPECT_TRUE(Boxes.Log.empty());
}

// The words of the notes of Data and of its tables' cells, each note's
// paragraphs between brackets.
std::string NotesWords(TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        TCustomRVItemInfo& item = Data.LiveItem(i);
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(&item))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c)) out += NotesWords(*cell);
        if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(&item)) {
            TCustomRVData& body = *note->Document;
            out += "[";
            for (int j = 0; j < body.ItemCount(); ++j)
                out += (j > 0 && body.LiveItem(j).StartsParagraph() ? "|" : "") +
                       AnsiToUtf8(body.GetItemTextAnsi(j));
            out += "]";
        }
    }
    return out;
}

// The window shows Rtf as Shown (its text as copied) with the notes' words
// Notes, and so it shows a save of it and a copy of it; the copy's text is
// Shown too.
void ExpectShownSavedAndCopied(const std::string& Folder, const std::string& Rtf, const std::string& Shown,
                               const std::string& Notes) {
    const std::string file = Folder + "Instr.rtf";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << Rtf;
    std::string saved, copied;
    {
        TInstr_Form form(nullptr);
        form.Show();
        EXPECT_EQ(InstrBoxText(form), Shown);
        EXPECT_EQ(NotesWords(*form.Instr_RichEdit->RVData()), Notes);
        ASSERT_TRUE(form.Instr_RichEdit->SaveRtfFile(Folder + "saved.rtf", false));
        saved = ReadFileBytes(Folder + "saved.rtf");
        form.Instr_RichEdit->SelectAll();
        ASSERT_TRUE(form.Instr_RichEdit->CopySelection());
        QString text = QString::fromStdString(AnsiToUtf8(Clipboard()->AsText()));
        text.replace("\r\n", "\n");
        // A table's last row ends with a line's end.
        while (text.endsWith('\n'))
            text.chop(1);
        EXPECT_EQ(text.toStdString(), Shown) << "the copy's text";
        const HGLOBAL block = Clipboard()->GetAsHandle(ClipboardFormatRTF);
        ASSERT_TRUE(block);
        copied.assign(block->begin(), block->end());
    }
    for (const auto& [how, rtf] : {std::pair{"the save", &saved}, std::pair{"the copy", &copied}}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << *rtf;
        TInstr_Form again(nullptr);
        EXPECT_EQ(InstrBoxText(again), Shown) << how;
        EXPECT_EQ(NotesWords(*again.Instr_RichEdit->RVData()), Notes) << how;
    }
}

// A list item keeps its number beside a text frame in it, as LibreOffice
// writes one there: the frame's words are a document of their own, which
// takes no number, and the item's words after the frame take the item's,
// or none when words of the item came before the frame. A note's words are
// its own too, and the words after the note go on in the paragraph that
// holds it, also when the note ends with a paragraph's end. So in the
// window, a save and a copy read back.
TEST_F(InstrFormTest, AListItemKeepsItsNumberAndItsParagraphBesideAFrameOrANote) {
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    TMemoryClipboard clipboard;
    RegisterClipboardFormats();
    const std::string head =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\n"
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\leveltemplateid1\\levelstartat1"
        "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}{"
        "\\listlevel\\levelnfc4\\leveltemplateid2"
        "\\levelstartat1{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}\\fi-360\\li1440}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";
    auto frame = [](const std::string& Words) {
        return "{\\field{\\*\\fldinst SHAPE }{\\fldrslt{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2266"
               "\\shpbottom552\\shpwr2{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\loch{" +
               Words + "}\\par}}}}}";
    };
    const std::string item = "\\pard\\ls1\\ilvl0\\li720\\fi-360 ",
                      sub = "\\pard\\ls1\\ilvl1\\li1440\\fi-360 ";
    const std::string cell = "\\trowd\\cellx5000\\pard\\intbl\\ls1\\ilvl0\\li720\\fi-360 ";
    struct TCase {
        const char* What;
        std::string Body;
        const char* Shown;
        const char* Notes = "";
    };
    const TCase cases[] = {
        {"a frame at an item's start",
         item + frame("FRAME text") + "A1 item one words\\par " + item +
             "B1 item two\\par \\pard C1 after\\par",
         "FRAME text\n1. A1 item one words\n2. B1 item two\nC1 after"},
        {"words of the item before the frame",
         item + "Before " + frame("FRAME text") + "after\\par " + item + "B1\\par",
         "1. Before \nFRAME text\nafter\n2. B1"},
        {"a frame alone in an item", item + frame("FRAME text") + "\\par " + item + "B1\\par",
         "FRAME text\n1. \n2. B1"},
        {"two frames at an item's start",
         item + frame("FRAME one") + frame("FRAME two") + "A1\\par " + item + "B1\\par",
         "FRAME one\nFRAME two\n1. A1\n2. B1"},
        {"a frame in an item of the second level",
         item + "A1\\par " + sub + frame("FRAME text") + "Sub one\\par " + sub + "Sub two\\par " + item +
             "B1\\par",
         "1. A1\nFRAME text\na) Sub one\nb) Sub two\n2. B1"},
        {"a frame in an item in a table's cell",
         item + "A1\\par " + cell + frame("FRAME text") + "B1\\cell\\row " + item + "C1\\par",
         "1. A1\nFRAME text\n2. B1\n\n3. C1"},
        {"a note ending a paragraph in it", "a{\\footnote \\pard n\\par}b\\par c\\par", "a1b\nc", "[n]"},
        {"a note without a paragraph of its own in an item",
         item + "a{\\footnote n\\par}b\\par " + item + "c\\par", "1. a1b\n2. c", "[n]"},
        {"an endnote", "a{\\footnote\\ftnalt \\pard n\\par}b\\par c\\par", "aib\nc", "[n]"},
        {"notes at a paragraph's start, side by side and at its end",
         "{\\footnote \\pard n\\par}a{\\footnote \\pard m\\par}{\\footnote \\pard o\\par}b"
         "{\\footnote \\pard p\\par}\\par c\\par",
         "1a23b4\nc", "[n][m][o][p]"},
        {"a note in a table's cell",
         "\\trowd\\cellx3000\\cellx6000\\pard\\intbl a{\\footnote \\pard n\\par}b\\cell c\\cell\\row\\pard "
         "d\\par",
         "a1b\nc\n\nd", "[n]"},
        {"a note as LibreOffice writes one",
         item +
             "a{{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain {\\loch n}\\par \\pard\\plain \\s26 }}}"
             "b\\par " +
             item + "c\\par",
         "1. a1b\n2. c", "[n]"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        ExpectShownSavedAndCopied(Folder.Path(), head + c.Body + "\n}", c.Shown, c.Notes);
    }
    EXPECT_TRUE(Boxes.Log.empty());
}

// The top of each word of a PDF page, in points, by the word.
std::map<std::string, double> PdfWordTops(const std::string& Folder, const std::string& Pdf) {
    std::map<std::string, double> tops;
    const std::string boxes = Folder + "boxes.html";
    if (RunOutside("cd '" + Folder + "' && pdftotext -bbox -f 1 -l 1 '" + Pdf + "' '" + boxes + "'", 120,
                   "pdftotext")
            .Exit != 0)
        return tops;
    const std::string html = ReadFileBytes(boxes);
    static const std::regex word("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        tops.emplace((*it)[2], std::stod((*it)[1]));
    return tops;
}

// A text frame's box whose paragraphs keep space between them, saved from
// the window, reads back in the window as it was drawn, and another word
// processor reads the save as one box down the paragraphs, its sides
// unbroken, with the space between them it gives them in the original.
TEST_F(InstrFormTest, ATextFramesBoxWithSpacingIsSavedAsTheWindowDrawsIt) {
    struct TCase {
        const char* What;
        std::string Text;
        std::vector<std::string> Words;
    };
    const TCase cases[] = {
        {"two paragraphs, space before and after each",
         "\\pard\\sb240\\sa360 First\\par Second\\par",
         {"First", "Second"}},
        {"four paragraphs",
         "\\pard\\sb240\\sa360 First\\par Second\\par Third\\par Fourth\\par",
         {"First", "Second", "Third", "Fourth"}},
        {"space after the first only, before the second only",
         "\\pard\\sa480 First\\par\\pard\\sb300 Second\\par",
         {"First", "Second"}},
    };
    const std::string file = Folder.Path() + "Instr.rtf";
    const bool office = HasProgram("soffice") && HasProgram("pdftotext") && HasProgram("pdftoppm");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string original =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
            "Before.\\par{\\shp{\\*\\shpinst\\shpleft0\\shptop0"
            "\\shpright4000\\shpbottom5000{\\sp{\\sn shapeType}{\\sv 202}}{\\sp{\\sn lineColor}{\\sv 255}}"
            "{\\sp{\\sn lineWidth}{\\sv 635}}{\\shptxt " +
            c.Text + "}}}After.\\par}";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << original;
        std::ofstream(Folder.Path() + "original.rtf", std::ios::binary | std::ios::trunc) << original;
        TInstr_Form form(nullptr);
        form.Show();
        const std::string text = InstrBoxText(form);
        TBitmap shown(form.Instr_RichEdit->Width(), form.Instr_RichEdit->Height());
        form.Instr_RichEdit->PaintTo(shown.Canvas(), 0, 0);
        ASSERT_TRUE(form.Instr_RichEdit->SaveRtfFile(Folder.Path() + "saved.rtf", false));

        // The window shows the save as it showed the original.
        std::filesystem::copy_file(Folder.Path() + "saved.rtf", file,
                                   std::filesystem::copy_options::overwrite_existing);
        {
            TInstr_Form again(nullptr);
            again.Show();
            EXPECT_EQ(InstrBoxText(again), text);
            TBitmap back(again.Instr_RichEdit->Width(), again.Instr_RichEdit->Height());
            again.Instr_RichEdit->PaintTo(back.Canvas(), 0, 0);
            ASSERT_EQ(back.Width(), shown.Width());
            ASSERT_EQ(back.Height(), shown.Height());
            int differ = 0;
            for (int y = 0; y < shown.Height(); ++y)
                for (int x = 0; x < shown.Width(); ++x)
                    differ += back.Pixel(x, y) != shown.Pixel(x, y);
            EXPECT_EQ(differ, 0) << "pixels drawn otherwise from the save";
        }

        if (!office) continue;
        if (!ConvertByOffice(Folder.Path(), "original.rtf", "pdf") ||
            !ConvertByOffice(Folder.Path(), "saved.rtf", "pdf"))
            return;
        const auto before = PdfWordTops(Folder.Path(), "original.pdf");
        const auto after = PdfWordTops(Folder.Path(), "saved.pdf");
        for (std::size_t i = 0; i + 1 < c.Words.size(); ++i) {
            const std::string &upper = c.Words[i], &lower = c.Words[i + 1];
            ASSERT_TRUE(before.count(upper) && before.count(lower) && after.count(upper) &&
                        after.count(lower))
                << upper << ", " << lower << " on both pages";
            EXPECT_NEAR(after.at(lower) - after.at(upper), before.at(lower) - before.at(upper), 2)
                << "from " << upper << " to " << lower;
            std::printf("LibreOffice reads %s to %s as %.1f pt in the original, %.1f pt in the save\n",
                        upper.c_str(), lower.c_str(), before.at(lower) - before.at(upper),
                        after.at(lower) - after.at(upper));
        }

        // The save's page at 2 pixels a point: the red box's bounds, its
        // sides down every row between them, no line across between.
        ASSERT_EQ(
            RunOutside("cd '" + Folder.Path() + "' && pdftoppm -r 144 -f 1 -l 1 -singlefile saved.pdf page",
                       120, "pdftoppm")
                .Exit,
            0);
        const std::string ppm = ReadFileBytes(Folder.Path() + "page.ppm");
        int width = 0, height = 0, max = 0, used = 0;
        ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &max, &used), 3);
        auto red = [&](int X, int Y) {
            const std::size_t at =
                std::size_t(used) + 1 + 3 * (std::size_t(Y) * std::size_t(width) + std::size_t(X));
            return at + 2 < ppm.size() && uint8_t(ppm[at]) > 150 && uint8_t(ppm[at + 1]) < 120 &&
                   uint8_t(ppm[at + 2]) < 120;
        };
        int left = width, right = -1, top = height, bottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (red(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << "no red";
        auto side = [&](int From, int Y) { return red(From, Y) || red(From + 1, Y) || red(From + 2, Y); };
        int leftGaps = 0, rightGaps = 0, across = 0;
        for (int y = top; y <= bottom; ++y) {
            leftGaps += !side(left, y);
            rightGaps += !side(right - 2, y);
            if (y > top + 3 && y < bottom - 3) {
                int run = 0;
                for (int x = left + 3; x < right - 3; ++x)
                    run += red(x, y);
                across += run > (right - left) / 2;
            }
        }
        EXPECT_EQ(leftGaps, 0) << "rows the left side misses";
        EXPECT_EQ(rightGaps, 0) << "rows the right side misses";
        EXPECT_EQ(across, 0) << "rows of a line across the box";
        for (const std::string& word : c.Words) {
            EXPECT_GT(after.at(word) * 2, top) << word << " inside the box";
            EXPECT_LT(after.at(word) * 2, bottom) << word << " inside the box";
        }
    }
    if (!office) GTEST_SKIP() << "soffice or poppler-utils are missing: tools/test_packages.sh installs them";
}

// What word processors put inside tables and beside the page's margins: a
// picture as wide as the page in a cell, a table of the page's width in a
// cell, and paragraphs whose negative indents reach into the margins. At
// every width of the window, each word and picture lies inside the box,
// fitted to it with no horizontal bar, and the words that follow them show.
TEST_F(InstrFormTest, WideItemsInCellsAndNegativeIndentsStayInsideTheBox) {
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    std::string words;
    for (int i = 0; i < 12; ++i)
        words += "word ";
    const std::string red = "\\cf1 " + words + "\\cf0 ";
    const std::string head = "{\\rtf1\\ansi{\\colortbl;\\red200\\green0\\blue0;}";
    const std::string twoCells = "\\trowd\\trgaph108\\cellx4819\\cellx9638";
    struct TCase {
        const char* What;
        std::string Rtf;
        int OwnWidth; // the picture's in a cell, at the widest window; 0: none
    };
    const TCase cases[] = {
        {"a page-wide picture in the left cell",
         head + twoCells + "\\pard\\intbl{\\pict\\pngblip\\picw700\\pich60 " + BluePictureHex(700) +
             "}\\cell\\pard\\intbl " + red + "\\cell\\row\\pard after\\par}",
         700},
        {"a table of fixed widths in the left cell",
         head + twoCells + "\\pard\\intbl " + words + "\\par\\itap2 " + words + "\\nestcell " + words +
             "\\nestcell{\\*\\nesttableprops\\trowd\\trgaph108\\cellx4500\\cellx9000\\nestrow}\\itap1\\cell"
             "\\pard\\intbl " +
             red + "\\cell\\row\\pard after\\par}",
         0},
        {"a page-wide picture in a nested cell",
         head + "\\trowd\\trgaph108\\cellx9638\\pard\\intbl " + words +
             "\\par\\itap2{\\pict\\pngblip\\picw700\\pich60 " + BluePictureHex(700) + "}\\nestcell " + red +
             "\\nestcell{\\*\\nesttableprops\\trowd\\trgaph108\\cellx4500\\cellx9000\\nestrow}\\itap1\\cell"
             "\\row\\pard after\\par}",
         700},
        {"negative indents",
         head + "\\pard\\ri-540 " + words + words + words +
             "\\par\\pard\\ri-540{\\pict\\pngblip\\picw700\\pich60 " + BluePictureHex(700) +
             "}\\par\\pard\\li-540\\fi-180 " + red + words + words + "\\par\\pard\\li360\\fi-720 " + words +
             words + "\\par" + twoCells + "\\pard\\intbl\\ri-540 " + words + "\\cell\\pard\\intbl\\ri-540 " +
             red + "\\cell\\row\\pard after\\par}",
         0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary) << c.Rtf;
        TInstr_Form form(nullptr);
        form.Show();
        TZoroZudoEdit& box = *form.Instr_RichEdit;
        // Wider, the file's own sizes come back; narrower again, they fit.
        for (const int width : {556, 760, 1200, 556}) {
            SCOPED_TRACE(width);
            form.SetClientWidth(width);
            const int left = box.LeftMargin(), right = box.ClientWidth() - box.RightMargin();
            // How far the farthest item lies beyond the box, and its style.
            int items = 0, widest = 0, beyond = 0, beyondStyle = 0;
            EachDrawItem(*box.RVData(), 0, [&](const TCustomRVItemInfo& Item, int Left, int Right) {
                ++items;
                if (const int by = std::max(left - Left, Right - right); by > beyond) {
                    beyond = by;
                    beyondStyle = Item.StyleNo;
                }
                if (auto* picture = dynamic_cast<const TRVGraphicItemInfo*>(&Item))
                    widest = std::max(widest, picture->GetImageWidth(form.Instr_RVStyle));
            });
            ASSERT_GT(items, 0);
            EXPECT_EQ(beyond, 0) << "an item of style " << beyondStyle << " beyond the box";
            if (width == 1200 && c.OwnWidth) {
                EXPECT_EQ(widest, c.OwnWidth) << "the picture's own width";
            }
            // Nothing is drawn in the margins beside the text, and the red
            // words after the wide items show inside the box.
            EXPECT_EQ(BoxPixels(box, 0, left, Dark) + BoxPixels(box, right + 1, box.ClientWidth(), Dark), 0)
                << "text in the margins";
            EXPECT_GT(BoxPixels(box, left, right + 1, RedWord), 150) << "the red words";
        }
    }
}

// A table whose first two rows are one merged cell, saved by the program's
// writer as other word processors save it (a row with no cell of its own),
// shows whole, and so does the text after it, with no notice.
TEST_F(InstrFormTest, ATableWithMergedWholeRowsShowsWithTheTextAfterIt) {
    RegisterTableItemClass();
    RegisterRTFTableItemBuilder();
    TRVRTFDocument written;
    written.AddTextItem(Utf8ToAnsi("Перед таблицей."), 0, 0);
    auto owned = std::make_unique<TRVTableItemInfo>(3, 2, &written);
    TRVTableItemInfo& made = *owned;
    written.AddItem("", std::move(owned));
    const char* texts[] = {"Шкала", "Балл", "Ложь", "2", "Итог", "7"};
    for (int i = 0; i < 6; ++i) {
        TRVTableCellData& cell = *made.GetCell(i / 2, i % 2);
        cell.Clear();
        cell.AddTextItem(Utf8ToAnsi(texts[i]), 0, 0);
    }
    ASSERT_TRUE(made.MergeCells(0, 0, 2, 2));
    written.AddTextItem(Utf8ToAnsi("После таблицы."), 0, 0);
    TRVMemoryStream stream;
    ASSERT_TRUE(written.SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
    std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.Memory()), std::streamsize(stream.Size()));

    TInstr_Form form(nullptr);
    const std::string text = InstrBoxText(form);
    EXPECT_EQ(text.rfind("Перед таблицей.\n", 0), 0u) << "no notice above the text: " << text;
    for (const char* words : {"Шкала", "Балл", "Ложь", "Итог", "7"})
        EXPECT_NE(text.find(words), std::string::npos) << words << " is missing: " << text;
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "После таблицы.") << text;
    TCustomRVData& data = *form.Instr_RichEdit->RVData();
    EXPECT_EQ(CheckRTFDocumentInvariants(data), "");
    const TRVTableItemInfo* table = nullptr;
    for (int i = 0; i < data.ItemCount() && !table; ++i)
        table = dynamic_cast<const TRVTableItemInfo*>(data.GetItem(i));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(CheckTableInvariants(*table), "");
    ASSERT_EQ(table->RowCount(), 2) << "the row the merged cell covers alone goes";
    ASSERT_EQ(table->ColCount(), 2);
    const TRVTableCellData* merged = table->GetCell(0, 0);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->ColSpan, 2);
    EXPECT_EQ(merged->RowSpan, 1);
    EXPECT_NE(table->GetCell(1, 0), nullptr);
    EXPECT_NE(table->GetCell(1, 1), nullptr);
}

// A picture stored as binary data may hold any byte; its braces neither end
// the instruction nor hide the text after it.
TEST_F(InstrFormTest, APictureInBinaryDataLeavesTheWholeTextShown) {
    const std::string picture = std::string("\xFF\xD8\xFF\xE0}\0{}}}\\par\xFF\xD9", 16);
    std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary)
        << "{\\rtf1\\ansi\\ansicpg1251 " << Utf8ToAnsi("Начало инструкции.")
        << "{\\*\\shppict{\\pict\\jpegblip\\picw1\\pich1\\bin" << picture.size() << " " << picture
        << "}}\\par " << Utf8ToAnsi("Конец инструкции.") << "\\par}";
    TInstr_Form form(nullptr);
    EXPECT_EQ(InstrBoxText(form), "Начало инструкции.\nКонец инструкции.");
}

// An instruction written on a Mac keeps its letters, in whatever script.
TEST_F(InstrFormTest, TextInMacCharacterSetsShowsInItsOwnLetters) {
    std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary)
        << "{\\rtf1\\mac\\ansicpg10000{\\fonttbl{\\f0\\fcharset89 Times CY;}{\\f1\\fcharset85 Times GR;}"
           "{\\f2\\fcharset78 Osaka;}{\\f3\\fcharset77 Times;}}"
           "\\f0 \\'8f\\'f0\\'e8\\'e2\\'e5\\'f2\\par\\f1 \\'e1\\'e2\\'e7\\par\\f2 \\'82\\'a0\\par\\f3 "
           "caf\\'8e\\par}";
    TInstr_Form form(nullptr);
    EXPECT_EQ(InstrBoxText(form), "Привет\nαβγ\nあ\ncafé");
}

// A drawing clipped to a star of many points, with a bitmap stamped on it
// four times: the window painted again, as it is at each scroll, neither
// bands the clip nor decodes the bitmap again.
TEST_F(InstrFormTest, PicturesAreBandedAndDecodedOnceHoweverOftenTheWindowPaints) {
    using namespace picture_samples;
    std::string records = EmfRecord(59, {}) + EmfRecord(27, {127, 3});
    constexpr int Points = 128;
    for (int i = 1; i < 2 * Points; ++i) {
        const double angle = std::numbers::pi * i / Points, radius = i % 2 ? 30 : 60;
        records += EmfRecord(54, {uint32_t(127 + std::lround(radius * std::sin(angle))),
                                  uint32_t(63 - std::lround(radius * std::cos(angle)))});
    }
    records += EmfRecord(61, {}) + EmfRecord(60, {}) + EmfRecord(67, {5});
    records += EmfRecord(39, {1, 0, 0x0000FF, 0}) + EmfRecord(37, {1}) + EmfRecord(37, {0x80000008}) +
               EmfRecord(43, {0, 0, 253, 126});
    std::string stamp =
        EmfRecord(81, {0, 0, 253, 126, 100, 40, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 50, 50}) +
        GreenDib();
    std::string size;
    Put(size, uint32_t(stamp.size()), 4);
    stamp.replace(4, 4, size);
    for (int i = 0; i < 4; ++i)
        records += stamp;
    const std::string emf = EmfOf(records, uint32_t(2 * Points + 12));
    std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary)
        << "{\\rtf1 Before{\\pict\\emfblip\\picw2540\\pich1270 " << HexOf(emf) << "}after.\\par}";
    TInstr_Form form(nullptr);
    ASSERT_EQ(InstrBoxText(form), "Beforeafter.");
    TBitmap shot(form.Instr_RichEdit->Width(), form.Instr_RichEdit->Height());
    const TMetafileWork before = MetafileWork();
    form.Instr_RichEdit->PaintTo(shot.Canvas(), 0, 0);
    const TMetafileWork first = MetafileWork();
    EXPECT_GT(first.ClipBands, before.ClipBands) << "the picture is drawn, its clip banded";
    EXPECT_EQ(first.BitmapsDecoded - before.BitmapsDecoded, 1u);
    for (int paint = 0; paint < 3; ++paint)
        form.Instr_RichEdit->PaintTo(shot.Canvas(), 0, 0);
    EXPECT_EQ(MetafileWork().ClipBands, first.ClipBands);
    EXPECT_EQ(MetafileWork().BitmapsDecoded, first.BitmapsDecoded);
}

// The box painted a page at a time from its top to its end, as a scroll
// shows it; Page is told the pixels of each.
void PaintEveryPage(TInstr_Form& Form, const std::function<void(TBitmap& Shot)>& Page) {
    Form.Show();
    TZoroZudoEdit& box = *Form.Instr_RichEdit;
    const int step = std::max(1, box.VScrollPage());
    for (int at = 0;; at += step) {
        box.ScrollTo(std::min(at, box.VScrollMaximum()));
        TBitmap shot(box.Width(), box.Height());
        box.PaintTo(shot.Canvas(), 0, 0);
        Page(shot);
        if (at >= box.VScrollMaximum()) break;
    }
    box.ScrollTo(0);
}

// How many of Shot's pixels are Color.
int PixelsOf(TBitmap& Shot, TColor Color) {
    int count = 0;
    for (int y = 0; y < Shot.Height(); ++y)
        for (int x = 0; x < Shot.Width(); ++x)
            count += Shot.Pixel(x, y) == Color;
    return count;
}

// The budget of a document's pictures for one test.
class TPictureBudget {
public:
    explicit TPictureBudget(int64_t Bytes) { RVDocumentPictureBudget = Bytes; }
    ~TPictureBudget() { RVDocumentPictureBudget = FKept; }

private:
    int64_t FKept = RVDocumentPictureBudget;
};

// A picture pasted again and again into the instruction: PNG pictures of
// 2048 x 2048 pixels of one bit in a few kilobytes each, and metafiles that
// stamp the same picture. Equal bytes share one decoded bitmap, the PNG's
// kept at its one bit a pixel, and equal metafiles one drawing at the size
// they are shown: the document stays within its budget, every picture is
// drawn, and painting it again decodes nothing.
TEST_F(InstrFormTest, EqualLargePicturesAreDecodedOnceAndAllDrawnWithinTheBudget) {
    using namespace picture_samples;
    const TPictureBudget budget(int64_t(48) << 20);
    constexpr int Side = 2048, Copies = 16;
    // As few bytes as a metafile's bitmap of that many pixels may hold.
    const std::string png = OneBitPng(Side, Side, Side * Side / 1024);
    const std::string emf = EmfOf(PngBitmapRecord(png, Side, Side), 1);
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < Copies; ++i)
        rtf += "{\\pict\\pngblip\\picw2048\\pich2048\\picwgoal1500\\pichgoal1500 " + HexOf(png) +
               "}{\\pict\\emfblip\\picw2540\\pich1270 " + HexOf(emf) + "}\\par ";
    std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary) << rtf << "}";
    const TPeakResident peak;
    const TPngWork pngBefore = PngWork();
    const TMetafileWork before = MetafileWork();
    TInstr_Form form(nullptr);
    EXPECT_EQ(InstrBoxText(form).find("Инструкция"), std::string::npos) << "no notice";
    const TPictureStore store = form.Instr_RichEdit->RVData()->PictureStore();
    EXPECT_EQ(store.Unshown(), 0);
    // Each page shows the upper, black halves of the pictures on it.
    int pages = 0;
    PaintEveryPage(form, [&](TBitmap& Shot) {
        ++pages;
        EXPECT_GT(PixelsOf(Shot, clBlack), 0) << "page " << pages;
    });
    EXPECT_GT(pages, 2);
    const TMetafileWork painted = MetafileWork();
    PaintEveryPage(form, [](TBitmap&) {});
    EXPECT_EQ(PngWork().PicturesDecoded - pngBefore.PicturesDecoded, 1u) << "the PNG pictures";
    EXPECT_EQ(painted.BitmapsDecoded - before.BitmapsDecoded, 1u) << "the metafiles' bitmaps";
    EXPECT_EQ(MetafileWork().BitmapsDecoded, painted.BitmapsDecoded) << "painted again";
    EXPECT_LE(store.Held(), store.Budget());
    if (peak.Measurable()) {
        EXPECT_LE(peak.Bytes(), store.Budget()) << peak.Bytes() / (1 << 20) << " MB at the peak";
    }
}

// Pictures whose decoded bitmaps pass the document's budget are drawn as
// the frame of a picture that cannot be shown, the others as they are, and
// the notice above the instruction counts them, without the file's path.
TEST_F(InstrFormTest, PicturesPastTheBudgetAreFramedAndCountedInTheNotice) {
    using namespace picture_samples;
    const TPictureBudget budget(int64_t(40) << 20);
    constexpr int Side = 2048;
    // Each 16 MB decoded: two fit the budget, however often each repeats.
    const TColor colours[] = {clLime, clBlue, clYellow, clAqua, clFuchsia};
    std::vector<std::string> pngs;
    for (TColor colour : colours) {
        TPngPixels pixels;
        pixels.Width = pixels.Height = Side;
        pixels.Pixels.assign(std::size_t(Side) * Side, 0xFF000000u | uint32_t(GetRValue(colour)) << 16 |
                                                           uint32_t(GetGValue(colour)) << 8 |
                                                           GetBValue(colour));
        const std::vector<uint8_t> file = WritePng(pixels);
        pngs.emplace_back(file.begin(), file.end());
    }
    struct TCase {
        int Pictures;
        int Shapes;
        const char* Notice; // UTF-8; none when null
    };
    const TCase cases[] = {
        {2, 0, nullptr},
        {3, 0,
         "Инструкция показана не полностью: окно не может показать в ней 1 рисунок: ему не хватило памяти, "
         "которую окно отводит рисункам, и вместо него показана рамка. Уменьшите его в документе."},
        {5, 0,
         "Инструкция показана не полностью: окно не может показать в ней 3 рисунка: им не хватило памяти, "
         "которую окно отводит рисункам, и вместо них показаны рамки. Уменьшите их в документе."},
        // After the shapes' notice the pictures' goes on from it.
        {3, 2,
         "Инструкция показана не полностью: окно не может нарисовать в ней 2 фигуры. Вставьте их в документ "
         "как рисунки. Окно не может показать в ней 1 рисунок: ему не хватило памяти, которую окно отводит "
         "рисункам, и вместо него показана рамка. Уменьшите его в документе."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pictures);
        // The first picture twice: its copy takes no more room.
        std::string rtf = "{\\rtf1 ";
        for (int i = 0; i < c.Shapes; ++i)
            rtf += "{\\shp{\\*\\shpinst\\shpright2000\\shpbottom500{\\sp{\\sn shapeType}{\\sv 4}}}}";
        for (int i = 0; i <= c.Pictures; ++i)
            rtf += "{\\pict\\pngblip\\picw2048\\pich2048\\picwgoal1500\\pichgoal1500 " +
                   HexOf(pngs[std::size_t(i % c.Pictures)]) + "}";
        std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary) << rtf << "\\par}";
        const TPeakResident peak;
        TInstr_Form form(nullptr);
        const std::string text = InstrBoxText(form);
        const std::string first = text.substr(0, text.find('\n'));
        EXPECT_EQ(first, c.Notice ? c.Notice : "");
        EXPECT_EQ(first.find(Folder.Path()), std::string::npos) << "the testee reads it too";
        const TPictureStore store = form.Instr_RichEdit->RVData()->PictureStore();
        EXPECT_EQ(store.Unshown(), std::max(c.Pictures - 2, 0));
        // The pictures that fit show their colour, a copy each at a time;
        // the others their frame's red cross.
        std::vector<int> shown(std::size(colours), 0);
        int crosses = 0;
        PaintEveryPage(form, [&](TBitmap& Shot) {
            for (std::size_t i = 0; i < std::size(colours); ++i)
                shown[i] += PixelsOf(Shot, colours[i]);
            crosses += PixelsOf(Shot, RGB(220, 0, 0));
        });
        for (int i = 0; i < c.Pictures; ++i)
            EXPECT_EQ(shown[std::size_t(i)] > 0, i < 2) << "picture " << i;
        EXPECT_EQ(crosses > 0, c.Pictures > 2);
        EXPECT_LE(store.Held(), store.Budget());
        // The pictures framed are decoded as they are read, one at a time.
        if (peak.Measurable()) {
            EXPECT_LE(peak.Bytes(), store.Budget() + (int64_t(24) << 20))
                << peak.Bytes() / (1 << 20) << " MB at the peak";
        }
    }
}

// Bitmaps larger than a scanned page, which repeat, and many clips each a
// little different: the window's first paint decodes each bitmap once and
// bands each clip once, and no paint after it, of any page, decodes or
// bands anything.
TEST_F(InstrFormTest, NoPaintAfterTheFirstDecodesOrBandsWhateverThePicturesSizes) {
    using namespace picture_samples;
    const std::string large = OneBitPng(4097, 4096, 4097 * 4096 / 1024);
    std::string stamps;
    for (int i = 0; i < 16; ++i)
        stamps += PngBitmapRecord(large, 4097, 4096);
    // Clips of 100 edges, each shifted a little from the one before, each
    // with a fill under it.
    std::string clips;
    constexpr int Clips = 400, Edges = 100;
    for (int k = 0; k < Clips; ++k) {
        clips += EmfRecord(59, {}) + EmfRecord(27, {uint32_t(127 + 60 + k % 7), 63});
        for (int i = 1; i < Edges; ++i) {
            const double angle = 2 * std::numbers::pi * i / Edges, radius = i % 2 ? 30 + k % 11 : 60;
            clips += EmfRecord(54, {uint32_t(127 + std::lround(radius * std::cos(angle))),
                                    uint32_t(63 - std::lround(radius * std::sin(angle)))});
        }
        clips += EmfRecord(61, {}) + EmfRecord(60, {}) + EmfRecord(67, {5}) +
                 EmfRecord(39, {1, 0, uint32_t(k * 40503u) & 0xFFFFFF, 0}) + EmfRecord(37, {1}) +
                 EmfRecord(37, {0x80000008}) + EmfRecord(43, {0, 0, 253, 126});
    }
    const struct {
        const char* What;
        std::string Emf;
        uint64_t Decoded;
        bool Banded;
    } cases[] = {
        {"16 equal bitmaps of 4097 x 4096 pixels", EmfOf(stamps, 16), 1, false},
        {"400 clips of 100 edges", EmfOf(clips, Clips * (Edges + 6) + 1), 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Enough copies for a few pages, within the file's 10 MB.
        std::string rtf = "{\\rtf1 ";
        for (int i = 0; i < 4; ++i)
            rtf += "{\\pict\\emfblip\\picw2540\\pich1270\\picwgoal7200\\pichgoal3600 " + HexOf(c.Emf) +
                   "}\\par ";
        std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary) << rtf << "}";
        TInstr_Form form(nullptr);
        const TMetafileWork before = MetafileWork();
        PaintEveryPage(form, [](TBitmap&) {});
        const TMetafileWork first = MetafileWork();
        EXPECT_EQ(first.BitmapsDecoded - before.BitmapsDecoded, c.Decoded);
        EXPECT_EQ(first.ClipBands > before.ClipBands, c.Banded);
        EXPECT_LE(first.ClipBands - before.ClipBands, uint64_t(Clips) * 255) << "each clip banded once";
        // Painted again, and in a wider window, which leaves the pictures'
        // size as it was.
        PaintEveryPage(form, [](TBitmap&) {});
        form.SetClientWidth(form.ClientWidth() + 200);
        PaintEveryPage(form, [](TBitmap&) {});
        EXPECT_EQ(MetafileWork().BitmapsDecoded, first.BitmapsDecoded);
        EXPECT_EQ(MetafileWork().ClipBands, first.ClipBands);
    }
}

// A metafile with distinct bitmaps and many clips beside pictures that
// fill the document's budget, in either order: what comes past the budget
// is framed and counted in the notice, the metafile too, and no paint after
// the first, of any page, after a resize or again, decodes or bands.
TEST_F(InstrFormTest, AMetafilePastTheBudgetIsFramedAndNoPaintAfterTheFirstDecodesOrBands) {
    using namespace picture_samples;
    // Two PNGs of 16 MB each fill it; the metafile shown 480 x 240 takes
    // 450 KB.
    const TPictureBudget budget((int64_t(32) << 20) + (int64_t(256) << 10));
    std::string pngs[2];
    for (int i = 0; i < 2; ++i) {
        TPngPixels pixels;
        pixels.Width = pixels.Height = 2048;
        pixels.Pixels.assign(std::size_t(2048) * 2048, i ? 0xFF0000FFu : 0xFF00FF00u);
        const std::vector<uint8_t> file = WritePng(pixels);
        pngs[i] = std::string(file.begin(), file.end());
    }
    // Four distinct bitmaps, then clips of 100 edges each a little off the
    // one before, each with a fill under it.
    std::string records;
    constexpr int Bitmaps = 4, Clips = 40, Edges = 100;
    for (int k = 0; k < Bitmaps; ++k) {
        const uint32_t black = 256 + 300 * uint32_t(k);
        records += PngBitmapRecord(
            GreyPng(
                2048, 2048, 1, [&](uint32_t Y) { return std::string(256, Y < black ? '\0' : '\xFF'); },
                2048 * 2048 / 1024),
            2048, 2048);
    }
    for (int k = 0; k < Clips; ++k) {
        records += EmfRecord(59, {}) + EmfRecord(27, {uint32_t(127 + 60 + k % 7), 63});
        for (int i = 1; i < Edges; ++i) {
            const double angle = 2 * std::numbers::pi * i / Edges, radius = i % 2 ? 30 + k % 11 : 60;
            records += EmfRecord(54, {uint32_t(127 + std::lround(radius * std::cos(angle))),
                                      uint32_t(63 - std::lround(radius * std::sin(angle)))});
        }
        records += EmfRecord(61, {}) + EmfRecord(60, {}) + EmfRecord(67, {5}) +
                   EmfRecord(39, {1, 0, uint32_t(k * 40503u) & 0xFFFFFF, 0}) + EmfRecord(37, {1}) +
                   EmfRecord(37, {0x80000008}) + EmfRecord(43, {0, 0, 253, 126});
    }
    const std::string metafile = "{\\pict\\emfblip\\picw2540\\pich1270\\picwgoal7200\\pichgoal3600 " +
                                 HexOf(EmfOf(records, Bitmaps + Clips * (Edges + 6))) + "}\\par ";
    const std::string filling =
        "{\\pict\\pngblip\\picw2048\\pich2048\\picwgoal1500\\pichgoal1500 " + HexOf(pngs[0]) +
        "}{\\pict\\pngblip\\picw2048\\pich2048\\picwgoal1500\\pichgoal1500 " + HexOf(pngs[1]) + "}\\par ";
    const char* notice = "Инструкция показана не полностью: окно не может показать в ней 1 рисунок: ему не "
                         "хватило памяти, которую окно отводит рисункам, и вместо него показана рамка. "
                         "Уменьшите его в документе.";
    const struct {
        const char* What;
        bool MetafileFirst;
    } cases[] = {{"the PNGs first", false}, {"the metafile first", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::string rtf = "{\\rtf1 " + (c.MetafileFirst ? metafile + filling : filling + metafile);
        for (int i = 0; i < 40; ++i)
            rtf += "A line of text under the pictures.\\par ";
        std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary) << rtf << "}";
        TInstr_Form form(nullptr);
        const std::string text = InstrBoxText(form);
        EXPECT_EQ(text.substr(0, text.find('\n')), notice);
        const TPictureStore store = form.Instr_RichEdit->RVData()->PictureStore();
        EXPECT_EQ(store.Unshown(), 1);
        // The metafile first is drawn once, its bitmaps decoded once each;
        // after the PNGs it is the frame.
        const TMetafileWork before = MetafileWork();
        int crosses = 0;
        PaintEveryPage(form, [&](TBitmap& Shot) { crosses += PixelsOf(Shot, RGB(220, 0, 0)); });
        const TMetafileWork first = MetafileWork();
        EXPECT_GT(crosses, 0);
        EXPECT_EQ(first.BitmapsDecoded - before.BitmapsDecoded, c.MetafileFirst ? uint64_t(Bitmaps) : 0u);
        EXPECT_EQ(first.ClipBands > before.ClipBands, c.MetafileFirst);
        PaintEveryPage(form, [](TBitmap&) {});
        form.SetClientWidth(form.ClientWidth() + 200);
        PaintEveryPage(form, [](TBitmap&) {});
        form.SetClientWidth(form.ClientWidth() - 200);
        PaintEveryPage(form, [](TBitmap&) {});
        EXPECT_EQ(MetafileWork().BitmapsDecoded, first.BitmapsDecoded);
        EXPECT_EQ(MetafileWork().ClipBands, first.ClipBands);
        EXPECT_EQ(store.Unshown(), 1);
        EXPECT_LE(store.Held(), store.Budget());
    }
}

// What the screen frames for want of room in the budget still prints
// whole: a PNG past the budget and a metafile after it. The notice of them
// goes before the instruction without reading it again.
TEST_F(InstrFormTest, PicturesTheScreenFramesPrintWhole) {
    using namespace picture_samples;
    const TPictureBudget budget((int64_t(16) << 20) + (int64_t(256) << 10));
    std::string rtf = "{\\rtf1 ";
    for (uint32_t colour : {0xFF00FF00u, 0xFF0000FFu}) {
        TPngPixels pixels;
        pixels.Width = pixels.Height = 2048;
        pixels.Pixels.assign(std::size_t(2048) * 2048, colour);
        const std::vector<uint8_t> file = WritePng(pixels);
        rtf += "{\\pict\\pngblip\\picw2048\\pich2048\\picwgoal1500\\pichgoal1500 " +
               HexOf(std::string(file.begin(), file.end())) + "}\\par ";
    }
    const std::string grey = GreyPng(
        256, 256, 8, [](uint32_t Y) { return std::string(256, char(Y)); }, 256 * 256 / 64);
    rtf += "{\\pict\\emfblip\\picw2540\\pich1270\\picwgoal7200\\pichgoal3600 " +
           HexOf(EmfOf(PngBitmapRecord(grey, 256, 256), 1)) + "}\\par}";
    std::ofstream(Folder.Path() + "Instr.rtf", std::ios::binary) << rtf;
    const uint64_t made = PictureStoreWork().Made;
    TInstr_Form form(nullptr);
    // Read once, though a notice goes before it: what has a place is
    // made once.
    EXPECT_EQ(PictureStoreWork().Made - made, 2u);
    ASSERT_EQ(form.Instr_RichEdit->RVData()->PictureStore().Unshown(), 2);
    int crosses = 0;
    PaintEveryPage(form, [&](TBitmap& Shot) { crosses += PixelsOf(Shot, RGB(220, 0, 0)); });
    EXPECT_GT(crosses, 0) << "framed on the screen";

    TRecordingPrinter printer;
    TRVPrint print(nullptr);
    print.AssignSource(*form.Instr_RichEdit->RVData());
    ASSERT_GT(print.FormatPages(), 0);
    print.Print("Instr", 1, false);
    int pictures = 0;
    for (const auto& page : printer.Pages)
        for (const AnsiString& call : page) {
            pictures += call.starts_with("Bitmap ");
            EXPECT_EQ(call.find("pen=0000DC"), AnsiString::npos) << "a frame's cross in print: " << call;
        }
    EXPECT_EQ(pictures, 3) << "the PNGs and the metafile's bitmap";
}

TEST_F(InstrFormTest, TheButtonEnterAndEscapeGoOnAndTheCloseBoxCancels) {
    struct TCase {
        const char* How;
        std::function<void(TInstr_Form&)> Do;
        int Result;
    };
    const TCase cases[] = {
        {"Enter", [](TInstr_Form& w) { PressInWindow(&w, Qt::Key_Return); }, mrOk},
        {"Escape", [](TInstr_Form& w) { PressInWindow(&w, Qt::Key_Escape); }, mrOk},
        {"the close box",
         [](TInstr_Form& w) {
             w.Perform(WM_CLOSE, 0, 0);
             w.CloseModal();
         },
         mrCancel},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.How);
        Dialogs.Answers.push_back(Play<TInstr_Form>([&](TInstr_Form& w) {
            EXPECT_EQ(w.BeginTesting_But->Caption(), "Продолжить тестирование"_cp);
            c.Do(w);
        }));
        EXPECT_EQ(ShowInstruction("Продолжить тестирование"_cp), c.Result);
    }
}
