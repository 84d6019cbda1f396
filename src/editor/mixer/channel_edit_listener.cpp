#include "editor/mixer/channel_edit_listener.h"

#include <algorithm>
#include <vector>

#include "base/platform/dialogs.h"
#include "controls/text_edit.h"
#include "editor/effects/dsp_fx_module_edit_view.h"
#include "editor/mixer/channel_edit.h"
#include "editor/mixer/channel_edit_view.h"
#include "editor/mixer/mixer_volume.h"
#include "engine/mixer/mixer.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "gui/frame.h"

namespace VST::quendel {

namespace {

using mixer_channel = dsp::mixer::channel;
using dsp::mixer::channel_group;
using listener_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>;
// The groups' section, taken before the block's lock: the groups are read under both.
using groups_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_section>;

bool listener_group_has(const channel_group& g, int32_t id) {
    return std::any_of(g.members.begin(), g.members.end(), [id](const auto& m) { return m.channel_id == id; });
}

bool listener_group_active(const channel_group& g) { return (g.flags & channel_group::flag_active) != 0; }

// The first "all channels" group of the list, when it is active.
bool listener_all_channels_active(const std::vector<channel_group>& groups) {
    for (const channel_group& g : groups)
        if (g.id == channel_group::all_channels_id) return listener_group_active(g);
    return false;
}

} // namespace

void channel_edit_listener::tell_editor(int32_t id, void* data) {
    if (editor) editor->message(id, data);
}

void channel_edit_listener::send_parameter_change(int32_t index, float value) {
    if (!channel) return;
    automation_item item;
    item.target_type = automation_item::target_mixer_parameter;
    item.address = channel->get_id();
    item.parameter = index;
    item.minimum = 0.0f;
    item.maximum = 1.0f;
    item.value = value;
    message(message_parameter_change, &item);
}

void channel_edit_listener::valueChanged(VST::Controls::CDrawContext*, platform::gui::CControl* control) {
    if (!control || !channel) return;
    const float v = control->getValue();
    const int32_t tag = control->getTag();
    switch (tag) {
    case channel_edit::tag_volume_display: edit_volume(v); return;
    case channel_edit::tag_fader: edit_volume(strip_volume::normalized_of_fader(v)); return;
    case channel_edit::tag_pan:
        channel->set_pan_normalized(v);
        channel->set_changed();
        send_parameter_change(3, std::clamp((channel->get_pan() + 100.0f) * 0.005f, 0.0f, 1.0f));
        return;
    case channel_edit::tag_panel:
        channel->set_flag_bits(channel_edit::flag_panel_open, v == 1.0f);
        if (view) view->relayout();
        return;
    case channel_edit::tag_mute: edit_mute(v >= 0.5f); return;
    case channel_edit::tag_solo: edit_solo(v >= 0.5f); return;
    case channel_edit::tag_peak: reset_peaks(); return;
    case channel_edit::tag_remove:
        if (v == 1.0f) remove_selected_effects();
        return;
    case channel_edit::tag_bypass: channel->set_flag_bits(mixer_channel::flag_inserts_bypassed, v == 1.0f); return;
    case channel_edit::tag_name: rename(); return;
    default: break;
    }
    for (int32_t k = 0; k < channel_edit::sends; ++k)
        if (tag == channel_edit::tag_send_levels[std::size_t(k)]) edit_send(k, v);
}

void channel_edit_listener::edit_volume(float normalized) {
    const float k_db = strip_volume::db_of_normalized(normalized);
    if (mixer) {
        groups_hold groups_held(mixer->get_edit_section());
        listener_hold hold(mixer->get_lock());
        channel->set_volume_db(k_db);
        const float k = channel->get_volume_db();
        const float r = channel->get_drag_reference_db();
        const int32_t id = channel->get_id();
        if ((mixer->get_group_edit_flags() & dsp::mixer::mixer::edit_link_volume) == 0) {
            std::vector<channel_group>& groups = mixer->get_groups().get_groups();
            // Every group of the channel moves by the same amount.
            for (channel_group& g : groups) {
                if (!listener_group_active(g)) continue;
                const auto m0 = std::find_if(g.members.begin(), g.members.end(),
                                             [id](const auto& m) { return m.channel_id == id; });
                if (m0 == g.members.end()) continue;
                const float base = k - m0->offset;
                for (const dsp::mixer::channel_group_member& m : g.members)
                    if (mixer_channel* c = mixer->find_channel_held(m.channel_id)) c->set_volume_db(m.offset + base);
            }
            // Overlapping groups that did not move are re-based, so that each keeps one base.
            const float d = r - k;
            const auto moved_with = [&](int32_t member) {
                return std::any_of(groups.begin(), groups.end(), [&](const channel_group& g) {
                    return listener_group_active(g) && listener_group_has(g, id) && listener_group_has(g, member);
                });
            };
            for (channel_group& h : groups) {
                if (!listener_group_active(h) || listener_group_has(h, id)) continue;
                const bool overlaps = std::any_of(h.members.begin(), h.members.end(),
                                                  [&](const auto& m) { return moved_with(m.channel_id); });
                if (!overlaps) continue;
                for (dsp::mixer::channel_group_member& m : h.members)
                    if (!moved_with(m.channel_id)) m.offset = m.drag_reference + d;
            }
        }
    } else {
        channel->set_volume_db(k_db);
    }
    if (view) view->refresh_levels();
    send_parameter_change(0, strip_volume::normalized_of_db(channel->get_volume_db()));
}

void channel_edit_listener::edit_mute(bool on) {
    const bool every_channel = (buttons & platform::gui::kAlt) != 0;
    if (mixer) {
        groups_hold groups_held(mixer->get_edit_section());
        listener_hold hold(mixer->get_lock());
        if (every_channel)
            mixer->set_mute_all(false);
        else
            channel->set_flag_bits(mixer_channel::flag_mute, on);
        if ((mixer->get_group_edit_flags() & dsp::mixer::mixer::edit_link_mute) == 0) {
            const std::vector<channel_group>& groups = mixer->get_groups().get_groups();
            if (listener_all_channels_active(groups)) {
                mixer->set_mute_all(on);
            } else {
                for (const channel_group& g : groups) {
                    if (g.id == channel_group::all_channels_id || !listener_group_active(g) || !listener_group_has(g, channel->get_id()))
                        continue;
                    for (const auto& m : g.members)
                        if (mixer_channel* c = mixer->find_channel_held(m.channel_id)) c->set_flag_bits(mixer_channel::flag_mute, on);
                }
            }
        }
    } else {
        channel->set_flag_bits(mixer_channel::flag_mute, every_channel ? false : on);
    }
    if (view) view->refresh_mute_looks();
    send_parameter_change(1, channel->is_muted() ? 1.0f : 0.0f);
}

void channel_edit_listener::edit_solo(bool on) {
    const bool every_channel = (buttons & platform::gui::kAlt) != 0;
    if (mixer) {
        groups_hold groups_held(mixer->get_edit_section());
        listener_hold hold(mixer->get_lock());
        if (every_channel)
            mixer->set_solo_all(false);
        else
            channel->set_flag_bits(mixer_channel::flag_solo, on);
        if (channel->is_soloed()) channel->set_flag_bits(mixer_channel::flag_mute, false);
        if ((mixer->get_group_edit_flags() & dsp::mixer::mixer::edit_link_solo) == 0) {
            const std::vector<channel_group>& groups = mixer->get_groups().get_groups();
            const auto solo_member = [on](mixer_channel* c) {
                if (c && !c->is_output()) c->set_flag_bits(mixer_channel::flag_solo, on);
            };
            if (listener_all_channels_active(groups)) {
                mixer->for_each_channel_held([&](mixer_channel& c) { solo_member(&c); });
            } else {
                for (const channel_group& g : groups) {
                    if (g.id == channel_group::all_channels_id || !listener_group_active(g) || !listener_group_has(g, channel->get_id()))
                        continue;
                    for (const auto& m : g.members) solo_member(mixer->find_channel_held(m.channel_id));
                }
            }
        }
        mixer->update_solo();
    } else {
        channel->set_flag_bits(mixer_channel::flag_solo, every_channel ? false : on);
    }
    if (view) {
        view->refresh_solo_buttons();
        view->refresh_mute_looks();
    }
    send_parameter_change(2, channel->is_soloed() ? 1.0f : 0.0f);
}

void channel_edit_listener::edit_send(int32_t k, float v) {
    float db = 0.0f;
    const auto set = [&] {
        dsp::sampler::smoothed_volume& send = channel->get_send(k);
        send.level.set_normalized(v);
        send.gain.set_target(send.level.get_gain());
        db = send.level.get_db();
    };
    if (mixer) {
        // The block reads the sends under this lock.
        listener_hold hold(mixer->get_lock());
        set();
    } else {
        set();
    }
    send_parameter_change(4 + k, strip_volume::normalized_of_db(db));
}

void channel_edit_listener::reset_peaks() {
    if ((buttons & platform::gui::kControl) != 0 && mixer) {
        std::vector<mixer_channel*> all;
        {
            listener_hold hold(mixer->get_lock());
            mixer->for_each_channel_held([&](mixer_channel& c) { all.push_back(&c); });
            for (mixer_channel* c : all) c->reset_peaks();
        }
        if (view) view->refresh_peak_readouts();
        return;
    }
    channel->reset_peaks();
    if (strip) strip->refresh_peak_readout();
}

void channel_edit_listener::rebind_effects() {
    if (!strip || !strip->get_effects()) return;
    automation_item a;
    a.target_type = automation_item::target_mixer_effect;
    a.address = channel->get_id();
    a.maximum = 1.0f;
    strip->get_effects()->set_modules(&channel->get_chain(), a, 0);
}

void channel_edit_listener::remove_selected_effects() {
    dsp::sampler::dsp_fx_chain& chain = channel->get_chain();
    if (chain.has_selection()) {
        platform::gui::CFrame* frame = strip ? strip->getFrame() : nullptr;
        if (platform::message_box_ok_cancel(remove_question, platform::alert_title, frame)) {
            chain.remove_selected();
            rebind_effects();
            if (engine) {
                dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(engine->get_outer_lock());
                engine->get_project().remove_stale_automation();
            }
        }
    }
    tell_editor(message_mixer_changed);
}

void channel_edit_listener::rename() {
    const auto* field = strip ? dynamic_cast<const VST::Controls::text_edit*>(strip->control(channel_edit::tag_name))
                              : nullptr;
    if (!field) return;
    channel->set_name(field->get_text());
    tell_editor(message_mixer_changed);
    tell_editor(message_renamed);
    if (view) view->setDirty(true);
    tell_editor(message_layer_changed);
}

int32_t channel_edit_listener::message(int32_t id, void* data) {
    switch (id) {
    case message_mixer_changed: tell_editor(message_mixer_changed); break;
    case message_redraw_strip:
        if (strip) strip->setDirty(true);
        break;
    case message_apply_automation:
        if (data && engine) {
            engine->apply_automation_command(*static_cast<const automation_item*>(data));
            if (strip)
                if (platform::gui::CFrame* f = strip->getFrame()) f->idle();
        }
        break;
    case message_parameter_change:
        // The engine feeds the value back to the assignments of the target, then the mixer
        // takes it (for solo, with the solo state recomputed).
        if (data && engine) {
            const auto& item = *static_cast<const automation_item*>(data);
            engine->set_automation_value(item, item.value);
        }
        break;
    case message_bank_loaded:
        rebind_effects();
        tell_editor(message_mixer_changed);
        break;
    case message_send_switched:
        if (strip) strip->recolour_sends();
        break;
    case message_effect_inserted:
        rebind_effects();
        if (strip && strip->get_effects()) strip->get_effects()->clamp_scroll();
        tell_editor(message_mixer_changed);
        break;
    default: break;
    }
    return 0;
}

} // namespace VST::quendel
