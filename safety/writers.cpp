#include "safety/writers.h"

namespace host {

std::vector<FileWriter> writers_of(const std::string& path) {
    return writers_of(std::vector<std::string>{path}).front();
}

}  // namespace host
