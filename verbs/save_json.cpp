#include "verbs/save_json.h"

#include <nlohmann/json.hpp>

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
void only_known(const json& object, const std::string& where, std::initializer_list<const char*> known) {
    for (const auto& [name, value] : object.items()) {
        bool found = false;
        for (const char* k : known) found = found || name == k;
        if (!found) refuse(where + name, "not a member of a save document");
    }
}

void read_hex(const json& object, const char* member, const std::string& where, uint8_t* field, size_t size) {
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

void read_number(SaveImage& image, const json& object, const char* member, const Key& key) {
    if (!object.contains(member)) return;
    const json& value = object[member];
    if (!value.is_number_integer()) refuse(key_name(key), "must be a whole number");
    set_member(image, key, integer_text(value));
}

// "name" beside "name_bytes": the text must be what the bytes say; alone it is set.
void read_text(SaveImage& image, const json& object, const char* member, const Key& key, const uint8_t* field,
               size_t size) {
    if (!object.contains(member)) return;
    const json& value = object[member];
    if (!value.is_string()) refuse(key_name(key), "must be a string");
    const std::string& text = value.get_ref<const std::string&>();
    if (object.contains(std::string(member) + "_bytes")) {
        if (text != field_text(field, size))
            refuse(key_name(key), "the text is not what " + std::string(member) +
                                      "_bytes says; the bytes are written, so change them or leave them out");
        return;
    }
    set_member(image, key, text);
}

void read_bytes(SaveImage& image, const json& document, const char* member, Key::Kind kind, size_t size) {
    if (!document.contains(member)) return;
    const json& value = document[member];
    if (value.is_string()) {
        set_member(image, Key{kind == Key::item ? Key::items : Key::expansions}, value.get<std::string>());
        return;
    }
    if (!value.is_array() || value.size() != size)
        refuse(member, "must be an array of " + std::to_string(size) + " numbers (or \"all\")");
    for (size_t k = 0; k < size; ++k) {
        const Key key{kind, static_cast<int>(k)};
        if (!value[k].is_number_integer()) refuse(key_name(key), "must be a whole number");
        set_member(image, key, integer_text(value[k]));
    }
}

void read_weapon(SaveImage& image, const json& entry, int i) {
    const std::string where = "weapons." + std::to_string(i + 1) + ".";
    if (!entry.is_object()) refuse("weapons." + std::to_string(i + 1), "must be an object");
    only_known(entry, where,
               {"number", "name", "name_bytes", "suffix", "suffix_bytes", "power", "ammo", "consumption", "rest"});
    if (entry.contains("number") && entry["number"] != i + 1)
        refuse(where + "number", "entry " + std::to_string(i + 1) + " of the array has another number");
    WeaponRecord& w = image.weapons[i];
    // The bytes first: whether the entry holds a weapon depends on its name's bytes.
    read_hex(entry, "name_bytes", where, w.name, sizeof w.name);
    read_hex(entry, "suffix_bytes", where, w.suffix, sizeof w.suffix);
    read_hex(entry, "rest", where, w.rest, sizeof w.rest);
    read_text(image, entry, "name", Key{Key::name, i}, w.name, sizeof w.name);
    read_text(image, entry, "suffix", Key{Key::suffix, i}, w.suffix, sizeof w.suffix);
    read_number(image, entry, "power", Key{Key::power, i});
    read_number(image, entry, "ammo", Key{Key::ammo, i});
    read_number(image, entry, "consumption", Key{Key::consumption, i});
}

}  // namespace

std::string image_json(const SaveImage& image, int slot, const std::string& file) {
    json weapons = json::array();
    for (int i = 0; i < 9; ++i) {
        const WeaponRecord& w = image.weapons[i];
        weapons.push_back({{"number", i + 1},
                           {"name", field_text(w.name, sizeof w.name)},
                           {"name_bytes", hex(w.name, sizeof w.name)},
                           {"suffix", field_text(w.suffix, sizeof w.suffix)},
                           {"suffix_bytes", hex(w.suffix, sizeof w.suffix)},
                           // The values by copy: a packed record's fields are not aligned.
                           {"power", int{w.power}},
                           {"ammo", int{w.ammo}},
                           {"consumption", int{w.consumption}},
                           {"rest", hex(w.rest, sizeof w.rest)}});
    }
    const json document = {
        {"slot", slot},
        {"file", file},
        {"head", hex(image.head, sizeof image.head)},
        {"weapons", weapons},
        {"gap", hex(image.gap, sizeof image.gap)},
        {"items", std::vector<int>(image.item_flags, image.item_flags + sizeof image.item_flags)},
        {"expansions", std::vector<int>(image.expansions, image.expansions + sizeof image.expansions)},
        {"tail", hex(image.tail, sizeof image.tail)},
    };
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
        only_known(document, "", {"slot", "file", "head", "weapons", "gap", "items", "expansions", "tail"});
        read_hex(document, "head", "", image.head, sizeof image.head);
        read_hex(document, "gap", "", image.gap, sizeof image.gap);
        read_hex(document, "tail", "", image.tail, sizeof image.tail);
        if (document.contains("weapons")) {
            const json& weapons = document["weapons"];
            if (!weapons.is_array() || weapons.size() != 9) refuse("weapons", "must be an array of 9 objects");
            for (int i = 0; i < 9; ++i) read_weapon(image, weapons[i], i);
        }
        read_bytes(image, document, "items", Key::item, sizeof image.item_flags);
        read_bytes(image, document, "expansions", Key::expansion, sizeof image.expansions);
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
