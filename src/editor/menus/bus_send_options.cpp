#include "editor/menus/bus_send_options.h"

#include <exception>

#include "base/err/exception.h"
#include "controls/utf8_text.h"
#include "editor/menus/preset_files.h"
#include "engine/layer/layer_audio.h"
#include "engine/mixer/mixer.h"
#include "engine/mixer/mixer_channel.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "fx/core/audio_channel_info.h"

namespace VST::quendel {

using platform::option_menu::node;
using platform::option_menu::pair_menu;

namespace {

constexpr const char* routing_separator_label = "---------";

// The surround layouts offered for a new channel, group by group.
constexpr int32_t routing_layout_groups[][8] = {
    {2, -1},
    {61, 3, 62, 63, 64, 65, -1},
    {4, 5, 6, 7, 8, 9, 66, -1},
    {10, 11, 12, 13, 67, -1},
    {14, 15, 68, -1},
    {16, 17, 18, 19, 20, 21, -1},
    {22, 23, 70, 72, 69, 71, -1},
    {24, 25, 26, 27, 73, 75, 74, 76},
    {77, 79, 78, 80, -1},
};

void routing_add_separator(pair_menu& m, node* parent) {
    m.add_item(parent, routing_separator_label, routing_separator_label, {routing_command::inert, 0},
               platform::option_menu::separator);
}

// A bus or custom channel: the name (cut when max_chars is above 0) with its layout suffix,
// the name alone as short label.
void routing_add_channel(pair_menu& m, const dsp::mixer::channel& c, size_t max_chars) {
    const std::string name = max_chars ? cut_channel_name(c.get_name(), max_chars) : c.get_name();
    m.add_item(nullptr, name + channel_layout_suffix(c.get_configuration().get_layout_id()), name,
               {routing_command::route, c.get_id()});
}

void routing_check(pair_menu& m, const std::pair<int, int>& value) {
    m.set_checked_path(platform::option_menu::find_item_by_pair(m.items().first(), nullptr, value), true);
}

// Runs an item action; what it raises is logged, never left to the pop-up.
template <class Action>
void routing_guarded(const char* where, Action&& action) {
    try {
        action();
    } catch (const err::exception& e) {
        err::log(std::string(where) + ": " + e.what(), err::log_level_error, err::log_file_and_console);
    } catch (const std::exception& e) {
        log_unexpected(where, e.what());
    } catch (...) {
        log_unexpected(where, "an unknown error");
    }
}

} // namespace

std::string channel_layout_suffix(int32_t layout_id) {
    if (layout_id == 0) return " (mono)";
    if (layout_id == 1) return " (stereo)";
    if (layout_id < 2 || layout_id >= dsp::sampler::audio_channel_info::layout_count) return {};
    return std::string(" (") + dsp::sampler::audio_channel_info::short_name(layout_id) + ")";
}

std::string cut_channel_name(const std::string& name, size_t max_chars) {
    size_t end = 0;
    for (size_t n = 0; n < max_chars && end < name.size(); ++n) end = VST::Controls::utf8_next(name, end);
    if (end >= name.size()) return name;
    return name.substr(0, end) + "...";
}

void add_layout_submenu(pair_menu& m, node* parent) {
    using dsp::sampler::audio_channel_info;
    m.add_item(parent, "mono", {routing_command::create, 0});
    m.add_item(parent, "stereo", {routing_command::create, 1});
    node* surround = m.add_submenu(parent, "surround", {routing_command::inert, 0});
    bool first = true;
    for (const auto& group : routing_layout_groups) {
        if (!first) routing_add_separator(m, surround);
        first = false;
        for (int32_t id : group) {
            if (id < 0) break;
            m.add_item(surround, audio_channel_info::long_name(id), audio_channel_info::short_name(id),
                       {routing_command::create, id});
        }
    }
}

// ---- the send menu ---------------------------------------------------------------------------

bus_send_options::bus_send_options(dsp::mixer::mixer& mixer_ref, VST::Controls::CVSTControlListener* listener_ref,
                                   void* owner, dsp::mixer::channel* channel, int32_t send_index)
    : pair_menu(owner), mixer(mixer_ref), channel_id(channel ? channel->get_id() : 0), send(send_index),
      listener(listener_ref) {}

namespace {

bool routing_send_index_valid(int32_t send) { return send >= 0 && send < dsp::mixer::channel::send_count; }

} // namespace

void bus_send_options::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    clear_children(items().first(), nullptr);
    add_item(nullptr, "off", " -- ", {routing_command::route, 0});
    routing_add_separator(*this, nullptr);
    add_item(nullptr, "pre", {routing_command::pre, 0});
    add_item(nullptr, "post", {routing_command::post, 0});
    routing_add_separator(*this, nullptr);
    bool any = false;
    for (int32_t n = 1; n <= mixer.get_bus_counter(); ++n)
        if (const dsp::mixer::channel* bus = mixer.find_bus(n)) {
            routing_add_channel(*this, *bus, 8);
            any = true;
        }
    if (any) routing_add_separator(*this, nullptr);
    add_layout_submenu(*this, add_submenu(nullptr, "new bus", {routing_command::new_channel, 0}));
    routing_add_separator(*this, nullptr);
    add_item(nullptr, "bypass", {routing_command::bypass, 0});

