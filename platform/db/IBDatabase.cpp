// TIBDatabase and TIBTransaction over the client library: the parameter
// blocks built from their "name=value" and item lists, and the error text of
// a failed call.
#include "platform/db/IBDatabase.h"

#include <ibase.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/db/IBIcu.h"
#include "platform/db/IBLockFolder.h"
#include "platform/db/IBQuery.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Threads.h"
#include "platform/win/EndSignals.h"

static_assert(std::is_same_v<ISC_STATUS, intptr_t>);
static_assert(sizeof(isc_db_handle) == sizeof(unsigned));

namespace {

// Room for one line of an error's text.
constexpr std::size_t kMessageLineSize = 1024;
// A string in a connection block has a length of one byte.
constexpr std::size_t kMaxDpbStringLength = 255;
// Transaction items may be written with the client library's prefix.
constexpr char kTpbPrefix[] = "isc_tpb_";

} // namespace

namespace {

// The kind of failure that an operating system error met while opening or
// reading a file names; ekOther for any other.
TIBErrorKind SystemErrorKind(ISC_STATUS Errno, bool Reading) {
    switch (Errno) {
    case EACCES:
    case EPERM:
    case EROFS:
        return TIBErrorKind::ekNoAccess;
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
        return TIBErrorKind::ekNoFile;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return TIBErrorKind::ekNoSpace;
    default:
        // A file that ends before its expected size, or a failing disk.
        return Reading ? TIBErrorKind::ekFileDamaged : TIBErrorKind::ekOther;
    }
}

// Whether the engine's file Name lies in its lock folder.
bool InLockFolder(const char* Name) {
    std::string_view folder = std::getenv("FIREBIRD_LOCK") ? std::getenv("FIREBIRD_LOCK") : "";
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    const std::string_view name = Name;
    return !folder.empty() && name.size() > folder.size() && name.starts_with(folder) &&
           name[folder.size()] == '/';
}

// The kind of failure the error codes of a status vector name.
TIBErrorKind ErrorKind(const ISC_STATUS* Status) {
    TIBErrorKind kind = TIBErrorKind::ekOther;
    ISC_STATUS code = 0;
    int texts = 0;              // texts so far after the code
    const char* operation = ""; // of an input-output error or a system call
    bool io = false;            // an input-output error on a database file came
    bool lockFile = false;      // ... on a file of the engine's own in its lock folder
    ISC_STATUS systemError = 0;
    for (const ISC_STATUS* p = Status; *p != isc_arg_end;) {
        const ISC_STATUS arg = p[0];
        if (arg == isc_arg_gds) {
            code = p[1];
            texts = 0;
            switch (code) {
            case isc_already_opened:
                return TIBErrorKind::ekFileInUse;
            case isc_no_priv:
                return TIBErrorKind::ekNoAccess;
            case isc_wrong_ods:
                return TIBErrorKind::ekOtherVersion;
            case isc_lock_dir_access:
                return TIBErrorKind::ekLockFolder;
            case isc_network_error:
            case isc_net_connect_err:
                return TIBErrorKind::ekNoEngine;
            case isc_bad_db_format:
            case isc_db_corrupt:
            case isc_badpagtyp:
            case isc_bug_check:
                kind = TIBErrorKind::ekFileDamaged;
                break;
            case isc_io_error:
                io = true;
                break;
            }
        } else if (arg == isc_arg_string) {
            ++texts;
            if (texts == 1 && (code == isc_io_error || code == isc_sys_request)) {
                // The first text of an input-output error or a failed system
                // call names the operation.
                operation = reinterpret_cast<const char*>(p[1]);
                // The engine checks its lock folder before any database file.
                if (code == isc_sys_request && std::strcmp(operation, "access") == 0)
                    return TIBErrorKind::ekLockFolder;
            } else if (texts == 2 && code == isc_io_error) {
                // The second names the file.
                lockFile = lockFile || InLockFolder(reinterpret_cast<const char*>(p[1]));
            }
        } else if (arg == isc_arg_unix && systemError == 0) {
            systemError = p[1];
        }
        p += arg == isc_arg_cstring ? 3 : 2;
    }
    // Not the database file's fault: the user is sent to the lock folder.
    if (lockFile) return TIBErrorKind::ekLockFolder;
    if (io && kind == TIBErrorKind::ekOther) {
        const bool reading = std::strcmp(operation, "read") == 0;
        if (reading || std::strcmp(operation, "open") == 0 || std::strcmp(operation, "write") == 0)
            kind = SystemErrorKind(systemError, reading);
    }
    return kind;
}

} // namespace

