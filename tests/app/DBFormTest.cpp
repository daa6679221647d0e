// The database chooser and the database card, played through their entry
// functions and the main window as a user does, with the rows they leave in
// the database.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "DialogDriver.h"
#include "app/DB_Frm.h"
#include "app/DialogParts.h"

namespace {

// Runs the database chooser and the windows it opens from scripted answers, then checks the
// choice, the message boxes and the stored rows. Each test queues its window scripts in the order
// the windows open, the chooser's first, and only then makes the call that shows it. A key pressed
// in the chooser's script opens the next window, whose script runs before that key press returns.
// Two databases are present at the start: the fixture's own Database, which counts as the open
// one, and the password-protected Closed added here. An empty queue at the end shows that each
// expected window did open.
class DBFormTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        Closed.DB_NAME = "Закрытая"_cp;
        Closed.DB_PASSWORD = "секрет"_cp;
        // The id is kept because the tests find the row by it, in the grid and in the table;
        // without a real id the later checks would mean nothing, so setting up stops here.
        Closed.DB_ID = TListDatabases().AddDatabase(Closed);
        ASSERT_GT(Closed.DB_ID, 0);
    }

    // Walks the list with the arrow keys until DbId is selected.
    static void Select(TDB_Form& W, int32_t DbId) {
        // Home gives a known start whatever row was selected. With two rows the loop looks at the
        // first, presses Down and looks at the second, so the count of rows bounds the walk even
        // when the id is missing.
        Press(W.Databases_Grid, Qt::Key_Home);
        for (unsigned i = 0; i < W.Databases_Grid->GetRootNodeCount(); ++i) {
            if (SelectedId(W) == DbId) return;
            Press(W.Databases_Grid, Qt::Key_Down);
        }
        // This failure does not stop the script, which still has to close its window.
        ADD_FAILURE() << "no row of database " << DbId;
    }
    static int32_t SelectedId(TDB_Form& W) {
        PVirtualNode node = W.Databases_Grid->GetFirstSelected();
        // With no row selected the result is -1, which cannot equal a stored id, as those are
        // above 0.
        return node ? W.Databases_Grid->GetNodeData<TDBRec>(node)->DB_ID : -1;
    }
    // Asks the grid's image handler directly for column 0, the protection column, instead of
    // looking at pixels. A protected database gives 4 and an unprotected one -1.
    static int ImageOf(TDB_Form& W, int32_t DbId) {
        for (PVirtualNode n = W.Databases_Grid->GetFirst(); n; n = W.Databases_Grid->GetNext(n)) {
            if (W.Databases_Grid->GetNodeData<TDBRec>(n)->DB_ID != DbId) continue;
            bool ghosted = false;
            int image = -1;
            W.Databases_GridGetImageIndex(W.Databases_Grid, n, ikNormal, 0, ghosted, image);
            return image;
        }
        // A missing row gives -2, not -1, so that it cannot pass for a database without a lock.
        return -2;
    }
    // The stored row, through the chooser's list while the chooser is up.
    static TDatabase Stored(int32_t DbId, TDB_Form* W = nullptr) {
        TDatabase db;
        if (W) {
            // EXPECT and not ASSERT: the fatal form returns without a value, which a function
            // returning TDatabase cannot do.
            EXPECT_TRUE(W->List->ReadDatabase(DbId, db));
        } else {
            EXPECT_TRUE(TListDatabases().ReadDatabase(DbId, db));
        }
        return db;
    }
    // The password prompt: Utf8 typed, then Enter.
    void ExpectPrompt(const char* Caption, const char* Utf8) {
        // The script runs after this method has returned and holds only the two pointers, so
        // callers must pass strings that live on, such as literals.
        Dialogs.Answers.push_back(AsUser<TInputPassword_Form>([=](TInputPassword_Form& w) {
            EXPECT_EQ(w.Caption(), Utf8ToAnsi(Caption));
            Type(w.Password_Edit, Utf8);
            Press(w.Password_Edit, Qt::Key_Return);
        }));
    }

    // Holds the plain password, and the id once SetUp has run.
    TDatabase Closed;
};

