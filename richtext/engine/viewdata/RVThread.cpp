// The word rules of live spelling and its worker thread.
#include "richtext/engine/viewdata/RVThread.h"

#include <algorithm>
#include <utility>

namespace {

// Splits each text of a snapshot into words, asks the checker about them on a worker thread and
// queues the findings for the GUI thread. Check parks one pending job and wakes Run, CheckJob
// works through its entries, and TakeResults empties the queue. One lock guards the pending job,
// the busy flag and the results; the generation is also atomic, so a pass can poll it between
// words without locking.
bool IsApostrophe(char Ch) {
    return Ch == '\'' || uint8_t(Ch) == 146;
}

// The end is exclusive: a mark at 5 of length 3 covers offsets 5, 6 and 7, not 8.
bool StartsUnderMark(const std::vector<TRVWordRange>& Marks, int Offset) {
    return std::any_of(Marks.begin(), Marks.end(), [Offset](const TRVWordRange& m) {
        return m.Offset <= Offset && Offset < m.Offset + m.Length;
    });
}

} // namespace

// With a space as delimiter, 'don't' x gives {2, 5} and {9, 1}: the opening apostrophe is skipped,
// the inner one kept, and the closing one ends the word because a delimiter follows.
std::vector<TRVWordRange> RVEnumWords(const AnsiString& Text, const AnsiString& Delimiters) {
    auto isDelimiter = [&](char Ch) { return Delimiters.find(Ch) != AnsiString::npos; };
    std::vector<TRVWordRange> words;
    const std::size_t n = Text.size();
    std::size_t i = 0;
    while (i < n) {
        while (i < n && (isDelimiter(Text[i]) || IsApostrophe(Text[i])))
            ++i;
        if (i == n) break;
        const std::size_t start = i;
        // The apostrophe test comes first: the default delimiters hold 146.
        for (; i < n; ++i) {
            if (IsApostrophe(Text[i])) {
                if (i + 1 == n || isDelimiter(Text[i + 1])) break;
                continue;
            }
            if (isDelimiter(Text[i])) break;
        }
        words.push_back({int(start) + 1, int(i - start)});
    }
    return words;
}

TRVWordEnumThread::TRVWordEnumThread(TChecker Checker)
    : FChecker(std::move(Checker)), FThread([this](std::stop_token Stop) { Run(Stop); }) {}

TRVWordEnumThread::~TRVWordEnumThread() {
    // The stop request also ends the wait on FWake; the join must finish before the members Run
    // uses are destroyed.
    FThread.request_stop();
    FThread.join();
}

void TRVWordEnumThread::Check(std::shared_ptr<const TRVSpellSnapshot> Snapshot, uint32_t Generation) {
    std::lock_guard lock(FLock);
    FGeneration = Generation;
    std::erase_if(FResults, [Generation](const TRVSpellResult& r) { return r.Generation != Generation; });
    FPending = {std::move(Snapshot), Generation};
    FWake.notify_all();
}

void TRVWordEnumThread::Invalidate(uint32_t Generation) {
    std::lock_guard lock(FLock);
    FGeneration = Generation;
    std::erase_if(FResults, [Generation](const TRVSpellResult& r) { return r.Generation != Generation; });
    if (FPending.Generation != Generation) FPending = {};
    // With no pass running, Run will not signal for a pending job dropped here, so a waiter in
    // WaitIdle has to be woken now.
    if (!FBusy && !FPending.Snapshot) FIdle.notify_all();
}

std::vector<TRVSpellResult> TRVWordEnumThread::TakeResults() {
    std::lock_guard lock(FLock);
    return std::exchange(FResults, {});
}

bool TRVWordEnumThread::Idle() const {
    std::lock_guard lock(FLock);
    return !FBusy && !FPending.Snapshot;
}

void TRVWordEnumThread::WaitIdle() {
    std::unique_lock lock(FLock);
    FIdle.wait(lock, [this] { return !FBusy && !FPending.Snapshot; });
}

void TRVWordEnumThread::Run(std::stop_token Stop) {
    while (!Stop.stop_requested()) {
        TJob job;
        {
            std::unique_lock lock(FLock);
            if (!FWake.wait(lock, Stop, [this] { return FPending.Snapshot != nullptr; })) break;
            job = std::exchange(FPending, {});
            // Set under the same lock that took the job, so Idle never sees a moment with neither
            // a pending nor a running pass.
            FBusy = true;
        }
        CheckJob(job, Stop);
        std::lock_guard lock(FLock);
        FBusy = false;
        if (!FPending.Snapshot) FIdle.notify_all();
    }
    std::lock_guard lock(FLock);
    FBusy = false;
    FIdle.notify_all();
}

void TRVWordEnumThread::CheckJob(const TJob& Job, const std::stop_token& Stop) {
    auto dropped = [&] { return Stop.stop_requested() || FGeneration != Job.Generation; };
    const TRVSpellSnapshot& snapshot = *Job.Snapshot;
    for (int e = 0; e < int(snapshot.Entries.size()); ++e) {
        const TRVSpellEntry& entry = snapshot.Entries[std::size_t(e)];
        TRVSpellResult result{Job.Generation, e, {}};
        for (const TRVWordRange& word : RVEnumWords(entry.Text, snapshot.Delimiters)) {
            // Leaving here discards the entry's partial findings; a cancelled pass costs at most
            // the checker call already under way.
            if (dropped()) return;
            if (entry.UncheckedOnly && StartsUnderMark(entry.Marks, word.Offset)) continue;
            bool misspelled = false;
            // An exception must not end the process from this thread: the
            // word counts as correct.
            try {
                misspelled = FChecker(
                    entry.Text.substr(std::size_t(word.Offset - 1), std::size_t(word.Length)), entry.StyleNo);
            } catch (...) {
                misspelled = false;
            }
            if (misspelled) result.Misspelled.push_back(word);
        }
        std::lock_guard lock(FLock);
        // Tested again under the lock: the generation may have changed since the last word, and
        // Invalidate has then already purged the queue.
        if (FGeneration != Job.Generation) return;
        // Queued even when no word is misspelled, which tells the GUI thread that the entry was
        // checked to its end.
        FResults.push_back(std::move(result));
    }
}
