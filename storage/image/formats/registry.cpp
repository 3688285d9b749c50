// The rows of the registry (storage/image/formats.h). Each adapter answers for its own
// format; the probe ranks put the formats with a signature first, those told by header
// fields next and those told by their size alone last, so that a file is taken for the
// most specific format it can be.
#include <algorithm>
#include <vector>

#include "storage/image/formats.h"

namespace pc98::disk {

namespace {

// One row for each adapter, holding both what the code runs (the rank and the probe) and the text
// shown to users. The rows stand in the order in which lists and tables show them; the number
// after the extensions alone decides when a row is probed, so moving a row changes the output but
// not the detection as long as the ranks differ. The lambdas drop the disk number; only the D88
// row hands it on to its adapter. A new row needs a rank that puts it ahead of any looser test
// that could also accept its files.
const ImageFormat FORMATS[] = {
    {"HDI, FDI",
     "HDI (hard disk), FDI (floppy)",
     ".hdi, .fdi",
     9,
     [](const ImageFile& f, uint32_t) { return probe_hdi(f); },
     "a 32-byte header of plausible header and sector sizes; the data-size field may be the geometry's"
     " bytes, those plus the header, or 0, and the first (unused) field anything",
     "sectors in a row after the header; the geometry is the truth and the header is never written",
     "the header layout of NP2kai's and DOSBox-X's readers; partitions and FAT made by mkfs.fat and "
     "judged by mtools and fsck.fat; MAME's floptool (`pc98_fdi`) reads the FDI fixtures and the FDI "
     "images zkedit wrote as their disks"},
    {"NHD",
     "NHD",
     ".nhd",
     1,
     [](const ImageFile& f, uint32_t) { return probe_nhd(f); },
     "`T98HDDIMAGE.R0`",
     "sectors in a row after the header",
     "NP2kai's reader's layout; mtools, fsck.fat"},
    {"THD",
     "THD",
     ".thd",
     11,
     [](const ImageFile& f, uint32_t) { return probe_thd(f); },
     "its cylinder count (8 heads, 33 sectors of 256 bytes) fits the file, or the file is shorter and "
     "the rest of its header is zero",
     "a file that ends early (emulators create it as header and boot loader) reads as zeros past its "
     "end, and a write there extends it",
     "NP2kai's reader's layout; mtools, fsck.fat on the grown file"},
    {"VHD",
     "Virtual98 HDD (`.hdd`, SCSI)",
     ".hdd",
     6,
     [](const ImageFile& f, uint32_t) { return probe_vhd(f); },
     "`VHD1.00` and a 220-byte header",
     "the total of sectors at 94h is the disk's size; grows like THD",
     "the header layout of the NP2 family's reader; mtools, fsck.fat on the grown file"},
    {"SLH",
     "SLH",
     ".slh",
     7,
     [](const ImageFile& f, uint32_t) { return probe_slh(f); },
     "`HDIM` and a 512-byte header",
     "its size must be the geometry's bytes",
     "the header layout of a published disk-image tool's reader; mtools, fsck.fat"},
    {"D88",
     "D88",
     ".d88, .d98, .88d",
     5,
     probe_d88,
     "its disk-size and track table",
     "several disks in one file: `--disk`; sectors found by their IDs",
     "floptool (`d88`) on 2HD disks, imgtool (`d88_fat`) on 1.44 MB ones; mtools, fsck.fat"},
    {"NFD",
     "NFD",
     ".nfd",
     2,
     [](const ImageFile& f, uint32_t) { return probe_nfd(f); },
     "`T98FDDIMAGE.R0`, `.R1`",
     "sectors found by their IDs; r1 keeps every track's table inside the header and the data of all "
     "tracks after it, each sector followed by its retry copies, which are written with it",
     "floptool (`nfd`) on 2HD and 2HC disks; retry copies and special records by the published layout;"
     " mtools, fsck.fat"},
    {"DCP",
     "DCP, DCU",
     ".dcp, .dcu",
     8,
     [](const ImageFile& f, uint32_t) { return probe_dcp(f); },
     "a disk type byte and a track map of 0s and 1s whose tracks fit the size",
     "2HD 8 × 1024 (type 01h), 2HC 15 × 512, 1.44 MB 18 × 512, 2DD 8 or 9 × 512, 2HD 9 × 1024 of 80 "
     "cylinders (08h); tracks not stored are missing sectors",
     "floptool (`dcx`) on 2HD and 2HC (it takes the others for 360 rpm disks and refuses them, and has"
     " no raw layout to write 9 × 1024 out to: it is asked only to know the file as DCP); mtools, "
     "fsck.fat on all"},
    {"DIP",
     "DIP",
     ".dip",
     10,
     [](const ImageFile& f, uint32_t) { return probe_dip(f); },
     "its size: a 256-byte header and a 2HD disk",
     "sectors in a row after the header",
     "floptool (`dip`); mtools, fsck.fat"},
    {"FDD",
     "FDD (Virtual98 floppy)",
     ".fdd",
     3,
     [](const ImageFile& f, uint32_t) { return probe_fdd(f); },
     "`VFD1.0` and a C3FCh-byte header",
     "sectors found by their entries; one stored only as a fill byte reads as that byte, and writing "
     "it adds its data at the file's end and points its entry there",
     "floptool (`fdd`), also after zkedit wrote such sectors; mtools, fsck.fat"},
    {"raw",
     "raw",
     ".img, .hdm, .xdf, .dup",
     12,
     [](const ImageFile& f, uint32_t) { return probe_raw(f); },
     "floppies by size (the 2HD disks of 1,261,568 bytes, 8 × 1024, and 1,419,264 bytes, 9 × 1024; "
     "1.44 MB, 1.2 MB, and the 2DD 640 KB and 720 KB); a bare FAT12/16 volume of any size, no "
     "partition table (a partition's image, `mkfs.fat -C`), by a sound parameter block in its sector 0"
     " and a file that holds the whole volume (one cut short is a damaged image); hard disks whose "
     "sector 1 holds a PC-98 partition table with a DOS FAT partition (GNU parted's `mklabel pc98` "
     "too)",
     "as the disk; a hard disk's geometry is found from what it holds (below)",
     "mkfs.fat, mtools, fsck.fat; parted for its own tables"},
    {"",
     "MAME CHD and MFI, HFE, ImageDisk (IMD), TeleDisk (TD0)",
     ".chd, .mfi, .hfe, .imd, .td0",
     4,
     [](const ImageFile& f, uint32_t) { return probe_refused(f); },
     "their signatures",
     "refused: `'x.chd' is a MAME CHD disk image, which zkedit does not read` (status 1, nothing "
     "written)",
     "files made by chdman and floptool (CHD, MFI), headers as published (the others)"},
};

}  // namespace

// The span views the static table itself, so it stays valid for the whole run. Its order is that
// of the rows, not that of probing.
std::span<const ImageFormat> image_formats() { return FORMATS; }

// Asks the adapters one by one in rank order and returns the first answer that counts as
// recognised, unchanged; later adapters are then not asked. A file that none recognises gives an
// empty Probe.
Probe probe_image(const ImageFile& file, uint32_t disk) {
    // Built once, on the first call, and kept for later ones. The pointers stay good because
    // FORMATS is a constant with static storage.
    static const std::vector<const ImageFormat*> order = [] {
        std::vector<const ImageFormat*> rows;
        for (const ImageFormat& f : FORMATS) rows.push_back(&f);
        // Lowest rank first; rows of equal rank would keep their table order.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const ImageFormat* a, const ImageFormat* b) { return a->probe_rank < b->probe_rank; });
        return rows;
    }();
    // The order decides real cases. A DIP file has 256 + 1,261,568 = 1,261,824 bytes, which is no
    // raw floppy's size; if its first 16 bits read as 19 or more and the rest of its header were
    // zero, probe_thd would accept it as a disk that ends early. DIP has rank 10 and THD 11, so
    // DIP gets it first.
    for (const ImageFormat* f : order)
        if (Probe probe = f->probe(file, disk); probe.recognised()) return probe;
    return {};
}

// Joins the short names of all rows, in table order, into a phrase for messages. A row with
// several names gives one entry for each.
std::string read_format_list() {
    std::vector<std::string> names;
    for (const ImageFormat& f : FORMATS) {
        const std::string row = f.names;
        // Splits at comma and space: "HDI, FDI" gives "HDI" (start 0, comma 3), then "FDI" (start
        // 5, end 8), and start 10 ends the loop. An empty row adds nothing.
        for (size_t start = 0; start < row.size();) {
            // When no separator is left, find returns npos, and min turns that into the row's
            // length. Without it, npos + 2 would wrap round to 1 and the loop would never end.
            const size_t comma = std::min(row.find(", ", start), row.size());
            names.push_back(row.substr(start, comma - start));
            start = comma + 2;
        }
    }
    std::string list;
    // Three names come out as "A, B or C"; the test for the first comes before that for the last,
    // so a single name gets no separator.
    for (size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return list;
}

// Takes its names from the table, so a row added there appears in the message too.
std::string unknown_format_error() { return "not a disk image of a known format (" + read_format_list() + ")"; }

// Renders the rows as a Markdown table, one line each. The texts go in unescaped: a vertical bar
// or line break inside a field would break the columns. The header's five columns must match the
// fields joined below in number and order.
std::string image_format_table() {
    std::string table = "| Format | Files | Known by | Reading and writing | Checked against |\n|---|---|---|---|---|\n";
    for (const ImageFormat& f : FORMATS)
        table += std::string("| ") + f.title + " | " + f.extensions + " | " + f.known_by + " | " + f.writes + " | " +
                 f.checked + " |\n";
    return table;
}

}  // namespace pc98::disk
