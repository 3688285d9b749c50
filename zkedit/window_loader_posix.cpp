/*
 * Finds the window module on disk, loads it with dlopen and makes the window through a function
 * looked up by name. The loaded handle is kept in a static, so later opens skip the search.
 * Failures to find, load or match the module are thrown as WindowError.
 */
#include "zkedit/window_loader.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace host {

namespace {

namespace fs = std::filesystem;

// The folder of the running program.
fs::path program_folder() {
    std::error_code ec;
    // The error_code overload reports failure without throwing; the empty path returned then is
    // what load_module tests for.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

// Loads the module once per process and keeps it loaded: the host it makes, and the
// window system's own exit handlers, live in it.
void* load_module() {
    static void* handle = nullptr;
    if (handle) return handle;
    const fs::path folder = program_folder();
    if (folder.empty()) throw WindowError("cannot open a window: the program's own folder is unknown");
    const fs::path candidates[] = {folder / WINDOW_MODULE_FILE,
                                   (folder / ZK_MODULE_FROM_BIN / WINDOW_MODULE_FILE).lexically_normal()};
    for (const fs::path& path : candidates) {
        std::error_code ec;
        // A missing candidate is passed over, but one that exists and fails to load ends the
        // search with dlerror's reason.
        if (!fs::is_regular_file(path, ec)) continue;
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            throw WindowError("cannot open a window: the window host " + path.string() +
                              " cannot be loaded: " + (why ? why : "unknown error"));
        }
        return handle;
    }
    throw WindowError("cannot open a window: the window host " + std::string(WINDOW_MODULE_FILE) +
                      " is neither in " + candidates[0].parent_path().string() + " nor in " +
                      candidates[1].parent_path().string());
}

}  // namespace

std::unique_ptr<WindowPort> open_window(const WindowOptions& options) {
    void* module = load_module();
    const auto* version = static_cast<const char*>(dlsym(module, WINDOW_VERSION_SYMBOL));
    auto open = reinterpret_cast<WindowOpenFunction>(dlsym(module, WINDOW_OPEN_SYMBOL));
    // The version symbol is the character array itself, so its address is the string. It must
    // match before open is called, since both sides share the WindowOptions and WindowPort
    // layouts.
    if (!version || !open || std::strcmp(version, ZK_VERSION) != 0)
        throw WindowError("cannot open a window: the window host " + std::string(WINDOW_MODULE_FILE) +
                          " is not the one of this build (" ZK_VERSION ")");
    return std::unique_ptr<WindowPort>(open(&options));
}

}  // namespace host
