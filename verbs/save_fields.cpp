#include "verbs/save_fields.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "text/decimal.h"
#include "text/quote.h"
#include "text/sjis.h"

namespace host {

namespace {

constexpr const char* WEAPON_FIELDS[] = {"power", "ammo", "consumption", "name", "suffix"};

// A name or suffix field set to `value`, padded with blanks, its last byte the NUL.
std::string set_text(uint8_t* field, size_t size, const std::string& value, bool may_be_empty) {
    if (value.empty() && !may_be_empty) return "a name cannot be empty (the entry would hold no weapon)";
    for (const char c : value)
        if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) return quote(value) + " holds a control character";
    const std::optional<std::string> sjis = pc98::utf8_to_sjis_exact(value);
    if (!sjis) return quote(value) + " has a character with no Shift-JIS form";
    if (sjis->size() > size - 1)
        return quote(value) + " takes " + std::to_string(sjis->size()) + " bytes in Shift-JIS; the field holds " +
               std::to_string(size - 1);
    std::memset(field, ' ', size - 1);
    std::memcpy(field, sjis->data(), sjis->size());
    field[size - 1] = 0;
    return "";
}

std::string byte_list(const uint8_t* bytes, size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += (i ? " " : "") + std::to_string(bytes[i]);
    return text;
}

int16_t number_of(const WeaponRecord& w, Key::Kind kind) {
    return kind == Key::power ? w.power : kind == Key::ammo ? w.ammo : w.consumption;
}

}  // namespace

std::optional<Key> parse_key(const std::string& text) {
    if (text == "items") return Key{Key::items};
    if (text == "expansions") return Key{Key::expansions};
    auto indexed = [&](const std::string& prefix, long hi, Key::Kind kind) -> std::optional<Key> {
        if (text.rfind(prefix, 0) != 0) return std::nullopt;
        // A plain decimal: no sign and no leading zero.
        const std::string digits = text.substr(prefix.size());
        if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits[0])) ||
            (digits.size() > 1 && digits[0] == '0'))
            return std::nullopt;
        const auto k = parse_decimal(digits, 0, hi);
        if (!k) return std::nullopt;
        return Key{kind, static_cast<int>(*k)};
    };
    if (auto key = indexed("items.", 15, Key::item)) return key;
    if (auto key = indexed("expansions.", 3, Key::expansion)) return key;
    // weapons.N.FIELD
    if (text.size() < 10 || text.rfind("weapons.", 0) != 0 || text[8] < '1' || text[8] > '9' || text[9] != '.')
        return std::nullopt;
    const std::string field = text.substr(10);
    for (int f = 0; f < 5; ++f)
        if (field == WEAPON_FIELDS[f]) return Key{static_cast<Key::Kind>(f), text[8] - '1'};
    return std::nullopt;
}

std::string key_name(const Key& key) {
    switch (key.kind) {
    case Key::item: return "items." + std::to_string(key.index);
    case Key::expansion: return "expansions." + std::to_string(key.index);
    case Key::items: return "items";
    case Key::expansions: return "expansions";
    default: return "weapons." + std::to_string(key.index + 1) + "." + WEAPON_FIELDS[key.kind];
    }
}

std::string get_value(const SaveImage& image, const Key& key) {
    const WeaponRecord& w = image.weapons[key.index % 9];
    switch (key.kind) {
    case Key::power:
    case Key::ammo:
    case Key::consumption: return std::to_string(number_of(w, key.kind));
    case Key::name: return name_text(w.name, sizeof w.name);
    case Key::suffix: return name_text(w.suffix, sizeof w.suffix);
    case Key::item: return std::to_string(image.item_flags[key.index]);
    case Key::expansion: return std::to_string(image.expansions[key.index]);
    case Key::items: return byte_list(image.item_flags, sizeof image.item_flags);
    case Key::expansions: return byte_list(image.expansions, sizeof image.expansions);
    }
    return {};
}

std::string set_value(SaveImage& image, const Key& key, const std::string& value) {
    const std::string prefix = key_name(key) + ": ";
    WeaponRecord& w = image.weapons[key.index % 9];
    switch (key.kind) {
    case Key::power:
    case Key::ammo:
    case Key::consumption: {
        const auto n = parse_decimal(value, INT16_MIN, INT16_MAX);
        if (!n) return prefix + quote(value) + " is not a whole number from -32768 to 32767";
        const auto v = static_cast<int16_t>(*n);
        if (key.kind == Key::power) w.power = v;
        if (key.kind == Key::ammo) w.ammo = v;
        if (key.kind == Key::consumption) w.consumption = v;
        return "";
    }
    case Key::name:
    case Key::suffix: {
        if (w.name[0] == 0)
            return prefix + "entry " + std::to_string(key.index + 1) +
                   " holds no weapon; names are changed only on the weapons a slot holds";
        const bool is_name = key.kind == Key::name;
        const std::string why = is_name ? set_text(w.name, sizeof w.name, value, false)
                                        : set_text(w.suffix, sizeof w.suffix, value, true);
        return why.empty() ? "" : prefix + why;
    }
    case Key::item:
    case Key::expansion: {
        const auto n = parse_decimal(value, 0, 255);
        if (!n) return prefix + quote(value) + " is not a whole number from 0 to 255";
        (key.kind == Key::item ? image.item_flags : image.expansions)[key.index] = static_cast<uint8_t>(*n);
        return "";
    }
    case Key::items:
    case Key::expansions:
        if (value != "all")
            return prefix + "the only value is all, what the editor's switch writes (" + key_name(key) +
                   ".K sets one)";
        if (key.kind == Key::items)
            set_all_items(&image);
        else
            set_all_expansions(&image);
        return "";
    }
    return prefix + "not a key";
}

