// Connections and transactions of a Firebird database, over the client
// library's C API. Opening a plain file path runs the engine in-process.
#pragma once

#include <functional>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/FileLocks.h"

class TIBTransaction;
class TIBQuery;
class TEndNotice;

// What a failed call means for the user, as far as the engine tells.
enum class TIBErrorKind {
    ekOther,
    // Another process holds the database file.
    ekFileInUse,
    // The file is no database, or its header or pages are damaged.
    ekFileDamaged,
    // The file cannot be opened for writing: it, its folder or its file
    // system is read-only, or it belongs to another user.
    ekNoAccess,
    // There is no file by that name, or the name is a folder.
    ekNoFile,
    // The file was made by another version of the engine.
    ekOtherVersion,
    // The engine cannot use its lock folder.
    ekLockFolder,
    // No engine took the file and no server answered: the embedded engine
    // is not installed.
    ekNoEngine,
    // A write to the file failed: the disk is full, or the file reached the
    // size it may grow to.
    ekNoSpace,
    // The engine did not answer within the wait, and its call was left to
    // finish on its own (DatabaseCallsLeftRunning).
    ekNoAnswer,
};

// An error of the database layer. Message holds the server's own text.
class EIBError : public Exception {
public:
    explicit EIBError(AnsiString Msg, int ASQLCode = 0, long AIBErrorCode = 0,
                      TIBErrorKind AKind = TIBErrorKind::ekOther)
        : Exception(std::move(Msg)), SQLCode(ASQLCode), IBErrorCode(AIBErrorCode), Kind(AKind) {}
    int SQLCode;
    long IBErrorCode;
    TIBErrorKind Kind;
};

// Raises EIBError with the interpreted text when the status vector holds an
// error. Status is the client library's ISC_STATUS array.
void IBCheck(const intptr_t* Status);

// What keeps an attach waiting, as far as the system tells.
enum class TAttachHold {
    // Nothing seen: the engine has not answered within DatabaseOpenWait().
    ahNoAnswer,
    // Another program holds the database file: an engine of its own (another
    // user's copy of the program, a tool such as isql-fb, a backup) that
    // the attach meets each time it tries.
    ahFile,
    // Another process holds a lock of the engine's lock folder, which the
    // programs opening databases with that folder share, and this process
    // waits for it.
    ahEngineLock,
};

// A wait of an attach as its connection's OnAttachWait hears of it.
struct TAttachWait {
    int WaitedMs = 0;
    TAttachHold Hold = TAttachHold::ahNoAnswer;
    // The process holding it, kept through the wait; Pid 0 where the system
    // does not show it (another user's process).
    TFileHolder Holder;
    // Ends, on the thread that attaches, once the attach has returned: a
    // window telling of the wait closes with it.
    TEndNotice* Attached = nullptr;
};

class TIBDatabase : public TComponent {
public:
    explicit TIBDatabase(TComponent* AOwner);
    ~TIBDatabase() override;

    // File path, or "host:path" for a server.
    AnsiString DatabaseName;
    // Connection parameters as "name=value" lines: user_name, password,
    // lc_ctype, sql_role_name, and config: a setting of the database's own
    // engine configuration for an embedded connection ("config=GCPolicy =
    // cooperative"), as the engine's databases.conf would give it.
    std::vector<AnsiString> Params;
    bool LoginPrompt = false;
    TIBTransaction* DefaultTransaction = nullptr;
    // Asked on the thread that opens once a hold has kept the attach
    // waiting HeldNoticeWait, or the attach has gone DatabaseOpenWait()
    // without an answer, and again after as long once more: true waits on,
    // false gives the attach up. While it is set, a file another program
    // holds is tried again until then. Unset, the first wait gives up. A
    // request to end the program gives it up too.
    std::function<bool(TIBDatabase* Sender, const TAttachWait& Wait)> OnAttachWait;

    // Raises EIBError of kind ekNoAnswer when the attach was given up.
    void Open();
    // Closes the queries on this connection and ends its transactions
    // (committing those that commit when they stop) before detaching. A
    // detach that does not return within DatabaseCloseWait() is left to
    // finish on its own, the connection counted as closed: what was
    // committed is in the file by then.
    void Close();
    bool Connected() const { return FHandle != 0; }
    void SetConnected(bool Value) { Value ? Open() : Close(); }