void IBCheck(const intptr_t* Status) {
    if (!(Status[0] == isc_arg_gds && Status[1] != 0)) return;
    AnsiString text;
    char buf[kMessageLineSize];
    const ISC_STATUS* p = Status;
    while (fb_interpret(buf, sizeof buf, &p) > 0) {
        if (!text.empty()) text += '\n';
        // The engine's words are ASCII and the values it quotes come in the
        // connection's CP1251, but a file name it quotes is the system's
        // UTF-8: a line that reads as UTF-8 is taken as one.
        AnsiString line;
        text += TryProgramFileName(buf, line) ? line : AnsiString(buf);
    }
    throw EIBError(text, isc_sqlcode(Status), long(Status[1]), ErrorKind(Status));
}

namespace {

// Splits "name=value"; the name is compared without regard to case.
void SplitParam(const AnsiString& Line, AnsiString& Name, AnsiString& Value) {
    std::size_t eq = Line.find('=');
    Name = AnsiLowerCase(Trim(Line.substr(0, eq)));
    Value = eq == AnsiString::npos ? AnsiString() : Line.substr(eq + 1);
}

void AddDpbString(AnsiString& Dpb, char Item, const AnsiString& Value) {
    if (Value.size() > kMaxDpbStringLength) throw EIBError("Connection parameter too long");
    Dpb += Item;
    Dpb += char(Value.size());
    Dpb += Value;
}

// The connection block of "name=value" lines; the "config" lines go
// together as one item, a line each.
AnsiString ConnectionBlock(const std::vector<AnsiString>& Params) {
    AnsiString dpb(1, char(isc_dpb_version1));
    AnsiString config;
    for (const AnsiString& line : Params) {
        AnsiString name, value;
        SplitParam(line, name, value);
        if (name.empty()) continue;
        if (name == "user_name")
            AddDpbString(dpb, isc_dpb_user_name, value);
        else if (name == "password")
            AddDpbString(dpb, isc_dpb_password, value);
        else if (name == "lc_ctype")
            AddDpbString(dpb, isc_dpb_lc_ctype, value);
        else if (name == "sql_role_name")
            AddDpbString(dpb, isc_dpb_sql_role_name, value);
        else if (name == "config")
            config += (config.empty() ? "" : "\n") + value;
        else
            throw EIBError("Unknown connection parameter: " + name);
    }
    if (!config.empty()) AddDpbString(dpb, isc_dpb_config, config);
    return dpb;
}

// The transaction block of item names; a transaction that names neither
// read nor write may write.
AnsiString TransactionBlock(const std::vector<AnsiString>& Params) {
    static const struct {
        const char* Name;
        char Code;
    } items[] = {{"read_committed", isc_tpb_read_committed},
                 {"rec_version", isc_tpb_rec_version},
                 {"no_rec_version", isc_tpb_no_rec_version},
                 {"nowait", isc_tpb_nowait},
                 {"wait", isc_tpb_wait},
                 {"read", isc_tpb_read},
                 {"write", isc_tpb_write},
                 {"concurrency", isc_tpb_concurrency},
                 {"consistency", isc_tpb_consistency}};
    AnsiString tpb(1, char(isc_tpb_version3));
    bool access = false;
    for (const AnsiString& line : Params) {
        AnsiString item = AnsiLowerCase(Trim(line));
        if (item.rfind(kTpbPrefix, 0) == 0) item.erase(0, sizeof kTpbPrefix - 1);
        if (item.empty()) continue;
        auto it = std::find_if(std::begin(items), std::end(items), [&](auto& i) { return item == i.Name; });
        if (it == std::end(items)) throw EIBError("Unknown transaction parameter: " + item);
        tpb += it->Code;
        access = access || item == "read" || item == "write";
    }
    if (!access) tpb += char(isc_tpb_write);
    return tpb;
}

} // namespace

