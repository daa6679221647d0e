// Connections: what a failure means for the user, connections prepared on
// a thread of their own, the engine's own configuration, the signal
// handlers the engine installs when it starts, and an attach another
// program keeps waiting.
#include "platform/db/IBDatabase.h"

#include <gtest/gtest.h>
#include <ibase.h>
#include <signal.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/db/IBLockFolder.h"
#include "platform/db/IBQuery.h"
#include "platform/rtl/FileLocks.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Threads.h"
#include "platform/win/EndSignals.h"
#include "support/OutsideProgram.h"
#include "support/TestSupport.h"

namespace {

const std::vector<AnsiString> kParams = {"user_name=SYSDBA", "password=x", "lc_ctype=WIN1251"};

// The first value of a one-row, one-column query.
AnsiString Ask(TIBDatabase& Db, const AnsiString& Sql) {
    TIBTransaction tr(nullptr);
    tr.SetDefaultDatabase(&Db);
    TIBQuery q(nullptr);
    q.SetDatabase(&Db);
    q.SetTransaction(&tr);
    q.SetSQL(Sql);
    q.Open();
    const AnsiString value = q.Fields(0).AsString();
    q.Close();
    return value;
}

// The status vectors the engine answers the failures of an attach with, as
// they were seen, and what each means for the user.
TEST(IBDatabase, FailuresTellWhatTheyMeanForTheUser) {
    const char* path = "/home/u/Luvora/DB/Luvora.FDB";
    // A file the engine made for itself in its lock folder.
    const std::string engineFile = SystemFileName(UsePrivateLockFolder()) + "/fb_trace_Ab12Cd";
    struct TCase {
        const char* What;
        std::vector<ISC_STATUS> Status;
        TIBErrorKind Kind;
    } cases[] = {
        {"held by another process",
         {isc_arg_gds, isc_already_opened, isc_arg_string, ISC_STATUS(path)},
         TIBErrorKind::ekFileInUse},
        {"read-only file",
         {isc_arg_gds, isc_no_priv, isc_arg_string, ISC_STATUS("read-write"), isc_arg_string,
          ISC_STATUS("database"), isc_arg_string, ISC_STATUS(path)},
         TIBErrorKind::ekNoAccess},
        {"no permission to open",
         {isc_arg_gds, isc_io_error, isc_arg_string, ISC_STATUS("open"), isc_arg_string, ISC_STATUS(path),
          isc_arg_gds, isc_io_open_err, isc_arg_unix, EACCES},
         TIBErrorKind::ekNoAccess},
        {"no such file",
         {isc_arg_gds, isc_io_error, isc_arg_string, ISC_STATUS("open"), isc_arg_string, ISC_STATUS(path),
          isc_arg_gds, isc_io_open_err, isc_arg_unix, ENOENT},
         TIBErrorKind::ekNoFile},
        {"a folder, not a file",
         {isc_arg_gds, isc_io_error, isc_arg_string, ISC_STATUS("read"), isc_arg_string, ISC_STATUS(path),
          isc_arg_gds, isc_io_read_err, isc_arg_unix, EISDIR},
         TIBErrorKind::ekNoFile},
        {"shorter than its header",
         {isc_arg_gds, isc_io_error, isc_arg_string, ISC_STATUS("read"), isc_arg_string, ISC_STATUS(path),
          isc_arg_gds, isc_random, isc_arg_string, ISC_STATUS("File size is less than expected")},
         TIBErrorKind::ekFileDamaged},
        {"not a database",
         {isc_arg_gds, isc_bad_db_format, isc_arg_string, ISC_STATUS(path)},
         TIBErrorKind::ekFileDamaged},
        {"made by another version",
         {isc_arg_gds, isc_wrong_ods, isc_arg_string, ISC_STATUS(path), isc_arg_number, 11, isc_arg_number, 0,
          isc_arg_number, 12, isc_arg_number, 2},
         TIBErrorKind::ekOtherVersion},
        {"the engine's own file in its lock folder it may not open again",
         {isc_arg_gds, isc_io_error, isc_arg_string, ISC_STATUS("open"), isc_arg_string,
          ISC_STATUS(engineFile.c_str()), isc_arg_gds, isc_io_open_err, isc_arg_unix, EACCES},
         TIBErrorKind::ekLockFolder},
        {"no lock folder",
         {isc_arg_gds, isc_lock_dir_access, isc_arg_string, ISC_STATUS("/nonexistent/x")},
         TIBErrorKind::ekLockFolder},
        {"a lock folder that is a file",
         {isc_arg_gds, isc_sys_request, isc_arg_string, ISC_STATUS("access"), isc_arg_unix, ENOTDIR,
          isc_arg_gds, isc_random, isc_arg_string, ISC_STATUS("/tmp/x/")},
         TIBErrorKind::ekLockFolder},
        {"no embedded engine",
         {isc_arg_gds, isc_network_error, isc_arg_string, ISC_STATUS("localhost"), isc_arg_gds,
          isc_net_connect_err},
         TIBErrorKind::ekNoEngine},
        {"a statement the engine refuses",
         {isc_arg_gds, isc_dsql_error, isc_arg_gds, isc_sqlerr, isc_arg_number, -204},
         TIBErrorKind::ekOther},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<intptr_t> status(c.Status.begin(), c.Status.end());
        status.push_back(isc_arg_end);
        try {
            IBCheck(status.data());
            ADD_FAILURE() << "no error raised";
        } catch (const EIBError& e) {
            EXPECT_EQ(int(e.Kind), int(c.Kind)) << e.Message;
            EXPECT_FALSE(e.Message.empty());
        }
    }
}

TEST(IBDatabase, APreparedConnectionIsTakenNotMadeAgain) {
    TTempFolder folder;
    const std::string file = folder.Path() + "t.fdb";
    ASSERT_NO_FATAL_FAILURE(CreateEmptyDatabase(file));
    PrepareConnections({{file, kParams}, {folder.Path() + "absent.fdb", kParams}});

    TIBDatabase db(nullptr);
    db.DatabaseName = file;
    db.Params = kParams;
    db.Open();
    EXPECT_EQ(Ask(db, "select 6 * 7 from RDB$DATABASE"), "42");

    // The failure of a prepared attach is the Open's.
    TIBDatabase absent(nullptr);
    absent.DatabaseName = folder.Path() + "absent.fdb";
    absent.Params = kParams;
    try {
        absent.Open();
        ADD_FAILURE() << "opened a file that is not there";
    } catch (const EIBError& e) {
        EXPECT_EQ(int(e.Kind), int(TIBErrorKind::ekNoFile)) << e.Message;
    }
    EXPECT_FALSE(absent.Connected());

    // Taken once: a second connection to the same file attaches on its own.
    TIBDatabase second(nullptr);
    second.DatabaseName = file;
    second.Params = kParams;
    second.Open();
    EXPECT_NE(second.Handle(), db.Handle());
    DiscardPreparedConnections();
    EXPECT_EQ(Ask(db, "select 1 from RDB$DATABASE"), "1") << "the taken connection stays";
}

// Statements prepared ahead on the engine's thread, one of them wrong: the
// connection comes as attached, with no transaction of theirs left open to
// stop its detach.
TEST(IBDatabase, AWarmedUpConnectionIsTakenAsAttached) {
    TTempFolder folder;
    const std::string file = folder.Path() + "t.fdb";
    ASSERT_NO_FATAL_FAILURE(CreateEmptyDatabase(file));
    PrepareConnections(
        {{file, kParams, {"select RDB$RELATION_ID from RDB$DATABASE", "select X from NOWHERE"}}});
    TIBDatabase db(nullptr);
    db.DatabaseName = file;
    db.Params = kParams;
    db.Open();
    EXPECT_EQ(Ask(db, "select 6 * 7 from RDB$DATABASE"), "42");
    EXPECT_NO_THROW(db.Close());
    EXPECT_FALSE(db.Connected());
}

TEST(IBDatabase, AConnectionNobodyTookIsLetGo) {
    TTempFolder folder;
    const std::string file = folder.Path() + "t.fdb";
    ASSERT_NO_FATAL_FAILURE(CreateEmptyDatabase(file));
    PrepareConnections({{file, kParams}});
    DiscardPreparedConnections();
    // With the prepared attachment gone, this one is the only one.
    TIBDatabase db(nullptr);
    db.DatabaseName = file;
    db.Params = kParams;
    db.Open();
    EXPECT_EQ(Ask(db, "select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0"), "1");
}

TEST(IBDatabase, TheEnginesOwnConfigurationGoesWithTheConnection) {
    TTempFolder folder;
    const std::string file = folder.Path() + "t.fdb";
    ASSERT_NO_FATAL_FAILURE(CreateEmptyDatabase(file));
    TIBDatabase db(nullptr);
    db.DatabaseName = file;
    db.Params = kParams;
    db.Params.push_back("config=DefaultDbCachePages = 256");
    db.Params.push_back("config=GCPolicy = cooperative");
    db.Open();
    EXPECT_EQ(Ask(db, "select MON$PAGE_BUFFERS from MON$DATABASE"), "256");
    EXPECT_EQ(Ask(db, "select RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') from RDB$DATABASE").substr(0, 2),
              "3.");
}

// Whether Ends ended within Bound, as a window telling of a wait closes.
bool WaitForEnd(TEndNotice& Ends, std::chrono::milliseconds Bound) {
    auto told = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    auto ended = std::make_shared<bool>(false);
    Ends.SetAction([told, ended] {
        {
            std::lock_guard guard(told->first);
            *ended = true;
        }
        told->second.notify_all();
    });
    bool result;
    {
        std::unique_lock guard(told->first);
        result = told->second.wait_for(guard, Bound, [&] { return *ended; });
    }
    Ends.SetAction(nullptr);
    return result;
}

// Whether another process holds File locked, and runs Program: it locks
// the file before it starts its program.
bool HeldBy(const std::string& File, pid_t Pid, const char* Program) {
    TFileHolder holder;
    return FindOtherExclusiveLockHolder(File, holder) && holder.Pid == Pid && holder.Name == Program;
}

// An attach another program keeps waiting: the file held by an engine of
// its own, or the engine's shared lock held by a process that could not
// end. Once the hold has lasted a moment, the connection is told what keeps
// it and who; the attach goes on trying, past the wait for a held file, and
// the wait ends as it returns once the holder is gone; given up, the attach
// stops at once and leaves no call to the engine running.
TEST(IBDatabase, AnAttachKeptWaitingIsToldWhoHoldsItAndEndsItsWaitWithTheAttach) {
    TTempFolder folder;
    // The engine reads its lock folder once: a folder of this test's where it
    // has not started, so that the lock held there holds up no other test.
    std::string lockFolder;
    if (!std::getenv("FIREBIRD_LOCK")) {
        lockFolder = folder.Path() + "locks";
        ASSERT_EQ(::mkdir(lockFolder.c_str(), 0700), 0);
        ::setenv("FIREBIRD_LOCK", lockFolder.c_str(), 1);
        ASSERT_EQ(UsePrivateLockFolder(), lockFolder);
    }
    // Past the wait for a held file before the hold is told.
    SetDatabaseInUseWaitOverride(HeldNoticeWait / 2);
    TScopeGuard inUseBack([] { SetDatabaseInUseWaitOverride(0); });
    const auto patience = PatientBound(std::chrono::seconds(60));
    struct TCase {
        const char* What;
        TAttachHold Hold;
        bool GiveUp;
    } cases[] = {
        {"the file held by another program", TAttachHold::ahFile, false},
        {"the engine's shared lock held by another process", TAttachHold::ahEngineLock, false},
        {"the file held, the wait given up", TAttachHold::ahFile, true},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Hold == TAttachHold::ahEngineLock && lockFolder.empty()) {
            std::cout << "skipped: the engine started in this process already\n";
            continue;
        }
        const std::string file = folder.Path() + "t" + std::to_string(++n) + ".fdb";
        ASSERT_NO_FATAL_FAILURE(CreateEmptyDatabase(file));
        const std::string held = c.Hold == TAttachHold::ahFile ? file : lockFolder + "/fb_init";
        std::ofstream(held, std::ios::app).close();
        auto holder = std::make_unique<TOutsideProcess>(
            std::vector<std::string>{"flock", "--no-fork", "--exclusive", held, "sleep", "600"});
        ASSERT_TRUE(holder->Started());
        const auto until = std::chrono::steady_clock::now() + patience;
        while (!HeldBy(held, holder->Pid(), "sleep")) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "the holder never held " << held;
            std::this_thread::yield();
        }
        const pid_t holderPid = holder->Pid();
        TIBDatabase db(nullptr);
        db.DatabaseName = file;
        db.Params = kParams;
        std::vector<TAttachWait> told;
        bool ended = false;
        db.OnAttachWait = [&](TIBDatabase*, const TAttachWait& Wait) {
            told.push_back(Wait);
            if (c.GiveUp) return false;
            // The user closes the holder; the wait ends as the attach returns.
            holder->End();
            return ended = WaitForEnd(*Wait.Attached, patience);
        };
        if (c.GiveUp) {
            try {
                db.Open();
                ADD_FAILURE() << "opened a file held all through";
            } catch (const EIBError& e) {
                EXPECT_EQ(int(e.Kind), int(TIBErrorKind::ekNoAnswer)) << e.Message;
            }
            EXPECT_EQ(DatabaseCallsLeftRunning(), 0) << "the attach was left running";
            holder->End();
            db.OnAttachWait = nullptr;
            EXPECT_NO_THROW(db.Open()) << "the engine takes calls again";
        } else {
            ASSERT_NO_THROW(db.Open());
            EXPECT_TRUE(ended) << "the wait did not end with the attach";
        }
        EXPECT_TRUE(db.Connected());
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(int(told[0].Hold), int(c.Hold));
        EXPECT_EQ(told[0].Holder.Pid, holderPid);
        EXPECT_EQ(told[0].Holder.Name, "sleep");
        EXPECT_GE(told[0].WaitedMs, HeldNoticeWait) << "told before the hold lasted";
        db.Close();
    }
}

