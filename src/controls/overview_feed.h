#pragma once
// The overviews one waveform display shows: those kept between showings, and the build on the
// worker of the one it waits for. A source shown for the first time draws at once from what
// can be read cheaply; its overview arrives through poll, which the display's idle pass calls,
// so the GUI thread never reads a whole sample. GUI thread only; the building runs on the
// feed's worker, made on first use.
#include <memory>

#include "audio/cache/audio_sample_source.h"
#include "audio/cache/counted_hold.h"
#include "audio/display/overview_cache.h"
#include "base/memory/intrusive_ptr.h"

namespace VST::Controls {

class audio_display_draw;

class overview_feed {
public:
    overview_feed() = default;
    ~overview_feed();
    overview_feed(const overview_feed&) = delete;
    overview_feed& operator=(const overview_feed&) = delete;

    // Shows `shown` on the display; its overview is that of `inner`, the sample under any
    // wrapper `shown` puts around it. A kept overview goes in at once, otherwise a build is
    // queued. The source shown already changes nothing and answers false, as
    // set_audio_source_with does.
    bool show(audio_display_draw& display, audio::audio_sample_source& shown, audio::audio_sample_source& inner,
              double position, float zoom, float amplitude_range);
    // Takes a finished build for the source still shown, and asks again when the worker's queue
    // was full. True when an overview went in.
    bool poll(audio_display_draw& display);
    // The display shows nothing any more: a build goes on only while nothing else is asked for,
    // and its result is not kept.
    void drop();

    // True from show until the overview went in (or none is needed).
    bool is_waiting() const noexcept { return waiting_; }
    audio::audio_sample_source* get_shown_source() const noexcept { return inner_.get(); }
    tools::overview_cache& get_cache() noexcept { return cache_; }
    tools::overview_builder& get_builder();

private:
    tools::overview_cache cache_;
    audio::counted_hold<audio::audio_sample_source> inner_;
    memory::intrusive_ptr<tools::overview_job> job_;
    bool waiting_ = false;
    // Last: cancelled and joined before the rest goes.
    std::unique_ptr<tools::overview_builder> builder_;
};

} // namespace VST::Controls
