#include "editor/menus/quick_edit_page_menu.h"

#include "engine/layer/layer_audio.h"
#include "engine/selected_layer.h"

namespace VST::quendel {

using platform::option_menu::node;

namespace {

constexpr int quick_edit_pages = 8;

node* quick_edit_page_item(platform::option_menu::menu& m, int page) {
    return page >= 0 && page < quick_edit_pages ? platform::option_menu::find_item_by_int(m, page) : nullptr;
}

} // namespace

quick_edit_custom_controls_page_mode::quick_edit_custom_controls_page_mode(void* owner, sampler_engine& engine_ref)
    : menu_ex<int>(owner), engine(engine_ref) {
    for (int page = 0; page < quick_edit_pages; ++page) add_item(nullptr, "page " + std::to_string(page + 1), page);
}

void quick_edit_custom_controls_page_mode::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    const dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) return;
    set_checked_all(items().first(), nullptr, false);
    set_checked_path(quick_edit_page_item(*this, layer->get_custom_control_page()), true);
}

void quick_edit_custom_controls_page_mode::item_selected(platform::option_menu::native_view* view, node* item) {
    if (const int* page = data_of(item); page && *page >= 0 && *page < quick_edit_pages)
        if (dsp::sampler::layer_audio* layer = lookup_selected_layer(engine)) layer->set_custom_control_page(*page);
    menu::item_selected(view, item);
}

std::string quick_edit_custom_controls_page_mode::get_text() {
    const dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    const node* n = layer ? quick_edit_page_item(*this, layer->get_custom_control_page()) : nullptr;
    return n ? n->get()->short_label : std::string();
}

} // namespace VST::quendel
