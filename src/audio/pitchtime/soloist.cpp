#include "audio/pitchtime/soloist.h"

#include <algorithm>
#include <limits>

#include "audio/pitchtime/elastique_error.h"
#include "audio/tools/block_operations.h"
#include "audio/tools/sample_readers.h"

namespace elastique {

namespace {

const char* const process_error_text = "\xC3\x88lastique Process Error";

int32_t frame_word(int64_t frame) noexcept {
    return int32_t(std::clamp<int64_t>(frame, 0, std::numeric_limits<int32_t>::max()));
}

} // namespace

soloist::soloist(audio::audio_sample_source& source, int64_t end_frame,
                 const memory::counted_ptr<pitch_mark_instance>& marks, int block_frames,
                 const audio::loop_region& loop, memory::dynamic_memory& allocator, synthesis_context& context,
                 on_empty_pool when_empty)
    : marks_(marks),
      synthesis_(context.take(marks.get(), block_frames, source.get_channels(), when_empty)),
      source_(&source),
      scratch_(allocator, initial_scratch_frames, source.get_channels()),
      end_frame_(end_frame),
      source_length_(source.get_length()),
      pre_read_span_(int64_t(source.get_sample_rate() / 4)),
      loop_(loop) {
    if (source_length_ > 0) current_page_ = source_->get(0);
    if (!loop_on()) loop_.set_end(frame_word(source_length_));
    if (kit_synthesis* syn = synthesis_.get())
        syn->reset();
    else
        playing_ = 0;
}

soloist::~soloist() = default;

void soloist::set_position(int64_t frame) {
    read_position_ = std::max<int64_t>(frame, 0);
    if (kit_synthesis* syn = synthesis_.get()) syn->set_input_position(read_position_);
    make_page_current();
}

void soloist::make_page_current() {
    if (read_position_ < source_length_) current_page_ = source_->get(read_position_);
}

bool soloist::page_holds(int64_t first, int64_t frames) const noexcept {
    return !current_page_.empty() && uint64_t(first) >= current_page_.get_first() &&
           uint64_t(first + frames) <= current_page_.get_end();
}

bool soloist::render(float* const* output, int64_t frames) {
    kit_synthesis* syn = synthesis_.get();
    if (!syn) {
        playing_ = 0;
        return false;
    }
    int64_t needed = syn->input_frames_needed(frames);
    if (needed < 0) {
        if (!loop_on()) {
            playing_ = 0;
            return false;
        }
        set_position(loop_.get_start());
        needed = syn->input_frames_needed(frames);
        if (needed < 0) {
            playing_ = 0;
            return false;
        }
    }
    source_->pre_read(read_position_, pre_read_span_, true);
    const int64_t stop = loop_on() ? int64_t(loop_.get_end()) : end_frame_;

    int status;
    if (page_holds(read_position_, needed) && read_position_ + needed <= stop) {
        // The frames lie in the page: the synthesis reads them in place.
        const float* input[audio::float_data_page::_max_buffers] = {};
        const uint64_t in_page = uint64_t(read_position_) - current_page_.get_first();
        for (uint64_t c = 0; c < scratch_.count(); ++c) input[c] = current_page_.get_buffer(c) + in_page;
        status = syn->process(input, needed, output);
        read_position_ += needed;
        if (read_position_ == stop) {
            if (loop_on())
                set_position(loop_.get_start());
            else
                playing_ = 0;
        }
    } else {
        status = render_from_scratch(needed, stop, output);
    }
    if (status != 0) throw error::elastique_error(process_error_text, status);
    return true;
}

int soloist::render_from_scratch(int64_t input_frames, int64_t stop, float* const* output) {
    kit_synthesis& syn = *synthesis_.get();
    if (input_frames > 0) scratch_.grow(uint64_t(input_frames));
    float* const* rows = scratch_.channels();
    const auto channels = uint32_t(scratch_.count());

    int64_t filled = 0;
    bool wrapped = false;
    bool at_end = read_position_ >= stop;
    while (filled < input_frames || at_end) {
        if (at_end) {
            if (!loop_on()) {
                playing_ = 0;
                break;
            }
            read_position_ = loop_.get_start();
            wrapped = true;
            at_end = false;
            continue;
        }
        const int64_t wanted = std::min(input_frames - filled, stop - read_position_);
        const int64_t got = read_position_ < source_length_
                                ? Audio::tools::read(rows, uint64_t(filled), *source_, channels, read_position_, wanted)
                                : 0;
        if (got <= 0) break;
        filled += got;
        read_position_ += got;
        at_end = read_position_ >= stop;
    }
    if (filled < input_frames) {
        Audio::tools::clear_channels_at(rows, uint64_t(filled), uint64_t(input_frames - filled), channels);
        playing_ = 0;
    }
    const int status = syn.process(rows, input_frames, output);
    if (wrapped) syn.set_input_position(read_position_);
    make_page_current();
    return status;
}

void soloist::set_pitch_factor(float factor) noexcept {
    if (kit_synthesis* syn = synthesis_.get()) syn->set_pitch_factor(factor);
}

void soloist::set_time_factor(float factor) noexcept {
    if (kit_synthesis* syn = synthesis_.get()) syn->set_time_factor(factor);
}

void soloist::set_option(bool on) noexcept {
    if (kit_synthesis* syn = synthesis_.get()) syn->set_option(on);
}

bool soloist::has_finished() const noexcept {
    const kit_synthesis* syn = synthesis_.get();
    return !syn || syn->has_finished();
}

} // namespace elastique