std::string field_text(const uint8_t* field, size_t size) {
    const auto* end = std::find(field, field + size, uint8_t{0});
    return pc98::sjis_to_utf8(std::string(field, end));
}

std::string name_text(const uint8_t* field, size_t size) {
    std::string text = field_text(field, size);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

int weapon_count(const SaveImage& image) {
    int n = 0;
    for (const WeaponRecord& w : image.weapons) n += w.name[0] != 0;
    return n;
}

std::string weapons_summary(const SaveImage& image) {
    constexpr int SHOWN_NAMES = 3;
    const int count = weapon_count(image);
    std::string text = std::to_string(count) + (count == 1 ? " weapon" : " weapons");
    for (int i = 0, shown = 0; i < 9 && shown < SHOWN_NAMES; ++i) {
        const WeaponRecord& w = image.weapons[i];
        if (w.name[0] == 0) continue;
        text += (shown++ ? ", " : ": ") + printable(name_text(w.name, sizeof w.name));
    }
    if (count > SHOWN_NAMES) text += ", ...";
    return text;
}

bool items_all_set(const SaveImage& image) {
    SaveImage set = image;
    set_all_items(&set);
    return std::memcmp(set.item_flags, image.item_flags, sizeof image.item_flags) == 0;
}

bool expansions_all_set(const SaveImage& image) {
    SaveImage set = image;
    set_all_expansions(&set);
    return std::memcmp(set.expansions, image.expansions, sizeof image.expansions) == 0;
}

std::vector<FieldChange> field_changes(const SaveImage& before, const SaveImage& after) {
    std::vector<FieldChange> changes;
    const auto* origin = reinterpret_cast<const uint8_t*>(&before);
    auto hex = [](const uint8_t* bytes, size_t n) {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (size_t i = 0; i < n; ++i) text += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
        return text;
    };
    auto raw = [&](const std::string& area, const uint8_t* a, const uint8_t* b, size_t n) {
        for (size_t i = 0; i < n;) {
            if (a[i] == b[i]) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < n && a[end] != b[end]) ++end;
            changes.push_back({area, hex(a + i, end - i), hex(b + i, end - i), true,
                               static_cast<size_t>(a + i - origin), end - i});
            i = end;
        }
    };
    auto value = [&](const Key& key, const std::string& a, const std::string& b) {
        if (a != b) changes.push_back({key_name(key), a, b});
    };
    auto text = [&](const Key& key, const uint8_t* a, const uint8_t* b, size_t n) {
        if (std::memcmp(a, b, n) == 0) return;
        const std::string old_text = name_text(a, n), new_text = name_text(b, n);
        if (old_text == new_text)
            raw(key_name(key), a, b, n);
        else
            value(key, quote(old_text), quote(new_text));
    };
    raw("head", before.head, after.head, sizeof before.head);
    for (int i = 0; i < 9; ++i) {
        const WeaponRecord &a = before.weapons[i], &b = after.weapons[i];
        text(Key{Key::name, i}, a.name, b.name, sizeof a.name);
        text(Key{Key::suffix, i}, a.suffix, b.suffix, sizeof a.suffix);
        for (const Key::Kind kind : {Key::power, Key::ammo, Key::consumption})
            value(Key{kind, i}, std::to_string(number_of(a, kind)), std::to_string(number_of(b, kind)));
        raw("weapons." + std::to_string(i + 1) + ".rest", a.rest, b.rest, sizeof a.rest);
    }
    raw("gap", before.gap, after.gap, sizeof before.gap);
    for (int k = 0; k < 16; ++k)
        value(Key{Key::item, k}, std::to_string(before.item_flags[k]), std::to_string(after.item_flags[k]));
    for (int k = 0; k < 4; ++k)
        value(Key{Key::expansion, k}, std::to_string(before.expansions[k]), std::to_string(after.expansions[k]));
    raw("tail", before.tail, after.tail, sizeof before.tail);
    return changes;
}

std::vector<std::string> describe_changes(const SaveImage& before, const SaveImage& after) {
    std::vector<std::string> lines;
    const std::vector<FieldChange> changes = field_changes(before, after);
    for (size_t i = 0; i < changes.size(); ++i) {
        const FieldChange& c = changes[i];
        if (!c.raw) {
            lines.push_back(c.key + ": " + c.before + " -> " + c.after);
            continue;
        }
        // The runs of one area together, as a count.
        size_t differing = c.count;
        while (i + 1 < changes.size() && changes[i + 1].raw && changes[i + 1].key == c.key)
            differing += changes[++i].count;
        lines.push_back(c.key + ": " + std::to_string(differing) + (differing == 1 ? " byte" : " bytes") +
                        " the editor does not interpret");
    }
    return lines;
}

std::vector<std::string> changed_keys(const SaveImage& before, const SaveImage& after) {
    // The fields the editor interprets first: they are what an edit changes.
    std::vector<std::string> keys, areas;
    for (const FieldChange& c : field_changes(before, after)) {
        std::vector<std::string>& to = c.raw ? areas : keys;
        if (to.empty() || to.back() != c.key) to.push_back(c.key);
    }
    keys.insert(keys.end(), areas.begin(), areas.end());
    return keys;
}

}  // namespace host
