// A thread object with a cooperative stop, a critical section, an auto- or
// manual-reset event and a notice of an end: what the controls' background
// work and the waits for the database engine need.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// A thread that runs Execute once. Terminate only asks: Execute polls
// Terminated and returns. The destructor of a derived class must call
// WaitFor first (Execute uses the derived object); this one waits as a
// last resort.
class TThread {
public:
    TThread() = default;
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts Execute on its own thread; once.
    void Start();
    void Terminate() { FTerminated.store(true, std::memory_order_release); }
    bool Terminated() const { return FTerminated.load(std::memory_order_acquire); }
    // Waits until Execute has returned; an exception that escaped it is
    // kept and raised here.
    void WaitFor();
    bool Finished() const { return FFinished.load(std::memory_order_acquire); }
    std::thread::id ThreadID() const { return FThread.get_id(); }

protected:
    virtual void Execute() = 0;

private:
    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::exception_ptr FFatal;
};

class TCriticalSection {
public:
    void Enter() { FLock.lock(); }
    void Leave() { FLock.unlock(); }
    bool TryEnter() { return FLock.try_lock(); }

private:
    std::recursive_mutex FLock;
};

// Holds a critical section for a scope.
class TCriticalSectionLock {
public:
    explicit TCriticalSectionLock(TCriticalSection& Section) : FSection(Section) { FSection.Enter(); }
    ~TCriticalSectionLock() { FSection.Leave(); }
    TCriticalSectionLock(const TCriticalSectionLock&) = delete;
    TCriticalSectionLock& operator=(const TCriticalSectionLock&) = delete;

private:
    TCriticalSection& FSection;
};

enum class TWaitResult { wrSignaled, wrTimeout };

// An event: an auto-reset one lets one waiter through per SetEvent and
// resets itself; a manual-reset one stays set until ResetEvent.
class TEvent {
public:
    explicit TEvent(bool ManualReset = false, bool InitialState = false)
        : FManualReset(ManualReset), FSignaled(InitialState) {}
    void SetEvent();
    void ResetEvent();
    // Negative Milliseconds waits without a timeout.
    TWaitResult WaitFor(int Milliseconds = -1);

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    const bool FManualReset;
    bool FSignaled;
};

// Something that comes to an end once, told from any thread to whoever shows
// it lasting: a window telling of a wait closes as the wait ends.
class TEndNotice {
public:
    // Any thread; the action set runs once.
    void End();
    bool Ended() const;
    // What runs when it ends, at once when it has. The action runs under
    // the notice's lock: once a call with nullptr returns, none runs or will,
    // and what the action reaches may go.
    void SetAction(std::function<void()> Action);

private:
    mutable std::mutex FLock;
    bool FEnded = false;
    std::function<void()> FAction;
};
