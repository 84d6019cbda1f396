#pragma once
// Sample sources over an audio file reader. The source owns its reader; the caches derived
// from it decide how the reader's frames are held (whole, or in pages).
#include <cstdint>
#include <memory>

#include "audio/cache/audio_sample_source.h"
#include "audio/cache/paged_memory.h"
#include "audio/files/audiofile.h"
#include "base/memory/dynamic_memory.h"
#include "base/memory/intrusive_ptr.h"
#include "sys/spin_lock.h"

namespace audiofiles::cache {

// The common base of the caches.
class audio : public ::audio::audio_sample_source {
public:
    using audio_sample_source::audio_sample_source;
    ~audio() override;
};

class audiofile : public audio {
public:
    // Takes the reader (never null) and deletes it with the source, also when a derived
    // constructor throws. The allocator gives the page buffers and must outlive the source and
    // every holder of its pages (a page left behind by its source goes back when let go of).
    audiofile(audiofiles::audiofile* _pAudioFile, memory::dynamic_memory& allocator, int64_t initial_count);
    ~audiofile() override;

    int64_t get_length() const override;
    uint32_t get_channels() const override { return audio_file_->get_format().channels; }
    uint32_t get_sample_rate() const override { return audio_file_->get_format().sample_rate; }
    uint32_t get_bits_per_sample() const override { return audio_file_->get_format().bits_per_sample; }
    bool is_empty() const override { return false; }
    const audiofiles::audiofile_loop& get_loop() const override { return audio_file_->get_loop(); }
    const tools::mark_pos_list& get_markers() const override { return audio_file_->get_markers(); }

    // WAV, AIFF or Ogg (audiofiles::format_type).
    virtual int32_t get_file_type() const { return audio_file_->get_format_type(); }
    virtual const audiofile_format& get_format() const { return audio_file_->get_format(); }

    memory::dynamic_memory& get_allocator() const noexcept { return *allocator_; }
    // Keeps a counted allocator (the one given to the constructor) alive while the source
    // lives, for owners that may go before the holders of their sources.
    void share_allocator(memory::intrusive_ptr<quendel::filez::paged_memory> owner) noexcept {
        allocator_owner_ = std::move(owner);
    }

protected:
    // First, so that it goes last: every page goes back before the memory may.
    memory::intrusive_ptr<quendel::filez::paged_memory> allocator_owner_;
    std::unique_ptr<audiofiles::audiofile> audio_file_;
    // Guards the page tables of the derived caches.
    platform::sys::spin_lock lock_;
    memory::dynamic_memory* allocator_;
};

} // namespace audiofiles::cache
