#include "disk_fixture.h"

#include "image_writers/image_writers.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>
#include <random>
#include <set>
#include <sstream>

namespace disktest {

namespace fs = std::filesystem;
using pc98::disk::Geometry;
using pc98::disk::put_le16;
using pc98::disk::put_le32;

Scratch::Scratch() {
    char pattern[] = "/tmp/zkedit-disk-XXXXXX";
    dir = mkdtemp(pattern);
}

Scratch::~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
}

AccessLog::AccessLog() {
    pc98::disk::set_device_access_hook([this](const pc98::disk::DeviceAccess& a) { accesses.push_back(a); });
}

AccessLog::~AccessLog() { pc98::disk::set_device_access_hook(nullptr); }

size_t AccessLog::count(pc98::disk::DeviceAccess::Kind kind) const {
    return static_cast<size_t>(
        std::count_if(accesses.begin(), accesses.end(), [&](const pc98::disk::DeviceAccess& a) { return a.kind == kind; }));
}

std::string AccessLog::read_twice(uint32_t sector_size) const {
    using pc98::disk::DeviceAccess;
    std::set<std::pair<uint64_t, uint64_t>> read;   // operation, sector
    for (size_t i = 0; i < accesses.size(); ++i) {
        const DeviceAccess& a = accesses[i];
        if (a.kind == DeviceAccess::outside)
            return "a read outside any operation of bytes " + std::to_string(a.offset) + "+" + std::to_string(a.bytes);
        if (a.kind != DeviceAccess::load && a.kind != DeviceAccess::fresh) continue;
        const bool check = a.kind == DeviceAccess::fresh &&
                           std::any_of(accesses.begin() + static_cast<std::ptrdiff_t>(i) + 1, accesses.end(),
                                       [&](const DeviceAccess& w) {
                                           return w.kind == DeviceAccess::write && w.operation == a.operation &&
                                                  w.offset <= a.offset && a.offset + a.bytes <= w.offset + w.bytes;
                                       });
        if (check) continue;
        for (uint64_t s = a.offset / sector_size; s * sector_size < a.offset + a.bytes; ++s)
            if (!read.emplace(a.operation, s).second)
                return "operation " + std::to_string(a.operation) + " reads sector " + std::to_string(s) + " twice";
    }
    return "";
}

