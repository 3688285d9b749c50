// Runs one whole-program case: puts the sample slots it names and its fixture into a
// fresh folder, runs the program
// headless on the case's script there, and compares what it left with expect/. Reports
// "broke" (crash, timeout, wrong exit status) apart from "wrong" (output mismatch).
// With ZK_E2E_UPDATE=1 it writes what the run produced into expect/ instead.
//
//   zk_e2e_runner CASE_DIR PROGRAM OUT_DIR MAKE_SAMPLES
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/png.h"

namespace fs = std::filesystem;

namespace {

// The limit holds for each call of run_program on its own, so making the samples and running the
// program get 60 seconds each.
constexpr int TIMEOUT_SECONDS = 60;

// A file that cannot be opened reads as an empty string, with no error. run_program leans on this
// when a child ended before it created its output files.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& bytes) {
    // The parent folders are made first, so an expectation in a subfolder needs no preparation.
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    // The flush brings a late write error to light here, while it can still be thrown; the
    // destructor would swallow it.
    if (!out.flush()) throw std::runtime_error("cannot write " + p.string());
}

std::string trim(const std::string& s) {
    // For "  7\r\n" both searches stop at index 2, which gives "7". A text of blanks alone has no
    // such index and returns early as "".
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    // An empty `from` is found at every position, so the loop below would not end.
    if (from.empty()) return s;
    // The search goes on behind the inserted text, so a replacement that itself contains `from` is
    // not replaced again.
    for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
    return s;
}

std::vector<std::string> split_words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) {
        // Trimming also takes off the '\r' of a list saved with CRLF ends. A '#' counts as a
        // comment mark just at the start of the trimmed line; further on it is part of the text.
        line = trim(line);
        if (!line.empty() && line[0] != '#') out.push_back(line);
    }
    return out;
}