TEST_F(DBFormTest, AProtectedDatabaseOpensOnlyWithItsPassword) {
    Dialogs.Answers.push_back(AsUser<TDB_Form>([&](TDB_Form& w) {
        EXPECT_EQ(w.Caption(), "Выбор базы данных"_cp);
        EXPECT_EQ(SelectedId(w), Database.DB_ID) << "the open database is selected";
        EXPECT_EQ(ImageOf(w, Closed.DB_ID), 4);
        EXPECT_EQ(ImageOf(w, Database.DB_ID), -1);
        Select(w, Closed.DB_ID);
        // This click takes the first queued prompt, the one that is cancelled; the Return below
        // asks again and takes the second.
        w.OK_But->Click();
        EXPECT_EQ(w.ModalResult(), mrNone) << "a cancelled prompt leaves the chooser open";
        Press(w.Databases_Grid, Qt::Key_Return);
    }));
    // A wrong entry is told and the prompt stays; Cancel goes back.
    Dialogs.Answers.push_back(AsUser<TInputPassword_Form>([](TInputPassword_Form& w) {
        EXPECT_EQ(w.Caption(), "Ввод пароля"_cp);
        // Differs from the real password only in the case of its first letter, so the check must
        // tell capitals from small letters.
        Type(w.Password_Edit, "Секрет");
        Press(w.Password_Edit, Qt::Key_Return);
        EXPECT_EQ(w.ModalResult(), mrNone);
        w.Cancel_But->Click();
    }));
    ExpectPrompt("Ввод пароля", "секрет");
    // Starting from the open database is what lets the chooser select its row at first.
    TDatabase chosen = Database;
    ASSERT_TRUE(ChooseDatabase(chosen));
    EXPECT_EQ(chosen.DB_ID, Closed.DB_ID);
    EXPECT_EQ(chosen.DB_NAME, "Закрытая"_cp);
    EXPECT_EQ(chosen.DB_PASSWORD, "секрет"_cp) << "the password comes plain";
    // One box for the one wrong entry: cancelling the prompt tells nothing.
    ASSERT_EQ(Boxes.Log.size(), 1u);
    EXPECT_EQ(Boxes.Log[0].Text, "Неверный пароль! Повторите ввод."_cp);
    EXPECT_TRUE(Dialogs.Answers.empty());
}

