// The store of pictures' costly results: places of equal bytes are one and
// made once, the budget refuses what has no room and takes it back from a
// place its last holder lets go, and refusals are counted while held.
#include <gtest/gtest.h>

#include <string>

#include "platform/canvas/PictureStore.h"

namespace {

std::span<const uint8_t> Bytes(const std::string& S) {
    return {reinterpret_cast<const uint8_t*>(S.data()), S.size()};
}

TEST(PictureStoreTest, EqualBytesShareOnePlaceMadeOnceWithinTheBudget) {
    const TPictureStore store(100);
    std::string a = "a picture's bytes", b = "a picture's bytes", other = "another picture";
    TPictureStore::THold first = store.Hold({1, 0, Bytes(a), {}}, 60);
    ASSERT_TRUE(first);
    int made = 0;
    auto make = [&made] {
        ++made;
        return std::make_shared<int>(made);
    };
    EXPECT_EQ(*first->Get<int>(make), 1);
    // Equal bytes elsewhere find the place made; a key of another kind,
    // detail or split is another place, which has no room left.
    TPictureStore::THold same = store.Hold({1, 0, Bytes(b), {}}, 60);
    EXPECT_EQ(same, first);
    EXPECT_EQ(*same->Get<int>(make), 1);
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(store.Hold({2, 0, Bytes(a), {}}, 60));
    EXPECT_FALSE(store.Hold({1, 7, Bytes(a), {}}, 60));
    EXPECT_FALSE(store.Hold({1, 0, Bytes(a).first(2), Bytes(a).subspan(2)}, 60));
    TPictureStore::THold small = store.Hold({1, 0, Bytes(other), {}}, 40);
    ASSERT_TRUE(small);
    EXPECT_EQ(store.Held(), 100);
    // The key is the store's own: the bytes it came from may change.
    a[0] = 'A';
    b[0] = 'B';
    EXPECT_EQ(store.Hold({1, 0, Bytes(std::string("a picture's bytes")), {}}, 60), first);
    // Let go by its last holder, a place gives its room back.
    first.reset();
    EXPECT_EQ(store.Held(), 100);
    same.reset();
    EXPECT_EQ(store.Held(), 40);
    EXPECT_TRUE(store.Hold({3, 0, Bytes(other), {}}, 60));
    // Places outlive their store's handle.
    {
        const TPictureStore gone(10);
        small = gone.Hold({1, 0, Bytes(other), {}}, 10);
    }
    EXPECT_EQ(*small->Get<int>(make), 2);
}

TEST(PictureStoreTest, RefusalsAreCountedWhileHeld) {
    const TPictureStore store(10);
    std::shared_ptr<void> one = store.Refusal();
    {
        std::shared_ptr<void> two = store.Refusal();
        EXPECT_EQ(store.Unshown(), 2);
    }
    EXPECT_EQ(store.Unshown(), 1);
    one.reset();
    EXPECT_EQ(store.Unshown(), 0);
}

} // namespace
