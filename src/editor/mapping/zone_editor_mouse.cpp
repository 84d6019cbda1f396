// The zone map's mouse: press, drag and release (selecting, moving, copying, resizing and the
// rubber band), the hover pointers and the timed scroll while the mouse is outside.
#include "editor/mapping/zone_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/err/exception.h"
#include "engine/layer/layer_audio.h"
#include "engine/layer/locked_pointer_list.h"
#include "engine/project/zone_clipboard.h"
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

constexpr uint32_t zone_map_was_selected = 0x2;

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

// ---- the mouse --------------------------------------------------------------------------------------------

const zone* zone_editor::drag_copy(int32_t zone_id) const {
    const auto at = drag_index.find(zone_id);
    return at == drag_index.end() ? nullptr : at->second;
}

void zone_editor::take_drag_copies() {
    drag_index.clear();
    if (!clipboard || !layer) return;
    clipboard->set_drag_zones(*layer);
    // Looked up once per selected zone here, not once per zone and step.
    for (const zone_ptr& z : snapshot)
        if (z->is_selected())
            if (const zone* copy = clipboard->find_drag_zone(z->get_id())) drag_index.emplace(z->get_id(), copy);
}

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
    drag_index.clear();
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
        // A choice that put a name field into editing (a new section) keeps the focus there.
        if (frame && frame->getFocusView() == this) frame->setFocusView(nullptr);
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
        take_drag_copies();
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
    high_key_marks = {};
    low_key_marks = {};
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
    take_drag_copies();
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
        take_drag_copies();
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
