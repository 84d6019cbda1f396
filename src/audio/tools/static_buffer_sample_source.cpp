#include "audio/tools/static_buffer_sample_source.h"

#include <algorithm>
#include <string>

#include "audio/tools/block_operations.h"
#include "base/err/exception.h"

namespace audio {

namespace {

// Sets the window of a reference directly: the page references only open that to their kin.
class window_reference : public float_buffers_data_page_reference {
public:
    window_reference(uint64_t first, uint64_t end, uint64_t channels, float* const* buffers,
                     bool of_16_bit_origin) noexcept {
        set_window(first, end, channels, buffers);
        unpaged_16_bit_origin_ = of_16_bit_origin;
    }
};

} // namespace

float_buffers_data_page_reference unpaged_reference(uint64_t first, uint64_t end, uint64_t channels,
                                                    float* const* buffers, bool of_16_bit_origin) noexcept {
    return window_reference(first, end, channels, buffers, of_16_bit_origin);
}

static_buffer_sample_source::static_buffer_sample_source(float* const* buffers, int64_t length, uint32_t channels,
                                                         int64_t initial_count, float sample_rate)
    : audio_sample_source(initial_count), length_(std::max<int64_t>(length, 0)), channels_(channels),
      sample_rate_(sample_rate) {
    // A page reference carries at most this many channel pointers.
    if (channels > float_data_page::_max_buffers)
        throw err::out_of_range("static_buffer_sample_source::static_buffer_sample_source() " +
                                std::to_string(channels) + " channels, at most " +
                                std::to_string(float_data_page::_max_buffers) + " fit a page reference!");
    std::copy(buffers, buffers + channels, buffers_);
    loop_.start = 0;
    loop_.end = length_ == 0 ? 1 : length_;
    loop_.mode = 0;
}

static_buffer_sample_source::~static_buffer_sample_source() = default;

float_buffers_data_page_reference static_buffer_sample_source::get(int64_t) {
    return unpaged_reference(0, uint64_t(length_), channels_, buffers_, of_16_bit_origin_);
}

bool static_buffer_sample_source::note_16_bit_origin() noexcept {
    bool all = length_ > 0;
    for (uint32_t c = 0; c < channels_ && all; ++c)
        all = Audio::tools::of_16_bit_origin(buffers_[c], uint64_t(length_));
    of_16_bit_origin_ = all;
    return all;
}

} // namespace audio
