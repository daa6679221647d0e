// The store of what a document's pictures cost to make: decoded bitmaps,
// clips banded, pictures drawn at the size they are shown, each kept by the
// bytes it was made from, so that equal bytes are made once and held once,
// and all of it within one budget of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_set>
#include <vector>

// What stores made and refused on this thread, counted so that tests and
// benchmarks can hold pictures to being made once.
struct TPictureStoreWork {
    // Results made through a store's places.
    uint64_t Made = 0;
    // Places the budget refused.
    uint64_t Refused = 0;
};
TPictureStoreWork& PictureStoreWork();

// What the store keeps by: the kind of result (a code of its maker's), a
// number the bytes do not give (a size), and the bytes it is made from, in
// one or two parts.
struct TPictureKey {
    uint32_t Kind = 0;
    uint64_t Detail = 0;
    std::span<const uint8_t> First;
    std::span<const uint8_t> Second;
};

// A handle to a store: copies share it, and a place keeps what it needs of
// the store alive, so either may go first.
class TPictureStore {
public:
    // A store with no budget: results kept by their holders alone.
    static constexpr int64_t Unbounded = INT64_MAX;
    explicit TPictureStore(int64_t Budget = Unbounded);

    class TPlace;
    // A result's place: shared by all that hold the same key in the store,
    // freed with the last of them, its cost given back to the budget then.
    using THold = std::shared_ptr<TPlace>;

    // The place of Key: the one held already, or a new one when Cost fits
    // in what the budget has left; nil otherwise. Owner keeps Key's bytes
    // as long as the place lives; without one they are copied.
    THold Hold(const TPictureKey& Key, int64_t Cost, std::shared_ptr<const void> Owner = nullptr) const;
    // A place outside any store, for a result kept by its holders alone.
    static THold Own();

    int64_t Budget() const;
    // What the places held now cost.
    int64_t Held() const;
    // Pictures the budget left unshown, while their refusals are held.
    int Unshown() const;
    // A refusal of a picture: counted by Unshown while it is held.
    std::shared_ptr<void> Refusal() const;
    bool SameAs(const TPictureStore& Other) const { return FState == Other.FState; }

    struct TState;

private:
    std::shared_ptr<TState> FState;
};

class TPictureStore::TPlace {
public:
    ~TPlace();
    // The result, made by Make on the first call (a caller at the same
    // time waits for it) and kept with the place; nil when it cannot be
    // made. Every call of one place asks for the same type.
    template <class T> std::shared_ptr<T> Get(const std::function<std::shared_ptr<T>()>& Make) {
        return std::static_pointer_cast<T>(GetResult([&] { return std::shared_ptr<void>(Make()); }));
    }
    // The result when made, nil before.
    template <class T> std::shared_ptr<T> Made() const { return std::static_pointer_cast<T>(MadeResult()); }
    // Gives a result made elsewhere to a place that has none yet.
    void Give(std::shared_ptr<void> Result);
    int64_t Cost() const { return FCost; }

private:
    friend class TPictureStore;
    std::shared_ptr<void> GetResult(const std::function<std::shared_ptr<void>()>& Make);
    std::shared_ptr<void> MadeResult() const;
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    int64_t FCost = 0;
};

// Places a holder keeps as long as it lives: what it made once and draws
// again from, in the store whose budget they take.
class TPictureKeep {
public:
    explicit TPictureKeep(TPictureStore Store = TPictureStore()) : FStore(std::move(Store)) {}
    const TPictureStore& Store() const { return FStore; }
    // Keeps Place (once however often it is given).
    void Keep(const TPictureStore::THold& Place);
    std::size_t Count() const;

private:
    TPictureStore FStore;
    mutable std::mutex FLock;
    std::vector<TPictureStore::THold> FPlaces;
    std::unordered_set<const TPictureStore::TPlace*> FKept;
};
