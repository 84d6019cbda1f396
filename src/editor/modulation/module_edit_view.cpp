#include "editor/modulation/module_edit_view.h"

#include <cmath>

#include "base/chunks/chunk.h"
#include "base/memory/intrusive_ptr.h"
#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/clip_scope.h"
#include "controls/option_menu_control.h"
#include "editor/menus/standard_presets_menu.h"

namespace VST::quendel {

namespace {

using dsp::sampler::module_off;
using dsp::sampler::module_open;
using dsp::sampler::module_selected;

constexpr int32_t module_view_font_size = 8;
constexpr CColor module_view_black{0, 0, 0, 255};

} // namespace

module_edit_view::module_edit_view(const module_view_args& a, int32_t height_open, bool with_selected_looks,
                                   int32_t bypass_parameter)
    : CViewContainer(a.rect, nullptr, a.background), module_node(a.module_node), module(a.module),
      shared_bitmap(a.shared_bitmap), editor_listener(a.listener), name_font(a.font_name),
      name_colour(a.name_colour), name_font_size(a.font_size), value_colour(a.value_colour),
      display_colour(a.display_colour), menu_owner(a.menu_owner), engine(a.engine), automation(a.automation),
      open_height(height_open), selected_looks(with_selected_looks) {
    useOffscreen(false);
    setBackgroundOffset(a.background_offset);
    if (shared_bitmap) shared_bitmap->remember();
    try {
        const VST::Controls::menu_ref menu(automation.menu);
        bypass_button = add_control(new obl_automation_on_off_button(
            CRect(16, 1, 29, 14), this, tag_bypass, automation.access, menu, CPoint(), address_of(bypass_parameter),
            shared_bitmap, nullptr, 0, bypass_look, 13, true, true, false));
        fold_button = add_control(new VST::Controls::CVSTOnOffButton(CRect(4, 3, 13, 12), this, tag_fold,
                                                                     shared_bitmap, nullptr,
                                                                     VST::Controls::style::invert_y, fold_look, 9, true));
        update_header();
    } catch (...) {
        // The children go with the container; the bitmap is the view's own to give back.
        release_children();
        if (shared_bitmap) shared_bitmap->forget();
        throw;
    }
}

module_edit_view::~module_edit_view() {
    // The controls leave first, so that a gesture they are in ends while the view stands.
    release_children();
    if (shared_bitmap) shared_bitmap->forget();
}

void module_edit_view::adopt(platform::gui::CView* control) {
    if (!addView(control)) {
        control->forget();
        throw err::logic_error("module_edit_view: a control could not be added");
    }
}

automation_item module_edit_view::address_of(int32_t parameter) const {
    automation_item a;
    a.target_type = automation_item::target_layer_module;
    a.group_id = module->get_module_id();
    a.parameter = parameter;
    a.minimum = 0.0f;
    a.maximum = 1.0f;
    return a;
}

void module_edit_view::add_preset_control(const CRect& rect, int32_t tag, const std::string& folder_word,
                                          const CPoint& look, const CPoint& pressed_look) {
    memory::intrusive_ptr<standard_presets_menu_ex> presets;
    if (engine)
        presets = new standard_presets_menu_ex(*engine, rack_module_id{module->get_module_id()}, this,
                                               "com.files.main/presets/" + folder_word, menu_owner, "",
                                               module->get_type_id(), "qwp", chunks::make_tag("dsmd"),
                                               message_module_preset_loaded);
    preset_control = add_control(new VST::Controls::dynamic_option_menu_ex(
        rect, this, tag, presets.get(), shared_bitmap, shared_bitmap, look, 0, module_view_black, module_view_black,
        name_font, value_colour, CPoint(), module_view_font_size, 2, pressed_look, pressed_look, value_colour,
        pressed_look, CPoint()));
}

VST::Controls::vst_option_menu* module_edit_view::add_loop_menu(int32_t tag, platform::option_menu::menu* menu) {
    constexpr uint32_t loop_menu_style = 0x100000;
    return add_control(new VST::Controls::vst_option_menu(
        CRect(224, 1, 274, 15), this, tag, shared_bitmap, shared_bitmap, CPoint(1, 33), loop_menu_style,
        module_view_black, module_view_black, name_font, value_colour, CPoint(-3, -1), name_font_size,
        platform::gui::kRightText, menu, "loop", false, 1, CPoint(1, 33), CPoint(1, 47), value_colour, CPoint(1, 47),
        CPoint(), CRect()));
}

automation_param_display* module_edit_view::make_display(const module_display_spec& d) {
    const VST::Controls::menu_ref menu(automation.menu);
    return new obl_automation_param_display(
        d.rect, this, d.tag, automation.access, menu, CPoint(), address_of(d.parameter), shared_bitmap, shared_bitmap,
        d.range, d.minimum, d.steps, 0.0, d.drag_step, shared_bitmap, 0, 2, 3, name_font, value_colour,
        automation.colours[0], automation.colours[1], automation.colours[2], d.extra_colour, d.extra_colour,
        d.text_offset, name_font_size, platform::gui::kRightText, d.format, true, d.looks.well, d.looks.dragged,
        d.looks.dragged, display_colour, shared_bitmap, d.looks.typed, nullptr, CPoint(), "", 32, display_colour, 0,
        0, 0, nullptr, true, false);
}

VST::Controls::CVSTParamDisplayDeluxe* module_edit_view::make_plain_display(const module_display_spec& d) {
    return new VST::Controls::CVSTParamDisplayDeluxe(
        d.rect, this, d.tag, shared_bitmap, shared_bitmap, d.range, d.minimum, d.steps, 0.0, d.drag_step,
        shared_bitmap, 0, 2, 3, name_font, value_colour, d.extra_colour, d.extra_colour, d.text_offset, name_font_size,
        platform::gui::kRightText, d.format, true, d.looks.well, d.looks.dragged, d.looks.dragged, display_colour,
        shared_bitmap, d.looks.typed, nullptr, CPoint(), "", 32, display_colour, 0, 0, 0, nullptr);
}

float module_edit_view::unit(double x) {
    if (!(x > 0.0)) return 0.0f;
    return x >= 1.0 ? 1.0f : float(x);
}

VST::Controls::CVSTControl* module_edit_view::control_of(int32_t tag) const {
    for (platform::gui::CView* v : children_) {
        auto* c = dynamic_cast<VST::Controls::CVSTControl*>(v);
        if (c && c->getTag() == tag) return c;
    }
    return nullptr;
}

// ---- state ---------------------------------------------------------------------------------------

bool module_edit_view::is_open() const { return module->has_flag(module_open); }

int32_t module_edit_view::get_height() const { return is_open() ? open_height : folded_height; }

CCoord module_edit_view::get_center() const { return size_.top + get_height() / 2; }

bool module_edit_view::is_selected() const { return module->has_flag(module_selected); }

void module_edit_view::set_selected(bool selected) { module->set_flag(module_selected, selected); }

void module_edit_view::update_header() {
    bypass_button->setValue(module->has_flag(module_off) ? 1.0f : 0.0f);
    fold_button->setValue(is_open() ? 1.0f : 0.0f);
}

void module_edit_view::update_controls() { update_header(); }

bool module_edit_view::hit_child(const CPoint& where) {
    const CPoint local(where.x - size_.left, where.y - size_.top);
    for (platform::gui::CView* v : children_)
        if (v->isVisible() && v->getMouseEnabled() && v->hitTest(local, platform::gui::kLButton)) return true;
    return false;
}

// ---- drawing -----------------------------------------------------------------------------------

void module_edit_view::drawBackgroundRect(CDrawContext* context, const CRect& rect) {
    const CCoord h = open_height;
    const bool selected = selected_looks && is_selected();
    const CCoord look = is_open() ? (selected ? h + folded_height : 0) : (selected ? 2 * h + folded_height : h);
    const CPoint& origin = getBackgroundOffset();
    if (CBitmap* ground = getBackground())
        ground->draw(context, rect,
                     CPoint(origin.x + rect.left - size_.left, origin.y + look + rect.top - size_.top));
    VST::Controls::clip_scope clip(context, rect);
    context->setFont(name_font, name_font_size, 0);
    context->setFontColor(name_colour);
    CRect name = name_rect;
    name.offset(size_.left, size_.top);
    context->drawString(module->get_display_name(), name, false, platform::gui::kLeftText);
}

void module_edit_view::draw(CDrawContext* context) {
    CViewContainer::draw(context);
    if (context && shared_bitmap && is_selected()) shared_bitmap->drawAlphaBlend(context, size_, selection_overlay, 255);
    setDirty(false);
}

bool module_edit_view::isDirty() const {
    if (CViewContainer::isDirty() || get_height() != getHeight()) return true;
    for (platform::gui::CView* v : children_)
        if (v->isVisible() && v->isDirty()) return true;
    return false;
}

void module_edit_view::update(CDrawContext* context) {
    CViewContainer::update(context);
    // Setting a control to the value it has, or showing a shown one, draws nothing.
    update_controls();
    enable_controls();
}

// ---- messages ----------------------------------------------------------------------------------

void module_edit_view::valueChanged(CDrawContext*, platform::gui::CControl* control) {
    if (!control) return;
    switch (control->getTag()) {
    case tag_bypass: module->set_flag(module_off, is_on(control->getValue())); return;
    case tag_fold:
        // Only a value of exactly 1 opens the view.
        module->set_flag(module_open, is_on(control->getValue()));
        enable_controls();
        if (editor_listener) editor_listener->message(message_module_view_changed, nullptr);
        return;
    default: control_changed(control); return;
    }
}

int32_t module_edit_view::message(int32_t id, void*) {
    if (id != message_module_preset_loaded) return 0;
    // A preset may also change what the view shows (an LFO's wave or tempo sync).
    update_controls();
    enable_controls();
    setDirty(true);
    return 0;
}

} // namespace VST::quendel