// The engine installs handlers of its own for SIGTERM and SIGINT when it
// starts; left in place, they would stop the engine under the program's feet
// and leave the program running.
TEST(IBDatabase, EndSignalsStayWithTheProgramOnceTheEngineRuns) {
    InstallEndSignalHandlers();
    ForgetEndSignals();
    TTempFolder folder;
    const std::string file = folder.Path() + "t.fdb";
    ASSERT_NO_FATAL_FAILURE(CreateEmptyDatabase(file));
    TIBDatabase db(nullptr);
    db.DatabaseName = file;
    db.Params = kParams;
    db.Open();
    ::raise(SIGTERM);
    ::raise(SIGINT);
    EXPECT_EQ(EndSignalCount(), 2);
    EXPECT_EQ(Ask(db, "select 1 from RDB$DATABASE"), "1") << "the engine still serves the connection";
    db.Close();
    ForgetEndSignals();
}

// A signal that interrupted a system call leaves errno EINTR behind, and the
// engine's detach, meeting it at its entry, tries again for ever. A
// connection closed with that errno left over is let go all the same. In a
// process of its own, which the bound ends if the detach never returns.
TEST(IBDatabaseDeathTest, ALeftoverInterruptionNeverReachesTheEngine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TTempFolder folder;
    const std::string file = folder.Path() + "t.fdb";
    ASSERT_NO_FATAL_FAILURE(CreateEmptyDatabase(file));
    const auto bound =
        std::chrono::duration_cast<std::chrono::seconds>(PatientBound(std::chrono::seconds(60)));
    EXPECT_EXIT(
        {
            ::alarm(unsigned(bound.count()));
            TIBDatabase db(nullptr);
            db.DatabaseName = file;
            db.Params = kParams;
            db.Open();
            errno = EINTR;
            db.Close();
            std::_Exit(db.Connected() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

// A detach that never returns is left running once the close wait has
// passed, and every later call into the engine is refused at once. The
// components still open then (a transaction of another connection that a
// window left active, its query) end with their owner, newest first as the
// data module's do, without raising out of a destructor. In a process of
// its own, started with the detach that never returns preloaded.
TEST(IBDatabaseDeathTest, ComponentsEndAfterADetachWasLeftRunningWithoutRaising) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TTempFolder folder;
    const std::string files[] = {folder.Path() + "main.fdb", folder.Path() + "data.fdb"};
    for (const std::string& file : files)
        ASSERT_NO_FATAL_FAILURE(CreateEmptyDatabase(file));
    const auto bound =
        std::chrono::duration_cast<std::chrono::seconds>(PatientBound(std::chrono::seconds(60)));
    TEnvironmentValue preload("LD_PRELOAD", DETACH_INTERRUPTED);
    TEnvironmentValue sanitizer("ASAN_OPTIONS", SanitizerOptionsBesidePreload());
    // The hanging detach keeps the engine's lock in a folder of its own, not
    // in one other tests' engines share.
    ASSERT_EQ(::mkdir((folder.Path() + "locks").c_str(), 0700), 0);
    TEnvironmentValue locks("FIREBIRD_LOCK", folder.Path() + "locks");
    EXPECT_EXIT(
        {
            ::alarm(unsigned(bound.count()));
            // The detach never returns: any wait leaves it.
            SetDatabaseCloseWait(1);
            auto owner = std::make_unique<TComponent>(nullptr);
            TIBDatabase* databases[2];
            for (int i = 0; i < 2; ++i) {
                databases[i] = new TIBDatabase(owner.get());
                databases[i]->DatabaseName = files[i];
                databases[i]->Params = kParams;
                databases[i]->Open();
                auto* transaction = new TIBTransaction(owner.get());
                transaction->SetDefaultDatabase(databases[i]);
                transaction->AutoStopAction = TAutoStopAction::saCommit;
                // A read left open, as a window leaves one.
                auto* query = new TIBQuery(owner.get());
                query->SetDatabase(databases[i]);
                query->SetTransaction(transaction);
                query->SetSQL("select 1 from RDB$DATABASE");
                query->Open();
            }
            try {
                databases[0]->Close();
                std::_Exit(2);
            } catch (const EIBError& e) {
                if (e.Kind != TIBErrorKind::ekNoAnswer || DatabaseCallsLeftRunning() != 1) std::_Exit(3);
            }
            owner.reset();
            // The engine's exit handlers would wait for the detach.
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
