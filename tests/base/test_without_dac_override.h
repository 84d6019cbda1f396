#pragma once
// Tests run as root in CI; this takes back root's right to ignore file and folder modes.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing_support {

// Drops this thread's right to read and write regardless of modes, for one scope.
class scoped_without_dac_override {
public:
    scoped_without_dac_override() {
        saved_ok_ = syscall(SYS_capget, &header_, saved_) == 0;
        if (!saved_ok_) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &header_, reduced);
    }
    ~scoped_without_dac_override() {
        if (saved_ok_) syscall(SYS_capset, &header_, saved_);
    }
    scoped_without_dac_override(const scoped_without_dac_override&) = delete;
    scoped_without_dac_override& operator=(const scoped_without_dac_override&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool saved_ok_ = false;
};

} // namespace testing_support
