// The layer slot's name field: the shared layer menu pointed at the field's layer.
#include "editor/mapping/layer_patch_name.h"

#include "editor/mapping/layer_options_target.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"

namespace VST::quendel {

layer_patch_name_ex::layer_patch_name_ex(const Controls::CRect& size, Controls::CControlListener* listener,
                                         int32_t tag, const layer_patch_name_look& look,
                                         platform::option_menu::menu* menu, sampler_engine& engine, int32_t layer_id)
    : vst_option_menu(size, listener, tag, look.background, look.background, look.back_offset, 0,
                      Controls::CColor{0, 0, 0, 0}, Controls::CColor{0, 0, 0, 0}, look.font_name, look.text_colour,
                      look.text_offset, look.font_size, 0, menu, "", false, 2, Controls::CPoint(), look.back_offset,
                      look.text_colour, look.back_offset, Controls::CPoint(), Controls::CRect()),
      own_menu_(menu),
      target_(dynamic_cast<layer_options_target*>(menu)),
      engine_(engine),
      layer_id_(layer_id) {}

layer_patch_name_ex::~layer_patch_name_ex() = default;

layer_options_target* layer_patch_name_ex::target() const { return target_; }

void layer_patch_name_ex::set_text_colours(const Controls::CColor& colour) {
    if (text_colour == colour && pressed_text_colour == colour) return;
    text_colour = colour;
    pressed_text_colour = colour;
    setDirty(true);
}

bool layer_patch_name_ex::hitTest(const Controls::CPoint& where, int32_t) {
    // Each question its own hold of the engine's region, none held across the others.
    dsp::sampler::layer_audio* layer = engine_.get_layer(layer_id_);
    if (!layer || layer_id_ == 0) return false;
    if (engine_.count_selected_layers() != 1) return false;
    if (!layer->is_selected()) return false;
    return where.x >= size_.left && where.x <= size_.right && where.y >= size_.top && where.y <= size_.bottom;
}

Controls::CMouseEventResult layer_patch_name_ex::onMouseDown(Controls::CPoint& where, const int32_t& buttons) {
    if (layer_options_target* t = target()) {
        t->layer_id = layer_id_;
        t->listener = listener_;
    }
    return vst_option_menu::onMouseDown(where, buttons);
}

void layer_patch_name_ex::update(Controls::CDrawContext* context) {
    if (layer_options_target* t = target()) t->text_layer_id = layer_id_;
    if (!menu) {
        // Without the shared menu the field still names its layer.
        dsp::sampler::layer_audio* layer = layer_id_ != 0 ? engine_.get_layer(layer_id_) : nullptr;
        std::string now = layer ? layer->get_name() : std::string(no_layer_text);
        if (now != text) {
            text = std::move(now);
            setDirty(true);
        }
    }
    vst_option_menu::update(context);
}

} // namespace VST::quendel
