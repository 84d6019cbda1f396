#include "base/files/replacement_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/files/hdd_file.h"
#include "base/strings/conversions.h"

namespace files {

namespace {

constexpr int name_attempts = 16;
// Enough of the target's name to tell whose a left-over temporary file was.
constexpr std::size_t kept_name_bytes = 32;

bool is_utf8_continuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

std::string replacement_file::hidden_prefix(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    std::size_t kept = std::min(kept_name_bytes, target.size() - name_start);
    // Never cut a character in two.
    while (kept > 0 && name_start + kept < target.size() && is_utf8_continuation(target[name_start + kept])) --kept;
    return target.substr(0, name_start) + "." + target.substr(name_start, kept) + ".";
}

replacement_file::replacement_file(std::string target) : target_(std::move(target)) {
    const std::string prefix = hidden_prefix(target_);
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        const std::string candidate = prefix + strings::random_digits() + ".tmp";
        const int fd = open_retrying(candidate, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            path_ = candidate;
            return;
        }
        if (errno != EEXIST) return;
    }
}

replacement_file::~replacement_file() {
    if (is_open() && !replaced_) ::unlink(path_.c_str());
}

bool replacement_file::replace_target() noexcept {
    if (!is_open()) {
        errno = ENOENT;
        return false;
    }
    if (std::rename(path_.c_str(), target_.c_str()) != 0) return false;
    replaced_ = true;
    return true;
}

} // namespace files
