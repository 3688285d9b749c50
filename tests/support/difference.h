// Where two values that a test compares whole first differ, "" when they are equal, so
// that EXPECT_EQ(..._difference(got, want), "") names the place of a failure instead of
// "false" or a dump of megabytes: bytes by offset (and sizes), graphics planes by plane,
// byte column and row of the 80-byte rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace test {

inline std::string byte_difference(const uint8_t* got, size_t got_size, const uint8_t* want, size_t want_size) {
    std::ostringstream s;
    for (size_t i = 0; i < got_size && i < want_size; ++i)
        if (got[i] != want[i]) {
            s << "byte " << i << ": got 0x" << std::hex << int(got[i]) << ", want 0x" << int(want[i]);
            return s.str();
        }
    if (got_size != want_size) s << got_size << " bytes, want " << want_size;
    return s.str();
}

inline std::string byte_difference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    return byte_difference(got.data(), got.size(), want.data(), want.size());
}

template <size_t N>
std::string byte_difference(const std::array<uint8_t, N>& got, const std::array<uint8_t, N>& want) {
    return byte_difference(got.data(), N, want.data(), N);
}

template <size_t N, size_t K>
std::string plane_difference(const std::array<std::array<uint8_t, N>, K>& got,
                             const std::array<std::array<uint8_t, N>, K>& want) {
    for (size_t k = 0; k < K; ++k)
        for (size_t i = 0; i < N; ++i)
            if (got[k][i] != want[k][i]) {
                std::ostringstream s;
                s << "plane " << k << " byte column " << i % 80 << " row " << i / 80 << ": got "
                  << int(got[k][i]) << ", want " << int(want[k][i]);
                return s.str();
            }
    return "";
}

}  // namespace test
