#include "editor/mapping/zone_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/err/exception.h"
#include "engine/layer_audio.h"
#include "engine/locked_pointer_list.h"
#include "engine/zone_clipboard.h"
#include "gui/bitmap.h"
#include "gui/frame.h"
#include "gui/ticks.h"
#include "voice/keygroup.h"
#include "voice/zone_sample.h"

namespace VST::quendel {

using platform::gui::CColor;
using platform::gui::CCoord;
using platform::gui::CDrawContext;
using platform::gui::CPoint;
using platform::gui::CHoriTxtAlign;
using platform::gui::CRect;
using platform::gui::kLeftText;
using platform::gui::kRightText;
using dsp::sampler::zone;
using dsp::sampler::zone_ptr;
using dsp::sampler::zone_vector;

namespace {

// A width below one pixel counts as one, so no division by zero; the shift is held, so it is
// never negative or past the width of the type.
int32_t zone_editor_scaled(int32_t base, int32_t zoom) {
    const int64_t scaled = int64_t(std::max(base, 1)) << std::clamp(zoom, 0, 16);
    return int32_t(std::min<int64_t>(scaled, 1 << 20));
}

constexpr uint32_t zone_map_was_selected = 0x2;
constexpr int32_t zone_map_label_row = 11;  // label height 9 and 2 of spacing
constexpr int32_t zone_map_label_span = 33;

const char* const zone_map_note_names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

std::string zone_map_note_name(int32_t key) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%d", zone_map_note_names[((key % 12) + 12) % 12], key / 12 - 2);
    return text;
}

std::string zone_map_label(const char* prefix, const std::string& value) {
    std::string text = prefix;
    text += value;
    return text;
}

CColor zone_map_with_alpha(CColor colour, int32_t alpha) {
    colour.alpha = uint8_t(std::clamp(alpha, 0, 255));
    return colour;
}

// The crossfade shape: s above 0 bends towards 1 early, below 0 late, 0 is a line.
double zone_map_shape(double t, double s) {
    t = std::clamp(t, 0.0, 1.0);
    if (s > 0) return 1.0 - std::pow(1.0 - t, 9.0 * s + 1.0);
    if (s < 0) return std::pow(t, -9.0 * s + 1.0);
    return t;
}

// The zone lock held exclusively for writes of selection bits that the block reads.
class zone_map_hold {
public:
    explicit zone_map_hold(dsp::sampler::layer_audio& layer) : lock_(layer.get_zone_lock()) { lock_.lock(); }
    ~zone_map_hold() { lock_.unlock(); }
    zone_map_hold(const zone_map_hold&) = delete;
    zone_map_hold& operator=(const zone_map_hold&) = delete;

private:
    dsp::sampler::ranked_ticket_lock& lock_;
};

// What an undo step restores: ranges, fades, root, section and the selection (not the map's
// own mark bit).
bool zone_map_differs(const zone_vector& before, const zone_vector& now) {
    if (before.size() != now.size()) return true;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const zone& a = *before[i];
        const zone& b = *now[i];
        if (a.get_id() != b.get_id() || a.get_key_low() != b.get_key_low() || a.get_key_high() != b.get_key_high() ||
            a.get_velocity_low() != b.get_velocity_low() || a.get_velocity_high() != b.get_velocity_high() ||
            a.get_fade_low() != b.get_fade_low() || a.get_fade_high() != b.get_fade_high() ||
            a.get_root_key() != b.get_root_key() || a.get_section_id() != b.get_section_id() ||
            (a.get_flags() & ~zone_map_was_selected) != (b.get_flags() & ~zone_map_was_selected))
            return true;
    }
    return false;
}

void zone_map_set_keys(zone& z, int32_t low, int32_t high) {
    z.set_key_low(low);
    z.set_key_high(high);
    z.set_key_low(low);
}

void zone_map_set_velocities(zone& z, int32_t low, int32_t high) {
    z.set_velocity_low(low);
    z.set_velocity_high(high);
    z.set_velocity_low(low);
}

} // namespace

// ---- velocity split groups ---------------------------------------------------------------------------

velocity_split_group::velocity_split_group(const zone_ptr& seed, const zone_vector& list, int32_t s) : boundary(s) {
    zone_vector below;
    zone_vector above;
    for (const zone_ptr& z : list) {
        if (z == seed || !z->is_selected() || z->get_key_low() != seed->get_key_low() ||
            z->get_key_high() != seed->get_key_high())
            continue;
        if (z->get_velocity_high() < seed->get_velocity_low()) below.push_back(z);
        else if (z->get_velocity_low() > seed->get_velocity_high()) above.push_back(z);
    }
    std::stable_sort(below.begin(), below.end(),
                     [](const zone_ptr& a, const zone_ptr& b) { return a->get_velocity_high() < b->get_velocity_high(); });
    std::stable_sort(above.begin(), above.end(),
                     [](const zone_ptr& a, const zone_ptr& b) { return a->get_velocity_low() < b->get_velocity_low(); });
    zones = below;
    zones.push_back(seed);
    zones.insert(zones.end(), above.begin(), above.end());
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const zone& z = *zones[i];
        if (split_count == int32_t(i) && z.get_velocity_high() <= boundary) ++split_count;
        velocity_low = std::min(velocity_low, z.get_velocity_low());
        velocity_high = std::max(velocity_high, z.get_velocity_high());
    }
}

zone_ptr velocity_split_group::operator[](std::size_t index) const {
    if (index < zones.size()) return zones[index];
    err::log("_index < size() in quendel/quendel/qwzoneeditor", err::log_level_error, err::log_file_and_console);
    return {};
}

