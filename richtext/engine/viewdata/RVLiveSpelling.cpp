// Live spelling on the GUI thread: snapshots, findings, edits and the timer.
#include "richtext/engine/viewdata/RVLiveSpelling.h"

#include "richtext/engine/lines/RVWordPaint.h"
#include "richtext/engine/text/RVFuncs.h"
#include "richtext/engine/viewdata/ZoroZudoRVData.h"

namespace {

// Finds misspelled words in the background and marks them in the items. BeginPass copies the text
// of the unchecked items into a snapshot for the worker, and Timer collects the findings and
// applies them until the worker is idle. Edits cancel the running pass and start a pause, after
// which the timer begins a new pass. FGeneration ties findings to their pass, so those of a
// cancelled one are dropped, and the rvisSpellChecked bit keeps finished items out of later
// passes.
TCustomRVItemInfo* ItemOf(TCustomRVData& Data, int ItemNo) {
    return ItemNo >= 0 && ItemNo < Data.ItemCount() ? Data.GetItem(ItemNo) : nullptr;
}

std::vector<TRVWordRange> MisspellingsOf(const TCustomRVItemInfo& Item) {
    std::vector<TRVWordRange> marks;
    if (!Item.WordPainters) return marks;
    for (int i = 0; i < Item.WordPainters->Count(); ++i) {
        const TRVWordPainter* p = Item.WordPainters->Get(i);
        // Painters of other kinds share the list and are skipped.
        if (dynamic_cast<const TRVWordMisspellPainter*>(p)) marks.push_back({p->WordStart, p->WordLength});
    }
    return marks;
}

} // namespace

TRVLiveSpelling::TRVLiveSpelling(TZoroZudoRVData& Root) : FRoot(Root) {}

// Only the worker goes: the control may be half gone, so no timer or
// repaint is touched.
TRVLiveSpelling::~TRVLiveSpelling() = default;

bool TRVLiveSpelling::Start() {
    IRVControlHost& host = FRoot.Host();
    const auto& handler = host.Events().OnSpellingCheck;
    // A refusal comes before anything is changed, so a worker that is already running goes on.
    if (!(FRoot.GetFlags() & rvflRoot) || !handler || !FRoot.GetRVStyle()) return false;
    // A new worker takes the handler as it is now: the worker never reads
    // the control's member, which the GUI thread may assign meanwhile.
    FThread.reset();
    FThread = std::make_unique<TRVWordEnumThread>(
        [handler, sender = host.Sender()](const AnsiString& Word, int StyleNo) {
            // A handler that does not touch the flag thereby accepts the word.
            bool misspelled = false;
            handler(sender, Word, StyleNo, misspelled);
            return misspelled;
        });
    FWordModified = false;
    ClearResults();
    if (host.HasWindow() && !host.Destroying()) host.Invalidate();
    BeginPass();
    return true;
}

void TRVLiveSpelling::Stop() {
    if (!FThread) return;
    // The worker is destroyed before the snapshot is released and the marks are cleared. Raising
    // the generation directly is enough here, as there is no longer a thread to notify.
    FThread.reset();
    ++FGeneration;
    FSnapshot.reset();
    FPhase = TPhase::Idle;
    FWordModified = false;
    KillTimer();
    ClearResults();
    IRVControlHost& host = FRoot.Host();
    if (host.HasWindow() && !host.Destroying()) host.Invalidate();
}

void TRVLiveSpelling::ClearResults() {
    FRoot.EnumItems(
        [](TCustomRVData& Data, int ItemNo, bool&) { Data.GetItem(ItemNo)->ClearMisspellings(); });
}

// ---------------------------------------------------------------- edits

