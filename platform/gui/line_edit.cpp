#include "gui/line_edit.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "gui/draw_context.h"
#include "gui/fonts.h"
#include "gui/text.h"
#include "ui/back_end.h"
#include "vst/vst_interface.h"

namespace platform::gui {

namespace {

constexpr CColor field_colour{255, 255, 255, 255};
constexpr CColor border_colour{140, 140, 140, 255};
constexpr CColor focus_colour{50, 100, 200, 255};
constexpr CColor text_colour{20, 20, 20, 255};
constexpr CColor selection_colour{170, 200, 240, 255};

// The width of the text's first bytes as the font draws them.
CCoord width_of(CDrawContext& measure, const std::string& text, std::size_t bytes) {
    return measure.getStringWidth(valid_utf8(std::string_view(text).substr(0, bytes)));
}

COffscreenContext& measuring();

// The width of the first bytes of the valid text, for each of the byte counts (ascending), as
// width_of measures them, from one layout of the text.
std::vector<CCoord> edges_at(const std::string& valid, const std::vector<std::size_t>& bytes) {
    COffscreenContext& measure = measuring();
    measure.getStringWidth("x");  // the field's font on the context
    cairo_scaled_font_t* font = cairo_get_scaled_font(measure.cairoContext());
    cairo_glyph_t* glyphs = nullptr;
    cairo_text_cluster_t* clusters = nullptr;
    int glyph_count = 0, cluster_count = 0;
    cairo_text_cluster_flags_t flags{};
    std::vector<CCoord> edges(bytes.size(), 0);
    if (valid.empty() ||
        cairo_scaled_font_text_to_glyphs(font, 0, 0, valid.data(), int(valid.size()), &glyphs, &glyph_count, &clusters,
                                         &cluster_count, &flags) != CAIRO_STATUS_SUCCESS) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            edges[i] = measure.getStringWidth(std::string_view(valid).substr(0, bytes[i]));
        return edges;
    }
    cairo_text_extents_t whole;
    cairo_scaled_font_glyph_extents(font, glyphs, glyph_count, &whole);
    // Clusters in text order: the pen position where each cluster's bytes begin.
    std::size_t byte = 0, k = 0;
    int glyph = 0;
    for (int c = 0; c <= cluster_count; ++c) {
        const double pen = glyph < glyph_count ? glyphs[glyph].x : whole.x_advance;
        while (k < bytes.size() && bytes[k] <= byte) edges[k++] = CCoord(std::llround(pen));
        if (c == cluster_count) break;
        byte += std::size_t(clusters[c].num_bytes);
        glyph += clusters[c].num_glyphs;
    }
    while (k < bytes.size()) edges[k++] = CCoord(std::llround(whole.x_advance));
    cairo_glyph_free(glyphs);
    cairo_text_cluster_free(clusters);
    return edges;
}

COffscreenContext& measuring() {
    static COffscreenContext* context = [] {
        auto* c = new COffscreenContext(1, 1);
        c->setFont(alias_font_family, line_edit::text_size);
        return c;
    }();
    return *context;
}

} // namespace

