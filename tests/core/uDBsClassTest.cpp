// The list of logical databases: scrambled passwords, updates, deletes and
// closing the list.
#include "core/uDBsClass.h"

#include <gtest/gtest.h>

#include <fstream>

#include "CoreFixture.h"
#include "platform/rtl/FileNames.h"

// The fixture adds nothing of its own: the tests use the data module DM and the message box log
// Boxes that come with CoreFixture.
class ListDatabasesTest : public CoreFixture {};

TEST_F(ListDatabasesTest, PasswordsAreStoredScrambledAndReadPlain) {
    TListDatabases list;
    // Constructing the list is enough to open its query, so the calls below need no separate open.
    EXPECT_TRUE(DM->DB_IBQuery->Active());
    TDatabase added;
    added.DB_NAME = "Отдел кадров"_cp;
    added.DB_PASSWORD = "abc";
    const int32_t id = list.AddDatabase(added);
    ASSERT_GT(id, 0);
    TDatabase open;
    open.DB_NAME = "Без пароля"_cp;
    const int32_t openId = list.AddDatabase(open);
    ASSERT_GT(openId, 0);

    // Refresh puts Dataset on the row with this id, so the raw columns can be compared with what
    // ReadDatabase returns. Each code is stored 13 higher: "a" (97) becomes "n" (110).
    ASSERT_TRUE(list.Refresh(id));
    EXPECT_EQ(list.Dataset->FieldByName("DB_PASSWORD").AsString(), "nop");
    EXPECT_EQ(list.Dataset->FieldByName("ISPROTECTDB").AsInteger(), 1);
    TDatabase read;
    ASSERT_TRUE(list.ReadDatabase(id, read));
    EXPECT_EQ(read.DB_ID, id);
    EXPECT_EQ(read.DB_NAME, "Отдел кадров"_cp);
    EXPECT_EQ(read.DB_PASSWORD, "abc");

    // The record still holds "abc" from the row before, so the empty password shows that
    // ReadDatabase overwrites the field. It also moves Dataset to this row, which the next two
    // checks rely on.
    ASSERT_TRUE(list.ReadDatabase(openId, read));
    EXPECT_EQ(read.DB_PASSWORD, "");
    EXPECT_TRUE(list.Dataset->FieldByName("ISPROTECTDB").IsNull());
    EXPECT_EQ(list.Dataset->FieldByName("DB_PASSWORD").AsString(), "");
}

TEST_F(ListDatabasesTest, UpdateDeleteAndMissingRows) {
    TListDatabases list;
    TDatabase db;
    db.DB_NAME = "Первая"_cp;
    db.DB_ID = list.AddDatabase(db);
    ASSERT_GT(db.DB_ID, 0);

    db.DB_NAME = "Переименована"_cp;
    db.DB_PASSWORD = "xyz";
    EXPECT_EQ(list.UpdateDatabase(db), db.DB_ID);
    // An id that no row has gives false, and the read after it still finds its own row.
    EXPECT_FALSE(list.Refresh(-1));
    TDatabase read;
    ASSERT_TRUE(list.ReadDatabase(db.DB_ID, read));
    EXPECT_EQ(read.DB_NAME, "Переименована"_cp);
    EXPECT_EQ(read.DB_PASSWORD, "xyz");

    EXPECT_EQ(list.DeleteDatabase(db.DB_ID), db.DB_ID);
    EXPECT_FALSE(list.Refresh(db.DB_ID));
    TDatabase untouched;
    untouched.DB_NAME = "keep";
    // A failed read must leave the caller's record as it was: the name stays and DB_ID keeps its
    // initial 0.
    EXPECT_FALSE(list.ReadDatabase(db.DB_ID, untouched));
    EXPECT_EQ(untouched.DB_NAME, "keep");
    EXPECT_EQ(untouched.DB_ID, 0);
    // A missing row is an ordinary result, so no box has appeared up to here.
    EXPECT_TRUE(Boxes.Log.empty());

    // A failed write reports -1 after the data module's box.
    TDatabase tooLong;
    tooLong.DB_NAME = AnsiString(101, 'n');
    EXPECT_EQ(list.AddDatabase(tooLong), -1);
    EXPECT_EQ(Boxes.Log.size(), 1u);
}

TEST_F(ListDatabasesTest, FreeingTheListClosesIt) {
    { TListDatabases list; }
    // The query belongs to the data module and outlives the list, so the list has to close it when
    // destroyed.
    EXPECT_FALSE(DM->DB_IBQuery->Active());
}

// The chooser reads the list at every start: a transaction that may write
// makes the engine write the file's header and wait for the disk first.
TEST_F(ListDatabasesTest, ReadingTheListWritesNothingToTheFile) {
    auto header = [] {
        std::ifstream in(SystemFileName(MainDatabaseFile()), std::ios::binary);
        std::string page(8192, '\0');
        in.read(page.data(), std::streamsize(page.size()));
        return page;
    };
    // Taken before the list exists, because its constructor already opens the query.
    const std::string before = header();
    {
        TListDatabases list;
        EXPECT_FALSE(list.Refresh(-1));
    }
    // Compared inside EXPECT_TRUE so that a failure does not print two 8192-byte binary strings.
    EXPECT_TRUE(header() == before) << "the main file's header was written";
}
