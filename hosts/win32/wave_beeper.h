// The Win32 window host's bell: the beep of hosts/common/beep_wave.h through waveOut.
// The device is open only while a beep plays, as on Linux; a system without a sound
// device (waveOutOpen refuses) only means no beep, and it is not asked again.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <vector>

namespace host {

class WaveBeeper {
public:
    WaveBeeper() = default;
    ~WaveBeeper() { release(); }
    WaveBeeper(const WaveBeeper&) = delete;
    WaveBeeper& operator=(const WaveBeeper&) = delete;

    // Starts a beep, unless one still plays or there is no sound device.
    void beep();
    // The host's sleep of `ms` (SLEEP_UNTIL_INPUT: no limit), cut short to close the
    // device when the beep in play has been heard; closes it when that time has come.
    int wait(int ms);
    void release();

private:
    HWAVEOUT out_ = nullptr;    // open only while a beep plays
    WAVEHDR header_{};
    std::vector<int16_t> wave_;
    bool sound_ = true;         // a sound device was found (until the first beep: maybe)
    uint64_t ends_ = 0;         // GetTickCount64() when the beep in play has been heard
};

}  // namespace host
