// Writes the program's icon (hosts/common/icon.h) as OUT/hicolor/NxN/apps/zkedit.png for each
// size N given, the layout of the icon theme; with --ico, as one Windows icon file holding
// each size (zkedit.exe's icon resource).
//   zk_make_icon OUT N...
//   zk_make_icon --ico FILE.ico N...
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hosts/common/icon.h"
#include "hosts/common/png.h"

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One image of an icon file: a 32-bit DIB (BITMAPINFOHEADER of twice the height, the rows
// bottom up as B, G, R, A, opaque) and its AND mask (all clear, rows of 32-bit words).
std::vector<uint8_t> icon_image(int size) {
    const host::Image image = host::app_icon(size);
    std::vector<uint8_t> out;
    put32(out, 40);
    put32(out, static_cast<uint32_t>(size));
    put32(out, static_cast<uint32_t>(size * 2));
    put16(out, 1);
    put16(out, 32);
    for (int i = 0; i < 6; ++i) put32(out, 0);   // BI_RGB, no size, resolution or palette
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) put32(out, image.pixels[static_cast<size_t>(y * size + x)] | 0xFF000000u);
    out.resize(out.size() + static_cast<size_t>((size + 31) / 32 * 4 * size), 0);
    return out;
}

bool write_ico(const std::string& path, const std::vector<int>& sizes) {
    std::vector<std::vector<uint8_t>> images;
    for (int size : sizes) images.push_back(icon_image(size));
    std::vector<uint8_t> out;
    put16(out, 0);
    put16(out, 1);   // an icon
    put16(out, static_cast<uint32_t>(images.size()));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int size = sizes[i];
        out.push_back(static_cast<uint8_t>(size >= 256 ? 0 : size));   // 0 stands for 256
        out.push_back(static_cast<uint8_t>(size >= 256 ? 0 : size));
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<uint32_t>(images[i].size()));
        put32(out, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
    const bool ico = argc > 1 && std::string(argv[1]) == "--ico";
    const int first = ico ? 3 : 2;
    if (argc <= first) {
        std::fprintf(stderr, "usage: zk_make_icon OUT N...\n       zk_make_icon --ico FILE.ico N...\n");
        return 2;
    }
    if (ico) {
        std::vector<int> sizes;
        for (int i = first; i < argc; ++i) sizes.push_back(std::stoi(argv[i]));
        if (!write_ico(argv[2], sizes)) {
            std::fprintf(stderr, "zk_make_icon: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    for (int i = first; i < argc; ++i) {
        const int size = std::stoi(argv[i]);
        const std::filesystem::path folder =
            std::filesystem::path(argv[1]) / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::filesystem::create_directories(folder);
        std::string error;
        if (!host::write_png((folder / "zkedit.png").string(), host::app_icon(size), error)) {
            std::fprintf(stderr, "zk_make_icon: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
