// PNG files of the screen: written with zlib alone (8-bit RGB, no alpha), read with
// libpng where the system has it (the tests' reader; not in the Windows build). The
// pixels are 0x00RRGGBB words as pc98::render_frame makes them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;   // 0x00RRGGBB, row by row
};

// Writes the image; on failure returns false and sets `error` to a one-line reason.
bool write_png(const std::string& path, const Image& image, std::string& error);
// The same into a file opened for writing, which it takes and closes; `name` is the
// file's name for the messages.
bool write_png(std::FILE* file, const std::string& name, const Image& image, std::string& error);
// Reads any PNG (palette, grey, alpha are converted; alpha is dropped); not on Windows.
bool read_png(const std::string& path, Image& image, std::string& error);

// The screen as it is now: 640x400, the pointer drawn only when asked for and shown.
Image screen_image(bool with_pointer);

}  // namespace host
