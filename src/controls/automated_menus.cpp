#include "controls/automated_menus.h"

namespace VST::quendel {

namespace {

using platform::option_menu::separator;

} // namespace

#define OBERLUNE_MENU_CTOR(name, steps)                                                                      \
    name::name(automation_access* engine, void* owner, const automation_item& target, int32_t default_value) \
        : automated_control_menu(engine, owner, target, default_value, steps, 0)

OBERLUNE_MENU_CTOR(x_filter_slope_menu_ex, 2) {
    add_items({"2-pole (12 dB)|12 dB", "4-pole (24 dB)|24 dB", "6-pole (36 dB)|36 dB"});
}

OBERLUNE_MENU_CTOR(filter_slope_menu_ex, 7) {
    add_items({"1-pole (6 dB)|6 dB", "2-pole (12 dB)|12 dB", "3-pole (18 dB)|18 dB", "4-pole (24 dB)|24 dB",
               "5-pole (30 dB)|30 dB", "6-pole (36 dB)|36 dB", "10-pole (60 dB)|60 dB", "12-pole (72 dB)|72 dB"});
}

OBERLUNE_MENU_CTOR(distortion_shape_menu_ex, 2) {
    add_items({"symmetric|sym.", "asymmetric I|asym. I", "asymmetric II|asym. II"});
}

OBERLUNE_MENU_CTOR(echo_variation_menu_ex, 2) { add_items({"Ramp Up", "Ramp Down|Rmp Dw", "Constant"}); }

OBERLUNE_MENU_CTOR(lofi_vinyl_menu_ex, 8) {
    add_items({"Vinyl 33 1|Vin. 33 1", "Vinyl 33 2|Vin. 33 2", "Vinyl 33 3|Vin. 33 3", "---", "Vinyl 45 1|Vin. 45 1",
               "Vinyl 45 2|Vin. 45 2", "Vinyl 45 3|Vin. 45 3", "---", "Vinyl 78 1|Vin. 78 1", "Vinyl 78 2|Vin. 78 2",
               "Vinyl 78 3|Vin. 78 3"});
}

OBERLUNE_MENU_CTOR(reverb_model_menu_ex, 8) {
    add_items({"hall 1", "hall 2", "hall 3", "---", "cathedral 1", "cathedral 2", "---", "room 1", "room 2", "room 3",
               "---", "plate"});
}

OBERLUNE_MENU_CTOR(early_reflection_model_menu_ex, 4) { add_items({"none", "hall", "cathedral", "room", "plate"}); }

OBERLUNE_MENU_CTOR(input_quantize_menu, 4) {
    add_items({"off", "---", "next beat|beat", "next count|count", "next bar|bar", "previous bar|prev. bar"});
}

OBERLUNE_MENU_CTOR(arranger_input_quantize_menu, 6) {
    add_items({"off", "---", "live mode 1|live 1", "live mode 2|live 2", "---", "next beat|beat", "next count|count",
               "next bar|bar", "previous bar|prev. bar"});
}

OBERLUNE_MENU_CTOR(midi_speed_menu_ex, 4) {
    add_items({"1/ 4 x speed|1 / 4 x", "1/ 2 x speed|1 / 2 x", "1 x speed|1 x", "2 x speed|2 x", "4 x speed|4 x"});
}

OBERLUNE_MENU_CTOR(calibration_type_menu_ex, 2) { add_items({"Sine 1 KHz", "---", "White Noise", "Pink Noise"}); }

OBERLUNE_MENU_CTOR(metalizer_mode_ex, 2) { add_items({"mode", "mode"}); }

OBERLUNE_MENU_CTOR(metalizer_quality_ex, 2) { add_items({"quality", "quality"}); }

OBERLUNE_MENU_CTOR(ring_modulator_shape_ex, 2) { add_items({"sinus", "square", "saw"}); }

OBERLUNE_MENU_CTOR(wah_mode_ex, 2) { add_items({"wah wah", "wah wah"}); }

#undef OBERLUNE_MENU_CTOR

channel_select_menu_ex::channel_select_menu_ex(automation_access* engine, void* owner, const automation_item& target,
                                               int32_t default_value)
    : automated_control_menu(engine, owner, target, default_value, 1, 0) {
    add_items({"All Channels|all", "---"});
}

void channel_select_menu_ex::add_channel(const std::string& label, const std::string& short_label) {
    add_item(nullptr, label, short_label.empty() ? label : short_label, next_item_value++);
}

biquad_filter_menu::biquad_filter_menu(automation_access* engine, void* owner, const automation_item& target,
                                       int32_t default_value, variant kind)
    : automated_control_menu(engine, owner, target, default_value, kind == pass_filters ? 14 : kind == mixed ? 8 : 2,
                             0) {
    if (kind != pass_filters)
        add_items({"parametric eq|parametric", "low shelf filter|low shelf", "high shelf filter|high shelf"});
    if (kind == equalizers) return;
    static const int poles_all[] = {2, 4, 6, 8, 12};
    static const int poles_mixed[] = {2, 4};
    const int* first = kind == mixed ? poles_mixed : poles_all;
    const int count = kind == mixed ? 2 : 5;
    static const char* const names[3][2] = {{"lowpass", "LP"}, {"highpass", "HP"}, {"bandpass", "BP"}};
    for (int g = 0; g < count; ++g) {
        if (g > 0 || kind == mixed) add_item(nullptr, "---", -2, separator);
        const int poles = first[g];
        for (const auto& name : names) {
            const std::string db = std::to_string(poles * 6);
            add_item(nullptr, std::to_string(poles) + "-pole " + name[0] + " (" + db + " dB)",
                     std::string(name[1]) + " " + db, next_item_value++);
        }
    }
}

time_sync_menu::time_sync_menu(automation_access* engine, void* owner, const automation_item& target,
                               int32_t default_value)
    : automated_control_menu(engine, owner, target, default_value, 1, 0) {
    add_items({"off", "---"});
}

void time_sync_menu::add_note_value(const std::string& label) {
    add_item(nullptr, label, next_item_value++);
    scale = next_item_value - 1 < 1 ? 1 : next_item_value - 1;
}

} // namespace VST::quendel