namespace {

std::atomic<int> gInUseWait{0};
std::atomic<int> gOpenWait{0};
std::atomic<int> gCloseWait{0};
std::atomic<int> gLeftRunning{0};
// How often a held file is tried again while the wait lasts.
constexpr auto kInUsePoll = std::chrono::milliseconds(100);
// How soon a wait for the engine hears of a request to end the program.
constexpr auto kEndRequestPoll = std::chrono::milliseconds(100);

// Every call into the engine starts here. A call the engine is still busy
// with holds its files: another would queue behind it for as long. And the
// engine retries some system calls while errno says EINTR, so a value left
// over from a signal elsewhere would keep it retrying for ever.
void BeforeEngineCall() {
    if (gLeftRunning.load() > 0)
        throw EIBError("The database engine did not answer an earlier call", 0, 0, TIBErrorKind::ekNoAnswer);
    errno = 0;
}

// A call into the engine on a thread of its own, so that its caller can stop
// waiting for one that does not return. Orphaned runs on that thread once
// the call returns after its caller left.
struct TEngineCall {
    using TTime = std::chrono::steady_clock::time_point;
    const TTime Started = std::chrono::steady_clock::now();
    std::mutex Lock;
    std::condition_variable Returned;
    bool Finished = false;
    bool Left = false;
    unsigned Handle = 0;
    std::exception_ptr Error;
    std::function<void(TEngineCall&)> Orphaned;
    // Ends once the call has returned.
    TEndNotice Done;
    // An attach: since when each of its tries met the file held by another
    // program; whether it tries on past DatabaseInUseWait() (its caller asks
    // the user), and whether it was told to stop trying.
    std::optional<TTime> HeldSince;
    bool KeepTrying = false;
    bool StopTrying = false;
    std::condition_variable StopTold;
};

std::shared_ptr<TEngineCall> StartEngineCall(std::function<unsigned(TEngineCall&)> Call,
                                             std::function<void(TEngineCall&)> Orphaned) {
    auto call = std::make_shared<TEngineCall>();
    call->Orphaned = std::move(Orphaned);
    std::thread([call, Call = std::move(Call)] {
        unsigned handle = 0;
        std::exception_ptr error;
        try {
            errno = 0;
            handle = Call(*call);
        } catch (...) {
            error = std::current_exception();
        }
        bool left;
        {
            std::lock_guard guard(call->Lock);
            call->Handle = handle;
            call->Error = error;
            call->Finished = true;
            left = call->Left;
        }
        call->Returned.notify_all();
        call->Done.End();
        if (!left) return;
        if (call->Orphaned) call->Orphaned(*call);
        --gLeftRunning;
    }).detach();
    return call;
}

// Waits up to For for the call; true once it has returned.
bool WaitForCall(TEngineCall& Call, std::chrono::milliseconds For) {
    std::unique_lock guard(Call.Lock);
    return Call.Returned.wait_for(guard, For, [&] { return Call.Finished; });
}

// Stops waiting for the call: true when it was still running and is now
// left to finish on its own.
bool LeaveCall(TEngineCall& Call) {
    std::lock_guard guard(Call.Lock);
    if (Call.Finished) return false;
    Call.Left = true;
    ++gLeftRunning;
    return true;
}

// The handle of a call that has returned, or its error.
unsigned CallResult(TEngineCall& Call) {
    std::lock_guard guard(Call.Lock);
    if (Call.Error) std::rethrow_exception(Call.Error);
    return Call.Handle;
}

unsigned AttachOnce(const std::string& Name, const AnsiString& Dpb) {
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = 0;
    errno = 0;
    isc_attach_database(status, short(Name.size()), Name.c_str(), &handle, short(Dpb.size()), Dpb.data());
    // The engine installs its own handlers when it starts.
    ReclaimEndSignalHandlers();
    IBCheck(status);
    return handle;
}

// Tries again while another program holds the file, until
// DatabaseInUseWait() has passed, or while Call's caller waits for it.
unsigned Attach(TEngineCall& Call, const AnsiString& DatabaseName, const AnsiString& Dpb, int Ends) {
    UseLoadedIcuForEngine();
    // The engine hands the file's name to the system as it gets it.
    const std::string name = SystemFileName(DatabaseName);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(DatabaseInUseWait());
    for (bool first = true;; first = false) {
        const auto tried = std::chrono::steady_clock::now();
        try {
            return AttachOnce(name, Dpb);
        } catch (const EIBError& e) {
            if (e.Kind != TIBErrorKind::ekFileInUse || EndSignalCount() != Ends) throw;
            std::unique_lock guard(Call.Lock);
            // Held from the start when the first try met it so.
            if (!Call.HeldSince) Call.HeldSince = first ? Call.Started : tried;
            if (Call.StopTrying || (!Call.KeepTrying && std::chrono::steady_clock::now() >= until)) throw;
            if (Call.StopTold.wait_for(guard, kInUsePoll, [&] { return Call.StopTrying; })) throw;
        }
    }
}

// Prepares each statement in a read-only transaction of its own and drops
// it; a statement that fails is the program's to meet later, not this one's.
void WarmUp(unsigned Handle, const std::vector<AnsiString>& Statements) {
    if (Statements.empty()) return;
    ISC_STATUS_ARRAY status;
    isc_db_handle db = Handle;
    isc_tr_handle transaction = 0;
    char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version};
    isc_start_transaction(status, &transaction, 1, &db, unsigned(sizeof tpb), tpb);
    if (status[0] == 1 && status[1]) return;
    for (const AnsiString& sql : Statements) {
        isc_stmt_handle statement = 0;
        isc_dsql_allocate_statement(status, &db, &statement);
        if (status[0] == 1 && status[1]) break;
        isc_dsql_prepare(status, &transaction, &statement, 0, sql.c_str(), 3, nullptr);
        isc_dsql_free_statement(status, &statement, DSQL_drop);
    }
    isc_rollback_transaction(status, &transaction);
}

