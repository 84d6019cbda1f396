#pragma once
// Lowers the process's file size limit for one test, so that a write fails half-way as it would
// on a full disk; the signal that would end the process is ignored meanwhile.
#include <signal.h>
#include <sys/resource.h>

namespace testing_support {

class scoped_file_size_limit {
public:
    explicit scoped_file_size_limit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &old_action_);
        getrlimit(RLIMIT_FSIZE, &old_limit_);
        rlimit small = old_limit_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~scoped_file_size_limit() {
        setrlimit(RLIMIT_FSIZE, &old_limit_);
        sigaction(SIGXFSZ, &old_action_, nullptr);
    }
    scoped_file_size_limit(const scoped_file_size_limit&) = delete;
    scoped_file_size_limit& operator=(const scoped_file_size_limit&) = delete;

private:
    struct sigaction old_action_ {};
    rlimit old_limit_{};
};

} // namespace testing_support
