// Conventional memory as DOS hands it out (INT 21h AH=48h allocate, AH=49h free): every
// allocation the program can see fail goes through here. It has a budget of free bytes,
// taken in whole 16-byte paragraphs, and a test hook that fails the n-th allocation from
// now. Blocks come zero-filled; whatever is still allocated goes with the machine.
// A caller that writes the first bytes of a block before anything reads them may say so,
// and those bytes skip the zero-fill: what a program can read is the same either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace pc98 {

constexpr size_t PARAGRAPH = 16;

struct Memory {
    size_t free_bytes = 400 * 1024;   // a whole number of paragraphs
    uint64_t allocations = 0;         // successful allocations so far
    uint64_t fail_countdown = 0;      // 0: off; n: the n-th allocation from now fails
    std::map<void*, std::pair<std::unique_ptr<uint8_t[]>, size_t>> blocks;  // block, bytes taken

    // nullptr when the budget cannot hold the block or the hook makes this one fail.
    // The first `overwritten` bytes are left as the host hands them out.
    void* allocate(size_t bytes, size_t overwritten = 0);
    // Gives the block's paragraphs back; nullptr and unknown blocks do nothing.
    void release(void* block);
    void fail_nth(uint64_t n) { fail_countdown = n; }
};

}  // namespace pc98
