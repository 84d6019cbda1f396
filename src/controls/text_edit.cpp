#include "controls/text_edit.h"

#include <algorithm>
#include <utility>

#include "base/platform/dialogs.h"
#include "controls/clip_scope.h"
#include "controls/control_bounds.h"
#include "controls/utf8_text.h"
#include "gui/frame.h"
#include "gui/ticks.h"

namespace VST::Controls {

using platform::gui::COffscreenContext;
using platform::gui::current_ticks;
using platform::gui::kDoubleClick;
using platform::gui::kLButton;
using platform::gui::kLeftText;
using platform::gui::kMouseEventHandled;
using platform::gui::ticks_between;

namespace {

constexpr CCoord floor_half(CCoord v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

} // namespace

CCoord alignment_offset(CCoord field_width, CCoord string_width, int32_t align) {
    switch (align) {
    case 1: return floor_half(field_width - string_width);
    case 2: return field_width - string_width;
    default: return 0;
    }
}

namespace {

control_setup text_setup(CBitmap* bitmap0, CBitmap* selection_bitmap, const CPoint& background_offset,
                         const CPoint& text_offset, const CPoint& bitmap0_offset, const CPoint& selection_offset,
                         double value_scale, double value_offset, uint32_t style, bool enabled) {
    control_setup setup;
    setup.bitmaps = {bitmap0, nullptr, nullptr, selection_bitmap};
    setup.bitmap_offsets = {bounds::offset(background_offset), bounds::offset(text_offset),
                            bounds::offset(bitmap0_offset), bounds::offset(selection_offset)};
    setup.value_scale = value_scale;
    setup.value_offset = value_offset;
    setup.style = style;
    setup.enabled = enabled;
    setup.transparent_bitmaps = true;
    setup.reserved = 1;
    return setup;
}

// A field's text stays one line: a paste ends at its first line break or NUL.
std::string_view first_line(std::string_view text) {
    constexpr char line_ends[] = {'\r', '\n', '\0'};
    return text.substr(0, text.find_first_of(std::string_view(line_ends, sizeof line_ends)));
}

} // namespace

text_edit::text_edit(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                     const CPoint& background_offset, double value_scale, double value_offset, CBitmap* bitmap0,
                     const CPoint& bitmap0_offset, CBitmap* selection_bitmap, const CPoint& selection_offset,
                     const CColor& text_colour, const CColor& selected_text_colour, const CColor& background_colour,
                     const CColor& selection_colour, const CColor& extra_colour, uint32_t style_word,
                     bool is_enabled, const std::string& initial_text, int32_t maximum_length,
                     const std::string& font, int32_t size_of_font, const CPoint& text_offset, int32_t align,
                     int32_t style_of_font, int32_t second_font_style, CBitmap* alternative_bitmap,
                     const CPoint& alternative_offset, int32_t message, void* owner_pointer,
                     const std::string& hint)
    : CVSTControl(size, listener, tag, background,
                  text_setup(bitmap0, selection_bitmap, background_offset, text_offset, bitmap0_offset,
                             selection_offset, value_scale, value_offset, style_word, is_enabled)),
      alignment(align),
      font_size(bounds::font_size(size_of_font)),
      font_name(font),
      text_color(text_colour),
      selected_text_color(selected_text_colour),
      background_color(background_colour),
      selection_color(selection_colour),
      extra_color(extra_colour),
      text(initial_text),
      max_length(bounds::count(maximum_length)),
      font_style(style_of_font),
      font_style2(second_font_style),
      alt_bitmap(alternative_bitmap ? alternative_bitmap : selection_bitmap),
      alt_offset(bounds::offset(alternative_bitmap ? alternative_offset : selection_offset)),
      message_id(message),
      owner(owner_pointer),
      hint_text(hint) {
    if (alt_bitmap) alt_bitmap->remember();
}

text_edit::~text_edit() {
    if (alt_bitmap) std::exchange(alt_bitmap, nullptr)->forget();
}

// ---- geometry ---------------------------------------------------------------------------------

CCoord text_edit::string_width(CDrawContext* context, std::string_view s) const {
    if (!context || s.empty()) return 0;
    context->setFont(font_name, font_size, font_style);
    return context->getStringWidth(s);
}

CCoord text_edit::get_text_x(CDrawContext* context, std::string_view s, size_t n, int32_t align) const {
    return string_width(context, s.substr(0, std::min(n, s.size()))) +
           alignment_offset(getWidth(), string_width(context, s), align);
}

CRect text_edit::text_rect(CDrawContext* context, std::string_view s) const {
    const CPoint& offset = bitmap_offsets[1];
    const CCoord left = size_.left + offset.x + get_text_x(context, s, 0, alignment);
    return CRect(left, size_.top + offset.y, left + string_width(context, s), size_.bottom + offset.y);
}

int32_t text_edit::char_index_at(CDrawContext* context, CCoord x) const {
    const CCoord d = x - (size_.left + bitmap_offsets[1].x + get_text_x(context, text, 0, alignment));
    if (d <= 0) return 0;
    const std::vector<size_t> starts = utf8_character_starts(text);
    CCoord width_here = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t next = i + 1 < starts.size() ? starts[i + 1] : text.size();
        const CCoord width_next = string_width(context, std::string_view(text).substr(0, next));
        if (d < (width_here + width_next) / 2) return int32_t(starts[i]);
        width_here = width_next;
    }
    return length();
}

// ---- drawing ----------------------------------------------------------------------------------

void text_edit::draw(CDrawContext* context) {
    draw_text(context);
    setDirty(false);
}

void text_edit::draw_text(CDrawContext* context) {
    if (!context) return;
    clip_scope clip(context, size_);
    if (background_)
        background_->draw(context, size_, bitmap_offsets[0]);
    else {
        context->setFillColor(background_color);
        context->fillRect(size_);
    }
    context->setFont(font_name, font_size, font_style);
    const CCoord origin_x = size_.left + bitmap_offsets[1].x;

    if (editing && selection_start != -1) {
        const size_t end = selection_end == -1 ? text.size() : size_t(selection_end);
        const CCoord a = get_text_x(context, text, size_t(selection_start), alignment);
        const CCoord b = get_text_x(context, text, end, alignment);
        if (a < b) {
            const CRect highlight(origin_x + a - 1, size_.top, origin_x + b, size_.bottom);
            if (CBitmap* selection_bitmap = get_bitmap(3)) {
                selection_bitmap->draw(context, highlight,
                                       CPoint(bitmap_offsets[3].x + a + bitmap_offsets[1].x, bitmap_offsets[3].y));
            } else {
                context->setFillColor(selection_color);
                context->fillRect(highlight);
            }
        }
    }

    if (!text.empty()) {
        const CRect area = text_rect(context, text);
        if (editing && has_selection()) {
            const auto start = size_t(std::clamp<int32_t>(selection_start, 0, length()));
            const auto end = size_t(selection_end == -1 ? length() : std::clamp(selection_end, selection_start, length()));
            const std::string_view all(text);
            const std::string_view pieces[3] = {all.substr(0, start), all.substr(start, end - start), all.substr(end)};
            size_t before = 0;
            for (int i = 0; i < 3; ++i) {
                const std::string_view piece = pieces[i];
                if (!piece.empty()) {
                    const CCoord x = area.left + string_width(context, all.substr(0, before));
                    context->setFont(font_name, font_size, font_style);
                    context->setFontColor(i == 1 ? selected_text_color : text_color);
                    context->drawString(piece, CRect(x, area.top, x + string_width(context, piece), area.bottom),
                                        false, kLeftText);
                }
                before += piece.size();
            }
        } else {
            context->setFontColor(text_color);
            context->drawString(text, area, false, kLeftText);
        }
    } else if (!editing && !hint_text.empty()) {
        context->setFontColor(text_color);
        context->drawString(hint_text, text_rect(context, hint_text), false, kLeftText);
    }

    if (editing && caret_visible && !has_selection()) {
        const CCoord x = origin_x + get_text_x(context, text, size_t(caret), alignment);
        if (x > size_.left && x - 1 < size_.right) {
            const CCoord y0 = size_.top + bitmap_offsets[1].y + floor_half(getHeight() - font_size - 2);
            context->setFillColor(text_color);
            context->fillRect(CRect(x - 1, y0 + 1, x, y0 + font_size + 3));
        }
    }
}

// ---- mouse ------------------------------------------------------------------------------------

CMouseEventResult text_edit::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!enabled) return disabled_click();
    if ((buttons & kLButton) == 0 || editing) {
        // Mouse handlers get no context: measure in one of our own.
        COffscreenContext measure(1, 1);
        caret = char_index_at(&measure, where.x);
        selection_start = selection_end = -1;
        restart_caret();
        setDirty(true);
        return kMouseEventHandled;
    }
    if ((style & text_style::edit_on_double_click) == 0 || (buttons & kDoubleClick) != 0 || isDoubleClick())
        start_editing();
    return kMouseEventHandled;
}

