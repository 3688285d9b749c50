#include "pc98/memory.h"

#include <algorithm>
#include <cstring>

#include "pc98/machine.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A block given back stays unreadable while it waits as a spare, so that the sanitizer
// build still catches a use after free.
#define ZK_SPARE_HIDE(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ZK_SPARE_SHOW(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ZK_SPARE_HIDE(p, n) ((void)(p), (void)(n))
#define ZK_SPARE_SHOW(p, n) ((void)(p), (void)(n))
#endif

namespace pc98 {

void* Memory::allocate(size_t bytes, size_t overwritten) {
    if (fail_countdown != 0 && --fail_countdown == 0) return nullptr;
    const size_t taken = (bytes + PARAGRAPH - 1) / PARAGRAPH * PARAGRAPH;
    if (taken > free_bytes) return nullptr;
    // A zero-byte request still gets a block of its own, as DOS gives one.
    const size_t capacity = taken == 0 ? 1 : taken;
    // The most recently given back block of the same size, else a new one.
    auto spare = std::find_if(spare_.rbegin(), spare_.rend(),
                              [&](const Block& b) { return b.capacity == capacity; });
    if (spare != spare_.rend()) {
        live_.push_back(std::move(*spare));
        spare_.erase(std::next(spare).base());
        live_.back().taken = taken;
        ZK_SPARE_SHOW(live_.back().bytes.get(), capacity);
    } else {
        live_.push_back(Block{std::unique_ptr<uint8_t[]>(new uint8_t[capacity]), taken, capacity});
    }
    uint8_t* address = live_.back().bytes.get();
    const size_t left_alone = std::min(overwritten, bytes);
    std::memset(address + left_alone, 0, capacity - left_alone);
    free_bytes -= taken;
    ++allocations;
    return address;
}

void Memory::release(void* block) {
    if (block == nullptr) return;
    const auto it = std::find_if(live_.rbegin(), live_.rend(),
                                 [&](const Block& b) { return b.bytes.get() == block; });
    if (it == live_.rend()) return;
    free_bytes += it->taken;
    if (spare_.size() == MAX_SPARE) {
        ZK_SPARE_SHOW(spare_.front().bytes.get(), spare_.front().capacity);
        spare_.erase(spare_.begin());
    }
    ZK_SPARE_HIDE(it->bytes.get(), it->capacity);
    spare_.push_back(std::move(*it));
    live_.erase(std::next(it).base());
}

Memory::~Memory() {
    for (const Block& b : spare_) ZK_SPARE_SHOW(b.bytes.get(), b.capacity);
}

size_t Memory::taken(const void* block) const {
    for (const Block& b : live_)
        if (b.bytes.get() == block) return b.taken;
    return 0;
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
