// recorderformat.h -- what the recorder's writing, reading and checking share: the format's first
// line and the hex text of bytes and hashes. Used inside the recorder only: recorder.h is its interface.
#pragma once

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace recorderformat {

constexpr const char* formatLine = "aerovant-recording 1";
constexpr std::size_t airplaneLimit = 1 << 16;  // bytes of the airplane file kept; its eight reads
                                                // take at most 8 x 254 characters (CR LF counting 2)

inline int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline void appendHex(std::string& out, std::uint8_t byte) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
    out += hex;
}

inline std::string hashText(std::uint64_t hash) {
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

}  // namespace recorderformat