CMouseEventResult text_edit::onMouseUp(CPoint&, const int32_t&) { return kMouseEventHandled; }
CMouseEventResult text_edit::onMouseMoved(CPoint&, const int32_t&) { return kMouseEventHandled; }

bool text_edit::hitTest(const CPoint& where, int32_t) {
    if (!enabled) return false;
    return where.x >= size_.left && where.x <= size_.right && where.y >= size_.top && where.y <= size_.bottom;
}

int32_t text_edit::onArrowKey(VstKeyCode&) { return -1; }

// ---- focus ------------------------------------------------------------------------------------

void text_edit::start_editing() {
    if (frame_) frame_->setFocusView(this);
    if (!editing) takeFocus();
}

void text_edit::takeFocus() {
    if (in_focus_change_) return;
    in_focus_change_ = true;
    remember();  // the field that lets the focus go may rebuild our panel
    if (frame_ && frame_->getFocusView() != this) frame_->setFocusView(this);
    editing = true;
    caret = length();
    selection_start = 0;
    selection_end = length();
    saved_text = text;
    modified = false;
    settled = true;
    restart_caret();
    setDirty(true);
    pollNeedChanged();
    in_focus_change_ = false;
    forget();
}

void text_edit::looseFocus() {
    if (in_focus_change_ || !editing) return;
    in_focus_change_ = true;
    remember();  // a listener's commit may close our view
    // Not editing before the frame hears of it, so that its call back here finds nothing to end.
    editing = false;
    if (frame_ && frame_->getFocusView() == this) frame_->setFocusView(nullptr);
    in_focus_change_ = false;
    if (modified) {
        if (listener_) listener_->valueChanged(nullptr, this);
    } else if ((style & text_style::message_when_unchanged) != 0) {
        if (auto* vst_listener = dynamic_cast<CVSTControlListener*>(listener_)) vst_listener->message(message_id, nullptr);
    }
    modified = false;
    text_settled();
    setDirty(true);
    pollNeedChanged();
    forget();
}

