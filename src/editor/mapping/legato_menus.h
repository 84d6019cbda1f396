#pragma once
// The legato page's menus. legato_section_edit_select lists the layer's legato entries to select
// one, and creates, renames, deletes and bypasses them and switches the layer's "next key only"
// mode; renaming is the name field's, which the menu's events start. legato_section_select
// chooses one of the six section targets of the selected entry: none, the whole layer (target 4
// only, and for one entry at a time), an alternate's own section or an ordinary section, in
// blocks of thirty when there are more. The questions before a deletion are asked with no
// engine lock held. GUI thread only.
#include <cstdint>
#include <string>
#include <utility>

#include "controls/option_menu.h"
#include "controls/vst_control.h"
#include "editor/core/view_bindings.h"

class sampler_engine;

namespace dsp::sampler {
class layer_audio;
class legato;
}

namespace VST::quendel {

class legato_section_edit_select : public platform::option_menu::menu_ex<std::pair<int, int>>,
                                   public layer_menu_binding {
public:
    using node = platform::option_menu::node;

    enum command : int {
        command_separator = 0,
        command_create = 1,
        command_rename = 2,
        command_delete = 3,
        command_select = 4,
        command_bypass_all = 7,
        command_delete_all = 8,
        command_next_key_only = 9,
    };
    static constexpr int32_t event_refresh_all = 0x1000F;
    static constexpr int32_t event_alternate_page = 0x10012;
    static constexpr int32_t event_rename_legato = 0x1001A;
    static constexpr int32_t event_legato_list_to_end = 0x10039;
    // Second layer flags: a legato phrase follows the next key only.
    static constexpr uint32_t flag_next_key_only = 0x200;
    static constexpr const char* new_legato_name = "untitled new legato";

    legato_section_edit_select(VST::Controls::CVSTControlListener* to, void* owner, const void* parent_window);

    void set_layer(dsp::sampler::layer_audio* shown) override { layer = shown; }
    // Without a layer the items of the last opening stay.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, node* item) override;
    void run(int command, int legato_id);

    VST::Controls::CVSTControlListener* listener;
    dsp::sampler::layer_audio* layer = nullptr;
    const void* dialog_parent;

private:
    void send(int32_t id, intptr_t data = 0);
};

class legato_section_select : public platform::option_menu::menu_ex<int> {
public:
    using node = platform::option_menu::node;

    static constexpr int value_unused = 0;
    static constexpr int value_layer = -1;
    static constexpr int value_none = -2;  // separators and submenu titles
    static constexpr int32_t target_count = 6;
    // The target that may name the whole layer: the section the entry belongs to.
    static constexpr int32_t layer_target = 4;
    static constexpr int32_t block_size = 30;

    legato_section_select(VST::Controls::CVSTControlListener* to, void* owner, int32_t target, sampler_engine* for_engine);

    std::string get_text() override;
    // Without a layer the items of the last opening stay.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, node* item) override;
    // Sets this menu's target of the selected entry; nothing without a layer or for value_none.
    void assign(int value);

    // The target value of the entry (0..5 as the page numbers them); 0 outside the targets.
    static int32_t target_of(const dsp::sampler::legato& entry, int32_t target);

    VST::Controls::CVSTControlListener* listener;
    int32_t target_index;
    sampler_engine* engine;

private:
    dsp::sampler::layer_audio* selected_layer() const;
};

} // namespace VST::quendel
