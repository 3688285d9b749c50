/*
 * Keeps a built font ROM in a single file and hands it back only when size, layout mark, key and
 * checksum all agree. The writer appends the parts in the order in which the reader computes their
 * offsets, so the two must change together. A failed read gives nullptr and a failed write gives
 * false, so the caller can go on with a ROM it builds itself.
 */
#include "pc98/font/font_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "storage/file.h"
#include "storage/host_folder.h"

namespace pc98 {

namespace {

// The layout: MAGIC, the key's length (4 bytes, little-endian) and the key, the ROM's
// image, and a checksum of all that came before (8 bytes). The digit changes with it.
constexpr char MAGIC[8] = {'Z', 'K', 'R', 'O', 'M', 'C', '0', '1'};
constexpr size_t KEY_MAX = 4096;

// FNV-1a over 64-bit words (the tail byte by byte): a change of any byte is found.
uint64_t checksum(const uint8_t* data, size_t size) {
    uint64_t h = 0xCBF29CE484222325ull;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t w;
        std::memcpy(&w, data + i, 8);
        // The multiplier is odd, so each step can be undone and two different words never lead to
        // the same state. Words are loaded in the host's byte order.
        h = (h ^ w) * 0x100000001B3ull;
    }
    for (; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
    return h;
}

void put_le(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    // Lowest byte first: a key length of 300 (012Ch) in 4 bytes becomes 2C 01 00 00.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint64_t get_le(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t{p[i]} << (8 * i);
    return v;
}

}  // namespace

std::string font_cache_path() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // An unset, empty or relative value falls through to HOME.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/zkedit/font-rom";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache/zkedit/font-rom";
    return "";
}

std::shared_ptr<const FontRom> read_font_cache(const std::string& path, const std::string& key) {
    if (path.empty() || key.size() > KEY_MAX) return nullptr;
    const size_t expected = sizeof MAGIC + 4 + key.size() + FontRom::IMAGE_BYTES + 8;
    const HostFile file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    // The exact size is settled before anything is allocated or parsed, so every offset below lies
    // inside the buffer.
    if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<size_t>(st.st_size) != expected)
        return nullptr;
    std::vector<uint8_t> bytes(expected);
    if (::pread(file.fd(), bytes.data(), expected, 0) != static_cast<ssize_t>(expected)) return nullptr;
    const uint8_t* p = bytes.data();
    if (std::memcmp(p, MAGIC, sizeof MAGIC) != 0 || get_le(p + sizeof MAGIC, 4) != key.size() ||
        std::memcmp(p + sizeof MAGIC + 4, key.data(), key.size()) != 0 ||
        get_le(p + expected - 8, 8) != checksum(p, expected - 8))
        return nullptr;
    try {
        return FontRom::from_image(p + sizeof MAGIC + 4 + key.size(), FontRom::IMAGE_BYTES);
    } catch (const FontError&) {
        return nullptr;
    }
}

bool write_font_cache(const std::string& path, const std::string& key, const FontRom& rom) {
    if (path.empty() || key.size() > KEY_MAX) return false;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    make_folders(folder.string(), 0777);
    std::vector<uint8_t> bytes(MAGIC, MAGIC + sizeof MAGIC);
    put_le(bytes, key.size(), 4);
    bytes.insert(bytes.end(), key.begin(), key.end());
    const std::vector<uint8_t> image = rom.image();
    bytes.insert(bytes.end(), image.begin(), image.end());
    // The sum is taken before its own 8 bytes are appended, matching the reader's expected - 8.
    put_le(bytes, checksum(bytes.data(), bytes.size()), 8);

    // The temporary name is in the same folder because rename cannot cross file systems; mkostemp
    // fills in the X's in place.
    std::string temp = path + ".XXXXXX";
    const HostFile file(::mkostemp(temp.data(), O_CLOEXEC));
    if (file.fd() < 0) return false;
    if (!write_all(file.fd(), bytes.data(), bytes.size()) || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace pc98
