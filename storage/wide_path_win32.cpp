/*
 * Converts text between UTF-8 and the UTF-16 of the Windows calls, and builds file paths and error
 * messages on that. Both converters call the system twice, first for the length, then to fill a
 * string of that size.
 */
#include "storage/wide_path.h"

#include <windows.h>

#include <vector>

namespace pc98 {

std::wstring wide(const std::string& utf8) {
    // The conversion call treats a length of 0 as an error, so empty text is answered here.
    if (utf8.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                        nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring wide_path(const std::string& path) {
    std::wstring w = wide(path);
    for (wchar_t& c : w)
        if (c == L'/') c = L'\\';
    // Paths under 248 units (260 - 12) need no prefix, and one that already has it must not get a
    // second.
    if (w.size() < MAX_PATH - 12 || w.rfind(L"\\\\?\\", 0) == 0) return w;
    // A long path: absolute, "." and ".." taken out, and marked so that the system
    // takes it whole.
    const DWORD n = ::GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0) return w;
    // This n counts the terminating null, so the buffer has room for the whole path.
    std::vector<wchar_t> full(n);
    if (::GetFullPathNameW(w.c_str(), n, full.data(), nullptr) == 0) return w;
    const std::wstring absolute(full.data());
    // \\server\share\a becomes \\?\UNC\server\share\a, the prefix taking the place of the two
    // leading backslashes.
    if (absolute.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + absolute.substr(2);
    return L"\\\\?\\" + absolute;
}

std::string system_message(uint32_t code) {
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in text, hence the cast; LocalFree
    // releases it once the message is copied.
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                     reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n && text ? std::wstring(text, n) : L"error " + std::to_wstring(code);
    if (text) ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    return utf8(message);
}

}  // namespace pc98
