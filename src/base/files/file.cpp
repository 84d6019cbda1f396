#include "base/files/file.h"

namespace files {

int64_t file::seek_target(int64_t offset, int32_t origin) {
    // Wrapping adds: a target that overflows ends up negative and is refused as such.
    if (origin == seek_from_end) return int64_t(uint64_t(offset) + size());
    if (origin == seek_from_current) return int64_t(uint64_t(offset) + uint64_t(position_));
    return offset;
}

} // namespace files
