#include "voice/auto_slice_detector.h"

#include <algorithm>
#include <cmath>

#include "audio/cache/audio_sample_source.h"
#include "audio/tools/sample_readers.h"

namespace dsp::sampler {

rms_accumulator::rms_accumulator(std::size_t n) : window_(std::max<std::size_t>(n, 1), 0.0f) {}

void rms_accumulator::reset() noexcept {
    std::fill(window_.begin(), window_.end(), 0.0f);
    write_ = 0;
    sum_ = 0.0f;
}

void rms_accumulator::add(float v) noexcept {
    float& slot = window_[write_];
    sum_ += v * v - slot * slot;
    slot = v;
    if (++write_ == window_.size()) write_ = 0;
}

float rms_accumulator::rms() const noexcept { return std::sqrt(std::max(sum_, 0.0f) / float(window_.size())); }

} // namespace dsp::sampler

namespace VST::quendel {

namespace {

// The markers automatic slicing places are not kept; those flagged keep stay.
void remove_unkept(tools::marker_list& list) {
    for (std::size_t i = list.size(); i-- > 0;)
        if ((list.at(i)->get_flags() & tools::marker::flag_keep) == 0) list.erase(i);
    list.sort();
    list.update_ends();
}

// The first frame at or after `from` where the first channel touches or crosses zero (its
// sample is 0, or its sign differs from the previous frame's); the end of the source when none.
int64_t next_zero_crossing(audio::audio_sample_source& source, int64_t from) {
    const int64_t length = source.get_length();
    float previous = 0.0f;
    bool have_previous = false;
    for (int64_t frame = from; frame < length;) {
        const audio::float_buffers_data_page_reference page = source.get(frame);
        if (!Audio::tools::holds_frame(page, frame) || page.get_buffer_count() == 0) break;
        const float* samples = page.get_buffer(0);
        const int64_t first = int64_t(page.get_first());
        const int64_t end = std::min<int64_t>(int64_t(page.get_end()), length);
        for (; frame < end; ++frame) {
            const float x = samples[frame - first];
            if (x == 0.0f || (have_previous && (x < 0.0f) != (previous < 0.0f))) return frame;
            previous = x;
            have_previous = true;
        }
    }
    return length;
}

std::size_t find_by_origin(const tools::marker_list& list, int64_t origin) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list.at(i)->get_source_position() == origin) return i;
    return list.size();
}

} // namespace

auto_slice_detector::auto_slice_detector(tools::marker_list& list, std::size_t rms_window)
    : list_(list), window_(rms_window) {}

void auto_slice_detector::detect(audio::audio_sample_source* source, float sensitivity) {
    remove_unkept(list_);
    const float u = std::clamp(sensitivity, 0.0f, 100.0f) / 100.0f;
    // The start threshold: -18..0 dB in 0.1 dB steps, 0 dB (1.0) at sensitivity 0.
    const float db = float(int32_t((1.0f - u) * 180.0f + 0.5f)) * 0.1f - 18.0f;
    threshold_ = std::exp2(db / 6.0f);
    sensitivity_ = u;
    source_ = source;
    rate_ = source != nullptr && source->get_sample_rate() > 0 ? float(source->get_sample_rate()) : 1.0f;
    list_.add(tools::marker(std::string(), 0, 0, 0, 0, 0));
    if (source != nullptr) {
        const int64_t length = source->get_length();
        for (int64_t frame = 0; frame < length;) {
            const audio::float_buffers_data_page_reference page = source->get(frame);
            if (!Audio::tools::holds_frame(page, frame) || page.get_buffer_count() == 0) break;
            const int64_t end = std::min<int64_t>(int64_t(page.get_end()), length);
            process(page.get_buffer(0) + (frame - int64_t(page.get_first())), std::size_t(end - frame));
            frame = end;
        }
    }
    list_.sort();
    list_.update_ends();
}

void auto_slice_detector::fix_grid(int64_t length, int64_t count) {
    remove_unkept(list_);
    length = std::clamp<int64_t>(length, 0, INT32_MAX);
    count = std::min(count, length);
    for (int64_t i = 0; i < count; ++i) {
        const auto at = int32_t(i * length / count);
        list_.append(at, at, 0, std::string());
    }
    list_.sort();
    list_.update_ends();
}

void auto_slice_detector::process(const float* samples, std::size_t count) {
    const float attack = 333.33334f / rate_;
    const float release = 20.0f / rate_;
    const float rise_step = 28.571428f / rate_;
    const float strong = 0.1f + 0.8f * std::pow(1.0f - sensitivity_, 1.9f);
    for (std::size_t i = 0; i < count; ++i) {
        const float e = std::fabs(samples[i]);
        window_.add(e > previous_ ? 3.0f * e : e);
        previous_ = e;
        const float level = std::pow(window_.rms(), 0.9f);
        if (level > envelope_) {
            envelope_ += attack;
            falling_ = false;
        } else if (falling_) {
            envelope_ -= release;
        }
        if (envelope_ > threshold_) {
            if (!triggered_) {
                threshold_at_trigger_ = threshold_;
                trigger_frame_ = frame_;
                if (threshold_ <= last_accepted_) armed_ = true;
            }
            threshold_ += rise_step;
            triggered_ = true;
        } else {
            falling_ = true;
            if (triggered_ && armed_ && source_ != nullptr) {
                const int64_t from = std::max<int64_t>(0, trigger_frame_ - 4);
                const int64_t z = next_zero_crossing(*source_, from);
                const float rise = threshold_ - threshold_at_trigger_;
                if (rise > 0.1f) {
                    armed_ = false;
                    last_accepted_ = threshold_;
                    const std::size_t found = find_by_origin(list_, z);
                    if (rise > strong) {
                        if (z >= 256 && found == list_.size())
                            list_.add(tools::marker(std::string(), int32_t(z), int32_t(z), int32_t(z), 0, 0));
                    } else if (found != list_.size() &&
                               (list_.at(found)->get_flags() & (tools::marker::flag_keep | tools::marker::flag_removed)) == 0) {
                        // A weak transient where a marker stands switches it off.
                        tools::marker off(*list_.at(found));
                        off.set_flags(off.get_flags() | tools::marker::flag_removed);
                        list_.erase(found);
                        list_.push_back(tools::marker_ptr(new tools::marker(off)));
                        list_.sort();
                    }
                }
            }
            threshold_ -= release;
            triggered_ = false;
        }
        envelope_ = std::clamp(envelope_, 0.0f, 1.0f);
        threshold_ = std::clamp(threshold_, 0.0f, 1.0f);
        ++frame_;
    }
}

} // namespace VST::quendel
