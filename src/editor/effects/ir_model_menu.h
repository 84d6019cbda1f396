#pragma once
// The impulse menus of the convolution reverbs: the recent audio files that lie in a virtual
// folder (in a "Recent Audio File(s)" submenu, closed by a separator), then "Import Audio
// File". The item of the impulse in use and its submenu are checked; the control shows the
// impulse file's name. A choice loads through the edition's load_impulse, moves the file to
// the front of the recent list and sends 0x10048 to the view. Rebuilt at every pop-up from a
// copy of the settings' list. GUI thread only; no error leaves the menu: a choice that fails
// ends in an alert and leaves the module's impulse as it was.
#include <cstdint>
#include <string>
#include <utility>

#include "controls/option_menu.h"
#include "controls/vst_control.h"

class sampler_engine;

namespace dsp::sampler {
class pleatra_dsp_fx_module;
class pleatra_pro_dsp_fx_module;
class pleatra_dsp_fx_module_base;
} // namespace dsp::sampler

namespace quendel::settings {
class global_settings;
}
namespace quendel::filez {
class audio_pools;
}

namespace VST::quendel {

// The view message after an impulse was loaded (or the channel layout changed).
inline constexpr int32_t message_impulse_loaded = 0x10048;

// (kind, URL): 0 a recent file (or the submenu and separator, with no URL), -1 the import.
using ir_menu_value = std::pair<int32_t, std::string>;

class ir_model_menu : public platform::option_menu::menu_ex<ir_menu_value> {
public:
    static constexpr int32_t kind_import = -1;
    static constexpr const char* recent_title = "Recent Audio File(s)";
    static constexpr const char* separator_title = "---------";
    static constexpr const char* import_title = "Import Audio File";
    static constexpr const char* none_text = "please select...";

    ir_model_menu(::quendel::settings::global_settings* settings, ::quendel::filez::audio_pools* pools, void* owner,
                  sampler_engine* engine, VST::Controls::CVSTControlListener* view);
    ~ir_model_menu() override;

    std::string get_text() override;
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    // Loads the URL into the module, then sends 0x10048 to the view. Errors are the caller's.
    virtual void load_impulse(const std::string& url, platform::option_menu::native_view* window) = 0;

    // "please select..." for no URL; else the text after the last "/" cut before its last ".".
    static std::string name_of_url(const std::string& url);

protected:
    virtual std::string module_url() const = 0;
    void tell_view();

    ::quendel::settings::global_settings* settings;
    ::quendel::filez::audio_pools* pools;
    std::string current_url;
    sampler_engine* engine;
    VST::Controls::CVSTControlListener* view_listener;

private:
    void choose(const ir_menu_value& chosen, platform::option_menu::native_view* window);
};

class ir_pleatra_le_model_menu : public ir_model_menu {
public:
    ir_pleatra_le_model_menu(::quendel::settings::global_settings* settings, ::quendel::filez::audio_pools* pools,
                             void* owner, sampler_engine* engine, dsp::sampler::pleatra_dsp_fx_module* module,
                             VST::Controls::CVSTControlListener* view);
    void load_impulse(const std::string& url, platform::option_menu::native_view* window) override;

protected:
    std::string module_url() const override;

private:
    dsp::sampler::pleatra_dsp_fx_module* module;
};

class ir_pleatra_pro_model_menu : public ir_model_menu {
public:
    ir_pleatra_pro_model_menu(::quendel::settings::global_settings* settings, ::quendel::filez::audio_pools* pools,
                              void* owner, sampler_engine* engine, dsp::sampler::pleatra_pro_dsp_fx_module* module,
                              VST::Controls::CVSTControlListener* view);
    void load_impulse(const std::string& url, platform::option_menu::native_view* window) override;

protected:
    std::string module_url() const override;

private:
    dsp::sampler::pleatra_pro_dsp_fx_module* module;
};

// The alert every failed impulse choice ends in: the message, titled "Holvo Oberlune".
void pleatra_alert(const std::string& message);

} // namespace VST::quendel
