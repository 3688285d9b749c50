// Conventional memory as DOS hands it out (INT 21h AH=48h/49h): every allocation the
// program can see fail goes through here. It has a budget of free bytes, counted in
// 16-byte paragraphs, and a test hook that fails the n-th allocation from now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace pc98 {

struct Memory {
    size_t free_bytes = 400 * 1024;
    uint64_t allocations = 0;    // successful allocations so far
    uint64_t fail_countdown = 0; // 0: off; n: the n-th allocation from now fails
    std::map<void*, size_t> blocks;

    void* allocate(size_t bytes);
    void release(void* block);
    void fail_nth(uint64_t n) { fail_countdown = n; }
    ~Memory();
};

}  // namespace pc98
