// The zone map's drawing, in the order the map is read (ground and lines, keyswitch keys, zones,
// labels, the box, held notes). Where it gives the same pixels, the ground, lines and zones go
// into a narrow picture kept sideways (two columns per key) that is widened straight into the
// context; otherwise everything is drawn into one offscreen of the view's size, copied in one
// piece.
#include "editor/mapping/zone_editor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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

constexpr int32_t zone_map_label_row = 11;  // label height 9 and 2 of spacing
constexpr int32_t zone_map_label_span = 33;
constexpr uint16_t zone_map_several = 0xFFFF;  // a pixel's fade rows have more than one alpha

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

// A crossfade's row alphas: its shape times the fill's alpha, rising (the rows above a zone) or
// falling (below it). Zones of one fade share them, so the last few are kept.
const std::vector<uint8_t>& zone_map_fade_alphas(int64_t rows, double s, int32_t alpha, bool falling) {
    struct kept {
        int64_t rows = -1;
        double s = 0;
        int32_t alpha = 0;
        bool falling = false;
        std::vector<uint8_t> alphas;
    };
    thread_local std::array<kept, 4> cache;
    thread_local std::size_t next = 0;
    for (const kept& k : cache)
        if (k.rows == rows && k.s == s && k.alpha == alpha && k.falling == falling) return k.alphas;
    kept& k = cache[next];
    next = (next + 1) % cache.size();
    k.rows = rows;
    k.s = s;
    k.alpha = alpha;
    k.falling = falling;
    k.alphas.resize(std::size_t(std::max<int64_t>(rows, 0)));
    for (int64_t i = 0; i < rows; ++i) {
        const int32_t shaped = int32_t(zone_map_shape(double(i) / double(rows), s) * alpha);
        k.alphas[std::size_t(i)] = uint8_t(std::clamp(falling ? alpha - shaped : shaped, 0, 255));
    }
    return k.alphas;
}

} // namespace

// ---- drawing ---------------------------------------------------------------------------------------------

bool zone_editor::isDirty() const { return CVSTControl::isDirty() || (layer && layer->zone_view_redraw_requested()); }

namespace {

// The map's overlays drawn straight into the context at the map's place: the offset moved to
// its corner, the clip held to its rectangle, and the context's colours and font as they were
// afterwards.
class map_place {
public:
    map_place(CDrawContext* c, const CRect& place) : c_(c), offset_(c, CPoint(place.left, place.top)) {
        c_->getClipRect(clip_);
        const CPoint at = c_->getOffset();
        CRect mine(at.x, at.y, at.x + place.width(), at.y + place.height());
        mine.bound(clip_);
        c_->setClipRect(CRect(mine.left - at.x, mine.top - at.y, mine.right - at.x, mine.bottom - at.y));
        fill_ = c_->getFillColor();
        frame_ = c_->getFrameColor();
        font_colour_ = c_->getFontColor();
        font_ = c_->getFontName();
        font_size_ = c_->getFontSize();
        font_style_ = c_->getFontStyle();
    }
    ~map_place() {
        const CPoint at = c_->getOffset();
        c_->setClipRect(CRect(clip_.left - at.x, clip_.top - at.y, clip_.right - at.x, clip_.bottom - at.y));
        c_->setFillColor(fill_);
        c_->setFrameColor(frame_);
        c_->setFontColor(font_colour_);
        if (font_ != c_->getFontName() || font_size_ != c_->getFontSize() || font_style_ != c_->getFontStyle())
            c_->setFont(font_, font_size_, font_style_);
    }
    map_place(const map_place&) = delete;
    map_place& operator=(const map_place&) = delete;

private:
    CDrawContext* c_;
    platform::gui::offset_scope offset_;
    CRect clip_;
    CColor fill_, frame_, font_colour_;
    std::string font_;
    CCoord font_size_ = 0;
    int32_t font_style_ = 0;
};

} // namespace

