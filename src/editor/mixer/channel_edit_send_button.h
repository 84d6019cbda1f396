#pragma once
// The target button of one of a strip's five sends: an option menu control with the shared
// send menu (target bus, pre or post, on or off, a new bus) that shows the target's name, in
// the send-off colour while the send is switched off. An Option-click switches the send off
// or on without the menu. GUI thread only.
#include <cstdint>
#include <utility>

#include "controls/option_menu_control.h"
#include "engine/mixer/mixer_channel.h"

namespace dsp::mixer {
class mixer;
}

namespace VST::quendel {

using VST::Controls::CColor;
using VST::Controls::CDrawContext;
using VST::Controls::CMouseEventResult;
using VST::Controls::CPoint;

class bus_send_ouput_options_button : public VST::Controls::vst_option_menu {
public:
    static constexpr int32_t message_send_switched = 0x1004D;

    // The vst_option_menu's arguments follow the send's own.
    template <class... Base>
    bus_send_ouput_options_button(dsp::mixer::mixer* m, int32_t channel, int32_t send_index, bool off,
                                  const CColor& off_colour, Base&&... base)
        : vst_option_menu(std::forward<Base>(base)...), mixer(m), channel_id(channel), send(send_index),
          send_off(off), send_off_colour(off_colour) {}
    ~bus_send_ouput_options_button() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    void update(CDrawContext* context) override;

    // The send's switched-off bit, read under the mixer's lock (false when the channel is gone).
    bool read_send_off() const;

    dsp::mixer::mixer* const mixer;
    const int32_t channel_id;
    const int32_t send;
    bool send_off;
    CColor send_off_colour;

private:
    // Every pass reads the send: the channel is looked for again only once the channels change.
    mutable dsp::mixer::channel_lookup channel_lookup_;
};

} // namespace VST::quendel