void DetachNow(unsigned Handle) {
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = Handle;
    errno = 0;
    isc_detach_database(status, &handle);
    ReclaimEndSignalHandlers();
    IBCheck(status);
}

// An attach that returns after its caller left lets its connection go.
void DetachOrphan(TEngineCall& Call) {
    if (!Call.Handle) return;
    try {
        DetachNow(Call.Handle);
    } catch (const EIBError&) {
    }
}

// Starts attaching on a thread of its own, warming the statements up.
std::shared_ptr<TEngineCall> StartAttach(const AnsiString& DatabaseName, const AnsiString& Dpb,
                                         std::vector<AnsiString> Statements) {
    BeforeEngineCall();
    const int ends = EndSignalCount();
    return StartEngineCall(
        [DatabaseName, Dpb, Statements = std::move(Statements), ends](TEngineCall& Call) {
            const unsigned handle = Attach(Call, DatabaseName, Dpb, ends);
            WarmUp(handle, Statements);
            return handle;
        },
        DetachOrphan);
}

// Detaches on a thread of its own and waits up to DatabaseCloseWait(); a
// detach that has not returned by then is left running and raises.
void Detach(unsigned Handle) {
    BeforeEngineCall();
    auto call = StartEngineCall([Handle](TEngineCall&) { return DetachNow(Handle), 0u; }, nullptr);
    if (!WaitForCall(*call, std::chrono::milliseconds(DatabaseCloseWait())) && LeaveCall(*call))
        throw EIBError(
            Format("The database engine did not close the connection within %d ms", {DatabaseCloseWait()}), 0,
            0, TIBErrorKind::ekNoAnswer);
    CallResult(*call);
}

// One prepared connection: its key and its attach.
struct TPrepared {
    AnsiString DatabaseName;
    AnsiString Dpb;
    std::shared_ptr<TEngineCall> Call;
};

struct TPreparedSet {
    std::mutex Lock;
    std::vector<TPrepared> Items;
};