std::string run(const std::string& command, int* status) {
    std::string out;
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

void must_run(const std::string& command) {
    int status = 0;
    const std::string out = run(command, &status);
    ASSERT_EQ(status, 0) << command << "\n" << out;
}

std::string at(const std::string& file, uint64_t offset) {
    return "'" + file + "@@" + std::to_string(offset) + "'";
}

std::string dos(const std::string& path) { return "'::" + path + "'"; }

}  // namespace

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_at(const std::string& path, uint64_t offset, const Bytes& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

Bytes read_at(const std::string& path, uint64_t offset, size_t n) {
    Bytes bytes(n);
    const int fd = ::open(path.c_str(), O_RDONLY);
    const ssize_t r = fd < 0 ? -1 : ::pread(fd, bytes.data(), n, static_cast<off_t>(offset));
    if (fd >= 0) ::close(fd);
    bytes.resize(r < 0 ? 0 : static_cast<size_t>(r));
    return bytes;
}

Bytes random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes bytes(n);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void make_sparse(const std::string& path, uint64_t size) {
    write_file(path, {});
    fs::resize_file(path, size);
}

void mkfs(const std::string& file, uint64_t offset, uint32_t sector_size, uint32_t sectors,
          const std::string& options) {
    must_run("mkfs.fat -S " + std::to_string(sector_size) + " --offset=" + std::to_string(offset / sector_size) +
             " " + options + " '" + file + "' " + std::to_string(uint64_t{sectors} * sector_size / 1024));
}

void mmd(const std::string& file, uint64_t offset, const std::string& folder) {
    must_run("mmd -i " + at(file, offset) + " " + dos(folder));
}

void mput(const std::string& file, uint64_t offset, const std::string& dos_path, const Bytes& bytes) {
    Scratch s;
    write_file(s.path("f"), bytes);
    must_run("mcopy -o -i " + at(file, offset) + " '" + s.path("f") + "' " + dos(dos_path));
}

Bytes mget(const std::string& file, uint64_t offset, const std::string& dos_path) {
    Scratch s;
    must_run("mcopy -n -i " + at(file, offset) + " " + dos(dos_path) + " '" + s.path("f") + "'");
    return read_file(s.path("f"));
}

std::string mdir(const std::string& file, uint64_t offset, const std::string& folder) {
    return run("mdir -a -i " + at(file, offset) + " " + dos(folder));
}

void mdel(const std::string& file, uint64_t offset, const std::string& dos_path) {
    must_run("mdel -i " + at(file, offset) + " " + dos(dos_path));
}

void mtools_932() {
    static const std::string config = [] {
        const std::string path = fs::temp_directory_path() / ("zkedit-mtools-932-" + std::to_string(getpid()));
        std::ofstream(path) << "default_codepage=932\n";
        return path;
    }();
    setenv("MTOOLSRC", config.c_str(), 1);
}

std::string mmd_sjis(const std::string& file, uint64_t offset, const std::string& parent, const std::string& name) {
    static const char PLACEHOLDER[] = "ZKSJISNM   ";
    mmd(file, offset, parent + "/ZKSJISNM");
    int status = 0;
    std::string sjis = run("printf '%s' '" + name + "' | iconv -f UTF-8 -t CP932", &status);
    EXPECT_EQ(status, 0) << sjis;
    EXPECT_LE(sjis.size(), 8u);
    sjis.resize(8, ' ');
    const Bytes bytes = read_file(file);
    const auto at = std::search(bytes.begin(), bytes.end(), PLACEHOLDER, PLACEHOLDER + 11);
    EXPECT_NE(at, bytes.end());
    write_at(file, static_cast<uint64_t>(at - bytes.begin()), text(sjis));
    while (!sjis.empty() && sjis.back() == ' ') sjis.pop_back();
    return sjis;
}

std::string fsck_complaints(const std::string& file, uint64_t offset, uint64_t bytes) {
    Scratch s;
    const Bytes part = read_at(file, offset, static_cast<size_t>(bytes));
    write_file(s.path("part"), part);
    int status = 0;
    const std::string out = run("fsck.fat -n '" + s.path("part") + "'", &status);
    return status == 0 ? std::string() : out;
}

std::string fsck_serious(const std::string& report) {
    static const char* const HARMLESS[] = {"fsck.fat ", "FATs differ but appear to be intact.", "  Using first FAT.",
                                           "Reclaimed ", "Leaving filesystem unchanged.", "/part: "};
    std::string out, line;
    std::istringstream lines(report);
    while (std::getline(lines, line)) {
        bool harmless = line.empty();
        for (const char* h : HARMLESS) harmless = harmless || line.find(h) != std::string::npos;
        if (!harmless) out += line + "\n";
    }
    return out;
}

void write_partition(const std::string& disk, uint32_t sector_size, uint32_t index, const PartitionSpec& p) {
    write_at(disk, sector_size + index * 32, imagewriters::partition_entry(p));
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
        if (chunk != Bytes(zero.begin(), zero.begin() + chunk.size())) write_at(out, header.size() + done, chunk);
    }
    Wrapped w{out, {}};
    for (uint64_t s = 0; s < size / sector_size; ++s) w.sector_offsets.push_back(header.size() + s * sector_size);
    return w;
}

// A whole image built in memory, written out.
Wrapped write_image(const std::string& out, imagewriters::Image image) {
    write_file(out, image.bytes);
    return {out, std::move(image.sector_offsets)};
}

}  // namespace

Wrapped wrap_hdi(const std::string& disk, const std::string& out, uint32_t sector_size, Geometry g,
                 uint32_t header) {
    return wrap_linear(disk, out, imagewriters::hdi_header(sector_size, g, header), sector_size);
}

Wrapped wrap_nhd(const std::string& disk, const std::string& out, uint32_t sector_size, Geometry g) {
    return wrap_linear(disk, out, imagewriters::nhd_header(sector_size, g), sector_size);
}

Wrapped wrap_thd(const std::string& disk, const std::string& out) {
    return wrap_linear(disk, out, imagewriters::thd_header(static_cast<uint32_t>(fs::file_size(disk) / (8 * 33 * 256))),
                       256);
}

Wrapped wrap_dip(const std::string& disk, const std::string& out) {
    return wrap_linear(disk, out, imagewriters::dip_header(), 1024);
}

Wrapped wrap_d88(const std::string& disk, const std::string& out, uint32_t sector_size, Geometry g,
                 bool write_protected) {
    return write_image(out, imagewriters::d88(read_file(disk), sector_size, g, write_protected));
}

