#include "verbs/slot_tools.h"

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "text/quote.h"
#include "verbs/save_fields.h"
#include "verbs/save_json.h"
#include "verbs/slot_source.h"
#include "verbs/slot_verbs.h"

namespace host {

namespace {

using json = nlohmann::ordered_json;

// Runs of more bytes than this are shown by their length alone.
constexpr size_t SHOWN_RUN_MAX = 16;

SlotSource source_or_fail(const std::string& text, const char* what) {
    if (std::optional<SlotSource> s = parse_slot_source(text)) return *s;
    usage_failure(std::string("bad ") + what + " " + text::quote(text) +
                  " (a SLOT, a slot file such as dir/SAVE1.ZKN or IMAGE::SAVE1.ZKN, each may be followed by"
                  " @VERSION)");
}

// "01 02 03" from "010203".
std::string spaced(const std::string& hex) {
    std::string text;
    for (size_t i = 0; i < hex.size(); i += 2) text += (i ? " " : "") + hex.substr(i, 2);
    return text;
}

std::string offset_text(size_t offset) {
    char text[16];
    std::snprintf(text, sizeof text, "%04zx", offset);
    return text;
}

// "weapons.1.power: 120 -> 150", or for bytes the editor does not interpret
// "tail 08d2-08d4: 1a 2b 3c -> 00 00 00" (offsets in the file, in hex, as dump shows them).
std::string change_line(const FieldChange& c) {
    if (!c.raw) return c.key + ": " + c.before + " -> " + c.after;
    const std::string range =
        offset_text(c.offset) + (c.count > 1 ? "-" + offset_text(c.offset + c.count - 1) : std::string());
    if (c.count > SHOWN_RUN_MAX) return c.key + " " + range + ": " + std::to_string(c.count) + " bytes differ";
    return c.key + " " + range + ": " + spaced(c.before) + " -> " + spaced(c.after);
}

json change_json(const FieldChange& c, const SaveImage& a, const SaveImage& b) {
    if (c.raw)
        return {{"area", c.key}, {"offset", c.offset}, {"count", c.count}, {"a", c.before}, {"b", c.after}};
    const Key key = *parse_key(c.key);
    const bool text = key.field->type == FieldType::name || key.field->type == FieldType::text;
    auto value = [&](const SaveImage& image) {
        const std::string v = get_value(image, key);
        return text ? json(v) : json(std::stol(v));
    };
    return {{"key", c.key}, {"a", value(a)}, {"b", value(b)}};
}

}  // namespace

int verb_copy(VerbRun& run) {
    // [PLACE] SRC DST, also SRC PLACE DST when SRC is of another place.
    const std::vector<std::string>& op = run.operands;
    if (op.size() < 2 || op.size() > 3) usage_failure(op.size() < 2 ? "SRC and DST are needed" : "too many arguments");
    std::optional<std::string> place;
    std::string src_text = op[0];
    if (op.size() == 3) {
        const std::optional<SlotSource> first = parse_slot_source(op[0]);
        const bool src_first = !parse_slot_source(op[1]) && first && first->place;
        place = src_first ? op[1] : op[0];
        src_text = src_first ? op[0] : op[1];
    }
    const SlotSource src = source_or_fail(src_text, "SRC");
    const std::string& dst_text = op.back();
    if (const std::optional<SlotSource> d = parse_slot_source(dst_text); d && !d->version.empty())
        usage_failure("DST " + text::quote(dst_text) + " is a kept version; a copy goes onto a slot");
    // DST's place is opened by write_slot, under its lock.
    const SlotTarget dst = resolve_slot_target(run, place, dst_text, false);
    // A source of another place is read now, with a machine of its own; one of DST's place
    // under DST's lock, on the machine that writes.
    std::optional<SaveImage> other;
    if (src.place) other = read_slot_source(run, src, place);
    return write_slot(
        run, dst, [&](SaveImage& image) { image = other ? *other : read_slot_source(run, src, place); }, true);
}

int verb_diff(VerbRun& run) {
    const std::vector<std::string>& op = run.operands;
    if (op.size() < 2 || op.size() > 3 || (op.size() == 2 && !parse_slot_source(op[0])))
        usage_failure(op.size() <= 2 ? "A and B are needed" : "too many arguments");
    const std::optional<std::string> place = op.size() == 3 ? std::optional(op[0]) : std::nullopt;
    const SlotSource a = source_or_fail(op[op.size() - 2], "A");
    const SlotSource b = source_or_fail(op.back(), "B");
    const SaveImage before = read_slot_source(run, a, place);
    const SaveImage after = read_slot_source(run, b, place);
    const std::vector<FieldChange> changes = field_changes(before, after);
    std::string text;
    if (run.has("--json")) {
        json all = json::array();
        for (const FieldChange& c : changes) all.push_back(change_json(c, before, after));
        text = json_text(all);
    } else {
        for (const FieldChange& c : changes) text += change_line(c) + "\n";
    }
    std::fputs(text.c_str(), stdout);
    return changes.empty() ? 0 : 1;
}

}  // namespace host
