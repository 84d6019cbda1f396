#pragma once
// Writes past a size fail with EFBIG while it lives, for the super-user as for anyone: the way
// a test makes a file write fail where a read-only folder would not stop root.
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

namespace mapping_test {

class file_size_limit {
public:
    explicit file_size_limit(uint64_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~file_size_limit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

private:
    rlimit old_{};
    sighandler_t old_handler_ = SIG_DFL;
};

} // namespace mapping_test