Wrapped wrap_nfd0(const std::string& disk, const std::string& out, uint32_t sector_size, Geometry g) {
    return write_image(out, imagewriters::nfd0(read_file(disk), sector_size, g));
}

Wrapped wrap_nfd1(const std::string& disk, const std::string& out, uint32_t sector_size, Geometry g, bool extras) {
    return write_image(out, imagewriters::nfd1(read_file(disk), sector_size, g, extras));
}

Wrapped wrap_fdd(const std::string& disk, const std::string& out, uint32_t sector_size, Geometry g) {
    return write_image(out, imagewriters::fdd(read_file(disk), sector_size, g));
}

Wrapped wrap_dcp(const std::string& disk, const std::string& out, uint32_t sector_size, Geometry g,
                 const std::vector<bool>& stored) {
    return write_image(out, imagewriters::dcp(read_file(disk), sector_size, g, stored));
}

Wrapped wrap_vhd(const std::string& disk, const std::string& out, uint32_t sector_size, Geometry g) {
    return wrap_linear(disk, out, imagewriters::vhd_header(sector_size, g), sector_size);
}

Wrapped wrap_slh(const std::string& disk, const std::string& out, uint32_t sector_size, Geometry g) {
    return wrap_linear(disk, out, imagewriters::slh_header(sector_size, g), sector_size);
}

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
    fs::resize_file(out, image.sector_offsets.back() + sector_size);
    return out;
}

void unwrap(const Wrapped& image, uint32_t sector_size, const std::string& disk) {
    const Bytes bytes = read_file(image.file);
    Bytes plain;
    for (const uint64_t at : image.sector_offsets)
        if (at == pc98::disk::NO_SECTOR) plain.insert(plain.end(), sector_size, 0);
        else plain.insert(plain.end(), bytes.begin() + at, bytes.begin() + at + sector_size);
    write_file(disk, plain);
}

void unwrap_fdd(const std::string& image, const std::string& disk) {
    const Bytes bytes = read_file(image);
    // Entries of 12 bytes from DCh, 26 a track, tracks cylinder by cylinder, head by head:
    // C (FFh: none), H, R, N, the fill byte, and the data's offset at 8.
    std::map<std::tuple<uint8_t, uint8_t, uint8_t>, Bytes> sectors;
    uint32_t cylinders = 0, heads = 0, per_track = 0;
    for (uint32_t i = 0; i < 160 * 26; ++i) {
        const uint8_t* e = &bytes[0xDC + 12 * i];
        if (e[0] == 0xFF) continue;
        const uint32_t size = 128u << e[3], at = pc98::disk::le32(e + 8);
        sectors[{e[0], e[1], e[2]}] = at == 0xFFFFFFFF ? Bytes(size, e[4]) : Bytes(&bytes[at], &bytes[at] + size);
        cylinders = std::max<uint32_t>(cylinders, e[0] + 1u);
        heads = std::max<uint32_t>(heads, e[1] + 1u);
        per_track = std::max<uint32_t>(per_track, e[2]);
    }
    Bytes plain;
    for (uint32_t c = 0; c < cylinders; ++c)
        for (uint32_t h = 0; h < heads; ++h)
            for (uint32_t r = 1; r <= per_track; ++r) {
                const Bytes& sector = sectors.at({uint8_t(c), uint8_t(h), uint8_t(r)});
                plain.insert(plain.end(), sector.begin(), sector.end());
            }
    write_file(disk, plain);
}

Bytes imgtool_get(const std::string& image, const std::string& format, const std::string& name) {
    Scratch s;
    int status = 0;
    const std::string out =
        run("imgtool get " + format + " '" + image + "' '" + name + "' '" + s.path("f") + "'", &status);
    EXPECT_EQ(status, 0) << out;
    return read_file(s.path("f"));
}

std::string floptool_raw(const std::string& image, const std::string& format, const std::string& disk,
                         const std::string& output) {
    std::error_code ec;
    fs::remove(disk, ec);
    int status = 0;
    const std::string out =
        run("floptool flopconvert " + format + " " + output + " '" + image + "' '" + disk + "'", &status);
    return status == 0 && fs::exists(disk) ? std::string() : "floptool failed (" + std::to_string(status) + "): " + out;
}

}  // namespace disktest