    unsigned Handle() const { return FHandle; }

private:
    friend class TIBTransaction;
    friend class TIBQuery;
    unsigned FHandle = 0;
    std::vector<TIBTransaction*> FTransactions;
    std::vector<TIBQuery*> FQueries;
};

// An attach that finds the file held by another process tries again until
// this many milliseconds have passed (or the program is told to end), then
// raises ekFileInUse: a copy of the program that is ending, or a backup
// reading the file, lets go of it within that. A connection with an
// OnAttachWait tries until that gives up.
constexpr int InUseWait = 10000;
int DatabaseInUseWait();
// Tests wait less; 0 brings back InUseWait.
void SetDatabaseInUseWaitOverride(int Milliseconds);

// How long an attach goes before its connection's OnAttachWait is asked,
// and a detach before it is left to finish on its own (milliseconds). An
// attach takes well under a second, and a detach a few milliseconds, also
// on a loaded machine; the engine may never return from either (a detach
// that meets a leftover EINTR spins for ever, an attach waits without a
// bound on the lock another such process holds).
constexpr int DefaultOpenWait = 20000;
constexpr int DefaultCloseWait = 30000;
int DatabaseOpenWait();
int DatabaseCloseWait();
// An attach kept waiting this long by a hold (TAttachHold), seen at every
// look, waits for another program, which may never let go (a copy whose
// detach never returns, or one that was stopped, another user's copy, a
// tool): its OnAttachWait is asked then, not after DatabaseOpenWait()
// (milliseconds). A copy passing through its engine's start holds the
// engine's lock for a moment only.
constexpr int HeldNoticeWait = 1000;
// 0 brings back the default.
void SetDatabaseOpenWait(int Milliseconds);
void SetDatabaseCloseWait(int Milliseconds);

// The calls into the engine given up while they ran and not returned yet.
// While one runs, the engine holds its files and locks, so no other call is
// made (each raises EIBError of kind ekNoAnswer at once), and the engine's
// own exit handlers would wait for it: a program with one left ends the
// process without them.
int DatabaseCallsLeftRunning();

// Another process holding a lock of the engine's lock folder that this
// process waits for, as an attach waits for the engine's shared lock while a
// copy that cannot end holds it; false when this process waits for none. A
// process merely holding a lock there (as every engine does while it opens
// or closes a file, whatever database it concerns) is not one.
bool FindEngineHolder(TFileHolder& Holder);

// A connection to open before its TIBDatabase asks for it.
struct TPreparedConnection {
    AnsiString DatabaseName;
    std::vector<AnsiString> Params;
    // Statements prepared and dropped once attached, so that the engine has
    // read the tables they name before the program's first query needs them.
    std::vector<AnsiString> WarmUp = {};
};

// Starts attaching Connections, in order, on a thread of its own, so that
// the engine starts while the program does other work. A TIBDatabase that
// opens one of them with the same name and parameters takes its connection,
// or raises its error, instead of attaching again. Raises EIBError for a
// parameter it does not know, before anything starts.
void PrepareConnections(const std::vector<TPreparedConnection>& Connections);
// Waits for the prepared connections and detaches those nobody took.
void DiscardPreparedConnections();

// What a transaction does when its last query closes.
enum class TAutoStopAction { saNone, saCommit, saRollback };

class TIBTransaction : public TComponent {
public:
    explicit TIBTransaction(TComponent* AOwner);
    ~TIBTransaction() override;

    // Transaction parameter items by name: read_committed, rec_version,
    // no_rec_version, nowait, wait, read, write, concurrency, consistency.
    std::vector<AnsiString> Params;
    TAutoStopAction AutoStopAction = TAutoStopAction::saNone;
    // When false, a query refuses to run until the transaction was started
    // explicitly.
    bool AllowAutoStart = true;

    TIBDatabase* DefaultDatabase() const { return FDatabase; }
    void SetDefaultDatabase(TIBDatabase* Value);

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return FHandle != 0; }
    bool Active() const { return InTransaction(); }

    unsigned Handle() const { return FHandle; }

private:
    friend class TIBDatabase;
    friend class TIBQuery;
    void QueryClosed();
    // Commits when AutoStopAction says so, else rolls back.
    void Stop();
    TIBDatabase* FDatabase = nullptr;
    unsigned FHandle = 0;
    std::vector<TIBQuery*> FQueries;
};
