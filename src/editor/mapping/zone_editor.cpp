#include "editor/mapping/zone_editor.h"

#include <algorithm>
#include <cmath>

#include "base/err/exception.h"
#include "engine/layer/layer_audio.h"
#include "gui/bitmap.h"
#include "voice/active_voices.h"

namespace VST::quendel {

using platform::gui::CCoord;
using platform::gui::CRect;
using dsp::sampler::zone;

namespace {

// A width below one pixel counts as one, so no division by zero; the shift is held, so it is
// never negative or past the width of the type.
int32_t zone_editor_scaled(int32_t base, int32_t zoom) {
    const int64_t scaled = int64_t(std::max(base, 1)) << std::clamp(zoom, 0, 16);
    return int32_t(std::min<int64_t>(scaled, 1 << 20));
}

} // namespace

// ---- the view ------------------------------------------------------------------------------------------

zone_editor::zone_editor(const Controls::CRect& size, Controls::CControlListener* listener, int32_t tag, int32_t base_key_width,
                         int32_t base_row_height)
    : CVSTControl(size, listener, tag), base_key_width(std::max(base_key_width, 1)),
      base_row_height(std::max(base_row_height, 1)) {
    measure_keys();
    measure_rows();
}

zone_editor::zone_editor(const Controls::CRect& size, Controls::CControlListener* listener, int32_t tag,
                         const zone_editor_setup& setup)
    : CVSTControl(size, listener, tag), base_key_width(base_key_column), base_row_height(base_velocity_row), look(setup),
      clipboard(setup.clipboard), engine(setup.engine), settings(setup.settings), pools(setup.pools) {
    if (!look.vertical_lines)
        err::log("vertical_lines != 0 in quendel/quendel/qwzoneeditor", err::log_level_error, err::log_file_and_console);
    if (look.vertical_lines) look.vertical_lines->remember();
    if (look.keyswitch_pattern) look.keyswitch_pattern->remember();
    measure_keys();
    measure_rows();
}

zone_editor::~zone_editor() {
    end_interaction(false);
    if (look.vertical_lines) look.vertical_lines->forget();
    if (look.keyswitch_pattern) look.keyswitch_pattern->forget();
}

void zone_editor::measure_keys() {
    key_width = zone_editor_scaled(base_key_width, horizontal_zoom);
    visible_keys = std::max(int32_t(size_.width()), 0) / key_width;
    max_key_scroll = std::max(keys - visible_keys, 0);
}

void zone_editor::measure_rows() {
    row_height = zone_editor_scaled(base_row_height, vertical_zoom);
    visible_rows = std::max(int32_t(size_.height()), 0) / row_height;
    max_velocity_scroll = std::max(velocity_rows - visible_rows, 0);
}

void zone_editor::send(int32_t id) {
    if (auto* to = dynamic_cast<Controls::CVSTControlListener*>(getListener())) to->message(id, nullptr);
}

void zone_editor::set_layer(dsp::sampler::layer_audio* shown) {
    // The layer that goes may be gone already: its interaction ends without touching it.
    if (shown != layer) end_interaction(false);
    layer = shown;
    dsp::sampler::layer_audio::zone_editor_state remembered;
    if (layer) remembered = layer->get_zone_editor_state();
    horizontal_zoom = std::clamp(remembered.horizontal_zoom, 0, max_horizontal_zoom);
    vertical_zoom = std::clamp(remembered.vertical_zoom, 0, max_vertical_zoom);
    measure_keys();
    measure_rows();
    if (!layer) {
        key_scroll = 0;
        velocity_scroll = 0;
        invalid();
        setDirty(true);
        return;
    }
    auto& state = layer->get_zone_editor_state();
    state.horizontal_zoom = horizontal_zoom;
    state.vertical_zoom = vertical_zoom;
    set_key_offset(remembered.key_scroll);
    set_velocity_offset(remembered.velocity_scroll);
    // A held scroll goes back to the layer even where the view already stood there.
    state.key_scroll = key_scroll;
    state.velocity_scroll = velocity_scroll;
    show_new_zones();
    invalid();
    setDirty(true);
}

void zone_editor::show_new_zones() {
    const bool same_layer = layer == seen_layer && layer->get_id() == seen_layer_id;
    dsp::sampler::zone_vector zones;
    layer->copy_zones_to(zones);
    std::vector<int32_t> ids;
    ids.reserve(zones.size());
    int32_t low = 127, high = -1;
    bool one_shows = false;
    const int32_t first = key_scroll, last = key_scroll + visible_keys - 1;
    for (const auto& z : zones) {
        ids.push_back(z->get_id());
        if (same_layer && std::binary_search(seen_zone_ids.begin(), seen_zone_ids.end(), z->get_id())) continue;
        low = std::min(low, z->get_key_low());
        high = std::max(high, z->get_key_high());
        one_shows = one_shows || (z->get_key_high() >= first && z->get_key_low() <= last);
    }
    std::sort(ids.begin(), ids.end());
    seen_zone_ids = std::move(ids);
    seen_layer = layer;
    seen_layer_id = layer->get_id();
    if (high >= low && !one_shows) bring_keys_into_view(low, high);
}

void zone_editor::bring_keys_into_view(int32_t low, int32_t high) {
    const int32_t span = high - low + 1;
    set_key_offset(span >= visible_keys ? low : low - (visible_keys - span) / 2);
}

void zone_editor::set_key_offset(int32_t key) {
    const int32_t held = key < 0 ? 0 : std::min(key, max_key_scroll);
    if (held == key_scroll) return;
    key_scroll = held;
    invalid();
    setDirty(true);
    if (layer) layer->get_zone_editor_state().key_scroll = held;
}

void zone_editor::set_velocity_offset(int32_t row) {
    const int32_t held = row < 0 ? 0 : std::min(row, max_velocity_scroll);
    if (held == velocity_scroll) return;
    velocity_scroll = held;
    invalid();
    setDirty(true);
    if (layer) layer->get_zone_editor_state().velocity_scroll = held;
}

bool zone_editor::zoom_keys(int32_t step) {
    const int32_t level = horizontal_zoom + (step > 0 ? 1 : -1);
    if (level < 0 || level > max_horizontal_zoom) return false;
    horizontal_zoom = level;
    measure_keys();
    if (layer) layer->get_zone_editor_state().horizontal_zoom = level;
    // In: half the new count further on; out: a quarter of it back.
    const int32_t first = step > 0 ? key_scroll + visible_keys / 2 : key_scroll - visible_keys / 4;
    set_key_offset(first);
    invalid();
    setDirty(true);
    return true;
}

bool zone_editor::zoom_rows(int32_t step) {
    const int32_t level = vertical_zoom + (step > 0 ? 1 : -1);
    if (level < 0 || level > max_vertical_zoom) return false;
    vertical_zoom = level;
    measure_rows();
    if (layer) layer->get_zone_editor_state().vertical_zoom = level;
    if (step < 0) set_velocity_offset(velocity_scroll);
    invalid();
    setDirty(true);
    return true;
}

bool zone_editor::reset_zoom() {
    if (horizontal_zoom == 0 && vertical_zoom == 0) return false;
    horizontal_zoom = 0;
    vertical_zoom = 0;
    measure_keys();
    measure_rows();
    if (layer) {
        layer->get_zone_editor_state().horizontal_zoom = 0;
        layer->get_zone_editor_state().vertical_zoom = 0;
    }
    set_key_offset(key_scroll);
    set_velocity_offset(velocity_scroll);
    invalid();
    setDirty(true);
    return true;
}

// ---- geometry ------------------------------------------------------------------------------------------

CRect zone_editor::zone_rect(const zone& z) const {
    return CRect(CCoord(z.get_key_low() - key_scroll) * key_width,
                 CCoord(127 - z.get_velocity_high() - velocity_scroll) * row_height,
                 CCoord(z.get_key_high() + 1 - key_scroll) * key_width,
                 CCoord(128 - velocity_scroll - z.get_velocity_low()) * row_height);
}

int32_t zone_editor::key_at(int64_t x) const { return int32_t(std::clamp<int64_t>(key_scroll + x / key_width, 0, 127)); }

int32_t zone_editor::velocity_at(int64_t y) const {
    return int32_t(std::clamp<int64_t>(127 - velocity_scroll - y / row_height, 0, 127));
}

bool zone_editor::shown(const zone& z) const { return layer && layer->is_zone_visible(z); }

bool zone_editor::sounding(const zone& z) const {
    return layer && (layer->get_second_flags() & play_indication) != 0 && layer->get_voices().was_zone_playing(z.get_id());
}

// ---- wheel and keys --------------------------------------------------------------------------------------

bool zone_editor::onWheel(const Controls::CPoint&, int32_t, float distance, int32_t) {
    if (!std::isfinite(distance)) return false;
    const double moved = double(key_scroll) - double(std::trunc(distance));
    const int32_t to = int32_t(std::clamp(moved, 0.0, double(max_key_scroll)));
    set_key_offset(to);
    setDirty(true);
    send(message_key_offset);
    return false;
}

int32_t zone_editor::onKeyDown(VstKeyCode&) { return -1; }

} // namespace VST::quendel
