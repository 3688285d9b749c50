// Start-up and shutdown: the two start-up failures, what a normal start-up sets up and
// what the shutdown hands back, the 8-colour path and the font loading.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "display/display.h"
#include "display/display_fixture.h"
#include "support/program_test.h"
#include "input/input.h"
#include "pc98/lio.h"
#include "pc98/machine.h"
#include "startup/startup.h"
#include "wm/wm.h"
#include "support/difference.h"

namespace {

using test::fill_planes;

// The machine state that the display start-up may change. The text layer is compared
// where it matters: a failing start-up shows its message there.
struct MachineState {
    std::array<std::array<uint8_t, pc98::PLANE_BACKING>, 4> planes;
    std::array<uint16_t, 16> palette;
    uint8_t palette_mode;
    std::array<uint8_t, pc98::KEY_STRINGS_SIZE> key_strings;
    std::array<uint8_t, pc98::TEXT_COLS * pc98::TEXT_ROWS> text;
    bool function_row;
    bool cursor_shown;
    uint8_t kcg_mode;
    std::array<uint8_t, 34> glyph_765d;
    pc98::Vector int15;

    explicit MachineState(pc98::Machine& m)
        : planes(m.vram.planes),
          palette(m.vram.palette),
          palette_mode(m.vram.palette_mode),
          key_strings(m.console.key_strings),
          text(m.console.text.cells),
          function_row(m.console.text.function_row),
          cursor_shown(m.crt.cursor_shown),
          kcg_mode(m.crt.kcg_mode),
          glyph_765d(),
          int15(m.interrupts.vectors[0x15]) {
        pc98::crt_read_font(0x765D, glyph_765d.data());
    }
};

bool same_vector(const pc98::Vector& a, const pc98::Vector& b) {
    return a.segment == b.segment && a.offset == b.offset && a.handler == b.handler;
}

void expect_unchanged(pc98::Machine& m, const MachineState& before) {
    MachineState now(m);
    EXPECT_EQ(test::plane_difference(now.planes, before.planes), "");
    EXPECT_EQ(now.palette, before.palette);
    EXPECT_EQ(now.palette_mode, before.palette_mode);
    EXPECT_EQ(now.key_strings, before.key_strings);
    EXPECT_EQ(now.function_row, before.function_row);
    EXPECT_EQ(now.cursor_shown, before.cursor_shown);
    EXPECT_EQ(now.kcg_mode, before.kcg_mode);
    EXPECT_EQ(now.glyph_765d, before.glyph_765d);
    EXPECT_TRUE(same_vector(now.int15, before.int15));
}

// Runs display_start and returns the exit status it ended the program with, or -1.
int start_status(int16_t planes) {
    try {
        display_start(8, 16, 0, nullptr, planes);
    } catch (const pc98::ProgramExit& e) {
        return e.status;
    }
    return -1;
}

const std::string NO_MOUSE = "マウスドライバが組み込まれていません。\r\n";
const std::string BAD_PARAMETER = "無効なパラメータが指定されました。\r\n";

const std::array<uint16_t, 16> PALETTE_16 = {0x000, 0x00F, 0x0F0, 0x0FF, 0xF00, 0xF0F,
                                             0xFF0, 0xFFF, 0x777, 0x00A, 0x0A0, 0x0AA,
                                             0xA00, 0xA0A, 0xAA0, 0xAAA};
const std::array<uint16_t, 16> PALETTE_8 = {0x000, 0x00F, 0x0F0, 0x0FF, 0xF00, 0xF0F,
                                            0xFF0, 0xFFF, 0x000, 0x00F, 0x0F0, 0x0FF,
                                            0xF00, 0xF0F, 0xFF0, 0xFFF};

// Something on every screen and in every setting, so that a change shows.
void dirty_machine(pc98::Machine& m) {
    fill_planes(m, 0x11, 0x22, 0x44, 0x88);
    m.vram.palette.fill(0x123);
    for (int i = 0; i < 40; ++i) m.console.write(uint8_t('A' + i % 26));
    uint8_t glyph[34] = {0x02, 0x02};
    for (int i = 2; i < 34; ++i) glyph[i] = uint8_t(i * 7);
    pc98::crt_define_char(0x765D, glyph);
    m.console.stdout_log.clear();
}

class NoMouseTest : public test::ProgramTest {
protected:
    static pc98::MachineConfig no_mouse() {
        auto config = test::test_config();
        config.mouse_installed = false;
        return config;
    }
    NoMouseTest() : ProgramTest(no_mouse()) {}
};

TEST_F(NoMouseTest, EndsWithTheMouseMessageEvenWhenThePlaneCountIsAlsoBad) {
    for (int16_t planes : {4, 2}) {
        dirty_machine(machine);
        MachineState before(machine);
        EXPECT_EQ(start_status(planes), 0) << planes;
        EXPECT_EQ(machine.console.stdout_log, NO_MOUSE) << planes;
        expect_unchanged(machine, before);
    }
}

class StartupTest : public test::ProgramTest {};

TEST_F(StartupTest, APlaneCountOtherThanThreeOrFourEndsWithTheParameterMessage) {
    for (int16_t planes : {2, 5, 0, -1}) {
        dirty_machine(machine);
        MachineState before(machine);
        EXPECT_EQ(start_status(planes), 0) << planes;
        EXPECT_EQ(machine.console.stdout_log, BAD_PARAMETER) << planes;
        expect_unchanged(machine, before);
        EXPECT_EQ(plane_count, 3);
    }
}

TEST_F(StartupTest, StartUpTakesTheMachineOverAndShutdownHandsItBack) {
    dirty_machine(machine);
    MachineState before(machine);

    display_start(8, 16, 0, nullptr, 4);

    EXPECT_EQ(plane_count, 4);
    EXPECT_EQ(machine.console.stdout_log, "\x1b[>1h\r\n");
    EXPECT_EQ(0, std::memcmp(machine.console.key_strings.data(), &key_table, pc98::KEY_STRINGS_SIZE));
    EXPECT_EQ(0, std::memcmp(saved_keys, before.key_strings.data(), pc98::KEY_STRINGS_SIZE));
    EXPECT_EQ(machine.vram.palette, PALETTE_16);
    EXPECT_EQ(machine.vram.palette_mode, 2);
    EXPECT_EQ(machine.port_68h, 0x08);
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 32000; ++i)
            ASSERT_EQ(machine.vram.planes[p][i], 0) << "plane " << p << " byte " << i;
    for (uint8_t cell : machine.console.text.cells) ASSERT_TRUE(cell == 0 || cell == ' ');
    EXPECT_FALSE(machine.console.text.function_row);
    EXPECT_FALSE(machine.crt.cursor_shown);
    EXPECT_EQ(machine.crt.kcg_mode, 1);
    EXPECT_EQ(machine.interrupts.vectors[0x15].handler, &blink_interrupt);
    EXPECT_TRUE(same_vector(saved_int15, before.int15));

