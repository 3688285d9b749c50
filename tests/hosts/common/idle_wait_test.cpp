#include "hosts/common/idle_wait.h"

#include <gtest/gtest.h>

#include "hosts/headless/headless.h"

namespace {

using pc98::IdleHint;

TEST(IdleSleep, UntilTheNamedTickUntilInputOrAFewTicksWithoutAWord) {
    struct Case {
        IdleHint hint;
        uint64_t now_ms;
        int expected;
    };
    const Case cases[] = {
        {{IdleHint::no_tick, 0}, 1234, host::SLEEP_UNTIL_INPUT},
        {{IdleHint::at_tick, 12}, 100, 0},    // tick 12 fell due at 100 ms: at once
        {{IdleHint::at_tick, 3}, 100, 0},     // long past
        {{IdleHint::at_tick, 13}, 100, 9},    // tick 13 falls due at 109 ms
        {{IdleHint::at_tick, 62}, 100, 417},  // fifty ticks on: 517 ms
        {{IdleHint::none_given, 0}, 100, static_cast<int>(host::ms_to_tick(100, host::IDLE_FALLBACK_TICKS))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::idle_sleep_ms(c.hint, c.now_ms), c.expected) << c.hint.kind << " " << c.hint.tick;
    EXPECT_EQ(host::ms_to_tick(100, host::IDLE_FALLBACK_TICKS), 34u);   // 134 ms: tick 16
}

}  // namespace
