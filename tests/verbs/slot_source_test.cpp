// The operands copy and diff take as a slot's image: a slot of the verb's place, a slot
// file of another place (a folder's, an image's, a folder's inside an image), each with
// an optional @VERSION, and what names no slot.
#include "verbs/slot_source.h"

#include <gtest/gtest.h>

namespace {

TEST(SlotSource, OperandsNameASlotItsPlaceAndItsVersion) {
    struct Case {
        const char* text;
        bool names_a_slot;
        std::optional<std::string> place;
        int slot;
        std::string version;
    };
    const Case cases[] = {
        {"3", true, std::nullopt, 3, ""},
        {"save3.zkn", true, std::nullopt, 3, ""},
        {"1@20261220-1005", true, std::nullopt, 1, "20261220-1005"},
        {"1@2", true, std::nullopt, 1, "2"},
        {"~/a/SAVE1.ZKN", true, "~/a/SAVE1.ZKN", 1, ""},
        {"./save4.zkn@2026", true, "./save4.zkn", 4, "2026"},
        {"me@host/SAVE1.ZKN", true, "me@host/SAVE1.ZKN", 1, ""},   // an '@' no stamp follows
        {"game.hdi::SAVE2.ZKN", true, "game.hdi", 2, ""},
        {"game.hdi::/SAVE2.ZKN", true, "game.hdi::/", 2, ""},
        {"game.hdi::GAMES\\ZK\\SAVE2.ZKN@2026", true, "game.hdi::GAMES\\ZK", 2, "2026"},
        {"game.hdi::/games/zk/save2.zkn", true, "game.hdi::/games/zk", 2, ""},
        {"game.hdi::GAME", false},
        {"saves", false},
        {"a/notes.txt", false},
        {"1@2026-", false},
        {"1@", false},
        {"10", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<host::SlotSource> s = host::parse_slot_source(c.text);
        ASSERT_EQ(s.has_value(), c.names_a_slot);
        if (!s) continue;
        EXPECT_EQ(s->place, c.place);
        EXPECT_EQ(s->slot, c.slot);
        EXPECT_EQ(s->version, c.version);
    }
}

}  // namespace
