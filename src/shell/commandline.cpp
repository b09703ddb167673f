// commandline.cpp -- the --version text, --option=value, and the nearest option to a misspelt one.
#include "shell/commandline.h"

#include <algorithm>

// Builds the texts that the command line prints and takes its arguments apart. An unknown option
// has any value cut off, is measured against each known name by an edit-distance table, and the
// closest name within a small limit becomes the hint. Nothing is kept between calls, so they may
// come in any order.
std::string versionText(const char* program) {
    return std::string(program) + " " + aerovantVersion +
           "\n"
           "Copyright (c) 2026-2027 The Aerovant authors\n"
           "License MIT: <https://opensource.org/licenses/MIT>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

bool splitOptionValue(const std::string& arg, std::string& name, std::string& value) {
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) return false;
    const std::size_t equals = arg.find('=');
    // An empty name, as in "--=10", is refused, but an empty value passes: "--record=" gives
    // "--record" and "".
    if (equals == std::string::npos || equals == 2) return false;
    std::string before = arg.substr(0, equals), after = arg.substr(equals + 1);   // name may be arg itself
    name = std::move(before);
    value = std::move(after);
    return true;
}

namespace {

// Optimal string alignment distance: insertions, deletions, substitutions and swaps of neighbours.
std::size_t editDistance(const std::string& a, const std::string& b) {
    const std::size_t n = a.size(), m = b.size();
    // d[i][j] is the distance between the first i characters of a and the first j of b; row and
    // column 0 compare with an empty string.
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Swapped neighbours cost one edit, not two substitutions: "--hlep" is 1 from
            // "--help".
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

}  // namespace

std::string nearestOption(const std::string& option, const std::vector<std::string>& names) {
    if (option.size() > 64) return "";   // no hint for a long argument (and no large table)
    std::string best;
    std::size_t bestDistance = 0;
    for (const std::string& name : names) {
        // Raising the size to 3 first keeps the unsigned subtraction from wrapping on very short
        // names.
        const std::size_t letters = std::max(name.size(), std::size_t{3}) - 2;   // without the "--"
        // Names under 8 letters allow one edit, longer ones two: "--help" (4) gives 1,
        // "--controls" (8) gives 2.
        const std::size_t allowed = std::min<std::size_t>(2, std::max<std::size_t>(1, letters / 4));
        const std::size_t distance = editDistance(option, name);
        if (distance > allowed) continue;
        // Strictly less, so on a tie the name listed first wins.
        if (best.empty() || distance < bestDistance) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

std::string unknownOption(const char* program, const std::string& option, const std::vector<std::string>& names) {
    std::string message = "unknown option '" + option + "'";
    // Without '=', find gives npos and substr keeps the whole option. Cutting the value first also
    // keeps a long one from using up the length limit in nearestOption.
    const std::string near = nearestOption(option.substr(0, option.find('=')), names);   // --frame=10 too
    if (!near.empty()) message += "; did you mean '" + near + "'?";   // the name only, without a value
    else message += ".";
    return message + " Try '" + program + " --help'.";
}
