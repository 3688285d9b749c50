// The window manager's byte copies for row widths known only at run time: a row is moved
// in fixed-size blocks, each one register move, the last block laid over the end of the
// row so that no byte loop is needed for a tail. Rows of save-unders and planes never
// overlap each other.
#pragma once

#include <cstdint>

// The functions whose loops run these copies are built twice, for AVX2 (a 32-byte block
// in one register) and for any x86-64 (two 16-byte halves), and the processor picks one
// when the program is loaded. (GCC only: clang refuses clones of a function declared
// and used before its definition.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define WM_COPY_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define WM_COPY_CLONES
#endif

namespace wm_copy {

// B bytes from `from` to `to`, unaligned.
template <int B>
[[gnu::always_inline]] inline void move(uint8_t* to, const uint8_t* from) {
    typedef uint8_t Bytes __attribute__((vector_size(B), aligned(1)));
    *reinterpret_cast<Bytes*>(to) = *reinterpret_cast<const Bytes*>(from);
}

template <int B>
[[gnu::always_inline]] inline void copy_blocks(uint8_t* to, const uint8_t* from, int n) {
    for (int j = 0; j + B < n; j += B) move<B>(to + j, from + j);
    move<B>(to + n - B, from + n - B);
}

// n bytes from `from` to `to` (n >= 0).
[[gnu::always_inline]] inline void copy_row(uint8_t* to, const uint8_t* from, int n) {
    if (n >= 32) return copy_blocks<32>(to, from, n);
    if (n >= 16) return copy_blocks<16>(to, from, n);
    if (n >= 8) return copy_blocks<8>(to, from, n);
    if (n >= 4) return copy_blocks<4>(to, from, n);
    for (int j = 0; j < n; ++j) to[j] = from[j];
}

// The three-way rotation over n >= B bytes: q gets w's bytes, w gets i's, i gets q's
// former ones.
template <int B>
[[gnu::always_inline]] inline void rotate_blocks(uint8_t* q, uint8_t* w, uint8_t* i, int n) {
    // The last B bytes are read first and written last, so that a tail shorter than a
    // block needs no byte loop: the bytes it shares with the last whole block get the
    // same values twice.
    alignas(B) uint8_t tq[B], tw[B], ti[B], t[B];
    move<B>(tq, q + n - B);
    move<B>(tw, w + n - B);
    move<B>(ti, i + n - B);
    for (int j = 0; j + B <= n; j += B) {
        move<B>(t, q + j);
        move<B>(q + j, w + j);
        move<B>(w + j, i + j);
        move<B>(i + j, t);
    }
    move<B>(q + n - B, tw);
    move<B>(w + n - B, ti);
    move<B>(i + n - B, tq);
}

[[gnu::always_inline]] inline void rotate_row(uint8_t* q, uint8_t* w, uint8_t* i, int n) {
    if (n >= 32) return rotate_blocks<32>(q, w, i, n);
    if (n >= 16) return rotate_blocks<16>(q, w, i, n);
    if (n >= 8) return rotate_blocks<8>(q, w, i, n);
    if (n >= 4) return rotate_blocks<4>(q, w, i, n);
    for (int j = 0; j < n; ++j) {
        const uint8_t t = q[j];
        q[j] = w[j];
        w[j] = i[j];
        i[j] = t;
    }
}

}  // namespace wm_copy
