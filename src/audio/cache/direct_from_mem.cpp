#include "audio/cache/direct_from_mem.h"

#include <string>

#include "base/err/exception.h"

namespace audiofiles::cache {

namespace {

constexpr uint64_t max_page_channels = ::audio::float_data_page::_max_buffers - 1;

// A page cannot be made for these; say so instead of letting the page's check stop the process.
uint64_t page_frames(const audiofiles::audiofile& reader) {
    const uint64_t frames = reader.get_length();
    if (frames == 0) throw err::runtime_error("direct_from_mem::direct_from_mem() the sample has no frames!");
    return frames;
}

uint64_t page_channels(const audiofiles::audiofile& reader) {
    const uint64_t channels = reader.get_format().channels;
    if (channels == 0 || channels > max_page_channels)
        throw err::runtime_error("direct_from_mem::direct_from_mem() the sample has " + std::to_string(channels) +
                                 " channels, a page holds 1 to " + std::to_string(max_page_channels) + "!");
    return channels;
}

} // namespace

direct_from_mem::direct_from_mem(audiofiles::audiofile* _pAudioFile, memory::dynamic_memory& allocator,
                                 int64_t initial_count)
    : audiofile(_pAudioFile, allocator, initial_count),
      page_(0, page_frames(*audio_file_), page_channels(*audio_file_), memory::virtual_allocator<char>(allocator), 0,
            true) {
    if (audio_file_->get_format().current_frame != 0) audio_file_->seek(0);
    float* channels[::audio::float_data_page::_max_buffers] = {};
    for (uint64_t k = 0; k < page_.get_buffer_count(); ++k) channels[k] = page_.get_buffer(k);
    uint64_t frames_read = 0;
    audio_file_->read(channels, page_.get_size(), frames_read);
    if (frames_read != page_.get_size())
        throw err::runtime_error("direct_from_mem::direct_from_mem() cannot read all audio data from file!");
    ::audio::note_16_bit_origin(page_);
}

direct_from_mem::~direct_from_mem() = default;

::audio::float_buffers_data_page_reference direct_from_mem::get(int64_t frame) {
    if (frame < 0 || uint64_t(frame) >= page_.get_size())
        throw err::out_of_range("direct_from_mem::get() frame " + std::to_string(frame) +
                                " lies outside the sample of " + std::to_string(page_.get_size()) + " frames!");
    return ::audio::float_buffers_data_page_reference(&page_);
}

} // namespace audiofiles::cache
