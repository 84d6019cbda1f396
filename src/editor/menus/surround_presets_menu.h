#pragma once
// The mixer page's presets of the surround outputs' set-up: choosing a file applies its
// configuration block to the mixer at once, "save as..." writes the current one to a new file
// in the user's folder. Every installed library's presets are listed, whatever library the
// project is restricted to; the control always shows "please select...".
#include <string>

#include "controls/vst_control.h"
#include "editor/menus/presets_url_base_menu.h"

namespace VST::quendel {

class surround_presets_menu : public presets_url_base_menu {
public:
    surround_presets_menu(sampler_engine& engine, VST::Controls::CVSTControlListener* listener,
                          const std::string& folder_url, void* owner, const std::string& name_filter,
                          const std::string& extensions);
    surround_presets_menu(const preset_sources& sources, sampler_engine& engine,
                          VST::Controls::CVSTControlListener* listener, const std::string& folder_url, void* owner,
                          const std::string& name_filter, const std::string& extensions);

    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    // A file: its block to the mixer, then 0x10012. A file shorter than a block or of another
    // kind shows the load alert and changes nothing; an empty one does nothing.
    void item_selected(platform::option_menu::native_view* view, node* item) override;

    VST::Controls::CVSTControlListener* const listener;

private:
    void save_as(platform::option_menu::native_view* view);
};

} // namespace VST::quendel
