#pragma once
// The model menus of the cabinet modeler and the bass preamp modeler: the models of a scrambled
// setup file in the bundle's resources (one section per model, "/" for submenus, a label that
// begins with "-" for a separator), read once when the menu is made, never at a pop-up. The
// control shows the model's file name ("please select..." before one was chosen), the pop-up
// checks the model in use and every submenu above it, and a choice loads the model into the
// module and tells the view 0x10048. The module's strings are read as copies taken under its
// lock. GUI thread only.
#include <cstdint>
#include <string>

#include "base/files/file.h"
#include "controls/option_menu.h"
#include "controls/vst_control.h"

class sampler_engine;

namespace dsp::sampler {
class impulse_model_dsp_fx_module;
class cabinet_dsp_fx_module;
class bass_preamp_dsp_fx_module;
} // namespace dsp::sampler

namespace VST::quendel {

struct cabinet_model_item_data {
    std::string path;    // the impulse's canonical sample URL; empty for submenus and separators
    std::string picture; // the picture number as the setup file writes it
    float volume = 0.0f; // dB, handed to the module with the impulse
};
using bass_preamp_model_option_data = cabinet_model_item_data;

class impulse_model_menu : public platform::option_menu::menu_ex<cabinet_model_item_data> {
public:
    static constexpr const char* no_model_text = "please select...";
    static constexpr const char* separator_text = "---------";
    static constexpr int32_t model_changed_event = 0x10048;

    // Empties the menu and fills it from an open scrambled setup file; throws err::exception
    // for a file too large, unreadable, empty or corrupt (the models before the fault stay).
    void load_model_list(const files::file_ptr& file);
    // The submenu a "/"-separated path names, made where missing; null (the top level) for a
    // path without parts.
    platform::option_menu::node* find_or_add_submenu(const std::string& path);

    std::string get_text() override;
    // "please select..." for an empty path; else its file name without folder and extension.
    static std::string text_of(const std::string& path);
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    const std::string& get_file_name() const { return file_name_; }

protected:
    // ignore_case: labels of submenus and the check's path compared ignoring ASCII case.
    impulse_model_menu(void* owner, const std::string& file_name, dsp::sampler::impulse_model_dsp_fx_module* module,
                       VST::Controls::CVSTControlListener* listener, bool ignore_case);

private:
    // Reads the bundle's setup file; an error of the file shows one alert titled "Holvo
    // Oberlune" and keeps what was read; nothing else leaves the constructor.
    void read_setup_file();
    bool same(const std::string& a, const std::string& b) const;

    std::string file_name_;
    dsp::sampler::impulse_model_dsp_fx_module* module_;
    VST::Controls::CVSTControlListener* listener_;
    bool ignore_case_;
};

class cabinet_model_menu : public impulse_model_menu {
public:
    static constexpr const char* setup_file_name = "cabinet_modeler_setup.txt";
    cabinet_model_menu(void* owner, const std::string& file_name, bool first_flag, bool second_flag,
                       sampler_engine* engine, dsp::sampler::cabinet_dsp_fx_module* module,
                       VST::Controls::CVSTControlListener* listener);
};

// The bass preamp's models as an option menu, beside the plain item tree of the effect's own
// folder; names and checks ignore ASCII case.
class bass_preamp_model_menu_ex : public impulse_model_menu {
public:
    static constexpr const char* setup_file_name = "preamp_modeler_setup.txt";
    bass_preamp_model_menu_ex(void* owner, const std::string& file_name, int32_t first, int32_t second,
                              sampler_engine* engine, dsp::sampler::bass_preamp_dsp_fx_module* module,
                              VST::Controls::CVSTControlListener* listener);
};

} // namespace VST::quendel
