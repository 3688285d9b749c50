#include "hosts/headless/headless.h"

#include <cstdio>
#include <type_traits>

#include "hosts/common/png.h"
#include "hosts/headless/script_shot.h"
#include "pc98/interrupts.h"

namespace host {

HeadlessHost::HeadlessHost(Script script, std::string directory)
    : script_(std::move(script)), directory_(std::move(directory)) {}

void HeadlessHost::idle() {
    auto& m = pc98::machine();
    if (wait_left_ms_ > 0) {
        // A wait moves the clock one timer tick at a time, so that the program sees each
        // tick as it would on the real machine rather than a burst of them at the end.
        uint64_t step = std::min(wait_left_ms_, ms_to_next_tick(m.now_ms()));
        m.advance_ms(step);
        wait_left_ms_ -= step;
        return;
    }
    if (next_ >= script_.steps.size()) {
        std::fflush(stdout);
        throw pc98::ProgramExit{EXIT_SCRIPT_RAN_OUT};
    }
    run(script_.steps[next_++]);
}

void HeadlessHost::run(const Step& step) {
    auto& m = pc98::machine();
    std::visit(
        [&](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, KeyStep>) {
                m.console.press(a.key);
            } else if constexpr (std::is_same_v<T, CtrlStep>) {
                m.console.press_ctrl(a.letter);
            } else if constexpr (std::is_same_v<T, BytesStep>) {
                for (uint8_t b : a.bytes) m.console.type_byte(b);
            } else if constexpr (std::is_same_v<T, MoveStep>) {
                m.mouse.move_to(a.x, a.y);
            } else if constexpr (std::is_same_v<T, ButtonStep>) {
                m.mouse.set_button(a.button == Button::left, a.down);
            } else if constexpr (std::is_same_v<T, WaitStep>) {
                wait_left_ms_ = a.ms;
                if (wait_left_ms_ > 0) idle();
            } else if constexpr (std::is_same_v<T, ShotStep>) {
                std::string path = !a.file.empty() && a.file[0] == '/' ? a.file : directory_ + "/" + a.file;
                std::string error;
                std::FILE* file = open_script_shot(path, error);
                if (!file || !write_png(file, path, screen_image(a.pointer), error)) {
                    std::fflush(stdout);
                    std::fprintf(stderr, "line %d: cannot write the shot: %s\n", step.line, error.c_str());
                    throw pc98::ProgramExit{1};
                }
            }
        },
        step.action);
}

}  // namespace host