std::string lower(std::string s) {
    // The cast is needed because tolower is undefined for negative values, which a plain char
    // above 0x7F can have.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Every regular file under `root`, as paths relative to it.
std::set<std::string> files_under(const fs::path& root) {
    // The set keeps the paths sorted, so reports and copies come in the same order whatever order
    // the file system lists them in.
    std::set<std::string> out;
    // A missing folder counts as an empty one, so a case without expect/ simply has no files to
    // compare.
    if (!fs::is_directory(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).generic_string());
    return out;
}

// A name in `dir` matched without regard to case, as the DOS side finds files.
bool exists_any_case(const fs::path& dir, const std::string& relative) {
    // `at` walks down one path component at a time and takes the spelling found on disk, so that
    // the next folder can be opened even where the case differs from `relative`.
    fs::path at = dir;
    for (const auto& part : fs::path(relative)) {
        bool found = false;
        if (fs::is_directory(at))
            for (const auto& e : fs::directory_iterator(at))
                if (lower(e.path().filename().string()) == lower(part.string())) {
                    at = e.path();
                    found = true;
                    break;
                }
        if (!found) return false;
    }
    return true;
}

// Read the fields in this order: timed_out, then signalled with its signal, then status. After a
// timeout or a signal the status stays -1, as the child returned none.
struct Run {
    bool timed_out = false;
    bool signalled = false;
    int signal = 0;
    int status = -1;
    std::string out, err;
};

Run run_program(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& out_file,
                const fs::path& err_file, const std::vector<std::pair<std::string, std::string>>& env) {
    Run r;
    // The child redirects its streams, changes folder and becomes the program; the parent polls
    // for its end and then reads the two files it wrote.
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The files are opened before chdir, so a relative path would still be taken from the
        // runner's own folder.
        int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Standard input is at its end from the start, so a program that reads it cannot hang on
        // the terminal.
        int in = open("/dev/null", O_RDONLY);
        // _exit leaves the child without flushing the stdio buffers copied from the parent, which
        // could otherwise be printed twice.
        if (out < 0 || err < 0 || in < 0 || chdir(dir.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // The last argument lets a value replace an inherited one, and a later pair replaces an
        // earlier one of the same name.
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        // The pointers refer to the strings in `argv`, which stay alive until execv; the list must
        // end with a null pointer. execv does not search PATH, so the first entry has to be a
        // path.
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails. Standard error already goes to err_file, so the message
        // ends up in Run::err, and the parent sees status 127.
        std::perror("execv");
        _exit(127);
    }
    // The steady clock is used because a change of the system time must not shorten or stretch the
    // limit.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TIMEOUT_SECONDS);
    int wstatus = 0;
    for (;;) {
        // With WNOHANG the call returns 0 while the child still runs, which leads on to the
        // deadline check and a sleep of 5 ms.
        pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // This wait blocks until the killed child is gone, so it does not stay behind as a
            // zombie.
            waitpid(pid, &wstatus, 0);
            r.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // After a timeout wstatus would show the runner's own SIGKILL, so it is not reported as a
    // crash of the program.
    if (!r.timed_out) {
        if (WIFSIGNALED(wstatus)) {
            r.signalled = true;
            r.signal = WTERMSIG(wstatus);
        } else {
            r.status = WEXITSTATUS(wstatus);
        }
    }
    r.out = read_file(out_file);
    r.err = read_file(err_file);
    return r;
}

// Compares two PNGs by their pixels; on a difference writes a picture of it: the
// expected image dimmed, each differing pixel in bright red.
std::string compare_png(const fs::path& expected, const fs::path& actual, const fs::path& diff_path) {
    host::Image want, got;
    std::string error;
    if (!host::read_png(expected.string(), want, error)) return "cannot read the expected image: " + error;
    if (!host::read_png(actual.string(), got, error)) return "cannot read the image made: " + error;
    // The sizes must agree before the loop, which uses one index for both pixel arrays.
    if (want.width != got.width || want.height != got.height)
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", expected " +
               std::to_string(want.width) + "x" + std::to_string(want.height);
    host::Image diff = want;
    size_t differing = 0;
    int first_x = -1, first_y = -1;
    for (size_t i = 0; i < want.pixels.size(); ++i) {
        uint32_t w = want.pixels[i];
        if (w != got.pixels[i]) {
            if (differing++ == 0) {
                // Pixels lie row by row: with a width of 640, index 1290 is x = 10, y = 2.
                first_x = static_cast<int>(i % want.width);
                first_y = static_cast<int>(i / want.width);
            }
            diff.pixels[i] = 0xFF0000;
        } else {
            // The sum of the three channels divided by 12 is a quarter of their average. White
            // gives 765 / 12 = 63, so the brightest grey is 0x3F3F3F and the red stands out.
            uint32_t grey = (((w >> 16) & 0xFF) + ((w >> 8) & 0xFF) + (w & 0xFF)) / 12;
            diff.pixels[i] = grey << 16 | grey << 8 | grey;
        }
    }
    if (differing == 0) return "";
    std::string message = std::to_string(differing) + " pixels differ, the first at (" +
                          std::to_string(first_x) + ", " + std::to_string(first_y) + ")";
    // If the picture cannot be written, the mismatch is still reported, just without the hint
    // where to look.
    if (host::write_png(diff_path.string(), diff, error))
        message += "; see " + diff_path.string();
    return message;
}

std::string compare_bytes(const std::string& want, const std::string& got) {
    if (want == got) return "";
    // If one text is the start of the other, i stops at the shorter length: "ab" against an
    // expected "abc" reports byte 2, counted from 0.
    size_t i = 0;
    while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
    return std::to_string(got.size()) + " bytes, expected " + std::to_string(want.size()) +
           "; they first differ at byte " + std::to_string(i);
}

bool is_png(const std::string& name) {
    // The length test comes first because size() - 4 would wrap around for a shorter name and make
    // substr throw.
    return name.size() > 4 && lower(name.substr(name.size() - 4)) == ".png";
}

// These names in expect/ describe the run itself and are not looked for in the run folder. Paths
// are compared whole, so "sub/stdout" is still an ordinary file.
const std::set<std::string> CONTROL_FILES = {"stdout", "stderr", "status", "absent"};

// The sample slots a case's `samples` file names, made by zk_make_samples, into dir: each
// line "FILE" or "FILE NAME" puts the sample FILE there (as NAME); an empty file puts
// every sample.
void put_samples(const fs::path& list, const fs::path& make_samples, const fs::path& work,
                 const fs::path& dir) {
    // The samples are made beside the run folder, not in it, so those the case does not name stay
    // out of the program's sight.
    const fs::path made = work / "samples";
    const Run r = run_program({make_samples.string(), made.string()}, work, work / "samples.out",
                              work / "samples.err", {});
    if (r.timed_out || r.signalled || r.status != 0)
        throw std::runtime_error("zk_make_samples failed: " + r.err);
    const auto lines = lines_of(read_file(list));
    // A list with nothing but blank lines and comments counts as empty too.
    if (lines.empty()) {
        for (const auto& rel : files_under(made)) fs::copy_file(made / rel, dir / rel);
        return;
    }
    for (const auto& line : lines) {
        const auto words = split_words(line);
        if (words.size() > 2 || !fs::exists(made / words[0]))
            throw std::runtime_error("samples: not a sample slot: " + line);
        // With one word, back() is FILE itself. copy_file throws if the target exists, so a list
        // that gives two samples the same name ends the case as broken.
        fs::copy_file(made / words[0], dir / words.back());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Exit status 2 means wrong usage, 1 a broken or wrong case, 0 a passed or updated one.
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s CASE_DIR PROGRAM OUT_DIR MAKE_SAMPLES\n", argv[0]);
        return 2;
    }
    // The paths are made absolute because the child changes to another folder before it uses them.
    const fs::path case_dir = fs::absolute(argv[1]);
    const fs::path program = fs::absolute(argv[2]);
    const fs::path out_dir = fs::absolute(argv[3]);
    const fs::path make_samples = fs::absolute(argv[4]);
    const std::string name = case_dir.filename().string();
    const bool update = std::getenv("ZK_E2E_UPDATE") && std::string(std::getenv("ZK_E2E_UPDATE")) == "1";

    // Without this check a program not yet built would show up as a puzzling exit status 127.
    if (access(program.c_str(), X_OK) != 0) {
        std::printf("broke: %s the program %s is not built\n", name.c_str(), program.c_str());
        return 1;
    }
    try {
        // A fresh folder for the run, kept after it for a look at what was left there.
        const fs::path work = out_dir / "e2e-work" / name;
        const fs::path dir = work / "dir";
        fs::remove_all(work);
        fs::create_directories(dir);
        if (fs::exists(case_dir / "samples")) put_samples(case_dir / "samples", make_samples, work, dir);
        // The fixture is copied after the samples, so a fixture file replaces a sample of the same
        // name.
        if (fs::is_directory(case_dir / "fixture"))
            fs::copy(case_dir / "fixture", dir,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // What the folder held before the run, for the update mode.
        std::map<std::string, std::string> prepared;
        for (const auto& rel : files_under(dir)) prepared[rel] = read_file(dir / rel);
        const std::string dir_text = dir.string();

        std::vector<std::string> args = {program.string(), "--script", (case_dir / "script").string()};
        // The words are split before @DIR@ is filled in, so a folder path with spaces stays one
        // argument.
        if (fs::exists(case_dir / "args"))
            for (auto& w : split_words(read_file(case_dir / "args"))) args.push_back(replace_all(w, "@DIR@", dir_text));
        args.push_back(dir_text);

        // The history of saves goes to the run's own state folder, never the user's.
        std::vector<std::pair<std::string, std::string>> env = {{"XDG_STATE_HOME", (work / "state").string()}};
        if (fs::exists(case_dir / "env"))
            for (const auto& line : lines_of(read_file(case_dir / "env"))) {
                // The first '=' divides the line, so a value may contain more: "A=b=c" sets A to
                // "b=c". These pairs follow XDG_STATE_HOME and can therefore override it.
                size_t eq = line.find('=');
                if (eq == std::string::npos) throw std::runtime_error("env: a line without '=': " + line);
                env.emplace_back(line.substr(0, eq), replace_all(line.substr(eq + 1), "@DIR@", dir_text));
            }

        Run r = run_program(args, dir, work / "stdout", work / "stderr", env);
        // The run folder and the case folder differ from run to run and machine to machine.
        auto placeholders = [&](const std::string& text) {
            return replace_all(replace_all(text, dir_text, "@DIR@"), case_dir.string(), "@CASE@");
        };
        const std::string produced_stdout = placeholders(r.out);
        const std::string produced_stderr = placeholders(r.err);
        auto show_stderr = [&] {
            if (!r.err.empty()) std::fprintf(stderr, "--- stderr of the program:\n%s\n---\n", r.err.c_str());
        };

        // This comes before the update branch, so a crash or timeout cannot be stored as an
        // expectation.
        if (r.timed_out || r.signalled) {
            std::printf("broke: %s %s\n", name.c_str(),
                        r.timed_out ? ("no end after " + std::to_string(TIMEOUT_SECONDS) + " s").c_str()
                                    : ("killed by signal " + std::to_string(r.signal)).c_str());
            show_stderr();
            return 1;
        }

        const fs::path expect = case_dir / "expect";
        if (update) {
            // Writes the run's results as the case's new expectation: every file that is
            // new or changed against the folder as prepared, the standard output and the
            // status.
            std::vector<std::string> written;
            for (const auto& rel : files_under(dir)) {
                std::string bytes = read_file(dir / rel);
                // Contents are compared, not times, so a file rewritten with the same bytes is
                // left out.
                if (const auto was = prepared.find(rel); was != prepared.end() && was->second == bytes)
                    continue;
                write_file(expect / rel, bytes);
                written.push_back(rel);
            }
            write_file(expect / "stdout", produced_stdout);
            written.push_back("stdout");
            if (!produced_stderr.empty()) {
                write_file(expect / "stderr", produced_stderr);
                written.push_back("stderr");
            } else {
                // The comparison skips standard error when expect/stderr does not exist, and takes
                // a missing expect/status as 0. Old copies must go, or they would still be
                // checked; removing a file that is not there is no error.
                fs::remove(expect / "stderr");
            }
            if (r.status != 0) {
                write_file(expect / "status", std::to_string(r.status) + "\n");
                written.push_back("status");
            } else {
                fs::remove(expect / "status");
            }
            std::printf("updated: %s (exit status %d):", name.c_str(), r.status);
            for (const auto& w : written) std::printf(" %s", w.c_str());
            std::printf("\nlook at every new or changed file before committing it\n");
            show_stderr();
            return 0;
        }

        int expected_status = 0;
        if (fs::exists(expect / "status")) expected_status = std::stoi(trim(read_file(expect / "status")));
        // The status is checked before the outputs, so a run that ended wrongly counts as "broke"
        // even if its files differ too.
        if (r.status != expected_status) {
            std::printf("broke: %s exit status %d, expected %d\n", name.c_str(), r.status, expected_status);
            show_stderr();
            return 1;
        }

        std::vector<std::string> wrong;
        // The loop goes by what expect/ holds. An extra file in the run folder is not reported
        // unless `absent` names it.
        for (const auto& rel : files_under(expect)) {
            if (CONTROL_FILES.count(rel)) continue;
            const fs::path got = dir / rel;
            if (!fs::exists(got)) {
                wrong.push_back(rel + ": missing");
                continue;
            }
            std::string why;
            if (is_png(rel)) {
                // The picture goes straight into out_dir, so slashes are flattened: "a/b.png" of
                // case "x" becomes "x-a_b.png.diff.png".
                std::string flat = replace_all(rel, "/", "_");
                why = compare_png(expect / rel, got, out_dir / (name + "-" + flat + ".diff.png"));
            } else {
                why = compare_bytes(read_file(expect / rel), read_file(got));
            }
            if (!why.empty()) wrong.push_back(rel + ": " + why);
        }
        // Both streams are compared in their placeholder form, the same form the update mode
        // stores.
        for (const auto& [stream, produced] : {std::pair{"stdout", produced_stdout}, {"stderr", produced_stderr}}) {
            if (!fs::exists(expect / stream)) continue;
            std::string want = read_file(expect / stream);
            if (want != produced) {
                wrong.push_back(std::string(stream) + ": " + compare_bytes(want, produced));
                std::fprintf(stderr, "--- expected %s:\n%s--- %s:\n%s---\n", stream, want.c_str(), stream,
                             produced.c_str());
            }
        }
        if (fs::exists(expect / "absent"))
            for (const auto& rel : lines_of(read_file(expect / "absent")))
                if (exists_any_case(dir, rel)) wrong.push_back(rel + ": exists but must not");

        if (!wrong.empty()) {
            std::printf("wrong: %s\n", name.c_str());
            for (const auto& w : wrong) std::printf("  %s\n", w.c_str());
            show_stderr();
            return 1;
        }
        std::printf("ok: %s\n", name.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::printf("broke: %s the case could not be run: %s\n", name.c_str(), e.what());
        return 1;
    }
}