TPreparedSet& Prepared() {
    static TPreparedSet set;
    return set;
}

// Hands over the prepared attach of that name and block; null when none was
// prepared.
std::shared_ptr<TEngineCall> TakePrepared(const AnsiString& DatabaseName, const AnsiString& Dpb) {
    TPreparedSet& set = Prepared();
    std::lock_guard guard(set.Lock);
    auto it = std::find_if(set.Items.begin(), set.Items.end(), [&](const TPrepared& p) {
        return p.DatabaseName == DatabaseName && p.Dpb == Dpb;
    });
    if (it == set.Items.end()) return nullptr;
    auto call = std::move(it->Call);
    set.Items.erase(it);
    return call;
}

} // namespace

int DatabaseInUseWait() {
    const int wait = gInUseWait.load();
    return wait > 0 ? wait : InUseWait;
}

void SetDatabaseInUseWaitOverride(int Milliseconds) {
    gInUseWait = std::max(Milliseconds, 0);
}

int DatabaseOpenWait() {
    const int wait = gOpenWait.load();
    return wait > 0 ? wait : DefaultOpenWait;
}

int DatabaseCloseWait() {
    const int wait = gCloseWait.load();
    return wait > 0 ? wait : DefaultCloseWait;
}

void SetDatabaseOpenWait(int Milliseconds) {
    gOpenWait = std::max(Milliseconds, 0);
}

void SetDatabaseCloseWait(int Milliseconds) {
    gCloseWait = std::max(Milliseconds, 0);
}

int DatabaseCallsLeftRunning() {
    return gLeftRunning.load();
}

bool FindEngineHolder(TFileHolder& Holder) {
    const char* folder = std::getenv("FIREBIRD_LOCK");
    AnsiString shown, name;
    return folder && *folder && TryProgramFileName(folder, shown) &&
           FindLockHolderAwaited(shown, Holder, name);
}

void PrepareConnections(const std::vector<TPreparedConnection>& Connections) {
    DiscardPreparedConnections();
    std::vector<TPrepared> items;
    // Parameters are checked before anything starts.
    for (const TPreparedConnection& c : Connections)
        items.push_back({c.DatabaseName, ConnectionBlock(c.Params), nullptr});
    // The engine reads its lock folder once, when it first loads.
    UsePrivateLockFolder();
    // Each file on a thread of its own: the engine opens them side by side,
    // and start-up waits for the slower.
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i].Call = StartAttach(items[i].DatabaseName, items[i].Dpb, Connections[i].WarmUp);
    TPreparedSet& set = Prepared();
    std::lock_guard guard(set.Lock);
    set.Items = std::move(items);
}