void TRVLiveSpelling::RecheckFrom(TCustomRVData& Data, int ItemNo) {
    if (!FThread) return;
    // Cancelling comes before the item changes, so a finding made for the old state carries an
    // older generation and cannot bring the marks back.
    Cancel();
    if (TCustomRVItemInfo* item = ItemOf(Data, ItemNo)) {
        // Noted before the clearing, which may remove the painters; an item that had none needs no
        // repaint.
        const bool hadMarks = bool(item->WordPainters);
        item->ClearMisspellings();
        if (hadMarks) InvalidateItem(Data, ItemNo);
    }
    Pause();
}

void TRVLiveSpelling::DataRemoved(TCustomRVData&) {
    // The snapshot may lead into the removed document: its findings go.
    if (FThread) Pause();
}

void TRVLiveSpelling::TextInserted(TCustomRVData& Data, int ItemNo, int Pos, char16_t Ch) {
    if (!FThread) return;
    Cancel();
    if (TCustomRVItemInfo* item = ItemOf(Data, ItemNo)) {
        const bool hadMarks = bool(item->WordPainters);
        // The marks follow the text even in an item not checked yet.
        const bool recheck = item->AdjustWordPaintersOnInsert(Pos, Data.GetItemText(ItemNo), Ch, &Data);
        // Only an item already checked needs a decision, since an unchecked one is taken by the
        // next pass anyway. With recheck the bit is cleared and the next pass takes the item;
        // without it FWordModified leaves the word to CheckModifiedWord.
        if (item->ItemState & rvisSpellChecked) {
            // A word still being typed is checked when the caret leaves it.
            FWordModified = !recheck;
            if (recheck) item->ItemState &= ~rvisSpellChecked;
        }
        if (hadMarks) InvalidateItem(Data, ItemNo);
    }
    Pause();
}

void TRVLiveSpelling::TextDeleted(TCustomRVData& Data, int ItemNo, int Pos, int Count) {
    if (!FThread) return;
    Cancel();
    if (TCustomRVItemInfo* item = ItemOf(Data, ItemNo)) {
        const bool hadMarks = bool(item->WordPainters);
        const bool recheck = item->AdjustWordPaintersOnDelete(Pos, Count);
        // The same rule as for insertion: either the item goes back to the next pass, or its word
        // waits for CheckModifiedWord.
        if (item->ItemState & rvisSpellChecked) {
            FWordModified = !recheck;
            if (recheck) item->ItemState &= ~rvisSpellChecked;
        }
        if (hadMarks) InvalidateItem(Data, ItemNo);
    }
    Pause();
}

void TRVLiveSpelling::RestartDelayed() {
    if (FThread) Pause();
}

void TRVLiveSpelling::CheckModifiedWord(TCustomRVData& Data, int ItemNo) {
    if (!FThread || !FWordModified) return;
    // Cleared first, so further calls do nothing until another edit leaves a word unsettled. The
    // pause begins even when the item number is no longer valid.
    FWordModified = false;
    // The item's other marks stay and their words are not asked again.
    if (TCustomRVItemInfo* item = ItemOf(Data, ItemNo)) item->ItemState &= ~rvisSpellChecked;
    Pause();
}

// ---------------------------------------------------------------- passes

void TRVLiveSpelling::Cancel() {
    // Findings already queued under generation 7 no longer match once this makes it 8, and
    // ApplyResults skips them. The worker gets the new number as well.
    ++FGeneration;
    if (FThread) FThread->Invalidate(FGeneration);
}

void TRVLiveSpelling::Pause() {
    Cancel();
    // In this phase the next tick calls BeginPass instead of collecting findings.
    FPhase = TPhase::Pausing;
    // Every edit starts the pause again.
    SetTimer(RVLiveSpellingInterval);
}

