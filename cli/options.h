// The command line of the hosts: options, the DOS current directory, usage and version.
// Parsing is a pure function so that the hosts and the tests share it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/place.h"

namespace host {

struct Options {
    std::string script;          // empty: interactive window; "-": script from stdin
    int scale = 0;               // window scale (interactive); 0: the largest that fits
    std::string shot_dir;        // F12 screenshots; empty: the user's pictures folder
    bool fullscreen = false;
    bool fit = false;            // the window's picture filled past whole factors
    bool tube = false;           // --aspect 4:3: shown as on a PC-98 monitor
    bool english = false;        // the screens' words drawn in English
    bool no_mouse = false;
    bool force = false;          // save into files other programs have open for writing
    uint16_t ems_pages = 256;    // 0: no EMS driver
    uint32_t conv_kb = 400;      // free conventional memory in KB
    std::optional<std::string> directory;   // PLACE as given; none: the working directory
    ImageOptions image;                      // --partition, --disk
    bool help = false;
    bool version = false;
};

struct ParseResult {
    Options options;
    std::string error;           // one line; empty when the command line is good
};

ParseResult parse_options(const std::vector<std::string>& args);  // args without argv[0]

// The usage text printed by --help; `program` is the name the binary was started as,
// `verbs_usage` the verbs' lines (verbs_usage of verbs/verbs.h).
std::string usage_text(const std::string& program, const std::string& verbs_usage);
std::string version_text(const std::string& program);

// Limits of the numeric options, shared with the usage text and the tests.
constexpr int SCALE_MAX = 16;
constexpr int EMS_PAGES_MAX = 2048;   // 32 MB, the most the EMS interface can address
constexpr int CONV_KB_MAX = 640;      // the conventional memory of the PC-98

}  // namespace host
