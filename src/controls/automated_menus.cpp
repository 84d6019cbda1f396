#include "controls/automated_menus.h"

#include <algorithm>
#include <iterator>

namespace VST::quendel {

#define OBERLUNE_MENU_CTOR(name, range)                                                                      \
    name::name(automation_access* engine, void* owner, const automation_item& target, int32_t default_value) \
        : automated_control_menu(engine, owner, target, default_value, range, 0)

OBERLUNE_MENU_CTOR(x_filter_slope_menu_ex, 2) {
    add_items({"2-pole (12 dB)|12 dB", "4-pole (24 dB)|24 dB", "6-pole (36 dB)|36 dB"});
}

OBERLUNE_MENU_CTOR(distortion_shape_menu_ex, 2) {
    add_items({"symmetric|sym.", "asymmetric I|asym. I", "asymmetric II|asym. II"});
}

OBERLUNE_MENU_CTOR(echo_variation_menu_ex, 2) { add_items({"Ramp Up", "Ramp Down|Rmp Dw", "Constant"}); }

OBERLUNE_MENU_CTOR(lofi_vinyl_menu_ex, 8) {
    add_items({"Vinyl 33 1|Vin. 33 1", "Vinyl 33 2|Vin. 33 2", "Vinyl 33 3|Vin. 33 3", "--", "Vinyl 45 1|Vin. 45 1",
               "Vinyl 45 2|Vin. 45 2", "Vinyl 45 3|Vin. 45 3", "--", "Vinyl 78 1|Vin. 78 1", "Vinyl 78 2|Vin. 78 2",
               "Vinyl 78 3|Vin. 78 3"});
}

OBERLUNE_MENU_CTOR(reverb_model_menu_ex, 8) {
    add_items({"hall 1", "hall 2", "hall 3", "--", "cathedral 1", "cathedral 2", "--", "room 1", "room 2", "room 3",
               "--", "plate"});
}

OBERLUNE_MENU_CTOR(early_reflection_model_menu_ex, 4) { add_items({"none", "hall", "cathedral", "room", "plate"}); }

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

OBERLUNE_MENU_CTOR(calibration_type_menu_ex, 2) { add_items({"Sine 1 KHz", "---", "White Noise", "Pink Noise"}); }

// Two items of one text: each carries its value beside the text, in the pop-up and in the
// control, so that a musician tells them apart.
OBERLUNE_MENU_CTOR(metalizer_mode_ex, 1) { add_items({"mode 0", "mode 1"}); }

OBERLUNE_MENU_CTOR(metalizer_quality_ex, 1) { add_items({"quality 0", "quality 1"}); }

OBERLUNE_MENU_CTOR(ring_modulator_shape_ex, 2) { add_items({"sinus", "square", "saw"}); }

OBERLUNE_MENU_CTOR(wah_mode_ex, 1) { add_items({"wah wah 0", "wah wah 1"}); }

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
    static const char* const slopes[] = {"1-pole (6 dB)|6 dB",   "2-pole (12 dB)|12 dB",  "3-pole (18 dB)|18 dB",
                                         "4-pole (24 dB)|24 dB", "5-pole (30 dB)|30 dB",  "6-pole (36 dB)|36 dB",
                                         "10-pole (60 dB)|60 dB", "12-pole (72 dB)|72 dB"};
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
    if (variant != 0 && variant != 2) return;
    // Variant 0 names the kinds in full, variant 2 by letters; variant 2 has no 8-pole group.
    static const int poles_voice[] = {2, 4, 6};
    static const int poles_filter2[] = {2, 4, 6, 10, 12};
    const bool voice = variant == 0;
    const int* poles = voice ? poles_voice : poles_filter2;
    const int groups = voice ? 3 : 5;
    static const char* const kinds[3][2] = {{"lowpass", "LP"}, {"highpass", "HP"}, {"bandpass", "BP"}};
    for (int g = 0; g < groups; ++g) {
        if (g > 0) add_items({"--"});
        const std::string db = std::to_string(poles[g] * 6);
        for (const auto& kind : kinds)
            add_item(nullptr, std::to_string(poles[g]) + "-pole " + kind[0] + " (" + db + " dB)",
                     std::string(voice ? kind[0] : kind[1]) + " " + db, next_item_value++);
    }
    scale = next_item_value - 1;
}

time_sync_menu::time_sync_menu(automation_access* engine, void* owner, const automation_item& target,
                               int32_t default_position, bool with_off)
    : automated_control_menu(engine, owner, target, default_position, 1, 0) {
    // Longest first; "1 / 32 t" and "1 / 64 t" sit above the values they play as.
    static const char* const notes[] = {"32",    "28",     "24",    "20",     "18",     "16",    "14",
                                        "13",    "12",     "11",    "10",     "9",      "8",     "7",
                                        "6",     "5",      "4",     "3",      "2",      "3 / 2", "4 / 3",
                                        "1",     "3 / 4",  "2 / 3", "1 / 2",  "3 / 8",  "1 / 3", "1 / 4",
                                        "3 / 16", "1 / 6", "1 / 8", "3 / 32", "1 / 12", "1 / 16", "3 / 64",
                                        "1 / 32 t", "1 / 32", "1 / 64 t", "1 / 64"};
    static_assert(std::size(notes) == positions + 1);
    const int32_t first = with_off ? 1 : 0;
    if (with_off) {
        add_item(nullptr, "off", 0);
        add_items({"--"});
    }
    int32_t position = positions;
    for (const char* note : notes) {
        // The pop-up reads "3 / 2", the control "3  /  2".
        std::string short_label(note);
        if (const std::size_t slash = short_label.find(" / "); slash != std::string::npos)
            short_label.replace(slash, 3, "  /  ");
        add_item(nullptr, note, short_label, first + position);
        if (position == 17) add_items({"--"});
        --position;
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
