#pragma once
// The zone map's context menu: the clipboard on the selected zones (cut, copy, paste, delete,
// trim, duplicate), the selection commands, one step of undo and redo, new sections from the
// selection, moving and copying the selected zones into a section chosen from submenus (one
// per alternate, the free sections in blocks of thirty), and the root-key commands. Every
// command works on the layer the map shows, through the layer's and the clipboard's own zone
// operations; the menu decides what is on offer just before it opens and tells the editor what
// to refresh afterwards. GUI thread only.
#include <cstdint>
#include <utility>

#include "controls/option_menu.h"
#include "controls/vst_control.h"

class sampler_engine;

namespace dsp::sampler {
class layer_audio;
class zone_clipboard;
} // namespace dsp::sampler

namespace VST::quendel {

class zone_editor;

class zone_edit_options : public platform::option_menu::menu_ex<std::pair<int, int>> {
public:
    using node = platform::option_menu::node;

    // The actions of the items (the first value of each item's pair).
    enum action : int {
        action_new_section = 2,
        action_cut = 3,
        action_copy = 4,
        action_paste = 5,
        action_delete = 6,
        action_root_key_up = 7,
        action_root_key_down = 8,
        action_root_key_center = 9,
        action_trim = 14,
        action_move_submenu = 15,
        action_copy_submenu = 16,
        action_copy_to_section = 21,
        action_move_to_section = 22,
        action_invert_selection = 33,
        action_select_all = 35,
        action_duplicate = 36,
        action_section_per_zone = 82,
        action_remove_from_sections = 83,
        action_undo = 84,
        action_redo = 85,
        action_deselect_all = 135,
        action_replace_file = 136,
    };
    static constexpr int32_t event_zones_changed = 0x10000;
    static constexpr int32_t event_rename_section = 0x10001;
    static constexpr int32_t event_sections_changed = 0x1001E;
    static constexpr int32_t event_clear_audio_editor = 0x1003B;
    static constexpr int32_t event_section_list_to_end = 0x1003C;
    // Free sections per block of the section submenus.
    static constexpr int32_t block_size = 30;
    static constexpr const char* new_section_name = "untitled new section";

    // The fixed items in their order; the section submenus are filled on every opening.
    zone_edit_options(dsp::sampler::zone_clipboard* clipboard, VST::Controls::CVSTControlListener* to, void* owner,
                      sampler_engine* for_engine, const void* parent_window);

    // Without a layer nothing; else the section submenus rebuilt and every fixed item enabled
    // as the layer stands.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, node* item) override;
    // The action of an item's pair, as item_selected runs it on the layer.
    void run(int command, int section_id, platform::option_menu::native_view* view);

    // The first item holding the pair, depth first; null when none.
    node* find(int command, int section_id = 0);

    dsp::sampler::zone_clipboard* zone_clipboard;
    VST::Controls::CVSTControlListener* listener;
    dsp::sampler::layer_audio* layer = nullptr;  // the map's layer, set when the menu opens
    sampler_engine* engine;
    const void* dialog_parent;

private:
    void build_section_submenus(dsp::sampler::layer_audio& edited);
    void send(int32_t id, intptr_t data = 0);
};

// Makes the map's zone options menu and lets its secondary click pop it up at the press
// point with the map's layer; the map keeps the menu as long as it lives.
void attach_zone_options_menu(zone_editor& map, dsp::sampler::zone_clipboard* clipboard,
                              VST::Controls::CVSTControlListener* listener, void* owner, sampler_engine* engine);

} // namespace VST::quendel
