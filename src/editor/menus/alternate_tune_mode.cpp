#include "editor/menus/alternate_tune_mode.h"

#include "engine/layer/layer_audio.h"
#include "engine/selected_layer.h"

namespace VST::quendel {

using platform::option_menu::node;

namespace {

node* alternate_tune_item(platform::option_menu::menu& m, int direction) {
    return direction == 0 || direction == 1 ? platform::option_menu::find_item_by_int(m, direction) : nullptr;
}

} // namespace

alternate_tune_mode::alternate_tune_mode(void* owner, sampler_engine& engine_ref) : menu_ex<int>(owner), engine(engine_ref) {
    add_item(nullptr, "upwards", 0);
    add_item(nullptr, "downwards", 1);
}

void alternate_tune_mode::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) return;
    set_checked_all(items().first(), nullptr, false);
    set_checked_path(alternate_tune_item(*this, layer->get_tuning().get_mode()), true);
}

void alternate_tune_mode::item_selected(platform::option_menu::native_view* view, node* item) {
    const int* direction = data_of(item);
    dsp::sampler::layer_audio* layer = direction ? lookup_selected_layer(engine) : nullptr;
    if (layer && (*direction == 0 || *direction == 1)) {
        layer->set_modified(true);
        tuning& t = layer->get_tuning();
        t.set_mode(*direction);
        t.update_table();
        t.set_modified(true);
    }
    menu::item_selected(view, item);
}

std::string alternate_tune_mode::get_text() {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    const node* n = layer ? alternate_tune_item(*this, layer->get_tuning().get_mode()) : nullptr;
    return n ? n->get()->short_label : std::string();
}

} // namespace VST::quendel
