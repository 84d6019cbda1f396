#include "audio/pitchtime/kit.h"

#include <new>
#include <string>

#include "base/err/exception.h"
#include "pitchtime/analysis.h"
#include "pitchtime/synthesis.h"

namespace elastique {

namespace {

class our_analysis final : public kit_analysis {
public:
    our_analysis(kit_pitch_marks& target, int channels, float sample_rate) : analysis_(target, channels, sample_rate) {}
    int process(const float* const* channels, int64_t frames) override { return analysis_.process(channels, frames); }
    int finish() override { return analysis_.finish(); }

private:
    platform::pitchtime::analysis analysis_;
};

class our_synthesis final : public kit_synthesis {
public:
    our_synthesis(const kit_pitch_marks* marks, int block_frames, int channels)
        : synthesis_(marks, block_frames, channels) {}

    void set_marks(const kit_pitch_marks* marks) noexcept override { synthesis_.set_marks(marks); }
    void reset() noexcept override { synthesis_.reset(); }
    void set_input_position(int64_t frame) noexcept override { synthesis_.set_input_position(frame); }
    int64_t input_frames_needed(int64_t output_frames) noexcept override {
        return synthesis_.input_frames_needed(output_frames);
    }
    int process(const float* const* input, int64_t input_frames, float* const* output) noexcept override {
        return synthesis_.process(input, input_frames, output);
    }
    void set_pitch_factor(float factor) noexcept override { synthesis_.set_pitch_factor(factor); }
    void set_time_factor(float factor) noexcept override { synthesis_.set_time_factor(factor); }
    // Our kit's one option: stretched noise is taken from shifted places so it does not buzz.
    void set_option(bool on) noexcept override { synthesis_.set_noise_decorrelation(on); }
    bool has_finished() const noexcept override { return synthesis_.has_finished(); }

private:
    platform::pitchtime::synthesis synthesis_;
};

class our_kit final : public kit {
public:
    std::unique_ptr<kit_analysis> create_analysis(kit_pitch_marks& target, int channels,
                                                  float sample_rate) const override {
        try {
            return std::make_unique<our_analysis>(target, channels, sample_rate);
        } catch (const std::bad_alloc&) {
            throw err::runtime_error("elastique::kit::create_analysis() no analysis for " + std::to_string(channels) +
                                     " channels at " + std::to_string(sample_rate) + " Hz!");
        }
    }

    std::unique_ptr<kit_synthesis> create_synthesis(const kit_pitch_marks* marks, int block_frames,
                                                    int channels) const override {
        try {
            return std::make_unique<our_synthesis>(marks, block_frames, channels);
        } catch (const std::bad_alloc&) {
            throw err::runtime_error("elastique::kit::create_synthesis() no synthesis for " +
                                     std::to_string(channels) + " channels in blocks of " +
                                     std::to_string(block_frames) + " frames!");
        }
    }
};

} // namespace

const kit& kit::ours() {
    static const our_kit instance;
    return instance;
}

} // namespace elastique
