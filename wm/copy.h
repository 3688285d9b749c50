// The window manager's byte copies for row widths known only at run time: a row is moved
// in blocks of the largest of 32, 16, 8 and 4 bytes that fits it, each one register move,
// and what remains by one block laid over the end of the row (the smallest that holds
// it), so that no byte loop is needed for a tail; rows under 4 bytes go byte by byte.
// The block sizes are chosen once for all the rows of a call. Rows of save-unders and
// planes never overlap each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The functions whose loops run these copies are built twice, for AVX2 (a 32-byte block
// in one register) and for any x86-64 (two 16-byte halves), and the processor picks one
// when the program is loaded. (GCC only: clang refuses clones of a function declared
// and used before its definition. ELF only: the pick is an indirect function, which
// Windows programs do not have; there the copies are built for any x86-64.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__)
#define WM_COPY_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define WM_COPY_CLONES
#endif

namespace wm_copy {

template <int B>
struct Block {
    typedef uint8_t Bytes __attribute__((vector_size(B), aligned(1)));
    Bytes bytes;
};

// B bytes at `from`, unaligned, and back to memory.
template <int B>
[[gnu::always_inline]] inline Block<B> load(const uint8_t* from) {
    return Block<B>{*reinterpret_cast<const typename Block<B>::Bytes*>(from)};
}
template <int B>
[[gnu::always_inline]] inline void store(uint8_t* to, Block<B> b) {
    *reinterpret_cast<typename Block<B>::Bytes*>(to) = b.bytes;
}

// The kernels for one row of n bytes: whole blocks of B bytes, then a tail block of T
// bytes (T <= B) ending at n, or none (T 0). B 1 is a row under 4 bytes, byte by byte.
template <int B, int T>
[[gnu::always_inline]] inline void copy_row(uint8_t* to, const uint8_t* from, int n) {
    if constexpr (B == 1) {
        for (int j = 0; j < n; ++j) to[j] = from[j];
    } else {
        for (int j = 0; j + B <= n; j += B) store<B>(to + j, load<B>(from + j));
        if constexpr (T != 0) store<T>(to + n - T, load<T>(from + n - T));
    }
}

// The three-way rotation: q gets w's bytes, w gets i's, i gets q's former ones. Every
// block is read from all three rows before any is written. The first block (a row holds
// one at least) and the tail are read first and written last, each place's two one after
// the other: a row of under two blocks, the usual one, goes without a loop, and the bytes
// the tail shares with the last whole block get the same values twice.
template <int B, int T>
[[gnu::always_inline]] inline void rotate_row(uint8_t* q, uint8_t* w, uint8_t* i, int n) {
    if constexpr (B == 1) {
        for (int j = 0; j < n; ++j) {
            const uint8_t t = q[j];
            q[j] = w[j];
            w[j] = i[j];
            i[j] = t;
        }
    } else {
        const Block<B> fq = load<B>(q), fw = load<B>(w), fi = load<B>(i);
        constexpr int TB = T == 0 ? B : T;   // without a tail the three are not used
        Block<TB> tq{}, tw{}, ti{};
        if constexpr (T != 0) {
            tq = load<T>(q + n - T);
            tw = load<T>(w + n - T);
            ti = load<T>(i + n - T);
        }
        for (int j = B; j + B <= n; j += B) {
            const Block<B> bq = load<B>(q + j), bw = load<B>(w + j), bi = load<B>(i + j);
            store<B>(q + j, bw);
            store<B>(w + j, bi);
            store<B>(i + j, bq);
        }
        store<B>(q, fw);
        if constexpr (T != 0) store<T>(q + n - T, tw);
        store<B>(w, fi);
        if constexpr (T != 0) store<T>(w + n - T, ti);
        store<B>(i, fq);
        if constexpr (T != 0) store<T>(i + n - T, tq);
    }
}

// Calls f(B, T) for rows of n bytes, the two as compile-time constants: B the largest of
// 32, 16, 8 and 4 not above n (1 under 4 bytes), T the smallest of 4, 8, 16 and 32 that
// holds the bytes after the last whole block (0 when there are none).
template <typename F>
[[gnu::always_inline]] inline void with_blocks(int n, F f) {
    using std::integral_constant;
    const auto tail = [&](auto b) __attribute__((always_inline)) {
        constexpr int B = decltype(b)::value;
        const int r = n % B;
        if (r == 0) return f(b, integral_constant<int, 0>{});
        if constexpr (B >= 4) if (r <= 4) return f(b, integral_constant<int, 4>{});
        if constexpr (B >= 8) if (r <= 8) return f(b, integral_constant<int, 8>{});
        if constexpr (B >= 16) if (r <= 16) return f(b, integral_constant<int, 16>{});
        if constexpr (B >= 32) f(b, integral_constant<int, 32>{});
    };
    if (n >= 32) return tail(integral_constant<int, 32>{});
    if (n >= 16) return tail(integral_constant<int, 16>{});
    if (n >= 8) return tail(integral_constant<int, 8>{});
    if (n >= 4) return tail(integral_constant<int, 4>{});
    f(integral_constant<int, 1>{}, integral_constant<int, 0>{});
}

// `rows` rows of n >= 0 bytes, from rows `from_step` apart to rows `to_step` apart.
[[gnu::always_inline]] inline void copy_rows(uint8_t* to, ptrdiff_t to_step, const uint8_t* from,
                                             ptrdiff_t from_step, int rows, int n) {
    with_blocks(n, [&](auto b, auto t) __attribute__((always_inline)) {
        for (int r = 0; r < rows; ++r, to += to_step, from += from_step)
            copy_row<decltype(b)::value, decltype(t)::value>(to, from, n);
    });
}

// The rotation over `rows` rows of n >= 0 bytes, each of the three its own step apart.
[[gnu::always_inline]] inline void rotate_rows(uint8_t* q, ptrdiff_t q_step, uint8_t* w,
                                               ptrdiff_t w_step, uint8_t* i, ptrdiff_t i_step,
                                               int rows, int n) {
    with_blocks(n, [&](auto b, auto t) __attribute__((always_inline)) {
        for (int r = 0; r < rows; ++r, q += q_step, w += w_step, i += i_step)
            rotate_row<decltype(b)::value, decltype(t)::value>(q, w, i, n);
    });
}

}  // namespace wm_copy
