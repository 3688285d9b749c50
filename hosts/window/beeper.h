// The window host's bell: a short beep of the PC-98 buzzer's pitch through SDL's audio.
// The audio device is open only while a beep plays: an open device's thread wakes at
// every buffer, which would cost several times the idle host's own share for as long as
// the window stays open. No sound device only means no beep.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace host {

class Beeper {
public:
    Beeper() = default;
    ~Beeper() { release(); }
    Beeper(const Beeper&) = delete;
    Beeper& operator=(const Beeper&) = delete;

    // Starts a beep, unless one still plays or there is no sound device.
    void beep();
    // The host's sleep of `ms` (SLEEP_UNTIL_INPUT: no limit), cut short to close the
    // audio device when the beep in play has been heard; closes it when that time has come.
    int wait(int ms);
    // Closes the device and SDL's audio; the window host does it before SDL goes.
    void release();

private:
    SDL_AudioDeviceID audio_ = 0;  // open only while a beep plays
    bool tried_ = false;           // SDL's audio was started
    bool sound_ = true;            // a sound device was found (until the first beep: maybe)
    uint32_t ends_ = 0;            // SDL_GetTicks() when the beep in play has been heard
};

}  // namespace host
