#pragma once
// The mic modeler view's model menu: the models of the scrambled "mic_modeler_setup.txt" in the
// bundle's resources, arranged into submenus by "/" (matched ignoring case) with separators; the
// control shows the current model's file name and the pop-up checks its item. The list is read
// once per process and setup file and shared by every mic view; a file that cannot be read is
// told in one alert per process, later views only log it. GUI thread only.
#include <cstdint>
#include <string>

#include "base/files/file.h"
#include "controls/option_menu.h"
#include "controls/vst_control.h"

class sampler_engine;

namespace dsp::sampler {
class mic_dsp_fx_module;
}

namespace VST::quendel {

struct mic_model_item_data {
    std::string path;    // the model's sample URL; empty for submenus and separators
    std::string picture; // as the setup file writes it
};

class mic_model_menu : public platform::option_menu::menu_ex<mic_model_item_data> {
public:
    static constexpr const char* setup_file_name = "mic_modeler_setup.txt";
    static constexpr const char* no_model_text = "please select...";
    static constexpr const char* separator_text = "---------";
    static constexpr int32_t model_changed_event = 0x10048;

    mic_model_menu(void* owner, const std::string& file_name, bool first_flag, bool second_flag,
                   sampler_engine* engine, dsp::sampler::mic_dsp_fx_module* module,
                   VST::Controls::CVSTControlListener* listener);

    // Empties the menu and fills it from an open scrambled setup file; throws err::exception
    // for a file too large, unreadable, empty or corrupt (the models before the fault stay).
    void load_model_list(const files::file_ptr& file);
    // The submenu a "/"-separated path names below the root, made where missing; null (the
    // top level) for a path without parts.
    platform::option_menu::node* find_submenu(const std::string& path);

    // "please select..." without a model; else the model's file name without its extension.
    std::string get_text() override;
    // The same for a model path.
    static std::string text_of(const std::string& path);
    // The check on the model's item (path compared ignoring case) and the submenus above it.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    // Hands the model to the module (which loads nothing for the model it has), then 0x10048.
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

private:
    void add_from(const std::string& file_name);

    [[maybe_unused]] bool first_flag_;
    std::string file_name_;
    [[maybe_unused]] bool second_flag_;
    [[maybe_unused]] sampler_engine* engine_;
    dsp::sampler::mic_dsp_fx_module* module_;
    VST::Controls::CVSTControlListener* listener_;
};

} // namespace VST::quendel
