// The table of keys in docs/manual.md against the window host's mapping, both ways:
// every keyboard row of the table is what map_key does, and every entry of KEY_MAP is in
// the table under its own names.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "hosts/common/keymap.h"

namespace {

using host::KEY_MAP;
using host::KEY_MAP_SIZE;
using host::KeyAction;
using host::KeyName;
using host::KeyModifiers;
using host::map_key;

const std::string ELLIPSIS = "\xE2\x80\xA6";   // "…" between the ends of a range

// Cuts text at each occurrence of by and keeps empty parts, so "| F1 | X |" cut at "|" gives "", "
// F1 ", " X ", "". by must not be empty, or the search would never advance.
std::vector<std::string> split(const std::string& text, const std::string& by) {
    std::vector<std::string> parts;
    size_t start = 0, at;
    while ((at = text.find(by, start)) != std::string::npos) {
        parts.push_back(text.substr(start, at - start));
        start = at + by.size();
    }
    // The rest is added even when empty, so there is at least one part, and text without the
    // separator comes back whole.
    parts.push_back(text.substr(start));
    return parts;
}

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    // A cell of nothing but spaces has no first character to start from; substr would throw on
    // npos, so it is answered separately.
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The rows of the table under the heading "## Keys": (host key, PC-98 key).
std::vector<std::pair<std::string, std::string>> manual_key_rows() {
    // A file that does not open fails the expectation, then the loop reads nothing and the rows
    // come back empty. ASSERT cannot be used here because it needs a function returning void.
    std::ifstream in(ZK_MANUAL);
    EXPECT_TRUE(in) << ZK_MANUAL " not found";
    std::vector<std::pair<std::string, std::string>> rows;
    std::string line;
    bool in_section = false;
    while (std::getline(in, line)) {
        // Each second-level heading switches the section on or off, so tables under later headings
        // are left out. A "### " line does not match and leaves the section as it is.
        if (line.rfind("## ", 0) == 0) in_section = line == "## Keys";
        if (!in_section || line.rfind("| ", 0) != 0) continue;
        const auto cells = split(line, "|");   // "", host, pc98, role, ""
        // Two closed cells make four parts, counting the empty ones outside the outer bars; fewer
        // means there is no complete pair to read.
        if (cells.size() < 4) continue;
        const std::string h = trim(cells[1]), p = trim(cells[2]);
        if (h == "Host key" || h.find("---") != std::string::npos) continue;
        rows.emplace_back(h, p);
    }
    return rows;
}

// "F1 … F10" is F1, F2, ... F10 and "Ctrl+A … Ctrl+Z" is Ctrl+A ... Ctrl+Z; anything
// else is itself.
std::vector<std::string> expand_range(const std::string& text) {
    const auto ends = split(text, " " + ELLIPSIS + " ");
    if (ends.size() != 2) return {text};
    const std::string& first = ends[0];
    const std::string& last = ends[1];
    // Index where the trailing number starts. For "F1" it is 1, leaving the stem "F"; for "Ctrl+A"
    // it equals the length, which selects the letter branch.
    size_t digits = first.find_last_not_of("0123456789") + 1;
    std::vector<std::string> out;
    if (digits < first.size()) {
        const std::string stem = first.substr(0, digits);
        // The last end is cut at the offset found in the first, so both must have stems of equal
        // length: "F10" cut at 1 gives 10.
        const int from = std::stoi(first.substr(digits)), to = std::stoi(last.substr(digits));
        for (int n = from; n <= to; ++n) out.push_back(stem + std::to_string(n));
    } else {
        const std::string stem = first.substr(0, first.size() - 1);
        for (char c = first.back(); c <= last.back(); ++c) out.push_back(stem + c);
    }
    return out;
}

// A row's cells as pairs of single keys: "Up, Down, Left, Right" beside "↑ ↓ ← →" pair up
// one by one; "Return, Enter (keypad)" beside "RETURN" both stand for RETURN.
std::vector<std::pair<std::string, std::string>> key_pairs(const std::string& h, const std::string& p) {
    std::vector<std::string> hosts;
    for (const auto& part : split(h, ", "))
        for (const auto& key : expand_range(part)) hosts.push_back(key);
    std::vector<std::string> pc98s = expand_range(p);
    // One PC-98 text beside several host keys is either a list separated by spaces or a single
    // shared key. Four arrows beside four hosts match in number and pair up; "RETURN" beside two
    // hosts does not, so it is repeated for both.
    if (pc98s.size() == 1 && hosts.size() > 1) {
        auto spaced = split(p, " ");
        pc98s = spaced.size() == hosts.size() ? spaced : std::vector<std::string>(hosts.size(), p);
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    EXPECT_EQ(hosts.size(), pc98s.size()) << "manual row '" << h << "' | '" << p << "'";
    // Stops at the shorter list, so a row whose counts differ is reported above without reading
    // past an end.
    for (size_t i = 0; i < hosts.size() && i < pc98s.size(); ++i) pairs.emplace_back(hosts[i], pc98s[i]);
    return pairs;
}

// These rows describe input that does not come through map_key as a key, so both tests pass over
// them.
bool is_mouse_or_text_row(const std::string& h) {
    return h.find("mouse button") != std::string::npos || h.find("character key") != std::string::npos;
}

TEST(ManualKeys, EveryTableRowIsTheHostsMapping) {
    const auto rows = manual_key_rows();
    ASSERT_FALSE(rows.empty()) << "no key table under '## Keys' in " ZK_MANUAL;
    for (const auto& [h, p] : rows) {
        if (is_mouse_or_text_row(h)) continue;
        for (const auto& [host_key, pc98_key] : key_pairs(h, p)) {
            // F12 and the full-screen keys give an action and no PC-98 key, so they are checked by
            // kind and skip the KEY_MAP search.
            if (host_key == "F12") {
                EXPECT_EQ(map_key(KeyName::f12, {}).kind, KeyAction::screenshot);
                continue;
            }
            if (host_key == "F11" || host_key == "Alt+Return") {
                EXPECT_EQ(host_key == "F11" ? map_key(KeyName::f11, {}).kind
                                            : map_key(KeyName::return_, KeyModifiers{false, false, true, false}).kind,
                          KeyAction::fullscreen)
                    << host_key;
                continue;
            }
            // "Ctrl+" and one letter make six characters; a longer name goes on to the KEY_MAP
            // search.
            if (host_key.rfind("Ctrl+", 0) == 0 && host_key.size() == 6) {
                const char letter = host_key.back();
                // Relies on KeyName listing the letters consecutively: 'C' - 'A' is 2, two places
                // after KeyName::a.
                const KeyAction a = map_key(static_cast<KeyName>(static_cast<int>(KeyName::a) + (letter - 'A')),
                                            KeyModifiers{false, true, false, false});
                EXPECT_EQ(a.kind, KeyAction::ctrl) << host_key;
                EXPECT_EQ(a.letter, letter) << host_key;
                EXPECT_EQ(pc98_key, "CTRL+" + std::string(1, letter)) << host_key;
                continue;
            }
            const host::KeyMapEntry* entry = nullptr;
            for (size_t i = 0; i < KEY_MAP_SIZE; ++i)
                if (host_key == KEY_MAP[i].host_name) entry = &KEY_MAP[i];
            // Must stop the test, since the lines below read through entry.
            ASSERT_NE(entry, nullptr) << "the manual lists host key '" << host_key << "', which the host does not map";
            EXPECT_EQ(pc98_key, entry->pc98_name) << host_key;
            // The entry says whether its key is pressed with Shift, so shifted entries are tried
            // with the modifier they need.
            const KeyAction a = map_key(entry->host_key, KeyModifiers{entry->shift, false, false, false});
            EXPECT_EQ(a.kind, KeyAction::key) << host_key;
            EXPECT_EQ(a.host_key, entry->key) << host_key;
        }
    }
}

TEST(ManualKeys, EveryMappedKeyIsInTheTable) {
    // Holds single-key pairs with ranges already expanded, so a key inside "F1 … F10" is found by
    // its own name.
    std::set<std::pair<std::string, std::string>> listed;
    for (const auto& [h, p] : manual_key_rows())
        if (!is_mouse_or_text_row(h))
            for (const auto& pair : key_pairs(h, p)) listed.insert(pair);
    for (size_t i = 0; i < KEY_MAP_SIZE; ++i)
        EXPECT_TRUE(listed.count({KEY_MAP[i].host_name, KEY_MAP[i].pc98_name}))
            << "the host maps " << KEY_MAP[i].host_name << " to " << KEY_MAP[i].pc98_name
            << ", which the manual's key table does not list";
    // These keys have no entry in the loop above, so they are looked up by hand; the bytes are a
    // dash in UTF-8, standing in the PC-98 column.
    EXPECT_TRUE(listed.count({"F12", "\xE2\x80\x94"})) << "the manual does not list F12's screenshot";
    EXPECT_TRUE(listed.count({"F11", "\xE2\x80\x94"}) && listed.count({"Alt+Return", "\xE2\x80\x94"}))
        << "the manual does not list F11 and Alt+Return for full screen";
    EXPECT_TRUE(listed.count({"Ctrl+A", "CTRL+A"}) && listed.count({"Ctrl+Z", "CTRL+Z"}))
        << "the manual does not list Ctrl+A ... Ctrl+Z";
}

}  // namespace
