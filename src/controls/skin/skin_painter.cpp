#include "controls/skin/skin_painter.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <fstream>

#include "base/files/replacement_file.h"
#include "controls/skin/engine_keyboard_layout.h"
#include "controls/skin/octave_keyboard_layout.h"
#include "gui/draw_context.h"
#include "gui/fonts.h"

namespace quendel::skin {

namespace {

using platform::gui::COffscreenContext;
using platform::gui::CPoint;

CColor shifted(const CColor& c, int delta) {
    const auto channel = [&](uint8_t v) { return uint8_t(std::clamp(int(v) + delta, 0, 255)); };
    return CColor{channel(c.red), channel(c.green), channel(c.blue), 255};
}

CColor scaled(const CColor& c, int percent) {
    const auto channel = [&](uint8_t v) { return uint8_t(int(v) * percent / 100); };
    return CColor{channel(c.red), channel(c.green), channel(c.blue), 255};
}

void fill(COffscreenContext& o, const CRect& r, const CColor& c) {
    o.setFillColor(c);
    o.fillRect(r);
}

// One-pixel lines as fills, so that they cover exactly the edge pixels of the rectangle.
void outline(COffscreenContext& o, const CRect& r, const CColor& c) {
    fill(o, {r.left, r.top, r.right, r.top + 1}, c);
    fill(o, {r.left, r.bottom - 1, r.right, r.bottom}, c);
    fill(o, {r.left, r.top, r.left + 1, r.bottom}, c);
    fill(o, {r.right - 1, r.top, r.right, r.bottom}, c);
}

void bevel(COffscreenContext& o, const CRect& r, CCoord width, const CColor& light, const CColor& dark) {
    for (CCoord i = 0; i < width; ++i) {
        const CRect e(r.left + i, r.top + i, r.right - i, r.bottom - i);
        fill(o, {e.left, e.top, e.right, e.top + 1}, light);
        fill(o, {e.left, e.top, e.left + 1, e.bottom}, light);
        fill(o, {e.left, e.bottom - 1, e.right, e.bottom}, dark);
        fill(o, {e.right - 1, e.top, e.right, e.bottom}, dark);
    }
}

void label(COffscreenContext& o, const std::string& text, const CRect& r, const CColor& colour, CCoord size) {
    if (text.empty()) return;
    o.setFont(platform::gui::bundle_font_name, size);
    o.setFontColor(colour);
    o.drawString(text, r, false, platform::gui::kCenterText);
}

void paint_panel(COffscreenContext& o, const region& r) {
    fill(o, r.rect, r.fill);
    if (r.bevel > 0) bevel(o, r.rect, r.bevel, r.light.value_or(shifted(r.fill, 40)), r.dark.value_or(shifted(r.fill, -40)));
    if (r.frame) outline(o, r.rect, *r.frame);
    label(o, r.label, r.rect, r.text, r.font);
}

// Each frame: a bar as long as its share of the strip, the index in binary on its last row
// (one pixel a bit, so frames always differ) and the index as text where there is room.
void paint_strip(COffscreenContext& o, const region& r) {
    for (int32_t i = 0; i < r.frames; ++i) {
        const CRect f = r.frame_rect(i);
        fill(o, f, r.fill);
        if (r.frame) outline(o, f, *r.frame);
        if (f.height() >= 4) {
            const CCoord length = std::max<CCoord>(1, (f.width() - 2) * (i + 1) / r.frames);
            fill(o, {f.left + 1, f.bottom - 3, f.left + 1 + length, f.bottom - 1}, r.mark);
        }
        for (int bit = 0; (uint32_t(i) >> bit) != 0; ++bit)
            if ((uint32_t(i) >> bit) & 1u) fill(o, {f.left + bit, f.bottom - 1, f.left + bit + 1, f.bottom}, r.mark);
        if (f.height() >= 12) label(o, std::to_string(i), {f.left, f.top, f.right, f.bottom - 3}, r.text, 8);
    }
}

void paint_knob(COffscreenContext& o, const region& r) {
    const CCoord radius = r.knob_radius();
    for (int32_t i = 0; i < r.frames; ++i) {
        fill(o, r.frame_rect(i), r.fill);
        const CPoint c = r.knob_centre(i);
        o.setFillColor(r.face);
        o.drawEllipse({c.x - radius, c.y - radius, c.x + radius + 1, c.y + radius + 1}, platform::gui::kDrawFilled);
        const CPoint tip = r.knob_tip(i);
        o.setFrameColor(r.pointer);
        o.drawLine(c, tip);
        fill(o, {tip.x - 1, tip.y - 1, tip.x + 2, tip.y + 2}, r.pointer);
    }
}

// The colour `percent` of the way from `from` to `to`.
CColor mixed(const CColor& from, const CColor& to, int percent) {
    const auto channel = [&](uint8_t a, uint8_t b) { return uint8_t(int(a) + (int(b) - int(a)) * percent / 100); };
    return CColor{channel(from.red, to.red), channel(from.green, to.green), channel(from.blue, to.blue), 255};
}

// State 0 raised, the others pressed in; the disabled frame flat, its outline and label faded
// towards its shade so that it reads as unavailable at a glance. Each frame carries its own
// state's label where the catalogue gives one per state.
void paint_buttons(COffscreenContext& o, const region& r) {
    for (int32_t i = 0; i < r.frames; ++i) {
        const CRect f = r.frame_rect(i);
        const CColor& shade = r.shades[size_t(i)];
        const bool disabled = i == r.disabled;
        fill(o, f, shade);
        if (f.width() >= 3 && f.height() >= 3 && !disabled) {
            const CColor light = shifted(shade, 40), dark = shifted(shade, -40);
            bevel(o, f, 1, i == 0 ? light : dark, i == 0 ? dark : light);
        }
        if (r.frame) outline(o, f, disabled ? mixed(shade, *r.frame, 40) : *r.frame);
        label(o, r.frame_label(i), f, disabled ? mixed(shade, r.text, 35) : r.text, r.font);
    }
}

// Unlit, lit and the two difference images, lit_offset rows apart; segments along the long side.
void paint_meter(COffscreenContext& o, const region& r) {
    const CColor colours[] = {r.unlit, r.lit, r.diff, scaled(r.diff, 70)};
    for (int32_t k = 0; k < r.images; ++k) {
        const CRect image = CRect(r.rect).offset(0, r.lit_offset * k);
        fill(o, image, r.fill);
        const bool horizontal = image.width() >= image.height();
        const CCoord length = horizontal ? image.width() : image.height();
        const CCoord gap = r.segment > 1 ? 1 : 0;
        for (CCoord s = 0; s < length; s += r.segment) {
            const CCoord end = std::min(length, s + r.segment - gap);
            const CRect cell = horizontal ? CRect(image.left + s, image.top, image.left + end, image.bottom)
                                          : CRect(image.left, image.bottom - end, image.right, image.bottom - s);
            fill(o, cell, colours[k]);
        }
    }
}

// Each zoom's octave at its origin and the marker parts of every key at the marker rows, key by
// key between the layout's bounds: black upper parts in black, white keys in white, marker parts
// in the marker colour, and each key's first column a separation line, so that a key copied
// from its bounds (the marker over the root key) brings its left edge along.
void paint_keyboard(COffscreenContext& o, const region& r) {
    namespace kb = octave_keyboard;
    fill(o, r.rect, r.fill);
    const auto key_part = [&](CCoord from, CCoord to, CCoord top, CCoord height, const CColor& c) {
        if (to <= from) return;
        fill(o, {from, top, to, top + height}, c);
        fill(o, {from, top, from + 1, top + height}, r.separation);
    };
    for (int32_t z = 0; z < kb::zoom_count; ++z) {
        const CCoord top = kb::octave_origin[z].y;
        for (int32_t k = 0; k < 12; ++k) {
            const CCoord u0 = kb::upper_bounds[z][k], u1 = kb::upper_bounds[z][k + 1];
            const bool black = kb::is_black(k);
            key_part(u0, u1, top, kb::upper_height, black ? r.black_key : r.white_key);
            key_part(u0, u1, kb::upper_marker_row[z], kb::upper_height, r.marker);
            if (black) continue;
            const CCoord l0 = kb::lower_bounds[z][k], l1 = kb::lower_bounds[z][k + 1];
            key_part(l0, l1, top + kb::upper_height, kb::lower_height, r.white_key);
            key_part(l0, l1, kb::lower_marker_row[z], kb::lower_height, r.marker);
        }
    }
}

// The lower keyboard's key image: per state column, the octave, the last key's own upper part
// and the marked picture of key 36, at rest and (darker) held; each part's first column a
// separation line.
void paint_keys(COffscreenContext& o, const region& r) {
    namespace ek = engine_keyboard;
    fill(o, r.rect, r.fill);
    const CColor whites[] = {r.white_key, r.zone_key, r.midi_key, r.switch_key, r.marker, r.current_key};
    for (size_t c = 0; c < std::size(ek::columns); ++c) {
        for (int held = 0; held < 2; ++held) {
            const CCoord x0 = r.rect.left + ek::columns[c], top = r.rect.top + held * ek::key_height;
            const CColor white = held ? scaled(whites[c], 78) : whites[c];
            const CColor black = c == 0 ? (held ? shifted(r.black_key, 40) : r.black_key) : scaled(white, 35);
            const auto part = [&](CCoord from, CCoord width, bool upper, const CColor& colour) {
                const CCoord y = upper ? top : top + ek::black_key_height;
                const CCoord h = upper ? ek::black_key_height : ek::key_height - ek::black_key_height;
                fill(o, {x0 + from, y, x0 + from + width, y + h}, colour);
                fill(o, {x0 + from, y, x0 + from + 1, y + h}, r.separation);
            };
            CCoord g = 0, e = 0;
            for (int32_t k = 0; k < 12; ++k) {
                const bool is_black = ek::is_black(k);
                part(g, ek::key_table[k], true, is_black ? black : white);
                if (!is_black) {
                    part(e, ek::white_key_width, false, white);
                    e += ek::white_key_width;
                }
                g += ek::key_table[k];
            }
            // The last key, a G with nothing above it, and key 36 with its mark.
            part(ek::last_key_image_x, ek::last_key_upper_width, true, white);
            part(ek::octave_width, ek::white_key_width, false, white);
            part(ek::key_36_image_x, ek::key_table[0], true, white);
            part(ek::key_36_image_x, ek::white_key_width, false, white);
            const CCoord mark_y = top + ek::key_height - 8;
            fill(o, {x0 + ek::key_36_image_x + 6, mark_y, x0 + ek::key_36_image_x + 10, mark_y + 4}, r.separation);
        }
    }
}

void paint_region(COffscreenContext& o, const region& r) {
    switch (r.kind) {
    case region_kind::panel: paint_panel(o, r); break;
    case region_kind::strip: paint_strip(o, r); break;
    case region_kind::knob: paint_knob(o, r); break;
    case region_kind::buttons: paint_buttons(o, r); break;
    case region_kind::meter: paint_meter(o, r); break;
    case region_kind::swatch:
    case region_kind::key: fill(o, r.rect, r.colour); break;
    case region_kind::alpha: break;  // applied to the finished pixels
    case region_kind::keyboard: paint_keyboard(o, r); break;
    case region_kind::keys: paint_keys(o, r); break;
    }
}

bool inside(const CRect& r, CCoord x, CCoord y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void check_key(const bitmap_entry& bitmap, const picture& p, const std::string& file_name) {
    const std::optional<CColor> key = bitmap.key_colour();
    if (!key) return;
    std::vector<const region*> keys;
    for (const region& r : bitmap.regions)
        if (r.kind == region_kind::key) keys.push_back(&r);
    for (CCoord y = 0; y < p.height; ++y)
        for (CCoord x = 0; x < p.width; ++x) {
            if (!(p.at(x, y) == *key)) continue;
            if (std::any_of(keys.begin(), keys.end(), [&](const region* k) { return inside(k->rect, x, y); })) continue;
            throw catalogue_error(file_name, keys.front()->line,
                                  "the key colour of bitmap " + std::to_string(bitmap.number) + " shows outside its key areas, at (" +
                                      std::to_string(x) + ", " + std::to_string(y) + ")");
        }
}

} // namespace

picture paint_bitmap(const bitmap_entry& bitmap, const std::string& file_name) {
    COffscreenContext o(bitmap.width, bitmap.height, platform::gui::kBlackCColor);
    if (!o.hasPixels())
        throw catalogue_error(file_name, bitmap.size_line, "no pixel memory for bitmap " + std::to_string(bitmap.number));
    for (const region& r : bitmap.regions) paint_region(o, r);

    picture p;
    p.width = bitmap.width;
    p.height = bitmap.height;
    p.pixels.reserve(size_t(p.width) * size_t(p.height));
    for (CCoord y = 0; y < p.height; ++y)
        for (CCoord x = 0; x < p.width; ++x) p.pixels.push_back(o.getPixel(x, y));
    check_key(bitmap, p, file_name);
    for (const region& r : bitmap.regions) {
        if (r.kind != region_kind::alpha) continue;
        for (CCoord y = r.rect.top; y < r.rect.bottom; ++y)
            for (CCoord x = r.rect.left; x < r.rect.right; ++x) p.pixels[size_t(y) * size_t(p.width) + size_t(x)].alpha = r.alpha;
    }
    return p;
}

// Rows stored unfiltered: the skin's flat colours compress about as well without the filters,
// and the editor's first opening decodes its pictures without undoing one per row.
std::vector<uint8_t> encode_png(const picture& p) {
    // CColor is four bytes in the order red, green, blue, alpha: the rows are the pixels.
    static_assert(sizeof(CColor) == 4);
    if (p.width <= 0 || p.height <= 0 || p.pixels.size() != size_t(p.width) * size_t(p.height)) return {};
    png_structp png = png_create_write_struct(
        PNG_LIBPNG_VER_STRING, nullptr, [](png_structp s, png_const_charp) { png_longjmp(s, 1); },
        [](png_structp, png_const_charp) {});
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> bytes;
    std::vector<png_bytep> rows(size_t(p.height));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = reinterpret_cast<png_bytep>(const_cast<CColor*>(p.pixels.data() + y * size_t(p.width)));
    // Written between setjmp and a longjmp that may come back to it.
    volatile bool done = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(
            png, &bytes,
            [](png_structp s, png_bytep data, size_t n) {
                auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(s));
                out->insert(out->end(), data, data + n);
            },
            [](png_structp) {});
        png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        done = true;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!done) return {};
    return bytes;
}

std::string resource_file_name(int32_t bitmap) { return std::to_string(bitmap + bitmap_entry::resource_base) + ".png"; }

void write_skin(const catalogue& skin, const std::string& folder) {
    // Every picture is painted before the first is written: a bitmap that fails leaves the
    // folder as it was, not half of a new skin.
    std::vector<std::vector<uint8_t>> encoded;
    for (const bitmap_entry& bitmap : skin.bitmaps()) {
        encoded.push_back(encode_png(paint_bitmap(bitmap, skin.file_name())));
        if (encoded.back().empty()) throw err::exception("write_skin: cannot encode bitmap " + std::to_string(bitmap.number));
    }
    for (size_t i = 0; i < encoded.size(); ++i) {
        const std::string target = folder + "/" + resource_file_name(skin.bitmaps()[i].number);
        const std::vector<uint8_t>& bytes = encoded[i];
        files::replacement_file file(target);
        bool written = file.is_open();
        if (written) {
            std::ofstream out(file.get_path(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            out.close();
            written = bool(out) && file.replace_target();
        }
        if (!written) throw err::exception("write_skin: cannot write \"" + target + "\": " + std::strerror(errno));
    }
}

} // namespace quendel::skin
