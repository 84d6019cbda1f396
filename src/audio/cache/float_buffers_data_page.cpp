#include "audio/cache/float_buffers_data_page.h"

#include "base/err/exception.h"

namespace audiofiles {

void check_page_shape(const char* who, uint32_t channels, uint64_t page_frames) {
    constexpr uint64_t most = ::audio::float_data_page::_max_buffers - 1;
    if (channels == 0 || channels > most)
        throw err::runtime_error(std::string(who) + " the sample has " + std::to_string(channels) +
                                 " channels, a page holds 1 to " + std::to_string(most) + "!");
    if (page_frames == 0) throw err::runtime_error(std::string(who) + " a page of 0 frames!");
}

} // namespace audiofiles
