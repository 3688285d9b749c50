#include "pc98/memory.h"

#include <algorithm>
#include <cstring>

#include "pc98/machine.h"

namespace pc98 {

void* Memory::allocate(size_t bytes, size_t overwritten) {
    if (fail_countdown != 0 && --fail_countdown == 0) return nullptr;
    const size_t taken = (bytes + PARAGRAPH - 1) / PARAGRAPH * PARAGRAPH;
    if (taken > free_bytes) return nullptr;
    // A zero-byte request still gets a block of its own, as DOS gives one.
    std::unique_ptr<uint8_t[]> block(new uint8_t[taken == 0 ? 1 : taken]);
    const size_t left_alone = std::min(overwritten, bytes);
    std::memset(block.get() + left_alone, 0, (taken == 0 ? 1 : taken) - left_alone);
    void* address = block.get();
    blocks.emplace(address, std::make_pair(std::move(block), taken));
    free_bytes -= taken;
    ++allocations;
    return address;
}

void Memory::release(void* block) {
    const auto it = blocks.find(block);
    if (it == blocks.end()) return;
    free_bytes += it->second.second;
    blocks.erase(it);
}

// INT 21h AH=48h
void* dos_alloc(size_t bytes, size_t overwritten) {
    Machine& m = machine();
    m.enter();
    return m.memory.allocate(bytes, overwritten);
}

// INT 21h AH=49h
void dos_free(void* block) {
    Machine& m = machine();
    m.enter();
    m.memory.release(block);
}

}  // namespace pc98