bool velocity_split_group::contains(int32_t zone_id) const {
    return std::any_of(zones.begin(), zones.end(), [&](const zone_ptr& z) { return z->get_id() == zone_id; });
}

void velocity_split_groups::build(const zone_vector& zones, int32_t s) {
    groups.clear();
    boundary = s;
    for (const zone_ptr& z : zones) {
        if (!z->is_selected()) continue;
        if (z->get_velocity_low() != s + 1 && z->get_velocity_high() != s) continue;
        if (contains_zone(*z)) continue;
        groups.emplace_back(z, zones, s);
    }
}

bool velocity_split_groups::contains_zone(const zone& z) const {
    return std::any_of(groups.begin(), groups.end(), [&](const velocity_split_group& g) { return g.contains(z.get_id()); });
}

void resplit_velocity_group(const velocity_split_group& group, int32_t dv,
                            const std::function<const zone*(int32_t zone_id)>& drag_copy) {
    const int32_t n = int32_t(group.size());
    const int32_t p = group.get_split_count();
    const int32_t s = group.get_boundary();
    if (n == 0) return;
    const zone* first = drag_copy(group[0]->get_id());
    const zone* last = drag_copy(group[std::size_t(n - 1)]->get_id());
    const int32_t first_low = first ? first->get_velocity_low() : group[0]->get_velocity_low();
    const int32_t last_high = last ? last->get_velocity_high() : group[std::size_t(n - 1)]->get_velocity_high();

    int32_t d = std::max(dv, -s - 1);
    if (p > 0) d = std::max(d, first_low + p - 1 - s);
    d = p == n ? std::min(d, 127 - s) : std::min(d, last_high - s - (n - p));

    // Below the boundary: rescaled from the first zone's bottom, each starting after the last,
    // each leaving room for the ones still to come below the new boundary.
    if (p > 0) {
        const int32_t base = first_low;
        const double scale = double(s - base + 1 + d) / double(s - base + 1);
        int32_t next = base;
        for (int32_t i = 0; i < p; ++i) {
            const zone_ptr z = group[std::size_t(i)];
            const zone* o = drag_copy(z->get_id());
            if (!z || !o) continue;
            int32_t lo = int32_t((o->get_velocity_low() - base) * scale + 0.5) + base;
            int32_t hi = base - 1 + int32_t((o->get_velocity_high() - base + 1) * scale + 0.5);
            if (lo < next) {
                hi += next - lo;
                lo = next;
            }
            hi = std::min(std::max(hi, lo), s + d - (p - 1 - i));
            lo = std::min(lo, hi);
            zone_map_set_velocities(*z, lo, hi);
            next = hi + 1;
        }
    }
    // Above it: rescaled from the last zone's top downwards, each ending below the one above.
    if (p < n) {
        const int32_t top = last_high;
        const double scale = double(top - s - d) / double(std::max(top - s, 1));
        int32_t cap = top;
        for (int32_t i = n - 1; i >= p; --i) {
            const zone_ptr z = group[std::size_t(i)];
            const zone* o = drag_copy(z->get_id());
            if (!z || !o) continue;
            const int32_t off = int32_t((o->get_velocity_low() - (s + 1)) * scale + 0.5);
            const int32_t floor = s + 1 + d + (i - p);
            int32_t hi = int32_t((o->get_velocity_high() - s) * scale + 0.5) + s + d;
            hi = std::max(std::min(hi, cap), floor);
            const int32_t lo = std::clamp(s + 1 + d + off, floor, hi);
            zone_map_set_velocities(*z, lo, hi);
            cap = lo - 1;
        }
    }
}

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
    invalid();
    setDirty(true);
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

// ---- drawing ---------------------------------------------------------------------------------------------

bool zone_editor::isDirty() const { return CVSTControl::isDirty() || (layer && layer->zone_view_redraw_requested()); }

void zone_editor::draw(Controls::CDrawContext* context) {
    const CCoord w = size_.width();
    const CCoord h = size_.height();
    if (platform::gui::COffscreenContext* o = offscreen.get(w, h)) {
        draw_contents(o);
        o->copyFrom(context, size_);
    }
    setDirty(false);
}

void zone_editor::draw_contents(CDrawContext* c) {
    const CCoord w = size_.width();
    const CCoord h = size_.height();
    c->setFillColor(look.background);
    c->fillRect(CRect(0, 0, w, h));
    // Taken before the list is copied: a note during this drawing asks again for the next one.
    if (layer) {
        layer->take_zone_view_redraw();
        layer->copy_zones_to(drawn);
    }
    draw_background(c);
    draw_keyswitch_keys(c);
    draw_zones(c);
    draw_octave_labels(c);
    draw_interaction_box(c);
    draw_held_notes(c);
    drawn.clear();
}

void zone_editor::draw_background(CDrawContext* c) {
    const CCoord w = size_.width();
    const CCoord h = size_.height();
    if (layer) {
        // Columns that a zone not shown covers; both colours are the palette's ground.
        std::array<bool, 128> hidden{};
        for (const zone_ptr& z : drawn)
            if (!shown(*z))
                for (int32_t k = std::max(z->get_key_low(), 0); k <= std::min(z->get_key_high(), 127); ++k)
                    hidden[std::size_t(k)] = true;
        for (int32_t k = std::max(key_scroll, 0); k < 128; ++k) {
            const CCoord left = CCoord(k - key_scroll) * key_width;
            if (left >= w) break;
            c->setFillColor(hidden[std::size_t(k)] ? look.background : look.background);
            if (hidden[std::size_t(k)]) c->fillRect(CRect(left, 0, left + key_width - 1, h));
        }
    }
    for (int32_t row = 0; row < 128; row += 16) {
        const CCoord top = CCoord(row - velocity_scroll) * row_height;
        if (top < 0 || top >= h) continue;
        c->setFrameColor(row % 32 == 0 ? look.line_32 : look.line_16);
        c->drawRect(CRect(0, top, w, top + 1));
    }
    for (int32_t k = 0; k <= 128; ++k) {
        const CCoord x = CCoord(k - key_scroll) * key_width;
        if (x < 0 || x >= w) continue;
        c->setFrameColor(k % 12 == 0 ? look.line_32 : look.line_16);
        c->drawRect(CRect(x, 0, x + 1, h));
    }
}

