// The names of a slot's two files, as the command line, the history, the check for other
// writers and the hosts' report read them.
#include "save/slot_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SlotFile, NamesOfTheSlotFilesAndTheirBackupsInAnyCase) {
    const struct {
        std::string name;
        int slot;
        bool backup;
    } cases[] = {
        {"SAVE0.ZKN", 0, false},
        {"SAVE9.ZKN", 9, false},
        {"save9.zkn", 9, false},              // DOS and Windows find it under either case
        {"Save3.zKn", 3, false},
        {"SAVE1.old", 1, true},               // the backup as the game names it
        {"SAVE1.OLD", 1, true},
        {"save0.Old", 0, true},
        {"SAVE10.ZKN", -1, false},
        {"SAVEA.ZKN", -1, false},
        {"SAVE1.ZK", -1, false},
        {"SAVE1.ZKNX", -1, false},
        {"SAVE1ZKN", -1, false},
        {"SAVE1_ZKN", -1, false},
        {"SAVE1.BAK", -1, false},
        {"SAVE1.ZKN ", -1, false},
        {" SAVE1.ZKN", -1, false},
        {"SAVE.ZKN", -1, false},
        {"SAVE-.ZKN", -1, false},
        {"SAVE\xB3.ZKN", -1, false},          // a Shift-JIS katakana, no digit
        {"games/SAVE1.ZKN", -1, false},       // a path is no name
        {"a/SAVE1.ZKN", -1, false},
        {"GAMES\\SAVE1.OLD", -1, false},
        {"SAVE1-20261220-091803.123456.ZKN", -1, false},   // a version in the history
        {"", -1, false},
    };
    for (const auto& c : cases) {
        const SlotFileName of = slot_file_of(c.name);
        EXPECT_EQ(of.slot, c.slot) << c.name;
        EXPECT_EQ(of.backup, c.backup) << c.name;
    }
}

}  // namespace