// Needs a worker: Start has just made one, and Timer turns to Idle when there is none.
void TRVLiveSpelling::BeginPass() {
    Cancel();
    auto snapshot = std::make_shared<TRVSpellSnapshot>();
    snapshot->Delimiters = FRoot.GetDelimiters();
    std::vector<int> path;
    // The style sheet may have been taken away since the start.
    if (FRoot.GetRVStyle()) Collect(FRoot, path, *snapshot);
    // With nothing left to check the timer stops, and it stays off until an edit or a restart sets
    // it again.
    if (snapshot->Entries.empty()) {
        FSnapshot.reset();
        FPhase = TPhase::Idle;
        KillTimer();
        return;
    }
    // Kept here as well as handed to the worker, because findings name their entry only by its
    // index in this snapshot. It has to be stored before the pointer is moved away.
    FSnapshot = snapshot;
    FThread->Check(std::move(snapshot), FGeneration);
    FPhase = TPhase::Checking;
    SetTimer(RVLiveSpellingInterval);
}

// Path alternates item and sub-document numbers, both from 0, and ends with an item number. Item 3
// of the root gives {3}; item 2 in the second sub-document of the root's item 5 gives {5, 1, 2}.
// Each push has its pop, so the path is unchanged on return.
void TRVLiveSpelling::Collect(TCustomRVData& Data, std::vector<int>& Path, TRVSpellSnapshot& Snapshot) {
    TRVStyle& style = *FRoot.GetRVStyle();
    for (int i = 0; i < Data.ItemCount(); ++i) {
        TCustomRVItemInfo& item = *Data.GetItem(i);
        Path.push_back(i);
        const int styleNo = Data.GetItemStyle(i);
        // A negative style means the item is not text: it has no words of its own, but its
        // sub-documents may. Other styles index the text styles below.
        if (styleNo < 0) {
            std::unique_ptr<TRVStoreSubRVData> position;
            int k = 0;
            for (TCustomRVData* sub = item.GetSubDocument(position, rvsdFirst); sub;
                 sub = item.GetSubDocument(position, rvsdNext), ++k) {
                Path.push_back(k);
                Collect(*sub, Path, Snapshot);
                Path.pop_back();
            }
        } else if (!(item.ItemState & rvisSpellChecked)) {
            AnsiString text = Data.GetItemTextAnsi(i);
            const TFontInfo& font = *style.TextStyles()[styleNo];
            // Addresses are left out only in a hyperlink style; in ordinary text they go to the
            // worker like other words.
            if ((font.Jump && (RVIsURL(text) || RVIsEmailAddress(text))) || font.Charset == 2) {
                // Addresses and symbols are not words.
                const bool hadMarks = bool(item.WordPainters);
                item.ClearMisspellings();
                item.ItemState |= rvisSpellChecked;
                if (hadMarks) InvalidateItem(Data, i);
            } else {
                TRVSpellEntry entry{Path, &item, std::move(text), styleNo, false, MisspellingsOf(item)};
                // An item that still has marks was only partly invalidated by an edit, so its
                // marks are kept and new findings are added to them.
                entry.UncheckedOnly = !entry.Marks.empty();
                Snapshot.Entries.push_back(std::move(entry));
            }
        }
        Path.pop_back();
    }
}

TCustomRVData* TRVLiveSpelling::Resolve(const std::vector<int>& Path, int& ItemNo) const {
    // Walks from the root through what exists now: a document removed
    // since the snapshot is never reached.
    TCustomRVData* data = &FRoot;
    // Each round takes one pair. For {5, 1, 2} the single round enters sub-document 1 of item 5,
    // and 2 is left as the item number; for {3} the loop does not run and the root itself is the
    // answer.
    for (std::size_t i = 0; i + 1 < Path.size(); i += 2) {
        TCustomRVItemInfo* owner = ItemOf(*data, Path[i]);
        if (!owner) return nullptr;
        std::unique_ptr<TRVStoreSubRVData> position;
        TCustomRVData* sub = owner->GetSubDocument(position, rvsdFirst);
        for (int k = 0; sub && k < Path[i + 1]; ++k)
            sub = owner->GetSubDocument(position, rvsdNext);
        if (!sub) return nullptr;
        data = sub;
    }
    ItemNo = Path.back();
    return ItemOf(*data, ItemNo) ? data : nullptr;
}

