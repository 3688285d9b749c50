#include "hosts/win32/wave_beeper.h"

#include <algorithm>

#include "hosts/common/beep_wave.h"
#include "hosts/common/idle_wait.h"

namespace host {

void WaveBeeper::beep() {
    if (!sound_ || out_) return;   // no device, or still beeping
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = BEEP_RATE;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = BEEP_RATE * 2;
    if (::waveOutOpen(&out_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        out_ = nullptr;
        sound_ = false;
        return;
    }
    wave_ = beep_wave();
    header_ = WAVEHDR{};
    header_.lpData = reinterpret_cast<LPSTR>(wave_.data());
    header_.dwBufferLength = static_cast<DWORD>(wave_.size() * sizeof(int16_t));
    if (::waveOutPrepareHeader(out_, &header_, sizeof header_) != MMSYSERR_NOERROR ||
        ::waveOutWrite(out_, &header_, sizeof header_) != MMSYSERR_NOERROR) {
        release();
        return;
    }
    ends_ = ::GetTickCount64() + BEEP_MS + BEEP_TAIL_MS;
}

int WaveBeeper::wait(int ms) {
    if (!out_) return ms;
    const int64_t left = static_cast<int64_t>(ends_ - ::GetTickCount64());
    if (left > 0)
        return ms == SLEEP_UNTIL_INPUT ? static_cast<int>(left) : std::min<int64_t>(ms, left);
    release();
    return ms;
}

void WaveBeeper::release() {
    if (!out_) return;
    ::waveOutReset(out_);   // marks the buffer done, played or not
    ::waveOutUnprepareHeader(out_, &header_, sizeof header_);
    ::waveOutClose(out_);
    out_ = nullptr;
}

}  // namespace host
