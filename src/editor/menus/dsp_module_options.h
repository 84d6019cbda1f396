#pragma once
// The modulation page's rack menu: adds a modulation assignment with a plain source to the
// target section, creates a new layer module with an assignment that takes it as its source,
// reuses a module the layer has, loads, appends, copies, pastes and saves the section's
// modulation set-up ("mmco" preset files), and removes it. The target section is the section
// -1 of a layer that hosts an instrument plug-in, else the one selected section; without one
// every item does nothing. The tree is rebuilt at every pop-up. A preset is read whole and
// parsed before the section changes; saves write a new file renamed into place and give the
// section its preset URL only once the file is whole.
#include <cstdint>
#include <string>

#include "controls/option_menu.h"
#include "controls/vst_control.h"
#include "editor/menus/preset_files.h"
#include "editor/menus/typed_menus.h"

namespace dsp::sampler {
class keygroup;
class layer_audio;
} // namespace dsp::sampler

namespace VST::quendel {

// Items carry modifier_preset_item: kind, the command or the source kind of the assignment it
// adds; value, the LFO's wave shape or an existing module's id; url, a preset file or folder.
class dsp_module_options : public platform::option_menu::menu_ex<modifier_preset_item> {
public:
    using node = platform::option_menu::node;
    enum kind : int32_t {
        rack_new_lfo = -1,
        rack_new_ahdsr = -2,
        rack_new_glide = -3,
        rack_new_free_envelope = -5,
        rack_new_free_envelope_bipolar = -6,
        rack_new_step_modulator = -7,
        rack_new_step_modulator_bipolar = -8,
        rack_new_arpeggiator = -9,
        rack_new_step_sequencer = -10, // also separators, headings and "MODULATORS", never chosen
        rack_new_arranger = -11,
        rack_new_time_modulator = -12,
        rack_append_submenu = -20,
        rack_copy = -21,
        rack_copy_selected = -22,
        rack_paste = -23,
        rack_save_as = -25,
        rack_save_selected_as = -26,
        rack_remove_all = -27,
        rack_preset = -28,
        rack_append_preset = -29,
        rack_presets_submenu = -30,
    };
    // Editor events.
    static constexpr int32_t full_update_event = 0x1000F;
    static constexpr int32_t layer_update_event = 0x10014;
    static constexpr int32_t routing_to_end_event = 0x10016;
    static constexpr int32_t rack_to_end_event = 0x10017;
    static constexpr int32_t rack_to_module_event = 0x10018; // the module id as the argument

    dsp_module_options(const std::string& folder_url, const std::string& name_filter, sampler_engine& engine,
                       VST::Controls::CVSTControlListener* event_target, void* owner, int32_t default_destination);
    dsp_module_options(const preset_sources& sources, const std::string& folder_url, const std::string& name_filter,
                       sampler_engine& engine, VST::Controls::CVSTControlListener* event_target, void* owner,
                       int32_t default_destination);

    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, node* item) override;

    // The pasteboard holds a file that begins with "mmco" (at most 16 bytes are read).
    bool can_paste() const;
    // A preset file into the target section: in place of its assignments, or appended. A file
    // that does not begin with "mmco" changes no assignment; set_url makes the URL the
    // section's preset URL all the same. Errors show the load alert; a damaged file changes
    // nothing.
    void load_modifiers(const std::string& url, bool set_url, bool append);
    // The target section's assignments (all, or the selected ones) and the modules they use to
    // the file of the URL. Errors throw; the old file and the old preset URL then stay.
    void save_modifiers(const std::string& url, bool set_url);
    void save_selected_modifiers(const std::string& url, bool set_url);

    preset_sources sources;
    VST::Controls::CVSTControlListener* const event_target;
    const int32_t default_destination;
    sampler_engine& engine;
    const std::string folder_url;
    std::string url_root;
    std::string sub_path;
    std::string current_url;
    const std::string name_filter;
    const std::string extensions = "qwp";

private:
    struct rack_target {
        dsp::sampler::layer_audio* layer = nullptr;
        dsp::sampler::keygroup* section = nullptr;
        bool instrument = false;
    };
    rack_target find_target() const;
    void add_preset_tree(node* submenu, int32_t file_kind);
    void add_module_items(node* modulators, const rack_target& target);
    void send(int32_t id, intptr_t argument = 0) const;
    void save(const std::string& url, bool set_url, bool selected);
    void new_module(const rack_target& target, const modifier_preset_item& item);
    void existing_module(const rack_target& target, const modifier_preset_item& item);
    void plain_source(const rack_target& target, const modifier_preset_item& item);
    void copy(bool selected);
    void paste();
    void save_as(platform::option_menu::native_view* view, bool selected);
    void remove_all(platform::option_menu::native_view* view, const rack_target& target);
};

} // namespace VST::quendel
