#include "editor/effects/module_fx_edit_view.h"

#include <algorithm>
#include <cmath>

#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "gui/frame.h"

namespace VST::quendel {

namespace {

using dsp::sampler::fx_bypassed;
using dsp::sampler::fx_open;
using dsp::sampler::fx_selected;

VST::Controls::control_setup base_setup(const fx_view_setup& s) {
    VST::Controls::control_setup setup;
    setup.bitmaps = {s.bitmaps[0], s.bitmaps[1], s.bitmaps[2], s.header};
    setup.bitmap_offsets = {s.origin, s.second_point, CPoint(), CPoint()};
    setup.style = s.style;
    return setup;
}

// The bypass button's own address: the module's bypass switch over the whole range.
automation_item bypass_address(const automation_item& address, int32_t module_id) {
    automation_item a = address;
    a.group_id = module_id;
    a.parameter = -1;
    a.minimum = 0.0f;
    a.maximum = 1.0f;
    return a;
}

} // namespace

module_fx_edit_view::module_fx_edit_view(const fx_view_setup& s)
    : CVSTControl(s.size, s.listener, 0, s.background, base_setup(s)), module(s.module), chain_node(s.chain_node),
      address(s.address), font_name(s.font_name), colour_a(s.colour_a), colour_b(s.colour_b),
      automation_menu(s.automation_menu), open_height(s.open_height), bitmap_open_height(s.open_height),
      engine(s.engine), owner(s.listener), menu_flag(s.menu_flag), chain(s.chain) {
    try {
        const VST::Controls::menu_ref menu(automation_menu);
        bypass_button = add_control(new automation_on_off_button(
            CRect(16, 2, 29, 15), this, tag_bypass, engine, menu, CPoint(), bypass_address(address, module->get_id()),
            s.header, nullptr, VST::Controls::style::bar_mode, bypass_frames, 13, true, menu_flag != 0, false));
        fold_button = add_control(new VST::Controls::CVSTOnOffButton(CRect(5, 4, 14, 13), this, tag_fold, s.header,
                                                                     nullptr, VST::Controls::style::invert_y,
                                                                     fold_frames, 9, true));
        bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
        fold_button->setValue(is_open() ? 1.0f : 0.0f);
    } catch (...) {
        release_controls();
        throw;
    }
}

module_fx_edit_view::~module_fx_edit_view() { release_controls(); }

void module_fx_edit_view::release_controls() noexcept {
    // Leaving the tree ends a gesture a child may be in, before it goes.
    for (VST::Controls::CVSTControl* c : controls) {
        c->setParentView(nullptr);
        c->setParentFrame(nullptr);
        c->forget();
    }
    controls.clear();
    mouse_control = nullptr;
}

void module_fx_edit_view::adopt(VST::Controls::CVSTControl* control) {
    try {
        controls.push_back(control);
    } catch (...) {
        control->forget();
        throw;
    }
    CRect r = control->getViewSize();
    r.offset(size_.left, size_.top);
    control->setViewSize(r, false);
    control->setParentView(getParentView());
    control->setParentFrame(getFrame());
}

float module_fx_edit_view::unit(double x) {
    if (!(x > 0.0)) return 0.0f;
    return x >= 1.0 ? 1.0f : float(x);
}

// ---- state ---------------------------------------------------------------------------------------

bool module_fx_edit_view::is_open() const { return module->has_flag(fx_open); }

int32_t module_fx_edit_view::get_height() const { return is_open() ? open_height : folded_height; }

CCoord module_fx_edit_view::get_center() const { return size_.top + get_height() / 2; }

bool module_fx_edit_view::is_selected() const { return module->is_selected(); }

void module_fx_edit_view::set_selected(bool selected) { module->set_flag(fx_selected, selected); }

bool module_fx_edit_view::hit_child(const CPoint& where) {
    for (VST::Controls::CVSTControl* c : controls)
        if (c->isVisible() && c->hitTest(where, -1)) return true;
    return false;
}

// The const poll of the toolkit may clear the module's changed flag and re-read the controls.
bool module_fx_edit_view::isDirty() const { return const_cast<module_fx_edit_view*>(this)->poll(); }

bool module_fx_edit_view::poll() {
    // The module's change is taken even when the view is dirty anyway, so that it shows in the
    // drawing this pass makes and not one pass later.
    bool dirty = CVSTControl::isDirty() || get_height() != getHeight();
    if (module->is_changed()) {
        module->clear_changed();
        update_controls();
        dirty = true;
    }
    if (dirty) return true;
    for (VST::Controls::CVSTControl* c : controls)
        if (c->isVisible() && c->isDirty()) return true;
    return false;
}

// ---- drawing ---------------------------------------------------------------------------------

void module_fx_edit_view::draw(CDrawContext* context) {
    if (context) {
        draw_look(context);
        draw_controls(context);
        draw_selection(context);
    }
    setDirty(false);
}

void module_fx_edit_view::draw_look(CDrawContext* context) {
    const CPoint origin = bitmap_offsets[0];
    CBitmap* look = getBackground();
    if (!look) return;
    if (!is_open()) {
        look->drawTransparent(context, size_, CPoint(origin.x, origin.y + bitmap_open_height));
        return;
    }
    // A view taller than its look keeps the look's last rows as its footer.
    const CCoord footer_top = std::max(size_.top, size_.bottom - footer_height);
    look->drawTransparent(context, CRect(size_.left, size_.top, size_.right, footer_top), origin);
    look->drawTransparent(context, CRect(size_.left, footer_top, size_.right, size_.bottom),
                          CPoint(origin.x, origin.y + bitmap_open_height - footer_height));
}

void module_fx_edit_view::draw_selection(CDrawContext* context) {
    CBitmap* header = get_header_bitmap();
    if (!is_selected() || !header) return;
    for (CCoord top = size_.top; top < size_.bottom; top += overlay_band) {
        const CRect band(size_.left, top, size_.right, std::min(top + overlay_band, size_.bottom));
        header->drawAlphaBlend(context, band, selection_overlay, 255);
    }
}

void module_fx_edit_view::draw_controls(CDrawContext* context) {
    // Controls outside the clip would draw nothing: a redraw of a changed part skips them.
    CRect clip;
    context->getClipRect(clip);
    const CPoint& at = context->getOffset();
    clip.offset(-at.x, -at.y);
    for (VST::Controls::CVSTControl* c : controls)
        if (c->isVisible() && !intersection(c->getViewSize(), clip).isEmpty()) c->draw(context);
}

bool module_fx_edit_view::invalidate_parts(const CRect* parts, std::size_t count) const {
    platform::gui::CFrame* frame = getFrame();
    const CView* list = getParentView();
    if (!frame || !list) return false;
    // The views lie in their list's coordinates.
    const CRect at = list->getFrameRect();
    for (std::size_t i = 0; i < count; ++i) {
        CRect r = parts[i];
        frame->invalidRect(r.offset(at.left, at.top));
    }
    return true;
}

// ---- mouse -----------------------------------------------------------------------------------

CMouseEventResult module_fx_edit_view::onMouseDown(CPoint& where, const int32_t& buttons) {
    mouse_control = nullptr;
    for (VST::Controls::CVSTControl* c : controls) {
        if (!c->isVisible() || !c->hitTest(where, -1)) continue;
        mouse_control = c;
        return c->onMouseDown(where, buttons);
    }
    return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult module_fx_edit_view::onMouseUp(CPoint& where, const int32_t& buttons) {
    if (mouse_control) return mouse_control->onMouseUp(where, buttons);
    return platform::gui::kMouseEventHandled;
}

CMouseEventResult module_fx_edit_view::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (mouse_control) return mouse_control->onMouseMoved(where, buttons);
    return platform::gui::kMouseEventHandled;
}

// ---- size, tree and update ---------------------------------------------------------------------

void module_fx_edit_view::setViewSize(const CRect& rect, bool invalidate) {
    const CCoord left = size_.left;
    const CCoord top = size_.top;
    CVSTControl::setViewSize(rect, invalidate);
    const int32_t dx = int32_t(size_.left - left);
    const int32_t dy = int32_t(size_.top - top);
    if (dx == 0 && dy == 0) return;
    for (VST::Controls::CVSTControl* c : controls) {
        CRect r = c->getViewSize();
        r.offset(dx, dy);
        c->setViewSize(r, true);
    }
}

void module_fx_edit_view::setParentView(CView* parent) {
    CVSTControl::setParentView(parent);
    for (VST::Controls::CVSTControl* c : controls) c->setParentView(parent);
}

void module_fx_edit_view::setParentFrame(platform::gui::CFrame* frame) {
    CVSTControl::setParentFrame(frame);
    for (VST::Controls::CVSTControl* c : controls) c->setParentFrame(frame);
}

void module_fx_edit_view::update(CDrawContext* context) {
    for (VST::Controls::CVSTControl* c : controls) c->update(context);
}

// ---- messages ----------------------------------------------------------------------------------

void module_fx_edit_view::valueChanged(CDrawContext*, platform::gui::CControl* control) {
    if (!control) return;
    switch (control->getTag()) {
    case tag_bypass:
        set_bypass(control->getValue());
        send_parameter_change(-1, module->is_bypassed() ? 1.0f : 0.0f);
        return;
    case tag_fold:
        // Only a value of exactly 1 opens the view.
        module->set_flag(fx_open, control->getValue() == 1.0f);
        fold_changed();
        if (owner) owner->message(message_view_folded, this);
        return;
    case tag_preset:
        update_controls();
        setDirty(true);
        return;
    default: control_changed(control); return;
    }
}

// Leaving bypass resets the module's signal state: under the chain's lock, between blocks.
void module_fx_edit_view::set_bypass(float value) {
    bool done = false;
    if (chain) chain->for_each_module([&](dsp::sampler::dsp_fx_module& m) {
        if (&m != module) return;
        m.set_bypass_value(value);
        done = true;
    });
    if (!done) module->set_bypass_value(value);
}

int32_t module_fx_edit_view::message(int32_t, void*) { return 0; }

void module_fx_edit_view::send_parameter_change(int32_t index, float value) {
    if (!owner) return;
    automation_item record = address;
    record.group_id = module->get_id();
    record.parameter = index;
    record.value = value;
    owner->message(message_parameter_change, &record);
}

void kept_look_key::take_look_of(module_fx_edit_view& view) {
    look = view.getBackground();
    look_changes = look ? look->getChanges() : 0;
    const CRect& at = view.getViewSize();
    this->view = CRect(0, 0, at.width(), at.height());
    origin = view.bitmap_offsets[0];
}

} // namespace VST::quendel
