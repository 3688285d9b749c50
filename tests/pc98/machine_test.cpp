/*
 * Checks the emulated machine as a whole: memory segments, configuration, ports, program exit, the
 * clock and the rule for running the host's idle. The pc98 functions called here take no machine
 * argument and act on the single live machine, which the fixture builds anew before each test
 * body. The tests therefore change state through machine() or remake() and look at it through
 * those functions, or the other way round. The waiting tests put a callback in host.on_idle, which
 * stands for whatever happens outside the program while it waits.
 */
#include "pc98/machine.h"

#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

#include "pc98_fixture.h"

namespace {

using test::MachineTest;

TEST_F(MachineTest, SegmentsMapToTheDevices) {
    struct Case {
        uint16_t seg;
        const uint8_t* memory;
    };
    const Case cases[] = {
        {0xA800, machine().vram.planes[0].data()}, {0xB000, machine().vram.planes[1].data()},
        {0xB800, machine().vram.planes[2].data()}, {0xE000, machine().vram.planes[3].data()},
        {0xF990, pc98::lio_rom_image()},
    };
    for (const Case& c : cases) EXPECT_EQ(pc98::segment(c.seg), c.memory) << std::hex << c.seg;
}

TEST_F(MachineTest, WritesThroughAPlaneSegmentReachVram) {
    // The last byte of a 640x400 screen: 399 full lines of 80 bytes plus 79 is 31999.
    pc98::segment(0xB800)[80 * 399 + 79] = 0x81;
    EXPECT_EQ(machine().vram.planes[2][31999], 0x81);
    pc98::segment(0xE000)[0xFFFF] = 1;   // any 16-bit offset stays inside the plane
    EXPECT_EQ(machine().vram.planes[3][0xFFFF], 1);
}

TEST_F(MachineTest, OtherSegmentsAreEmptyAndSeparate) {
    uint8_t* a = pc98::segment(0x1234);
    uint8_t* b = pc98::segment(0x5678);
    EXPECT_NE(a, b);
    // Samples one byte in each 4 KB step, sixteen in all, to show that an unused segment starts as
    // zeros.
    for (int i = 0; i < 0x10000; i += 0x1000) EXPECT_EQ(a[i], 0);
    a[0xFFFF] = 5;
    EXPECT_EQ(pc98::segment(0x1234)[0xFFFF], 5);   // it keeps what was written
    EXPECT_EQ(b[0xFFFF], 0);
}

TEST_F(MachineTest, EmsDeviceHeaderIsAtTheSegmentOfVector67) {
    // A DOS device header holds its name at offset 0x0A, and programs find the expanded memory
    // manager by looking for this name in the segment of vector 67h. The name has eight bytes and
    // no terminator, hence memcmp.
    const pc98::Vector v = pc98::get_vector(0x67);
    EXPECT_EQ(std::memcmp(pc98::segment(v.segment) + 0x0A, "EMMXXXX0", 8), 0);
}

TEST_F(MachineTest, ConfigurationReachesTheDevices) {
    pc98::MachineConfig config = test::test_config();
    config.mouse_installed = false;
    config.ems_pages = 17;
    config.conv_kb = 33;
    config.current_directory = "/tmp";
    remake(config);
    EXPECT_FALSE(machine().mouse.installed);
    EXPECT_EQ(machine().ems.free_pages, 17);
    EXPECT_EQ(machine().memory.free_bytes, 33u * 1024);
    EXPECT_EQ(machine().files.current->origin(""), "/tmp");
}

TEST_F(MachineTest, OnlyOneMachineAtATime) {
    EXPECT_THROW(pc98::Machine second(test::test_config()), std::logic_error);
    EXPECT_TRUE(pc98::machine_exists());
    // The machine must be gone before its absence can be tested; the fixture's own later reset of
    // an empty optional does nothing.
    m.reset();
    EXPECT_FALSE(pc98::machine_exists());
    EXPECT_THROW(pc98::machine(), std::logic_error);
}

TEST_F(MachineTest, DosExitThrowsTheStatus) {
    try {
        pc98::dos_exit(7);
        FAIL() << "dos_exit returned";
    } catch (const pc98::ProgramExit& e) {
        EXPECT_EQ(e.status, 7);
    }
}

TEST_F(MachineTest, Port68hKeepsTheLastValue) {
    pc98::port_out(0x68, 0x08);
    EXPECT_EQ(machine().port_68h, 0x08);
    // A write to a neighbouring port must leave the value kept for 68h as it was.
    pc98::port_out(0x6A, 0x01);
    EXPECT_EQ(machine().port_68h, 0x08);
}

// The host's idle runs only when the program has taken in everything: no byte queued,
// and the mouse read since its last change.
TEST_F(MachineTest, IdleRule) {
    enum class Poll { key_status, mouse_read };
    struct Case {
        const char* name;
        bool byte_queued;
        bool mouse_changed;
        Poll poll;
        bool idles;
    };
    const Case cases[] = {
        {"key status, nothing pending", false, false, Poll::key_status, true},
        {"key status, byte queued", true, false, Poll::key_status, false},
        {"key status, mouse not yet read", false, true, Poll::key_status, false},
        {"mouse read, nothing new", false, false, Poll::mouse_read, true},
        {"mouse read, a change to take in", false, true, Poll::mouse_read, false},
        {"mouse read, byte queued", true, false, Poll::mouse_read, false},
    };
    for (const Case& c : cases) {
        remake(test::test_config());
        host.idle_calls = 0;
        host.on_idle = [] {};
        // Takes in any mouse change still pending on the new machine, so that each row starts with
        // nothing unread.
        pc98::mouse_driver_read();
        if (c.byte_queued) machine().console.type_byte('a');
        if (c.mouse_changed) machine().mouse.move_to(10, 10);
        // The read above may have run the idle itself, so counting starts again just before the
        // call under test.
        host.idle_calls = 0;
        if (c.poll == Poll::key_status)
            pc98::dos_key_available();
        else
            pc98::mouse_driver_read();
        EXPECT_EQ(host.idle_calls, c.idles ? 1 : 0) << c.name;
    }
}

TEST_F(MachineTest, WhatTheIdleHostGivesIsSeenAtOnce) {
    host.on_idle = [this] { machine().console.type_byte('q'); };
    // With nothing pending this read runs the idle, which queues the 'q'. Reading it below empties
    // the queue again, without which the second idle would not run.
    pc98::mouse_driver_read();
    EXPECT_TRUE(pc98::dos_key_available());
    EXPECT_EQ(pc98::dos_read_key(), 'q');

    host.on_idle = [this] { machine().mouse.set_button(true, true); };
    // The button is pressed inside the idle of this very call and is already in its result, so the
    // idle has to run before the registers are filled.
    EXPECT_EQ(pc98::mouse_driver_read().ax, 0xFFFF);
    EXPECT_FALSE(machine().mouse.changed);
}

TEST_F(MachineTest, ReadKeyWaitsThroughIdleWithTheTimerRunning) {
    int idles = 0;
    host.on_idle = [&] {
        machine().advance_ms(100);
        if (++idles == 3) machine().console.type_byte('k');
    };
    machine().mouse.move_to(1, 1);   // a change not yet read does not stop the wait
    EXPECT_EQ(pc98::dos_read_key(), 'k');
    EXPECT_EQ(idles, 3);
    // Three idles of 100 ms make 300 ms of virtual time, and 36 calls in that time is 120 a
    // second.
    EXPECT_EQ(machine().interrupts.bios_15h_calls, 36u);
}

TEST_F(MachineTest, ReadKeyWithoutAHostIsAnError) {
    machine().host = nullptr;
    // With no host a key could never arrive, so the wait has to end in an error and not loop for
    // ever.
    EXPECT_THROW(pc98::dos_read_key(), std::logic_error);
    EXPECT_FALSE(pc98::dos_key_available());   // no host: nothing to wait for
}

TEST_F(MachineTest, VirtualClockMovesOnlyWhenTold) {
    EXPECT_EQ(machine().now_ms(), 0u);
    machine().advance_ms(250);
    EXPECT_EQ(machine().now_ms(), 250u);
}

}  // namespace
