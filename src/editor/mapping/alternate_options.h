#pragma once
// The alternate page's options menu: the layer's alternates to select one, and the commands that
// create, rename, delete and bypass them. A new alternate gets a section of its own under the
// same name; renaming is the name field's, which the menu's events start. The questions before
// a deletion are asked with no engine lock held. GUI thread only.
#include <cstdint>
#include <utility>

#include "controls/option_menu.h"
#include "controls/vst_control.h"
#include "editor/core/view_bindings.h"

class sampler_engine;

namespace dsp::sampler {
class layer_audio;
}

namespace VST::quendel {

class alternate_options : public platform::option_menu::menu_ex<std::pair<int, int>>, public layer_menu_binding {
public:
    using node = platform::option_menu::node;

    // The first value of each item's pair; the second is the alternate's id for command_select.
    enum command : int {
        command_separator = 0,
        command_create = 1,
        command_rename = 2,
        command_delete = 3,
        command_select = 4,
        command_bypass_all = 7,
        command_delete_all = 8,
    };
    static constexpr int32_t event_refresh_all = 0x1000F;
    static constexpr int32_t event_new_alternate = 0x10010;
    static constexpr int32_t event_rename_alternate = 0x10011;
    static constexpr int32_t event_alternate_page = 0x10012;
    static constexpr int32_t event_mapping_page = 0x10014;
    static constexpr int32_t event_mapping_lists = 0x1001E;
    // Layer flags bit 3: every alternate is bypassed.
    static constexpr uint32_t flag_alternates_bypassed = 0x8;
    static constexpr const char* new_alternate_name = "untitled new alternate";

    alternate_options(void* naming_view, VST::Controls::CVSTControlListener* to, void* owner,
                      sampler_engine* for_engine, const void* parent_window);

    void set_layer(dsp::sampler::layer_audio* shown) override { layer = shown; }
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, node* item) override;
    // What item_selected runs for the pair.
    void run(int command, int alternate_id);

    VST::Controls::CVSTControlListener* listener;
    void* naming_view;  // as given
    dsp::sampler::layer_audio* layer = nullptr;
    sampler_engine* engine;
    const void* dialog_parent;

private:
    void create_alternate();
    void send(int32_t id, intptr_t data = 0);
};

} // namespace VST::quendel
