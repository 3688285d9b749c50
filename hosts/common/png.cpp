#include "hosts/common/png.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pc98/frame.h"
#include "pc98/machine.h"

namespace host {

namespace {

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A chunk: its length, type and data, and the CRC of type and data.
void put_chunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t n) {
    put_be32(out, static_cast<uint32_t>(n));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + n);
    put_be32(out, static_cast<uint32_t>(::crc32(0, out.data() + start, static_cast<uInt>(n + 4))));
}

// The whole file: 8-bit RGB, not interlaced, each row unfiltered (the screen's flat
// colours compress well as they are).
bool encode(const Image& image, std::vector<uint8_t>& out, std::string& why) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
        why = "no image to write";
        return false;
    }
    const size_t row_bytes = 1 + static_cast<size_t>(image.width) * 3;
    std::vector<uint8_t> raw(row_bytes * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        uint8_t* row = &raw[row_bytes * static_cast<size_t>(y)];
        row[0] = 0;
        const uint32_t* src = &image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width)];
        for (int x = 0; x < image.width; ++x) {
            row[1 + x * 3 + 0] = static_cast<uint8_t>(src[x] >> 16);
            row[1 + x * 3 + 1] = static_cast<uint8_t>(src[x] >> 8);
            row[1 + x * 3 + 2] = static_cast<uint8_t>(src[x]);
        }
    }
    uLongf packed_size = ::compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (::compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) !=
        Z_OK) {
        why = "out of memory";
        return false;
    }
    static constexpr uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.assign(SIGNATURE, SIGNATURE + 8);
    std::vector<uint8_t> header;
    put_be32(header, static_cast<uint32_t>(image.width));
    put_be32(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});   // 8 bits, RGB, deflate, no filter method, no interlace
    put_chunk(out, "IHDR", header.data(), header.size());
    put_chunk(out, "IDAT", packed.data(), packed_size);
    put_chunk(out, "IEND", nullptr, 0);
    return true;
}

}  // namespace

bool write_png(const std::string& path, const Image& image, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return write_png(file, path, image, error);
}

bool write_png(std::FILE* opened, const std::string& path, const Image& image, std::string& error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(opened, &std::fclose);
    std::vector<uint8_t> bytes;
    std::string why;
    if (!encode(image, bytes, why)) {
        error = path + ": " + why;
        return false;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0 ||
        std::ferror(file.get())) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (std::fclose(file.release()) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

Image screen_image(bool with_pointer) {
    Image image;
    image.width = pc98::SCREEN_W;
    image.height = pc98::SCREEN_H;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    pc98::render_frame(pc98::machine(), image.pixels.data(), with_pointer);
    return image;
}

}  // namespace host
