#include "audio/cache/audio_sample_source.h"

#include "audio/tools/block_operations.h"
#include "base/err/assert.h"

namespace audio {

namespace {
thread_local int t_audio_thread_depth = 0;
thread_local bool t_waits_for_pages = false;
alignas(16) const float k_silence[float_buffers_data_page_reference::max_silence_frames] = {};
} // namespace

audio_thread_scope::audio_thread_scope(bool waits_for_pages) noexcept : outer_waits_(t_waits_for_pages) {
    ++t_audio_thread_depth;
    t_waits_for_pages = waits_for_pages;
}
audio_thread_scope::~audio_thread_scope() {
    --t_audio_thread_depth;
    t_waits_for_pages = outer_waits_;
}
bool audio_thread_scope::active() noexcept { return t_audio_thread_depth != 0; }
bool audio_thread_scope::waits_for_pages() noexcept { return t_audio_thread_depth != 0 && t_waits_for_pages; }

float_buffers_data_page_reference float_buffers_data_page_reference::silence(uint64_t first, uint64_t frames,
                                                                           uint64_t channels) noexcept {
    // Readers never write through a page reference: every channel may show the same zeros.
    float* zeros[10];
    for (float*& channel : zeros) channel = const_cast<float*>(k_silence);
    float_buffers_data_page_reference reference;
    reference.set_window(first, first + (frames < max_silence_frames ? frames : max_silence_frames), channels, zeros);
    return reference;
}

void note_16_bit_origin(float_data_page& page) noexcept {
    bool all = true;
    for (uint64_t k = 0; k < page.get_buffer_count() && all; ++k)
        all = Audio::tools::of_16_bit_origin(page.get_buffer(k), page.get_size());
    page.set_16_bit_origin(all);
}

audio_sample_source::audio_sample_source(int64_t initial_count) noexcept {
    for (int64_t i = 0; i < initial_count; ++i) add_reference();
}

audio_sample_source::~audio_sample_source() {
    const int64_t user_count = get_user_count();
    CORVATH_ASSERT(user_count == 0);
}

void audio_sample_source::pre_read(int64_t, int64_t, bool) {}

void audio_sample_source::pre_read(page_reference_list&, int64_t, int64_t, bool) {}

} // namespace audio