TEST_F(DBFormTest, DatabasesAreEditedAndDeletedBehindTheirPasswords) {
    Dialogs.Answers.push_back(AsUser<TDB_Form>([&](TDB_Form& w) {
        // Only the name changes: no confirmation, the password stays.
        Select(w, Closed.DB_ID);
        // Ctrl+Insert edits the selected row. As it is protected, the password prompt comes first
        // and the card after it.
        Press(w.Databases_Grid, Qt::Key_Insert, Qt::ControlModifier);
        EXPECT_EQ(Stored(Closed.DB_ID, &w).DB_NAME, "Архив"_cp);
        EXPECT_EQ(Stored(Closed.DB_ID, &w).DB_PASSWORD, "секрет"_cp);
        EXPECT_EQ(SelectedId(w), Closed.DB_ID) << "the edited database stays selected";

        // A password cleared and confirmed empty lifts the protection.
        Press(w.Databases_Grid, Qt::Key_Insert, Qt::ControlModifier);
        EXPECT_EQ(Stored(Closed.DB_ID, &w).DB_PASSWORD, "");
        EXPECT_EQ(ImageOf(w, Closed.DB_ID), -1);

        // No deletes nothing; the open database is never deleted.
        Boxes.Answers = {IDNO, IDYES};
        // Closed has lost its password by now, so no prompt is queued for the deletes. The two
        // answers are used in turn: No for Closed, then Yes for the open database, which is
        // refused all the same.
        Press(w.Databases_Grid, Qt::Key_Delete);
        Select(w, Database.DB_ID);
        Press(w.Databases_Grid, Qt::Key_Delete);
        EXPECT_EQ(w.Databases_Grid->GetRootNodeCount(), 2u);

        Select(w, Closed.DB_ID);
        Boxes.Answers = {IDYES};
        Press(w.Databases_Grid, Qt::Key_Delete);
        EXPECT_EQ(w.Databases_Grid->GetRootNodeCount(), 1u);
        EXPECT_EQ(SelectedId(w), Database.DB_ID) << "the first database is selected";
        Press(w.Databases_Grid, Qt::Key_Escape);
    }));
    ExpectPrompt("Ввод пароля", "секрет");
    Dialogs.Answers.push_back(AsUser<TDBEdit_Form>([](TDBEdit_Form& w) {
        EXPECT_EQ(w.Caption(), "Изменение данных базы данных"_cp);
        EXPECT_EQ(w.DB_Edit->Text(), "Закрытая"_cp);
        EXPECT_EQ(w.Password_Edit->Text(), "секрет"_cp);
        Erase(w.DB_Edit);
        Type(w.DB_Edit, "Архив");
        Press(w.DB_Edit, Qt::Key_Return);
    }));
    // The second edit asks again for the same password, as the first changed only the name.
    ExpectPrompt("Ввод пароля", "секрет");
    Dialogs.Answers.push_back(AsUser<TDBEdit_Form>([](TDBEdit_Form& w) {
        Erase(w.Password_Edit);
        Press(w.Password_Edit, Qt::Key_Return);
    }));
    // Clearing the password is a change too, so the card asks for it once more, and an empty entry
    // matches.
    ExpectPrompt("Подтверждение пароля", "");
    TDatabase chosen = Database;
    EXPECT_FALSE(ChooseDatabase(chosen));
    EXPECT_EQ(chosen.DB_ID, Database.DB_ID);
    EXPECT_TRUE(Dialogs.Answers.empty());

    std::vector<AnsiString> texts;
    for (const TMessageBoxRecord& box : Boxes.Log)
        texts.push_back(box.Text);
    // The suffix on the last literal applies to the whole joined string, so both parts are
    // converted.
    const AnsiString ask =
        "При удалении удалятся все тестируемые, а также их результаты в удаляемой базе данных. "
        "Вы действительно желаете удалить базу данных. "_cp;
    // In order: the question answered No, the question answered Yes for the open database with the
    // refusal after it, and the question before the real delete.
    EXPECT_EQ(texts, (std::vector<AnsiString>{ask, ask, "Невозможно удалить открытую базу данных!"_cp, ask}));
    EXPECT_EQ(Boxes.Log[2].Caption, "Ошибка!"_cp);
    TDatabase gone;
    EXPECT_FALSE(TListDatabases().ReadDatabase(Closed.DB_ID, gone));
}

