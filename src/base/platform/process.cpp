#include "base/platform/process.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/err/exception.h"
#include "base/log/logbook.h"

namespace platform {

uint64_t open_file_soft_limit(uint64_t soft, uint64_t hard, uint64_t wanted) noexcept {
    if (soft == uint64_t(RLIM_INFINITY) || soft >= wanted) return soft;
    if (hard != uint64_t(RLIM_INFINITY) && hard < wanted) return hard > soft ? hard : soft;
    return wanted;
}

uint64_t raise_open_file_limit(uint64_t wanted) {
    rlimit limits{};
    if (getrlimit(RLIMIT_NOFILE, &limits) != 0) return 0;
    const uint64_t soft = open_file_soft_limit(limits.rlim_cur, limits.rlim_max, wanted);
    if (soft == uint64_t(limits.rlim_cur)) return soft;
    const rlim_t old_soft = limits.rlim_cur;
    limits.rlim_cur = rlim_t(soft);
    if (setrlimit(RLIMIT_NOFILE, &limits) != 0) {
        // Refused: the process goes on with what it has.
        err::log(err::with_error_id("prepare_process() cannot raise the open file limit to " + std::to_string(soft),
                                    errno),
                 4, 3);
        return old_soft;
    }
    return soft;
}

void prepare_process() {
    corvath::logbook::install_crash_handler();
    raise_open_file_limit(wanted_open_files);
}

bool host_is_offline_render() {
    // Asked where the pools grow, the audio thread's growth included: no string is made.
    const char* value = std::getenv("OBERLUNE_OFFLINE_RENDER");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

} // namespace platform
