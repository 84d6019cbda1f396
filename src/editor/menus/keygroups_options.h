#pragma once
// The mapping page's editing menu: the zone commands (selection, clipboard, root keys, section
// assignment, undo), the section commands and the page's view preferences, all on the selected
// layer. The tree is rebuilt from that layer every time just before the menu opens, with one
// submenu level per alternate and groups of thirty free sections where there are many.
// GUI thread only.
#include <cstdint>
#include <utility>

#include "controls/option_menu.h"
#include "controls/vst_control.h"
#include "editor/menus/section_commands.h"

class hd_access;
class sampler_engine;

namespace quendel::filez {
class audio_pools;
}

namespace dsp::sampler {
class layer_audio;
class zone_clipboard;

// Every row of the mapping list selected: the files in no section, the MIDI files and every
// ordinary section.
void mark_for_module_edit(layer_audio& layer);
} // namespace dsp::sampler

namespace VST::quendel {

// True when the item's command is the key.
bool command_equals(const std::pair<int, int>& value, int key);

class keygroups_options : public platform::option_menu::menu_ex<std::pair<int, int>> {
public:
    using node = platform::option_menu::node;

    // Layer flags the menu reads and toggles.
    static constexpr uint32_t layer_midi_view = 0x1000;
    static constexpr uint32_t layer_unassigned_selected = 0x20000;
    static constexpr uint32_t layer_classic_alternates = 0x4000000;
    static constexpr uint32_t layer_select_by_midi = 0x10000000;
    static constexpr uint32_t layer_midi_files_selected = 0x20000000;
    static constexpr uint32_t layer_root_key_hidden = 0x40000000;
    // Free sections per group of the copy and move submenus.
    static constexpr int32_t group_size = 30;

    keygroups_options(dsp::sampler::zone_clipboard& zones, VST::Controls::CVSTControlListener& to, void* owner,
                      hd_access& files, ::quendel::filez::audio_pools& pools, sampler_engine& for_engine);
    ~keygroups_options() override = default;

    // Rebuilds the tree from the selected layer and marks it; without one the last tree stays.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, node* item) override;

    dsp::sampler::zone_clipboard& zone_clipboard;
    VST::Controls::CVSTControlListener& listener;
    hd_access& hd;
    ::quendel::filez::audio_pools& audio_pools;
    sampler_engine& engine;
    // How exports reach the disk; tests make it fail.
    section_file_writer write_section_file = nullptr;

private:
    void build_fixed_items(dsp::sampler::layer_audio& layer);
    void build_section_submenus(dsp::sampler::layer_audio& layer);
    void set_marks(dsp::sampler::layer_audio& layer);
    node* find(int command);
    void send(int32_t id);
    void send(int32_t id, int32_t argument);
    // True when the command is one of the zone, list-selection, create or preference rows.
    bool run_zone_command(dsp::sampler::layer_audio& layer, int command, int argument,
                          platform::option_menu::native_view* view);
};

} // namespace VST::quendel
