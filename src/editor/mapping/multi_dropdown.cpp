#include "editor/mapping/multi_dropdown.h"

#include "engine/project/multi.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"

namespace VST::quendel {

multi_dropdown::multi_dropdown(const platform::gui::CRect& size, platform::gui::CControlListener* to, int32_t tag,
                               const multi_dropdown_look& look, sampler_engine& sampler, int32_t layer_set_index,
                               const document_menu_sources& sources, void* menu_owner)
    : multi_dropdown(size, to, tag, look, sampler, layer_set_index,
                     memory::intrusive_ptr<multi_option_menu_ex>(
                         new multi_option_menu_ex(sources, sampler, to, layer_set_index, menu_owner))) {}

// The control takes its own reference; the caller's goes when the construction ends.
multi_dropdown::multi_dropdown(const platform::gui::CRect& size, platform::gui::CControlListener* to, int32_t tag,
                               const multi_dropdown_look& look, sampler_engine& sampler, int32_t layer_set_index,
                               const memory::intrusive_ptr<multi_option_menu_ex>& made)
    : vst_option_menu(size, to, tag, look.background, look.pressed_bitmap, look.back_offset, 0, look.back_colour,
                      look.back_colour, look.font_name, look.text_colour, look.text_offset, look.font_size,
                      platform::gui::kLeftText, made.get(), std::string(), false, 1, look.back_offset,
                      look.back_offset, look.text_colour, look.back_offset, platform::gui::CPoint(),
                      platform::gui::CRect()),
      engine(sampler), disabled_text_colour(look.disabled_text_colour), index(layer_set_index) {}

multi_dropdown::~multi_dropdown() = default;

multi_option_menu_ex* multi_dropdown::get_layer_set_menu() const {
    return static_cast<multi_option_menu_ex*>(menu.get());
}

void multi_dropdown::set_selected_index(int32_t selected) {
    if (selected == index) return;
    index = selected;
    if (multi_option_menu_ex* m = get_layer_set_menu()) m->set_index(selected);
    setDirty(true);
}

std::string multi_dropdown::set_name() {
    return in_engine_section(engine, [&] {
        project& p = engine.get_project();
        return index >= 0 && std::size_t(index) < p.get_multi_count() ? p[std::size_t(index)].get_name() : std::string();
    });
}

void multi_dropdown::draw(platform::gui::CDrawContext* context) {
    draw_background(context);
    setDirty(false);
    const std::string name = set_name();
    if (name.empty()) return;
    platform::gui::CRect area = text_area();
    context->setFontColor(enabled ? text_colour : disabled_text_colour);
    context->setFont(font_name, font_size);
    context->drawString(std::string(1, char('A' + index)), area, false, platform::gui::kLeftText);
    area.left += letter_room;
    draw_fitted_text(context, name, area, false, platform::gui::kLeftText);
}

} // namespace VST::quendel
