#include "hosts/common/run_program.h"

namespace host {

int run_program(pc98::Machine& machine, pc98::HostPort& port, int (*program)()) {
    struct Attached {
        pc98::Machine& machine;
        ~Attached() { machine.host = nullptr; }
    } attached{machine};
    machine.host = &port;
    try {
        return program();
    } catch (const pc98::ProgramExit& e) {
        return e.status;
    }
}

}  // namespace host
