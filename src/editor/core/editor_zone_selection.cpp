// The zone page after the zone selection changed (event 0x10000): which controls are shown
// and enabled, the zone displays' states and values, and which zone the sample or MIDI-file
// editor shows; and the zone editor's zoom and scroll events with their scroll bars and
// keyboard (0x10005 to 0x1000E).
#include <algorithm>
#include <array>
#include <string>

#include "controls/keyboard_display.h"
#include "controls/slider.h"
#include "controls/zone_param_display.h"
#include "editor/core/event_views.h"
#include "editor/core/main_view.h"
#include "editor/core/update_controls.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/mapping/zone_editor.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "gui/frame.h"
#include "voice/zone.h"
#include "voice/zone_sample.h"

using namespace VST::quendel::update;
using dsp::sampler::zone;

namespace {

constexpr int32_t zones_tag_editor = -28;
constexpr int32_t zones_tag_key_bar = -52;
constexpr int32_t zones_tag_row_bar = -53;
constexpr int32_t zones_tag_keyboard = -284;
constexpr int32_t zones_tag_pan = -40;
constexpr int32_t zones_tag_tempo = -792;
constexpr int32_t zones_tag_elastique_button = -794;
constexpr int32_t zones_data_mode_elastique = 1;
constexpr uint32_t zones_layer_flag_607 = 0x10000000;
constexpr uint32_t zones_second_flag_608 = 0x8;
constexpr int32_t zones_no_state = -2;

// One zone display: its tag, and the zone's value scaled to 0..1 (none: the display only
// takes its state, the key displays).
struct zone_field {
    int32_t tag;
    float (*value)(const zone&);
};

float zones_clamped(float v) { return VST::quendel::clamp_unit(v); }

constexpr std::array<zone_field, 13> zone_fields{{
    {-34, nullptr},
    {-35, nullptr},
    {-36, nullptr},
    {-37, [](const zone& z) { return zones_clamped(float(z.get_velocity_low()) / 127.0f); }},
    {-38, [](const zone& z) { return zones_clamped(float(z.get_velocity_high()) / 127.0f); }},
    {-39, [](const zone& z) { return zones_clamped((z.volume().get_db() + 120.0f) / 132.0f); }},
    {-40, [](const zone& z) { return zones_clamped((z.pan().get() + 100.0f) / 200.0f); }},
    {-41, [](const zone& z) { return zones_clamped((z.pitch().get_semitones() + 60.0f) / 120.0f); }},
    {-42, [](const zone& z) { return zones_clamped(float(z.get_fade_high()) / 127.0f); }},
    {-43, [](const zone& z) { return zones_clamped((z.fade_high_curve().get() + 100.0f) / 200.0f); }},
    {-44, [](const zone& z) { return zones_clamped(float(z.get_fade_low()) / 127.0f); }},
    {-45, [](const zone& z) { return zones_clamped((z.fade_low_curve().get() + 100.0f) / 200.0f); }},
    {zones_tag_tempo, [](const zone& z) { return zones_clamped(z.sample().tempo().get() / 999.0f); }},
}};

// The compared plain values, in the order of zone_fields.
std::array<float, 13> zone_plain_values(const zone& z) {
    return {float(z.get_root_key()),        float(z.get_key_low()),       float(z.get_key_high()),
            float(z.get_velocity_low()),    float(z.get_velocity_high()), z.volume().get_db(),
            z.pan().get(),                  z.pitch().get_semitones(),    float(z.get_fade_high()),
            z.fade_high_curve().get(),      float(z.get_fade_low()),      z.fade_low_curve().get(),
            z.sample().tempo().get()};
}

void zones_set_mode(const VST::Controls::listener_ex& t, int32_t tag, int32_t mode) {
    platform::gui::CView* v = t.control_by_tag(tag);
    if (auto* d = dynamic_cast<VST::quendel::zone_param_display*>(v)) {
        d->mode = mode;
        d->setDirty(true);
    } else if (auto* m = dynamic_cast<VST::quendel::zone_options_param_display*>(v)) {
        m->mode = mode;
        m->setDirty(true);
    }
}

// 1 when every zone has the bit, 0 when none, 0.5 when they differ.
float zones_common_bit(const dsp::sampler::zone_vector& selected, uint32_t bit) {
    std::size_t with = 0;
    for (const auto& z : selected) with += z->has_flag(bit) ? 1 : 0;
    return with == selected.size() ? 1.0f : with == 0 ? 0.0f : 0.5f;
}

std::string zones_file_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void CVSTEffectEditor::zone_selection_update() {
    const auto set_selected_shown = [this](bool shown_selected) {
        if (sample_editor) sample_editor->setVisible(shown_selected);
        if (midi_edit_view) midi_edit_view->setVisible(!shown_selected);
    };
    auto* sample_view = dynamic_cast<VST::quendel::sample_editor_binding*>(sample_editor);
    auto* midi_view = dynamic_cast<VST::quendel::midi_editor_binding*>(midi_edit_view);

    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    // The map shows the layer whose zones the page lists, and redraws the selection.
    if (auto* zones = control_as<VST::quendel::zone_editor>(zones_tag_editor)) {
        zones->bind_layer(layer);
        zones->setDirty(true);
    }
    if (!layer) {
        clear_sample_editor();
        editor_event(0x1001B, nullptr);
        return;
    }
    // Counted references: every zone stays while this runs, and all go on every way out.
    dsp::sampler::zone_vector selected;
    {
        dsp::sampler::zone_vector all;
        layer->copy_zones_to(all);
        for (auto& z : all)
            if (z->is_selected()) selected.push_back(std::move(z));
    }
    std::size_t midi_zones = 0;
    std::size_t multichannel = 0;
    for (const auto& z : selected) {
        if (z->is_midi_file()) ++midi_zones;
        else if (z->sample().get_source().get_channels() > 2) ++multichannel;
    }

    set_value(*this, -607, bit_value(layer->get_flags(), zones_layer_flag_607));
    set_value(*this, -608, bit_value(layer->get_second_flags(), zones_second_flag_608));
    redraw(*this, zones_tag_editor);
    redraw(*this, -51);

    if (!selected.empty()) {
        editor_event(0x1001C, nullptr);
        if (midi_zones == selected.size()) {
            for (int32_t tag : {-39, -40, -41, -42, -43, -44, -45, -57, -59, -60, zones_tag_tempo, zones_tag_elastique_button})
                set_shown(*this, tag, false);
            set_shown(*this, -58, true);
            set_shown(*this, -288, true);
        } else {
            for (int32_t tag : {-39, -40, -41, -42, -43, -44, -45, -57, -58, -59, -288}) set_shown(*this, tag, true);
            const bool elastique = layer->get_data_mode() == zones_data_mode_elastique;
            set_shown(*this, -60, !elastique);
            set_shown(*this, zones_tag_tempo, elastique);
            set_shown(*this, zones_tag_elastique_button, elastique);
        }
        set_value(*this, -58, zones_common_bit(selected, zone::flag_mute));
        set_value(*this, -59, zones_common_bit(selected, zone::flag_solo));
        set_value(*this, -60, zones_common_bit(selected, zone::flag_reverse));
        set_value(*this, -288, 1.0f - zones_common_bit(selected, zone::flag_fixed_pitch));
    } else {
        for (int32_t tag : {-39, -40, -41, -42, -43, -44, -45, -57, -58, -59, -60, -288, zones_tag_tempo,
                            zones_tag_elastique_button})
            set_shown(*this, tag, false);
        for (int32_t tag : {-288, -58, -59}) set_value(*this, tag, 0.0f);
    }
    redraw(*this, -310);

    if (selected.size() == 1) {
        zone& z = *selected.front();
        if (z.is_midi_file()) {
            clear_sample_editor();
            if (midi_view) midi_view->set_zone(z.region(), layer, z.get_id(), zones_file_name(z.get_name()));
            set_selected_shown(false);
        } else {
            const int32_t mode = z.get_play_mode();
            if (sample_view) sample_view->set_zone(&z.sample(), layer, mode == 2 || mode == 6, &z);
            audio_editor_zone.zone = selected.front();
            audio_editor_zone.sample = &z.sample();
            if (midi_view) midi_view->clear();
            set_selected_shown(true);
        }
        for (const zone_field& f : zone_fields) {
            zones_set_mode(*this, f.tag, VST::quendel::zone_display::mode_single);
            if (f.value) set_value(*this, f.tag, f.value(z));
        }
    } else if (selected.empty()) {
        clear_sample_editor();
        if (midi_view) midi_view->clear();
        editor_event(0x1001B, nullptr);
        set_selected_shown(true);
        for (const zone_field& f : zone_fields) zones_set_mode(*this, f.tag, VST::quendel::zone_display::mode_none);
        for (int32_t tag : {-58, -59, -60}) set_value(*this, tag, float(zones_no_state));
    } else {
        clear_sample_editor();
        if (midi_view) midi_view->clear();
        set_selected_shown(true);
        const zone& reference = *selected.front();
        const std::array<float, 13> first = zone_plain_values(reference);
        std::array<bool, 13> differs{};
        for (std::size_t i = 1; i < selected.size(); ++i) {
            const std::array<float, 13> other = zone_plain_values(*selected[i]);
            for (std::size_t f = 0; f < first.size(); ++f) differs[f] = differs[f] || other[f] != first[f];
        }
        for (std::size_t f = 0; f < zone_fields.size(); ++f) {
            const zone_field& field = zone_fields[f];
            zones_set_mode(*this, field.tag,
                           differs[f] ? VST::quendel::zone_display::mode_multi : VST::quendel::zone_display::mode_single);
            if (!differs[f] && field.value) set_value(*this, field.tag, field.value(reference));
        }
    }

    update_pan_controls();
    if (!selected.empty() && multichannel == selected.size()) set_enabled(*this, zones_tag_pan, false);
    if (main_view) main_view->setDirty(true);
}

void CVSTEffectEditor::zone_editor_zoom(int32_t id) {
    auto* zones = control_as<VST::quendel::zone_editor>(zones_tag_editor);
    if (!zones) return;
    auto* key_bar = control_as<VST::Controls::dynamic_slider>(zones_tag_key_bar);
    auto* row_bar = control_as<VST::Controls::dynamic_slider>(zones_tag_row_bar);
    const auto keys_follow = [&] {
        if (key_bar) {
            key_bar->info.set_page_size(zones->get_visible_keys());
            key_bar->info.set_position(zones->get_key_scroll());
            key_bar->setDirty(true);
        }
        if (auto* keyboard = control_as<VST::quendel::keyboard_display>(zones_tag_keyboard))
            keyboard->set_view(zones->get_key_scroll(), zones->get_horizontal_zoom());
    };
    const auto rows_follow = [&] {
        if (!row_bar) return;
        row_bar->info.set_page_size(zones->get_visible_rows());
        row_bar->info.set_position(zones->get_velocity_scroll());
        row_bar->setDirty(true);
    };
    switch (id) {
    case 0x10005: zones->zoom_keys(1); keys_follow(); break;
    case 0x10006: zones->zoom_keys(-1); keys_follow(); break;
    case 0x10007: zones->zoom_rows(1); rows_follow(); break;
    case 0x10008: zones->zoom_rows(-1); rows_follow(); break;
    default:
        zones->reset_zoom();
        keys_follow();
        rows_follow();
        break;
    }
}

void CVSTEffectEditor::zone_editor_scroll(int32_t id) {
    auto* zones = control_as<VST::quendel::zone_editor>(zones_tag_editor);
    if (!zones) return;
    auto* key_bar = control_as<VST::Controls::dynamic_slider>(zones_tag_key_bar);
    auto* row_bar = control_as<VST::Controls::dynamic_slider>(zones_tag_row_bar);
    const auto keyboard_follows = [&] {
        if (auto* keyboard = control_as<VST::quendel::keyboard_display>(zones_tag_keyboard))
            keyboard->set_view(zones->get_key_scroll(), zones->get_horizontal_zoom());
    };
    switch (id) {
    case 0x1000B:
        if (key_bar) zones->set_key_scroll(int32_t(key_bar->info.position));
        keyboard_follows();
        break;
    case 0x1000C:
        if (row_bar) zones->set_velocity_scroll(int32_t(row_bar->info.position));
        break;
    case 0x1000D:
        if (key_bar) {
            key_bar->info.set_position(zones->get_key_scroll());
            key_bar->setDirty(true);
        }
        keyboard_follows();
        break;
    default:
        if (row_bar) {
            row_bar->info.set_position(zones->get_velocity_scroll());
            row_bar->setDirty(true);
        }
        break;
    }
}
