#include "editor/mixer/channel_edit_send_button.h"

#include "engine/mixer/mixer.h"
#include "gui/frame.h"

namespace VST::quendel {

namespace {
using send_button_flags = dsp::sampler::smoothed_volume;
using send_button_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>;
} // namespace

bus_send_ouput_options_button::~bus_send_ouput_options_button() = default;

bool bus_send_ouput_options_button::read_send_off() const {
    if (!mixer || send < 0 || send >= dsp::mixer::channel::send_count) return false;
    // Each pass: under the edit section, which the block never takes; the flags change on this
    // thread only.
    dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(mixer->get_edit_section());
    const dsp::mixer::channel* c = mixer->find_channel_held(channel_id, channel_lookup_);
    return c && (c->get_send(send).flags & send_button_flags::off) != 0;
}

CMouseEventResult bus_send_ouput_options_button::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!isEnabled()) {
        if (platform::gui::CFrame* f = getFrame()) f->setFocusView(nullptr);
        return platform::gui::kMouseEventHandled;
    }
    if (!(buttons & platform::gui::kAlt)) return vst_option_menu::onMouseDown(where, buttons);
    if (mixer && send >= 0 && send < dsp::mixer::channel::send_count) {
        // The block reads the send's flags under this lock.
        send_button_hold hold(mixer->get_lock());
        if (dsp::mixer::channel* c = mixer->find_channel_held(channel_id)) {
            send_button_flags& s = c->get_send(send);
            s.flags ^= send_button_flags::off;
            send_off = (s.flags & send_button_flags::off) != 0;
        }
    }
    if (auto* l = dynamic_cast<VST::Controls::CVSTControlListener*>(getListener())) l->message(message_send_switched, this);
    setDirty(true);
    return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void bus_send_ouput_options_button::draw(CDrawContext* context) {
    setDirty(false);
    if (!context) return;
    draw_background(context);
    if (text.empty() || !isEnabled()) return;
    context->setFontColor(send_off ? send_off_colour : text_colour);
    context->setFont(font_name, font_size);
    draw_fitted_text(context, text, text_area(), false, text_align);
}

void bus_send_ouput_options_button::update(CDrawContext* context) {
    vst_option_menu::update(context);
    const bool off = read_send_off();
    if (off == send_off) return;
    send_off = off;
    setDirty(true);
}

} // namespace VST::quendel
