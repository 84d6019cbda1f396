#include "editor/sample/saro_slice_edit_view.h"

#include <algorithm>
#include <cmath>

#include "controls/buttons.h"
#include "controls/slider.h"
#include "controls/text_edit.h"
#include "editor/sample/saro_slice_display_edit.h"
#include "editor/sample/saro_slice_pads.h"

namespace VST::quendel {

namespace {

using platform::gui::CPoint;
using platform::gui::CRect;

// (lo + hi + |x - lo| - |x - hi|) / 2 in single precision.
float slice_view_clamp(float x, float lo, float hi) { return (lo + hi + std::fabs(x - lo) - std::fabs(x - hi)) / 2.0f; }

// What "Drag & Drop your audio files here to start" takes at size 12.
constexpr int64_t hint_min_width = 340;

int32_t slice_view_height(const saro_slice_picture& p) {
    if (p.height > 0) return p.height;
    return p.bitmap ? int32_t(p.bitmap->getHeight() / 2) : 20;
}

} // namespace

saro_slice_edit_view::saro_slice_edit_view(const saro_slice_edit_view_setup& s)
    : CViewContainer(s.rect, nullptr, s.background) {
    setBackgroundOffset(s.background_offset);
    useOffscreen(false);
    const int64_t w = s.rect.width(), h = s.rect.height();
    const int64_t bx = s.background_offset.x, by = s.background_offset.y;

    ruler_ = new saro_slice_display_move_area(CRect(0, 0, w, ruler_height), this, tag_ruler, s.background,
                                              CPoint(bx, by), 44100.0f, w, s.font_name, s.font_size, s.font_colour, 1);
    scroll_bar_ = new VST::Controls::dynamic_slider(
        CRect(1, h - 10, w - 1, h), this, tag_scroll_bar, s.background, s.scroll_handle.bitmap, s.scroll_handle.bitmap,
        CPoint(bx, by + h - 10), false, VST::Controls::slider_style::horizontal, 0, 0, std::max<int64_t>(w, 1),
        std::max<int64_t>(w, 1), 0, 3, 10, s.scroll_handle.offset);
    inner_ = new platform::gui::CViewContainer(CRect(1, 12, w - 2, h - 11), nullptr, s.background);
    inner_->setBackgroundOffset(CPoint(bx + 1, by + 12));
    inner_->useOffscreen(false);

    const int32_t d = slice_view_height(s.reverse), e = slice_view_height(s.lock), f = slice_view_height(s.play_mode);
    reverse_ = new VST::Controls::CVSTOnOffButton(CRect(0, 0, d, d), this, tag_reverse, s.reverse.bitmap, nullptr, 0,
                                                  s.reverse.offset, d, false);
    lock_ = new VST::Controls::CVSTOnOffButton(CRect(0, 0, e, e), this, tag_lock, s.lock.bitmap, nullptr, 0,
                                               s.lock.offset, e, false);
    play_mode_ = new VST::Controls::vst_switch_button(CRect(0, 50, f, f + 50), this, tag_play_mode, s.play_mode.bitmap,
                                                      nullptr, 0, s.play_mode.offset, f, 3, false);

    // The extent the element gives (its left and right in the panel, 200 in from each); where
    // that leaves too little room for the text, or lies outside the view, the hint is a box
    // wide enough for it across the view's middle.
    const int64_t middle = (h - 23) / 2;
    int64_t hint_left = s.rect.left + 200, hint_right = s.rect.right - 200;
    const int64_t inner_width = w - 3;
    if (hint_right - hint_left < hint_min_width || hint_right > inner_width) {
        hint_left = std::max<int64_t>(inner_width / 2 - hint_min_width / 2, 0);
        hint_right = std::min<int64_t>(inner_width / 2 + hint_min_width / 2, inner_width);
    }
    constexpr platform::gui::CColor hint_back{49, 56, 60, 255};
    constexpr platform::gui::CColor see_through{0, 0, 0, 0};
    hint_ = new VST::Controls::text_edit(
        CRect(hint_left, middle - 9, hint_right, middle + 10), this, tag_hint, nullptr, CPoint(bx + 101, by + middle + 5),
        1.0, 0.0, nullptr, CPoint(), nullptr, CPoint(), s.font_colour, s.font_colour, hint_back, see_through, hint_back,
        VST::Controls::style::no_mouse, true, saro_slice_display_edit::hint_text, 256, s.font_name, 12, CPoint(),
        platform::gui::kCenterText, 0, 0, nullptr, CPoint(), 0, nullptr, std::string());

    saro_slice_display_parts parts;
    parts.move_area = ruler_;
    parts.reverse = reverse_;
    parts.lock = lock_;
    parts.play_mode = play_mode_;
    parts.hint = hint_;
    parts.handle = s.border_handle.bitmap;
    parts.handle_offset = s.border_handle.offset;
    parts.handle_height = s.border_handle.height;
    parts.engine = s.engine;
    parts.files = s.files;
    display_ = new saro_slice_display_edit(CRect(0, 0, w - 3, h - 23), s.listener, s.background,
                                           CPoint(bx + 1, by + 12), s.wave_fill, s.wave_line, s.layer, parts);

    inner_->addView(display_);
    inner_->addView(reverse_);
    inner_->addView(play_mode_);
    inner_->addView(lock_);
    inner_->addView(hint_);
    addView(inner_);
    addView(ruler_);
    addView(scroll_bar_);
}

saro_slice_edit_view::~saro_slice_edit_view() = default;

void saro_slice_edit_view::follow(VST::Controls::slider_info& model) {
    const double at = std::trunc(display_->get_scroll_offset());
    const int64_t v = int64_t(slice_view_clamp(float(at), float(model.first_position), float(model.end_position - 1)));
    if (v != model.position) {
        model.position = v;
        ++model.change_count;
    }
}

void saro_slice_edit_view::valueChanged(VST::Controls::CDrawContext*, platform::gui::CControl* control) {
    if (!control) return;
    const float value = control->getValue();
    switch (control->getTag()) {
    case tag_ruler:
    case tag_scroll_bar: {
        const bool from_ruler = control->getTag() == tag_ruler;
        VST::Controls::slider_info& from = from_ruler ? ruler_->info : scroll_bar_->info;
        VST::Controls::slider_info& other = from_ruler ? scroll_bar_->info : ruler_->info;
        display_->set_scroll_offset(double(from.position));
        follow(other);
        ruler_->setDirty(true);
        scroll_bar_->setDirty(true);
        return;
    }
    case tag_reverse: display_->set_reverse(value == 1.0f); return;
    case tag_lock: display_->set_locked(value == 1.0f); return;
    case tag_play_mode: {
        // The switch's range 2, minimum 0 and step 1.
        const int32_t mode = int32_t(std::floor((double(value) * 2.0 + 0.0) / 1.0 + 0.5) * 1.0 + 0.1);
        display_->set_play_mode(mode);
        return;
    }
    default: return;
    }
}

void saro_slice_edit_view::zoom_in() {
    const float fit = display_->get_frames_per_pixel();
    set_zoom_keeping_left_edge(slice_view_clamp(display_->get_zoom() * 0.5f, 1.0f, fit));
    display_->hide_hint();
}

void saro_slice_edit_view::zoom_out() {
    const float fit = display_->get_frames_per_pixel();
    float z = slice_view_clamp(2.0f * display_->get_zoom(), 1.0f, fit);
    if (fit > 0.0f && z / fit > 0.9f) z = fit;
    set_zoom_keeping_left_edge(z);
    display_->hide_hint();
}

void saro_slice_edit_view::randomize() { display_->randomize_slices(); }

void saro_slice_edit_view::set_zoom_keeping_left_edge(float frames_per_pixel) {
    const double left_frame = display_->column_to_frame(display_->get_scroll_offset());
    display_->set_zoom(std::min(display_->get_frames_per_pixel(), frames_per_pixel));
    const int64_t total = int64_t(std::trunc(display_->get_total_width()));
    ruler_->info.set_end(total);
    scroll_bar_->info.set_end(total);
    const double to = std::min(display_->get_max_scroll_offset(), display_->frame_to_column(left_frame));
    display_->set_scroll_offset(std::max(to, 0.0));
    follow(ruler_->info);
    follow(scroll_bar_->info);
    ruler_->setDirty(true);
    scroll_bar_->setDirty(true);
    display_->update_slot_buttons();
    display_->setDirty(true);
}

} // namespace VST::quendel
