#include "controls/overview_feed.h"

#include <utility>

#include "controls/audio_display_draw.h"

namespace VST::Controls {

overview_feed::~overview_feed() {
    drop();
    builder_.reset();
}

tools::overview_builder& overview_feed::get_builder() {
    if (!builder_) builder_ = std::make_unique<tools::overview_builder>();
    return *builder_;
}

bool overview_feed::show(audio_display_draw& display, audio::audio_sample_source& shown,
                         audio::audio_sample_source& inner, double position, float zoom, float amplitude_range) {
    if (const audio_draw_data_ref data = display.get_draw_data();
        data && &data->get_source() == &shown && inner_.get() == &inner)
        return false;
    drop();
    tools::overview_ref kept = cache_.find(&inner);
    // More lanes than the display draws: no overview is built, the display reads the source.
    const bool pending = !kept && inner.get_channels() <= audio_display_draw::max_lanes;
    const bool changed = display.set_audio_source_with(&shown, std::move(kept), pending, position, zoom,
                                                       amplitude_range);
    inner_ = audio::counted_hold<audio::audio_sample_source>(&inner);
    if (pending) {
        waiting_ = true;
        job_ = get_builder().request(inner);
    }
    return changed;
}

bool overview_feed::poll(audio_display_draw& display) {
    if (!waiting_) return false;
    if (!job_) {
        // The queue was full when it was asked.
        if (inner_) job_ = get_builder().request(*inner_);
        return false;
    }
    if (!job_->is_done()) return false;
    const memory::intrusive_ptr<tools::overview_job> job = std::move(job_);
    job_.reset();
    waiting_ = false;
    if (!job->get_result() || job->get_source() != inner_.get()) return false;
    cache_.insert(job->get_source(), job->get_result());
    display.install_overview(job->get_result());
    return true;
}

void overview_feed::drop() {
    if (job_) job_->cancel();
    job_.reset();
    waiting_ = false;
    inner_.reset();
}

} // namespace VST::Controls
