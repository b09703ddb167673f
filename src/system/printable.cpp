// printable.cpp -- the one escaping of outside text for terminals.
#include "system/printable.h"

#include <cstdio>

namespace {

void appendEscaped(std::string& out, unsigned char byte) {
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02x", byte);
    out += text;
}

bool isContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xbf; }

// The length of the UTF-8 sequence starting at text[i] when it is well formed, else 0.
std::size_t sequenceLength(const std::string& text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3
                             : lead >= 0xf0 && lead <= 0xf4 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if (!isContinuation(static_cast<unsigned char>(text[i + k]))) return 0;
    return length;
}

}  // namespace

std::string printableText(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7f || byte == 0x9b) {
            appendEscaped(shown, byte);
            continue;
        }
        const std::size_t length = byte >= 0x80 ? sequenceLength(text, i) : 0;
        if (length == 2 && byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            appendEscaped(shown, byte);
            appendEscaped(shown, static_cast<unsigned char>(text[i + 1]));
            ++i;
        } else if (length > 1) {
            shown.append(text, i, length);   // a character: its 0x9b, if any, is no CSI
            i += length - 1;
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}
