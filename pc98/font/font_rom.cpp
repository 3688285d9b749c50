#include "pc98/font/font_rom.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "pc98/font/font_cache.h"
#include "storage/file.h"

namespace pc98 {

namespace {

constexpr const char* DEFAULT_FONT_DIR = "/usr/share/fonts/X11/misc";
constexpr const char* ANK_FILE = "shnm8x16r.pcf.gz";
constexpr const char* KANJI_FILE = "shnmk16.pcf.gz";
constexpr int CELL_ROWS = 16;

[[noreturn]] void fail(const std::string& path, const char* what) {
    throw FontError("font file " + path + " " + what +
                    "; it comes with the Debian package xfonts-shinonome");
}

// Only a regular file is read (a FIFO would hang start-up), at most this many bytes,
// inflated too when it is gzip-compressed.
constexpr size_t FONT_MAX_BYTES = size_t{64} << 20;

// The stat of a font file that exists and is a regular file; FontError otherwise.
struct stat font_stat(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) fail(path, errno == ENOENT ? "is missing" : "cannot be read");
    if (!S_ISREG(st.st_mode)) fail(path, "is not a regular file");
    return st;
}

// A gzip file inflated in one pass into memory (through FreeType's gzip stream, which
// seeks back and forth, the same bytes were inflated several times over).
std::vector<uint8_t> inflate_gzip(const std::string& path, const std::vector<uint8_t>& gz) {
    // The gzip trailer holds the inflated size (modulo 4 GB): room for it at once.
    size_t guess = gz.size() >= 4 ? static_cast<size_t>(gz[gz.size() - 4]) | size_t{gz[gz.size() - 3]} << 8 |
                                        size_t{gz[gz.size() - 2]} << 16 | size_t{gz[gz.size() - 1]} << 24
                                  : 0;
    std::vector<uint8_t> out(std::clamp<size_t>(guess, 1, FONT_MAX_BYTES));
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) fail(path, "cannot be inflated");
    z.next_in = const_cast<Bytef*>(gz.data());
    z.avail_in = static_cast<uInt>(gz.size());
    int status = Z_OK;
    while (status == Z_OK) {
        if (z.total_out == out.size()) {
            if (out.size() >= FONT_MAX_BYTES) break;
            out.resize(std::min(out.size() * 2, FONT_MAX_BYTES));
        }
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        status = inflate(&z, Z_NO_FLUSH);
    }
    out.resize(z.total_out);
    inflateEnd(&z);
    if (status != Z_STREAM_END) fail(path, "is damaged (it does not inflate)");
    return out;
}

// The font file's bytes, inflated when it is gzip-compressed.
std::vector<uint8_t> read_font_file(const std::string& path) {
    // Not waiting on a FIFO or a device: what is opened is checked before it is read.
    const HostFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.fd() < 0) fail(path, errno == ENOENT ? "is missing" : "cannot be read");
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0) fail(path, "cannot be read");
    if (!S_ISREG(st.st_mode)) fail(path, "is not a regular file");
    if (static_cast<uint64_t>(st.st_size) > FONT_MAX_BYTES) fail(path, "is too large for a font");
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(path, "cannot be read");
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) return inflate_gzip(path, bytes);
    return bytes;
}

// FreeType, loaded when a font ROM is first built from the fonts rather than at the
// program's start: the verbs, and runs that find the ROM in the cache, never load it nor
// the libraries it brings (libpng, brotli, bzip2). It stays loaded until the end.
#define ZK_FREETYPE_CALLS(X)                                                                \
    X(FT_Init_FreeType) X(FT_Done_FreeType) X(FT_New_Memory_Face) X(FT_Done_Face)            \
    X(FT_Set_Charmap) X(FT_Select_Size) X(FT_Get_First_Char) X(FT_Get_Next_Char) X(FT_Load_Glyph)
struct FreeType {
#define ZK_FREETYPE_POINTER(name) decltype(&::name) name = nullptr;
    ZK_FREETYPE_CALLS(ZK_FREETYPE_POINTER)
#undef ZK_FREETYPE_POINTER
};
constexpr const char* FREETYPE_LIBRARY = "libfreetype.so.6";   // FreeType 2's ABI

