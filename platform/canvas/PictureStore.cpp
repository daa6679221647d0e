// The store of pictures' costly results: places found by a hash of their
// key and its bytes compared, made once under the place's own lock, and the
// budget they take given back when their last holder lets them go.
#include "platform/canvas/PictureStore.h"

#include <bit>
#include <cstring>
#include <unordered_map>

namespace {

// Rotation and multiplication make the order count: the same values mixed in another order
// generally give another hash.
uint64_t Mix(uint64_t H, uint64_t V) {
    H ^= V * 0x9E3779B97F4A7C15ull;
    return std::rotl(H, 27) * 0x94D049BB133111EBull;
}

uint64_t HashOf(const TPictureKey& Key) {
    uint64_t h = Mix(Mix(0xCBF29CE484222325ull, Key.Kind), Key.Detail);
    for (std::span<const uint8_t> part : {Key.First, Key.Second}) {
        // The length goes in before the bytes. It tells "ab" and "c" from "a" and "bc", and a
        // short tail from one that really ends in zeros.
        h = Mix(h, part.size());
        std::size_t i = 0;
        for (; i + 8 <= part.size(); i += 8) {
            uint64_t word;
            // Copied rather than read through a pointer, as the bytes need not be aligned for a
            // 64-bit number.
            std::memcpy(&word, part.data() + i, 8);
            h = Mix(h, word);
        }
        uint64_t tail = 0;
        // Of 13 bytes, eight go in as a word and the last five here, the rest of tail staying
        // zero.
        if (i < part.size()) std::memcpy(&tail, part.data() + i, part.size() - i);
        h = Mix(h, tail);
    }
    return h ^ (h >> 31);
}

bool Same(std::span<const uint8_t> A, std::span<const uint8_t> B) {
    // An empty span may have a null pointer, which memcmp must not be given.
    return A.size() == B.size() && (A.empty() || std::memcmp(A.data(), B.data(), A.size()) == 0);
}

} // namespace

// Each thread counts its own work, so the counters need no lock, and a caller sees only what its
// own thread did.
TPictureStoreWork& PictureStoreWork() {
    thread_local TPictureStoreWork work;
    return work;
}

// Shared by the store, its places and its refusals, so it lasts until the last of them goes, even
// after the store. Lock guards everything but Budget, which is fixed on construction.
struct TPictureStore::TState {
    std::mutex Lock;
    int64_t Budget = Unbounded;
    int64_t Held = 0;
    int Unshown = 0;
    // Places by the hash of their key; a place leaves when it is freed.
    std::unordered_multimap<uint64_t, std::pair<TPlace*, std::weak_ptr<TPlace>>> Index;
};

struct TPictureStore::TPlace::TImpl {
    std::shared_ptr<TState> State;
    uint64_t Hash = 0;
    uint32_t Kind = 0;
    uint64_t Detail = 0;
    std::shared_ptr<const void> Owner;
    std::vector<uint8_t> Copy;
    // Views of the key's bytes, either in memory Owner keeps alive or in Copy.
    std::span<const uint8_t> First, Second;
    std::mutex Making;
    // Kept apart from Result because Make may answer null, and that answer is remembered too.
    bool IsMade = false;
    std::shared_ptr<void> Result;
};

TPictureStore::TPictureStore(int64_t Budget) : FState(std::make_shared<TState>()) {
    FState->Budget = std::max<int64_t>(Budget, 0);
}

int64_t TPictureStore::Budget() const {
    return FState->Budget;
}

int64_t TPictureStore::Held() const {
    std::lock_guard<std::mutex> lock(FState->Lock);
    return FState->Held;
}

int TPictureStore::Unshown() const {
    std::lock_guard<std::mutex> lock(FState->Lock);
    return FState->Unshown;
}

// The count goes up now and down when the last copy of the returned pointer goes.
std::shared_ptr<void> TPictureStore::Refusal() const {
    struct TRefusal {
        explicit TRefusal(std::shared_ptr<TState> AState) : State(std::move(AState)) {
            std::lock_guard<std::mutex> lock(State->Lock);
            ++State->Unshown;
        }
        ~TRefusal() {
            std::lock_guard<std::mutex> lock(State->Lock);
            --State->Unshown;
        }
        std::shared_ptr<TState> State;
    };
    return std::make_shared<TRefusal>(FState);
}

// A place without State: it is not in the index, takes no budget, and its destructor has nothing
// to give back.
TPictureStore::THold TPictureStore::Own() {
    THold place(new TPlace);
    place->FImpl = std::make_unique<TPlace::TImpl>();
    return place;
}