std::string utf8_of(int32_t c) {
    std::string out;
    if (c <= 0 || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
    return out;
}

void line_edit::set_text(std::string text) {
    text_ = std::move(text);
    caret_ = anchor_ = text_.size();
    scroll_ = 0;
}

void line_edit::select_all() {
    anchor_ = 0;
    caret_ = text_.size();
}

void line_edit::select(std::size_t from, std::size_t to) {
    anchor_ = std::min(from, text_.size());
    caret_ = std::min(to, text_.size());
}

std::size_t line_edit::next(std::size_t at) const {
    if (at >= text_.size()) return text_.size();
    const unsigned char c = static_cast<unsigned char>(text_[at]);
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // Only continuation bytes belong to the character.
    std::size_t end = at + 1;
    while (end < at + length && end < text_.size() && (static_cast<unsigned char>(text_[end]) >> 6) == 2) ++end;
    return end;
}

std::size_t line_edit::previous(std::size_t at) const {
    if (at == 0) return 0;
    std::size_t start = at - 1;
    // Back over at most three continuation bytes to the byte that starts them.
    for (int i = 0; i < 3 && start > 0 && (static_cast<unsigned char>(text_[start]) >> 6) == 2; ++i) --start;
    return next(start) == at ? start : at - 1;
}

void line_edit::move_to(std::size_t at, bool extend) {
    caret_ = std::min(at, text_.size());
    if (!extend) anchor_ = caret_;
}

void line_edit::erase_selection() {
    const std::size_t from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
    text_.erase(from, to - from);
    caret_ = anchor_ = from;
}

void line_edit::insert(const std::string& bytes) {
    erase_selection();
    text_.insert(caret_, bytes);
    caret_ = anchor_ = caret_ + bytes.size();
}

bool line_edit::key(const modal_event& event) {
    if (event.kind != modal_event::key) return false;
    const bool shift = (event.modifiers & MODIFIER_SHIFT) != 0;
    const bool command = (event.modifiers & MODIFIER_COMMAND) != 0;
    switch (event.virtual_key) {
    case VKEY_LEFT:
        if (has_selection() && !shift)
            move_to(std::min(caret_, anchor_), false);
        else
            move_to(previous(caret_), shift);
        return true;
    case VKEY_RIGHT:
        if (has_selection() && !shift)
            move_to(std::max(caret_, anchor_), false);
        else
            move_to(next(caret_), shift);
        return true;
    case VKEY_HOME: move_to(0, shift); return true;
    case VKEY_END: move_to(text_.size(), shift); return true;
    case VKEY_BACK:
        if (!has_selection()) anchor_ = previous(caret_);
        erase_selection();
        return true;
    case VKEY_DELETE:
        if (!has_selection()) anchor_ = next(caret_);
        erase_selection();
        return true;
    default: break;
    }
    // Return, Escape, Tab and the other keys without a character belong to the dialog.
    if (event.character == 0) return false;
    if (command) {
        const std::size_t from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
        switch (event.character) {
        case 'a':
        case 'A': select_all(); return true;
        case 'c':
        case 'C':
        case 'x':
        case 'X':
            if (from != to) {
                ui::pasteboard_content content;
                content.has_text = true;
                content.text = text_.substr(from, to - from);
                ui::get_back_end().set_pasteboard(content);
                if (event.character == 'x' || event.character == 'X') erase_selection();
            }
            return true;
        case 'v':
        case 'V': {
            const ui::pasteboard_content content = ui::get_back_end().get_pasteboard();
            std::string text = content.has_text ? content.text : content.has_files && !content.files.empty() ? content.files.front() : std::string();
            // One line: a pasted line break ends the text.
            text = text.substr(0, text.find_first_of("\r\n"));
            insert(text);
            return true;
        }
        default: return false;
        }
    }
    const std::string bytes = utf8_of(event.character);
    if (bytes.empty() || static_cast<unsigned char>(bytes[0]) < 0x20 || bytes == "\x7f") return false;
    insert(bytes);
    return true;
}

std::size_t line_edit::position_at(CCoord x, const CRect& rect) const {
    const CCoord offset = x - (rect.left + padding) + scroll_;
    // One layout of the whole text gives every character's left edge: a click into a long
    // path costs one pass over it, not one measurement of each prefix.
    std::vector<std::size_t> starts;  // the bytes each character starts at, and the end
    std::string valid;
    std::vector<std::size_t> valid_starts;
    for (std::size_t at = 0;;) {
        starts.push_back(at);
        valid_starts.push_back(valid.size());
        const std::size_t after = next(at);
        if (after == at) break;
        valid += valid_utf8(std::string_view(text_).substr(at, after - at));
        at = after;
    }
    const std::vector<CCoord> edges = edges_at(valid, valid_starts);
    for (std::size_t i = 0; i + 1 < starts.size(); ++i)
        if (offset < (edges[i] + edges[i + 1]) / 2) return starts[i];
    return starts.back();
}

void line_edit::press(const modal_event& event, const CRect& rect, bool double_click) {
    if (double_click) {
        select_all();
        return;
    }
    move_to(position_at(event.where.x, rect), (event.buttons & kShift) != 0);
}

void line_edit::drag(const modal_event& event, const CRect& rect) { move_to(position_at(event.where.x, rect), true); }

void line_edit::draw(CDrawContext* context, const CRect& rect, bool focused) {
    context->setFillColor(field_colour);
    context->fillRect(rect);
    context->setFrameColor(focused ? focus_colour : border_colour);
    context->drawRect(rect);
    CRect inner = rect;
    inner.inset(padding, 1);
    context->setFont(alias_font_family, text_size);
    // Scrolled so that the caret is inside the field.
    const CCoord caret_x = width_of(*context, text_, caret_);
    if (caret_x - scroll_ > inner.width() - 2) scroll_ = caret_x - inner.width() + 2;
    if (caret_x < scroll_) scroll_ = caret_x;
    const CCoord whole = context->getStringWidth(valid_utf8(text_));
    scroll_ = std::max<CCoord>(0, std::min(scroll_, std::max<CCoord>(0, whole - inner.width() + 2)));

    CRect saved;
    context->getClipRect(saved);
    const CPoint offset = context->getOffset();
    CRect clip = intersection(inner, CRect(saved).offset(-offset.x, -offset.y));
    context->setClipRect(clip);
    if (focused && has_selection()) {
        const CCoord a = width_of(*context, text_, std::min(caret_, anchor_)) - scroll_;
        const CCoord b = width_of(*context, text_, std::max(caret_, anchor_)) - scroll_;
        context->setFillColor(selection_colour);
        context->fillRect(CRect(inner.left + a, inner.top + 1, inner.left + b, inner.bottom - 1));
    }
    context->setFontColor(text_colour);
    CRect line = inner;
    line.left -= scroll_;
    line.right = std::max(line.right, line.left + whole + 4);
    context->drawString(valid_utf8(text_), line, false, kLeftText);
    if (focused) {
        const CCoord x = inner.left + caret_x - scroll_;
        context->setFrameColor(text_colour);
        context->drawLine(CPoint(x, inner.top + 2), CPoint(x, inner.bottom - 3));
    }
    context->setClipRect(CRect(saved).offset(-offset.x, -offset.y));
}

} // namespace platform::gui
