#include "hosts/window/beeper.h"

#include <dlfcn.h>

#include <algorithm>
#include <vector>

#include "hosts/common/beep_wave.h"
#include "hosts/common/idle_wait.h"

namespace host {

namespace {

// ALSA reports a missing sound card on stderr, line after line, each time SDL looks for
// one; a missing sound device only means no beep. ALSA's report handler is set in the
// library SDL loads itself, when it is there.
void ignore_alsa_report(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    static void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (!alsa) return;
    auto set_handler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set_handler) set_handler(ignore_alsa_report);
}

}  // namespace

void Beeper::beep() {
    if (!tried_) {
        tried_ = true;
        quiet_alsa();
        sound_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    if (!sound_ || audio_) return;   // no device, or still beeping
    SDL_AudioSpec want{}, have{};
    want.freq = BEEP_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audio_) {
        sound_ = false;
        return;
    }
    const std::vector<int16_t> wave = beep_wave();
    SDL_QueueAudio(audio_, wave.data(), static_cast<Uint32>(wave.size() * sizeof(int16_t)));
    SDL_PauseAudioDevice(audio_, 0);
    ends_ = SDL_GetTicks() + BEEP_MS + BEEP_TAIL_MS;
}

int Beeper::wait(int ms) {
    if (!audio_) return ms;
    const int left = static_cast<int>(ends_ - SDL_GetTicks());
    if (left > 0) return ms == SLEEP_UNTIL_INPUT ? left : std::min(ms, left);
    SDL_CloseAudioDevice(audio_);
    audio_ = 0;
    return ms;
}

void Beeper::release() {
    if (audio_) SDL_CloseAudioDevice(audio_);
    if (tried_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_ = 0;
    tried_ = false;
}

}  // namespace host
