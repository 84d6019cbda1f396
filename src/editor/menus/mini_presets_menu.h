#pragma once
// The preset menu of one module of the selected layer, named by a target path ("layer/filter",
// "module/LFO # 1", "section/Strings/fx/delay 1"). It lists the folder's presets as every URL
// preset menu does, loads the chosen one into the module and shows the module's current
// preset. The path is resolved again in every operation, so the menu follows the selection.
#include <cstdint>
#include <string>

#include "controls/vst_control.h"
#include "editor/menus/preset_target.h"
#include "editor/menus/presets_url_base_menu.h"

namespace VST::quendel {

class mini_presets_menu : public presets_url_base_menu {
public:
    // The engine's own folders and libraries.
    mini_presets_menu(sampler_engine& engine, const std::string& target_path, VST::Controls::CVSTControlListener* listener,
                      const std::string& folder_url, void* owner, const std::string& name_filter,
                      const std::string& extensions, int32_t message_id, bool rebuild_on_open);
    mini_presets_menu(const preset_sources& sources, sampler_engine& engine, const std::string& target_path,
                      VST::Controls::CVSTControlListener* listener, const std::string& folder_url, void* owner,
                      const std::string& name_filter, const std::string& extensions, int32_t message_id,
                      bool rebuild_on_open);

    // The module's preset name, or "please select..." when it has none; a path that names no
    // module keeps the text.
    void update() override;
    // A preset file: loaded into the module (0x10043, then message_id); with no module only
    // message_id. A file that cannot be loaded shows the load alert and sends nothing.
    void item_selected(platform::option_menu::native_view* view, node* item) override;

    // The module the path names now; none without a single selected layer.
    virtual preset_target_ptr get_target();

    const std::string target_path;
    VST::Controls::CVSTControlListener* const listener;
    const int32_t message_id;

protected:
    void send(int32_t id) const;
    // The chosen file into the target: the alert on failure, the messages as above.
    void load_chosen(const std::string& url);
    dsp::sampler::fx_load_context effects_context() const;
};

} // namespace VST::quendel