void zone_editor::draw_keyswitch_keys(CDrawContext* c) {
    platform::gui::CBitmap* pattern = look.keyswitch_pattern;
    if (!layer || !pattern || !pattern->isLoaded()) return;
    const CCoord pw = pattern->getWidth();
    const CCoord ph = pattern->getHeight();
    for (const dsp::sampler::keygroup& s : layer->get_sections()) {
        if (!s.has_flag(dsp::sampler::keygroup::flag_keyswitch_on) || s.keyswitch_key < 0 || s.keyswitch_key > 127)
            continue;
        const CCoord left = CCoord(s.keyswitch_key - key_scroll) * key_width + 1;
        const CCoord right = CCoord(s.keyswitch_key + 1 - key_scroll) * key_width;
        const CCoord top = std::max<CCoord>(0, -CCoord(velocity_scroll) * row_height);
        const CCoord bottom = std::min<CCoord>(CCoord(128 - velocity_scroll) * row_height, size_.height());
        if (right <= 0 || left >= size_.width()) continue;
        for (CCoord y = top; y < bottom; y += ph)
            for (CCoord x = left; x < right; x += pw)
                pattern->drawAlphaBlend(c, CRect(x, y, std::min(x + pw, right), std::min(y + ph, bottom)), CPoint(),
                                        keyswitch_alpha);
    }
}

void zone_editor::draw_zones(CDrawContext* c) {
    for (const zone_ptr& z : drawn)
        if (!z->is_selected()) draw_zone_fill(c, *z);
    for (const zone_ptr& z : drawn)
        if (z->is_selected()) draw_zone_fill(c, *z);
    for (const zone_ptr& z : drawn)
        if (!z->is_selected()) draw_zone_frame(c, *z);
    for (const zone_ptr& z : drawn)
        if (z->is_selected()) draw_zone_frame(c, *z);
}

void zone_editor::draw_zone_fill(CDrawContext* c, const zone& z) {
    if (!layer) return;
    const bool is_shown = shown(z);
    if (!is_shown && !z.is_selected()) return;
    if (z.is_midi_file() && (layer->get_second_flags() & hide_midi_zones) != 0) return;
    if (sounding(z)) return;

    CColor colour = hidden_fill;
    if (is_shown) {
        if (z.is_midi_file()) colour = z.is_selected() ? midi_selected_fill : midi_fill;
        else if (!z.sample().has_source()) colour = no_audio_fill;
        else colour = z.is_selected() ? audio_selected_fill : audio_fill;
    }
    const CRect r = zone_rect(z);
    const CCoord h = size_.height();
    if (r.right <= 0 || r.left >= size_.width()) return;
    const CCoord top = std::max<CCoord>(0, r.top);
    if (top < r.bottom) {
        c->setFillColor(colour);
        c->fillRect(CRect(r.left + 1, top, r.right, r.bottom));
    } else {
        return;
    }
    const int32_t alpha = colour.alpha;
    if (const int32_t f = z.get_fade_high(); f != 0) {
        const int64_t rows = int64_t(f) * row_height + 1;
        const CCoord first = CCoord(127 - z.get_velocity_high() - f - velocity_scroll) * row_height;
        const double s = z.fade_high_curve().get() * -0.01;
        for (int64_t i = 0; i < rows && first + i < r.top; ++i) {
            const CCoord y = first + i;
            if (y < 0 || y >= h) continue;
            c->setFillColor(zone_map_with_alpha(colour, int32_t(zone_map_shape(double(i) / double(rows), s) * alpha)));
            c->fillRect(CRect(r.left, y, r.right + 1, y + 1));
        }
    }
    if (const int32_t g = z.get_fade_low(); g != 0) {
        const int64_t rows = int64_t(g) * row_height;
        const double s = z.fade_low_curve().get() * 0.01;
        for (int64_t i = 0; i < rows; ++i) {
            const CCoord y = r.bottom + i;
            if (y < 0) continue;
            if (y >= h) break;
            const int32_t a = alpha - int32_t(zone_map_shape(double(i) / double(rows), s) * alpha);
            c->setFillColor(zone_map_with_alpha(colour, a));
            c->fillRect(CRect(r.left, y, r.right + 1, y + 1));
        }
    }
}

void zone_editor::draw_zone_frame(CDrawContext* c, const zone& z) {
    if (!layer || !shown(z)) return;
    if (z.is_midi_file() && (layer->get_second_flags() & hide_midi_zones) != 0) return;
    const CRect r = zone_rect(z);
    if (r.right < 0 || r.left > size_.width()) return;
    if (z.is_midi_file()) c->setFrameColor(z.is_selected() ? look.midi_frame_selected : look.midi_frame);
    else c->setFrameColor(z.is_selected() ? frame_selected_colour : frame_colour);
    c->drawRect(CRect(r.left, r.top, r.right + 1, r.bottom + 1));
}

