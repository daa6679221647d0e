// The live-spelling worker: splits item texts into words and asks a checker
// about each one on a thread of its own. It works on a snapshot of the texts
// taken on the GUI thread and never sees the document; its findings wait in
// a queue until the GUI thread takes them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/rtl/SysUtils.h"

// A word of an item's text: characters Offset .. Offset + Length - 1
// (1-based).
struct TRVWordRange {
    int Offset = 0;
    int Length = 0;
    bool operator==(const TRVWordRange&) const = default;
};

// The words of Text. A word starts at a character that is neither a
// delimiter nor an apostrophe (39 or 146) and ends before the next
// delimiter; an apostrophe stays inside the word unless a delimiter or the
// end of the text follows it.
std::vector<TRVWordRange> RVEnumWords(const AnsiString& Text, const AnsiString& Delimiters);

// One text item as the GUI thread saw it when the pass began.
struct TRVSpellEntry {
    // Where the item stands: item numbers and sub-document ordinals from
    // the root document down, ending with the item's own number.
    std::vector<int> Path;
    // Compared, never followed: a result applies only to this very item.
    const void* Item = nullptr;
    AnsiString Text;
    int StyleNo = 0;
    // The item keeps the marks it has; words starting under one are not
    // asked about again.
    bool UncheckedOnly = false;
    std::vector<TRVWordRange> Marks;
};

struct TRVSpellSnapshot {
    AnsiString Delimiters;
    std::vector<TRVSpellEntry> Entries;
};

// The misspelled words of one entry that was checked to its end.
struct TRVSpellResult {
    uint32_t Generation = 0;
    int Entry = 0;
    std::vector<TRVWordRange> Misspelled;
};

class TRVWordEnumThread {
public:
    // Answers whether Word of a text in style StyleNo is misspelled; runs on
    // the worker thread.
    using TChecker = std::function<bool(const AnsiString& Word, int StyleNo)>;

    explicit TRVWordEnumThread(TChecker Checker);
    // Finishes: waits for the checker call in progress.
    ~TRVWordEnumThread();

    // Checks Snapshot under Generation, dropping the pass in progress.
    void Check(std::shared_ptr<const TRVSpellSnapshot> Snapshot, uint32_t Generation);
    // Every result not of Generation is dropped, and so is the pass of
    // another generation at its next word.
    void Invalidate(uint32_t Generation);
    std::vector<TRVSpellResult> TakeResults();
    // No pass runs or waits.
    bool Idle() const;
    // Blocks until Idle.
    void WaitIdle();

private:
    struct TJob {
        std::shared_ptr<const TRVSpellSnapshot> Snapshot;
        uint32_t Generation = 0;
    };
    void Run(std::stop_token Stop);
    void CheckJob(const TJob& Job, const std::stop_token& Stop);

    TChecker FChecker;
    mutable std::mutex FLock;
    std::condition_variable_any FWake;
    std::condition_variable FIdle;
    TJob FPending;
    bool FBusy = false;
    std::vector<TRVSpellResult> FResults;
    std::atomic<uint32_t> FGeneration{0};
    // Last: the thread starts when every other member exists.
    std::jthread FThread;
};