TEST_F(DBFormTest, TheCardRefusesAnEmptyNameTooLongAndForeignTextAndAnUnconfirmedPassword) {
    Dialogs.Answers.push_back(AsUser<TDB_Form>([](TDB_Form& w) {
        Press(w.Databases_Grid, Qt::Key_Insert);
        EXPECT_EQ(w.Databases_Grid->GetRootNodeCount(), 2u) << "nothing was added";
        Press(w.Databases_Grid, Qt::Key_Escape);
    }));
    Dialogs.Answers.push_back(AsUser<TDBEdit_Form>([](TDBEdit_Form& w) {
        EXPECT_EQ(w.Caption(), "Создание базы данных"_cp);
        Press(w.DB_Edit, Qt::Key_Return);
        EXPECT_EQ(w.ModalResult(), mrNone);
        Type(w.DB_Edit, "Отдел ü");
        // Only the character outside the program's code page is dropped; the rest of the typed
        // text, with its trailing space, stays.
        EXPECT_EQ(w.DB_Edit->Text(), "Отдел "_cp);
        Type(w.DB_Edit, std::string(120, 'x').c_str());
        // The name stops at 100 characters: the six already there leave room for 94 of the 120
        // typed.
        EXPECT_EQ(w.DB_Edit->Text().size(), 100u);
        // Tab reaches the password, whose confirmation is cancelled.
        Press(w.DB_Edit, Qt::Key_Tab);
        EXPECT_EQ(w.ActiveControl(), w.Password_Edit);
        Type(w.Password_Edit, "пароль");
        // Return on a new password opens the confirmation, whose script is queued below and
        // cancels it.
        Press(w.Password_Edit, Qt::Key_Return);
        EXPECT_EQ(w.ModalResult(), mrNone) << "the card stays";
        Press(w.Password_Edit, Qt::Key_Escape);
    }));
    Dialogs.Answers.push_back(AsUser<TInputPassword_Form>([](TInputPassword_Form& w) {
        EXPECT_EQ(w.Caption(), "Подтверждение пароля"_cp);
        Press(w.Password_Edit, Qt::Key_Escape);
    }));
    TDatabase chosen;
    EXPECT_FALSE(ChooseDatabase(chosen));
    // Just the empty name and the refused character are told; the cut at 100 and the cancelled
    // confirmation show no box.
    ASSERT_EQ(Boxes.Log.size(), 2u);
    EXPECT_EQ(Boxes.Log[0].Text,
              "Не заполнено обязательное поле \"Название базы данных\"! Повторите ввод."_cp);
    EXPECT_EQ(Boxes.Log[0].Caption, "Ошибка ввода данных"_cp);
    EXPECT_EQ(Boxes.Log[0].Icon(), unsigned(MB_ICONWARNING));
    EXPECT_EQ(Boxes.Log[1].Text, RefusedCharactersText());
}

TEST_F(DBFormTest, AFailingWriteKeepsTheCardOpenWithWhatWasTyped) {
    // Makes the database itself refuse this name, so the error comes from the write and not from
    // the card's own checks.
    RefuseValue("DATABASES", "DB_NAME", "fail");
    Dialogs.Answers.push_back(AsUser<TDB_Form>([&](TDB_Form& w) {
        Press(w.Databases_Grid, Qt::Key_Insert);
        EXPECT_EQ(w.Databases_Grid->GetRootNodeCount(), 3u);
        EXPECT_EQ(Stored(SelectedId(w), &w).DB_NAME, "Филиал"_cp) << "the new database is selected";
        Select(w, Database.DB_ID);
        Press(w.Databases_Grid, Qt::Key_Insert, Qt::ControlModifier);
        Press(w.Databases_Grid, Qt::Key_Escape);
    }));
    // One script for each of the two cards: the new database is retried under a good name, while
    // the edit, with nullptr, is given up. The list's type is spelled out because a literal and
    // nullptr do not deduce to one type.
    for (const char* second : std::initializer_list<const char*>{"Филиал", nullptr}) {
        // The name is captured by value, since the script runs after the loop has ended.
        Dialogs.Answers.push_back(AsUser<TDBEdit_Form>([second](TDBEdit_Form& w) {
            Erase(w.DB_Edit);
            Type(w.DB_Edit, "fail");
            Press(w.DB_Edit, Qt::Key_Return);
            EXPECT_EQ(w.ModalResult(), mrNone) << "the card stays";
            EXPECT_EQ(w.DB_Edit->Text(), "fail") << "with what was typed";
            if (!second) {
                w.Cancel_But->Click();
                return;
            }
            Erase(w.DB_Edit);
            Type(w.DB_Edit, second);
            Press(w.DB_Edit, Qt::Key_Return);
        }));
    }
    TDatabase chosen;
    EXPECT_FALSE(ChooseDatabase(chosen));
    // The refused edit left the stored name as it was.
    EXPECT_EQ(Stored(Database.DB_ID).DB_NAME, "Отдел кадров"_cp);
    ASSERT_EQ(Boxes.Log.size(), 2u);
    for (const TMessageBoxRecord& box : Boxes.Log)
        EXPECT_EQ(box.Caption, "Error");
}

