#include "audio/cache/direct_from_disk.h"

#include <algorithm>
#include <memory>
#include <string>

#include "base/err/exception.h"

namespace audiofiles::cache {

namespace {

constexpr int clear_warning_level = err::log_level_error;
using err::log_file_and_console;

} // namespace

direct_from_disk::direct_from_disk(audiofiles::audiofile* _pAudioFile, memory::dynamic_memory& allocator,
                                   uint64_t max_pages, uint64_t page_frames, int64_t initial_count)
    : audiofile(_pAudioFile, allocator, initial_count), max_pages_(max_pages), page_frames_(page_frames) {
    check_page_shape("direct_from_disk::direct_from_disk()", get_channels(), page_frames_);
}

direct_from_disk::~direct_from_disk() {
    clear();
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    // Still held after their source went: the holder that lets go last deletes the page.
    for (auto it = set_aside_.begin(); it != set_aside_.end(); it = set_aside_.erase(it)) {
        float_buffers_data_page* page = it.node()->holder().release();
        if (page->leave_to_holders()) delete page;
    }
}

uint64_t direct_from_disk::get_page_count() {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    return pages_.size();
}

uint64_t direct_from_disk::get_set_aside_count() {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    return set_aside_.size();
}

void direct_from_disk::free_set_aside_pages() noexcept {
    for (auto it = set_aside_.begin(); it != set_aside_.end();) {
        if (it->get_reference_count() == 0)
            it = set_aside_.erase(it);
        else
            ++it;
    }
}

void direct_from_disk::clear() {
    bool held = false;
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
        free_set_aside_pages();
        while (!pages_.empty()) {
            auto* node = pages_.first_node();
            if (node->holder()->get_reference_count() != 0) {
                // Its holders keep the buffers valid; it goes once they let go of it.
                set_aside_.push_back(std::move(node->holder()));
                held = true;
            }
            pages_.pop_front();
        }
    }
    if (held)
        err::log("direct_from_disk::clear() some items are still remembered ! cannot clear properly!",
                 clear_warning_level, log_file_and_console);
}

::audio::float_buffers_data_page_reference direct_from_disk::get(int64_t frame) {
    if (frame < 0 || frame >= get_length())
        throw err::out_of_range("direct_from_disk::get() frame " + std::to_string(frame) +
                                " lies outside the sample of " + std::to_string(get_length()) + " frames!");
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    if (!set_aside_.empty()) free_set_aside_pages();
    for (float_buffers_data_page& page : pages_)
        if (page.contains(uint64_t(frame))) return ::audio::float_buffers_data_page_reference(&page);
    trim();
    return ::audio::float_buffers_data_page_reference(load(uint64_t(frame)));
}

// Down to the maximum, oldest first, passing over the pages somebody holds.
void direct_from_disk::trim() noexcept {
    uint64_t count = pages_.size();
    for (auto it = pages_.begin(); count > max_pages_ && it != pages_.end();) {
        if (it->get_reference_count() == 0) {
            it = pages_.erase(it);
            --count;
        } else {
            ++it;
        }
    }
}

float_buffers_data_page* direct_from_disk::load(uint64_t frame) {
    const uint64_t first = frame - frame % page_frames_;
    const uint64_t end = std::min(first + page_frames_, uint64_t(get_length()));
    std::unique_ptr<float_buffers_data_page> page(new float_buffers_data_page(
        first, end - first, get_channels(), memory::virtual_allocator<char>(*allocator_), 0, true));
    float* channels[::audio::float_data_page::_max_buffers] = {};
    for (uint64_t k = 0; k < page->get_buffer_count(); ++k) channels[k] = page->get_buffer(k);
    audio_file_->seek(first);
    uint64_t frames_read = 0;
    audio_file_->read(channels, end - first, frames_read);
    ::audio::note_16_bit_origin(*page);
    pages_.push_back(std::move(page));
    return &pages_.back();
}

} // namespace audiofiles::cache
