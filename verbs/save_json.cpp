#include "verbs/save_json.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "save/fields.h"
#include "verbs/save_fields.h"

namespace host {

namespace {

using json = nlohmann::ordered_json;

std::string hex(const uint8_t* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A refusal of the document, caught by apply_json.
struct Refused {
    std::string why;
};

[[noreturn]] void refuse(const std::string& member, const std::string& why) {
    throw Refused{"JSON " + member + ": " + why};
}

// The members of `object` must all be among `known`.
void only_known(const json& object, const std::string& where, const std::vector<std::string>& known) {
    for (const auto& [name, value] : object.items())
        if (std::find(known.begin(), known.end(), name) == known.end())
            refuse(where + name, "not a member of a save document");
}

void read_hex(const json& object, const std::string& member, const std::string& where, uint8_t* field,
              size_t size) {
    if (!object.contains(member)) return;
    const json& value = object[member];
    const std::string path = where + member;
    if (!value.is_string()) refuse(path, "must be a string of hex digits");
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() != 2 * size)
        refuse(path, std::to_string(text.size()) + " hex digits; the field takes " + std::to_string(2 * size) +
                         " (" + std::to_string(size) + " bytes)");
    for (size_t i = 0; i < size; ++i) {
        const int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) refuse(path, "holds a character that is not a hex digit");
        field[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
}

// A whole number of the document as decimal text, however large, for set_value to check.
std::string integer_text(const json& value) {
    return value.is_number_unsigned() ? std::to_string(value.get<uint64_t>()) : std::to_string(value.get<int64_t>());
}

// A value given as set would take it, with the member's name in the message.
void set_member(SaveImage& image, const Key& key, const std::string& value) {
    if (const std::string why = set_value(image, key, value); !why.empty()) throw Refused{"JSON " + why};
}

void read_number(SaveImage& image, const json& object, const std::string& member, const Key& key) {
    if (!object.contains(member)) return;
    const json& value = object[member];
    if (!value.is_number_integer()) refuse(key_name(key), "must be a whole number");
    set_member(image, key, integer_text(value));
}

bool is_text(const SaveField& f) { return f.type == FieldType::name || f.type == FieldType::text; }

// "name" beside "name_bytes": the text must be what the bytes say; alone it is set.
void read_text(SaveImage& image, const json& object, const std::string& member, const Key& key) {
    if (!object.contains(member)) return;
    const json& value = object[member];
    if (!value.is_string()) refuse(key_name(key), "must be a string");
    const std::string& text = value.get_ref<const std::string&>();
    if (object.contains(member + "_bytes")) {
        if (text != field_text(field_bytes(image, *key.field, key.index), key.field->width))
            refuse(key_name(key), "the text is not what " + member +
                                      "_bytes says; the bytes are written, so change them or leave them out");
        return;
    }
    set_member(image, key, text);
}

// An indexed row's array of numbers ("items"), or "all" for its whole.
void read_numbers(SaveImage& image, const json& document, const SaveField& f) {
    if (!document.contains(f.member)) return;
    const json& value = document[f.member];
    if (value.is_string() && whole_of(f)) {
        set_member(image, Key{whole_of(f)}, value.get<std::string>());
        return;
    }
    if (!value.is_array() || value.size() != f.count)
        refuse(f.member, "must be an array of " + std::to_string(f.count) + " numbers (or \"all\")");
    for (int k = 0; k < f.count; ++k) {
        const Key key{&f, k};
        if (!value[k].is_number_integer()) refuse(key_name(key), "must be a whole number");
        set_member(image, key, integer_text(value[k]));
    }
}

// The members of `object` for `rows` (entry `i`): the bytes first (whether an entry holds
// a weapon depends on its name's bytes), then the texts, then the numbers.
enum class Members { bytes, others, all };
void read_fields(SaveImage& image, const json& object, const std::vector<const SaveField*>& rows, int i,
                 const std::string& where, Members which) {
    if (which != Members::others)
        for (const SaveField* row : rows) {
            const SaveField& f = *row;
            if (f.type == FieldType::bytes)
                read_hex(object, f.member, where, field_bytes(image, f, i), f.width);
            else if (is_text(f))
                read_hex(object, std::string(f.member) + "_bytes", where, field_bytes(image, f, i), f.width);
        }
    if (which == Members::bytes) return;
    for (const SaveField* f : rows)
        if (is_text(*f)) read_text(image, object, f->member, Key{f, i});
    for (const SaveField* row : rows) {
        const SaveField& f = *row;
        if (f.type == FieldType::int16 || (f.type == FieldType::byte && f.count == 1))
            read_number(image, object, f.member, Key{&f, i});
        else if (f.type == FieldType::byte)
            read_numbers(image, object, f);
    }
}

// The members a weapon's object may hold.
std::vector<std::string> weapon_members() {
    std::vector<std::string> members = {"number"};
    for (const SaveField& f : weapon_fields()) {
        members.push_back(f.member);
        if (is_text(f)) members.push_back(std::string(f.member) + "_bytes");
    }
    return members;
}

// The member of the weapons' array: the weapon keys' first word.
std::string weapons_member() {
    const std::string key = weapon_fields().front().key;
    return key.substr(0, key.find('.'));
}

// The rows of the document's top level, the weapons' left out, and the weapons' rows.
std::vector<const SaveField*> top_fields() {
    std::vector<const SaveField*> rows;
    walk_fields([&](const SaveField& f) { rows.push_back(&f); }, [] {});
    return rows;
}

std::vector<const SaveField*> weapon_rows() {
    std::vector<const SaveField*> rows;
    for (const SaveField& f : weapon_fields()) rows.push_back(&f);
    return rows;
}

// The weapon an entry of the array stands for: its "number", or without one its place
// in an array of all of them (a dump's entries always carry their numbers).
int weapon_index(const json& weapons, size_t at) {
    const json& entry = weapons[at];
    const std::string position = weapons_member() + "[" + std::to_string(at) + "]";
    const bool all = weapons.size() == WEAPON_ENTRIES;
    if (!entry.is_object()) {
        if (all) refuse(weapons_member() + "." + std::to_string(at + 1), "must be an object");
        refuse(position, "must be an object");
    }
    if (!entry.contains("number")) {
        if (all) return static_cast<int>(at);
        refuse(position, "has no number; give each entry its \"number\" (1 to " + std::to_string(WEAPON_ENTRIES) +
                             "), or list all " + std::to_string(WEAPON_ENTRIES) + " in order");
    }
    const json& number = entry["number"];
    if (!number.is_number_integer() || number.get<int64_t>() < 1 || number.get<int64_t>() > WEAPON_ENTRIES)
        refuse(position + ".number", "must be a whole number from 1 to " + std::to_string(WEAPON_ENTRIES));
    return static_cast<int>(number.get<int64_t>()) - 1;
}

void read_weapon(SaveImage& image, const json& entry, int i) {
    const std::string where = weapons_member() + "." + std::to_string(i + 1) + ".";
    only_known(entry, where, weapon_members());
    read_fields(image, entry, weapon_rows(), i, where, Members::all);
}

// A field's value in the document.
void write_field(json& object, const SaveImage& image, const SaveField& f, int i) {
    const uint8_t* bytes = field_bytes(image, f, i);
    switch (f.type) {
    case FieldType::bytes: object[f.member] = hex(bytes, f.width); break;
    case FieldType::name:
    case FieldType::text:
        object[f.member] = field_text(bytes, f.width);
        object[std::string(f.member) + "_bytes"] = hex(bytes, f.width);
        break;
    case FieldType::int16: object[f.member] = static_cast<int16_t>(bytes[0] | bytes[1] << 8); break;
    case FieldType::byte:
        if (f.count == 1)
            object[f.member] = int{bytes[0]};
        else
            object[f.member] = std::vector<int>(bytes, bytes + f.count);
        break;
    case FieldType::all: break;
    }
}

}  // namespace

std::string image_json(const SaveImage& image, int slot, const std::string& file) {
    json document = {{"slot", slot}, {"file", file}};
    walk_fields([&](const SaveField& f) { write_field(document, image, f, 0); },
                [&] {
                    json weapons = json::array();
                    for (int i = 0; i < WEAPON_ENTRIES; ++i) {
                        json entry = {{"number", i + 1}};
                        for (const SaveField& f : weapon_fields()) write_field(entry, image, f, i);
                        weapons.push_back(entry);
                    }
                    document[weapons_member()] = weapons;
                });
    // A file name that is not UTF-8 (a host folder on PATH) shows U+FFFD.
    return json_text(document);
}

std::string apply_json(SaveImage& image, const std::string& text) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::exception& e) {
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ...", or a
        // number too large for any type ("out_of_range.406").
        std::string why = e.what();
        if (const size_t end = why.find("] "); end != std::string::npos) why.erase(0, end + 2);
        return "the input is not JSON: " + why;
    }
    try {
        if (!document.is_object()) throw Refused{"JSON: the document must be an object"};
        const std::vector<const SaveField*> top = top_fields();
        std::vector<std::string> known = {"slot", "file", weapons_member()};
        for (const SaveField* f : top) known.push_back(f->member);
        only_known(document, "", known);
        // The bytes, then the weapons, then the numbers.
        read_fields(image, document, top, 0, "", Members::bytes);
        if (document.contains(weapons_member())) {
            const json& weapons = document[weapons_member()];
            if (!weapons.is_array() || weapons.size() > WEAPON_ENTRIES)
                refuse(weapons_member(), "must be an array of at most " + std::to_string(WEAPON_ENTRIES) +
                                             " objects, each with its \"number\" (1 to " +
                                             std::to_string(WEAPON_ENTRIES) + ")");
            // Each weapon at most once: two entries for one weapon would leave which wins unsaid.
            std::vector<bool> seen(WEAPON_ENTRIES);
            for (size_t at = 0; at < weapons.size(); ++at) {
                const int i = weapon_index(weapons, at);
                if (seen[i]) refuse(weapons_member() + "." + std::to_string(i + 1), "given twice in the array");
                seen[i] = true;
                read_weapon(image, weapons[at], i);
            }
        }
        read_fields(image, document, top, 0, "", Members::others);
    } catch (const Refused& r) {
        return r.why;
    }
    return "";
}

json weapon_names(const SaveImage& image) {
    json names = json::array();
    for (const WeaponRecord& w : image.weapons)
        if (w.name[0] != 0) names.push_back(name_text(w.name, sizeof w.name));
    return names;
}

std::string json_text(const json& document) {
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace host
