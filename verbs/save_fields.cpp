#include "verbs/save_fields.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>

#include "text/decimal.h"
#include "text/quote.h"
#include "text/sjis.h"

namespace host {

namespace {

// A name or suffix field set to `value`, padded with blanks, its last byte the NUL.
std::string set_text(uint8_t* field, size_t size, const std::string& value, bool may_be_empty) {
    if (value.empty() && !may_be_empty) return "a name cannot be empty (the entry would hold no weapon)";
    for (const char c : value)
        if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) return text::quote(value) + " holds a control character";
    const std::optional<std::string> sjis = text::utf8_to_sjis_exact(value);
    if (!sjis) return text::quote(value) + " has a character with no Shift-JIS form";
    if (sjis->size() > size - 1)
        return text::quote(value) + " takes " + std::to_string(sjis->size()) + " bytes in Shift-JIS; the field holds " +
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

// Where a key's N or K stands in it; npos for a key of one field.
size_t placeholder_at(const SaveField& f) {
    const std::string_view key = f.key;
    for (size_t i = 0; i < key.size(); ++i)
        if ((key[i] == 'N' || key[i] == 'K') && (i == 0 || key[i - 1] == '.') &&
            (i + 1 == key.size() || key[i + 1] == '.'))
            return i;
    return std::string_view::npos;
}

// The number that names entry or index 0: weapons count from 1, indexes from 0.
int first_number(const SaveField& f) { return f.key[placeholder_at(f)] == 'N' ? 1 : 0; }

int16_t number_at(const uint8_t* bytes) { return static_cast<int16_t>(bytes[0] | bytes[1] << 8); }

std::string value_text(const SaveField& f, const uint8_t* bytes) {
    switch (f.type) {
    case FieldType::int16: return std::to_string(number_at(bytes));
    case FieldType::byte: return std::to_string(bytes[0]);
    case FieldType::name:
    case FieldType::text: return name_text(bytes, f.width);
    case FieldType::all: return byte_list(bytes, f.width);
    case FieldType::bytes: break;
    }
    return {};
}

}  // namespace

std::string field_key(const SaveField& f, int i) {
    const size_t at = placeholder_at(f);
    if (at == std::string_view::npos) return f.key;
    const std::string key = f.key;
    return key.substr(0, at) + std::to_string(i + first_number(f)) + key.substr(at + 1);
}

std::optional<Key> parse_key(const std::string& text) {
    for (const SaveField& f : SAVE_FIELDS) {
        if (f.type == FieldType::bytes) continue;
        const size_t at = placeholder_at(f);
        if (at == std::string_view::npos) {
            if (text == f.key) return Key{&f};
            continue;
        }
        const std::string_view key = f.key, prefix = key.substr(0, at), suffix = key.substr(at + 1);
        if (text.size() <= prefix.size() + suffix.size() || !text.starts_with(prefix) || !text.ends_with(suffix))
            continue;
        // A plain decimal: no sign and no leading zero.
        const std::string digits = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
        if (!std::isdigit(static_cast<unsigned char>(digits[0])) || (digits.size() > 1 && digits[0] == '0'))
            continue;
        const int first = first_number(f);
        if (const auto n = text::parse_decimal(digits, first, first + f.count - 1))
            return Key{&f, static_cast<int>(*n) - first};
    }
    return std::nullopt;
}

std::string key_name(const Key& key) { return field_key(*key.field, key.index); }

std::string keys_help() {
    // A line a kind of value, in this order; the notes in one column.
    constexpr size_t NOTE_COLUMN = 58;
    const std::vector<std::vector<FieldType>> kinds = {
        {FieldType::int16}, {FieldType::name, FieldType::text}, {FieldType::byte}, {FieldType::all}};
    std::string text;
    std::set<std::string> ranges_said;
    for (const auto& kind : kinds) {
        std::vector<const SaveField*> rows;
        for (const SaveField& f : SAVE_FIELDS)
            if (std::find(kind.begin(), kind.end(), f.type) != kind.end()) rows.push_back(&f);
        if (rows.empty()) continue;
        // The range of N or K: once on the line when its keys share it (and no line above
        // said it), else after each key.
        auto range = [](const SaveField& f) {
            const size_t at = placeholder_at(f);
            if (at == std::string_view::npos) return std::string();
            const int first = first_number(f);
            return std::string(1, f.key[at]) + " " + std::to_string(first) + "-" + std::to_string(first + f.count - 1);
        };
        bool shared = true;
        for (const SaveField* f : rows) shared = shared && range(*f) == range(*rows[0]);
        std::string keys, note;
        for (const SaveField* f : rows) {
            keys += (keys.empty() ? "  " : ", ") + std::string(f->key);
            if (!shared) keys += " (" + range(*f) + ")";
        }
        if (shared && !range(*rows[0]).empty() && ranges_said.insert(range(*rows[0])).second) note = range(*rows[0]) + ", ";
        switch (rows[0]->type) {
        case FieldType::int16: note += "16-bit signed"; break;
        case FieldType::name:
        case FieldType::text: note += "UTF-8 text"; break;
        case FieldType::byte: note += "a byte, " + std::to_string(rows[0]->min) + "-" + std::to_string(rows[0]->max); break;
        case FieldType::all: note += "all of them"; break;
        case FieldType::bytes: break;
        }
        text += keys + std::string(std::max(NOTE_COLUMN, keys.size() + 3) - keys.size(), ' ') + note + "\n";
    }
    return text;
}

std::string get_value(const SaveImage& image, const Key& key) {
    return value_text(*key.field, field_bytes(image, *key.field, key.index));
}

std::string set_value(SaveImage& image, const Key& key, const std::string& value) {
    const SaveField& f = *key.field;
    const std::string prefix = key_name(key) + ": ";
    uint8_t* bytes = field_bytes(image, f, key.index);
    switch (f.type) {
    case FieldType::int16:
    case FieldType::byte: {
        const auto n = text::parse_decimal(value, f.min, f.max);
        if (!n)
            return prefix + text::quote(value) + " is not a whole number from " + std::to_string(f.min) + " to " +
                   std::to_string(f.max);
        bytes[0] = static_cast<uint8_t>(*n & 0xFF);
        if (f.type == FieldType::int16) bytes[1] = static_cast<uint8_t>((*n >> 8) & 0xFF);
        return "";
    }
    case FieldType::name:
    case FieldType::text: {
        if (field_bytes(image, weapon_fields().front(), key.index)[0] == 0)
            return prefix + "entry " + std::to_string(key.index + 1) +
                   " holds no weapon; names are changed only on the weapons a slot holds";
        const std::string why = set_text(bytes, f.width, value, f.type != FieldType::name);
        return why.empty() ? "" : prefix + why;
    }
    case FieldType::all: {
        if (value == "all") {
            f.set_all(&image);
            return "";
        }
        std::string one;
        for (const SaveField& g : SAVE_FIELDS)
            if (g.type != FieldType::all && whole_of(g) == &f) one = g.key;
        return prefix + "the only value is all, what the editor's switch writes (" + one + " sets one)";
    }
    case FieldType::bytes: break;
    }
    return prefix + "not a key";
}

std::string field_text(const uint8_t* field, size_t size) {
    const auto* end = std::find(field, field + size, uint8_t{0});
    return text::sjis_to_utf8(std::string(field, end));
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
        text += (shown++ ? ", " : ": ") + text::printable(name_text(w.name, sizeof w.name));
    }
    if (count > SHOWN_NAMES) text += ", ...";
    return text;
}

