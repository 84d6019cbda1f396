#include "audio/cache/audio_sample_source.h"

#include "base/err/assert.h"

namespace audio {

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
