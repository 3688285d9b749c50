/*
 * Builds disk images for the tests and takes them apart again. FAT volumes are made, filled,
 * listed and checked by running mkfs.fat, mtools and fsck.fat through the shell, so the results do
 * not depend on the code under test. The wrap functions then put a plain sector-by-sector disk
 * into an image format and return a Wrapped, whose sector_offsets gives, for each linear sector
 * number, the place of its data in the new file. With that table unwrap can restore the plain disk
 * whatever order the format stores its sectors in.
 */
#include "disk_fixture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace disktest {

namespace fs = std::filesystem;
using pc98::disk::Geometry;
using pc98::disk::put_le16;
using pc98::disk::put_le32;

Scratch::Scratch() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zkedit-disk-XXXXXX";
    dir = mkdtemp(pattern);
}

Scratch::~Scratch() {
    // The error_code form keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// Returns standard output and error together. The status is the shell's exit code, or -1 if the
// shell did not exit normally.
std::string run(const std::string& command, int* status) {
    std::string out;
    // The variable turns off mtools' sanity checks, which refuse some unusual volumes. It is
    // exported so that it reaches each program of a pipeline too.
    FILE* p = popen(("export MTOOLS_SKIP_CHECK=1; " + command + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    const int rc = pclose(p);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

namespace {

// A failed assertion leaves only this function: the test is marked as failed, but the caller goes
// on with its next step.
void must_run(const std::string& command) {
    int status = 0;
    const std::string out = run(command, &status);
    ASSERT_EQ(status, 0) << command << "\n" << out;
}

// The mtools notation for a volume that starts at a byte offset within a file: 'd.img'  at 1024
// becomes 'd.img@@1024', quoted for the shell.
std::string at(const std::string& file, uint64_t offset) {
    return "'" + file + "@@" + std::to_string(offset) + "'";
}

// The drive name "::" stands for the image given with -i.
std::string dos(const std::string& path) { return "'::" + path + "'"; }

}  // namespace

// A file that cannot be opened reads as empty.
Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Overwrites in place. The file must exist already, since it is opened without O_CREAT, and the
// bytes around the written range stay as they were.
void write_at(const std::string& path, uint64_t offset, const Bytes& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Gives fewer than n bytes when the file ends first, and none on an error; wrap_linear relies on
// the short result for its last chunk.
Bytes read_at(const std::string& path, uint64_t offset, size_t n) {
    Bytes bytes(n);
    const int fd = ::open(path.c_str(), O_RDONLY);
    const ssize_t r = fd < 0 ? -1 : ::pread(fd, bytes.data(), n, static_cast<off_t>(offset));
    if (fd >= 0) ::close(fd);
    bytes.resize(r < 0 ? 0 : static_cast<size_t>(r));
    return bytes;
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on every platform and
// run.
Bytes random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes bytes(n);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void make_sparse(const std::string& path, uint64_t size) {
    // resize_file needs an existing file, so an empty one is made first. The added length reads as
    // zeros, and takes no room where the file system supports holes.
    write_file(path, {});
    fs::resize_file(path, size);
}

void mkfs(const std::string& file, uint64_t offset, uint32_t sector_size, uint32_t sectors,
          const std::string& options) {
    // The tool wants the offset in sectors and the size in KB: with 512-byte sectors, offset 1024
    // is passed as 2 and 2880 sectors as 1440. The offset should be a multiple of the sector size,
    // and the 64-bit product keeps large volumes from wrapping.
    must_run("mkfs.fat -S " + std::to_string(sector_size) + " --offset=" + std::to_string(offset / sector_size) +
             " " + options + " '" + file + "' " + std::to_string(uint64_t{sectors} * sector_size / 1024));
}

void mmd(const std::string& file, uint64_t offset, const std::string& folder) {
    must_run("mmd -i " + at(file, offset) + " " + dos(folder));
}

void mput(const std::string& file, uint64_t offset, const std::string& dos_path, const Bytes& bytes) {
    Scratch s;
    write_file(s.path("f"), bytes);
    // With -o an existing file is replaced without a question, which would otherwise wait for an
    // answer.
    must_run("mcopy -o -i " + at(file, offset) + " '" + s.path("f") + "' " + dos(dos_path));
}

Bytes mget(const std::string& file, uint64_t offset, const std::string& dos_path) {
    Scratch s;
    must_run("mcopy -n -i " + at(file, offset) + " " + dos(dos_path) + " '" + s.path("f") + "'");
    // The bytes are read into the result before the Scratch is destroyed and its folder removed.
    return read_file(s.path("f"));
}

// Uses run and not must_run, so an error message comes back as the text; -a lists hidden files
// too.
std::string mdir(const std::string& file, uint64_t offset, const std::string& folder) {
    return run("mdir -a -i " + at(file, offset) + " " + dos(folder));
}

void mdel(const std::string& file, uint64_t offset, const std::string& dos_path) {
    must_run("mdel -i " + at(file, offset) + " " + dos(dos_path));
}

void mtools_932() {
    // Written once per process, on the first call. The process id in the name keeps test programs
    // that run side by side from sharing the file.
    static const std::string config = [] {
        const std::string path = fs::temp_directory_path() / ("zkedit-mtools-932-" + std::to_string(getpid()));
        std::ofstream(path) << "default_codepage=932\n";
        return path;
    }();
    // The variable is inherited by every command started after this, so the code page stays in
    // force for the rest of the process.
    setenv("MTOOLSRC", config.c_str(), 1);
}

// Makes a folder under a plain ASCII name and then writes the CP932 bytes over that name in the
// image, so the bytes on disk do not depend on mtools' own conversion. Returns the name in CP932
// without padding.
std::string mmd_sjis(const std::string& file, uint64_t offset, const std::string& parent, const std::string& name) {
    static const char PLACEHOLDER[] = "ZKSJISNM   ";
    mmd(file, offset, parent + "/ZKSJISNM");
    int status = 0;
    std::string sjis = run("printf '%s' '" + name + "' | iconv -f UTF-8 -t CP932", &status);
    EXPECT_EQ(status, 0) << sjis;
    EXPECT_LE(sjis.size(), 8u);
    // A short name is padded with spaces to the full eight-byte field, so nothing of the
    // placeholder is left.
    sjis.resize(8, ' ');
    const Bytes bytes = read_file(file);
    // Looks for the name with its three blank extension bytes, 11 in all, without the literal's
    // terminator. Once it is overwritten, a later call finds only its own new entry.
    const auto at = std::search(bytes.begin(), bytes.end(), PLACEHOLDER, PLACEHOLDER + 11);
    EXPECT_NE(at, bytes.end());
    write_at(file, static_cast<uint64_t>(at - bytes.begin()), text(sjis));
    while (!sjis.empty() && sjis.back() == ' ') sjis.pop_back();
    return sjis;
}

std::string fsck_complaints(const std::string& file, uint64_t offset, uint64_t bytes) {
    // The volume is copied out to a file of its own, where it starts at byte 0 as fsck.fat
    // expects. With -n the check changes nothing.
    Scratch s;
    const Bytes part = read_at(file, offset, static_cast<size_t>(bytes));
    write_file(s.path("part"), part);
    int status = 0;
    const std::string out = run("fsck.fat -n '" + s.path("part") + "'", &status);
    // An empty result means that the check passed; otherwise it is the tool's whole output.
    return status == 0 ? std::string() : out;
}

void write_partition(const std::string& disk, uint32_t sector_size, uint32_t index, const PartitionSpec& p) {
    Bytes e(32, 0);
    e[0] = p.system;
    e[1] = p.type;
    e[8] = p.sector;
    e[9] = p.head;
    put_le16(&e[10], p.cylinder);
    put_le16(&e[14], p.end_cylinder);
    std::memset(&e[16], ' ', 16);
    std::memcpy(&e[16], p.name.data(), std::min<size_t>(p.name.size(), 16));
    // The table starts in the second sector and has 32 bytes an entry: with 512-byte sectors,
    // index 2 is at 512 + 64 = 576.
    write_at(disk, sector_size + index * 32, e);
}

namespace {

// Copies the plain disk after a header, sparse where the disk is zero.
Wrapped wrap_linear(const std::string& disk, const std::string& out, const Bytes& header,
                    uint32_t sector_size) {
    const uint64_t size = fs::file_size(disk);
    make_sparse(out, header.size() + size);
    write_at(out, 0, header);
    const Bytes zero(1 << 16, 0);
    for (uint64_t done = 0; done < size; done += zero.size()) {
        const Bytes chunk = read_at(disk, done, zero.size());
        // The last chunk may be shorter, so it is compared with as many zeros as it has bytes.
        // Skipped chunks stay holes in the sparse file.
        if (chunk != Bytes(zero.begin(), zero.begin() + chunk.size())) write_at(out, header.size() + done, chunk);
    }
    Wrapped w{out, {}};
    // After a 4096-byte header, sector 3 of 256 bytes is at 4096 + 768 = 4864.
    for (uint64_t s = 0; s < size / sector_size; ++s) w.sector_offsets.push_back(header.size() + s * sector_size);
    return w;
}

// The interleaved order of the records of a track.
std::vector<uint32_t> records(uint32_t sectors) {
    // Eight sectors give 1, 3, 5, 7, 2, 4, 6, 8, so a reader that ignores the sector numbers in
    // the image gets the wrong data.
    std::vector<uint32_t> r;
    for (uint32_t i = 1; i <= sectors; i += 2) r.push_back(i);
    for (uint32_t i = 2; i <= sectors; i += 2) r.push_back(i);
    return r;
}

// The size is 128 shifted left by the code: 256 gives 1, 512 gives 2 and 1024 gives 3.
uint8_t size_code(uint32_t sector_size) {
    uint8_t n = 0;
    while ((128u << n) < sector_size) ++n;
    return n;
}

// Record numbers start at 1, cylinders and heads at 0. With 2 heads and 8 sectors, cylinder 1,
// head 1, record 3 is (1 * 2 + 1) * 8 + 2 = 26.
uint64_t lba(Geometry g, uint32_t c, uint32_t h, uint32_t r) { return (uint64_t{c} * g.heads + h) * g.sectors + r - 1; }

}  // namespace

Wrapped wrap_hdi(const std::string& disk, const std::string& out, uint32_t sector_size, Geometry g,
                 uint32_t header) {
    Bytes h(header, 0);
    put_le32(&h[0x04], g.heads <= 2 ? 0x90 : 0);
    // The header length is the caller's choice and is stored here, so the data start can vary
    // between images. It must be at least 0x20 to hold the fields below.
    put_le32(&h[0x08], header);
    put_le32(&h[0x0C], g.cylinders * g.heads * g.sectors * sector_size);
    put_le32(&h[0x10], sector_size);
    put_le32(&h[0x14], g.sectors);
    put_le32(&h[0x18], g.heads);
    put_le32(&h[0x1C], g.cylinders);
    return wrap_linear(disk, out, h, sector_size);
}

Wrapped wrap_nhd(const std::string& disk, const std::string& out, uint32_t sector_size, Geometry g) {
    Bytes h(512, 0);
    // Fourteen characters and the terminator.
    std::memcpy(h.data(), "T98HDDIMAGE.R0", 15);
    put_le32(&h[0x110], 512);
    put_le32(&h[0x114], g.cylinders);
    put_le16(&h[0x118], static_cast<uint16_t>(g.heads));
    put_le16(&h[0x11A], static_cast<uint16_t>(g.sectors));
    put_le16(&h[0x11C], static_cast<uint16_t>(sector_size));
    return wrap_linear(disk, out, h, sector_size);
}

Wrapped wrap_thd(const std::string& disk, const std::string& out) {
    Bytes h(256, 0);
    // The header holds just a cylinder count; 8 heads, 33 sectors and 256 bytes are fixed, which
    // is why no Geometry is passed. One cylinder is 67584 bytes.
    put_le16(&h[0], static_cast<uint16_t>(fs::file_size(disk) / (8 * 33 * 256)));
    return wrap_linear(disk, out, h, 256);
}

// Each track is a run of sectors, each with a 16-byte header before its data, and the table at
// 0x20 gives the file offset of each track. The 0x2B0-byte header leaves room for 164 tracks.
Wrapped wrap_d88(const std::string& disk, const std::string& out, uint32_t sector_size, Geometry g,
                 bool write_protected) {
    const Bytes plain = read_file(disk);
    Bytes image(0x2B0, 0);
    std::memcpy(image.data(), "ZKTEST", 6);
    image[0x1A] = write_protected ? 0x10 : 0;
    image[0x1B] = 0x20;   // 2HD
    Wrapped w{out, std::vector<uint64_t>(plain.size() / sector_size)};
    for (uint32_t c = 0; c < g.cylinders; ++c)
        for (uint32_t hd = 0; hd < g.heads; ++hd) {
            put_le32(&image[0x20 + 4 * (c * g.heads + hd)], static_cast<uint32_t>(image.size()));
            for (const uint32_t r : records(g.sectors)) {
                Bytes s(16, 0);
                s[0] = static_cast<uint8_t>(c);
                s[1] = static_cast<uint8_t>(hd);
                s[2] = static_cast<uint8_t>(r);
                s[3] = size_code(sector_size);
                put_le16(&s[4], static_cast<uint16_t>(g.sectors));
                put_le16(&s[0x0E], static_cast<uint16_t>(sector_size));
                image.insert(image.end(), s.begin(), s.end());
                const uint64_t n = lba(g, c, hd, r);
                // Taken after the sector header is added and before the data, so it points at the
                // data itself.
                w.sector_offsets[n] = image.size();
                image.insert(image.end(), plain.begin() + n * sector_size, plain.begin() + (n + 1) * sector_size);
            }
        }
    // The total size is known only once all tracks are in.
    put_le32(&image[0x1C], static_cast<uint32_t>(image.size()));
    write_file(out, image);
    return w;
}

Wrapped wrap_nfd0(const std::string& disk, const std::string& out, uint32_t sector_size, Geometry g) {
    const Bytes plain = read_file(disk);
    // A fixed table of 163 tracks with 26 entries of 16 bytes, whatever the geometry: 288 + 67808
    // + 16 = 68112 bytes.
    constexpr uint32_t HEADER = 0x120 + 163 * 26 * 16 + 0x10;
    Bytes image(HEADER, 0);
    std::memcpy(image.data(), "T98FDDIMAGE.R0", 15);
    put_le32(&image[0x110], HEADER);
    image[0x115] = static_cast<uint8_t>(g.heads);
    // 0xFF marks an entry as unused; tracks with fewer than 26 sectors keep it in their remaining
    // entries.
    for (size_t i = 0; i < 163 * 26; ++i) image[0x120 + i * 16] = 0xFF;
    Wrapped w{out, std::vector<uint64_t>(plain.size() / sector_size)};
    for (uint32_t c = 0; c < g.cylinders; ++c)
        for (uint32_t hd = 0; hd < g.heads; ++hd) {
            uint32_t slot = 0;
            for (const uint32_t r : records(g.sectors)) {
                // With 2 heads, cylinder 1, head 0 is track 2 and starts at entry 52.
                uint8_t* s = &image[0x120 + ((c * g.heads + hd) * 26 + slot++) * 16];
                s[0] = static_cast<uint8_t>(c);
                s[1] = static_cast<uint8_t>(hd);
                s[2] = static_cast<uint8_t>(r);
                s[3] = size_code(sector_size);
            }
        }
    // The data follow in table order.
    for (size_t i = 0; i < 163 * 26; ++i) {
        // Fetched again on each pass, because the insert below can move the image's memory.
        const uint8_t* s = &image[0x120 + i * 16];
        if (s[0] == 0xFF) continue;
        const uint64_t n = lba(g, s[0], s[1], s[2]);
        w.sector_offsets[n] = image.size();
        image.insert(image.end(), plain.begin() + n * sector_size, plain.begin() + (n + 1) * sector_size);
    }
    write_file(out, image);
    return w;
}

Wrapped wrap_nfd1(const std::string& disk, const std::string& out, uint32_t sector_size, Geometry g) {
    const Bytes plain = read_file(disk);
    constexpr uint32_t HEADER = 0x3C0;
    Bytes image(HEADER, 0);
    std::memcpy(image.data(), "T98FDDIMAGE.R1", 15);
    put_le32(&image[0x110], HEADER);
    image[0x115] = static_cast<uint8_t>(g.heads);
    Wrapped w{out, std::vector<uint64_t>(plain.size() / sector_size)};
    for (uint32_t c = 0; c < g.cylinders; ++c)
        for (uint32_t hd = 0; hd < g.heads; ++hd) {
            put_le32(&image[0x120 + 4 * (c * g.heads + hd)], static_cast<uint32_t>(image.size()));
            // The first sector of each track carries one retry copy, as real dumps do.
            const std::vector<uint32_t> order = records(g.sectors);
            // A track is a 16-byte head with the sector count, then all the sector entries, then
            // all the data; with 8 sectors the data start 144 bytes in.
            Bytes track(16, 0);
            put_le16(&track[0], static_cast<uint16_t>(order.size()));
            for (size_t i = 0; i < order.size(); ++i) {
                Bytes s(16, 0);
                s[0] = static_cast<uint8_t>(c);
                s[1] = static_cast<uint8_t>(hd);
                s[2] = static_cast<uint8_t>(order[i]);
                s[3] = size_code(sector_size);
                s[10] = i == 0 ? 1 : 0;
                track.insert(track.end(), s.begin(), s.end());
            }
            image.insert(image.end(), track.begin(), track.end());
            for (size_t i = 0; i < order.size(); ++i) {
                const uint64_t n = lba(g, c, hd, order[i]);
                // For the doubled sector this is the first copy, the one unwrap will read.
                w.sector_offsets[n] = image.size();
                for (int copy = 0; copy < (i == 0 ? 2 : 1); ++copy)
                    image.insert(image.end(), plain.begin() + n * sector_size,
                                 plain.begin() + (n + 1) * sector_size);
            }
        }
    write_file(out, image);
    return w;
}

Wrapped wrap_vhd(const std::string& disk, const std::string& out, uint32_t sector_size, Geometry g) {
    Bytes h(0xDC, 0);
    std::memcpy(h.data(), "VHD1.00", 8);
    // Exactly 16 characters, copied without a terminator.
    std::memcpy(&h[8], "zkedit test disk", 16);
    const uint32_t total = g.cylinders * g.heads * g.sectors;
    // The size in whole megabytes, rounded down; the product is made in 64 bits before the shift.
    put_le16(&h[0x8C], static_cast<uint16_t>(uint64_t{total} * sector_size >> 20));
    put_le16(&h[0x8E], static_cast<uint16_t>(sector_size));
    h[0x90] = static_cast<uint8_t>(g.sectors);
    h[0x91] = static_cast<uint8_t>(g.heads);
    put_le16(&h[0x92], static_cast<uint16_t>(g.cylinders));
    put_le32(&h[0x94], total);
    return wrap_linear(disk, out, h, sector_size);
}

Wrapped wrap_slh(const std::string& disk, const std::string& out, uint32_t sector_size, Geometry g) {
    Bytes h(512, 0);
    std::memcpy(h.data(), "HDIM", 4);
    const uint64_t bytes = uint64_t{g.cylinders} * g.heads * g.sectors * sector_size;
    // The 64-bit byte count is stored as two little-endian halves, low half first.
    put_le32(&h[4], static_cast<uint32_t>(bytes));
    put_le32(&h[8], static_cast<uint32_t>(bytes >> 32));
    put_le32(&h[0x0C], sector_size);
    put_le32(&h[0x10], g.cylinders);
    put_le32(&h[0x14], g.heads);
    put_le32(&h[0x18], g.sectors);
    return wrap_linear(disk, out, h, sector_size);
}

// Cuts the zeros off the end but keeps whole sectors: with header and sector of 512 and the last
// nonzero byte at 1300, the file ends at 1536. An all-zero disk leaves only the header. It suits
// images whose sectors follow the header in linear order.
void trim_to_data(const Wrapped& image, uint32_t sector_size) {
    const Bytes bytes = read_file(image.file);
    const uint64_t header = image.sector_offsets.front();
    uint64_t end = bytes.size();
    while (end > header && bytes[end - 1] == 0) --end;
    end = header + (end - header + sector_size - 1) / sector_size * sector_size;
    fs::resize_file(image.file, end);
}

std::string full_length_copy(const Wrapped& image, uint32_t sector_size, const std::string& out) {
    fs::copy_file(image.file, out, fs::copy_options::overwrite_existing);
    // Growing the file fills it with zeros, which brings back the sectors that trim_to_data cut,
    // so every entry of sector_offsets lies inside the copy.
    fs::resize_file(out, image.sector_offsets.back() + sector_size);
    return out;
}

// Needs an image of full length, since each listed sector is read whole. Going through the table
// in linear order undoes any interleaving.
void unwrap(const Wrapped& image, uint32_t sector_size, const std::string& disk) {
    const Bytes bytes = read_file(image.file);
    Bytes plain;
    for (const uint64_t at : image.sector_offsets)
        plain.insert(plain.end(), bytes.begin() + at, bytes.begin() + at + sector_size);
    write_file(disk, plain);
}

}  // namespace disktest
