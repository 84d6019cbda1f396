#pragma once
// The quick-edit page's automation presets: the custom knobs' and buttons' set-up with the
// layer's custom-control automation, loaded from and saved to preset files, and the removals of
// knob or button automation and assignments. Works on the selected layer; a preset is refused
// by its tag and version before the layer changes, a save writes a new file renamed into place
// and names the layer's preset only once the file is whole.
#include <cstdint>
#include <string>

#include "controls/vst_control.h"
#include "editor/menus/presets_url_base_menu.h"

namespace VST::quendel {

class quick_edit_presets_base_menu : public presets_url_base_menu {
public:
    enum kind : int32_t {
        quick_save_as = -1,
        quick_remove_automation = -21,
        quick_remove_knob_automation = -22,
        quick_remove_button_automation = -23,
        quick_remove_knob_assignments = -24,
        quick_remove_button_assignments = -25,
        quick_remove_assignments = -26,
    };
    // The editor brings its automation-bound controls up to date.
    static constexpr int32_t changed_event = 0x10045;

    quick_edit_presets_base_menu(sampler_engine& engine, VST::Controls::CVSTControlListener* event_target,
                                 const std::string& folder_url, void* owner, const std::string& name_filter,
                                 const std::string& extensions);
    quick_edit_presets_base_menu(const preset_sources& sources, sampler_engine& engine,
                                 VST::Controls::CVSTControlListener* event_target, const std::string& folder_url,
                                 void* owner, const std::string& name_filter, const std::string& extensions);

    // The selected layer's preset name; "please select..." without a layer or a preset.
    void update() override;
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, node* item) override;
    virtual void notify_changed();

    VST::Controls::CVSTControlListener* const event_target;

private:
    void load(const std::string& url);
    void save_as(platform::option_menu::native_view* view);
};

} // namespace VST::quendel