void DiscardPreparedConnections() {
    std::vector<TPrepared> left;
    {
        TPreparedSet& set = Prepared();
        std::lock_guard guard(set.Lock);
        left = std::exchange(set.Items, {});
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(DatabaseCloseWait());
    for (const TPrepared& p : left) {
        // Behind a call the engine never returned, nothing else returns.
        const auto wait =
            DatabaseCallsLeftRunning() > 0
                ? std::chrono::milliseconds(0)
                : std::chrono::duration_cast<std::chrono::milliseconds>(std::max(
                      until - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero()));
        if (!WaitForCall(*p.Call, wait) && LeaveCall(*p.Call)) continue;
        unsigned handle = 0;
        try {
            handle = CallResult(*p.Call);
        } catch (const EIBError&) {
            // Nobody used it.
        }
        if (handle) try {
                Detach(handle);
            } catch (const EIBError&) {
                // Nobody used it; the engine lets it go with the process.
            }
    }
}

namespace {

// What keeps an attach of File waiting, looked at each time its caller
// wakes: another program holding the file, which every try of the attach
// since the first that met it has met, or another process holding a lock of
// the engine's lock folder that this process waits for, seen at every look
// since the first. A hold is told once it has lasted HeldNoticeWait, so that
// a copy passing through its engine's start, which holds the engine's lock
// for a moment, is none; and again once it has lasted as long after it was
// told.
class THoldWatch {
public:
    THoldWatch(const AnsiString& File, TEngineCall& Call) : FFile(File), FCall(Call) {}

    // True when a hold has lasted, with what it is in Wait.
    bool Lasted(TAttachWait& Wait) {
        using namespace std::chrono;
        const auto now = steady_clock::now();
        std::optional<TEngineCall::TTime> heldSince;
        {
            std::lock_guard guard(FCall.Lock);
            heldSince = FCall.HeldSince;
        }
        TAttachHold hold = TAttachHold::ahNoAnswer;
        TFileHolder holder;
        auto since = now;
        if (heldSince) {
            hold = TAttachHold::ahFile;
            since = *heldSince;
            // Whoever holds it now; none where the system does not show it.
            FindExclusiveLockHolder(FFile, holder);
        } else if (FindEngineHolder(holder)) {
            hold = TAttachHold::ahEngineLock;
        }
        if (hold == TAttachHold::ahNoAnswer) {
            FSeen.reset();
            return false;
        }
        if (!FSeen || FSeen->Hold != hold ||
            (hold == TAttachHold::ahEngineLock && FSeen->Holder.Pid != holder.Pid))
            FSeen = TSeen{hold, holder, since};
        FSeen->Holder = holder;
        const auto from = FToldAt ? std::max(FSeen->Since, *FToldAt) : FSeen->Since;
        if (now - from < milliseconds(HeldNoticeWait)) return false;
        Wait.Hold = hold;
        Wait.Holder = holder;
        return true;
    }

    void Told() { FToldAt = std::chrono::steady_clock::now(); }

private:
    struct TSeen {
        TAttachHold Hold;
        TFileHolder Holder;
        TEngineCall::TTime Since;
    };
    const AnsiString FFile;
    TEngineCall& FCall;
    std::optional<TSeen> FSeen;
    std::optional<TEngineCall::TTime> FToldAt;
};

// Gives up an attach: one between tries of a held file stops, and its
// caller waits for that; one inside the engine is left to finish on its
// own, letting its connection go if it returns after all.
void GiveUpAttach(TEngineCall& Call) {
    bool held;
    {
        std::lock_guard guard(Call.Lock);
        Call.StopTrying = true;
        held = Call.HeldSince.has_value();
    }
    Call.StopTold.notify_all();
    // The engine answers a try of a held file at once.
    if (held) WaitForCall(Call, std::chrono::milliseconds(DatabaseCloseWait()));
    if (LeaveCall(Call)) return;
    unsigned handle = 0;
    try {
        handle = CallResult(Call);
    } catch (const EIBError&) {
    }
    if (handle) try {
            Detach(handle);
        } catch (const EIBError&) {
        }
}

} // namespace

TIBDatabase::TIBDatabase(TComponent* AOwner) : TComponent(AOwner) {}

TIBDatabase::~TIBDatabase() {
    try {
        Close();
    } catch (...) {
        // A connection that cannot be closed cleanly is dropped with the process.
    }
    for (TIBQuery* q : FQueries)
        q->FDatabase = nullptr;
    for (TIBTransaction* t : FTransactions)
        t->FDatabase = nullptr;
}

void TIBDatabase::Open() {
    if (Connected()) return;
    // The engine reads its lock folder once, when it first loads.
    UsePrivateLockFolder();
    const AnsiString dpb = ConnectionBlock(Params);
    std::shared_ptr<TEngineCall> call = TakePrepared(DatabaseName, dpb);
    if (!call) call = StartAttach(DatabaseName, dpb, {});
    if (OnAttachWait) {
        std::lock_guard guard(call->Lock);
        call->KeepTrying = true;
    }
    const int ends = EndSignalCount();
    THoldWatch watch(DatabaseName, *call);
    // A prepared attach has been waited for since it started.
    for (auto round = call->Started;; round = std::chrono::steady_clock::now()) {
        const auto until = round + std::chrono::milliseconds(DatabaseOpenWait());
        TAttachWait wait;
        bool returned = false;
        while (!(returned = WaitForCall(*call, kEndRequestPoll)) && EndSignalCount() == ends &&
               !(OnAttachWait && watch.Lasted(wait)) && std::chrono::steady_clock::now() < until) {
        }
        if (returned) {
            FHandle = CallResult(*call);
            return;
        }
        wait.WaitedMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - call->Started)
                                .count());
        wait.Attached = &call->Done;
        if (EndSignalCount() != ends || !OnAttachWait || !OnAttachWait(this, wait) ||
            EndSignalCount() != ends)
            break;
        watch.Told();
    }
    GiveUpAttach(*call);
    throw EIBError("The database engine did not open " + DatabaseName, 0, 0, TIBErrorKind::ekNoAnswer);
}

