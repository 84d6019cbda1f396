#include "audio/cache/cached_audio_file.h"

#include <cstddef>

#include "base/err/assert.h"

namespace audiofiles::cache {

audio::~audio() = default;

audiofile::audiofile(audiofiles::audiofile* _pAudioFile, memory::dynamic_memory& allocator, int64_t initial_count)
    : audio(initial_count), audio_file_(_pAudioFile), allocator_(&allocator) {
    CORVATH_ASSERT(_pAudioFile != NULL);
}

audiofile::~audiofile() = default;

int64_t audiofile::get_length() const {
    const uint64_t length = audio_file_->get_length();
    return length > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(length);
}

} // namespace audiofiles::cache