// The calls, or FontError when the library or one of them cannot be found.
const FreeType& freetype() {
    static const std::pair<FreeType, std::string> loaded = [] {
        std::pair<FreeType, std::string> r;
        void* library = ::dlopen(FREETYPE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            r.second = ::dlerror();
            return r;
        }
#define ZK_FREETYPE_LOOKUP(name)                                                            \
        r.first.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));         \
        if (!r.first.name && r.second.empty()) r.second = std::string(#name) + " is missing";
        ZK_FREETYPE_CALLS(ZK_FREETYPE_LOOKUP)
#undef ZK_FREETYPE_LOOKUP
        return r;
    }();
    if (!loaded.second.empty())
        throw FontError(std::string("the fonts cannot be read: FreeType (") + FREETYPE_LIBRARY +
                        ") cannot be loaded: " + loaded.second +
                        "; it comes with the Debian package libfreetype6");
    return loaded.first;
}

// One bitmap font opened with FreeType. The Shinonome PCF fonts carry a single
// charmap whose codes are the characters' own codes (JIS X 0201 bytes, JIS X 0208
// codes), which is exactly how the ROM is addressed.
class BitmapFont {
public:
    explicit BitmapFont(const std::string& path)
        : ft_(freetype()), path_(path), pcf_(read_font_file(path)), library_(nullptr, {ft_}),
          face_(nullptr, {ft_}) {
        FT_Library library = nullptr;
        if (ft_.FT_Init_FreeType(&library) != 0) fail(path, "cannot be read (FreeType failed)");
        library_.reset(library);
        FT_Face face = nullptr;
        if (ft_.FT_New_Memory_Face(library, pcf_.data(), static_cast<FT_Long>(pcf_.size()), 0, &face) != 0)
            fail(path, "cannot be read as a font");
        face_.reset(face);
        if (face->num_charmaps < 1 || face->num_fixed_sizes < 1 ||
            ft_.FT_Set_Charmap(face, face->charmaps[0]) != 0 || ft_.FT_Select_Size(face, 0) != 0)
            fail(path, "is not a bitmap font with a charmap");
        ascent_ = static_cast<int>(face->size->metrics.ascender >> 6);
    }