    if (!routing_send_index_valid(send)) return;
    int32_t target = 0;
    int32_t flags = 0;
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(mixer.get_lock());
        const dsp::mixer::channel* c = mixer.find_channel_held(channel_id);
        if (!c) return;
        target = c->get_send(send).target_id;
        flags = c->get_send(send).flags;
    }
    routing_check(*this, {routing_command::route, target});
    routing_check(*this, {(flags & dsp::sampler::smoothed_volume::pre_fader) ? routing_command::pre : routing_command::post, 0});
    if (flags & dsp::sampler::smoothed_volume::off) routing_check(*this, {routing_command::bypass, 0});
}

void bus_send_options::item_selected(platform::option_menu::native_view* view, node* item) {
    const std::pair<int, int>* value = data_of(item);
    if (value) routing_guarded("send menu", [&] { act(*value); });
    menu::item_selected(view, item);
}

void bus_send_options::act(const std::pair<int, int>& value) {
    if (!routing_send_index_valid(send)) return;
    if (value.first == routing_command::inert || value.first == routing_command::new_channel) return;
    int32_t new_target = value.second;
    if (value.first == routing_command::create) {
        if (!mixer.find_channel(channel_id)) return;
        new_target = mixer.add_bus(dsp::sampler::audio_channel_info(value.second));
    }
    int32_t message = 0;
    {
        // The block reads the sends under this lock.
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(mixer.get_lock());
        dsp::mixer::channel* c = mixer.find_channel_held(channel_id);
        if (!c) return;
        dsp::sampler::smoothed_volume& s = c->get_send(send);
        switch (value.first) {
        case routing_command::pre: s.flags |= dsp::sampler::smoothed_volume::pre_fader; break;
        case routing_command::post: s.flags &= ~dsp::sampler::smoothed_volume::pre_fader; break;
        case routing_command::bypass:
            s.flags ^= dsp::sampler::smoothed_volume::off;
            message = message_send_bypass;
            break;
        case routing_command::create:
            s.target_id = new_target;
            message = message_mixer_changed;
            break;
        default: s.target_id = new_target; break;
        }
    }
    if (message && listener) listener->message(message, nullptr);
}

std::string bus_send_options::get_text() {
    if (!routing_send_index_valid(send)) return " -- ";
    int32_t target = 0;
    {
        // Each pass: under the edit section, which the block never takes.
        dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(mixer.get_edit_section());
        const dsp::mixer::channel* c = mixer.find_channel_held(channel_id, channel_lookup_);
        if (!c) return " -- ";
        target = c->get_send(send).target_id;
        if (const dsp::mixer::channel* t = target ? mixer.find_channel_held(target, target_lookup_) : nullptr)
            return t->get_name();
    }
    return " -- ";
}

// ---- the custom channel menu -----------------------------------------------------------------

custom_output_options::custom_output_options(void* owner, sampler_engine& engine_ref)
    : pair_menu(owner), engine(engine_ref) {}

void custom_output_options::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) return;
    dsp::mixer::mixer& mixer = engine.get_project().get_mixer();
    clear_children(items().first(), nullptr);
    add_item(nullptr, "off (layer output)", " -- ", {routing_command::route, 0});
    routing_add_separator(*this, nullptr);
    bool any = false;
    for (int32_t n = 1; n <= mixer.get_custom_counter(); ++n)
        if (const dsp::mixer::channel* c = mixer.find_custom_channel(n)) {
            routing_add_channel(*this, *c, 0);
            any = true;
        }
    if (any) routing_add_separator(*this, nullptr);
    add_layout_submenu(*this, add_submenu(nullptr, "new custom channel", {routing_command::new_channel, 0}));
    // -1 (sections that differ) and -2 (none selected) name no item.
    const int32_t output = layer->get_selected_sections_output();
    if (output >= 0) routing_check(*this, {routing_command::route, output});
}

void custom_output_options::item_selected(platform::option_menu::native_view* view, node* item) {
    if (const std::pair<int, int>* value = data_of(item))
        routing_guarded("custom channel menu", [&] {
            dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
            if (!layer) return;
            if (value->first == routing_command::route) {
                layer->set_selected_sections_output(value->second);
            } else if (value->first == routing_command::create) {
                const int32_t id = engine.get_project().get_mixer().add_custom_channel(
                    dsp::sampler::audio_channel_info(value->second));
                layer->set_selected_sections_output(id);
            }
        });
    menu::item_selected(view, item);
}

std::string custom_output_options::get_text() {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) return {};
    const int32_t output = layer->get_selected_sections_output();
    if (output > 0)
        if (const dsp::mixer::channel* c = engine.get_project().get_mixer().find_channel(output)) return c->get_name();
    return " -- ";
}

} // namespace VST::quendel