    uint8_t glyph[34];
    pc98::crt_read_font(0x765D, glyph);
    EXPECT_EQ(0, std::memcmp(glyph, user_glyph, 34));
    EXPECT_EQ(0, std::memcmp(saved_glyph, before.glyph_765d.data(), 34));

    // The LIO vectors carry the ROM's entry offsets; INT C5h points at a handler.
    const uint8_t* rom = pc98::lio_rom_image();
    for (int k = 0; k < 16; ++k) {
        const pc98::Vector& v = machine.interrupts.vectors[0xA0 + k];
        EXPECT_EQ(v.segment, 0xF990);
        EXPECT_EQ(v.offset, rom[6 + 4 * k] | rom[7 + 4 * k] << 8);
    }
    ASSERT_NE(machine.interrupts.vectors[0xC5].handler, nullptr);
    machine.interrupts.vectors[0xC5].handler();   // returns at once

    EXPECT_EQ(current_window, &root_window);
    EXPECT_EQ(root_window.cols, 80);
    EXPECT_EQ(root_window.rows, 25);
    EXPECT_EQ(root_window.width, 640);
    EXPECT_EQ(root_window.height, 400);
    EXPECT_EQ(root_window.fg, 7);
    EXPECT_EQ(root_window.bg, 0);
    EXPECT_EQ(root_window.cur_x, 0);
    EXPECT_EQ(root_window.cur_y, 0);
    EXPECT_EQ(mouse_x, 320);
    EXPECT_EQ(mouse_y, 200);
    EXPECT_EQ(machine.mouse.x, 320);
    EXPECT_EQ(machine.mouse.y, 200);
    EXPECT_EQ(ems_available, 1);

    fill_planes(machine, 0xA5, 0x5A, 0xC3, 0x3C);
    machine.console.stdout_log.clear();
    display_stop();

    EXPECT_EQ(machine.console.stdout_log, "\x1b[>1l\r\n");
    MachineState after(machine);
    EXPECT_EQ(after.key_strings, before.key_strings);
    EXPECT_TRUE(same_vector(after.int15, before.int15));
    EXPECT_EQ(after.glyph_765d, before.glyph_765d);
    EXPECT_EQ(after.palette, PALETTE_16);
    EXPECT_EQ(after.palette_mode, 0);
    EXPECT_TRUE(after.cursor_shown);
    EXPECT_TRUE(after.function_row);
    EXPECT_EQ(after.kcg_mode, 0);
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 32000; ++i)
            ASSERT_EQ(machine.vram.planes[p][i], 0) << "plane " << p << " byte " << i;
    for (uint8_t cell : machine.console.text.cells) ASSERT_TRUE(cell == 0 || cell == ' ');
}

TEST_F(StartupTest, TheMouseConventionIsKeptAndTheCellSizeGivesTheRootGrid) {
    display_start(8, 18, 1, nullptr, 4);
    EXPECT_EQ(mouse_convention, 1);
    EXPECT_EQ(root_window.cols, 80);
    EXPECT_EQ(root_window.rows, 22);
    EXPECT_EQ(root_window.cell_h, 18);
    EXPECT_EQ(root_window.cur_y, 1);   // a 16-pixel glyph centred in an 18-pixel cell
}