void text_edit::set_text(const std::string& new_text) {
    // What a file or a model brings may be longer than the field takes: cut between characters.
    text = std::string(utf8_prefix(new_text, size_t(max_length)));
    saved_text = text;
    caret = std::min(caret, length());
    selection_start = selection_end = -1;
    setDirty(true);
}

// ---- idle -------------------------------------------------------------------------------------

void text_edit::restart_caret() {
    caret_time = current_ticks();
    caret_visible = true;
}

void text_edit::restart_idle_timer() {
    report_pending = true;
    settled = false;
    idle_time = current_ticks();
    pollNeedChanged();
}

void text_edit::update(CDrawContext*) {
    if (!editing) return;
    const int32_t now = current_ticks();
    const int32_t since_phase = ticks_between(caret_time, now);
    if (since_phase > caret_phase_ms) {
        // After a long pause the blink starts over instead of catching up.
        caret_time = since_phase <= caret_restart_ms ? int32_t(uint32_t(caret_time) + caret_phase_ms) : now;
        caret_visible = !caret_visible;
        setDirty(true);
    }
    if (report_pending && ticks_between(idle_time, now) > report_delay_ms) {
        report_pending = false;
        if ((style & text_style::report_while_typing) != 0 && modified && listener_) {
            remember();
            listener_->valueChanged(nullptr, this);
            forget();
            return;  // the listener may have closed us; the settle waits for the next idle
        }
    }
    if (!settled && ticks_between(idle_time, now) > settle_delay_ms) {
        settled = true;
        pollNeedChanged();
        if ((style & text_style::report_while_typing) != 0) text_settled();
    }
}

// ---- keys -------------------------------------------------------------------------------------

struct text_edit::key_row {
    code_range characters[8];
    code_range virtual_keys[2];
    bool needs_command;
    key_action action;
};

namespace {
constexpr int32_t keypad_0 = 24;
constexpr int32_t keypad_9 = 33;
} // namespace

