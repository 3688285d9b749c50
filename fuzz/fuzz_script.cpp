// The headless script parser on arbitrary text. A script is taken whole or refused with
// the number of its first bad line; what it gives must be what the headless host can
// carry out: steps in the order of their lines, pointer places on the screen, waits
// within the longest one, a key of the table, CTRL+ a letter, at least one byte to type,
// a shot with a file name.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "hosts/headless/script.h"

namespace {

[[noreturn]] void fault(const char* what, int line) {
    std::fprintf(stderr, "fuzz_script: %s (line %d)\n", what, line);
    std::abort();
}

int line_count(const std::string& text) {
    int lines = 0;
    for (size_t pos = 0; pos < text.size(); ++lines) {
        const size_t nl = text.find('\n', pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
    }
    return lines;
}

void check_step(const host::Step& step) {
    std::visit(
        [&](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, host::KeyStep>) {
                if (a.key > pc98::HostKey::shift_f10) fault("a key outside the table", step.line);
            } else if constexpr (std::is_same_v<T, host::CtrlStep>) {
                if (a.letter < 'A' || a.letter > 'Z') fault("CTRL+ not a letter", step.line);
            } else if constexpr (std::is_same_v<T, host::BytesStep>) {
                if (a.bytes.empty()) fault("a step of no bytes", step.line);
            } else if constexpr (std::is_same_v<T, host::MoveStep>) {
                if (a.x < 0 || a.x > 639 || a.y < 0 || a.y > 399)
                    fault("a pointer place off the screen", step.line);
            } else if constexpr (std::is_same_v<T, host::WaitStep>) {
                if (a.ms > host::WAIT_MAX_MS) fault("a wait beyond the longest", step.line);
            } else if constexpr (std::is_same_v<T, host::ShotStep>) {
                if (a.file.empty()) fault("a shot without a file name", step.line);
            }
        },
        step.action);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    host::Script script;
    std::string error;
    const bool parsed = host::parse_script(text, script, error);
    const int lines = line_count(text);
    if (parsed != error.empty()) fault("a refusal without its reason, or a reason without a refusal", 0);
    if (!parsed) {
        if (!script.steps.empty()) fault("a refused script kept steps", 0);
        if (error.rfind("line ", 0) != 0) fault("an error without its line", 0);
        const int bad = std::atoi(error.c_str() + 5);
        if (bad < 1 || bad > lines) fault("an error on a line the script does not have", bad);
        return 0;
    }
    int previous = 0;
    for (const host::Step& step : script.steps) {
        if (step.line < previous || step.line < 1 || step.line > lines)
            fault("a step out of the order of the lines", step.line);
        previous = step.line;
        check_step(step);
    }
    return 0;
}
