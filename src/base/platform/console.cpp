#include "base/platform/console.h"

#include <cstdio>

namespace platform {

void console_log(const std::string& text) {
    // One fwrite per line keeps lines from several threads whole.
    std::string line = text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace platform
