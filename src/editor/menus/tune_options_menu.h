#pragma once
// The tuning menus of the tuning page and the layer strip: "standard", the tuning files of the
// factory, the libraries and the user, and by mode "edit" (0: opens the tuning page) or
// "save as..." and "exit" (1: closes it). The control shows the selected layer's tuning file
// name, with " (e)" while the tuning has unsaved edits. A tuning file is loaded whole and
// checked before the layer's tuning changes; a save writes a new file renamed into place, and
// the layer takes the file's URL and name only once the file is whole.
#include <cstdint>
#include <string>

#include "controls/vst_control.h"
#include "editor/menus/presets_url_base_menu.h"

namespace VST::quendel {

class tune_options_menu_ex : public presets_url_base_menu {
public:
    enum kind : int32_t {
        tune_save_as = -1,
        tune_edit = -2,
        tune_standard = -4,
        tune_exit = -6,
    };
    // Editor events: the tuning controls read the layer again; the tuning page opens or closes.
    static constexpr int32_t tuning_changed_event = 0x1003F;
    static constexpr int32_t tuning_page_event = 0x10040;

    tune_options_menu_ex(sampler_engine& engine, VST::Controls::CVSTControlListener* event_target,
                         const std::string& folder_url, void* owner, const std::string& name_filter, int32_t mode,
                         const std::string& extensions);
    tune_options_menu_ex(const preset_sources& sources, sampler_engine& engine,
                         VST::Controls::CVSTControlListener* event_target, const std::string& folder_url, void* owner,
                         const std::string& name_filter, int32_t mode, const std::string& extensions);

    // The layer's tuning file name, " (e)" appended while edited; no layer keeps the text.
    void update() override;
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, node* item) override;

    VST::Controls::CVSTControlListener* const event_target;
    const int32_t mode;
    bool shown_edited = false;

private:
    void send(int32_t id) const;
    void choose_standard();
    void load_tuning(const std::string& url);
    void save_as(platform::option_menu::native_view* view);
};

} // namespace VST::quendel
