// pathtext.h -- file names as the program's text (UTF-8, as the command line gives them) and as
// std::filesystem paths. On Linux the two are the same bytes. On Windows a path is UTF-16 and the C++
// library's own narrow conversions take neither UTF-8 nor the process's code page, so the conversion
// is spelled out here; the C library's narrow calls (fopen, open) take UTF-8 there through the
// programs' manifest.
#pragma once

#include <filesystem>
#include <string>

inline std::filesystem::path pathFromText(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string textFromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
