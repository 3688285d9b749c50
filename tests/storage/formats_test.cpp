// The registry of image formats against what lists them: docs/manual.md's table is the one
// the registry makes, the manual page names every format, each row has a probe and a
// rank of its own, and the message for a file of none lists the formats read.
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "disk_fixture.h"
#include "storage/image/formats.h"

namespace formats {

namespace fs = std::filesystem;
using pc98::disk::image_formats;

const fs::path ROOT = fs::path(__FILE__).parent_path() / "../..";

std::string file_text(const fs::path& path) {
    const disktest::Bytes bytes = disktest::read_file(path.string());
    EXPECT_FALSE(bytes.empty()) << path << " cannot be read";
    return std::string(bytes.begin(), bytes.end());
}

// The lines between a begin marker's line and its end marker.
std::string between(const std::string& text, const std::string& begin, const std::string& end) {
    const size_t from = text.find(begin), to = text.find(end);
    if (from == std::string::npos || to == std::string::npos || to < from) return "";
    const size_t start = text.find('\n', from) + 1;
    return text.substr(start, to - start);
}

TEST(ImageFormats, TheManualsTableIsTheRegistrys) {
    const std::string manual = file_text(ROOT / "docs/manual.md");
    EXPECT_EQ(between(manual, "<!-- formats: begin", "<!-- formats: end -->"), pc98::disk::image_format_table())
        << "paste the table above between the formats markers of docs/manual.md";
}

TEST(ImageFormats, EveryRowHasAProbeAndARankOfItsOwnAndTheManualNamesIt) {
    const std::string manual = file_text(ROOT / "packaging/zkedit.1");
    const size_t from = manual.find("Formats are told by their contents"), to = manual.find("A DOS partition's first byte");
    ASSERT_LT(from, to);
    const std::string paragraph = manual.substr(from, to - from);
    ASSERT_FALSE(paragraph.empty());
    std::set<uint32_t> ranks;
    for (const auto& f : image_formats()) {
        SCOPED_TRACE(f.title);
        EXPECT_NE(f.probe, nullptr);
        EXPECT_TRUE(ranks.insert(f.probe_rank).second) << "two rows share rank " << f.probe_rank;
        const std::string names = f.names;
        for (size_t start = 0; start < names.size();) {
            const size_t comma = std::min(names.find(", ", start), names.size());
            EXPECT_NE(paragraph.find(names.substr(start, comma - start)), std::string::npos);
            start = comma + 2;
        }
    }
    for (const char* refused : {"CHD", "MFI", "HFE", "IMD", "TD0"}) EXPECT_NE(paragraph.find(refused), std::string::npos);
    EXPECT_EQ(pc98::disk::unknown_format_error(),
              "not a disk image of a known format (HDI, FDI, NHD, THD, VHD, SLH, D88, NFD, DCP, DIP, FDD or raw)");
}

}  // namespace formats
