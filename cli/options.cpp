#include "cli/options.h"

#include <algorithm>

#include "cli/exit_status.h"
#include "cli/glossary.h"
#include "storage/image/formats.h"
#include "text/decimal.h"
#include "text/quote.h"

namespace host {

namespace {

// A decimal number in [lo, hi] (parse_decimal); false for anything else.
bool parse_number(const std::string& text, long lo, long hi, long& out) {
    const std::optional<long> v = text::parse_decimal(text, lo, hi);
    if (v) out = *v;
    return v.has_value();
}

}  // namespace

ParseResult parse_options(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    bool options_ended = false;

    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (options_ended || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            if (o.directory) {
                r.error = "more than one folder given: " + text::quote(*o.directory) + " and " + text::quote(arg);
                return r;
            }
            o.directory = arg;
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        // "--name=value" and "--name value" are the same.
        std::string name = arg, value;
        bool inline_value = false;
        if (auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inline_value = true;
        }
        auto flag = [&](bool& target) {
            if (inline_value) {
                r.error = "option " + name + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        auto take_value = [&]() {
            if (inline_value) return true;
            if (i + 1 >= args.size()) {
                r.error = "option " + name + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        auto number = [&](long lo, long hi, long& out) {
            if (!take_value()) return false;
            if (!parse_number(value, lo, hi, out)) {
                r.error = "bad value " + text::quote(value) + " for " + name + " (a whole number from " +
                          std::to_string(lo) + " to " + std::to_string(hi) + ")";
                return false;
            }
            return true;
        };

        long n = 0;
        if (name == "--help" || name == "-h") {
            if (!flag(o.help)) return r;
        } else if (name == "--version") {
            if (!flag(o.version)) return r;
        } else if (name == "--fullscreen") {
            if (!flag(o.fullscreen)) return r;
        } else if (name == "--fit") {
            if (!flag(o.fit)) return r;
        } else if (name == "--english") {
            if (!flag(o.english)) return r;
        } else if (name == "--aspect") {
            if (!take_value()) return r;
            if (value != "4:3" && value != "16:10") {
                r.error = "bad value '" + value + "' for --aspect (4:3 or 16:10)";
                return r;
            }
            o.tube = value == "4:3";
        } else if (name == "--no-mouse") {
            if (!flag(o.no_mouse)) return r;
        } else if (name == "--force") {
            if (!flag(o.force)) return r;
        } else if (name == "--script") {
            if (!take_value()) return r;
            if (value.empty()) {
                r.error = "option --script needs a file name (or - for standard input)";
                return r;
            }
            o.script = value;
        } else if (name == "--shot-dir") {
            if (!take_value()) return r;
            if (value.empty()) {
                r.error = "option --shot-dir needs a folder";
                return r;
            }
            o.shot_dir = value;
        } else if (name == "--scale") {
            if (!number(1, SCALE_MAX, n)) return r;
            o.scale = static_cast<int>(n);
        } else if (name == "--ems-pages") {
            if (!number(0, EMS_PAGES_MAX, n)) return r;
            o.ems_pages = static_cast<uint16_t>(n);
        } else if (name == "--conv-kb") {
            if (!number(0, CONV_KB_MAX, n)) return r;
            o.conv_kb = static_cast<uint32_t>(n);
        } else if (is_image_option(name)) {
            if (!take_value()) return r;
            r.error = take_image_option(name, value, o.image);
            if (!r.error.empty()) return r;
        } else {
            r.error = "unknown option " + text::quote(arg);
            return r;
        }
    }
    return r;
}

namespace {

// A paragraph of --help broken at blanks into lines of at most 80 columns.
std::string wrapped(const std::string& text) {
    std::string out, line;
    size_t start = 0;
    while (start < text.size()) {
        const size_t blank = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, blank - start);
        if (!line.empty() && line.size() + 1 + word.size() > 80) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = blank + 1;
    }
    return out + line + "\n";
}

}  // namespace

std::string usage_text(const std::string& program, const std::string& verbs_usage) {
    return "Usage: " + program + " [options] [PLACE]\n"
           "       " + program + " VERB ... (below)\n"
           "Edit the save slots SAVE0.ZKN ... SAVE9.ZKN of the PC-98 game.\n"
           "PLACE, the DOS current directory, is a folder (default: $ZKEDIT_PLACE if set,\n"
           "else the working directory),\n"
           + wrapped("a slot file such as SAVE3.ZKN (its folder), a PC-98 disk image (" +
                     pc98::disk::read_format_list() + "), or IMAGE::FOLDER, a DOS folder inside an image.") +
           "\n"
           "  --script FILE    headless: no window; input comes from FILE (- for stdin)\n"
           "  --scale N        window scale, 1 to " + std::to_string(SCALE_MAX) +
           " (default: the largest that fits the screen)\n"
           "  --fullscreen     full screen, filled as --fit does (F11 toggles)\n"
           "  --fit            fill the window: past the largest whole factor with a sharp\n"
           "                   filter (default: whole factors only)\n"
           "  --aspect 4:3     show the picture 4:3, as PC-98 monitors did (default 16:10:\n"
           "                   square pixels)\n"
           "  --shot-dir DIR   F12 screenshots go into DIR (default: the pictures folder, else\n"
           "                   the working directory)\n"
           "  --english        the screens' words drawn in English (the glossary's, below),\n"
           "                   in the same places; weapon names stay as the save holds them\n"
           "  --no-mouse       no mouse driver is installed\n"
           "  --ems-pages N    free EMS pages of 16 KB, 0 to " + std::to_string(EMS_PAGES_MAX) +
           " (default 256; 0: no EMS driver)\n"
           "  --conv-kb N      free conventional memory in KB, 0 to " +
           std::to_string(CONV_KB_MAX) + " (default 400)\n"
           "  --partition N    the partition of a hard-disk image (default: the first DOS\n"
           "                   partition with slot files)\n"
           "  --disk N         the disk of a D88 file holding several (default 1)\n"
           "  --force          save even into a disk image or slot file that another\n"
           "                   program (an emulator) has open for writing\n"
           "  --help           show this text\n"
           "  --version        show the version\n"
           "\n"
           "Verbs, for scripts (" + program + " VERB --help describes one):\n" +
           verbs_usage + "\n" + glossary_help() + "\n" + exit_status_text();
}

std::string version_text(const std::string& program) {
    return program + " " ZK_VERSION "\n";
}

}  // namespace host
