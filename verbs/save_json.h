// A save image as JSON and back, for dump --json and from-json.
//
// The document holds every byte of the image: "head", "gap" and "tail" (the bytes the
// editor does not interpret) in hex; "weapons", nine objects with "number" (1-9), the
// "name" and "suffix" as UTF-8 text (bytes that do not decode show as U+FFFD) beside
// their fields' bytes in hex ("name_bytes", "suffix_bytes"), "power", "ammo",
// "consumption" and the "rest" of the entry in hex; "items" (16 bytes) and
// "expansions" (4 bytes) as numbers. So the document rebuilds the image byte for byte.
//
// Read back, every member is optional (a member left out keeps the slot's bytes) and
// checked: "weapons" holds at most nine entries, each taken by its "number" (so part of
// the list can be given, in any order; an entry without one is taken by its place only
// in an array of all nine), each weapon once; hex must fill its field exactly, numbers must be in range, a text beside
// its bytes must be what the bytes say (the bytes are what is written; a text alone is
// set as the set verb sets it), "items" and "expansions" may also be "all"; "slot" and
// "file" are only shown; any other member is refused.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "save/save.h"

namespace host {

// The document, indented, with the slot's number and file name first.
std::string image_json(const SaveImage& image, int slot, const std::string& file);
// Applies a document to `image`; returns why it is refused (one line naming the member,
// weapons numbered from 1), or "" when it was applied. On refusal `image` may be half
// changed; the caller works on a copy.
std::string apply_json(SaveImage& image, const std::string& text);

// The names of the weapons the image holds, in order, as UTF-8 text: what list and
// history show of a slot or a version.
nlohmann::ordered_json weapon_names(const SaveImage& image);
// A document as the verbs print it: indented by two, bytes that are no UTF-8 as U+FFFD,
// and a line end.
std::string json_text(const nlohmann::ordered_json& document);

}  // namespace host
