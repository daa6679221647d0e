// The testee card played through its entry function as a user types: its
// pages and tab order, the age and the seniority coupling, its checks and
// limits, and the record it hands to the store.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "DialogDriver.h"
#include "app/DialogParts.h"

namespace {

// Runs the testee card as a modal window and compares what the user sees with the record that
// comes out. RunCard queues the acts as a scripted answer, then EditTesteeCard opens the card,
// plays them and hands the typed record to a lambda that plays the store. Written keeps a copy of
// each record handed over, refused ones included, so its size counts the attempts. The acts have
// to end the card themselves, through OK, Cancel, Enter or Escape. A stored card makes RunCard
// return true, and an escaped one false.
class AddTesterFormTest : public AppFixture {
protected:
    // Runs the card on User; the store takes what OK gives and answers
    // Stores in turn (true once they run out).
    bool RunCard(TUser& User, std::function<void(TAddTester_Form&)> Acts) {
        Dialogs.Answers.push_back(AsUser<TAddTester_Form>(Acts));
        return EditTesteeCard(Tarvik.get(), User, [this](TUser& Typed) {
            Written.push_back(Typed);
            if (Stores.empty()) return true;
            // The answer is copied into a plain bool before the erase, because front() of a
            // vector<bool> gives a proxy into the vector and the erase shifts the bits under it.
            const bool stored = Stores.front();
            Stores.erase(Stores.begin());
            return stored;
        });
    }
    // The values fit the card's own lists and rules: the sex is item 1, the education item 4, and
    // the total of 7 years is not below the 2 in the organisation.
    static TUser Existing() {
        TUser u;
        u.USER_ID = 7;
        u.FIO = "Петров П. П."_cp;
        u.SEX = "Ж"_cp;
        u.AGE = 45;
        u.Seniority = 7;
        u.OrgSeniority = 2;
        u.Education = "Высшее"_cp;
        u.isworkforspec = 1;
        return u;
    }

    std::vector<TUser> Written;
    std::vector<bool> Stores;
};

TEST_F(AddTesterFormTest, ANewTesteeIsTypedThroughTheThreePages) {
    TUser user;
    ASSERT_TRUE(RunCard(user, [](TAddTester_Form& w) {
        EXPECT_EQ(w.Caption(), "Добавление нового тестируемого"_cp);
        EXPECT_EQ(w.AddTester_PageControl->ActivePage(), w.General_TabSheet);
        EXPECT_EQ(w.ActiveControl(), w.FIO_Edit) << "the name comes first";
        EXPECT_EQ(QApplication::focusWidget(), w.FIO_Edit->Widget());
        EXPECT_EQ(w.Age_Edit->Text(), "20");
        // Typed at once, the name goes into its field and opens no list.
        for (QChar c : QString::fromUtf8("Яковлев Яков")) {
            // The letters are Cyrillic, so the events are built by hand with key code 0 and the
            // letter as their text. The focus is asked for anew at each event, so a jump of the
            // focus midway would show as letters missing from the name.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(QApplication::focusWidget(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(QApplication::focusWidget(), &release);
        }
        Pump();
        EXPECT_EQ(w.FIO_Edit->Text(), "Яковлев Яков"_cp);
        EXPECT_FALSE(w.Sex_ComboBox->DroppedDown());
        EXPECT_EQ(w.Sex_ComboBox->ItemIndex(), -1);
        Press(w.FIO_Edit, Qt::Key_Tab);
        EXPECT_EQ(w.ActiveControl(), w.Sex_ComboBox);
        // Nothing is chosen yet (index -1), so one Down selects the first item, which the record
        // below holds as its text.
        Press(w.Sex_ComboBox, Qt::Key_Down);
        Press(w.Sex_ComboBox, Qt::Key_Tab);
        EXPECT_EQ(w.ActiveControl(), w.Age_Edit);

        w.AddTester_PageControl->SetActivePage(w.Work_TabSheet);
        Type(w.Job_Edit, "Завод");
        Type(w.Position_Edit, "Мастер");
        Erase(w.Seniority_Edit);
        Type(w.Seniority_Edit, "5");
        // The total is raised to the years in the organisation.
        Erase(w.OrgSeniority_Edit);
        // The total stands at 5 and the organisation's years end at 12, more than the total, so
        // the total follows to 12; the record is checked for both numbers below.
        Type(w.OrgSeniority_Edit, "12");
        EXPECT_EQ(w.Seniority_Edit->Text(), w.OrgSeniority_Edit->Text());

        w.AddTester_PageControl->SetActivePage(w.Education_TabSheet);
        // The choice is made by index, but the record carries the item's text, so reordering the
        // items would break the education check below.
        w.Education_Edit->SetItemIndex(5);
        Type(w.Spec_Edit, "Инженер");
        w.IsWorkForSpec->SetChecked(true);
        // Enter in a field works as OK: it hands the record to the store and closes the card.
        Press(w.Spec_Edit, Qt::Key_Return);
    }));
    ASSERT_EQ(Written.size(), 1u);
    EXPECT_EQ(user.FIO, "Яковлев Яков"_cp);
    EXPECT_EQ(user.SEX, "М"_cp);
    EXPECT_EQ(user.AGE, 20) << "an untouched age is the one shown";
    EXPECT_EQ(user.Job, "Завод"_cp);
    EXPECT_EQ(user.POSIT, "Мастер"_cp);
    EXPECT_EQ(user.Seniority, 12);
    EXPECT_EQ(user.OrgSeniority, 12);
    EXPECT_EQ(user.Education, "Наличие ученых степеней (канд. наук, доктор наук)"_cp);
    EXPECT_EQ(user.Spec, "Инженер"_cp);
    EXPECT_EQ(user.isworkforspec, 1);
}

// Tab walks the fields as they stand on screen, from the name round to it
// again, and a Down typed after the name's Tab chooses the sex, not the age.
TEST_F(AddTesterFormTest, TabFollowsTheFieldsOnScreenAndDownAfterTheNameIsTheSexs) {
    // The walk ends with Cancel, so the result of RunCard is of no interest here.
    TUser user;
    RunCard(user, [](TAddTester_Form& w) {
        // Keys go where the focus is, as a keyboard's do.
        auto key = [](Qt::Key Key) {
            QTest::keyClick(QApplication::focusWidget(), Key);
            Pump();
        };
        auto focused = [&w]() -> std::string {
            QWidget* f = QApplication::focusWidget();
            // The fields are asked before the page control, because the page control's widget is
            // an ancestor of the fields on its pages and would otherwise claim them as the tab
            // strip. isAncestorOf also covers a control whose inner widget holds the focus.
            for (TWinControl* c : std::initializer_list<TWinControl*>{w.FIO_Edit, w.Sex_ComboBox, w.Age_Edit,
                                                                      w.OK_But, w.Cancel_But})
                if (f == c->Widget() || c->Widget()->isAncestorOf(f)) return c->Name();
            if (w.AddTester_PageControl->Widget()->isAncestorOf(f)) return "tab strip";
            return f ? f->metaObject()->className() : "nothing";
        };
        ASSERT_EQ(focused(), "FIO_Edit");
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), "Sex_ComboBox");
        key(Qt::Key_Down);
        EXPECT_EQ(w.Sex_ComboBox->ItemIndex(), 0) << "the sex is chosen";
        EXPECT_EQ(w.Age_Edit->Text(), "20") << "the age is untouched";
        std::vector<std::string> walk;
        // The circle has six stops and the walk starts on the second, the sex, so five Tabs pass
        // the other four and end on the name again.
        for (int i = 0; i < 5; ++i) {
            key(Qt::Key_Tab);
            walk.push_back(focused());
        }
        EXPECT_EQ(walk,
                  (std::vector<std::string>{"Age_Edit", "OK_But", "Cancel_But", "tab strip", "FIO_Edit"}));
        w.Cancel_But->Click();
    });
}

