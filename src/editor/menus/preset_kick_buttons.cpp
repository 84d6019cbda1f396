#include "editor/menus/preset_kick_buttons.h"

#include "base/err/exception.h"
#include "editor/menus/section_replace_menu.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"

namespace VST::quendel {

namespace {

void send_step(CVSTControlListener* listener, int32_t id) {
    if (listener) listener->message(id, nullptr);
}

dsp::sampler::fx_load_context button_effects(sampler_engine& engine) {
    return effects_context_of(engine.get_services().host, engine.get_services().pools);
}

} // namespace

preset_step::preset_step(const preset_sources& with, const std::string& folder, bool forward)
    : sources(with), folder_url(folder), step_forward(forward) {
    if (sources.files) url_root = sources.files->get_url_root(folder_url);
    if (folder_url.size() > url_root.size()) sub_path = folder_url.substr(url_root.size());
}

std::string preset_step::folder_for(const std::string& current_url) const {
    if (!sources.files) return {};
    std::string folder = current_url.empty() ? folder_url : sources.files->get_url_root(current_url) + sub_path;
    if (!sources.files->url_exists(folder)) folder = folder_url;
    return files::file_access::is_root_url(folder) ? std::string() : folder;
}

std::string preset_step::step_from(const std::string& folder, const std::string& current_url, const char* extension) const {
    return step_forward ? sources.files->get_next_url(folder, current_url, extension)
                        : sources.files->get_previous_url(folder, current_url, extension);
}

small_presets_kick_button::small_presets_kick_button(sampler_engine& e, const std::string& path,
                                                     CVSTControlListener* to, const std::string& folder,
                                                     int32_t forward, const CRect& size, int32_t tag,
                                                     int32_t frame_height, CBitmap* background, CBitmap* alternate,
                                                     const CPoint& offset, uint32_t style, bool transparent)
    : small_presets_kick_button(preset_sources_of(e), e, path, to, folder, forward, size, tag, frame_height,
                                background, alternate, offset, style, transparent) {}

small_presets_kick_button::small_presets_kick_button(const preset_sources& with, sampler_engine& e,
                                                     const std::string& path, CVSTControlListener* to,
                                                     const std::string& folder, int32_t forward, const CRect& size,
                                                     int32_t tag, int32_t frame_height, CBitmap* background,
                                                     CBitmap* alternate, const CPoint& offset, uint32_t style,
                                                     bool transparent)
    : CVSTKickButton(size, this, tag, frame_height, background, alternate, offset, style, transparent),
      preset_step(with, folder, forward != 0), engine(e), target_path(path), listener(to) {}

preset_target_ptr small_presets_kick_button::get_target() {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    return layer ? resolve_target_path(*layer, target_path, button_effects(engine)) : nullptr;
}

void small_presets_kick_button::valueChanged(CDrawContext*, CControl* control) {
    if (control == nullptr || control->getValue() != 1.0f || sources.files == nullptr) return;
    try {
        preset_target_ptr target = get_target();
        if (!target) return;
        const std::string current = target->get_preset_url();
        const std::string folder = folder_for(current);
        if (folder.empty()) return;
        try {
            const std::string next = step_from(folder, current, "qwp");
            if (!next.empty() && next != current) {
                const std::string bytes = read_preset_url(*sources.files, next);
                if (!bytes.empty()) {
                    load_preset_bytes(*target, bytes, next);
                    send_step(listener, 0x10043);
                }
            }
        } catch (const err::exception& e) {
            show_load_alert(e.what());
        } catch (const std::exception& e) {
            log_unexpected("presets step button", e.what());
        }
        send_step(listener, 0x1003D);
    } catch (const err::exception& e) {
        show_load_alert(e.what());
    } catch (...) {
        log_unexpected("presets step button", "an unknown error");
    }
}

small_presets_kick_button_ex::small_presets_kick_button_ex(sampler_engine& e, dsp::sampler::module_interface& module,
                                                           CVSTControlListener* to, const std::string& folder,
                                                           int32_t forward, const CRect& size, int32_t tag,
                                                           int32_t frame_height, CBitmap* background,
                                                           CBitmap* alternate, const CPoint& offset, uint32_t style,
                                                           bool transparent)
    : small_presets_kick_button_ex(preset_sources_of(e), e, module, to, folder, forward, size, tag, frame_height,
                                   background, alternate, offset, style, transparent) {}

small_presets_kick_button_ex::small_presets_kick_button_ex(const preset_sources& with, sampler_engine& e,
                                                           dsp::sampler::module_interface& module,
                                                           CVSTControlListener* to, const std::string& folder,
                                                           int32_t forward, const CRect& size, int32_t tag,
                                                           int32_t frame_height, CBitmap* background,
                                                           CBitmap* alternate, const CPoint& offset, uint32_t style,
                                                           bool transparent)
    : small_presets_kick_button(with, e, "", to, folder, forward, size, tag, frame_height, background, alternate,
                                offset, style, transparent),
      target(module) {}

preset_target_ptr small_presets_kick_button_ex::get_target() { return module_target(target); }

section_replace_kick_button::section_replace_kick_button(sampler_engine& e, const std::string& name,
                                                         CVSTControlListener* to, const std::string& folder,
                                                         int32_t forward, const CRect& size, int32_t tag,
                                                         int32_t frame_height, CBitmap* background, CBitmap* alternate,
                                                         const CPoint& offset, uint32_t style, bool transparent)
    : section_replace_kick_button(preset_sources_of(e), e, name, to, folder, forward, size, tag, frame_height,
                                  background, alternate, offset, style, transparent) {}

section_replace_kick_button::section_replace_kick_button(const preset_sources& with, sampler_engine& e,
                                                         const std::string& name, CVSTControlListener* to,
                                                         const std::string& folder, int32_t forward, const CRect& size,
                                                         int32_t tag, int32_t frame_height, CBitmap* background,
                                                         CBitmap* alternate, const CPoint& offset, uint32_t style,
                                                         bool transparent)
    : CVSTKickButton(size, this, tag, frame_height, background, alternate, offset, style, transparent),
      preset_step(with, folder, forward != 0), engine(e), section_name(name), listener(to) {}

void section_replace_kick_button::valueChanged(CDrawContext*, CControl* control) {
    if (control == nullptr || control->getValue() != 1.0f || sources.files == nullptr) return;
    try {
        int32_t section_id = 0;
        std::string current;
        {
            dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
            if (!layer) return;
            dsp::sampler::shared_hold hold(layer->get_layer_lock());
            dsp::sampler::keygroup* s = find_section_by_name(layer->get_sections(), section_name);
            if (!s) return;
            section_id = s->get_id();
            current = s->file_url;
        }
        const std::string folder = folder_for(current);
        if (folder.empty()) return;
        try {
            const std::string next = step_from(folder, current, "qwis");
            if (!next.empty() && next != current) {
                const std::string bytes = read_preset_url(*sources.files, next);
                send_step(listener, 0x1003B);
                if (!bytes.empty()) replace_section_from_bytes(engine, section_id, bytes, next, section_name, nullptr);
            }
        } catch (const err::exception& e) {
            show_load_alert(e.what());
        } catch (const std::exception& e) {
            log_unexpected("section step button", e.what());
        }
        for (int32_t id : {0x10000, 0x1001E, 0x10014, 0x10012}) send_step(listener, id);
    } catch (const err::exception& e) {
        show_load_alert(e.what());
    } catch (...) {
        log_unexpected("section step button", "an unknown error");
    }
}

} // namespace VST::quendel
