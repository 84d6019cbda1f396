#include "controls/vst_control.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "gui/frame.h"

namespace VST::Controls {

uint8_t control_tracking = 0;

std::vector<size_t> utf8_character_starts(std::string_view text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((uint8_t(text[i]) & 0xC0) != 0x80 || i == 0) starts.push_back(i);
    return starts;
}

CVSTControl::CVSTControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background)
    : CControl(size, listener, tag, background) {}

CVSTControl::CVSTControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                         const control_setup& setup)
    : CControl(size, listener, tag, background) {
    apply(setup);
}

void CVSTControl::apply(const control_setup& setup) {
    setTransparency(setup.transparent);
    for (size_t i = 0; i < 4; ++i) {
        bitmap_offsets[i] = setup.bitmap_offsets[i];
        bitmaps[i] = setup.bitmaps[i];
        if (bitmaps[i]) bitmaps[i]->remember();
    }
    value_scale = setup.value_scale;
    value_offset = setup.value_offset;
    alpha = setup.alpha;
    style = setup.style;
    transparent_bitmaps = setup.transparent_bitmaps;
    enabled = setup.enabled;
    reserved = setup.reserved;
}

CVSTControl::~CVSTControl() {
    end_tracking();
    for (CBitmap*& b : bitmaps)
        if (b) std::exchange(b, nullptr)->forget();
}

CVSTControl* CVSTControl::newCopy() const {
    auto* copy = new CVSTControl(size_, listener_, tag_, background_);
    copy->mouseable_ = mouseable_;
    copy->back_offset_ = back_offset_;
    copy->transparent_ = transparent_;
    copy->visible_ = visible_;
    copy->mouse_enabled_ = mouse_enabled_;
    copy->value_ = value_;
    copy->min_ = min_;
    copy->max_ = max_;
    copy->default_value_ = default_value_;
    copy->old_value_ = old_value_;
    copy->wheel_inc_ = wheel_inc_;
    return copy;
}

void CVSTControl::draw(CDrawContext*) {}

double CVSTControl::effective_taper() const { return std::isfinite(taper) && taper > 0.0 ? taper : 1.0; }

void CVSTControl::setValue(float value) {
    const double t = effective_taper();
    value_ = t == 1.0 ? value : float(std::pow(double(value), t));
}

float CVSTControl::getValue() const {
    const double t = effective_taper();
    return t == 1.0 ? value_ : float(std::pow(double(value_), 1.0 / t));
}

int32_t CVSTControl::onArrowKey(VstKeyCode&) { return -1; }

CMouseEventResult CVSTControl::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!enabled) return disabled_click();
    return CControl::onMouseDown(where, buttons);
}

void CVSTControl::setHighlight() {
    if (highlight) return;
    highlight = true;
    setDirty(true);
}

void CVSTControl::clearHighlight() {
    if (!highlight) return;
    highlight = false;
    setDirty(true);
}

void CVSTControl::setMarked() {
    marked = true;
    setDirty(true);
}

void CVSTControl::clearMarked() {
    marked = false;
    setDirty(true);
}

void CVSTControl::set_bitmap(int index, CBitmap* bitmap) {
    CBitmap*& slot = bitmaps[size_t(index)];
    if (slot == bitmap) return;
    if (bitmap) bitmap->remember();
    if (slot) slot->forget();
    slot = bitmap;
}

void CVSTControl::setEnabled(bool state) {
    if (enabled == state) return;
    enabled = state;
    setDirty(true);
}

// ---- stepping --------------------------------------------------------------------------------

void CVSTControl::run_step_callback(double steps) {
    const double n = std::trunc(steps);
    if (!std::isfinite(n) || n == 0.0) return;
    const double direction = n > 0 ? 1.0 : -1.0;
    for (double i = std::fabs(n); i > 0; i -= 1.0) {
        if (!std::isfinite(value_)) break;
        // Past the end further steps change nothing that the clamp would not undo.
        if (direction > 0 ? value_ >= max_ : value_ <= min_) break;
        value_ = float(step_callback(direction, double(value_), value_scale, value_offset));
    }
}

void CVSTControl::step_value(double steps) {
    if ((style & (style::no_mouse | style::no_stepping)) != 0 || value_scale == 0.0 || !std::isfinite(value_scale))
        return;
    if (step_callback) {
        run_step_callback(steps);
    } else {
        const double moved = (std::floor(double(value_) * value_scale + 0.5) + steps) / value_scale;
        if (std::isfinite(moved)) value_ = float(moved);
    }
    bounceValue();
}

void CVSTControl::step_value_on_grid(int32_t steps, int32_t grid) {
    if ((style & (style::no_mouse | style::no_stepping)) != 0 || value_scale == 0.0 || !std::isfinite(value_scale))
        return;
    double units;
    if (step_callback) {
        run_step_callback(steps);
        units = double(value_) * value_scale + 0.5;
    } else {
        units = double(value_) * value_scale + 0.5 + steps;
    }
    // NaN or a value far outside the range never reaches the conversion.
    if (!std::isfinite(units)) return;
    int64_t u = int64_t(std::trunc(std::clamp(units, -1e15, 1e15)));
    if (grid > 0) {
        if (steps < 0) u += grid - 1;
        u -= u % grid;
    }
    value_ = float(double(u) / value_scale);
    bounceValue();
}

std::string CVSTControl::fit_text(CDrawContext* context, CCoord max_width, std::string_view text) {
    if (text.empty()) return {};
    if (context->getStringWidth(text) <= max_width) return std::string(text);
    const std::vector<size_t> starts = utf8_character_starts(text);
    size_t keep = starts.size() - 1;
    std::string result = std::string(text.substr(0, starts[keep])) + "...";
    while (context->getStringWidth(result) > max_width) {
        if (keep + 3 < 5 || keep == 0) return {};
        --keep;
        result = std::string(text.substr(0, starts[keep])) + "...";
    }
    return result;
}

