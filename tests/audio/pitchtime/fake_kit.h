#pragma once
// A kit double for the wrapper's tests. Its synthesis is the identity: it asks for exactly as
// many input frames as output frames, copies them through, and logs every input frame of
// channel 0 and every position it is told, so tests see exactly what the renderer fed. Its
// analysis logs the blocks it is handed and leaves evenly spaced marks.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "audio/pitchtime/kit.h"

namespace pitchtime_testing {

struct fake_log {
    // Synthesis, summed over every instance of the kit.
    std::vector<int> created_channels;
    std::vector<float> fed;                                 // channel 0, in order
    std::vector<std::pair<int64_t, int64_t>> positions_told; // (input frames fed before, frame)
    int resets = 0;
    int marks_set = 0;
    int marks_cleared = 0;
    float pitch = 1.0f;
    float time = 1.0f;
    bool option = false;
    // Input frames after which the synthesis reports itself finished.
    int64_t finish_after = std::numeric_limits<int64_t>::max();
    int fail_with = 0;

    // Analysis.
    std::vector<int64_t> analysis_blocks;
    int analysis_finishes = 0;
    int64_t mark_spacing = 100;
};

class fake_synthesis final : public elastique::kit_synthesis {
public:
    fake_synthesis(fake_log* log, int channels) : log_(log), channels_(channels) {}

    void set_marks(const elastique::kit_pitch_marks* marks) noexcept override {
        if (log_) ++(marks ? log_->marks_set : log_->marks_cleared);
        reset();
    }
    void reset() noexcept override {
        stream_ = 0;
        if (!log_) return;
        ++log_->resets;
        log_->pitch = log_->time = 1.0f;
        log_->option = false;
    }
    void set_input_position(int64_t frame) noexcept override {
        if (log_) log_->positions_told.emplace_back(stream_, frame);
    }
    int64_t input_frames_needed(int64_t output_frames) noexcept override {
        return has_finished() ? -1 : output_frames;
    }
    int process(const float* const* input, int64_t input_frames, float* const* output) noexcept override {
        for (int c = 0; c < channels_; ++c) std::copy_n(input[c], input_frames, output[c]);
        if (log_) log_->fed.insert(log_->fed.end(), input[0], input[0] + input_frames);
        stream_ += input_frames;
        return log_ ? log_->fail_with : 0;
    }
    void set_pitch_factor(float factor) noexcept override {
        if (log_) log_->pitch = factor;
    }
    void set_time_factor(float factor) noexcept override {
        if (log_) log_->time = factor;
    }
    void set_option(bool on) noexcept override {
        if (log_) log_->option = on;
    }
    bool has_finished() const noexcept override {
        return stream_ >= (log_ ? log_->finish_after : std::numeric_limits<int64_t>::max());
    }

private:
    fake_log* log_;
    int channels_;
    int64_t stream_ = 0;
};

class fake_analysis final : public elastique::kit_analysis {
public:
    fake_analysis(fake_log* log, elastique::kit_pitch_marks& target) : log_(log), target_(target) {}

    int process(const float* const*, int64_t frames) override {
        log_->analysis_blocks.push_back(frames);
        received_ += frames;
        return 0;
    }
    int finish() override {
        ++log_->analysis_finishes;
        std::vector<elastique::pitch_mark> marks;
        const auto spacing = float(log_->mark_spacing);
        for (int64_t at = 0; at < received_; at += log_->mark_spacing)
            marks.push_back({at, spacing, spacing, 1.0f, {0.0f, 0.0f}});
        return target_.set(marks);
    }

private:
    fake_log* log_;
    elastique::kit_pitch_marks& target_;
    int64_t received_ = 0;
};

// A null log makes a quiet kit that threads may share.
class fake_kit final : public elastique::kit {
public:
    explicit fake_kit(fake_log* log) : log_(log) {}

    std::unique_ptr<elastique::kit_analysis> create_analysis(elastique::kit_pitch_marks& target, int,
                                                             float) const override {
        return std::make_unique<fake_analysis>(log_, target);
    }
    std::unique_ptr<elastique::kit_synthesis> create_synthesis(const elastique::kit_pitch_marks*, int,
                                                               int channels) const override {
        if (log_) log_->created_channels.push_back(channels);
        return std::make_unique<fake_synthesis>(log_, channels);
    }

private:
    fake_log* log_;
};

} // namespace pitchtime_testing
