#pragma once
// The pitch-and-time renderer of one voice: feeds a sample source's frames, following a loop,
// into a borrowed kit synthesis and hands back its output block by block. The input is read
// straight out of the source's current page where the frames lie in it; elsewhere (page ends,
// the loop end, the end of the sample) it is gathered in scratch rows.
#include <cstdint>

#include "audio/cache/audio_sample_source.h"
#include "audio/pitchtime/pitch_marks_data.h"
#include "audio/pitchtime/scratch_buffers.h"
#include "audio/pitchtime/synthesis_instances.h"
#include "audio/tools/loop_region.h"
#include "base/memory/dynamic_memory.h"
#include "base/memory/intrusive_ptr.h"
#include "base/memory/quick_allocator.h"

namespace elastique {

class soloist {
public:
    static constexpr uint64_t initial_scratch_frames = 512;

    // The source must outlive the renderer. With the loop region's mode 0 the input ends at
    // end_frame; otherwise it runs to the loop end and goes on at the loop start. The synthesis
    // comes from the context's pool for the source's channel count: on the audio thread
    // (fail_soft) an empty pool leaves the renderer without one, silent and not playing.
    soloist(audio::audio_sample_source& source, int64_t end_frame, const memory::counted_ptr<pitch_mark_instance>& marks,
            int block_frames, const audio::loop_region& loop, memory::dynamic_memory& allocator,
            synthesis_context& context = synthesis_context::process_wide(),
            on_empty_pool when_empty = on_empty_pool::fail_soft);
    soloist(const soloist&) = delete;
    soloist& operator=(const soloist&) = delete;
    virtual ~soloist();

    // Where the input continues (a negative frame counts as 0); before the first render, where
    // playing starts.
    void set_position(int64_t frame);
    // Writes the next frames to every channel of the source; false when there is nothing more
    // to play. Throws error::elastique_error when the kit's synthesis fails.
    bool render(float* const* output, int64_t frames);

    // 1 while there is input; 0 once it ended without a loop (or there is no synthesis).
    bool is_playing() const noexcept { return playing_ != 0; }

    // The synthesis settings the voices and the impulse preparation change; without a
    // synthesis they do nothing and has_finished() is true.
    void set_pitch_factor(float factor) noexcept;
    void set_time_factor(float factor) noexcept;
    void set_option(bool on) noexcept;
    bool has_finished() const noexcept;
    bool has_synthesis() const noexcept { return static_cast<bool>(synthesis_); }

    CORVATH_POOLED_CLASS(soloist)

private:
    bool loop_on() const noexcept { return loop_.get_mode() != 0; }
    bool page_holds(int64_t first, int64_t frames) const noexcept;
    void make_page_current();
    int render_from_scratch(int64_t input_frames, int64_t stop, float* const* output);

    memory::counted_ptr<pitch_mark_instance> marks_;
    shared_synthesis_instance synthesis_;
    audio::audio_sample_source* source_;
    int64_t read_position_ = 0;
    scratch_buffers scratch_;
    uint8_t playing_ = 1;
    int64_t end_frame_;
    int64_t source_length_;
    int64_t pre_read_span_;
    audio::float_buffers_data_page_reference current_page_;
    audio::loop_region loop_;
};

} // namespace elastique
