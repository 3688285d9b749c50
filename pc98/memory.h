// Conventional memory as DOS hands it out (INT 21h AH=48h allocate, AH=49h free): every
// allocation the program can see fail goes through here. It has a budget of free bytes,
// taken in whole 16-byte paragraphs, and a test hook that fails the n-th allocation from
// now. Blocks come zero-filled; whatever is still allocated goes with the machine.
// A caller that writes the first bytes of a block before anything reads them may say so,
// and those bytes skip the zero-fill: what a program can read is the same either way.
// The host memory of a block given back is kept for the next block of the same size, so
// that a block allocated and freed on every call (a window operation's work blocks)
// costs no host allocation; the budget counts only blocks the program holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pc98 {

constexpr size_t PARAGRAPH = 16;

struct Memory {
    size_t free_bytes = 400 * 1024;   // a whole number of paragraphs
    uint64_t allocations = 0;         // successful allocations so far
    uint64_t fail_countdown = 0;      // 0: off; n: the n-th allocation from now fails

    // nullptr when the budget cannot hold the block or the hook makes this one fail.
    // The first `overwritten` bytes are left as the host hands them out.
    void* allocate(size_t bytes, size_t overwritten = 0);
    // Gives the block's paragraphs back; nullptr and unknown blocks do nothing.
    void release(void* block);
    void fail_nth(uint64_t n) { fail_countdown = n; }
    ~Memory();

    size_t block_count() const { return live_.size(); }   // blocks the program holds
    size_t taken(const void* block) const;   // a held block's bytes taken; 0: not one

private:
    struct Block {
        std::unique_ptr<uint8_t[]> bytes;
        size_t taken;      // paragraphs taken from the budget, in bytes
        size_t capacity;   // host bytes behind it (at least 1: a zero-byte block has its own)
    };
    std::vector<Block> live_;    // in the order allocated; frees mostly come from the end
    std::vector<Block> spare_;   // given back, most recent last, at most MAX_SPARE
    static constexpr size_t MAX_SPARE = 32;
};

}  // namespace pc98
