// A print scheduler of a test's own with one queue that writes each job's
// document into a file, so that printing on a real printer is read back.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "support/TestSupport.h"

class TOutsideProcess;

// How long the program lets the print system go without a word, for a
// scope (zero: the program's own five seconds); the bound before comes back
// after it.
class TPrintSystemBoundScope {
public:
    explicit TPrintSystemBoundScope(std::chrono::seconds Bound);
    ~TPrintSystemBoundScope();
    TPrintSystemBoundScope(const TPrintSystemBoundScope&) = delete;
    TPrintSystemBoundScope& operator=(const TPrintSystemBoundScope&) = delete;

private:
    std::chrono::seconds FBefore;
};

// Starts the scheduler on a socket in a temporary folder and points this
// process's print clients at it (CUPS_SERVER) while it lives, also when an
// earlier test of the process asked the system's: the client library is told
// to forget the scheduler it talked to. When the machine cannot run one,
// Problem() says why. While it lives the program waits for the print
// system with the patience's margin: the scheduler of a busy machine is
// slow, not silent.
class TPrintQueue {
public:
    // Ppd, when given, is the queue's driver description (its text); the
    // queue is then one of that driver, not a raw one. With Banners the
    // scheduler has the print system's six banner pages (standard,
    // unclassified, confidential, classified, secret, topsecret), which it
    // otherwise lacks here.
    explicit TPrintQueue(const std::string& Ppd = "", bool Banners = false);
    ~TPrintQueue();
    TPrintQueue(const TPrintQueue&) = delete;
    TPrintQueue& operator=(const TPrintQueue&) = delete;

    static constexpr const char* Name = "LuvoraPdf";
    // Empty when the queue takes jobs.
    const std::string& Problem() const { return FProblem; }
    // The document of the job sent last, once the queue has written it;
    // empty when none came within Seconds (times TestPatience()).
    std::string WaitForJob(int Seconds = 30) const;
    // Where the queue writes its jobs.
    std::string JobFile() const { return FFolder.Path() + "out/job.pdf"; }
    // The scheduler's socket.
    std::string Socket() const { return FFolder.Path() + "cups.sock"; }
    // The title and the options (name=value, blank separated) the scheduler
    // gave the device for the job written last.
    std::string JobTitle() const;
    std::string JobOptions() const;
    // Runs a command of the print system on the queue, named after
    // Command's arguments ("cupsreject -r 'reason'" closes it to jobs,
    // "cupsdisable" stops it); whether it succeeded.
    bool Administer(const std::string& Command) const;
    // The attributes of the job sent last as the scheduler holds them
    // (job-priority, job-hold-until, job-state, ...), also of one held or
    // never printed, each value as the print system writes it; empty when
    // no job came or the scheduler could not be asked within the suite's
    // patience.
    std::map<std::string, std::string> JobAttributes() const;
    // How many jobs of the queue the scheduler holds or held.
    int JobCount() const;
    // Stops the scheduler (SIGSTOP), as a print server that takes
    // connections and never answers; whether it was stopped. It goes on
    // with Continue (from any thread), and at the latest when the queue
    // ends. TSchedulerStop stops it for a scope.
    bool Freeze();
    void Continue();

private:
    bool Start(const std::string& Ppd, bool Banners);
    // The attributes as the scheduler answers now.
    std::map<std::string, std::string> AskJobAttributes() const;
    TPrintSystemBoundScope FPatient;
    TTempFolder FFolder;
    std::string FProblem;
    std::unique_ptr<TOutsideProcess> FScheduler;
    std::unique_ptr<TEnvironmentValue> FServer;
};

// The queue's scheduler stopped for a scope: it goes on when the scope
// ends, and at the latest after Bound (times the patience), so that a print
// that waits for it without a bound of its own ends, and the test fails on
// its time instead of waiting. Meanwhile the program waits for the print
// system as long as it does by itself: the stop puts that bound to the test.
class TSchedulerStop {
public:
    TSchedulerStop(TPrintQueue& Queue, std::chrono::seconds Bound);
    ~TSchedulerStop();
    TSchedulerStop(const TSchedulerStop&) = delete;
    TSchedulerStop& operator=(const TSchedulerStop&) = delete;

    bool Stopped() const { return FStopped; }

private:
    TPrintSystemBoundScope FProgramsBound{std::chrono::seconds(0)};
    TPrintQueue& FQueue;
    bool FStopped;
    std::mutex FLock;
    std::condition_variable FEnd;
    bool FEnded = false;
    std::thread FWatch;
};

