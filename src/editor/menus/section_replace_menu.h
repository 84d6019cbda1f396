#pragma once
// A custom panel's menu that swaps one named section of the selected layer for the section a
// section file holds, keeping the name, so that the same menu can replace it again; and the
// replacement itself, which the section step buttons share.
#include <cstdint>
#include <string>
#include <string_view>

#include "controls/vst_control.h"
#include "editor/menus/presets_url_base_menu.h"

namespace VST::quendel {

// The section with that id in the selected layer becomes the first section of the layer the
// bytes (a section file, or a layer chunk) hold, named name and remembering url. The layer is
// looked up again after the file was read (a sample dialog may have let time pass); nothing
// happens when it or the section is gone. A file the reader refuses throws err::runtime_error
// with the reader's text.
void replace_section_from_bytes(sampler_engine& engine, int32_t section_id, std::string_view bytes,
                                const std::string& url, const std::string& name, const void* view);

class section_replace_menu : public presets_url_base_menu {
public:
    section_replace_menu(sampler_engine& engine, const std::string& section_name,
                         VST::Controls::CVSTControlListener* listener, const std::string& folder_url, void* owner,
                         const std::string& name_filter, const std::string& extensions, bool rebuild_on_open);
    section_replace_menu(const preset_sources& sources, sampler_engine& engine, const std::string& section_name,
                         VST::Controls::CVSTControlListener* listener, const std::string& folder_url, void* owner,
                         const std::string& name_filter, const std::string& extensions, bool rebuild_on_open);

    // The name of the file the section was last replaced from.
    void update() override;
    // Replaces the section by the chosen file's; 0x1003B before, then 0x10000, 0x1001E,
    // 0x10014 and 0x10012 on every path once the section was found.
    void item_selected(platform::option_menu::native_view* view, node* item) override;

    const std::string section_name;
    VST::Controls::CVSTControlListener* const listener;
};

} // namespace VST::quendel
