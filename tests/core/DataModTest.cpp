// The data module: start-up checks on the files, and the reads and writes of
// testees, tests, group testings, logical databases and the password.
#include "core/DataMod.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <type_traits>

#include "CoreFixture.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/win/Drives.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Module.h"
#include "support/TestSupport.h"
#include "util/JvCipher.h"

namespace {

// The messages of the start-up checks: the check's own words, where the file
// was looked for, what to do. Folder is the program's folder.
AnsiString MissingMessage(const char* File, const std::string& Folder) {
    // Folder has to end in a slash, because "DB/" is joined straight onto it. With "/tmp/a/" and
    // "Luvora.FDB" the path line reads "/tmp/a/DB/Luvora.FDB". The start-up test compares the
    // whole text, so a changed word or line break in the module's message has to be repeated here.
    return "Не могу открыть базу данных! Не найден файл "_cp + File + "!\n\nПрограмма ищет его здесь:\n"_cp +
           Folder + "DB/" + File +
           "\n\nВерните файл на место из резервной копии или установите программу заново, затем запустите её "
           "снова."_cp;
}

// It takes the folder alone, so it fits the case table's Message signature without a lambda. The
// text names the main file, which is also the path the drive check is expected to ask about.
AnsiString NotLocalMessage(const std::string& Folder) {
    return "База данных находится не на локальном диске! Работа программы невозможна!\n\nФайл базы данных:\n"_cp +
           Folder + "DB/Luvora.FDB" +
           "\n\nСкопируйте программу вместе с папкой DB на диск этого компьютера и запустите её оттуда."_cp;
}

// ReadLastTest takes a whole testee. Tests that hold just the key wrap it here, and the remaining
// fields keep their defaults.
TUser UserWithId(int32_t Id) {
    TUser u;
    u.USER_ID = Id;
    return u;
}

// The module is handed passwords already scrambled, and this gives the tests the same form. The
// result can hold zero bytes, so it must travel as an AnsiString with its length and not as a C
// string.
AnsiString Scramble(const AnsiString& Plain) {
    TJvCaesarCipher c(nullptr);
    c.SetDecoded(Plain);
    return c.Encoded;
}

// Fresh database files in DB/ beside a pretended executable in a temporary
// folder.
class DataModFiles : public ::testing::Test {
protected:
    // The module runs its file checks while it is being constructed, so the files and the
    // pretended program path have to be in place first. That is why this fixture creates no
    // module: a test arranges the files or the drive type and then builds its own.
    void SetUp() override {
        CreateFreshDatabases(Folder.Path() + "DB/");
        SetModuleFileNameOverride(Folder.Path() + "luvora");
    }
    // The module goes first, so its connections are closed while the path override still holds and
    // before the temporary folder, a member, is destroyed. Both overrides outlive a test unless
    // they are cleared here.
    void TearDown() override {
        DM.reset();
        SetModuleFileNameOverride("");
        SetDriveTypeOverride(nullptr);
    }
    void RemoveFile(const char* Name) { std::filesystem::remove(Folder.Path() + "DB/" + Name); }

    // Members are destroyed in reverse order. Should a module still exist then, it would go before
    // the message box recorder and the folder that it uses.
    TTempFolder Folder;
    TScriptedMessageBoxes Boxes;
    std::unique_ptr<TMain_DataModule> DM;
};

// A data module connected to fresh files, with one logical database.
class DataModTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        // A fatal failure in the base SetUp merely returns from that function. Without this check
        // the next line would go on to use a DM that may never have been made.
        if (HasFatalFailure()) return;
        // The key passed to an insert is a placeholder; the key of the new row is the return
        // value. The empty password leaves this logical database unprotected.
        DbId = DM->ApplyDatabase(akInsert, -1, "Отдел кадров"_cp, "");
        ASSERT_GT(DbId, 0);
    }

    // USER_ID keeps its default, so a test that goes on to update or delete must store the key
    // ApplyUser returns. The two seniorities, 12.5 and 3.25, are exact in binary and can be
    // compared after the round trip without rounding trouble.
    TUser SampleUser() const {
        TUser u;
        u.DB_ID = DbId;
        u.FIO = "Иванова Мария Петровна"_cp;
        u.SEX = "Ж"_cp;
        u.AGE = 34;
        u.POSIT = "Инженер"_cp;
        u.Seniority = 12.5;
        u.OrgSeniority = 3.25;
        u.Job = "Завод"_cp;
        u.Education = "Высшее"_cp;
        u.Spec = "Технолог"_cp;
        u.isworkforspec = 1;
        return u;
    }

    TTestData SampleTest(int32_t UserId, int Seconds) const {
        TTestData t;
        t.USER_ID = UserId;
        t.DATETEST = EncodeDate(2024, 3, 15) + EncodeTime(10, 30, 0, 0);
        // One digit for each of the 28 statement pairs, within the 0 to 5 points that ApplyTest
        // accepts. A sample of another length would be refused before it reached the table.
        t.ANSWERS = AnsiString(28, '3');
        t.COMMENTS = "Комментарий\r\nв две строки"_cp;
        t.ANKETA = "анкета"_cp;
        t.TESTDURATION = Seconds;
        return t;
    }

    TTeam SampleTeam() const {
        TTeam t;
        t.DB_ID = DbId;
        t.JOB = "Завод"_cp;
        t.DEPARTMENT = "Цех №2"_cp;
        t.NUMBEROFEMPLOYES = 40;
        t.NUMBEROFTESTED = 2;
        // Half a day past midnight, that is noon. GroupEntries expects plain 2 November back,
        // which shows that the time is dropped on the way to the column.
        t.DATETEST = EncodeDate(2023, 11, 2) + 0.5;
        t.EMPNAMES = "Р1#Р2#"_cp;
        t.DATA = "1/2/3/4/5/6/7/8/8/7/6/5/4/3/2//"_cp;
        return t;
    }

    // It uses a query of its own, so the cursors of the module's lists stay where the test left
    // them. An aggregate without grouping yields one row even over an empty table, so field 0 can
    // be read without testing for the end; "select min(DB_ID)" works here for the same reason.
    int CountRows(const AnsiString& Sql) {
        TIBQuery q(nullptr);
        q.SetDatabase(DM->Main_IBDatabase);
        q.SetSQL(Sql);
        q.Open();
        int n = q.Fields(0).AsInteger();
        q.Close();
        return n;
    }

    // Every failed write shows exactly one plain "Error" box and leaves no
    // transaction open.
    void ExpectOneErrorBox(const AnsiString& Contains = "") {
        // A fatal assertion in a helper leaves just the helper, and the calling test runs on. In
        // that case the log is not cleared either, so later calls in the same test may fail as a
        // consequence of the first.
        ASSERT_EQ(Boxes.Log.size(), 1u);
        EXPECT_EQ(Boxes.Log[0].Caption, "Error");
        EXPECT_EQ(Boxes.Log[0].Flags, MB_OK);
        // With the default empty Contains, find returns 0 and this check passes, so a caller
        // without an argument tests the caption, the flags and the transaction alone.
        EXPECT_NE(Boxes.Log[0].Text.find(Contains), AnsiString::npos) << AnsiToUtf8(Boxes.Log[0].Text);
        EXPECT_FALSE(DM->Update_IBTransaction->InTransaction());
        // Emptied so that the next call counts from zero; a test can then provoke several failures
        // in a row and check each by itself.
        Boxes.Log.clear();
    }

    int32_t DbId = 0;
};

// --- start-up ---

TEST_F(DataModFiles, BothFilesOnAFixedDiskConnectSilently) {
    DM = std::make_unique<TMain_DataModule>(nullptr);
    EXPECT_FALSE(DM->StartupFailed());
    EXPECT_TRUE(DM->Main_IBDatabase->Connected());
    EXPECT_TRUE(DM->Data_IBDatabase->Connected());
    EXPECT_EQ(DM->Name(), "Main_DataModule");
    // The constructor publishes the module through the global pointer and its destruction clears
    // it again. Both halves are checked because other code reaches the module by that pointer.
    EXPECT_EQ(Main_DataModule, DM.get());
    EXPECT_TRUE(Boxes.Log.empty());
    DM.reset();
    EXPECT_EQ(Main_DataModule, nullptr);
}

