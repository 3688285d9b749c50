// The window hosts' bell: a short square wave of the PC-98 buzzer's pitch, as 16-bit
// mono samples at BEEP_RATE, and how long it sounds. Each host plays it through its
// system's sound (SDL's audio, waveOut) and closes the device once it has been heard.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

constexpr int BEEP_RATE = 22050;
constexpr int BEEP_HZ = 2000;      // the PC-98 buzzer's pitch
constexpr int BEEP_MS = 100;
constexpr int BEEP_TAIL_MS = 100;  // the device's own buffers still play after the wave

inline std::vector<int16_t> beep_wave() {
    std::vector<int16_t> wave(BEEP_RATE * BEEP_MS / 1000);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = (i * 2 * BEEP_HZ / BEEP_RATE) % 2 ? 6000 : -6000;
    return wave;
}

}  // namespace host