// How a print server stalls: it takes each connection and never answers,
// or it takes none (its queue of connections full, as a server behind a
// network that drops them), so that a connect waits; or it answers each,
// but hands every piece of an answer on in two parts with a pause between,
// as a slow network does. Or it passes every question, and a print job's
// request whole, to the scheduler, and loses the scheduler's answer to the
// job: the connection goes silent, or is closed midway through the answer.
// Or it breaks off each connection (a reset) as its request comes, or as
// soon as it takes it, racing the client's connect, which then may fail
// although a server listens. Or it
// answers each request with an HTTP refusal of its own (401 asking for a
// password, 403, 404, 503 ...), as a server whose policy admits other
// machines only; or only a print job's request, passing every question,
// as a server that takes no jobs at the address it lists its queues at.
enum class TStall {
    NeverAnswers,
    AcceptsNothing,
    AnswersInPieces,
    LosesTheJobsAnswer,
    CutsTheJobsAnswer,
    ResetsConnections,
    ResetsAsTaken,
    Refuses,
    RefusesTheJob
};

// Where a stalling print server listens: where its stall puts it (the
// loopback's TCP port for one that accepts nothing, resets or refuses, a
// socket in the file system for the others), or on the socket whatever
// its stall (one that accepts nothing excepted).
enum class TStallPlace { AsItsStall, OnSocket };

// A print server in front of the queue's scheduler that answers the first
// Answered connections and then stalls as Stall says, as a proxy before a
// scheduler that stalls. This process's print clients ask it (CUPS_SERVER)
// while it lives. It answers again when told (AnswerAgain), and at the
// latest Bound (times the patience) after it began to stall, closing the
// connections it held, so that a wait without a bound of its own ends and
// the test fails on its time instead of waiting. Meanwhile the program
// waits for the print system as long as it does by itself: the stall puts
// that bound to the test.
class TStallingPrintServer {
public:
    // Status is the HTTP status of a server that refuses (TStall::Refuses,
    // TStall::RefusesTheJob).
    TStallingPrintServer(const TPrintQueue& Queue, int Answered, std::chrono::seconds Bound,
                         TStall Stall = TStall::NeverAnswers, int Status = 403,
                         TStallPlace Place = TStallPlace::AsItsStall);
    ~TStallingPrintServer();
    TStallingPrintServer(const TStallingPrintServer&) = delete;
    TStallingPrintServer& operator=(const TStallingPrintServer&) = delete;

    // Empty when it serves.
    const std::string& Problem() const { return FProblem; }
    // How many connections it took and left without an answer (one that
    // accepts nothing takes none, one that resets them counts each).
    int Held() const { return FHeld; }
    // How many answers to print jobs it lost or cut.
    int JobAnswersLost() const { return FLost; }
    // How many requests it refused.
    int Refused() const { return FRefused; }
    // From now on every connection is answered, as by a server that came
    // back; those held are closed.
    void AnswerAgain();
    // From now on it stalls, however many connections it was to answer
    // first, as a server whose policy changed: the connections it passed
    // are closed, so that what comes next comes on a new one. With Answered
    // it answers that many new connections first, so that the stall can
    // meet each question of a window at its turn. Returns once it stalls,
    // or is to after those.
    void StallNow(int Answered = 0);

private:
    bool Listen(TStall Stall, TStallPlace Place);
    void Serve(std::string Scheduler, int Answered, std::chrono::milliseconds Bound);
    TPrintSystemBoundScope FProgramsBound{std::chrono::seconds(0)};
    TTempFolder FFolder;
    std::string FProblem;
    TStall FStall;
    int FStatus;
    int FListener = -1;
    int FWake[2] = {-1, -1};
    // Told by the serving thread that it stalls now.
    std::mutex FStallLock;
    std::condition_variable FStalling;
    bool FStalledNow = false;
    std::atomic<int> FHeld{0};
    std::atomic<int> FLost{0};
    std::atomic<int> FRefused{0};
    std::unique_ptr<TEnvironmentValue> FServer;
    std::thread FThread;
};

// A print server that refuses every connection at once, as a machine whose
// print service is stopped: this process's print clients ask it
// (CUPS_SERVER) while it lives.
class TRefusingPrintServer {
public:
    TRefusingPrintServer();
    ~TRefusingPrintServer();
    TRefusingPrintServer(const TRefusingPrintServer&) = delete;
    TRefusingPrintServer& operator=(const TRefusingPrintServer&) = delete;

    // Empty when it refuses as it should.
    const std::string& Problem() const { return FProblem; }

private:
    TTempFolder FFolder;
    std::string FProblem;
    int FSocket = -1;
    std::unique_ptr<TEnvironmentValue> FServer;
};

// Points this process's print clients at the print server Server ("host",
// "host:port" or a socket's path) while it lives, as one that cannot be
// reached: a name no one knows, or a port no one listens on.
class TPrintServerName {
public:
    explicit TPrintServerName(const std::string& Server);
    ~TPrintServerName();
    TPrintServerName(const TPrintServerName&) = delete;
    TPrintServerName& operator=(const TPrintServerName&) = delete;

private:
    std::unique_ptr<TEnvironmentValue> FServer;
};