// The chooser cancelled after the open database was renamed and protected:
// the main window shows the new name and keeps the new password.
TEST_F(DBFormTest, EditsToTheOpenDatabaseReachTheMainWindowAlsoWhenTheChooserIsCancelled) {
    TMain_Form* f = Open();
    Dialogs.Answers.push_back(AsUser<TDB_Form>([](TDB_Form& w) {
        // No password prompt is queued here, as the open database is still unprotected when its
        // card opens.
        Press(w.Databases_Grid, Qt::Key_Insert, Qt::ControlModifier);
        w.Cancel_But->Click();
    }));
    Dialogs.Answers.push_back(AsUser<TDBEdit_Form>([](TDBEdit_Form& w) {
        Erase(w.DB_Edit);
        Type(w.DB_Edit, "Кадры");
        Press(w.DB_Edit, Qt::Key_Tab);
        Type(w.Password_Edit, "пароль");
        w.Ok_But->Click();
    }));
    ExpectPrompt("Подтверждение пароля", "пароль");
    // Returns once the chooser has closed, so the checks below see the final state.
    f->OpenDB_SmallAction->Execute();
    EXPECT_EQ(f->CurrentDatabase.DB_ID, Database.DB_ID);
    EXPECT_EQ(f->CurrentDatabase.DB_PASSWORD, "пароль"_cp);
    EXPECT_EQ(f->Caption(), "Севрола (Методика Ф. Герцберга) - Кадры"_cp);
    // Read through a new list, so this is the stored row and not the main window's copy.
    EXPECT_EQ(Stored(Database.DB_ID).DB_PASSWORD, "пароль"_cp);
}

} // namespace

// The header of the protection column shows the lock, not an empty button.
TEST_F(DBFormTest, TheProtectionColumnsHeaderShowsTheLock) {
    Dialogs.Answers.push_back(AsUser<TDB_Form>([&](TDB_Form& w) {
        TVirtualStringTree* grid = w.Databases_Grid;
        TVTHeader* header = grid->Header();
        const int markWidth = header->Columns()->GetItem(0)->Width();
        const int nameWidth = header->Columns()->GetItem(1)->Width();
        auto headerShot = [&] {
            // The repaint is forced and its events are handled before the grab, or the second
            // picture could still show the first state.
            grid->Invalidate();
            Pump();
            // Inside the grid's sunken edge.
            const int border = 2;
            return grid->Widget()
                ->grab(QRect(border, border, markWidth + nameWidth, int(header->Height())))
                .toImage();
        };
        const QImage with = headerShot();
        // Taking away only the image option makes the lock the one thing that may differ between
        // the two pictures.
        header->SetOptions(header->Options() - TVTHeaderOptions{hoShowImages});
        const QImage without = headerShot();
        int differing = 0;
        // Counts over the protection column alone; more than 10 differing pixels are asked for, so
        // a stray few do not pass for a lock.
        for (int x = 0; x < markWidth; ++x)
            for (int y = 0; y < with.height(); ++y)
                if (with.pixel(x, y) != without.pixel(x, y)) ++differing;
        EXPECT_GT(differing, 10) << "the lock is drawn in the header";
        // The name's header is the same either way.
        EXPECT_EQ(with.copy(markWidth + 2, 0, nameWidth - 4, with.height()),
                  without.copy(markWidth + 2, 0, nameWidth - 4, with.height()));
        w.Cancel_But->Click();
    }));
    TDatabase chosen = Database;
    EXPECT_FALSE(ChooseDatabase(chosen));
}
