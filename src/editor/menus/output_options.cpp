#include "editor/menus/output_options.h"

#include "editor/menus/bus_send_options.h"
#include "engine/mixer/mixer.h"
#include "engine/mixer/mixer_channel.h"
#include "engine/sampler_engine.h"

namespace VST::quendel {

using dsp::mixer::channel;
using dsp::sampler::audio_channel_connection;
using platform::option_menu::node;

namespace {

constexpr audio_channel_connection output_row_empty{0, -2};
constexpr audio_channel_connection output_row_mixed{0, -1};
constexpr audio_channel_connection output_row_separator{0, -4};
constexpr audio_channel_connection output_row_title{0, -5};

// The prefix of an output's short label; null for a channel that is no output.
const char* output_short_prefix(const channel& c) {
    if (!c.is_output()) return nullptr;
    switch (c.get_output_type()) {
    case channel::output_mono: return "Mono ";
    case channel::output_stereo: return "St. ";
    case channel::output_surround: return "Surr. ";
    default: return "";
    }
}

} // namespace

std::string output_number_text(int32_t index) {
    const int32_t number = index + 1;
    return (number >= 0 && number < 10 ? "0" : "") + std::to_string(number);
}

output_options::output_options(sampler_engine& engine_ref, void* owner, channel* strip)
    : menu_ex<audio_channel_connection>(owner), engine(engine_ref), channel_id(strip ? strip->get_id() : 0) {}

void output_options::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    using namespace platform::option_menu;
    dsp::mixer::mixer& mixer = engine.get_project().get_mixer();
    clear_children(items().first(), nullptr);
    add_item(nullptr, "", output_row_empty, hidden);
    add_item(nullptr, "--", output_row_mixed, hidden);
    add_item(nullptr, "off", audio_channel_connection{});
    add_item(nullptr, "---------", output_row_separator, separator);

    const auto add_outputs = [&](node* title, int32_t kind, int32_t count, const char* label, const char* short_label) {
        for (int32_t k = 0; k < count; ++k)
            if (const channel* out = mixer.find_output(kind, k)) {
                std::string text = label + output_number_text(k);
                if (kind == channel::output_surround)
                    text += channel_layout_suffix(out->get_configuration().get_layout_id());
                add_item(title, text, short_label + output_number_text(k),
                         {audio_channel_connection::to_channel, out->get_id()});
            }
    };
    add_outputs(add_submenu(nullptr, "mono", output_row_title), channel::output_mono, mixer.get_mono_outputs(),
                "Mono Out ", "Mono ");
    add_outputs(add_submenu(nullptr, "stereo", output_row_title), channel::output_stereo, mixer.get_stereo_outputs(),
                "Stereo Out ", "St. ");
    if (mixer.is_surround())
        add_outputs(add_submenu(nullptr, "surround", output_row_title), channel::output_surround,
                    dsp::mixer::mixer::surround_outputs, "Surround Out ", "Surr. ");

    audio_channel_connection routing;
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(mixer.get_lock());
        const channel* c = mixer.find_channel_held(channel_id);
        if (!c) return;
        routing = {c->get_route_kind(), c->get_target_id()};
    }
    // Only real rows: a routing that matches a hidden or title row checks nothing.
    if (routing.channel_id < 0) return;
    set_checked_path(find_item_by_audio_channel_connection(items().first(), nullptr, routing), true);
}

void output_options::item_selected(platform::option_menu::native_view* view, node* item) {
    if (const audio_channel_connection* value = data_of(item); value && value->channel_id >= 0) {
        dsp::mixer::mixer& mixer = engine.get_project().get_mixer();
        // The block reads the routing under this lock.
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(mixer.get_lock());
        if (channel* c = mixer.find_channel_held(channel_id)) c->set_route(value->type, value->channel_id);
    }
    menu::item_selected(view, item);
}

// Each pass: under the edit section, which the block never takes (the routing it reads is the
// editor's own to change).
std::string output_options::get_text() {
    dsp::mixer::mixer& mixer = engine.get_project().get_mixer();
    dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(mixer.get_edit_section());
    const channel* c = mixer.find_channel_held(channel_id, channel_lookup_);
    const channel* target =
        c && c->get_target_id() ? mixer.find_channel_held(c->get_target_id(), target_lookup_) : nullptr;
    const char* prefix = target ? output_short_prefix(*target) : nullptr;
    if (!prefix) return " -- ";
    return prefix + output_number_text(target->get_output_index());
}

} // namespace VST::quendel