TEST_F(DataModFiles, FailedCheckShowsOneMessageAndConnectsNothing) {
    // Each row breaks one condition, except "both missing", which fixes the order: the main file
    // is looked for first and its message is the one shown. The drive rows leave both files in
    // place, so the drive type alone can make them fail.
    struct Case {
        const char* Name;
        bool RemoveMain, RemoveData;
        unsigned Drive;
        // A function and not a finished text, because the message contains the path of a folder
        // that is created later, inside the loop.
        std::function<AnsiString(const std::string&)> Message;
    } cases[] = {
        {"main missing", true, false, DRIVE_FIXED, [](auto& f) { return MissingMessage("Luvora.FDB", f); }},
        {"both missing", true, true, DRIVE_FIXED, [](auto& f) { return MissingMessage("Luvora.FDB", f); }},
        {"data missing", false, true, DRIVE_FIXED,
         [](auto& f) { return MissingMessage("Luvora_Data.FDB", f); }},
        {"network drive", false, false, DRIVE_REMOTE, NotLocalMessage},
        {"cd-rom", false, false, DRIVE_CDROM, NotLocalMessage},
        {"unknown drive", false, false, DRIVE_UNKNOWN, NotLocalMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        // Without options, copy takes the files directly inside DB and creates the target folder.
        // Working on a copy lets a row remove files without spoiling the next row.
        std::filesystem::copy(Folder.Path() + "DB", folder.Path() + "DB");
        SetModuleFileNameOverride(folder.Path() + "luvora");
        if (c.RemoveMain) std::filesystem::remove(folder.Path() + "DB/Luvora.FDB");
        if (c.RemoveData) std::filesystem::remove(folder.Path() + "DB/Luvora_Data.FDB");
        AnsiString askedPath;
        // The lambda refers to askedPath and c, which live for one turn of the loop. The next turn
        // installs a new one before it builds a module, and TearDown removes the last. Keep it
        // that way if the loop is rearranged.
        SetDriveTypeOverride([&](const AnsiString& Path) {
            askedPath = Path;
            return c.Drive;
        });
        Boxes.Log.clear();
        // A failed check does not throw: the object exists, reports StartupFailed and has neither
        // database connected. Damaged files behave differently and make the constructor throw.
        TMain_DataModule dm(nullptr);
        EXPECT_TRUE(dm.StartupFailed());
        EXPECT_FALSE(dm.Main_IBDatabase->Connected());
        EXPECT_FALSE(dm.Data_IBDatabase->Connected());
        ASSERT_EQ(Boxes.Log.size(), 1u);
        EXPECT_EQ(AnsiToUtf8(Boxes.Log[0].Text), AnsiToUtf8(c.Message(folder.Path())));
        EXPECT_EQ(Boxes.Log[0].Caption, "Ошибка"_cp);
        EXPECT_EQ(Boxes.Log[0].Icon(), MB_ICONERROR);
        EXPECT_EQ(Boxes.Log[0].Buttons(), MB_OK);
        // The path is compared in the drive rows alone. Where a file is missing, the test does not
        // demand that the drive was asked about at all.
        if (c.Drive != DRIVE_FIXED) {
            EXPECT_EQ(askedPath, folder.Path() + "DB/Luvora.FDB");
        }
    }
}

TEST_F(DataModFiles, LocalDriveTypes) {
    DM = std::make_unique<TMain_DataModule>(nullptr);
    // The index is the drive type. With the Windows values from 0 (DRIVE_UNKNOWN) to 6
    // (DRIVE_RAMDISK), types 1, 2 and 3 count as local: no root directory, removable and fixed.
    // Network drives, CD-ROMs and RAM disks do not.
    const bool local[] = {false, true, true, true, false, false, false};
    for (unsigned type = DRIVE_UNKNOWN; type <= DRIVE_RAMDISK; ++type) {
        SetDriveTypeOverride([type](const AnsiString&) { return type; });
        EXPECT_EQ(DM->IsLocalDrive("/x"), local[type]) << type;
    }
}

// LocalDriveTypes asks the predicate of a module that is already connected. Here the override is
// set before construction, so the answer has to carry through start-up to an open connection.
TEST_F(DataModFiles, RemovableDiskPasses) {
    SetDriveTypeOverride([](const AnsiString&) { return DRIVE_REMOVABLE; });
    DM = std::make_unique<TMain_DataModule>(nullptr);
    EXPECT_FALSE(DM->StartupFailed());
    EXPECT_TRUE(DM->Main_IBDatabase->Connected());
}

// Bytes that no database file holds, the same on every run.
void Scribble(const std::string& File, std::size_t From, std::size_t Count) {
    // "r+b" opens for writing without cutting the file, so bytes outside the range survive and the
    // length stays the same when the range lies within it. A file that cannot be opened ends this
    // function, not the test that called it.
    std::FILE* f = std::fopen(File.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, long(From), SEEK_SET);
    // The values start 11, 48, 85 and stay below 251. Since 251 is prime, the pattern repeats
    // after 251 bytes, which does not divide a power of two, so blocks of such a size do not come
    // out identical.
    for (std::size_t i = 0; i < Count; ++i)
        std::fputc(int((i * 37 + 11) % 251), f);
    std::fclose(f);
}

// A held file is waited for, with a window that names its holder (here this
// process) once it has been held a moment, and "Отмена" ends; a damaged one
// is explained.
TEST_F(DataModFiles, FileInUseOrDamagedIsExplainedInRussian) {
    // Past the wait a held file had before it was shown.
    SetDatabaseInUseWaitOverride(HeldNoticeWait / 2);
    // The guard puts the override back to 0 on each way out of the test, a failed ASSERT included.
    // Otherwise the wait would leak into tests that run later in this process.
    TScopeGuard wait([] { SetDatabaseInUseWaitOverride(0); });
    const AnsiString inUse = "занят другой программой ("_cp;
    const AnsiString damaged = "повреждён и не может быть открыт.\nВосстановите файл из резервной копии"_cp;
    // Damage that begins at byte 8192 leaves the start of the file readable, so the engine gets
    // past the header and fails on what follows. That is why this row expects "corrupt" where the
    // header rows expect "not a valid database".
    constexpr std::size_t kPage = 8192;
    struct Case {
        const char* Name;
        const char* File;
        // A null function marks the row where the file is held and not damaged. The loop branches
        // on this, so a new damage row must supply one.
        std::function<void(const std::string&)> Spoil;
        AnsiString Says;
        const char* Server; // part of the engine's own text
    } cases[] = {
        {"held by another process", "Luvora.FDB", nullptr, inUse, "already opened"},
        {"garbage in the header", "Luvora.FDB", [](const std::string& f) { Scribble(f, 0, 1024); }, damaged,
         "not a valid database"},
        {"garbage in the pages", "Luvora.FDB",
         [](const std::string& f) { Scribble(f, kPage, std::filesystem::file_size(f) - kPage); }, damaged,
         "corrupt"},
        {"not a database at all", "Luvora.FDB",
         [](const std::string& f) { std::filesystem::resize_file(f, 14); }, damaged, "File size"},
        {"data file damaged", "Luvora_Data.FDB", [](const std::string& f) { Scribble(f, 0, 1024); }, damaged,
         "not a valid database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        // Fresh files for each row, since the damage done by the previous one is permanent.
        CreateFreshDatabases(folder.Path() + "DB/");
        SetModuleFileNameOverride(folder.Path() + "luvora");
        const std::string file = folder.Path() + "DB/" + c.File;
        // The engine locks the whole file; so does another process holding it.
        const int held = ::open(file.c_str(), O_RDONLY);
        ASSERT_GE(held, 0);
        // A flock belongs to the open file description, not to the process. A lock taken through
        // this descriptor therefore stands in the way of another open of the same file, even from
        // this same process, and closing the descriptor releases it.
        if (c.Spoil)
            c.Spoil(file);
        else
            ASSERT_EQ(::flock(held, LOCK_EX), 0);
        if (!c.Spoil) {
            // The lock is held until after the module is gone, so the file does not come free
            // during the wait. The scripted Cancel is what brings the constructor back.
            Boxes.Answers = {IDCANCEL};
            {
                // The inner block destroys the module before the lock is released. If the lock
                // went first, the module might still get hold of the file and the result would
                // depend on timing.
                TMain_DataModule dm(nullptr);
                EXPECT_TRUE(dm.StartupFailed());
                EXPECT_FALSE(dm.Main_IBDatabase->Connected());
            }
            ::close(held);
            ASSERT_EQ(Boxes.Log.size(), 1u);
            // The kernel ends this name with a line feed, which pop_back removes, and cuts long
            // names to 15 characters. Reading it from here gives the holder's name in the form the
            // message is expected to show, whatever the test program is called.
            std::string program = ReadFileBytes("/proc/self/comm");
            program.pop_back();
            const AnsiString lead = "Файл базы данных "_cp + file + " " + c.Says + program + ", процесс "_cp +
                                    IntToStr(int64_t(::getpid())) + "). Luvora откроет его"_cp;
            // Just the beginning is compared. The words after it can change without touching this
            // test, while the file, the holder's name and the process number are fixed.
            EXPECT_EQ(AnsiToUtf8(Boxes.Log[0].Text.substr(0, lead.size())), AnsiToUtf8(lead));
            EXPECT_EQ(AnsiToUtf8(Boxes.Log[0].Caption), "Ожидание базы данных");
            EXPECT_EQ(Boxes.Log[0].Buttons(), unsigned(MB_CANCEL));
            // Cancelling must also end the attempt to attach. One still running in the background
            // could take the file after the program had given up on it.
            EXPECT_EQ(DatabaseCallsLeftRunning(), 0) << "the attach was left running";
            Boxes.Log.clear();
            continue;
        }
        // A damaged file is reported by an exception out of the constructor, with no message box;
        // whoever creates the module has to catch it. Reaching the line after the construction is
        // therefore a failure.
        try {
            TMain_DataModule dm(nullptr);
            ADD_FAILURE() << "connected";
        } catch (const EIBError& e) {
            // The path and the explanation must stand next to each other, which ties the wording
            // to the right file: the last row damages the data file and must not blame the main
            // one.
            EXPECT_NE(e.Message.find(AnsiString(file) + " " + c.Says), AnsiString::npos)
                << AnsiToUtf8(e.Message);
            EXPECT_NE(e.Message.find("Сообщение сервера базы данных:\n"_cp), AnsiString::npos);
            EXPECT_NE(e.Message.find(c.Server), AnsiString::npos) << AnsiToUtf8(e.Message);
            EXPECT_NE(e.IBErrorCode, 0);
        }
        ::close(held);
        EXPECT_TRUE(Boxes.Log.empty());
        // An object whose constructor throws does not get its destructor run, so the clearing seen
        // in the first test cannot be relied on here. The global pointer must still be null and
        // not point at the dead module.
        EXPECT_EQ(Main_DataModule, nullptr);
    }
}

// A second build or start runs the creation script again: the main file holds
// the user's data and must come through with every row.
TEST_F(DataModFiles, RecreatingTheFilesKeepsTheMainFileAndItsRows) {
    DM = std::make_unique<TMain_DataModule>(nullptr);
    const int32_t id = DM->ApplyDatabase(akInsert, -1, "Отдел кадров"_cp, "");
    ASSERT_GT(id, 0);
    ASSERT_TRUE(DM->WritePsyPassword("pw"));
    // The module lets go of the files before the script works on them. What is read afterwards
    // comes through a new connection and not from anything the old module remembered.
    DM.reset();

    RunCreateDatabasesScript(Folder.Path() + "DB/");

    DM = std::make_unique<TMain_DataModule>(nullptr);
    ASSERT_FALSE(DM->StartupFailed());
    AnsiString name, pw;
    EXPECT_TRUE(DM->OpenDatabases(id));
    EXPECT_TRUE(DM->GetDatabase(id, name, pw));
    EXPECT_EQ(name, "Отдел кадров"_cp);
    ASSERT_TRUE(DM->ReadPsyPassword(pw));
    EXPECT_EQ(pw, "pw");
    EXPECT_TRUE(Boxes.Log.empty());
}

// run.sh and the build make the database files under the user's umask:
// one that takes the owner's right to write still leaves a folder and files
// the program writes in.
TEST_F(DataModFiles, TheCreationScriptUnderAUmaskTakingTheRightToWriteMakesFilesTheProgramWrites) {
    const std::string folder = Folder.Path() + "DB";
    // The folder goes too, so that the script has to create it and the umask applies to it as well
    // as to the files.
    std::filesystem::remove_all(folder);
    {
        // 0222 takes the right to write from everybody: a file requested with 0666 comes out as
        // 0444, a folder requested with 0777 as 0555. The mask belongs to the whole process and is
        // inherited by programs it starts, so the guard restores it before anything else is
        // created.
        const mode_t was = ::umask(0222);
        TScopeGuard umaskBack([was] { ::umask(was); });
        RunCreateDatabasesScript(folder + "/");
    }
    for (const std::string& made : {folder, folder + "/Luvora.FDB", folder + "/Luvora_Data.FDB"}) {
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
        // The owner needs read, write and search on the folder (0700), but read and write on the
        // files (0600). A file left at 0444 gives 0444 & 0600 = 0400, which differs from 0600 and
        // fails.
        const mode_t owners = S_ISDIR(st.st_mode) ? S_IRWXU : S_IRUSR | S_IWUSR;
        EXPECT_EQ(st.st_mode & owners, owners) << made << ": mode " << std::oct << (st.st_mode & 0777);
    }
    DM = std::make_unique<TMain_DataModule>(nullptr);
    ASSERT_FALSE(DM->StartupFailed());
    EXPECT_GT(DM->ApplyDatabase(akInsert, -1, "Отдел кадров"_cp, ""), 0);
    EXPECT_TRUE(Boxes.Log.empty());
}

// --- testees ---

TEST_F(DataModTest, TesteeRoundTrip) {
    TUser u = SampleUser();
    const int32_t id = DM->ApplyUser(akInsert, u);
    ASSERT_GT(id, 0);
    // OpenUsers fills the list for one logical database and tells whether the wanted key was found
    // in it. ReadUser copies from that list, so the list has to be opened after the write.
    EXPECT_TRUE(DM->OpenUsers(id, DbId));
    TUser r;
    r.USER_ID = id;
    ASSERT_TRUE(DM->ReadUser(r));
    EXPECT_EQ(r.USER_ID, id);
    EXPECT_EQ(r.DB_ID, DbId);
    EXPECT_EQ(r.FIO, u.FIO);
    EXPECT_EQ(r.SEX, u.SEX);
    EXPECT_EQ(r.AGE, 34);
    EXPECT_EQ(r.POSIT, u.POSIT);
    EXPECT_DOUBLE_EQ(r.Seniority, 12.5);
    EXPECT_DOUBLE_EQ(r.OrgSeniority, 3.25);
    EXPECT_EQ(r.Job, u.Job);
    EXPECT_EQ(r.Education, u.Education);
    EXPECT_EQ(r.Spec, u.Spec);
    EXPECT_EQ(r.isworkforspec, 1);
    EXPECT_FALSE(r.HasTests);
    // A testee without tests has null in both of these list columns, not a zero count. HasTests
    // turns that into a plain false.
    EXPECT_TRUE(DM->Users_IBQuery->FieldByName("test_count").IsNull());
    EXPECT_TRUE(DM->Users_IBQuery->FieldByName("last_test").IsNull());
    EXPECT_TRUE(Boxes.Log.empty());
}

TEST_F(DataModTest, EmptySexAndNoAgeAreStoredAsNull) {
    TUser u = SampleUser();
    // An empty SEX and an AGE of -1 are the record's way of saying "not given". They become null
    // in the table and must come back as the same two values, or an edit and save would turn "not
    // given" into data.
    u.SEX = "";
    u.AGE = -1;
    const int32_t id = DM->ApplyUser(akInsert, u);
    ASSERT_GT(id, 0);
    EXPECT_EQ(CountRows("select count(*) from USERS where SEX is null and AGE is null"), 1);
    DM->OpenUsers(id, DbId);
    TUser r;
    r.USER_ID = id;
    ASSERT_TRUE(DM->ReadUser(r));
    EXPECT_EQ(r.SEX, "");
    EXPECT_EQ(r.AGE, -1);
}

TEST_F(DataModTest, TesteeUpdateAndDelete) {
    TUser u = SampleUser();
    u.USER_ID = DM->ApplyUser(akInsert, u);
    u.FIO = "Петрова Мария Петровна"_cp;
    u.AGE = 35;
    EXPECT_EQ(DM->ApplyUser(akUpdate, u), u.USER_ID);
    // -1 asks for no particular row, so the result is not looked at. ReadUser finds the row itself
    // by the key in the record.
    DM->OpenUsers(-1, DbId);
    TUser r;
    r.USER_ID = u.USER_ID;
    ASSERT_TRUE(DM->ReadUser(r));
    EXPECT_EQ(r.FIO, u.FIO);
    EXPECT_EQ(r.AGE, 35);

    EXPECT_EQ(DM->ApplyUser(akDelete, u), u.USER_ID);
    EXPECT_EQ(CountRows("select count(*) from USERS"), 0);
    EXPECT_TRUE(Boxes.Log.empty());
    // The one gone cannot be updated: that is a failure, not a silent success.
    EXPECT_EQ(DM->ApplyUser(akUpdate, u), -1);
    ExpectOneErrorBox("Запись не найдена"_cp);
}

TEST_F(DataModTest, ListLocatesAndReadsTheCurrentRow) {
    TUser a = SampleUser(), b = SampleUser();
    b.FIO = "Сидоров"_cp;
    a.USER_ID = DM->ApplyUser(akInsert, a);
    b.USER_ID = DM->ApplyUser(akInsert, b);
    // The result tells whether the key was found, not whether the list has rows. With -1 it is
    // false although two testees are listed, and the cursor stands on the first.
    EXPECT_FALSE(DM->OpenUsers(-1, DbId));
    EXPECT_EQ(DM->Users_IBQuery->RecordCount(), 2);
    EXPECT_EQ(DM->Users_IBQuery->RecNo(), 1);
    EXPECT_FALSE(DM->OpenUsers(9999, DbId));
    EXPECT_TRUE(DM->OpenUsers(b.USER_ID, DbId));
    TUser current; // USER_ID -1: reads where the cursor is
    // False although the record gets filled: the result speaks of finding a given key, and none
    // was given. Callers that read the current row must not take this false for a failure.
    EXPECT_FALSE(DM->ReadUser(current));
    EXPECT_EQ(current.USER_ID, b.USER_ID);
    EXPECT_EQ(current.FIO, b.FIO);

    TUser unknown;
    unknown.USER_ID = 9999;
    unknown.FIO = "untouched";
    // A key that is not in the list leaves the record as it was, so the caller does not end up
    // with another testee's data under the requested number.
    EXPECT_FALSE(DM->ReadUser(unknown));
    EXPECT_EQ(unknown.FIO, "untouched");
    EXPECT_EQ(unknown.USER_ID, 9999);

    // Another logical database lists nothing.
    EXPECT_FALSE(DM->OpenUsers(-1, DbId + 1));
    EXPECT_TRUE(DM->Users_IBQuery->IsEmpty());
}

TEST_F(DataModTest, ListsTakeValuesNotSqlText) {
    // A condition appended as text once let " or 1=1" list every testee.
    using TDM = TMain_DataModule;
    // This asks whether the method could be called with one more text argument, so bringing such a
    // parameter back fails the test. The extra parentheses keep the macro from splitting the
    // expression at its commas.
    EXPECT_FALSE((std::is_invocable_v<decltype(&TDM::OpenUsers), TDM*, int32_t, int32_t, AnsiString>));
    EXPECT_FALSE((std::is_invocable_v<decltype(&TDM::OpenUserTests), TDM*, int32_t, int32_t, AnsiString>));
    EXPECT_FALSE((std::is_invocable_v<decltype(&TDM::OpenTeams), TDM*, int32_t, int32_t, AnsiString>));

    const int32_t locked = DM->ApplyDatabase(akInsert, -1, "Закрытая"_cp, Scramble("пароль"_cp));
    TUser theirs = SampleUser();
    theirs.DB_ID = locked;
    theirs.USER_ID = DM->ApplyUser(akInsert, theirs);
    TUser mine = SampleUser();
    mine.USER_ID = DM->ApplyUser(akInsert, mine);
    // The key exists, but under another logical database. It must be neither found nor listed,
    // since the password of that database would otherwise protect nothing.
    EXPECT_FALSE(DM->OpenUsers(theirs.USER_ID, DbId));
    ASSERT_EQ(DM->Users_IBQuery->RecordCount(), 1);
    EXPECT_EQ(DM->Users_IBQuery->FieldByName("USER_ID").AsInteger(), mine.USER_ID);
}

TEST_F(DataModTest, FailedTesteeWritesStoreNothing) {
    TUser u = SampleUser();
    u.DB_ID = 4242; // no such logical database
    EXPECT_EQ(DM->ApplyUser(akInsert, u), -1);
    ExpectOneErrorBox("FK_USERS_DATABASES");

    u = SampleUser();
    u.FIO = AnsiString(201, 'x');
    EXPECT_EQ(DM->ApplyUser(akInsert, u), -1);
    ExpectOneErrorBox("ФИО"_cp);
    // Cut back to the longest allowed name before the next field is made too long, so that the box
    // can name POSIT alone. The insert below then stores 200 and 150 characters together, which
    // places the limits exactly between 200 and 201 and between 150 and 151.
    u.FIO = AnsiString(200, 'x');
    u.POSIT = AnsiString(151, 'x');
    EXPECT_EQ(DM->ApplyUser(akInsert, u), -1);
    ExpectOneErrorBox("Должность"_cp);
    u.POSIT = AnsiString(150, 'x');
    EXPECT_GT(DM->ApplyUser(akInsert, u), 0) << "the full lengths fit";
    EXPECT_EQ(CountRows("select count(*) from USERS"), 1);

    // 7 is none of the three actions. It has to be refused with a box like other failures, not
    // ignored or treated as one of them.
    EXPECT_EQ(DM->ApplyUser(7, u), -1);
    ExpectOneErrorBox();
}

// A write the disk has no room for (here a file that may grow no further)
// is refused in Russian, saying what was kept; the rows written before stay
// and the file stays sound.
TEST_F(DataModTest, AWriteTheDiskHasNoRoomForIsToldInRussianAndTheEarlierRowsStay) {
    // By default the system ends a process that writes past its file size limit. With the signal
    // ignored the write itself fails, and that is the error the module has to explain.
    IgnoreFileSizeSignal();
    const AnsiString file = MainDatabaseFile();
    const std::string main = SystemFileName(file);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // The limit becomes the file's present size. Just the soft limit is lowered: an ordinary
    // process may raise it again up to the hard one, which the restoring call below depends on.
    small.rlim_cur = rlim_t(std::filesystem::file_size(main));
    setrlimit(RLIMIT_FSIZE, &small);
    int stored = 0;
    // The first inserts may still fit into room already inside the file, so rows are added until
    // one is refused. The cap keeps the test finite if the limit has no effect.
    for (; stored < 20000; ++stored) {
        TUser u = SampleUser();
        // Long names use the room up sooner yet stay within the 200 characters allowed: 11 for the
        // word and its blank, at most 5 digits and 150 for the filler make 166. A name that was
        // too long would end the loop with the wrong error.
        u.FIO = "Испытуемый "_cp + IntToStr(stored) + AnsiString(150, 'x');
        if (DM->ApplyUser(akInsert, u) < 0) break;
    }
    // Lifted before the first assertion, which may leave the test. The limit is the process's own
    // and would otherwise hinder later tests and their output.
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_LT(stored, 20000) << "the file never reached its limit";
    ASSERT_EQ(Boxes.Log.size(), 1u);
    const auto& box = Boxes.Log[0];
    EXPECT_EQ(box.Caption, "Ошибка"_cp);
    EXPECT_EQ(box.Icon(), MB_ICONERROR);
    const std::string text = AnsiToUtf8(box.Text);
    for (const std::string& part :
         {"Не удалось записать изменения в файл базы данных " + AnsiToUtf8(file) +
              ": на диске не хватает места",
          std::string("Это изменение не сохранено; все, что было сохранено раньше, осталось в базе данных."),
          std::string("Освободите место на диске")})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_LT(text.find("Освободите"), text.find("I/O error")) << "the engine's words come last";
    EXPECT_FALSE(DM->Update_IBTransaction->InTransaction());
    // The loop stops at the first refusal, so stored counts the rows that were accepted. An equal
    // count shows that none of them was lost and nothing of the refused one remained.
    EXPECT_EQ(CountRows("select count(*) from USERS"), stored);
    // The module gives up the file before gfix validates it. Error output is merged into the
    // result, so a finding by the tool would appear ahead of the status and break the comparison.
    DM.reset();
    const std::string check = ShellOutput("gfix -v -full -user SYSDBA '" + main + "' 2>&1; echo status $?");
    EXPECT_EQ(check, "status 0\n") << "the file is sound";
}

// A failed write the data module has no words of its own for (a rule of
// the data, the connection closed) is told in Russian all the same, under
// "Error": what failed and what was kept, then the words of the engine, or
// of the connection's layer, which asked no engine.
TEST_F(DataModTest, AWriteFailureWithoutWordsOfItsOwnIsToldInRussian) {
    const AnsiString lead = "Не удалось записать изменения в файл базы данных "_cp + MainDatabaseFile();
    const AnsiString kept =
        "\nЭто изменение не сохранено; все, что было сохранено раньше, осталось в базе данных."_cp;
    const AnsiString closed = lead + ": соединение с базой данных закрыто."_cp + kept +
                              "\n\nСообщение системы:\nDatabase not connected"_cp;
    struct TCase {
        const char* Name;
        bool Close;
        std::function<bool()> Fails;
        // A row fills either Text or Begins. Where the engine adds words of its own, the start is
        // compared and Engine has to appear somewhere after it; the closed connection has a text
        // known in full.
        AnsiString Text;   // the whole text
        AnsiString Begins; // or how it begins
        const char* Engine;
    } cases[] = {
        {"a testee of no logical database", false,
         [&] {
             TUser u = SampleUser();
             u.DB_ID = 4242;
             return DM->ApplyUser(akInsert, u) == -1;
         },
         "", lead + "."_cp + kept + "\n\nСообщение сервера базы данных:\n"_cp, "FK_USERS_DATABASES"},
        {"a testee, the connection closed", true, [&] { return DM->ApplyUser(akInsert, SampleUser()) == -1; },
         closed, "", nullptr},
        {"the psychologist's password, the connection closed", true,
         [&] { return !DM->WritePsyPassword("x"); }, closed, "", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Close) DM->Main_IBDatabase->Close();
        EXPECT_TRUE(c.Fails());
        ASSERT_EQ(Boxes.Log.size(), 1u);
        const AnsiString told = Boxes.Log[0].Text;
        if (!c.Text.empty()) {
            EXPECT_EQ(AnsiToUtf8(told), AnsiToUtf8(c.Text));
        } else {
            EXPECT_EQ(AnsiToUtf8(told.substr(0, c.Begins.size())), AnsiToUtf8(c.Begins));
            // The search starts behind the compared beginning, so the engine's words count only if
            // they follow the explanation.
            EXPECT_NE(told.find(c.Engine, c.Begins.size()), AnsiString::npos) << AnsiToUtf8(told);
        }
        ExpectOneErrorBox();
        // Opened again so that the next row starts connected and fails for its own reason.
        if (c.Close) DM->Main_IBDatabase->Open();
    }
    // A test's write keeps its failure for the window to tell, in the same
    // words.
    DM->Main_IBDatabase->Close();
    TWriteFailure failure;
    EXPECT_EQ(DM->ApplyTest(akInsert, SampleTest(1, 60), failure), -1);
    EXPECT_TRUE(Boxes.Log.empty());
    EXPECT_EQ(AnsiToUtf8(failure.Text), AnsiToUtf8(closed));
    EXPECT_EQ(failure.Caption, "Error");
    EXPECT_EQ(failure.Flags, unsigned(MB_OK));
}

// --- tests ---

TEST_F(DataModTest, TestsRoundTripNewestFirst) {
    const int32_t uid = DM->ApplyUser(akInsert, SampleUser());
    TTestData first = SampleTest(uid, 1600);
    // The digits 0 to 5 in turn, 28 in all. Unlike the uniform sample, this shows a shifted,
    // reordered or shortened answer string.
    first.ANSWERS = "0123450123450123450123450123";
    first.TEST_ID = DM->ApplyTest(akInsert, first);
    TTestData second = SampleTest(uid, 900);
    // Dates count in days, so this makes it 14 February 2024 against 15 March for the first test.
    // Key order and date order now disagree, which lets the checks below tell which of them is
    // used.
    second.DATETEST -= 30; // older date, stored later
    second.TEST_ID = DM->ApplyTest(akInsert, second);
    ASSERT_GT(first.TEST_ID, 0);
    ASSERT_GT(second.TEST_ID, first.TEST_ID);

    EXPECT_TRUE(DM->OpenUserTests(uid, first.TEST_ID));
    EXPECT_EQ(DM->TestedUsers_IBQuery->RecordCount(), 2);
    TTestData r;
    r.TEST_ID = first.TEST_ID;
    ASSERT_TRUE(DM->ReadTest(r));
    EXPECT_EQ(r.USER_ID, uid);
    // A hundred-millionth of a day is just under a millisecond: room for rounding in storage, but
    // not for a lost second.
    EXPECT_NEAR(r.DATETEST, first.DATETEST, 1e-8);
    EXPECT_EQ(r.ANSWERS, first.ANSWERS);
    EXPECT_EQ(r.COMMENTS, first.COMMENTS);
    EXPECT_EQ(r.ANKETA, first.ANKETA);
    EXPECT_EQ(r.TESTDURATION, 1600);

    DM->OpenUserTests(uid, -1);
    TTestData top;
    // Without a key, ReadTest reads the row the cursor stands on, here the first of the freshly
    // opened list.
    DM->ReadTest(top);
    EXPECT_EQ(top.TEST_ID, second.TEST_ID) << "the test stored last comes first";

    TTestData last;
    ASSERT_TRUE(DM->ReadLastTest(UserWithId(uid), last));
    EXPECT_EQ(last.TEST_ID, second.TEST_ID);
    EXPECT_EQ(last.TESTDURATION, 900);
    // ReadLastTest uses the same query as the list and leaves one row in it. Code that showed all
    // of a testee's tests has to open them again afterwards.
    EXPECT_EQ(DM->TestedUsers_IBQuery->RecordCount(), 1);

    DM->OpenUsers(uid, DbId);
    TUser u;
    u.USER_ID = uid;
    DM->ReadUser(u);
    EXPECT_TRUE(u.HasTests);
    EXPECT_EQ(DM->Users_IBQuery->FieldByName("test_count").AsInteger(), 2);
    // last_test is the latest date and not the date of the test stored last. It belongs to the
    // first test here, although the second one heads the list and is what ReadLastTest returns.
    EXPECT_NEAR(DM->Users_IBQuery->FieldByName("last_test").AsDateTime(), first.DATETEST, 1e-8);
}

TEST_F(DataModTest, TestUpdateDeleteAndNoLastTest) {
    const int32_t uid = DM->ApplyUser(akInsert, SampleUser());
    TTestData none;
    none.ANSWERS = "keep";
    // Having no tests is an ordinary answer: false, no message box, and the caller's record
    // untouched.
    EXPECT_FALSE(DM->ReadLastTest(UserWithId(uid), none));
    EXPECT_EQ(none.ANSWERS, "keep");
    EXPECT_EQ(none.TEST_ID, -1);

    TTestData t = SampleTest(uid, 60);
    t.TEST_ID = DM->ApplyTest(akInsert, t);
    t.COMMENTS = "новый"_cp;
    t.ANSWERS = AnsiString(28, '5');
    EXPECT_EQ(DM->ApplyTest(akUpdate, t), t.TEST_ID);
    TTestData r;
    ASSERT_TRUE(DM->ReadLastTest(UserWithId(uid), r));
    EXPECT_EQ(r.COMMENTS, t.COMMENTS);
    EXPECT_EQ(r.ANSWERS, t.ANSWERS) << "comments and answers are not swapped";

    TTestData onlyKey;
    onlyKey.TEST_ID = t.TEST_ID;
    onlyKey.USER_ID = -77; // not bound for a delete
    EXPECT_EQ(DM->ApplyTest(akDelete, onlyKey), t.TEST_ID);
    EXPECT_EQ(CountRows("select count(*) from TESTEDUSERS"), 0);
    EXPECT_TRUE(Boxes.Log.empty());

    TTestData orphan = SampleTest(4242, 10);
    EXPECT_EQ(DM->ApplyTest(akInsert, orphan), -1);
    ExpectOneErrorBox();
}

TEST_F(DataModTest, TestsThatScoringRefusesAreNotStored) {
    const int32_t uid = DM->ApplyUser(akInsert, SampleUser());
    // A wrong length is reported as the count in brackets, and "99x" shows that the length is
    // judged before the digits. At the right length the offending character is named, or its place
    // counted from 1: 13 digits, a blank and 14 digits make 28, with the blank in place 14.
    struct Case {
        AnsiString Answers;
        const char* Mentions;
    } cases[] = {
        {"99x", "(3)"},                                          // too short, and not digits
        {"", "(0)"},                                             // no answers at all
        {AnsiString(27, '3'), "(27)"},                           // one pair short
        {AnsiString(29, '3'), "(29)"},                           // one pair too many
        {"6" + AnsiString(27, '3'), "6"},                        // more than five points
        {AnsiString(27, '3') + "x", "x"},                        // not a digit
        {AnsiString(13, '3') + " " + AnsiString(14, '3'), "14"}, // a blank in the middle
    };
    TTestData stored = SampleTest(uid, 60);
    stored.TEST_ID = DM->ApplyTest(akInsert, stored);
    ASSERT_GT(stored.TEST_ID, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answers);
        TTestData t = SampleTest(uid, 60);
        t.ANSWERS = c.Answers;
        EXPECT_EQ(DM->ApplyTest(akInsert, t), -1);
        ExpectOneErrorBox(c.Mentions);
        // The same answers are now tried as an update of a valid test. A rule applied on insert
        // alone would let an edit replace good answers with ones that cannot be scored.
        t.TEST_ID = stored.TEST_ID;
        EXPECT_EQ(DM->ApplyTest(akUpdate, t), -1);
        ExpectOneErrorBox(c.Mentions);
    }
    TTestData r;
    ASSERT_TRUE(DM->ReadLastTest(UserWithId(uid), r));
    EXPECT_EQ(r.ANSWERS, stored.ANSWERS);
    EXPECT_EQ(CountRows("select count(*) from TESTEDUSERS"), 1);
    // A delete names the test only.
    TTestData onlyKey;
    onlyKey.TEST_ID = stored.TEST_ID;
    onlyKey.ANSWERS = "99x";
    EXPECT_EQ(DM->ApplyTest(akDelete, onlyKey), stored.TEST_ID);
    EXPECT_TRUE(Boxes.Log.empty());
}

TEST_F(DataModTest, DurationsBeyond32BitsAreRefusedAndReadInFull) {
    const int32_t uid = DM->ApplyUser(akInsert, SampleUser());
    const int64_t longest = std::numeric_limits<int32_t>::max();
    TTestData t = SampleTest(uid, 0);
    t.TESTDURATION = longest;
    t.TEST_ID = DM->ApplyTest(akInsert, t);
    ASSERT_GT(t.TEST_ID, 0);
    TTestData r;
    ASSERT_TRUE(DM->ReadLastTest(UserWithId(uid), r));
    EXPECT_EQ(r.TESTDURATION, longest);

    // Each value would go wrong in its own way if cut to 32 bits: 2147483648 would become the
    // lowest negative number, 4294967296 would become 0, and 3000000000 would become -1294967296.
    // The box must quote the full number, so it may not be cut before the message is made either.
    for (int64_t seconds : {longest + 1, int64_t(1) << 32, int64_t(3000000000)}) {
        t.TESTDURATION = seconds;
        EXPECT_EQ(DM->ApplyTest(akInsert, t), -1) << seconds;
        ExpectOneErrorBox(IntToStr(seconds));
        EXPECT_EQ(DM->ApplyTest(akUpdate, t), -1) << seconds;
        ExpectOneErrorBox(IntToStr(seconds));
    }
    ASSERT_TRUE(DM->ReadLastTest(UserWithId(uid), r));
    EXPECT_EQ(r.TESTDURATION, longest) << "nothing was cut and stored";

    // A longer duration already in the column reads as it is.
    TIBQuery q(nullptr);
    // Written directly, because ApplyTest refuses such a value. The column itself takes it, so
    // reading must go through 64 bits.
    q.SetDatabase(DM->Main_IBDatabase);
    q.SetSQL("update TESTEDUSERS set TESTDURATION = 3000000000 where TEST_ID = :ID");
    q.ParamByName("ID").SetAsInteger(t.TEST_ID);
    q.ExecQuery();
    DM->Main_IBTransaction->Commit();
    ASSERT_TRUE(DM->OpenUserTests(uid, t.TEST_ID));
    TTestData full;
    full.TEST_ID = t.TEST_ID;
    ASSERT_TRUE(DM->ReadTest(full));
    EXPECT_EQ(full.TESTDURATION, int64_t(3000000000));
}

TEST_F(DataModTest, DeletingATesteeDeletesItsTests) {
    const int32_t keep = DM->ApplyUser(akInsert, SampleUser());
    TUser gone = SampleUser();
    gone.USER_ID = DM->ApplyUser(akInsert, gone);
    // The durations 1, 2 and 3 merely tell the samples apart. Of three tests, the two of the
    // deleted testee must go and the other one stay.
    DM->ApplyTest(akInsert, SampleTest(keep, 1));
    DM->ApplyTest(akInsert, SampleTest(gone.USER_ID, 2));
    DM->ApplyTest(akInsert, SampleTest(gone.USER_ID, 3));
    EXPECT_EQ(DM->ApplyUser(akDelete, gone), gone.USER_ID);
    EXPECT_EQ(CountRows("select count(*) from TESTEDUSERS"), 1);
    EXPECT_EQ(CountRows("select count(*) from USERS"), 1);
}

// --- group entries ---

TEST_F(DataModTest, GroupEntries) {
    TTeam t = SampleTeam();
    t.TEAM_ID = DM->ApplyTeam(akInsert, t);
    ASSERT_GT(t.TEAM_ID, 0);
    TTeam none = SampleTeam();
    // -1 stands for an unknown number of employees and is stored as null, then read back as -1.
    none.NUMBEROFEMPLOYES = -1;
    none.TEAM_ID = DM->ApplyTeam(akInsert, none);
    EXPECT_EQ(CountRows("select count(*) from TESTEDTEAMS where NUMBEROFEMPLOYES is null"), 1);

    EXPECT_TRUE(DM->OpenTeams(t.TEAM_ID, DbId));
    EXPECT_EQ(DM->Teams_IBQuery->RecordCount(), 2);
    TTeam r;
    r.TEAM_ID = none.TEAM_ID;
    ASSERT_TRUE(DM->ReadTeam(r));
    EXPECT_EQ(r.NUMBEROFEMPLOYES, -1);
    // The same record is used for both reads, so the 40 checked below also shows that the -1 from
    // the previous row was overwritten.
    r.TEAM_ID = t.TEAM_ID;
    ASSERT_TRUE(DM->ReadTeam(r));
    EXPECT_EQ(r.DB_ID, DbId);
    EXPECT_EQ(r.JOB, t.JOB);
    EXPECT_EQ(r.DEPARTMENT, t.DEPARTMENT);
    EXPECT_EQ(r.NUMBEROFEMPLOYES, 40);
    EXPECT_EQ(r.NUMBEROFTESTED, 2);
    EXPECT_DOUBLE_EQ(r.DATETEST, EncodeDate(2023, 11, 2)) << "the time of day is not kept";
    EXPECT_EQ(r.EMPNAMES, t.EMPNAMES);
    EXPECT_EQ(r.DATA, t.DATA);

    t.DEPARTMENT = "Цех №3"_cp;
    EXPECT_EQ(DM->ApplyTeam(akUpdate, t), t.TEAM_ID);
    DM->OpenTeams(-1, DbId);
    r.TEAM_ID = t.TEAM_ID;
    DM->ReadTeam(r);
    EXPECT_EQ(r.DEPARTMENT, t.DEPARTMENT);

    EXPECT_EQ(DM->ApplyTeam(akDelete, none), none.TEAM_ID);
    EXPECT_FALSE(DM->OpenTeams(none.TEAM_ID, DbId));
    EXPECT_TRUE(Boxes.Log.empty());

    t.DEPARTMENT = AnsiString(201, 'd');
    EXPECT_EQ(DM->ApplyTeam(akUpdate, t), -1);
    ExpectOneErrorBox("Подразделение"_cp);
}

// --- logical databases ---

TEST_F(DataModTest, LogicalDatabases) {
    const AnsiString secret = Scramble("уэя'x"_cp);
    // Guards the point of the test: without a zero byte in the scrambled text, the comparison
    // below could pass even if the password were cut at the first zero.
    ASSERT_NE(secret.find('\0'), AnsiString::npos);
    const int32_t id = DM->ApplyDatabase(akInsert, -1, "Защищённая"_cp, secret);
    ASSERT_GT(id, DbId);

    EXPECT_FALSE(DM->OpenDatabases(-1));
    EXPECT_EQ(DM->DB_IBQuery->RecordCount(), 2);
    EXPECT_TRUE(DM->OpenDatabases(id));
    // A protected database has 1 in this column and an unprotected one has null, not 0. Code that
    // reads the column has to allow for the null.
    EXPECT_EQ(DM->DB_IBQuery->FieldByName("ISPROTECTDB").AsInteger(), 1);
    DM->DB_IBQuery->Locate("DB_ID", Variant(DbId));
    EXPECT_TRUE(DM->DB_IBQuery->FieldByName("ISPROTECTDB").IsNull());

    AnsiString name = "n", pw = "p";
    EXPECT_FALSE(DM->GetDatabase(-1, name, pw));
    EXPECT_FALSE(DM->GetDatabase(9999, name, pw));
    EXPECT_EQ(name, "n");
    EXPECT_EQ(pw, "p");
    ASSERT_TRUE(DM->GetDatabase(id, name, pw));
    EXPECT_EQ(name, "Защищённая"_cp);
    EXPECT_EQ(pw, secret) << "the scrambled password comes back byte for byte";

    // An update replaces name and password together. Passing an empty password therefore removes
    // the protection, and a caller that wants just a new name has to pass the present password
    // along.
    EXPECT_EQ(DM->ApplyDatabase(akUpdate, id, "Новое имя"_cp, ""), id);
    DM->OpenDatabases(id);
    DM->GetDatabase(id, name, pw);
    EXPECT_EQ(name, "Новое имя"_cp);
    EXPECT_EQ(pw, "");
    EXPECT_EQ(DM->ApplyDatabase(akDelete, id, "ignored", "ignored"), id);
    EXPECT_FALSE(DM->OpenDatabases(id));
    EXPECT_TRUE(Boxes.Log.empty());

    EXPECT_EQ(DM->ApplyDatabase(akInsert, -1, AnsiString(101, 'n'), ""), -1);
    ExpectOneErrorBox("Название"_cp);
    EXPECT_EQ(DM->ApplyDatabase(akInsert, -1, "n", AnsiString(21, 'p')), -1);
    ExpectOneErrorBox("Пароль"_cp);
    EXPECT_EQ(CountRows("select count(*) from DATABASES"), 1);
}

TEST_F(DataModTest, DeletingALogicalDatabaseDeletesWhatBelongsToIt) {
    // Two logical databases get the same set: one testee, one test and one group entry each. A
    // delete that reached too far would leave 0 rows in a table, and one that missed something
    // would leave 2.
    const int32_t other = DM->ApplyDatabase(akInsert, -1, "Другая"_cp, "");
    TUser mine = SampleUser();
    mine.USER_ID = DM->ApplyUser(akInsert, mine);
    DM->ApplyTest(akInsert, SampleTest(mine.USER_ID, 1));
    DM->ApplyTeam(akInsert, SampleTeam());
    TUser theirs = SampleUser();
    theirs.DB_ID = other;
    theirs.USER_ID = DM->ApplyUser(akInsert, theirs);
    DM->ApplyTest(akInsert, SampleTest(theirs.USER_ID, 1));
    TTeam theirTeam = SampleTeam();
    theirTeam.DB_ID = other;
    DM->ApplyTeam(akInsert, theirTeam);

    EXPECT_EQ(DM->ApplyDatabase(akDelete, DbId, "", ""), DbId);
    EXPECT_TRUE(Boxes.Log.empty());
    EXPECT_EQ(CountRows("select count(*) from DATABASES"), 1);
    EXPECT_EQ(CountRows("select count(*) from USERS"), 1);
    EXPECT_EQ(CountRows("select count(*) from TESTEDUSERS"), 1);
    EXPECT_EQ(CountRows("select count(*) from TESTEDTEAMS"), 1);
    // The counts alone would also hold if the wrong set had gone. With a single testee left, the
    // smallest DB_ID is that testee's, and it must be the other database's.
    EXPECT_EQ(CountRows("select min(DB_ID) from USERS"), other);
}

// --- psychologist password ---

TEST_F(DataModTest, PsychologistPassword) {
    AnsiString pw = "unchanged";
    EXPECT_FALSE(DM->ReadPsyPassword(pw)) << "a fresh file holds no password";
    EXPECT_EQ(pw, "unchanged");

    // "у", "э" and "я" scramble into a zero byte, a line feed and a form feed.
    const AnsiString secret = Scramble("уэя' --"_cp);
    EXPECT_TRUE(DM->WritePsyPassword(secret));
    ASSERT_TRUE(DM->ReadPsyPassword(pw));
    EXPECT_EQ(pw, secret);

    EXPECT_TRUE(DM->WritePsyPassword(Scramble("другой"_cp)));
    ASSERT_TRUE(DM->ReadPsyPassword(pw));
    EXPECT_EQ(pw, Scramble("другой"_cp));
    // The second write replaces the first. A second row would make it uncertain which password is
    // read.
    EXPECT_EQ(CountRows("select count(*) from ADMINSPASSWORD"), 1);
    EXPECT_TRUE(Boxes.Log.empty());

    EXPECT_FALSE(DM->WritePsyPassword(AnsiString(31, 'p')));
    ExpectOneErrorBox("Пароль психолога"_cp);
    // A refused password must leave the old one in force. Losing it here would lock the
    // psychologist out or drop the protection.
    DM->ReadPsyPassword(pw);
    EXPECT_EQ(pw, Scramble("другой"_cp));
}

// --- reference data ---

TEST_F(DataModTest, StatementPairsInOrder) {
    TIBQuery* q = DM->Statements_IBQuery;
    q->Open();
    if (q->IsEmpty()) GTEST_SKIP() << "the data file holds no statements yet";
    // Eight scales, each paired once with each other one, give 8 * 7 / 2 = 28 pairs. The same
    // number is the required length of an answer string.
    EXPECT_EQ(q->RecordCount(), 28);
    int keyed[8] = {};
    std::set<std::pair<int, int>> pairs;
    int previous = -1;
    for (q->First(); !q->Eof(); q->Next()) {
        const int id = q->FieldByName("STATEMENT_ID").AsInteger();
        EXPECT_GT(id, previous) << "rows come in STATEMENT_ID order";
        previous = id;
        const int a = q->FieldByName("KEY_STATEMENT").AsInteger();
        const int b = q->FieldByName("KEY_STATEMENT2").AsInteger();
        // Fatal on purpose: a and b index the eight counters just below, and a value outside the
        // range would write past the array.
        ASSERT_TRUE(a >= 0 && a < 8 && b >= 0 && b < 8 && a != b) << id;
        ++keyed[a];
        ++keyed[b];
        // The smaller scale goes first, so 2 with 5 and 5 with 2 count as the same pair. A repeat
        // then shows as a set of fewer than 28.
        pairs.insert({std::min(a, b), std::max(a, b)});
        EXPECT_FALSE(q->FieldByName("STATEMENT").AsString().empty());
        EXPECT_FALSE(q->FieldByName("STATEMENT2").AsString().empty());
        EXPECT_FALSE(q->FieldByName("NUM_STATEMENT").IsNull());
    }
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ(keyed[s], 7) << "scale " << s;
    EXPECT_EQ(pairs.size(), 28u) << "every pair of scales exactly once";
}

TEST_F(DataModTest, StenForEveryScaleAndRawScore) {
    // -1 means that no band covers the score. Two scores are tried before the test is skipped, so
    // a single gap in the norms does not pass for a missing table.
    if (DM->FindSten(0, 0) == -1.0 && DM->FindSten(0, 20) == -1.0) GTEST_SKIP() << "no sten norms yet";
    for (int scale = 0; scale < 8; ++scale) {
        double previous = 0;
        // A scale occurs in 7 pairs and takes at most 5 points from each, so raw scores run from 0
        // to 35. The checks after the loops step just outside, with scale 8 and score 36, and
        // expect -1.
        for (int raw = 0; raw <= 35; ++raw) {
            const double sten = DM->FindSten(scale, raw);
            EXPECT_GE(sten, 1) << scale << "/" << raw;
            EXPECT_LE(sten, 10) << scale << "/" << raw;
            EXPECT_GE(sten, previous) << "stens never fall as the score rises: " << scale << "/" << raw;
            previous = sten;
        }
    }
    EXPECT_EQ(DM->FindSten(8, 10), -1.0);
    EXPECT_EQ(DM->FindSten(0, 36), -1.0);
    EXPECT_FALSE(DM->Stens_IBQuery->Active());
}

TEST_F(DataModTest, ReferenceDataIsReadOnceAConnection) {
    // This first lookup and the template read below it bring the values into memory before the
    // tables change. The test also relies on the norms giving 7 for a score of 20 on scale 0.
    ASSERT_EQ(DM->FindSten(0, 20), 7.0);
    AnsiString dyn;
    DM->GetHtmlTemplate("dyn", dyn);
    TIBQuery change(nullptr);
    change.SetDatabase(DM->Data_IBDatabase);
    change.SetSQL("update STENS set MIN_VALUE = 21 where SCALE = 0 and STEN = 7");
    change.ExecQuery();
    change.SetSQL("update HTMLTEMPLATES set TEMPLATE = 'changed' where TEMPLATE_ID = 'dyn'");
    change.ExecQuery();
    // Without the commit, a new connection would not see the changes, and the second half of the
    // test would find the old values.
    DM->Data_IBTransaction->Commit();

    // Scoring and reports answer from memory...
    EXPECT_EQ(DM->FindSten(0, 20), 7.0);
    AnsiString kept;
    DM->GetHtmlTemplate("DYN", kept);
    EXPECT_EQ(kept, dyn);
    EXPECT_FALSE(DM->Stens_IBQuery->Active());
    // ...until the module connects again.
    DM->DataModuleCreate();
    // The band for sten 7 now starts at 21, and no other band covers 20, so that score falls into
    // the gap while 21 still gives 7. Had the old bands stayed in memory, 20 would still give 7.
    EXPECT_EQ(DM->FindSten(0, 20), -1.0);
    EXPECT_EQ(DM->FindSten(0, 21), 7.0);
    ASSERT_NE(DM->FindHtmlTemplate("dyn"), nullptr);
    EXPECT_EQ(*DM->FindHtmlTemplate("dyn"), "changed");
    // An unknown name gives a null pointer here, while GetHtmlTemplate leaves the caller's text
    // alone. Callers of this one have to test the result before they use it.
    EXPECT_EQ(DM->FindHtmlTemplate("nope"), nullptr);
}

TEST_F(DataModTest, StenBandsIncludeBothEnds) {
    TIBQuery q(nullptr);
    q.SetDatabase(DM->Data_IBDatabase);
    q.SetSQL("select SCALE, STEN, MIN_VALUE, MAX_VALUE from STENS");
    q.Open();
    if (q.IsEmpty()) GTEST_SKIP() << "no sten norms yet";
    for (q.First(); !q.Eof(); q.Next()) {
        const int scale = q.FieldByName("SCALE").AsInteger();
        const double sten = q.FieldByName("STEN").AsInteger();
        // A score equal to either limit belongs to the band. This also shows bands that share a
        // limit: the same score would have to give two different stens, and one of the checks
        // would fail.
        EXPECT_EQ(DM->FindSten(scale, q.FieldByName("MIN_VALUE").AsInteger()), sten);
        EXPECT_EQ(DM->FindSten(scale, q.FieldByName("MAX_VALUE").AsInteger()), sten);
    }
}

TEST_F(DataModTest, TemplatesWithTheirPlaceholders) {
    AnsiString probe;
    // An unknown template leaves the variable as it was, here empty, and that is how the next line
    // recognises a data file without templates.
    DM->GetHtmlTemplate("concl", probe);
    if (probe.empty()) GTEST_SKIP() << "no report templates yet";
    const std::vector<const char*> concl = {
        "$FIO$",     "$AGE$",     "$Pos$",    "$Sen$",     "$OrgSen$",     "$Educ$",     "$Job$",
        "$Spec$",    "$IsSpec$",  "$DTest$",  "$TestDur$", "$SizeP$",      "$LevelVal$", "$BadScales$",
        "$GraphPr$", "$LeadLuv$", "$LowLuv$", "$MidLuv$",  "$TypeLuvora$", "$Norms$"};
    const std::vector<const char*> grcon = {
        "$Job$",     "$Dep$",     "$NumEmp$", "$NumTest$", "$DTest$",    "$CntNonVal$",  "$Valid$", "$SizeP$",
        "$GraphPr$", "$LeadLuv$", "$LowLuv$", "$MidLuv$",  "$WrongLuv$", "$TypeLuvora$", "$Norms$"};
    // An empty list of placeholders still requires that the template exists and holds some text.
    const struct {
        const char* Name;
        std::vector<const char*> Placeholders;
    } templates[] = {{"concl", concl}, {"grcon", grcon}, {"dyn", {"$GraphPr$", "$Norms$"}},
                     {"type1", {}},    {"type2", {}},    {"type3", {}},
                     {"type4", {}},    {"norms", {}}};
    for (const auto& t : templates) {
        AnsiString text;
        DM->GetHtmlTemplate(t.Name, text);
        EXPECT_FALSE(text.empty()) << t.Name;
        // Both sides are brought to upper case, so "$Pos$" in the list also matches "$POS$" in a
        // template. A difference in case is not taken for a missing placeholder.
        const AnsiString upper = AnsiUpperCase(text);
        for (const char* p : t.Placeholders)
            EXPECT_NE(upper.find(AnsiUpperCase(p)), AnsiString::npos) << t.Name << " lacks " << p;
    }
    AnsiString upperName;
    DM->GetHtmlTemplate("CONCL", upperName);
    EXPECT_EQ(upperName, probe);
    AnsiString kept = "kept";
    DM->GetHtmlTemplate("nope", kept);
    EXPECT_EQ(kept, "kept");
}

} // namespace