TPictureStore::THold TPictureStore::Hold(const TPictureKey& Key, int64_t Cost,
                                         std::shared_ptr<const void> Owner) const {
    const uint64_t hash = HashOf(Key);
    Cost = std::max<int64_t>(Cost, 0);
    std::lock_guard<std::mutex> lock(FState->Lock);
    const auto [first, last] = FState->Index.equal_range(hash);
    for (auto at = first; at != last; ++at) {
        THold place = at->second.second.lock();
        // One whose last holder is letting it go leaves the index itself.
        if (!place) continue;
        const TPlace::TImpl& p = *place->FImpl;
        // Equal hashes do not prove equal keys, so everything is compared. A place found is
        // returned without being charged again.
        if (p.Kind == Key.Kind && p.Detail == Key.Detail && Same(p.First, Key.First) &&
            Same(p.Second, Key.Second))
            return place;
    }
    // Written as a subtraction so that a large Cost cannot overflow a sum. With a budget of 100
    // and 70 held, 30 still fits and 31 is refused.
    if (Cost > FState->Budget - FState->Held) {
        ++PictureStoreWork().Refused;
        return nullptr;
    }
    THold place(new TPlace);
    place->FImpl = std::make_unique<TPlace::TImpl>();
    place->FCost = Cost;
    TPlace::TImpl& p = *place->FImpl;
    p.State = FState;
    p.Hash = hash;
    p.Kind = Key.Kind;
    p.Detail = Key.Detail;
    if (Owner) {
        p.Owner = std::move(Owner);
        p.First = Key.First;
        p.Second = Key.Second;
    } else {
        p.Copy.assign(Key.First.begin(), Key.First.end());
        p.Copy.insert(p.Copy.end(), Key.Second.begin(), Key.Second.end());
        // The views are set once both parts are in Copy, since adding the second may move the
        // buffer.
        p.First = std::span<const uint8_t>(p.Copy.data(), Key.First.size());
        p.Second = std::span<const uint8_t>(p.Copy.data() + Key.First.size(), Key.Second.size());
    }
    FState->Held += Cost;
    // The plain pointer is there for the destructor: by then the weak one can no longer be locked,
    // and the place must still recognise its own entry.
    FState->Index.emplace(hash, std::make_pair(place.get(), std::weak_ptr<TPlace>(place)));
    return place;
}

TPictureStore::TPlace::~TPlace() {
    if (!FImpl || !FImpl->State) return;
    TState& state = *FImpl->State;
    // FImpl, and the State it holds, is destroyed only after this body ends, so the lock is
    // released while its mutex still exists.
    std::lock_guard<std::mutex> lock(state.Lock);
    const auto [first, last] = state.Index.equal_range(FImpl->Hash);
    for (auto at = first; at != last; ++at)
        if (at->second.first == this) {
            state.Index.erase(at);
            break;
        }
    state.Held -= FCost;
}

// The lock is held while Make runs: other threads asking for this place wait and share the result,
// while other places go on. Make must not ask the same place again, or it would wait for itself.
// If it throws, IsMade stays false and the next call tries again.
std::shared_ptr<void> TPictureStore::TPlace::GetResult(const std::function<std::shared_ptr<void>()>& Make) {
    std::lock_guard<std::mutex> lock(FImpl->Making);
    if (!FImpl->IsMade) {
        FImpl->Result = Make();
        FImpl->IsMade = true;
        ++PictureStoreWork().Made;
    }
    return FImpl->Result;
}

// Null when nothing has been made yet; during a making it waits for the end.
std::shared_ptr<void> TPictureStore::TPlace::MadeResult() const {
    std::lock_guard<std::mutex> lock(FImpl->Making);
    return FImpl->Result;
}

// The first result stays and a later one is dropped. A given result is not counted as made.
void TPictureStore::TPlace::Give(std::shared_ptr<void> Result) {
    std::lock_guard<std::mutex> lock(FImpl->Making);
    if (FImpl->IsMade) return;
    FImpl->Result = std::move(Result);
    FImpl->IsMade = true;
}

void TPictureKeep::Keep(const TPictureStore::THold& Place) {
    if (!Place) return;
    std::lock_guard<std::mutex> lock(FLock);
    // The set finds repeats by address. FPlaces keeps the place alive, so its address cannot pass
    // to another place meanwhile.
    if (FKept.insert(Place.get()).second) FPlaces.push_back(Place);
}

std::size_t TPictureKeep::Count() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FPlaces.size();
}