void zone_editor::draw_octave_labels(CDrawContext* c) {
    const CCoord h = size_.height();
    c->setFont(look.font_name, look.font_size);
    c->setFontColor(platform::gui::kWhiteCColor);
    for (int32_t k = 0; k < 128; k += 12) {
        const CCoord left = CCoord(k - key_scroll) * key_width;
        if (left + 24 < 0 || left >= size_.width()) continue;
        char text[8];
        std::snprintf(text, sizeof text, "C%d", k / 12 - 2);
        c->drawString(text, CRect(left + 2, h - 10, left + 24, h), false, kLeftText);
    }
}

void zone_editor::draw_interaction_box(CDrawContext* c) {
    if (!layer || current == interaction::none) return;
    CRect box;
    int32_t key_low = 0, key_high = 0, velocity_low = 0, velocity_high = 0;
    if (current == interaction::rubber_band) {
        box = CRect(band_left - CCoord(key_scroll) * key_width, band_top - CCoord(velocity_scroll) * row_height,
                    band_right - CCoord(key_scroll) * key_width, band_bottom - CCoord(velocity_scroll) * row_height);
        key_low = band_key_low;
        key_high = band_key_high;
        velocity_low = band_velocity_low;
        velocity_high = band_velocity_high;
    } else {
        if (current == interaction::move && layer->count_selected_zones() == 0) return;
        const dsp::sampler::zone_selection_bounds b = dsp::sampler::zone_clipboard::get_selected_bounds(*layer);
        if (b.key_low > b.key_high) return;
        key_low = b.key_low;
        key_high = b.key_high;
        velocity_low = b.velocity_low;
        velocity_high = b.velocity_high;
        box = CRect(CCoord(key_low - key_scroll) * key_width, CCoord(127 - velocity_high - velocity_scroll) * row_height,
                    CCoord(key_high + 1 - key_scroll) * key_width,
                    CCoord(128 - velocity_scroll - velocity_low) * row_height);
    }
    const CCoord view_w = size_.width();
    const CCoord view_h = size_.height();
    c->setFrameColor(frame_colour);
    c->drawRect(CRect(box.left, box.top, box.right + 1, box.bottom + 1));

    c->setFont(look.font_name, look.font_size);
    c->setFontColor(frame_colour);
    const std::string top_label = zone_map_label("vel ", std::to_string(velocity_high));
    const std::string key_label = zone_map_label("key ", zone_map_note_name(key_low));
    const std::string bottom_label = zone_map_label("vel ", std::to_string(velocity_low));
    const CCoord wide = std::max({c->getStringWidth(top_label), c->getStringWidth(key_label), c->getStringWidth(bottom_label)});
    CCoord column_left = box.left - 5 - wide;
    CCoord column_right = box.left - 1;
    CHoriTxtAlign align = kRightText;
    if (column_left < 1) {
        column_left = std::max<CCoord>(1, box.left + 1);
        column_right = column_left + wide + 4;
        align = kLeftText;
    }
    // The column's span: the box's rows, at least 33 pixels, inside the view.
    CCoord span_top = box.top;
    CCoord span_bottom = box.bottom - 1;
    if (span_bottom - span_top < zone_map_label_span) {
        const CCoord missing = zone_map_label_span - (span_bottom - span_top);
        span_top -= (missing + 1) / 2;
        span_bottom += missing / 2;
    }
    if (span_top < 1) {
        span_bottom += 1 - span_top;
        span_top = 1;
        span_bottom = std::max<CCoord>(span_bottom, 34);
    }
    if (span_bottom > view_h - 1) {
        span_bottom = view_h - 1;
        if (span_bottom - span_top < zone_map_label_span) span_top = span_bottom - zone_map_label_span;
    }
    const CCoord middle = box.top - 5 + (box.bottom - 1 - box.top) / 2;
    const CCoord key_row = std::clamp<CCoord>(middle, span_top + zone_map_label_row,
                                              std::max(span_top + zone_map_label_row, span_bottom - 2 * zone_map_label_row));
    c->drawString(top_label, CRect(column_left, span_top, column_right, span_top + zone_map_label_row), false, align);
    c->drawString(key_label, CRect(column_left, key_row, column_right, key_row + zone_map_label_row), false, align);
    c->drawString(bottom_label, CRect(column_left, span_bottom - zone_map_label_row, column_right, span_bottom), false,
                  align);

    if (key_low == key_high) return;
    const std::string high_label = zone_map_label("key ", zone_map_note_name(key_high));
    const CCoord label_w = c->getStringWidth(high_label) + 3;
    const CCoord row = std::clamp<CCoord>(middle, 1, std::max<CCoord>(1, view_h - 1 - zone_map_label_row));
    CCoord left = box.right + 1;
    if (left + label_w > view_w - 1) left = (box.right + 1 > view_w - 1 ? view_w - 1 : box.right + 1) - label_w;
    left = std::max(left, column_right + 2);
    c->drawString(high_label, CRect(left, row, left + label_w, row + zone_map_label_row), false, kLeftText);
}