// First matching row wins. Arrows are virtual keys only; the character codes 28 to 31 are not.
const text_edit::key_row text_edit::key_table[] = {
    {{{8, 8}}, {{VKEY_BACK, VKEY_BACK}}, false, key_action::backspace},
    {{{13, 13}}, {{VKEY_RETURN, VKEY_RETURN}, {VKEY_ENTER, VKEY_ENTER}}, false, key_action::commit},
    {{{127, 127}}, {{VKEY_DELETE, VKEY_DELETE}}, false, key_action::erase_forward},
    {{{27, 27}}, {{VKEY_ESCAPE, VKEY_ESCAPE}}, false, key_action::escape},
    {{{2, 2}}, {{VKEY_HOME, VKEY_HOME}}, false, key_action::home},
    {{{3, 3}}, {{VKEY_END, VKEY_END}}, false, key_action::end},
    {{}, {{VKEY_RIGHT, VKEY_RIGHT}}, false, key_action::right},
    {{}, {{VKEY_LEFT, VKEY_LEFT}}, false, key_action::left},
    {{{44, 44}, {46, 46}, {28, 31}}, {{36, 36}}, false, key_action::full_stop},
    {{{45, 45}}, {{37, 37}}, false, key_action::minus},
    {{{43, 43}}, {{35, 35}}, false, key_action::plus},
    {{{47, 47}}, {{39, 39}}, false, key_action::slash},
    {{{'0', '9'}, {33, 33}, {36, 38}, {40, 42}, {47, 47}, {58, 63}, {92, 92}, {95, 95}}, {}, false,
     key_action::insert_character},
    {{}, {{VKEY_SPACE, VKEY_SPACE}}, false, key_action::space},
    {{}, {{keypad_0, keypad_9}}, false, key_action::keypad_digit},
    {{{'a', 'a'}, {'A', 'A'}}, {}, true, key_action::select_all},
    {{{'c', 'c'}, {'C', 'C'}}, {}, true, key_action::copy},
    {{{'v', 'v'}, {'V', 'V'}}, {}, true, key_action::paste},
    {{{'x', 'x'}, {'X', 'X'}}, {}, true, key_action::cut},
    {{{32, 32}}, {}, false, key_action::space},
    {{{'A', 'Z'}, {'a', 'z'}}, {}, false, key_action::insert_letter},
};

text_edit::key_action text_edit::classify(const VstKeyCode& key, bool command) {
    for (const key_row& row : key_table) {
        if (row.needs_command && !command) continue;
        for (const code_range& r : row.characters)
            if (r.holds(key.character)) return row.action;
        for (const code_range& r : row.virtual_keys)
            if (r.holds(key.virt)) return row.action;
    }
    return key_action::ignore;
}

int32_t text_edit::onKeyDown(VstKeyCode& key) {
    if (!enabled || !editing) return -1;
    const bool shift = (key.modifier & MODIFIER_SHIFT) != 0;
    const bool command = (key.modifier & MODIFIER_COMMAND) != 0;
    remember();  // Return and Escape commit, and a commit may close our view
    run_key(classify(key, command), key, shift, command);
    restart_idle_timer();
    forget();
    return 1;
}

int32_t text_edit::onKeyUp(VstKeyCode&) { return 1; }

void text_edit::run_key(key_action action, const VstKeyCode& key, bool shift, bool command) {
    switch (action) {
    case key_action::backspace:
        if (!erase_selection() && caret > 0 && caret <= length()) {
            const auto previous = int32_t(utf8_previous(text, size_t(caret)));
            text.erase(size_t(previous), size_t(caret - previous));
            caret = previous;
        }
        modified = true;
        setDirty(true);
        break;
    case key_action::commit: looseFocus(); break;
    case key_action::erase_forward:
        if (!erase_selection() && caret >= 0 && caret < length())
            text.erase(size_t(caret), utf8_next(text, size_t(caret)) - size_t(caret));
        modified = true;
        setDirty(true);
        break;
    case key_action::escape:
        text = saved_text;
        caret = std::min(caret, length());
        selection_start = selection_end = -1;
        modified = false;
        setDirty(true);
        looseFocus();
        break;
    case key_action::home:
        if (!shift) {
            selection_start = selection_end = -1;
        } else if (selection_start == -1) {
            selection_start = selection_end = caret;
        }
        caret = 0;
        if (shift) selection_start = 0;
        restart_caret();
        setDirty(true);
        break;
    case key_action::end:
        if (!shift) {
            selection_start = selection_end = -1;
        } else if (selection_start == -1) {
            selection_start = selection_end = caret;
        }
        caret = length();
        if (shift) selection_end = length();
        restart_caret();
        setDirty(true);
        break;
    case key_action::right: arrow_right(shift, command); break;
    case key_action::left: arrow_left(shift, command); break;
    case key_action::full_stop: insert_char('.'); break;
    case key_action::minus: insert_char('-'); break;
    case key_action::plus: insert_char('+'); break;
    case key_action::slash: insert_char('/'); break;
    case key_action::insert_character:
    case key_action::insert_letter: insert_char(char(key.character)); break;
    case key_action::space: insert_char(' '); break;
    case key_action::keypad_digit: insert_char(char('0' + key.virt - keypad_0)); break;
    case key_action::select_all:
        selection_start = 0;
        selection_end = length();
        saved_text = text;
        setDirty(true);
        break;
    case key_action::copy:
        if (has_selection()) platform::copy_text_to_pasteboard(selected_text());
        break;
    case key_action::paste: {
        const std::string pasted = platform::paste_text_from_pasteboard();
        const std::string_view line = first_line(pasted);
        if (!line.empty()) insert_text(line);
        break;
    }
    case key_action::cut:
        // Shown at the next caret blink.
        if (has_selection()) {
            platform::copy_text_to_pasteboard(selected_text());
            erase_selection();
            modified = true;
        }
        break;
    case key_action::ignore: break;
    }
}