void zone_editor::draw(Controls::CDrawContext* context) {
    const CCoord w = size_.width();
    const CCoord h = size_.height();
    const bool narrow_now = narrow_allowed && narrow_possible();
    // Widened straight into the context where its clip is one rectangle, else through the
    // offscreen.
    const bool straight = narrow_now && context->plain_clip();
    platform::gui::COffscreenContext* o = straight ? nullptr : offscreen.get(w, h);
    if (!straight && !o) {
        setDirty(false);
        return;
    }
    // Taken before the list is copied: a note during this drawing asks again for the next one.
    if (layer) {
        layer->take_zone_view_redraw();
        layer->copy_zones_to(drawn);
    }
    drew_narrow_ = narrow_now;
    if (narrow_now) {
        drawing_narrow = true;
        draw_picture(o ? o : context);
        drawing_narrow = false;
        platform::gui::draw_sideways(o ? o : context, o ? CRect(0, 0, w, h) : size_, sideways.data(), h, narrow_width,
                                     wide_columns.data());
    } else {
        draw_picture(o);
    }
    if (o) {
        draw_overlays(o);
        o->copyFrom(context, size_);
    } else {
        map_place place(context, size_);
        draw_overlays(context);
    }
    drawn.clear();
    setDirty(false);
}

void zone_editor::draw_picture(CDrawContext* c) {
    const CRect all(0, 0, drawing_narrow ? narrow_width : size_.width(), size_.height());
    paint(c, look.background, &all, 1);
    draw_background(c);
    if (!drawing_narrow) draw_keyswitch_keys(c);
    draw_zones(c);
}

void zone_editor::draw_overlays(CDrawContext* c) {
    draw_octave_labels(c);
    draw_interaction_box(c);
    draw_held_notes(c);
}

