// The save image's fields as the command-line verbs name and show them, made from the
// table of the record's fields (save/fields.h).
//
// Keys: weapons.N.power, .ammo, .consumption, .name, .suffix (N 1-9), items.K (0-15),
// expansions.K (0-3), and items and expansions as a whole (their value `all` is what
// the editor's switches write). Values are checked before anything changes: a number
// must be a decimal in its range (16-bit signed for the weapon values, 0-255 for a
// byte); a name or suffix must have a Shift-JIS form that fits its field with the NUL,
// is padded with blanks as the game stores it, and is only given to an entry that holds
// a weapon (names never create or remove one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "save/fields.h"
#include "save/save.h"

namespace host {

// A field as a key names it: a row of the table that is no area of bytes, and its entry
// (0-8 for weapons.1-9) or index.
struct Key {
    const SaveField* field;
    int index = 0;
};

std::optional<Key> parse_key(const std::string& text);
std::string key_name(const Key& key);   // as parse_key takes it
// The name of entry or index `i` of a row, "weapons.2.rest" or "head" for an area.
std::string field_key(const SaveField& field, int i);
// What help lists of the keys: a line a kind of value, each key with the range of its N
// or K, beside what it takes.
std::string keys_help();
// The value as get prints it: a number, a name without its padding, or a whole list
// of byte values separated by blanks.
std::string get_value(const SaveImage& image, const Key& key);
// Changes `image`; returns why the value is refused (one line naming the key), or ""
// when it was set.
std::string set_value(SaveImage& image, const Key& key, const std::string& value);

// The Shift-JIS text of a field up to its NUL (the whole field when it has none), as
// UTF-8; bytes that do not decode become U+FFFD.
std::string field_text(const uint8_t* field, size_t size);
// The same without the blanks the game pads a name with.
std::string name_text(const uint8_t* field, size_t size);

int weapon_count(const SaveImage& image);
// "3 weapons: NAME, NAME, NAME, ..." (the first three names, printable).
std::string weapons_summary(const SaveImage& image);

// Whether an `all` row's bytes are what its switch writes.
bool all_set(const SaveImage& image, const SaveField& whole);
bool items_all_set(const SaveImage& image);
bool expansions_all_set(const SaveImage& image);

// One difference between two images, in image order. A field the editor interprets
// has its key as set takes it ("weapons.1.power", "items.3") and both values as get
// shows them (names quoted). Bytes it does not interpret are a run of differing bytes
// inside one area ("head", "weapons.1.rest", "gap", "tail", or a name's bytes past its
// text, under the name's key), with its offset in the image and both sides in hex.
struct FieldChange {
    std::string key;
    std::string before, after;
    bool raw = false;
    size_t offset = 0, count = 0;   // raw: the run
};
std::vector<FieldChange> field_changes(const SaveImage& before, const SaveImage& after);

// What differs between two images, a line a field ("weapons.1.power: 120 -> 150"),
// bytes the editor does not interpret as a count per area ("tail: 3 bytes").
std::vector<std::string> describe_changes(const SaveImage& before, const SaveImage& after);
// The keys that differ in image order, then the areas of bytes the editor does not
// interpret that differ, each once.
std::vector<std::string> changed_keys(const SaveImage& before, const SaveImage& after);

}  // namespace host
