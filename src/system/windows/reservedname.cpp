// reservedname.cpp -- the Windows device names, on text alone (compiled into the Linux tests too).
#include "system/windows/reservedname.h"

#include <cstring>
#include <initializer_list>

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// name[0, size) is word, letters compared case-blind.
bool is(const char* name, std::size_t size, const char* word) {
    if (std::strlen(word) != size) return false;
    for (std::size_t i = 0; i < size; ++i)
        if (upper(name[i]) != word[i]) return false;
    return true;
}

}  // namespace

bool windowsReservedName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
    // "name:stream" names the device too: the part before a colon was cut above only when it was
    // the last; an alternate stream's colon ends the name here.
    std::size_t size = std::strlen(name);
    // Blanks and dots after the name are dropped by Windows.
    while (size > 0 && (name[size - 1] == ' ' || name[size - 1] == '.')) --size;
    if (is(name, size, "CONIN$") || is(name, size, "CONOUT$")) return true;
    // The part before the first dot, blanks before that dot dropped too.
    const void* dot = std::memchr(name, '.', size);
    std::size_t base = dot != nullptr ? static_cast<std::size_t>(static_cast<const char*>(dot) - name) : size;
    while (base > 0 && name[base - 1] == ' ') --base;
    for (const char* device : {"CON", "PRN", "AUX", "NUL"})
        if (is(name, base, device)) return true;
    if (base < 4 || !(is(name, 3, "COM") || is(name, 3, "LPT"))) return false;
    if (base == 4) return name[3] >= '0' && name[3] <= '9';
    // Superscript one, two, three in UTF-8: C2 B9, C2 B2, C2 B3.
    return base == 5 && static_cast<unsigned char>(name[3]) == 0xC2 &&
           (static_cast<unsigned char>(name[4]) == 0xB9 || static_cast<unsigned char>(name[4]) == 0xB2 ||
            static_cast<unsigned char>(name[4]) == 0xB3);
}
