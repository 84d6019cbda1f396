#include "audio/files/audiofile.h"

#include <algorithm>

namespace audiofiles {

audiofile::audiofile(const files::file_ptr& the_file) : file_(the_file) {}

audiofile::~audiofile() = default;

void audiofile::clip_loop_to_length() noexcept {
    if (loop_.mode == loop_off) return;
    // A sample of no frames still gets a loop of one, like a loop whose last frame is -1.
    const int64_t limit = int64_t(std::max<uint64_t>(std::min<uint64_t>(format_.length, INT64_MAX), 1));
    if (loop_.end > limit) loop_.end = limit;
    if (loop_.start >= loop_.end) loop_.start = 0;
}

} // namespace audiofiles
