#pragma once
// What a channel strip's controls report to: each change becomes an edit of the engine's
// mixer (volume with group spreading, pan, mute and solo with their groups, sends, name,
// effect panel, chain bypass, peak reset, removal of the selected insert effects), and each
// automatable change is reported as the parameter-change message 0x10031. The numbered messages
// of the strip's children end here too. GUI thread only; compound edits hold the mixer's lock,
// every single field the block reads is one atomic store.
#include <cstdint>

#include "controls/vst_control.h"
#include "engine/automation/automation_item.h"

class sampler_engine;

namespace dsp::mixer {
class channel;
class mixer;
}

namespace VST::quendel {

class channel_edit;
class channel_edit_view;

class channel_edit_listener : public VST::Controls::CVSTControlListener {
public:
    static constexpr int32_t message_selection_changed = 0x10022;
    static constexpr int32_t message_layer_changed = 0x10027;
    static constexpr int32_t message_mixer_changed = 0x10029;
    static constexpr int32_t message_redraw_strip = 0x1002B;
    static constexpr int32_t message_apply_automation = 0x10030;
    static constexpr int32_t message_parameter_change = 0x10031;
    static constexpr int32_t message_renamed = 0x10037;
    static constexpr int32_t message_bank_loaded = 0x10044;
    static constexpr int32_t message_send_switched = 0x1004D;
    static constexpr int32_t message_effect_inserted = 0x1004F;
    static constexpr const char* remove_question = "Are you sure to remove all selected Insert Effects?";

    void valueChanged(VST::Controls::CDrawContext* context, platform::gui::CControl* control) override;
    int32_t message(int32_t id, void* data) override;

    // An automation item of the channel (type 7) with the value, as 0x10031 to message().
    void send_parameter_change(int32_t index, float value);

    dsp::mixer::channel* channel = nullptr;
    channel_edit* strip = nullptr;
    sampler_engine* engine = nullptr;
    channel_edit_view* view = nullptr;
    dsp::mixer::mixer* mixer = nullptr;
    VST::Controls::CVSTControlListener* editor = nullptr;
    // The buttons of the click being handled: Option and Command are those of that event.
    int32_t buttons = 0;

private:
    void tell_editor(int32_t id, void* data = nullptr);
    void edit_volume(float normalized);
    void edit_mute(bool on);
    void edit_solo(bool on);
    void edit_send(int32_t k, float v);
    void reset_peaks();
    void remove_selected_effects();
    void rename();
    void rebind_effects();
};

} // namespace VST::quendel