void TRVLiveSpelling::Timer() {
    // Without a worker a late tick only stops the timer.
    if (!FThread) FPhase = TPhase::Idle;
    switch (FPhase) {
    case TPhase::Idle:
        KillTimer();
        return;
    case TPhase::Pausing:
        BeginPass();
        return;
    case TPhase::Checking: {
        // Asked before taking the findings, so that none is left behind.
        const bool done = FThread->Idle();
        ApplyResults();
        // If the worker was still busy, phase and timer stay as they are and the next tick
        // collects again.
        if (done) {
            FPhase = TPhase::Idle;
            KillTimer();
        }
        return;
    }
    }
}

void TRVLiveSpelling::ApplyResults() {
    if (!FThread) return;
    // The generation is compared first because an entry number means something only for the
    // snapshot of its own pass.
    for (const TRVSpellResult& result : FThread->TakeResults())
        if (result.Generation == FGeneration && FSnapshot && result.Entry < int(FSnapshot->Entries.size()))
            Apply(result);
}

void TRVLiveSpelling::Apply(const TRVSpellResult& Result) {
    const TRVSpellEntry& entry = FSnapshot->Entries[std::size_t(Result.Entry)];
    int itemNo = -1;
    TCustomRVData* data = Resolve(entry.Path, itemNo);
    if (!data) return;
    TCustomRVItemInfo& item = *data->GetItem(itemNo);
    // The path may now lead to a different item, so identity, state and text all have to match the
    // snapshot. The stored pointer is only compared, never followed, as its item may be gone.
    if (&item != entry.Item || (item.ItemState & rvisSpellChecked) ||
        data->GetItemTextAnsi(itemNo) != entry.Text)
        return;
    bool changed = !Result.Misspelled.empty();
    // An item checked in full gets its marks replaced, so old ones must go first. Removing them
    // calls for a repaint even when no new word was found.
    if (!entry.UncheckedOnly && item.WordPainters) {
        item.ClearMisspellings();
        changed = true;
    }
    for (const TRVWordRange& word : Result.Misspelled)
        item.AddMisspelling(word.Offset, word.Length);
    // Set even when nothing was misspelled; otherwise each pass would send the same text again.
    item.ItemState |= rvisSpellChecked;
    if (changed) InvalidateItem(*data, itemNo);
}

// Blocks the caller until the worker is idle but applies nothing: the findings wait for
// ApplyResults.
void TRVLiveSpelling::WaitForWorker() {
    if (FThread) FThread->WaitIdle();
}

// ---------------------------------------------------------------- screen

void TRVLiveSpelling::InvalidateItem(TCustomRVData& Data, int ItemNo) {
    auto* formatted = dynamic_cast<TCustomRVFormattedData*>(&Data);
    // Without a layout there is no place on the screen to repaint.
    if (!formatted || formatted->DrawItems.Count() == 0) return;
    // A repaint that fails leaves the marks as they are.
    try {
        int first = -1, last = -1, offset = 0;
        formatted->ItemToDrawItem(ItemNo, 1, first, offset);
        // An offset past the end reaches the item's last drawing item.
        formatted->ItemToDrawItem(ItemNo, 1 << 30, last, offset);
        // Covers an item for which no drawing item was found, as first then keeps its -1.
        if (first < 0 || last < first) return;
        for (int d = first; d <= last; ++d)
            formatted->InvalidateDrawItem(d, 3);
    } catch (...) {
    }
}

void TRVLiveSpelling::SetTimer(unsigned Milliseconds) {
    FRoot.Host().SetTimer(RVLiveSpellingTimer, Milliseconds);
}

void TRVLiveSpelling::KillTimer() {
    FRoot.Host().KillTimer(RVLiveSpellingTimer);
}
