// The most bytes a test program's heap held at once, counted by operator
// new and delete replaced here: include it from one source of a program only.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace HeldBytesDetail {
inline std::atomic<int64_t> Now{0}, Peak{0};

inline void* Held(void* P) {
    if (!P) throw std::bad_alloc();
    const int64_t now = Now += int64_t(malloc_usable_size(P));
    for (int64_t peak = Peak; now > peak && !Peak.compare_exchange_weak(peak, now);) {
    }
    return P;
}
inline void Free(void* P) {
    if (!P) return;
    Now -= int64_t(malloc_usable_size(P));
    std::free(P);
}
} // namespace HeldBytesDetail

// The peak from its making on, above what was held then.
struct TPeakHeld {
    int64_t Start = HeldBytesDetail::Peak = HeldBytesDetail::Now.load();
    int64_t Bytes() const { return HeldBytesDetail::Peak - Start; }
};

void* operator new(std::size_t N) {
    return HeldBytesDetail::Held(std::malloc(N ? N : 1));
}
void* operator new[](std::size_t N) {
    return HeldBytesDetail::Held(std::malloc(N ? N : 1));
}
void operator delete(void* P) noexcept {
    HeldBytesDetail::Free(P);
}
void operator delete[](void* P) noexcept {
    HeldBytesDetail::Free(P);
}
void operator delete(void* P, std::size_t) noexcept {
    HeldBytesDetail::Free(P);
}
void operator delete[](void* P, std::size_t) noexcept {
    HeldBytesDetail::Free(P);
}
