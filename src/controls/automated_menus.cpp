#include "controls/automated_menus.h"

#include <algorithm>
#include <iterator>

#include "engine/tools/calibration_dsp_fx_module.h"
#include "fx/core/tempo_sync.h"
#include "fx/delay/echo_dsp_fx_module.h"
#include "fx/distortion/lofi_dsp_fx_module.h"
#include "fx/distortion/tube_distortion_dsp_fx_module.h"
#include "fx/filters/cut_filter_dsp_fx_module.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "fx/filters/svf_dsp_fx_module.h"
#include "fx/modulation/metalizer_dsp_fx_module.h"
#include "fx/modulation/ring_modulator_dsp_fx_module.h"
#include "fx/modulation/wah_wah_dsp_fx_module.h"
#include "fx/reverb/early_reflections.h"
#include "fx/reverb/saro_reverb_network.h"

namespace VST::quendel {

#define OBERLUNE_MENU_CTOR(name, range)                                                                      \
    name::name(automation_access* engine, void* owner, const automation_item& target, int32_t default_value) \
        : automated_control_menu(engine, owner, target, default_value, range, 0)

OBERLUNE_MENU_CTOR(x_filter_slope_menu_ex, 2) {
    const auto& slopes = dsp::sampler::svf_dsp_fx_module::x_filter_slope_labels;
    add_items({slopes[0], slopes[1], slopes[2]});
}

OBERLUNE_MENU_CTOR(distortion_shape_menu_ex, 2) {
    const auto& shapes = dsp::sampler::tube_distortion_dsp_fx_module::shape_labels;
    add_items({shapes[0], shapes[1], shapes[2]});
}

OBERLUNE_MENU_CTOR(echo_variation_menu_ex, 2) {
    const auto& types = dsp::sampler::echo_dsp_fx_module::type_labels;
    add_items({types[0], types[1], types[2]});
}

OBERLUNE_MENU_CTOR(lofi_vinyl_menu_ex, 8) {
    // A line between the speeds.
    const auto& models = dsp::sampler::lofi_dsp_fx_module::model_labels;
    add_items({models[0], models[1], models[2], "--", models[3], models[4], models[5], "--", models[6], models[7],
               models[8]});
}

OBERLUNE_MENU_CTOR(reverb_model_menu_ex, 8) {
    // A line between the kinds of room.
    const auto& m = dsp::sampler::saro_reverb_network::model_labels;
    add_items({m[0], m[1], m[2], "--", m[3], m[4], "--", m[5], m[6], m[7], "--", m[8]});
}

OBERLUNE_MENU_CTOR(early_reflection_model_menu_ex, 4) {
    const auto& m = dsp::sampler::early_reflections::model_labels;
    add_items({m[0], m[1], m[2], m[3], m[4]});
}

OBERLUNE_MENU_CTOR(input_quantize_menu, 4) {
    add_items({"off", "--", "next beat|beat", "next count|count", "next bar|bar", "previous bar|prev. bar"});
}

OBERLUNE_MENU_CTOR(arranger_input_quantize_menu, 6) {
    add_items({"off", "--", "live mode 1|live 1", "live mode 2|live 2", "--", "next beat|beat", "next count|count",
               "next bar|bar", "previous bar|prev. bar"});
}

midi_speed_menu_ex::midi_speed_menu_ex(automation_access* engine, void* owner, const automation_item& target,
                                       int32_t default_value, bool is_extended)
    : automated_control_menu(engine, owner, target, default_value, 4, 0), extended(is_extended) {
    if (extended) add_item(nullptr, "1/ 4 x speed", "1 / 4 x", 0);
    add_item(nullptr, "1/ 2 x speed", "1 / 2 x", 1);
    add_item(nullptr, "1 x speed", "1 x", 2);
    add_item(nullptr, "2 x speed", "2 x", 3);
    if (extended) add_item(nullptr, "4 x speed", "4 x", 4);
}

OBERLUNE_MENU_CTOR(calibration_type_menu_ex, 2) {
    const auto& sources = dsp::sampler::calibration_dsp_fx_module::source_labels;
    add_items({sources[0], "---", sources[1], sources[2]});
}

// Two items of one text: each carries its value beside the text, in the pop-up and in the
// control, so that a musician tells them apart.
OBERLUNE_MENU_CTOR(metalizer_mode_ex, 1) {
    const auto& modes = dsp::sampler::metalizer_dsp_fx_module::mode_labels;
    add_items({modes[0], modes[1]});
}

OBERLUNE_MENU_CTOR(metalizer_quality_ex, 1) {
    const auto& qualities = dsp::sampler::metalizer_dsp_fx_module::quality_labels;
    add_items({qualities[0], qualities[1]});
}

OBERLUNE_MENU_CTOR(ring_modulator_shape_ex, 2) {
    const auto& shapes = dsp::sampler::ring_modulator_dsp_fx_module::shape_labels;
    add_items({shapes[0], shapes[1], shapes[2]});
}

OBERLUNE_MENU_CTOR(wah_mode_ex, 1) {
    const auto& modes = dsp::sampler::wah_wah_dsp_fx_module::mode_labels;
    add_items({modes[0], modes[1]});
}

#undef OBERLUNE_MENU_CTOR

namespace {

// The order limit's last item and range; the first item is always offered.
struct slope_stop {
    int32_t items;
    int32_t range;
};

slope_stop slope_stop_of(int32_t order_limit) {
    switch (order_limit) {
    case 0: return {1, 1};
    case 1: return {2, 1};
    case 2: return {3, 2};
    case 3: return {4, 3};
    case 4: return {5, 4};
    case 5: return {6, 5};
    case 9: return {7, 6};
    default: return {8, 7};
    }
}

} // namespace

filter_slope_menu_ex::filter_slope_menu_ex(automation_access* engine, void* owner, const automation_item& target,
                                           int32_t default_value, int32_t order_limit)
    : automated_control_menu(engine, owner, target, default_value, 1, 0) {
    const auto& slopes = dsp::sampler::cut_filter_dsp_fx_module::section_slope_labels;
    const slope_stop stop = slope_stop_of(order_limit);
    for (int32_t i = 0; i < stop.items; ++i) add_items({slopes[i]});
    scale = stop.range;
}

biquad_filter_menu::biquad_filter_menu(automation_access* engine, void* owner, const automation_item& target,
                                       int32_t default_value, int32_t variant)
    : automated_control_menu(engine, owner, target, default_value, 1, 0) {
    if (variant == 1) {
        add_items({"parametric eq|parametric", "low shelf filter|low shelf", "high shelf filter|high shelf"});
        scale = 2;
        return;
    }
    if (variant == 2) {
        // The filter's types, three to a group of poles.
        const auto& types = dsp::sampler::filter2_dsp_fx_module::type_labels;
        for (std::size_t i = 0; i < std::size(types); ++i) {
            if (i > 0 && i % 3 == 0) add_items({"--"});
            add_items({types[i]});
        }
        scale = next_item_value - 1;
        return;
    }
    if (variant != 0) return;
    // The voice filters, their kinds named in full.
    static const int poles[] = {2, 4, 6};
    static const char* const kinds[] = {"lowpass", "highpass", "bandpass"};
    for (int g = 0; g < 3; ++g) {
        if (g > 0) add_items({"--"});
        const std::string db = std::to_string(poles[g] * 6);
        for (const char* kind : kinds)
            add_item(nullptr, std::to_string(poles[g]) + "-pole " + kind + " (" + db + " dB)",
                     std::string(kind) + " " + db, next_item_value++);
    }
    scale = next_item_value - 1;
}

time_sync_menu::time_sync_menu(automation_access* engine, void* owner, const automation_item& target,
                               int32_t default_position, bool with_off)
    : automated_control_menu(engine, owner, target, default_position, 1, 0) {
    static_assert(positions + 1 == dsp::sampler::tempo_index_count);
    const int32_t first = with_off ? 1 : 0;
    if (with_off) {
        add_item(nullptr, "off", 0);
        add_items({"--"});
    }
    // Longest first.
    for (int32_t position = positions; position >= 0; --position) {
        const char* note = dsp::sampler::tempo_note_name(position);
        // The pop-up reads "3 / 2", the control "3  /  2".
        std::string short_label(note);
        if (const std::size_t slash = short_label.find(" / "); slash != std::string::npos)
            short_label.replace(slash, 3, "  /  ");
        add_item(nullptr, note, short_label, first + position);
        if (position == 17) add_items({"--"});
    }
    scale = first + positions;
}

channel_select_menu_ex::channel_select_menu_ex(automation_access* engine, void* owner, const automation_item& target,
                                               int32_t default_value,
                                               const dsp::sampler::audio_channel_info& channels, bool all,
                                               bool left_and_right)
    : automated_control_menu(engine, owner, target, default_value, 1, 0), configuration(channels),
      all_channels(all), left_plus_right(left_and_right) {
    build_items();
}

void channel_select_menu_ex::build_items() {
    using dsp::sampler::audio_channel_info;
    if (platform::option_menu::node* first = items().first()) clear_children(first, nullptr);
    if (all_channels) {
        add_item(nullptr, "All Channels", "all", 0);
        add_item(nullptr, "--", -2, platform::option_menu::separator);
    }
    bool has_left = false;
    bool has_right = false;
    const int32_t layout = configuration.get_layout_id();
    // Past the layout table's channels there are no speakers to name.
    const int32_t count = std::min(configuration.get_channel_count(), int32_t(audio_channel_info::position_count));
    for (int32_t channel = 0; channel < count; ++channel) {
        const int32_t position = audio_channel_info::position_of_channel(layout, channel);
        if (position < 0) continue;
        has_left = has_left || position == audio_channel_info::pos_l;
        has_right = has_right || position == audio_channel_info::pos_r;
        const std::string name = audio_channel_info::position_name(position);
        add_item(nullptr, name, name, position + 1);
    }
    if (left_plus_right && has_left && has_right) {
        add_item(nullptr, "--", -2, platform::option_menu::separator);
        const std::string name = audio_channel_info::position_name(audio_channel_info::position_left_and_right);
        add_item(nullptr, name, name, left_plus_right_value);
    }
    scale = range;
}

void channel_select_menu_ex::prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) {
    build_items();
    option_menu_ex<int>::prepare(view, point);
}

} // namespace VST::quendel