void zone_editor::draw_background(CDrawContext* c) {
    const CCoord w = size_.width();
    const CCoord h = size_.height();
    // Over an opaque ground (which the narrow picture needs) these fills change nothing.
    if (layer && !drawing_narrow) {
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
        const CRect line(0, top, drawing_narrow ? narrow_width : w, top + 1);
        paint(c, row % 32 == 0 ? look.line_32 : look.line_16, &line, 1);
    }
    for (int32_t k = 0; k <= 128; ++k) {
        const CCoord x = CCoord(k - key_scroll) * key_width;
        if (x < 0 || x >= w) continue;
        const CRect line(column_x(k, 0), 0, column_x(k, 1), h);
        paint(c, k % 12 == 0 ? look.line_32 : look.line_16, &line, 1);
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

CCoord zone_editor::column_x(int32_t key, int32_t inner) const {
    const CCoord k = CCoord(key) - CCoord(key_scroll);
    return drawing_narrow ? 2 * k + inner : k * key_width + inner;
}

bool zone_editor::keyswitch_keys_shown() const {
    platform::gui::CBitmap* pattern = look.keyswitch_pattern;
    if (!layer || !pattern || !pattern->isLoaded()) return false;
    for (const dsp::sampler::keygroup& s : layer->get_sections()) {
        if (!s.has_flag(dsp::sampler::keygroup::flag_keyswitch_on) || s.keyswitch_key < 0 || s.keyswitch_key > 127)
            continue;
        const CCoord left = CCoord(s.keyswitch_key - key_scroll) * key_width + 1;
        const CCoord right = CCoord(s.keyswitch_key + 1 - key_scroll) * key_width;
        if (right > 0 && left < size_.width()) return true;
    }
    return false;
}

bool zone_editor::narrow_possible() {
    const CCoord w = size_.width();
    const CCoord h = size_.height();
    // Frames blend as one fill per run of a colour, which the sideways picture does only for
    // opaque colours; the map's own frame colours are.
    if (key_width < 3 || look.background.alpha != 255 || look.midi_frame.alpha != 255 ||
        look.midi_frame_selected.alpha != 255 || w <= 0 || h <= 0 || w > 16384 || h > 16384 || keyswitch_keys_shown())
        return false;
    // Column 2k is the border of the k-th key in view, 2k + 1 the rest of its column.
    const CCoord keys_in_view = (w + key_width - 1) / key_width;
    narrow_width = 0;
    wide_columns.resize(std::size_t(w));
    for (CCoord k = 0; k < keys_in_view; ++k) {
        const CCoord left = k * key_width;
        narrow_width += left + 1 < w ? 2 : 1;
        for (CCoord x = left; x < std::min(left + key_width, w); ++x)
            wide_columns[std::size_t(x)] = 2 * k + (x == left ? 0 : 1);
    }
    sideways.resize(std::size_t(narrow_width) * std::size_t(h));
    return true;
}

void zone_editor::paint(CDrawContext* c, const CColor& colour, const CRect* rects, std::size_t count, bool joined) {
    if (!drawing_narrow) {
        c->setFillColor(colour);
        if (count == 1) c->fillRect(rects[0]);
        else if (joined) c->fillRects(rects, count);
        else c->fillEachRect(rects, count);
        return;
    }
    // Opaque, a joined fill sets each pixel as one fill each would; translucent ones are not
    // joined here (see narrow_possible).
    (void)joined;
    if (colour.alpha == 0) return;
    const CCoord h = size_.height();
    const uint32_t pixel = platform::gui::fill_pixel(colour);
    for (std::size_t i = 0; i < count; ++i) {
        const CRect r = intersection(rects[i], CRect(0, 0, narrow_width, h));
        if (r.isEmpty()) continue;
        const std::size_t run = std::size_t(r.height());
        if (run == 1 && colour.alpha != 255) {
            // A row across columns: one strided run.
            platform::gui::blend_pixels(sideways.data() + std::size_t(r.left) * std::size_t(h) + std::size_t(r.top),
                                        std::size_t(r.width()), pixel, ptrdiff_t(h));
            continue;
        }
        for (CCoord x = r.left; x < r.right; ++x) {
            uint32_t* p = sideways.data() + std::size_t(x) * std::size_t(h) + std::size_t(r.top);
            if (colour.alpha == 255) std::fill_n(p, run, pixel);
            else platform::gui::blend_pixels(p, run, pixel);
        }
    }
}

void zone_editor::draw_zones(CDrawContext* c) {
    for (const zone_ptr& z : drawn)
        if (!z->is_selected()) draw_zone_fill(c, *z);
    flush_fade_rows(c);
    for (const zone_ptr& z : drawn)
        if (z->is_selected()) draw_zone_fill(c, *z);
    flush_fade_rows(c);
    for (const zone_ptr& z : drawn)
        if (!z->is_selected()) draw_zone_frame(c, *z);
    flush_frames(c);
    for (const zone_ptr& z : drawn)
        if (z->is_selected()) draw_zone_frame(c, *z);
    flush_frames(c);
}

void zone_editor::draw_zone_fill(CDrawContext* c, const zone& z) {
    if (!layer) return;
    // Out of view across, a zone draws nothing: that is settled before the costlier questions.
    const CRect r = zone_rect(z);
    if (r.right <= 0 || r.left >= size_.width()) return;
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
    const CCoord h = size_.height();
    const CCoord top = std::max<CCoord>(0, r.top);
    const CCoord left = column_x(z.get_key_low(), 0);
    const CCoord right = column_x(z.get_key_high() + 1, 0);
    // A body scrolled above the view may still have its low fade in it.
    if (top < r.bottom) add_zone_fill(c, colour, CRect(left + 1, top, right, r.bottom), z);
    const int32_t alpha = colour.alpha;
    // A fade's rows from y = first + from to first + to - 1 (inside the view), row i with alphas[i]:
    // one strip drawing narrow, else one row each.
    const auto add_fade = [&](CCoord first, int64_t from, int64_t to, const std::vector<uint8_t>& alphas) {
        if (drawing_narrow) {
            if (from < to)
                add_fade_strip(c, colour, left, right + 1, first + from, alphas.data() + from, to - from);
            return;
        }
        for (int64_t i = from; i < to; ++i) {
            const CCoord y = first + i;
            add_fade_row(c, zone_map_with_alpha(colour, alphas[std::size_t(i)]),
                         CRect(left, y, right + 1, y + 1));
        }
    };
    if (const int32_t f = z.get_fade_high(); f != 0) {
        const int64_t rows = int64_t(f) * row_height + 1;
        const CCoord first = CCoord(127 - z.get_velocity_high() - f - velocity_scroll) * row_height;
        const std::vector<uint8_t>& alphas = zone_map_fade_alphas(rows, z.fade_high_curve().get() * -0.01, alpha, false);
        // The rows above the zone.
        add_fade(first, std::max<int64_t>(0, -first), std::min<int64_t>(rows, std::min(r.top, h) - first),
                 alphas);
    }
    if (const int32_t g = z.get_fade_low(); g != 0) {
        const int64_t rows = int64_t(g) * row_height;
        const std::vector<uint8_t>& alphas = zone_map_fade_alphas(rows, z.fade_low_curve().get() * 0.01, alpha, true);
        add_fade(r.bottom, std::max<int64_t>(0, -r.bottom), std::min<int64_t>(rows, h - r.bottom), alphas);
    }
}

namespace {

bool zone_map_same_rgb(const CColor& a, const CColor& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

} // namespace

void zone_editor::add_fade_row(CDrawContext* c, const CColor& colour, const CRect& row) {
    if (colour.alpha == 0) return;
    if (fills_pending() && !zone_map_same_rgb(fade_colour, colour)) flush_fade_rows(c);
    fade_colour = colour;
    fade_rows.push_back({int32_t(row.left), int32_t(row.right), int32_t(row.top), colour.alpha});
}

void zone_editor::add_fade_strip(CDrawContext* c, const CColor& colour, CCoord left, CCoord right, CCoord top,
                                 const uint8_t* alphas, int64_t count) {
    left = std::max<CCoord>(left, 0);
    right = std::min(right, narrow_width);
    if (left >= right || count <= 0 || top < 0 || top + count > size_.height()) return;
    if (fills_pending() && !zone_map_same_rgb(fade_colour, colour)) flush_fade_rows(c);
    fade_colour = colour;
    fade_strips.push_back({int32_t(left), int32_t(right), int32_t(top), int32_t(count), strip_alphas.size()});
    strip_alphas.insert(strip_alphas.end(), alphas, alphas + count);
}

void zone_editor::add_zone_fill(CDrawContext* c, const CColor& colour, const CRect& rect, const zone& z) {
    if (fills_pending() && !zone_map_same_rgb(fade_colour, colour)) flush_fade_rows(c);
    fade_colour = colour;
    const int32_t k0 = std::clamp(z.get_key_low(), 0, 127), k1 = std::clamp(z.get_key_high(), 0, 127);
    const int32_t v0 = std::clamp(z.get_velocity_low(), 0, 127), v1 = std::clamp(z.get_velocity_high(), 0, 127);
    // The zone's velocities in each of a key's two words.
    const auto span = [&](int32_t word) -> uint64_t {
        const int32_t from = std::max(v0, word * 64), to = std::min(v1, word * 64 + 63);
        return from > to ? 0 : (~uint64_t(0) >> (63 - (to - from))) << (from - word * 64);
    };
    const uint64_t low = span(0), high = span(1);
    const auto free_in = [&](const fill_layer& l) {
        for (int32_t k = k0; k <= k1; ++k)
            if ((l.cells[std::size_t(2 * k)] & low) != 0 || (l.cells[std::size_t(2 * k + 1)] & high) != 0) return false;
        return true;
    };
    std::size_t layer = 0;
    while (layer < fill_layers_used && !free_in(fill_layers[layer])) ++layer;
    if (layer == fill_layers_used) {
        if (fill_layers.size() <= layer) fill_layers.emplace_back();
        fill_layers[layer].cells.fill(0);
        fill_layers[layer].fills.clear();
        ++fill_layers_used;
    }
    fill_layer& l = fill_layers[layer];
    for (int32_t k = k0; k <= k1; ++k) {
        l.cells[std::size_t(2 * k)] |= low;
        l.cells[std::size_t(2 * k + 1)] |= high;
    }
    l.fills.push_back({colour.alpha, rect});
}

void zone_editor::flush_fade_rows(CDrawContext* c) {
    // The zones' fills, one call per layer and run of an alpha; a layer's zones never share a
    // cell, so each fill covers its own pixels and their order does not matter.
    for (std::size_t layer = 0; layer < fill_layers_used; ++layer) {
        std::vector<fade_row>& fills = fill_layers[layer].fills;
        std::size_t first = 0;
        while (first < fills.size()) {
            std::size_t end = first;
            frame_edges.clear();
            while (end < fills.size() && fills[end].alpha == fills[first].alpha) frame_edges.push_back(fills[end++].rect);
            paint(c, zone_map_with_alpha(fade_colour, fills[first].alpha), frame_edges.data(), frame_edges.size());
            first = end;
        }
        fills.clear();
    }
    fill_layers_used = 0;
    frame_edges.clear();
    if (!fade_strips.empty()) blend_fade_strips();
    if (fade_rows.empty()) return;
    // At full width every row blended once, the lower alphas first; rows of one alpha and colour
    // blend the same in any order, overlapping or not.
    std::array<uint32_t, 257> start{};
    for (const fade_run& f : fade_rows) ++start[std::size_t(f.alpha) + 1];
    for (std::size_t a = 1; a < start.size(); ++a) start[a] += start[a - 1];
    fade_sorted.resize(fade_rows.size());
    std::array<uint32_t, 256> next{};
    std::copy(start.begin(), start.begin() + 256, next.begin());
    for (std::size_t i = 0; i < fade_rows.size(); ++i) fade_sorted[next[fade_rows[i].alpha]++] = uint32_t(i);
    for (std::size_t a = 0; a < 256; ++a) {
        const uint32_t from = start[a], to = start[a + 1];
        if (from == to) continue;
        frame_edges.clear();
        for (uint32_t i = from; i < to; ++i) {
            const fade_run& f = fade_rows[fade_sorted[i]];
            frame_edges.push_back(CRect(f.left, f.y, f.right, f.y + 1));
        }
        paint(c, zone_map_with_alpha(fade_colour, int32_t(a)), frame_edges.data(), frame_edges.size());
    }
    frame_edges.clear();
    fade_rows.clear();
}

void zone_editor::blend_fade_strips() {
    // Rows of one alpha blend alike in any order, so a pixel whose rows all have one alpha takes
    // them in the strips' order; only a pixel under rows of several alphas needs the order of
    // alpha, lowest first, and its blends wait for that.
    const std::size_t h = std::size_t(size_.height());
    if (fade_marks.size() != sideways.size()) fade_marks.assign(sideways.size(), 0);
    for (const fade_strip& s : fade_strips) {
        const uint8_t* const alphas = strip_alphas.data() + s.alphas;
        const int32_t count = s.count;
        for (int32_t x = s.left; x < s.right; ++x) {
            uint16_t* const mark = fade_marks.data() + std::size_t(x) * h + std::size_t(s.top);
            for (int32_t i = 0; i < count; ++i) {
                const uint16_t was = mark[i], mine = uint16_t(alphas[i] + 1);
                const uint16_t now = was == 0 ? mine : was == mine ? was : zone_map_several;
                mark[i] = alphas[i] == 0 ? was : now;
            }
        }
    }
    std::array<uint32_t, 256> pixels;
    std::array<bool, 256> known{};
    const auto source_of = [&](uint8_t a) {
        if (!known[a]) {
            pixels[a] = a == 0 ? 0 : platform::gui::fill_pixel(zone_map_with_alpha(fade_colour, a));
            known[a] = true;
        }
        return pixels[a];
    };
    late_blends.clear();
    for (const fade_strip& s : fade_strips) {
        const uint8_t* const alphas = strip_alphas.data() + s.alphas;
        const std::size_t count = std::size_t(s.count);
        strip_sources.resize(count);
        for (std::size_t i = 0; i < count; ++i) strip_sources[i] = source_of(alphas[i]);
        for (int32_t x = s.left; x < s.right; ++x) {
            const std::size_t at = std::size_t(x) * h + std::size_t(s.top);
            uint16_t* const mark = fade_marks.data() + at;
            bool waits = false;
            for (std::size_t i = 0; i < count; ++i) waits |= mark[i] == zone_map_several;
            if (!waits) {
                platform::gui::blend_each_pixel(sideways.data() + at, strip_sources.data(), count);
                std::fill_n(mark, count, uint16_t(0));
                continue;
            }
            // A zero source leaves a waiting pixel for its turn; its mark stays for the strips
            // still to come.
            column_sources.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                const bool late = mark[i] == zone_map_several && alphas[i] != 0;
                column_sources[i] = late ? 0 : strip_sources[i];
                if (late) late_blends.push_back({uint32_t(at + i), alphas[i]});
                else if (mark[i] != zone_map_several) mark[i] = 0;
            }
            platform::gui::blend_each_pixel(sideways.data() + at, column_sources.data(), count);
        }
    }
    fade_strips.clear();
    strip_alphas.clear();
    if (late_blends.empty()) return;
    std::sort(late_blends.begin(), late_blends.end(),
              [](const late_blend& a, const late_blend& b) { return a.alpha < b.alpha; });
    for (const late_blend& b : late_blends) {
        platform::gui::blend_pixels(sideways.data() + b.at, 1, source_of(b.alpha));
        fade_marks[b.at] = 0;
    }
}

void zone_editor::add_frame(CDrawContext* c, const CColor& colour, const CRect& r) {
    if (!frame_edges.empty() && frame_run_colour != colour) flush_frames(c);
    frame_run_colour = colour;
    // The ring just inside the rectangle, as the toolkit frames it.
    frame_edges.push_back(CRect(r.left, r.top, r.right, r.top + 1));
    frame_edges.push_back(CRect(r.left, r.bottom - 1, r.right, r.bottom));
    frame_edges.push_back(CRect(r.left, r.top + 1, r.left + 1, r.bottom - 1));
    frame_edges.push_back(CRect(r.right - 1, r.top + 1, r.right, r.bottom - 1));
}

void zone_editor::flush_frames(CDrawContext* c) {
    if (frame_edges.empty()) return;
    paint(c, frame_run_colour, frame_edges.data(), frame_edges.size(), true);
    frame_edges.clear();
}

void zone_editor::draw_zone_frame(CDrawContext* c, const zone& z) {
    if (!layer || !shown(z)) return;
    if (z.is_midi_file() && (layer->get_second_flags() & hide_midi_zones) != 0) return;
    const CRect r = zone_rect(z);
    if (r.right < 0 || r.left > size_.width()) return;
    const CColor colour = z.is_midi_file() ? (z.is_selected() ? look.midi_frame_selected : look.midi_frame)
                                           : (z.is_selected() ? frame_selected_colour : frame_colour);
    add_frame(c, colour,
              CRect(column_x(z.get_key_low(), 0), r.top, column_x(z.get_key_high() + 1, 0) + 1, r.bottom + 1));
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

} // namespace VST::quendel
