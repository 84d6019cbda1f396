#include "editor/panels/custom_panel_controls.h"

#include <algorithm>

#include "base/strings/conversions.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"

namespace VST::quendel {

namespace custom_controls_detail {

int64_t width_of(const CBitmap* bitmap) { return bitmap != nullptr ? int64_t(bitmap->getWidth()) : 0; }

// The custom control an automation-bound panel control stands for; -1 for none.
int32_t custom_index_of(const automation_item& target) {
    return target.target_type == automation_item::target_custom_control ? target.parameter : -1;
}

} // namespace custom_controls_detail

using namespace custom_controls_detail;

custom_control_look read_custom_control_look(sampler_engine* engine, int32_t index, bool with_assigned,
                                             bool with_name) {
    custom_control_look look;
    if (engine == nullptr || index < 0 || index >= dsp::sampler::layer_audio::custom_control_count) return look;
    dsp::sampler::layer_audio* layer = lookup_selected_layer(*engine);
    if (layer == nullptr) return look;
    const dsp::sampler::custom_control& record = layer->get_custom_control(index);
    look.layer = true;
    look.style = record.colour;
    if (with_assigned) look.assigned = layer->is_custom_control_assigned(index);
    if (with_name) look.name = record.name;
    return look;
}

int32_t style_image_x(int32_t base, int32_t style, int32_t step, int64_t bitmap_width) noexcept {
    if (style <= 0 || step <= 0) return base;
    const int64_t x = int64_t(base) + int64_t(style) * int64_t(step);
    return x < bitmap_width ? int32_t(x) : base;
}

template <class Base>
void custom_style_form<Base>::draw(CDrawContext* context) {
    const custom_control_look look = read_custom_control_look(engine, custom_index_of(this->target), false, false);
    if (look.layer) {
        CBitmap* bitmap = image_slot == 1 ? this->get_bitmap(1) : this->getBackground();
        CPoint& offset = this->bitmap_offsets[image_slot == 1 ? 1 : 0];
        offset.x = style_image_x(int32_t(base_offset.x), look.style, style_step, width_of(bitmap));
        offset.y = base_offset.y;
    }
    Base::draw(context);
}

template class custom_style_form<obl_automation_knob>;
template class custom_style_form<obl_automation_on_off_button>;
template class custom_style_form<obl_automation_step_button>;
template class custom_style_form<obl_automation_vertical_slider>;
template class custom_style_form<obl_automation_horizontal_slider>;

void custom_automation_param_display::draw(CDrawContext* context) {
    const custom_control_look look = read_custom_control_look(engine, custom_index_of(target), true, false);
    // The base shows its own state colours; for an unassigned target it takes this one.
    if (look.layer) unassigned_colour = look.assigned ? assigned_text_colour : unassigned_text_colour;
    obl_automation_param_display::draw(context);
}

// ---- custom_text_edit --------------------------------------------------------------------------

void custom_text_edit::take_look(const custom_control_look& look) {
    last_assigned = look.assigned;
    const bool styled = look.assigned && look.style >= 0 && look.style < 8;
    text_color = styled ? colours[std::size_t(look.style)] : colours[8];
}

void custom_text_edit::draw(CDrawContext* context) {
    const custom_control_look look = read_custom_control_look(engine, custom_control_index, true, false);
    if (look.layer) take_look(look);
    text_edit::draw(context);
}

void custom_text_edit::update(CDrawContext* context) {
    text_edit::update(context);
    const custom_control_look look = read_custom_control_look(engine, custom_control_index, true, true);
    const std::string_view shown =
        look.layer ? look.name.substr(0, std::size_t(std::max(max_length, 0))) : std::string_view();
    if (shown != text) set_text(std::string(shown));
    if (look.layer && look.assigned != last_assigned) {
        take_look(look);
        invalid();
    }
}

// ---- into_text_edit ------------------------------------------------------------------------------

std::string into_text_edit::read_text() const {
    if (engine == nullptr || path.empty()) return {};
    const std::size_t slash = path.find('/');
    if (!strings::equal_no_case(std::string_view(path).substr(0, slash), "midi module") || slash == std::string::npos)
        return {};
    dsp::sampler::layer_audio* layer = lookup_selected_layer(*engine);
    if (layer == nullptr) return {};
    return layer->get_midi_module_info("midi module" + path.substr(slash));
}

void into_text_edit::update(CDrawContext* context) {
    std::string now = read_text();
    if (now.size() > std::size_t(std::max(max_length, 0))) now.resize(std::size_t(std::max(max_length, 0)));
    if (now != text) {
        // Shown and edit text together; an edit in progress ends.
        editing = false;
        set_text(now);
    }
    text_edit::update(context);
}

} // namespace VST::quendel
