#pragma once
// The preset menu of the module and effect editors: the presets in a "presets" submenu, then
// "copy" (the module's settings to the system clipboard as a temporary preset file), "paste"
// (such a file of the same kind of module), and "save as..." (a new preset in the user's
// folder). standard_presets_menu works on the module a target path names; the _ex form on a
// module given to it. Saves write a new file that takes the old one's place only once whole.
#include <cstdint>
#include <string>

#include "editor/core/view_bindings.h"
#include "editor/menus/mini_presets_menu.h"

namespace dsp::sampler {
class dsp_fx_chain;
}

namespace VST::quendel {

class standard_presets_menu : public mini_presets_menu {
public:
    // preset_tag: the chunk tag as its four bytes in memory ('dfxm', 'dsmd', 'voah', 'cmsm');
    // module_type_id: what a pasted "dfxm" or "dsmd" must carry at byte 12.
    standard_presets_menu(sampler_engine& engine, const std::string& target_path,
                          VST::Controls::CVSTControlListener* listener, const std::string& folder_url, void* owner,
                          const std::string& name_filter, int32_t module_type_id, const std::string& extensions,
                          uint32_t preset_tag, int32_t message_id);
    standard_presets_menu(const preset_sources& sources, sampler_engine& engine, const std::string& target_path,
                          VST::Controls::CVSTControlListener* listener, const std::string& folder_url, void* owner,
                          const std::string& name_filter, int32_t module_type_id, const std::string& extensions,
                          uint32_t preset_tag, int32_t message_id);

    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, node* item) override;

    // Whether the file's first bytes (at most 16 are read) are this module's kind of chunk.
    bool accepts_paste(const std::string& head) const;

    const uint32_t preset_tag;
    const int32_t module_type_id;

private:
    void paste();
    void copy();
    void save_as(platform::option_menu::native_view* view);
};

// A module of the selected layer's rack, named by its id.
struct rack_module_id {
    int32_t id = 0;
};

class standard_presets_menu_ex : public standard_presets_menu, public envelope_menu_binding {
public:
    // No target until set_envelope gives it a section's envelope (the section page's menu);
    // meanwhile choosing, pasting and saving change nothing.
    standard_presets_menu_ex(sampler_engine& engine, VST::Controls::CVSTControlListener* listener,
                             const std::string& folder_url, void* owner, const std::string& name_filter,
                             int32_t module_type_id, const std::string& extensions, uint32_t preset_tag,
                             int32_t message_id);
    standard_presets_menu_ex(const preset_sources& sources, sampler_engine& engine,
                             VST::Controls::CVSTControlListener* listener, const std::string& folder_url, void* owner,
                             const std::string& name_filter, int32_t module_type_id, const std::string& extensions,
                             uint32_t preset_tag, int32_t message_id);
    // A module the menu's owner keeps alive (a layer module, the volume envelope, a curve).
    standard_presets_menu_ex(sampler_engine& engine, dsp::sampler::module_interface& target,
                             VST::Controls::CVSTControlListener* listener, const std::string& folder_url, void* owner,
                             const std::string& name_filter, int32_t module_type_id, const std::string& extensions,
                             uint32_t preset_tag, int32_t message_id);
    // An effect of a chain, reached by its id under the chain's lock.
    standard_presets_menu_ex(sampler_engine& engine, dsp::sampler::dsp_fx_chain& chain, int32_t module_id,
                             VST::Controls::CVSTControlListener* listener, const std::string& folder_url, void* owner,
                             const std::string& name_filter, int32_t module_type_id, const std::string& extensions,
                             uint32_t preset_tag, int32_t message_id);
    standard_presets_menu_ex(const preset_sources& sources, sampler_engine& engine,
                             dsp::sampler::module_interface& target, VST::Controls::CVSTControlListener* listener,
                             const std::string& folder_url, void* owner, const std::string& name_filter,
                             int32_t module_type_id, const std::string& extensions, uint32_t preset_tag,
                             int32_t message_id);
    // A module of the selected layer's rack (a module view's own), found by its id for every
    // operation and loaded under the layer's lock: the render never reads a module while a
    // preset rewrites it.
    standard_presets_menu_ex(sampler_engine& engine, rack_module_id module, VST::Controls::CVSTControlListener* listener,
                             const std::string& folder_url, void* owner, const std::string& name_filter,
                             int32_t module_type_id, const std::string& extensions, uint32_t preset_tag,
                             int32_t message_id);
    standard_presets_menu_ex(const preset_sources& sources, sampler_engine& engine, rack_module_id module,
                             VST::Controls::CVSTControlListener* listener, const std::string& folder_url, void* owner,
                             const std::string& name_filter, int32_t module_type_id, const std::string& extensions,
                             uint32_t preset_tag, int32_t message_id);

    preset_target_ptr get_target() override;
    // An envelope of a section of the selected layer, or none; only identifies it: each use finds
    // the section that owns it under the layer's lock, and does nothing once it is gone.
    void set_envelope(dsp::sampler::volume_ahdsr* envelope) override { envelope_ = envelope; }
    const dsp::sampler::volume_ahdsr* get_envelope() const noexcept { return envelope_; }

    dsp::sampler::module_interface* const target = nullptr;
    dsp::sampler::dsp_fx_chain* const chain = nullptr;
    const int32_t module_id = 0;
    const bool rack_module = false;

private:
    const dsp::sampler::volume_ahdsr* envelope_ = nullptr;
};

} // namespace VST::quendel
