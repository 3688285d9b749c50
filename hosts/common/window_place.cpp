#include "hosts/common/window_place.h"

#include <filesystem>
#include <utility>

#include "pc98/machine.h"
#include "storage/host_path.h"

namespace host {

namespace {

// "zkedit — /saves": the program and the place, a path in full.
std::string title_of(const std::string& program, const std::string& directory, const std::string& place) {
    std::error_code ec;
    return program + " \xE2\x80\x94 " +
           pc98::utf8_path(std::filesystem::absolute(pc98::fs_path(place.empty() ? directory : place), ec)
                               .lexically_normal());
}

}  // namespace

WindowPlace::WindowPlace(std::string program, const std::string& directory, const std::string& place)
    : program_(std::move(program)), title_(title_of(program_, directory, place)) {
    watch();
}

WindowPlace::~WindowPlace() {
    if (pc98::machine_exists()) pc98::machine().files.watch = nullptr;   // the report goes with the window
}

void WindowPlace::watch() {
    if (pc98::machine_exists()) report_.watch(pc98::machine().files);
}

std::string WindowPlace::title() const {
    std::string shown = title_;
    for (const std::string* part : {&report_.line(), &notice_, &drop_word_})
        if (!part->empty()) shown += " \xE2\x80\x94 " + *part;
    return shown;
}

void WindowPlace::attach(const std::string& directory, const std::string& place, const std::string& word) {
    title_ = title_of(program_, directory, place);
    drop_word_ = word;
    report_ = FileReport{};
    report_shown_ = 0;
    notice_.clear();
    watch();
    retitle_ = true;
}

void WindowPlace::notice(const std::string& text) {
    notice_ = text;
    retitle_ = true;
}

void WindowPlace::look_at_report() {
    if (report_.changes() == report_shown_) return;
    report_shown_ = report_.changes();
    if (dropped_.empty()) drop_word_.clear();   // a word about a drop that failed has had its turn
    retitle_ = true;
}

void WindowPlace::drop(const std::string& path) {
    dropped_ = path;
    if (!report_.edit_open()) return;   // taken at the host's next look (drop_due)
    drop_word_ = "dropped " + path + ": it opens once this slot is saved, or when you leave the editor "
                 "(RETURN off the slots, then y)";
    retitle_ = true;
}

bool WindowPlace::drop_due() {
    if (dropped_.empty() || report_.edit_open()) return false;
    taken_ = std::exchange(dropped_, {});
    return true;
}

std::string WindowPlace::take_drop() {
    std::string path = taken_.empty() ? std::exchange(dropped_, {}) : std::exchange(taken_, {});
    drop_word_.clear();
    return path;
}

}  // namespace host