void text_edit::arrow_right(bool shift, bool command) {
    if (!shift) {
        if (command)
            caret = length();
        else if (caret < length())
            caret = has_selection() ? selection_end : int32_t(utf8_next(text, size_t(caret)));
        selection_start = selection_end = -1;
    } else {
        if (selection_start == -1)
            selection_start = selection_end = caret;
        else if (caret != selection_start && caret != selection_end)
            caret = selection_end;
        if (caret < length()) extend_selection_to(command ? length() : int32_t(utf8_next(text, size_t(caret))));
    }
    restart_caret();
    setDirty(true);
}

void text_edit::arrow_left(bool shift, bool command) {
    if (!shift) {
        if (command)
            caret = 0;
        else if (caret > 0)
            caret = has_selection() ? selection_start : int32_t(utf8_previous(text, size_t(caret)));
        selection_start = selection_end = -1;
    } else {
        if (selection_start == -1)
            selection_start = selection_end = caret;
        else if (caret != selection_start && caret != selection_end)
            caret = selection_start;
        if (caret > 0) extend_selection_to(command ? 0 : int32_t(utf8_previous(text, size_t(caret))));
    }
    restart_caret();
    setDirty(true);
}

void text_edit::extend_selection_to(int32_t new_caret) {
    if (caret == selection_end)
        selection_end = new_caret;
    else if (caret == selection_start)
        selection_start = new_caret;
    caret = new_caret;
    // A jump across the other end turns the selection round instead of inverting it.
    if (selection_start > selection_end) std::swap(selection_start, selection_end);
}

std::string text_edit::selected_text() const {
    if (selection_start == -1) return {};
    const auto start = size_t(std::clamp<int32_t>(selection_start, 0, length()));
    const auto end = size_t(selection_end == -1 ? length() : std::clamp<int32_t>(selection_end, int32_t(start), length()));
    return text.substr(start, end - start);
}

bool text_edit::erase_selection() {
    if (selection_start == -1) return false;
    const int32_t start = std::clamp<int32_t>(selection_start, 0, length());
    const int32_t end = selection_end == -1 ? length() : std::clamp<int32_t>(selection_end, start, length());
    text.erase(size_t(start), size_t(end - start));
    caret = start;
    selection_start = selection_end = -1;
    return true;
}

void text_edit::insert_char(char c) {
    erase_selection();
    if (length() >= max_length) return;  // shown at the next caret blink
    caret = std::clamp(caret, 0, length());
    text.insert(size_t(caret), 1, c);
    ++caret;
    modified = true;
    restart_caret();
    setDirty(true);
}

void text_edit::insert_text(std::string_view pasted) {
    erase_selection();
    if (length() >= max_length) return;
    caret = std::clamp(caret, 0, length());
    text.insert(size_t(caret), pasted);
    caret += int32_t(pasted.size());
    modified = true;
    restart_caret();
    if (length() > max_length) {
        text.resize(utf8_prefix(text, size_t(std::max(max_length, 0))).size());
        caret = length();
    }
    setDirty(true);
}

} // namespace VST::Controls