TEST_F(AddTesterFormTest, AnExistingTesteeIsShownAndKeptAsStored) {
    // Stored alters the record before the card opens, Acts works in the open card, the loop then
    // clicks OK, and Check looks at the record as the card left it.
    struct TCase {
        const char* What;
        std::function<void(TUser&)> Stored;
        std::function<void(TAddTester_Form&)> Acts;
        std::function<void(const TUser&)> Check;
    };
    const TCase cases[] = {
        {"as it was", [](TUser&) {},
         [](TAddTester_Form& w) {
             EXPECT_EQ(w.Caption(), "Корректировка данных тестируемого"_cp);
             EXPECT_EQ(w.FIO_Edit->Text(), "Петров П. П."_cp);
             EXPECT_EQ(w.Sex_ComboBox->ItemIndex(), 1);
             EXPECT_EQ(w.Age_Edit->Text(), "45");
             EXPECT_EQ(w.Education_Edit->ItemIndex(), 4);
             EXPECT_TRUE(w.IsWorkForSpec->Checked());
         },
         [](const TUser& u) {
             TUser expected = Existing();
             EXPECT_EQ(u.FIO, expected.FIO);
             EXPECT_EQ(u.SEX, expected.SEX);
             EXPECT_EQ(u.AGE, 45);
             EXPECT_EQ(u.Seniority, 7);
             EXPECT_EQ(u.OrgSeniority, 2);
             EXPECT_EQ(u.Education, expected.Education);
             EXPECT_EQ(u.isworkforspec, 1);
         }},
        {"without an age", [](TUser& u) { u.AGE = -1; },
         [](TAddTester_Form& w) {
             // An age of -1 means none: it is shown as an empty field, and an empty field is
             // written back as -1, so the pair of conversions must stay in step.
             EXPECT_EQ(w.Age_Edit->Text(), "");
             Press(w.Age_Edit, Qt::Key_Tab);
             EXPECT_EQ(w.Age_Edit->Text(), "") << "leaving the field keeps it empty";
         },
         [](const TUser& u) { EXPECT_EQ(u.AGE, -1); }},
        {"with the age cleared", [](TUser&) {}, [](TAddTester_Form& w) { Erase(w.Age_Edit); },
         [](const TUser& u) { EXPECT_EQ(u.AGE, -1); }},
        {"with an education that is no item", [](TUser& u) { u.Education = "Аспирантура"_cp; },
         [](TAddTester_Form& w) { EXPECT_EQ(w.Education_Edit->ItemIndex(), -1); },
         [](const TUser& u) { EXPECT_EQ(u.Education, ""); }},
        {"with an emptied total while the years in the organisation change", [](TUser&) {},
         [](TAddTester_Form& w) {
             Erase(w.Seniority_Edit);
             Erase(w.OrgSeniority_Edit);
             // With the total empty, the 3 years typed here do not fill it. On OK the empty total
             // leaves the stored 7 alone, unlike an emptied age, which is written as -1.
             Type(w.OrgSeniority_Edit, "3");
             EXPECT_EQ(w.Seniority_Edit->Text(), "") << "the coupling skips an empty field";
         },
         [](const TUser& u) {
             EXPECT_EQ(u.Seniority, 7) << "an empty field keeps the stored value";
             EXPECT_EQ(u.OrgSeniority, 3);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case starts from a fresh record, since the card writes its results into the one it
        // is given.
        TUser user = Existing();
        c.Stored(user);
        ASSERT_TRUE(RunCard(user, [&c](TAddTester_Form& w) {
            c.Acts(w);
            w.OK_But->Click();
        }));
        // For an education that is not among the items, this check sees an empty text: index -1
        // has no item text, so the stored wording does not survive an OK.
        c.Check(user);
        EXPECT_TRUE(Boxes.Log.empty());
    }
}

TEST_F(AddTesterFormTest, TheCardWantsANameAndHoldsFieldsToTheirColumns) {
    TUser user;
    EXPECT_FALSE(RunCard(user, [](TAddTester_Form& w) {
        w.AddTester_PageControl->SetActivePage(w.Work_TabSheet);
        // The name is still empty and sits on another page. OK tells so, leaves the card open and
        // does not switch pages.
        w.OK_But->Click();
        EXPECT_EQ(w.ModalResult(), mrNone);
        EXPECT_EQ(w.AddTester_PageControl->ActivePage(), w.Work_TabSheet) << "on the page it shows";

        const struct {
            TEdit* Edit;
            std::size_t Length;
        } limits[] = {{w.Job_Edit, 200}, {w.Position_Edit, 150}, {w.Spec_Edit, 200}, {w.FIO_Edit, 200}};
        for (const auto& limit : limits) {
            // 260 characters exceed each limit, so the size that remains is the limit itself.
            // Cutting the text raises no message, as the count of boxes below shows.
            Type(limit.Edit, std::string(260, 'x').c_str());
            EXPECT_EQ(limit.Edit->Text().size(), limit.Length) << limit.Edit->Name();
        }
        Erase(w.FIO_Edit);
        // The umlaut has no place in the Cyrillic code page, so that letter alone is dropped and a
        // message tells of it; the letters around it stay.
        Type(w.FIO_Edit, "Müller");
        EXPECT_EQ(w.FIO_Edit->Text(), "Mller");
        Press(w.FIO_Edit, Qt::Key_Escape);
    }));
    EXPECT_TRUE(Written.empty());
    // One box is for the missing name and one for the refused letter, in that order.
    ASSERT_EQ(Boxes.Log.size(), 2u);
    EXPECT_EQ(Boxes.Log[0].Text,
              "Не заполнено обязательное для заполнения поле \"Ф.И.О.\"! Повторите ввод."_cp);
    EXPECT_EQ(Boxes.Log[0].Caption, "Ошибка ввода данных"_cp);
    EXPECT_EQ(Boxes.Log[0].Icon(), unsigned(MB_ICONINFORMATION));
    EXPECT_EQ(Boxes.Log[1].Text, RefusedCharactersText());
}

TEST_F(AddTesterFormTest, AFailedStoreKeepsTheCardOpenWithWhatWasTyped) {
    TUser user = Existing();
    // Only the first attempt is refused; after it the list is empty and RunCard's store answers
    // true, so the second Enter closes the card.
    Stores = {false};
    ASSERT_TRUE(RunCard(user, [](TAddTester_Form& w) {
        Erase(w.FIO_Edit);
        Type(w.FIO_Edit, "Сидоров");
        Erase(w.Age_Edit);
        Type(w.Age_Edit, "33");
        Press(w.FIO_Edit, Qt::Key_Return);
        EXPECT_EQ(w.ModalResult(), mrNone);
        EXPECT_EQ(w.FIO_Edit->Text(), "Сидоров"_cp);
        EXPECT_EQ(w.Age_Edit->Text(), "33");
        Press(w.FIO_Edit, Qt::Key_Return);
    }));
    // Both attempts reached the store, and the second needed no retyping.
    ASSERT_EQ(Written.size(), 2u);
    EXPECT_EQ(Written[0].FIO, "Сидоров"_cp);
    EXPECT_EQ(user.FIO, "Сидоров"_cp);
    EXPECT_EQ(user.AGE, 33);
}

} // namespace