    // Calls `take(code, cell)` for every character of the font with its glyph drawn into
    // a cell of 16 rows of `row_bytes` bytes (bit 7 leftmost), placed by the ascent.
    void each_glyph(int row_bytes, const std::function<void(uint32_t, const uint8_t*)>& take) {
        uint8_t cell[CELL_ROWS * 2];
        FT_UInt index = 0;
        for (FT_ULong code = ft_.FT_Get_First_Char(face_.get(), &index); index != 0;
             code = ft_.FT_Get_Next_Char(face_.get(), code, &index)) {
            if (ft_.FT_Load_Glyph(face_.get(), index, FT_LOAD_DEFAULT) != 0) continue;
            const FT_GlyphSlot g = face_->glyph;
            if (g->format != FT_GLYPH_FORMAT_BITMAP || g->bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
                fail(path_, "holds a glyph that is not a one-bit bitmap");
            std::memset(cell, 0, sizeof cell);
            place(g, row_bytes, cell);
            take(static_cast<uint32_t>(code), cell);
        }
    }

private:
    // Each bitmap row (at most 32 pixels wide here) is taken as one word, shifted by the
    // glyph's left bearing and cut to the cell's width.
    void place(FT_GlyphSlot g, int row_bytes, uint8_t* cell) const {
        const FT_Bitmap& bm = g->bitmap;
        const int top = ascent_ - g->bitmap_top;
        const int width = std::min(static_cast<int>(bm.width), 32);
        const int src_bytes = std::min((width + 7) / 8, std::abs(bm.pitch));
        const uint32_t keep = width == 32 ? ~0u : ~(~0u >> width);
        for (int r = 0; r < static_cast<int>(bm.rows); ++r) {
            const int y = top + r;
            if (y < 0 || y >= CELL_ROWS) continue;
            const uint8_t* src = bm.buffer + r * bm.pitch;
            uint32_t bits = 0;
            for (int i = 0; i < src_bytes; ++i) bits |= uint32_t{src[i]} << (24 - 8 * i);
            bits &= keep;
            const int left = g->bitmap_left;
            bits = left >= 32 || left <= -32 ? 0 : left >= 0 ? bits >> left : bits << -left;
            for (int i = 0; i < row_bytes; ++i)
                cell[y * row_bytes + i] = static_cast<uint8_t>(bits >> (24 - 8 * i));
        }
    }

    struct DoneLibrary {
        const FreeType& ft;
        void operator()(FT_Library l) const { ft.FT_Done_FreeType(l); }
    };
    struct DoneFace {
        const FreeType& ft;
        void operator()(FT_Face f) const { ft.FT_Done_Face(f); }
    };

    const FreeType& ft_;
    std::string path_;
    std::vector<uint8_t> pcf_;                               // the face reads it: freed after
    std::unique_ptr<FT_LibraryRec_, DoneLibrary> library_;   // before the face: freed after it
    std::unique_ptr<FT_FaceRec_, DoneFace> face_;
    int ascent_ = 0;
};

std::string font_folder(const std::string& dir) {
    if (!dir.empty()) return dir;
    const char* env = std::getenv("ZKEDIT_FONT_DIR");
    if (env && *env) return env;
    return DEFAULT_FONT_DIR;
}

// What a cached ROM was built from: the folder and each font file's identity, size and
// times (a file replaced or touched is another key).
std::string font_key(const std::string& folder) {
    std::string key = folder;
    for (const char* name : {ANK_FILE, KANJI_FILE}) {
        const struct stat st = font_stat(folder + "/" + name);
        for (const uint64_t v : {uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size),
                                 uint64_t(st.st_mtim.tv_sec), uint64_t(st.st_mtim.tv_nsec),
                                 uint64_t(st.st_ctim.tv_sec), uint64_t(st.st_ctim.tv_nsec)})
            key += " " + std::to_string(v);
    }
    return key;
}

}  // namespace

std::shared_ptr<const FontRom> FontRom::load(const std::string& dir) {
    const std::string folder = font_folder(dir);
    // Every machine of the process that asks for the same folder shares one copy.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const FontRom>> cache;
    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto found = cache.find(folder); found != cache.end()) return found->second;
    auto rom = open(folder);
    cache.emplace(folder, rom);
    return rom;
}

std::shared_ptr<const FontRom> FontRom::open(const std::string& dir) {
    const std::string folder = font_folder(dir);
    const std::string key = font_key(folder);
    const std::string cache_file = font_cache_path();
    if (auto rom = read_font_cache(cache_file, key)) return rom;
    auto rom = build(folder);
    // Only when the fonts did not change while they were read.
    if (font_key(folder) == key) write_font_cache(cache_file, key, *rom);
    return rom;
}

std::shared_ptr<const FontRom> FontRom::build(const std::string& dir) {
    const std::string folder = font_folder(dir);
    auto rom = std::make_shared<FontRom>();
    BitmapFont(folder + "/" + ANK_FILE).each_glyph(1, [&](uint32_t code, const uint8_t* cell) {
        if (code < 256) std::memcpy(rom->ank_[code].data(), cell, 16);
    });
    rom->kanji_.assign(JIS_CELLS * JIS_CELLS, {});
    rom->kanji_present_.assign(JIS_CELLS * JIS_CELLS, false);
    BitmapFont(folder + "/" + KANJI_FILE).each_glyph(2, [&](uint32_t code, const uint8_t* cell) {
        const int row = static_cast<int>(code >> 8) - 0x21, col = static_cast<int>(code & 0xFF) - 0x21;
        if (row < 0 || row >= JIS_CELLS || col < 0 || col >= JIS_CELLS) return;
        std::memcpy(rom->kanji_[row * JIS_CELLS + col].data(), cell, 32);
        rom->kanji_present_[row * JIS_CELLS + col] = true;
    });
    return rom;
}

}  // namespace pc98
