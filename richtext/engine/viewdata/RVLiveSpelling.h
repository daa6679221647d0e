// Live spelling of a control's document, the GUI thread's half: it hands
// the worker a snapshot of the texts still to check, takes its findings on
// the control's timer and marks the words, and hears of every edit. An
// edit bumps the generation, so nothing found in an older snapshot is ever
// applied; a finding also applies only to an item still holding the text
// that was checked.
#pragma once

#include <cstdint>
#include <memory>

#include "richtext/engine/viewdata/RVThread.h"

class TZoroZudoRVData;
class TCustomRVData;
class TCustomRVItemInfo;

// The control's window timer that takes the worker's findings, and the
// pause after an edit before checking goes on.
inline constexpr unsigned RVLiveSpellingTimer = 4;
inline constexpr unsigned RVLiveSpellingInterval = 50;

class TRVLiveSpelling {
public:
    explicit TRVLiveSpelling(TZoroZudoRVData& Root);
    ~TRVLiveSpelling();
    TRVLiveSpelling(const TRVLiveSpelling&) = delete;
    TRVLiveSpelling& operator=(const TRVLiveSpelling&) = delete;

    // Clears every mark and checks the whole document; false (and nothing
    // done) unless the document is the control's top-level one, the
    // control has an OnSpellingCheck handler and a style sheet.
    bool Start();
    // Waits for the check in progress, then clears every mark.
    void Stop();
    bool Active() const { return bool(FThread); }
    // Every item loses its marks and its checked state.
    void ClearResults();

    // ---- edits; each drops what the worker found so far and goes on
    // checking after a pause
    // Data's item ItemNo is checked again, whole.
    void RecheckFrom(TCustomRVData& Data, int ItemNo);
    void DataRemoved(TCustomRVData& Data);
    // Ch was typed at Pos; the item's marks follow its text.
    void TextInserted(TCustomRVData& Data, int ItemNo, int Pos, char16_t Ch);
    void TextDeleted(TCustomRVData& Data, int ItemNo, int Pos, int Count);
    void RestartDelayed();
    // The caret left a word being typed: it is checked now.
    void CheckModifiedWord(TCustomRVData& Data, int ItemNo);
    bool WordModified() const { return FWordModified; }

    // The control's timer RVLiveSpellingTimer.
    void Timer();
    // Marks the words the worker found so far.
    void ApplyResults();
    // Blocks until the worker has nothing to do.
    void WaitForWorker();
    uint32_t Generation() const { return FGeneration; }

private:
    enum class TPhase : uint8_t { Idle, Pausing, Checking };
    void Cancel();
    void Pause();
    void BeginPass();
    void Collect(TCustomRVData& Data, std::vector<int>& Path, TRVSpellSnapshot& Snapshot);
    TCustomRVData* Resolve(const std::vector<int>& Path, int& ItemNo) const;
    void Apply(const TRVSpellResult& Result);
    void InvalidateItem(TCustomRVData& Data, int ItemNo);
    void SetTimer(unsigned Milliseconds);
    void KillTimer();

    TZoroZudoRVData& FRoot;
    std::unique_ptr<TRVWordEnumThread> FThread;
    std::shared_ptr<const TRVSpellSnapshot> FSnapshot;
    uint32_t FGeneration = 0;
    TPhase FPhase = TPhase::Idle;
    bool FWordModified = false;
};
