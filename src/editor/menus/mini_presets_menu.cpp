#include "editor/menus/mini_presets_menu.h"

#include "base/err/exception.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"

namespace VST::quendel {

mini_presets_menu::mini_presets_menu(sampler_engine& engine, const std::string& path,
                                     VST::Controls::CVSTControlListener* to, const std::string& folder, void* owner,
                                     const std::string& filter, const std::string& extension_list, int32_t message,
                                     bool rebuild)
    : mini_presets_menu(preset_sources_of(engine), engine, path, to, folder, owner, filter, extension_list, message,
                        rebuild) {}

mini_presets_menu::mini_presets_menu(const preset_sources& with, sampler_engine& engine, const std::string& path,
                                     VST::Controls::CVSTControlListener* to, const std::string& folder, void* owner,
                                     const std::string& filter, const std::string& extension_list, int32_t message,
                                     bool rebuild)
    : presets_url_base_menu(with, engine, folder, owner, filter, extension_list, rebuild), target_path(path),
      listener(to), message_id(message) {
    display_text = please_select_text;
}

dsp::sampler::fx_load_context mini_presets_menu::effects_context() const {
    return effects_context_of(engine.get_services().host, engine.get_services().pools);
}

preset_target_ptr mini_presets_menu::get_target() {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    return layer ? resolve_target_path(*layer, target_path, effects_context()) : nullptr;
}

void mini_presets_menu::send(int32_t id) const {
    if (listener) listener->message(id, nullptr);
}

void mini_presets_menu::update() {
    try {
        preset_target_ptr target = get_target();
        if (!target) return;
        const std::string url = target->get_preset_url();
        if (url == current_url) return;
        current_url = url;
        display_text = preset_display_text(url);
    } catch (const err::exception& e) {
        err::log(std::string("presets menu: ") + e.what(), err::log_level_error, err::log_file_and_console);
    } catch (const std::exception& e) {
        log_unexpected("presets menu", e.what());
    }
}

void mini_presets_menu::item_selected(platform::option_menu::native_view*, node* item) {
    const preset_item* chosen = data_of(item);
    if (chosen && !chosen->url.empty()) load_chosen(chosen->url);
}

void mini_presets_menu::load_chosen(const std::string& url) {
    try {
        if (sources.files == nullptr) return;
        const std::string bytes = read_preset_url(*sources.files, url);
        if (bytes.empty()) return;
        if (preset_target_ptr target = get_target()) {
            load_preset_bytes(*target, bytes, url);
            send(0x10043);
        }
        send(message_id);
    } catch (const err::exception& e) {
        show_load_alert(e.what());
    } catch (const std::exception& e) {
        log_unexpected("presets menu", e.what());
    } catch (...) {
        log_unexpected("presets menu", "an unknown error");
    }
}

} // namespace VST::quendel
