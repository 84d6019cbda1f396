#include "editor/effects/phase_invert_module_edit_view.h"

#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"

namespace VST::quendel {

namespace {

using dsp::sampler::phase_invert_dsp_fx_module;

constexpr int32_t phase_button_frame_height = 14;

// Bit 0 the left, bit 1 the right channel of a stereo chain, bit 2 the mono chain's.
uint32_t phase_bit_of(int32_t tag) {
    switch (tag) {
    case phase_invert_module_edit_view::tag_left: return phase_invert_dsp_fx_module::invert_left;
    case phase_invert_module_edit_view::tag_right: return phase_invert_dsp_fx_module::invert_right;
    case phase_invert_module_edit_view::tag_mono: return phase_invert_dsp_fx_module::invert_mono;
    default: return 0;
    }
}

} // namespace

module_fx_edit_view* phase_invert_module_edit_view::create(const fx_view_args& args) {
    auto* invert = dynamic_cast<phase_invert_dsp_fx_module*>(args.module);
    return invert ? new phase_invert_module_edit_view(args, *invert) : nullptr;
}

phase_invert_module_edit_view::phase_invert_module_edit_view(const fx_view_args& args,
                                                             phase_invert_dsp_fx_module& invert)
    : module_fx_edit_view(args.base(open_height_pixels)), module(&invert), second_background(args.second_background) {
    preset_menu = add_control(make_fx_preset_control(*this, args, "com.files.main/presets/Phase Invert", effect_type));
    const auto button = [this, &args](CRect rect, int32_t tag, CPoint look) {
        return add_control(new VST::Controls::CVSTOnOffButton(rect, this, tag, args.header, nullptr, 0, look,
                                                              phase_button_frame_height, true));
    };
    left_button = button(CRect(67, 22, 138, 36), tag_left, CPoint(258, 1));
    right_button = button(CRect(168, 22, 239, 36), tag_right, CPoint(115, 1));
    mono_button = button(CRect(118, 22, 188, 36), tag_mono, CPoint(187, 1));
    update_visibility();
    update_controls();
}

void phase_invert_module_edit_view::update_visibility() {
    const bool open = is_open();
    // Layout 0 is mono; every other layout, none included, shows the stereo pair.
    const bool mono = module->get_channel_info().get_layout_id() == 0;
    left_button->setVisible(open && !mono);
    right_button->setVisible(open && !mono);
    mono_button->setVisible(open && mono);
}

void phase_invert_module_edit_view::update_controls() {
    bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
    const uint32_t mask = module->get_channel_mask();
    for (VST::Controls::CVSTOnOffButton* b : {left_button, right_button, mono_button})
        b->setValue((mask & phase_bit_of(b->getTag())) != 0 ? 1.0f : 0.0f);
}

bool phase_invert_module_edit_view::isDirty() const {
    if (!module->is_changed()) return module_fx_edit_view::isDirty();
    auto* self = const_cast<phase_invert_module_edit_view*>(this);
    self->update_controls();
    self->update_visibility();
    module->clear_changed();
    return true;
}

void phase_invert_module_edit_view::update(CDrawContext* context) {
    module_fx_edit_view::update(context);
    const int32_t layout = module->get_channel_info().get_layout_id();
    const bool usable = layout == 0 || layout == 1;
    if (bypass_button->isEnabled() == usable) return;
    bypass_button->setEnabled(usable);
    bypass_button->setDirty(true);
}

void phase_invert_module_edit_view::control_changed(platform::gui::CControl* control) {
    const uint32_t bit = phase_bit_of(control->getTag());
    if (bit == 0) return;
    const uint32_t mask = module->get_channel_mask();
    module->set_channel_mask(control->getValue() == 1.0f ? (mask | bit) : (mask & ~bit));
    update_controls();
}

void phase_invert_module_edit_view::draw(CDrawContext* context) {
    if (context) {
        if (CBitmap* look = getBackground()) {
            const CPoint origin = bitmap_offsets[0];
            look->drawTransparent(context, size_,
                                  is_open() ? origin : CPoint(origin.x, origin.y + bitmap_open_height));
        }
        draw_controls(context);
        CBitmap* header = get_header_bitmap();
        if (is_selected() && header) header->drawAlphaBlend(context, size_, selection_frame, 255);
    }
    setDirty(false);
}

} // namespace VST::quendel
