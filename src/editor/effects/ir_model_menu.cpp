#include "editor/effects/ir_model_menu.h"

#include <exception>

#include "audio/pools/audio_pools.h"
#include "audio/url/sample_url.h"
#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/files/hdd_file.h"
#include "base/platform/dialogs.h"
#include "editor/menus/preset_files.h"
#include "fx/convolution/pleatra_dsp_fx_module.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "plugin/global_settings.h"

namespace VST::quendel {

namespace {

// A regular file that a virtual folder holds: its URL text, or "" (nothing to load; an alert was
// shown for a file outside every folder). Pipes, sockets and devices are no impulse files: the
// load refuses them with the file's own words.
std::string ir_menu_url_of_file(const files::filepath& file, ::quendel::filez::audio_pools& pools) {
    if (!file.is_valid() || file.is_folder() || !file.exists()) return {};
    const ::quendel::filez::sample_url url(file, pools.get_file_access());
    if (url.empty()) {
        pleatra_alert("Cannot load file(s)!");
        return {};
    }
    return url.to_string();
}

} // namespace

void pleatra_alert(const std::string& message) { platform::message_box(message, platform::alert_title); }

ir_model_menu::ir_model_menu(::quendel::settings::global_settings* settings_, ::quendel::filez::audio_pools* pools_,
                             void* owner, sampler_engine* engine_, VST::Controls::CVSTControlListener* view)
    : menu_ex(owner), settings(settings_), pools(pools_), engine(engine_), view_listener(view) {}

ir_model_menu::~ir_model_menu() = default;

std::string ir_model_menu::name_of_url(const std::string& url) {
    if (url.empty()) return none_text;
    const std::size_t slash = url.rfind('/');
    std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

std::string ir_model_menu::get_text() { return name_of_url(module_url()); }

void ir_model_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    clear_children(items().first(), nullptr);
    current_url = module_url();
    const std::vector<std::string> recent = settings ? settings->recent_audio_files.get() : std::vector<std::string>();
    if (!recent.empty()) {
        platform::option_menu::node* sub = add_submenu(nullptr, recent_title, ir_menu_value{0, ""});
        for (const std::string& path : recent) {
            if (!pools) break;
            try {
                const files::filepath file(path);
                // Only regular files are offered: a pipe listed by an older version is left out.
                if (!files::is_regular_file(file.get_path())) continue;
                const ::quendel::filez::sample_url url(file, pools->get_file_access());
                if (url.empty()) continue;
                add_item(sub, file.get_name(), ir_menu_value{0, url.to_string()});
            } catch (const err::exception&) {
                // A file that vanished since it was listed gets no item.
            }
        }
        add_separator(nullptr, ir_menu_value{0, ""});
    }
    add_item(nullptr, import_title, ir_menu_value{kind_import, ""});
    if (current_url.empty()) return;
    if (platform::option_menu::node* n = platform::option_menu::find_item_if<ir_menu_value>(
            *this, [this](const ir_menu_value& v) { return !v.second.empty() && v.second == current_url; }))
        set_checked_path(n, true);
}

void ir_model_menu::item_selected(platform::option_menu::native_view* window, platform::option_menu::node* item) {
    const ir_menu_value* chosen = data_of(item);
    if (!chosen) return;
    try {
        choose(*chosen, window);
    } catch (const err::exception& e) {
        pleatra_alert(e.what());
    } catch (const std::exception& e) {
        log_unexpected("impulse menu", e.what());
    } catch (...) {
        log_unexpected("impulse menu", "an unknown error");
    }
}

void ir_model_menu::choose(const ir_menu_value& chosen, platform::option_menu::native_view* window) {
    if (chosen.first == kind_import) {
        if (!settings || !pools) return;
        const files::filepath file = settings->choose_audio_file(window);
        const std::string url = ir_menu_url_of_file(file, *pools);
        if (!url.empty()) load_impulse(url, window);
        return;
    }
    if (chosen.first != 0 || chosen.second.empty()) return;
    load_impulse(chosen.second, window);
    if (settings && pools) {
        const files::filepath file = pools->get_file_access().get_file_reference_for_url(chosen.second);
        if (file.is_valid()) settings->add_recent_audio_file(file);
    }
}

void ir_model_menu::tell_view() {
    if (view_listener) view_listener->message(message_impulse_loaded, this);
}

ir_pleatra_le_model_menu::ir_pleatra_le_model_menu(::quendel::settings::global_settings* settings_,
                                                   ::quendel::filez::audio_pools* pools_, void* owner,
                                                   sampler_engine* engine_, dsp::sampler::pleatra_dsp_fx_module* m,
                                                   VST::Controls::CVSTControlListener* view)
    : ir_model_menu(settings_, pools_, owner, engine_, view), module(m) {}

void ir_pleatra_le_model_menu::load_impulse(const std::string& url, platform::option_menu::native_view*) {
    if (module) module->select_impulse(url);
    tell_view();
}

std::string ir_pleatra_le_model_menu::module_url() const { return module ? module->copy_impulse_url() : ""; }

ir_pleatra_pro_model_menu::ir_pleatra_pro_model_menu(::quendel::settings::global_settings* settings_,
                                                     ::quendel::filez::audio_pools* pools_, void* owner,
                                                     sampler_engine* engine_,
                                                     dsp::sampler::pleatra_pro_dsp_fx_module* m,
                                                     VST::Controls::CVSTControlListener* view)
    : ir_model_menu(settings_, pools_, owner, engine_, view), module(m) {}

void ir_pleatra_pro_model_menu::load_impulse(const std::string& url, platform::option_menu::native_view*) {
    if (module) module->select_impulse(url);
    tell_view();
}

std::string ir_pleatra_pro_model_menu::module_url() const { return module ? module->copy_impulse_url() : ""; }

} // namespace VST::quendel
