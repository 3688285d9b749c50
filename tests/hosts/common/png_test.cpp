#include "hosts/common/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "pc98/frame.h"
#include "support/machine_test.h"

namespace {

namespace fs = std::filesystem;

fs::path temp_file(const char* name) {
    return fs::temp_directory_path() / (std::string("zk_png_test_") + std::to_string(getpid()) + "_" + name);
}

TEST(Png, RoundTripKeepsEveryPixel) {
    host::Image image;
    image.width = 37;
    image.height = 11;
    for (int i = 0; i < image.width * image.height; ++i)
        image.pixels.push_back(static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF);
    auto path = temp_file("roundtrip.png");
    std::string error;
    ASSERT_TRUE(host::write_png(path.string(), image, error)) << error;

    // Read back with libpng directly: 8-bit RGB, the same size and bytes.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    EXPECT_EQ(png_get_image_width(png, info), 37u);
    EXPECT_EQ(png_get_image_height(png, info), 11u);
    EXPECT_EQ(png_get_bit_depth(png, info), 8);
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB);
    png_bytepp rows = png_get_rows(png, info);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint32_t want = image.pixels[y * image.width + x];
            const png_byte* p = rows[y] + x * 3;
            ASSERT_EQ((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2], want) << x << "," << y;
        }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);

    host::Image back;
    ASSERT_TRUE(host::read_png(path.string(), back, error)) << error;
    EXPECT_EQ(back.width, image.width);
    EXPECT_EQ(back.pixels, image.pixels);
    fs::remove(path);
}

TEST(Png, FailuresAreReportedWithTheFileName) {
    host::Image image{1, 1, {0}};
    std::string error;
    EXPECT_FALSE(host::write_png("/nonexistent-folder/x.png", image, error));
    EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos);

    auto path = temp_file("not-a.png");
    std::ofstream(path) << "this is not a PNG file";
    host::Image back;
    error.clear();
    EXPECT_FALSE(host::read_png(path.string(), back, error));
    EXPECT_NE(error.find(path.string()), std::string::npos);

    // Failures libpng meets halfway: rows cut off after a good header, and a disk that
    // takes no byte.
    host::Image wide{64, 64, std::vector<uint32_t>(64 * 64)};
    for (uint32_t& p : wide.pixels) p = static_cast<uint32_t>(&p - wide.pixels.data()) * 2654435761u;
    ASSERT_TRUE(host::write_png(path.string(), wide, error)) << error;
    fs::resize_file(path, fs::file_size(path) / 2);
    error.clear();
    EXPECT_FALSE(host::read_png(path.string(), back, error));
    EXPECT_NE(error.find(path.string() + ": "), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(host::write_png("/dev/full", wide, error));
    EXPECT_NE(error.find("/dev/full: "), std::string::npos) << error;
    fs::remove(path);
}

class ScreenImage : public test::MachineFixture {};

// The shot is the rendered frame; the pointer appears only when asked for and shown.
TEST_F(ScreenImage, IsTheFrameWithThePointerOnlyWhenAskedAndShown) {
    machine.vram.palette[5] = 0x0F0A;   // green 15, red 0, blue 10
    machine.vram.set_pixel(3, 2, 5);
    machine.mouse.move_to(100, 100);
    machine.mouse.shown = true;

    host::Image plain = host::screen_image(false);
    ASSERT_EQ(plain.width, 640);
    ASSERT_EQ(plain.height, 400);
    EXPECT_EQ(plain.pixels[2 * 640 + 3], 0x00FFAAu);   // each 4-bit level L as L * 17
    std::vector<uint32_t> frame(640 * 400);
    pc98::render_frame(machine, frame.data(), false);
    EXPECT_EQ(plain.pixels, frame);

    host::Image with = host::screen_image(true);
    EXPECT_NE(with.pixels, plain.pixels);
    pc98::render_frame(machine, frame.data(), true);
    EXPECT_EQ(with.pixels, frame);

    machine.mouse.shown = false;
    EXPECT_EQ(host::screen_image(true).pixels, plain.pixels);
}

}  // namespace