// ---- drawing ---------------------------------------------------------------------------------

CBitmap* CVSTControl::background_bitmap() const {
    return bitmaps[0] && highlight ? bitmaps[0] : background_;
}

CBitmap* CVSTControl::handle_bitmap() const { return bitmaps[2] && highlight ? bitmaps[2] : bitmaps[1]; }

void CVSTControl::draw_background_bitmap(CDrawContext* context) {
    if (CBitmap* b = background_bitmap()) b->draw(context, size_, bitmap_offsets[0]);
}

void CVSTControl::draw_handle(CDrawContext* context, const CRect& dest) {
    CBitmap* handle = handle_bitmap();
    if (!handle) return;
    if (style & style::handle_alpha_blend)
        handle->drawAlphaBlend(context, dest, bitmap_offsets[1], uint8_t(std::clamp(alpha, 0, 255)));
    else if (transparent_bitmaps)
        handle->drawTransparent(context, dest, bitmap_offsets[1]);
    else
        handle->draw(context, dest, bitmap_offsets[1]);
}

void CVSTControl::draw_background_and_handle(CDrawContext* context, const CRect& handle_dest) {
    draw_background_bitmap(context);
    draw_handle(context, handle_dest);
    setDirty(false);
}

// ---- gestures --------------------------------------------------------------------------------

void CVSTControl::begin_tracking() {
    control_tracking = 1;
    owns_tracking_ = true;
}

void CVSTControl::end_tracking() {
    if (!owns_tracking_) return;
    owns_tracking_ = false;
    control_tracking = 0;
}

void CVSTControl::begin_drag() {
    if (in_drag_) end_drag();
    in_drag_ = true;
    begin_tracking();
    beginEdit();
}

void CVSTControl::end_drag() {
    if (!in_drag_) return;
    in_drag_ = false;
    endEdit();
    end_tracking();
}

CMouseEventResult CVSTControl::disabled_click() {
    if (frame_) frame_->setFocusView(nullptr);
    return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool CVSTControl::command_click_reset(int32_t buttons) {
    if (buttons != (platform::gui::kLButton | platform::gui::kCommand) || (style & style::no_default_click))
        return false;
    const float before = value_;
    value_ = default_value_;
    if (value_ != before && listener_) listener_->valueChanged(nullptr, this);
    return true;
}

int32_t CVSTControl::step_by_arrow(const VstKeyCode& key, int32_t sideways, int32_t upright) {
    int32_t steps = 0;
    switch (key.virt) {
    case VKEY_LEFT:
        steps = -sideways;
        break;
    case VKEY_RIGHT:
        steps = sideways;
        break;
    case VKEY_DOWN:
        steps = -upright;
        break;
    case VKEY_UP:
        steps = upright;
        break;
    default:
        return -1;
    }
    for (int32_t i = 0; i < std::abs(steps); ++i) step_value(steps > 0 ? 1 : -1);
    report_if_moved();
    return 1;
}

void CVSTControl::report_if_moved() {
    if (value_ != old_value_ && listener_) listener_->valueChanged(nullptr, this);
}

void CVSTControl::report_if_dirty() {
    if (isDirty() && listener_) listener_->valueChanged(nullptr, this);
}

void CVSTControl::setParentView(CView* parent) {
    if (!parent && owns_tracking_) gesture_cancelled();
    CControl::setParentView(parent);
}

void CVSTControl::setParentFrame(platform::gui::CFrame* frame) {
    if (!frame && owns_tracking_) gesture_cancelled();
    CControl::setParentFrame(frame);
}

// ---- master and slaves -----------------------------------------------------------------------

CVSTMasterControl::~CVSTMasterControl() {
    for (CVSTSlaveControl* s : slaves) s->master = nullptr;
    for (CControl* c : linked) c->forget();
}

bool CVSTMasterControl::isDirty() const {
    for (const CVSTSlaveControl* s : slaves)
        if (s->value_moved()) return true;
    for (size_t i = 0; i < linked.size(); ++i) {
        const float now = linked[i]->getValue();
        if (now != linked_drawn[i] && !(std::isnan(now) && std::isnan(linked_drawn[i]))) return true;
    }
    return CVSTControl::isDirty();
}

void CVSTMasterControl::setDirty(bool state) {
    CVSTControl::setDirty(state);
    if (state) return;
    for (CVSTSlaveControl* s : slaves) s->CControl::setDirty(false);
    for (size_t i = 0; i < linked.size(); ++i) linked_drawn[i] = linked[i]->getValue();
}

void CVSTMasterControl::link_control(CControl* control) {
    if (!control) return;
    linked.reserve(linked.size() + 1);
    linked_drawn.reserve(linked.size() + 1);
    control->remember();
    linked.push_back(control);
    linked_drawn.push_back(control->getValue());
}

CControl* CVSTMasterControl::member(size_t index) const {
    if (index < slaves.size()) return slaves[index];
    index -= slaves.size();
    return index < linked.size() ? linked[index] : nullptr;
}

CVSTSlaveControl::CVSTSlaveControl(const CRect& size, CControlListener* listener, int32_t tag,
                                   CVSTMasterControl* master_control)
    : CVSTControl(size, listener, tag, nullptr), master(master_control) {
    if (master) master->slaves.push_back(this);
    CControl::setDirty(false);
    setVisible(false);
}

CVSTSlaveControl::~CVSTSlaveControl() {
    if (!master) return;
    auto& list = master->slaves;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

} // namespace VST::Controls
