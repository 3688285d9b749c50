// The registry of disk image formats: one row per format zkedit reads (and one for the
// formats it names only to refuse them), from which everything that lists formats is
// made: the order open_image tries them in, the message for a file of none, the list in
// --help, and the format table of docs/manual.md (a test keeps that table and the manual page
// equal to it). A new format is its adapter (formats/NAME.cpp, declared in device.h)
// and its row here (formats/registry.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "storage/image/device.h"

namespace pc98::disk {

struct ImageFormat {
    const char* names;        // as lists name it ("HDI, FDI"); empty for the refused ones
    const char* title;        // the first column of docs/manual.md's table
    const char* extensions;   // the files' usual extensions, for people: never what tells the format
    uint32_t probe_rank;      // the order tried in: signatures first, then headers told by their fields, then sizes
    Probe (*probe)(const ImageFile& file, uint32_t disk);
    const char* known_by;     // how its contents tell it
    const char* writes;       // how it is read and written, or the refusal
    const char* checked;      // what the tests judge it by
};

// The rows in the order lists show them (hard disks and floppies of each family, raw,
// then the refused).
std::span<const ImageFormat> image_formats();

// The first answer of the rows' probes in their probe order that recognises the file
// (its layout, or an error naming what is wrong); none recognised: neither field set.
Probe probe_image(const ImageFile& file, uint32_t disk);

// The formats read, for messages and --help: "HDI, FDI, NHD, ..., FDD or raw".
std::string read_format_list();

// The error of a file of no known format, without the file's name.
std::string unknown_format_error();

// The format table of docs/manual.md (markdown), the rows in their order.
std::string image_format_table();

}  // namespace pc98::disk