bool all_set(const SaveImage& image, const SaveField& whole) {
    SaveImage set = image;
    whole.set_all(&set);
    return std::memcmp(field_bytes(set, whole, 0), field_bytes(image, whole, 0), whole.width) == 0;
}

bool items_all_set(const SaveImage& image) { return all_set(image, *parse_key("items")->field); }

bool expansions_all_set(const SaveImage& image) { return all_set(image, *parse_key("expansions")->field); }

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
        if (std::memcmp(a, b, n) == 0) return;   // the common case, at memcmp's pace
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
    for_each_field([&](const SaveField& f, int i) {
        const uint8_t *a = field_bytes(before, f, i), *b = field_bytes(after, f, i);
        const std::string key = field_key(f, i);
        if (f.type == FieldType::bytes) return raw(key, a, b, f.width);
        if (std::memcmp(a, b, f.width) == 0) return;
        const std::string old_value = value_text(f, a), new_value = value_text(f, b);
        const bool text = f.type == FieldType::name || f.type == FieldType::text;
        // A text whose bytes differ past what it says: those bytes, under its key.
        if (text && old_value == new_value) return raw(key, a, b, f.width);
        changes.push_back(text ? FieldChange{key, text::quote(old_value), text::quote(new_value)}
                               : FieldChange{key, old_value, new_value});
    });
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
