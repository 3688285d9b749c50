// The headless host: no window, input from a parsed script, time on the machine's
// virtual clock. One step is carried out each time the program waits for input, having
// taken in everything before; when the steps are used up and the program waits again,
// the run ends with exit status 3, and a shot that cannot be written ends it with
// status 1 and one line on stderr (errors as throughout hosts/: hosts/common/run_program.h).
#pragma once

#include <cstdint>
#include <string>

#include "cli/exit_status.h"
#include "hosts/headless/script.h"
#include "hosts/common/ticks.h"
#include "pc98/machine.h"

namespace host {

class HeadlessHost : public pc98::HostPort {
public:
    // Shots are written relative to `directory` (the DOS current directory) unless absolute.
    HeadlessHost(Script script, std::string directory);
    void idle() override;

    size_t steps_done() const { return next_; }

private:
    void run(const Step& step);

    Script script_;
    std::string directory_;
    size_t next_ = 0;
    uint64_t wait_left_ms_ = 0;   // the rest of a `wait` in progress
};

}  // namespace host