void zone_editor::draw_held_notes(CDrawContext* c) {
    if (!layer || (layer->get_second_flags() & show_held_notes) == 0) return;
    dsp::sampler::locked_pointer_list<midi::held_note> notes;
    dsp::sampler::copy_pointer_list_locked(layer->get_shown_held_notes(), notes);
    c->setFillColor(frame_colour);
    for (const midi::held_note& n : notes.items) {
        const CCoord x = CCoord(int32_t(n.note) - key_scroll) * key_width;
        const CCoord y = CCoord(127 - int32_t(n.velocity) - velocity_scroll) * row_height;
        c->fillRect(CRect(x, y, x + key_width, y + row_height));
    }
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

// ---- the mouse --------------------------------------------------------------------------------------------

const zone* zone_editor::drag_copy(int32_t zone_id) const { return clipboard ? clipboard->find_drag_zone(zone_id) : nullptr; }

void zone_editor::take_marks() {
    if (!layer) return;
    zone_map_hold hold(*layer);
    for (const zone_ptr& z : snapshot) z->set_flag(zone_map_was_selected, z->is_selected());
}

void zone_editor::select_hit(const zone_ptr& z) {
    if (!layer || !z) return;
    zone_map_hold hold(*layer);
    z->set_flag(zone::flag_selected, true);
}

void zone_editor::reset_pointer() {
    pointer_changed = false;
    if (platform::gui::CFrame* f = getFrame()) f->setCursor(platform::gui::kCursorDefault);
}

void zone_editor::settle_undo() {
    if (!undo_open) return;
    undo_open = false;
    zone_vector before;
    before.swap(undo_pending);
    if (!layer) return;
    zone_vector now;
    layer->copy_zones_to(now);
    if (zone_map_differs(before, now)) layer->keep_undo_zones(std::move(before));
}

void zone_editor::end_interaction(bool layer_kept) {
    if (layer_kept) settle_undo();
    undo_open = false;
    undo_pending.clear();
    current = interaction::none;
    drag_active = false;
    snapshot.clear();
    hits.clear();
    hit_selected = {};
    split_groups.clear();
    Controls::control_tracking = 0;
}

Controls::CMouseEventResult zone_editor::onMouseDown(Controls::CPoint& where, const int32_t& buttons) {
    using namespace platform::gui;
    if (!layer || layer->is_plugin_layer()) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    CFrame* frame = getFrame();
    // A press while another interaction runs (its release lost) ends that one first.
    if (current != interaction::none || undo_open) end_interaction(true);
    if (frame) frame->setFocusView(this);
    current = interaction::none;
    press_buttons = buttons;

    const bool secondary = (buttons & kRButton) != 0 || ((buttons & kLButton) != 0 && (buttons & kControl) != 0);
    if (secondary) {
        beginEdit();
        if (open_zone_menu) {
            const CPoint origin = getFrameOrigin();
            open_zone_menu(*this, CPoint(where.x + origin.x, where.y + origin.y));
        }
        endEdit();
        if (frame) frame->setFocusView(nullptr);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }

    layer->copy_zones_to(snapshot);
    undo_pending = dsp::sampler::copy_all_zones(snapshot);
    undo_open = true;
    corner = CPoint(size_.left, size_.top);
    shift = (buttons & kShift) != 0;
    alt = (buttons & kAlt) != 0;
    command = (buttons & kCommand) != 0;
    const int64_t dx = where.x - corner.x;
    const int64_t dy = where.y - corner.y;
    press_key = key_at(dx);
    press_velocity = velocity_at(dy);
    press_canvas_x = dx + int64_t(key_scroll) * key_width;
    press_canvas_y = dy + int64_t(velocity_scroll) * row_height;
    band_key_low = band_key_high = press_key;
    band_velocity_low = band_velocity_high = press_velocity;
    band_left = band_right = press_canvas_x;
    band_top = band_bottom = press_canvas_y;

    hits.clear();
    hit_selected = {};
    for (const zone_ptr& z : snapshot) {
        if (!shown(*z)) continue;
        if (z->get_key_low() <= press_key && press_key <= z->get_key_high() && z->get_velocity_low() <= press_velocity &&
            press_velocity <= z->get_velocity_high()) {
            hits.push_back(z);
            if (z->is_selected()) hit_selected = z;
        }
    }

    const bool any_selected = std::any_of(snapshot.begin(), snapshot.end(), [](const zone_ptr& z) { return z->is_selected(); });
    if (any_selected && !shift && !alt && !command) {
        const edge_hits edges = edge_test(snapshot, dx, dy);
        if (start_resize(edges, where)) return kMouseEventHandled;
    }

    if (hits.empty() && !shift) {
        if (layer->count_selected_zones() > 0) layer->deselect_all_zones();
        zone_map_hold hold(*layer);
        for (const zone_ptr& z : snapshot) z->set_flag(zone_map_was_selected, false);
        current = interaction::rubber_band;
    } else if (hits.empty()) {
        take_marks();
        current = interaction::rubber_band;
    } else if (!shift && !command) {
        if (!hit_selected) {
            layer->deselect_all_zones();
            take_marks();
            select_hit(hits.front());
        } else {
            take_marks();
        }
        current = interaction::move;
    } else {
        take_marks();
        if (!hit_selected) select_hit(hits.front());
        else {
            zone_map_hold hold(*layer);
            hit_selected->set_flag(zone::flag_selected, false);
        }
        current = shift ? interaction::rubber_band : interaction::none;
    }
    setDirty(true);
    send(message_zones_changed);

    if (current == interaction::none) {
        end_interaction(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    pointer_changed = true;
    drag_active = true;
    Controls::control_tracking = 1;
    key_axis = velocity_axis = {};
    key_axis.next = velocity_axis.next = frame ? frame->getTicks() : current_ticks();
    last_x = dx;
    last_y = dy;
    if (current == interaction::move) {
        if (clipboard) clipboard->set_drag_zones(*layer);
        moved = false;
        const dsp::sampler::zone_selection_bounds b = dsp::sampler::zone_clipboard::get_selected_bounds(*layer);
        allowed_key_low = -b.key_low;
        allowed_key_high = 127 - b.key_high;
        allowed_velocity_low = -b.velocity_low;
        allowed_velocity_high = 127 - b.velocity_high;
        dead_zone = 20 / row_height;
    }
    return kMouseEventHandled;
}

zone_editor::edge_hits zone_editor::edge_test(const zone_vector& zones, int64_t dx, int64_t dy) {
    edge_hits e;
    for (const zone_ptr& z : zones) {
        if (!z->is_selected()) continue;
        const int64_t left = int64_t(z->get_key_low() - key_scroll) * key_width - 1;
        const int64_t top = int64_t(127 - z->get_velocity_high() - velocity_scroll) * row_height - 1;
        const int64_t right = int64_t(z->get_key_high() + 1 - key_scroll) * key_width + 2;
        const int64_t bottom = int64_t(128 - velocity_scroll - z->get_velocity_low()) * row_height + 2;
        if (dx < left || dx >= right || dy < top || dy >= bottom) continue;
        if (dx < left + 3) {
            e.left = true;
            e.lowest_key = std::min(e.lowest_key, z->get_key_low());
        }
        if (dx > right - 4) {
            e.right = true;
            e.highest_key = std::max(e.highest_key, z->get_key_high());
        }
        if (dy < top + 3) {
            e.top = true;
            e.highest_velocity = std::max(e.highest_velocity, z->get_velocity_high());
        }
        if (dy > bottom - 4) {
            e.bottom = true;
            e.lowest_velocity = std::min(e.lowest_velocity, z->get_velocity_low());
        }
    }
    return e;
}

bool zone_editor::start_resize(const edge_hits& found, const Controls::CPoint&) {
    edge_hits e = found;
    if (e.left && e.right && !e.top && !e.bottom) return false;
    if (!e.any()) return false;
    current = interaction::resize;
    high_key_marks.fill(0);
    low_key_marks.fill(0);
    for (const zone_ptr& z : snapshot) {
        if (!z->is_selected()) continue;
        high_key_marks[std::size_t(std::clamp(z->get_key_high(), 0, 127))] = 1;
        low_key_marks[std::size_t(std::clamp(z->get_key_low(), 0, 127))] = 1;
    }
    reference_key = press_key;
    if (e.left && e.right) e.right = false;
    else if (e.left) reference_key = e.lowest_key;
    else if (e.right) reference_key = e.highest_key;
    reference_velocity = press_velocity;
    split_groups.clear();
    if (e.top || e.bottom) {
        const int32_t s = e.top ? e.highest_velocity : e.lowest_velocity - 1;
        split_groups.build(snapshot, s);
        if (split_groups.empty()) e.bottom = false;
    }
    resize_edges = e;
    setDirty(true);
    drag_active = true;
    Controls::control_tracking = 1;
    key_axis = velocity_axis = {};
    platform::gui::CFrame* frame = getFrame();
    key_axis.next = velocity_axis.next = frame ? frame->getTicks() : platform::gui::current_ticks();
    if (clipboard) clipboard->set_drag_zones(*layer);
    last_x = press_canvas_x - int64_t(key_scroll) * key_width;
    last_y = press_canvas_y - int64_t(velocity_scroll) * row_height;
    resize_shift = (press_buttons & platform::gui::kShift) != 0;
    return true;
}

Controls::CMouseEventResult zone_editor::onMouseMoved(Controls::CPoint& where, const int32_t& buttons) {
    if ((buttons & platform::gui::kLButton) == 0 || current == interaction::none || !layer) {
        update_hover_pointer(where, buttons);
        return platform::gui::kMouseEventHandled;
    }
    const int64_t x = where.x - corner.x;
    const int64_t y = where.y - corner.y;
    if (x != last_x || y != last_y || scroll_happened) {
        scroll_happened = false;
        drag_step(x, y, buttons);
    }
    update_hover_pointer(where, buttons);
    return platform::gui::kMouseEventHandled;
}

void zone_editor::drag_step(int64_t x, int64_t y, int32_t buttons) {
    set_auto_scroll(x, y);
    move_buttons = buttons;
    switch (current) {
    case interaction::move: run_move(x, y); break;
    case interaction::rubber_band: run_rubber_band(x, y); break;
    case interaction::resize: run_resize(x, y, buttons); break;
    case interaction::none: break;
    }
    last_x = x;
    last_y = y;
}

void zone_editor::run_move(int64_t x, int64_t y) {
    int32_t dk = int32_t(x / key_width + key_scroll) - press_key;
    int32_t dv = int32_t(127 - velocity_scroll - y / row_height) - press_velocity;
    if (dv < -dead_zone) dv += dead_zone;
    else if (dv > dead_zone) dv -= dead_zone;
    else dv = 0;
    const int32_t key_allowance = 40 / key_width;
    const int32_t velocity_allowance = 40 / row_height;
    if (dk < allowed_key_low) dk = std::min(dk + key_allowance, allowed_key_low);
    else if (dk > allowed_key_high) dk = std::max(dk - key_allowance, allowed_key_high);
    if (dv < allowed_velocity_low) dv = std::min(dv + velocity_allowance, allowed_velocity_low);
    else if (dv > allowed_velocity_high) dv = std::max(dv - velocity_allowance, allowed_velocity_high);

    if (dk == 0 && dv == 0 && !moved) return;
    if (!moved && alt) {
        // The copies become the selection and move; the originals stay where they were.
        dsp::sampler::zone_clipboard::duplicate_zones(*layer);
        layer->copy_zones_to(snapshot);
        take_marks();
        if (clipboard) clipboard->set_drag_zones(*layer);
    }
    moved = true;
    const bool roots_follow = (layer->get_second_flags() & root_keys_follow) != 0;
    layer->edit_zones([&] {
        for (const zone_ptr& z : snapshot) {
            if (!z->is_selected()) continue;
            const zone* o = drag_copy(z->get_id());
            if (!o) continue;
            const int32_t kd = std::clamp(dk, -o->get_key_low(), 127 - o->get_key_high());
            const int32_t vd = std::clamp(dv, -o->get_velocity_low(), 127 - o->get_velocity_high());
            if (roots_follow) z->set_root_key(o->get_root_key() + kd);
            zone_map_set_keys(*z, o->get_key_low() + kd, o->get_key_high() + kd);
            zone_map_set_velocities(*z, o->get_velocity_low() + vd, o->get_velocity_high() + vd);
            z->set_velocity_fade_high(o->get_fade_high());
            z->set_velocity_fade_low(o->get_fade_low());
        }
    });
    setDirty(true);
    send(message_zones_changed);
}

void zone_editor::run_rubber_band(int64_t x, int64_t y) {
    const int32_t key = key_at(x);
    const int32_t velocity = velocity_at(y);
    band_key_low = std::min(press_key, key);
    band_key_high = std::max(press_key, key);
    band_velocity_low = std::min(press_velocity, velocity);
    band_velocity_high = std::max(press_velocity, velocity);
    const int64_t cx = x + int64_t(key_scroll) * key_width;
    const int64_t cy = y + int64_t(velocity_scroll) * row_height;
    const int64_t canvas_w = int64_t(128) * key_width;
    const int64_t canvas_h = int64_t(128) * row_height;
    band_left = std::clamp<int64_t>(std::min(press_canvas_x, cx), 0, canvas_w);
    band_right = std::clamp<int64_t>(std::max(press_canvas_x, cx), 0, canvas_w);
    band_top = std::clamp<int64_t>(std::min(press_canvas_y, cy), 0, canvas_h);
    band_bottom = std::clamp<int64_t>(std::max(press_canvas_y, cy), 0, canvas_h);
    {
        zone_map_hold hold(*layer);
        for (const zone_ptr& z : snapshot) z->set_flag(zone::flag_selected, z->has_flag(zone_map_was_selected));
    }
    layer->toggle_zone_selection_in_area(band_key_low, band_key_high, band_velocity_low, band_velocity_high);
    setDirty(true);
    send(message_zones_changed);
}

void zone_editor::run_resize(int64_t x, int64_t y, int32_t buttons) {
    const int32_t dk = int32_t(x / key_width + key_scroll) - reference_key;
    const int32_t dv = int32_t(127 - velocity_scroll - y / row_height) - reference_velocity;
    const bool with_shift = (buttons & platform::gui::kShift) != 0;
    const edge_hits& e = resize_edges;
    const bool key_edge = e.left || e.right;
    const bool velocity_edge = e.top || e.bottom;
    const int64_t px_dx = std::llabs(press_canvas_x - (x + int64_t(key_scroll) * key_width));
    const int64_t px_dy = std::llabs(press_canvas_y - (y + int64_t(velocity_scroll) * row_height));

    const auto move_key_edge = [&](zone& z, const zone& o, bool shifted) {
        const int32_t lo = o.get_key_low();
        const int32_t hi = o.get_key_high();
        if (e.left) {
            int32_t below = -lo;
            if (shifted) {
                below = 0;
                for (int32_t k = lo - 1; k >= 0 && high_key_marks[std::size_t(k)] == 0; --k) ++below;
                below = -below;
            }
            zone_map_set_keys(z, lo + std::clamp(dk, below, hi - lo), hi);
        } else {
            int32_t above = 127 - hi;
            if (shifted) {
                above = 0;
                for (int32_t k = hi + 1; k <= 127 && low_key_marks[std::size_t(k)] == 0; ++k) ++above;
            }
            zone_map_set_keys(z, lo, hi + std::clamp(dk, lo - hi, above));
        }
    };

    layer->edit_zones([&] {
        for (const zone_ptr& zp : snapshot) {
            if (!zp->is_selected()) continue;
            const zone* o = drag_copy(zp->get_id());
            if (!o) continue;
            zone& z = *zp;
            if (key_edge && !velocity_edge) {
                move_key_edge(z, *o, with_shift);
            } else if (key_edge) {
                if (with_shift && px_dx <= px_dy) zone_map_set_keys(z, o->get_key_low(), o->get_key_high());
                else move_key_edge(z, *o, false);
                if (with_shift && px_dy < px_dx) {
                    zone_map_set_velocities(z, o->get_velocity_low(), o->get_velocity_high());
                } else if (e.top) {
                    const int32_t d = std::clamp(dv, o->get_velocity_low() - o->get_velocity_high(), 127 - o->get_velocity_high());
                    zone_map_set_velocities(z, o->get_velocity_low(), o->get_velocity_high() + d);
                } else {
                    const int32_t d = std::clamp(dv, -o->get_velocity_low(), o->get_velocity_high() - o->get_velocity_low());
                    zone_map_set_velocities(z, o->get_velocity_low() + d, o->get_velocity_high());
                }
            } else if (with_shift) {
                zone_map_set_velocities(z, o->get_velocity_low(), o->get_velocity_high());
                if (e.top) z.set_velocity_fade_high(o->get_fade_high() + dv);
                if (e.bottom) z.set_velocity_fade_low(e.top ? o->get_fade_low() + dv : o->get_fade_low() - dv);
            } else {
                z.set_velocity_fade_high(o->get_fade_high());
                z.set_velocity_fade_low(o->get_fade_low());
            }
        }
        if (velocity_edge && !key_edge && !with_shift) {
            const auto copy_of = [this](int32_t id) { return drag_copy(id); };
            for (const velocity_split_group& g : split_groups.get_groups()) resplit_velocity_group(g, dv, copy_of);
        }
    });
    setDirty(true);
    send(message_zones_changed);
}

Controls::CMouseEventResult zone_editor::onMouseUp(Controls::CPoint& where, const int32_t& buttons) {
    using namespace platform::gui;
    if (current == interaction::none) {
        update_hover_pointer(where, buttons);
        return kMouseEventHandled;
    }
    if (current == interaction::rubber_band) reset_pointer();
    if (current == interaction::move && !moved && layer) {
        layer->deselect_all_zones();
        if (!hits.empty()) {
            zone_ptr pick = hits.front();
            if (hit_selected && hits.size() == 1) {
                pick = hit_selected;
            } else if (hit_selected) {
                const auto at = std::find(hits.begin(), hits.end(), hit_selected);
                if (at != hits.end() && at + 1 != hits.end()) pick = *(at + 1);
            }
            select_hit(pick);
        }
        reset_pointer();
    } else if (current == interaction::move) {
        reset_pointer();
    }
    end_interaction(true);
    send(message_zones_changed);
    setDirty(true);
    if (CFrame* frame = getFrame()) frame->setFocusView(this);
    update_hover_pointer(where, buttons);
    return kMouseEventHandled;
}

Controls::CMouseEventResult zone_editor::onMouseExited(Controls::CPoint&, const int32_t& buttons) {
    using namespace platform::gui;
    if (pointer_changed && (buttons & (kLButton | kMButton | kRButton)) == 0) reset_pointer();
    return kMouseEventNotImplemented;
}

void zone_editor::looseFocus() {
    // The press's lists go; a drag cut short keeps what it did, as one undo step.
    if (current != interaction::none || undo_open) end_interaction(true);
}

void zone_editor::update_hover_pointer(const Controls::CPoint& where, int32_t buttons) {
    using namespace platform::gui;
    if (current != interaction::none) {
        hover_shift = (buttons & kShift) != 0;
        return;
    }
    if ((buttons & (kShift | kCommand | kAlt | kControl)) != 0 || !layer || layer->count_selected_zones() == 0) {
        if (pointer_changed) reset_pointer();
        return;
    }
    layer->copy_zones_to(hover_zones);
    const edge_hits e = edge_test(hover_zones, where.x - size_.left, where.y - size_.top);
    hover_zones.clear();
    const bool key_edge = (e.left || e.right) && !(e.left && e.right && !e.top && !e.bottom);
    const bool velocity_edge = e.top || e.bottom;
    if (!key_edge && !velocity_edge) {
        if (pointer_changed) reset_pointer();
        return;
    }
    CFrame* frame = getFrame();
    if (!frame) return;
    frame->setCursor(key_edge && velocity_edge ? kCursorSizeAll : key_edge ? kCursorHSize : kCursorVSize);
    pointer_changed = true;
}

// ---- auto-scroll ------------------------------------------------------------------------------------------

void zone_editor::set_auto_scroll(int64_t x, int64_t y) {
    const int64_t w = size_.width();
    const int64_t h = size_.height();
    if (x < 0) {
        key_axis.interval = int32_t(std::clamp<int64_t>(x + 200, 30, 199));
        key_axis.direction = 1;
    } else if (x > w) {
        key_axis.interval = int32_t(std::clamp<int64_t>(w + 200 - x, 30, 199));
        key_axis.direction = -1;
    } else {
        key_axis.interval = 200;
        key_axis.direction = 0;
    }
    if (y < 0) {
        velocity_axis.interval = int32_t(std::clamp<int64_t>(y + 200, 20, 199));
        velocity_axis.direction = 1;
    } else if (y > h) {
        velocity_axis.interval = int32_t(std::clamp<int64_t>(h + 200 - y, 20, 199));
        velocity_axis.direction = -1;
    } else {
        velocity_axis.interval = 200;
        velocity_axis.direction = 0;
    }
}

void zone_editor::run_auto_scroll() {
    if (!drag_active || !layer) return;
    platform::gui::CFrame* frame = getFrame();
    const int32_t now = frame ? frame->getTicks() : platform::gui::current_ticks();
    bool scrolled = false;
    const auto step_axis = [&](scroll_axis& axis) -> int32_t {
        if (now - axis.next <= 0) return 0;
        const int32_t steps = (now - axis.next) / axis.interval + 1;
        axis.next += steps * axis.interval;
        return axis.direction == 0 ? 0 : steps;
    };
    if (const int32_t steps = step_axis(key_axis); steps != 0) {
        set_key_offset(key_axis.direction > 0 ? std::max(key_scroll - steps, 0) : std::min(key_scroll + steps, max_key_scroll));
        scroll_happened = scrolled = true;
        setDirty(true);
        send(message_key_offset);
    }
    if (const int32_t steps = step_axis(velocity_axis); steps != 0) {
        set_velocity_offset(velocity_axis.direction > 0 ? std::max(velocity_scroll - steps, 0)
                                                        : std::min(velocity_scroll + steps, max_velocity_scroll));
        scroll_happened = scrolled = true;
        setDirty(true);
        send(message_velocity_offset);
    }
    // The zones follow the scrolled map while the mouse rests outside the view.
    if (scrolled && current != interaction::none) {
        scroll_happened = false;
        drag_step(last_x, last_y, move_buttons);
    }
}

void zone_editor::update(Controls::CDrawContext* context) {
    CVSTControl::update(context);
    run_auto_scroll();
    if (drop_edge_step) drop_edge_step();
}

} // namespace VST::quendel
