// Reading PNG files, with libpng: only the tests read them (the program writes its shots
// with zlib alone, png.cpp); Windows builds, which have no libpng, do without.
#include "hosts/common/png.h"

#include <dlfcn.h>
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace host {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng, loaded when a PNG is first read rather than at the program's start, so that
// the verbs never load it. It stays loaded until the end.
#define ZK_PNG_CALLS(X) \
    X(png_create_read_struct) X(png_create_info_struct) \
    X(png_destroy_read_struct) X(png_set_longjmp_fn) \
    X(png_longjmp) X(png_get_error_ptr) X(png_init_io) X(png_read_info) X(png_set_expand) \
    X(png_set_strip_16) X(png_set_strip_alpha) X(png_set_gray_to_rgb) \
    X(png_set_interlace_handling) X(png_read_update_info) X(png_get_image_width) \
    X(png_get_image_height) X(png_get_rowbytes) X(png_read_image) X(png_read_end)
struct Png {
#define ZK_PNG_POINTER(name) decltype(&::name) name = nullptr;
    ZK_PNG_CALLS(ZK_PNG_POINTER)
#undef ZK_PNG_POINTER
};
// The library its headers name (libpng16.so.16 for libpng 1.6).
#define ZK_PNG_TEXT(x) #x
#define ZK_PNG_SONAME(dll, so) "libpng" ZK_PNG_TEXT(dll) ".so." ZK_PNG_TEXT(so)
constexpr const char* PNG_LIBRARY = ZK_PNG_SONAME(PNG_LIBPNG_VER_DLLNUM, PNG_LIBPNG_VER_SONUM);

// The calls, or nullptr with the reason in `error` when the library or one of them
// cannot be found.
const Png* libpng(std::string& error) {
    static const std::pair<Png, std::string> loaded = [] {
        std::pair<Png, std::string> r;
        void* library = ::dlopen(PNG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            r.second = ::dlerror();
            return r;
        }
#define ZK_PNG_LOOKUP(name)                                                                 \
        r.first.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));         \
        if (!r.first.name && r.second.empty()) r.second = std::string(#name) + " is missing";
        ZK_PNG_CALLS(ZK_PNG_LOOKUP)
#undef ZK_PNG_LOOKUP
        return r;
    }();
    if (loaded.second.empty()) return &loaded.first;
    error = std::string("libpng (") + PNG_LIBRARY + ") cannot be loaded: " + loaded.second;
    return nullptr;
}

// The calls for reading or writing `path`, or nullptr with "PATH: why" in `error`.
const Png* libpng_for(const std::string& path, std::string& error) {
    std::string why;
    const Png* loaded = libpng(why);
    if (!loaded) error = path + ": " + why;
    return loaded;
}

// libpng reports errors through longjmp; the handlers keep the message for the caller.
void on_error(png_structp png, png_const_charp message) {
    std::string unused;
    const Png& lib = *libpng(unused);   // loaded: it calls here
    auto* error = static_cast<std::string*>(lib.png_get_error_ptr(png));
    *error = message;
    lib.png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}

}  // namespace

// The calls libpng may end with a longjmp, each in a function of its own that holds no
// object with a destructor and reads no local once the jump is back, so that the jump
// leaves nothing half-built or indeterminate behind it. False when libpng failed.
static bool png_info_read(const Png& lib, png_structp png, png_infop info, std::FILE* file) {
    if (setjmp(*lib.png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) return false;
    lib.png_init_io(png, file);
    lib.png_read_info(png, info);
    // Whatever the file holds, read it back as 8-bit RGB.
    lib.png_set_expand(png);
    lib.png_set_strip_16(png);
    lib.png_set_strip_alpha(png);
    lib.png_set_gray_to_rgb(png);
    lib.png_set_interlace_handling(png);
    lib.png_read_update_info(png, info);
    return true;
}

static bool png_rows_read(const Png& lib, png_structp png, png_bytep* rows) {
    if (setjmp(*lib.png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) return false;
    lib.png_read_image(png, rows);
    lib.png_read_end(png, nullptr);
    return true;
}

bool read_png(const std::string& path, Image& image, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string png_error;
    const Png* loaded = libpng_for(path, error);
    if (!loaded) return false;
    const Png& lib = *loaded;
    png_structp png = lib.png_create_read_struct(PNG_LIBPNG_VER_STRING, &png_error, on_error, on_warning);
    png_infop info = png ? lib.png_create_info_struct(png) : nullptr;
    if (!info) {
        lib.png_destroy_read_struct(&png, nullptr, nullptr);
        error = path + ": out of memory";
        return false;
    }
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_bytep> pointers;
    bool read = png_info_read(lib, png, info, file.get());
    const int width = read ? static_cast<int>(lib.png_get_image_width(png, info)) : 0;
    const int height = read ? static_cast<int>(lib.png_get_image_height(png, info)) : 0;
    if (read) {
        rows.assign(height, std::vector<uint8_t>(lib.png_get_rowbytes(png, info)));
        pointers.resize(height);
        for (int y = 0; y < height; ++y) pointers[y] = rows[y].data();
        read = png_rows_read(lib, png, pointers.data());
    }
    lib.png_destroy_read_struct(&png, &info, nullptr);
    if (!read) {
        error = path + ": " + png_error;
        return false;
    }

    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rows[y][x * 3];
            image.pixels[static_cast<size_t>(y) * width + x] =
                (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        }
    return true;
}

}  // namespace host