void TIBDatabase::Close() {
    if (!Connected()) return;
    // Every step runs even when one fails, so the connection is always left
    // detached; the first error is raised at the end.
    TFirstError first;
    for (TIBQuery* q : FQueries)
        first.Run([q] { q->Close(); });
    for (TIBQuery* q : FQueries)
        first.Run([q] { q->FreeHandle(); });
    for (TIBTransaction* t : FTransactions)
        first.Run([t] {
            if (t->InTransaction()) t->Stop();
        });
    // A transaction whose commit failed is still open and would keep the
    // connection from detaching: its work is lost, and the error says so.
    for (TIBTransaction* t : FTransactions)
        first.Run([t] {
            if (t->InTransaction()) t->Rollback();
        });
    first.Run([this] { Detach(std::exchange(FHandle, 0u)); });
    // A transaction the engine could not be asked to end (it never returned
    // an earlier call) went with the connection.
    for (TIBTransaction* t : FTransactions)
        t->FHandle = 0;
    first.RaiseIfAny();
}

TIBTransaction::TIBTransaction(TComponent* AOwner) : TComponent(AOwner) {}

TIBTransaction::~TIBTransaction() {
    try {
        if (InTransaction()) Rollback();
    } catch (...) {
    }
    // One the engine could not be asked to end goes with its connection.
    FHandle = 0;
    for (TIBQuery* q : FQueries) {
        if (q->FTransaction == this) q->FTransaction = nullptr;
        if (q->FOpenTransaction == this) q->FOpenTransaction = nullptr;
    }
    SetDefaultDatabase(nullptr);
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* Value) {
    if (Value == FDatabase) return;
    if (InTransaction()) throw EIBError("Cannot change the database of an active transaction");
    if (FDatabase) {
        auto& list = FDatabase->FTransactions;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    FDatabase = Value;
    if (FDatabase) FDatabase->FTransactions.push_back(this);
}

void TIBTransaction::StartTransaction() {
    if (InTransaction()) throw EIBError("Transaction is active");
    if (!FDatabase || !FDatabase->Connected()) throw EIBError("Database not connected");
    AnsiString tpb = TransactionBlock(Params);
    ISC_STATUS_ARRAY status;
    isc_tr_handle handle = 0;
    isc_db_handle db = FDatabase->Handle();
    BeforeEngineCall();
    isc_start_transaction(status, &handle, 1, &db, unsigned(tpb.size()), tpb.data());
    IBCheck(status);
    FHandle = handle;
}

void TIBTransaction::Commit() {
    if (!InTransaction()) throw EIBError("Transaction is not active");
    ISC_STATUS_ARRAY status;
    isc_tr_handle handle = FHandle;
    BeforeEngineCall();
    isc_commit_transaction(status, &handle);
    IBCheck(status);
    FHandle = 0;
}

void TIBTransaction::Rollback() {
    if (!InTransaction()) throw EIBError("Transaction is not active");
    ISC_STATUS_ARRAY status;
    isc_tr_handle handle = FHandle;
    BeforeEngineCall();
    isc_rollback_transaction(status, &handle);
    // The handle is gone even when the server reports an error (lost connection).
    FHandle = 0;
    IBCheck(status);
}

void TIBTransaction::QueryClosed() {
    if (!InTransaction() || AutoStopAction == TAutoStopAction::saNone) return;
    for (TIBQuery* q : FQueries)
        if (q->Active()) return;
    Stop();
}

void TIBTransaction::Stop() {
    if (AutoStopAction == TAutoStopAction::saCommit)
        Commit();
    else
        Rollback();
}