TEST_F(StartupTest, EightColoursNeverTouchTheFourthPlane) {
    fill_planes(machine, 0x00, 0x00, 0x00, 0x5A);
    display_start(8, 16, 0, nullptr, 3);
    EXPECT_EQ(plane_count, 3);
    EXPECT_EQ(machine.vram.palette_mode, 1);
    EXPECT_EQ(machine.vram.palette, PALETTE_8);

    // Every writer of the layer, in the brightest colours.
    const uint8_t tile[128] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    tile_fill(0, 0, 639, 399, 64, tile);
    set_colors(15, 15);
    update_attr(&root_window, ATTR_WIDE | ATTR_TALL | ATTR_BOLD | ATTR_UNDERLINE,
                ATTR_ASSIGN);
    put_string_at(&root_window, 0, 2, "漢字ABC"_sj);
    update_attr(&root_window, ATTR_SLANT, ATTR_SET);
    put_string_at(&root_window, 0, 6, "漢字ABC"_sj);
    display_stop();

    EXPECT_EQ(machine.vram.palette, PALETTE_16);
    for (int i = 0; i < 32000; ++i) ASSERT_EQ(machine.vram.planes[3][i], 0x5A) << i;
}

TEST_F(StartupTest, WindowsStillOpenAtShutdownAreReleasedWithTheirMemory) {
    for (bool ems : {true, false}) {
        program_reset();
        machine.ems.install(ems ? 256 : 0);
        display_start(8, 16, 0, nullptr, 4);
        const uint16_t free_pages = machine.ems.free_pages;
        const size_t free_bytes = machine.memory.free_bytes;
        ASSERT_NE(window_open(160, 80, 16, 10, 8, 18, 20, false), nullptr);
        ASSERT_NE(window_open(200, 100, 20, 4, 8, 18, 22, true), nullptr);
        set_text_position(window_stack, 0, 0);
        if (ems)
            ASSERT_LT(machine.ems.free_pages, free_pages);
        else
            ASSERT_LT(machine.memory.free_bytes, free_bytes);
        display_stop();
        EXPECT_EQ(machine.ems.free_pages, free_pages) << ems;
        EXPECT_EQ(machine.memory.free_bytes, free_bytes) << ems;
        EXPECT_EQ(window_stack, nullptr);
        EXPECT_EQ(current_window, &root_window);
    }
}

TEST_F(StartupTest, WithoutTheEmsDriverTheFlagIsClear) {
    machine.ems.install(0);
    display_start(8, 16, 0, nullptr, 4);
    EXPECT_EQ(ems_available, 0);
}

// A DOS current directory of its own with the font file the test writes.
class FontFileTest : public test::ProgramTest {
protected:
    static std::string make_dir() {
        char name[] = "/tmp/zk_font_XXXXXX";
        return mkdtemp(name);
    }
    static pc98::MachineConfig with_dir(const std::string& dir) {
        auto config = test::test_config();
        config.current_directory = dir;
        return config;
    }
    FontFileTest() : FontFileTest(make_dir()) {}
    explicit FontFileTest(const std::string& dir) : ProgramTest(with_dir(dir)), dir_(dir) {}
    ~FontFileTest() override { std::filesystem::remove_all(dir_); }

    void write_font(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::string dir_;
};

std::vector<uint8_t> font_bytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i * 13 + i / 256 + 1);
    return bytes;
}

TEST_F(FontFileTest, AFullFontFileFillsTheFontBuffer) {
    const auto bytes = font_bytes(4096);
    write_font("ANK.FNT", bytes);   // DOS names match without regard to case
    display_start(8, 16, 0, "ank.fnt", 4);
    EXPECT_EQ(0, std::memcmp(font_buffer, bytes.data(), 4096));
}

TEST_F(FontFileTest, AShortFileFillsOnlyTheGlyphsItHolds) {
    const auto bytes = font_bytes(40);   // two whole glyphs and half of a third
    write_font("ank.fnt", bytes);
    display_start(8, 16, 0, "ank.fnt", 4);
    EXPECT_EQ(0, std::memcmp(font_buffer, bytes.data(), 32));
    for (int i = 32; i < 4096; ++i) ASSERT_EQ(font_buffer[i], 0) << i;
}

TEST_F(FontFileTest, WithoutTheFileOrWithoutANameTheRomFontIsUsed) {
    for (const char* name : {"ank.fnt", static_cast<const char*>(nullptr)}) {
        program_reset();
        display_start(8, 16, 0, name, 4);
        for (int c = 0; c < 256; ++c)
            ASSERT_EQ(0, std::memcmp(font_buffer + 16 * c, machine.fonts->ank(uint8_t(c)), 16))
                << c;
    }
}

}  // namespace
