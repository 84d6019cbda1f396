#include "editor/menus/standard_presets_menu.h"

#include "base/err/exception.h"
#include "base/files/file_name.h"
#include "base/files/folder_operations.h"
#include "base/platform/dialogs.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"

namespace VST::quendel {

namespace {

constexpr uint32_t standard_dfxm = chunks::make_tag("dfxm");
constexpr uint32_t standard_dsmd = chunks::make_tag("dsmd");
constexpr uint32_t standard_voah = chunks::make_tag("voah");
constexpr uint32_t standard_cmsm = chunks::make_tag("cmsm");

} // namespace

standard_presets_menu::standard_presets_menu(sampler_engine& engine, const std::string& path,
                                             VST::Controls::CVSTControlListener* to, const std::string& folder,
                                             void* owner, const std::string& filter, int32_t type_id,
                                             const std::string& extension_list, uint32_t tag, int32_t message)
    : standard_presets_menu(preset_sources_of(engine), engine, path, to, folder, owner, filter, type_id,
                            extension_list, tag, message) {}

standard_presets_menu::standard_presets_menu(const preset_sources& with, sampler_engine& engine, const std::string& path,
                                             VST::Controls::CVSTControlListener* to, const std::string& folder,
                                             void* owner, const std::string& filter, int32_t type_id,
                                             const std::string& extension_list, uint32_t tag, int32_t message)
    : mini_presets_menu(with, engine, path, to, folder, owner, filter, extension_list, message, true),
      preset_tag(tag), module_type_id(type_id) {}

bool standard_presets_menu::accepts_paste(const std::string& head) const {
    if (preset_tag == 0 || tag_of(head) != preset_tag) return false;
    if (preset_tag == standard_dfxm || preset_tag == standard_dsmd)
        return head.size() >= 16 && int32_t(word_at(head, 12)) == module_type_id;
    return preset_tag == standard_voah || preset_tag == standard_cmsm;
}

void standard_presets_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    remove_all_items();
    node* presets = add_submenu(nullptr, "presets", preset_item{preset_submenu, ""});
    if (sources.files != nullptr && !files::file_access::is_main_url(folder_url)) {
        try {
            add_folder_items(presets, sources.files->get_folder_for_url(folder_url), folder_url, alias_depth, preset_file,
                             false);
        } catch (const err::exception&) {
            // A folder that cannot be read lists nothing.
        }
    } else {
        add_preset_roots(presets, true);
    }
    add_separator(nullptr, preset_item{preset_separator, ""});
    add_item(nullptr, "copy", preset_item{preset_copy, ""});
    node* paste_item = add_item(nullptr, "paste", preset_item{preset_paste, ""}, platform::option_menu::disabled);
    add_separator(nullptr, preset_item{preset_separator, ""});
    add_item(nullptr, "save as...", preset_item{preset_save_as, ""});
    // Only the head of the pasteboard's file is read, whatever its size, at every pop-up.
    const files::filepath pasted = pasteboard_file();
    if (pasted.is_valid() && accepts_paste(read_file_head(pasted, paste_probe_bytes))) set_enabled(paste_item, true);
    select_item_by_url();
}

void standard_presets_menu::item_selected(platform::option_menu::native_view* view, node* item) {
    const preset_item* chosen = data_of(item);
    if (!chosen) return;
    if (!chosen->url.empty()) {
        load_chosen(chosen->url);
        return;
    }
    switch (chosen->kind) {
    case preset_paste: paste(); break;
    case preset_copy: copy(); break;
    case preset_save_as: save_as(view); break;
    default: break;
    }
}

void standard_presets_menu::paste() {
    try {
        const files::filepath pasted = pasteboard_file();
        if (!pasted.is_valid()) return;
        preset_target_ptr target = get_target();
        if (!target) return;
        const std::string bytes = read_preset_file(pasted);
        if (bytes.empty()) return;
        try {
            load_preset_bytes(*target, bytes, pasted.get_path(), true);
            send(0x10043);
        } catch (const err::exception& e) {
            show_load_alert(e.what());
        }
        send(message_id);
    } catch (const err::exception& e) {
        show_load_alert(e.what());
    } catch (const std::exception& e) {
        log_unexpected("presets menu paste", e.what());
    } catch (...) {
        log_unexpected("presets menu paste", "an unknown error");
    }
}

void standard_presets_menu::copy() {
    try {
        if (sources.files == nullptr) return;
        preset_target_ptr target = get_target();
        if (!target) return;
        const files::filepath temp = pasteboard_folder(*sources.files);
        if (!temp.is_valid()) return;
        const std::string bytes = target->save_chunk();
        const files::filepath file = files::create_unique_file(temp, "qwp");
        write_preset_file(file.get_path(), bytes);
        platform::copy_file_to_pasteboard(file);
    } catch (const err::exception& e) {
        report_save_error(e.what());
    } catch (const std::exception& e) {
        log_unexpected("presets menu copy", e.what());
    } catch (...) {
        log_unexpected("presets menu copy", "an unknown error");
    }
}

void standard_presets_menu::save_as(platform::option_menu::native_view* view) {
    try {
        if (sources.files == nullptr || !get_target()) return;
        files::filepath folder = sources.files->get_file_reference_for_url(std::string("com.files.home") + sub_path);
        std::string name;
        if (!platform::save_file_dialog("", folder, name, "qwp", view)) return;
        files::file_name chosen(name);
        chosen.ensure_extension("qwp");
        // The layer may have been replaced while the panel was open.
        preset_target_ptr target = get_target();
        if (!target) return;
        const std::string url = url_for_file_in(*sources.files, folder, chosen.get_file_name());
        save_preset_to(*target, folder.get_path() + "/" + chosen.get_file_name(), url);
    } catch (const err::exception& e) {
        report_save_error(e.what());
    } catch (const std::exception& e) {
        log_unexpected("presets menu save as", e.what());
    } catch (...) {
        log_unexpected("presets menu save as", "an unknown error");
    }
}

standard_presets_menu_ex::standard_presets_menu_ex(sampler_engine& engine, dsp::sampler::module_interface& module,
                                                   VST::Controls::CVSTControlListener* to, const std::string& folder,
                                                   void* owner, const std::string& filter, int32_t type_id,
                                                   const std::string& extension_list, uint32_t tag, int32_t message)
    : standard_presets_menu_ex(preset_sources_of(engine), engine, module, to, folder, owner, filter, type_id,
                               extension_list, tag, message) {}

standard_presets_menu_ex::standard_presets_menu_ex(sampler_engine& engine, dsp::sampler::dsp_fx_chain& effects,
                                                   int32_t id, VST::Controls::CVSTControlListener* to,
                                                   const std::string& folder, void* owner, const std::string& filter,
                                                   int32_t type_id, const std::string& extension_list, uint32_t tag,
                                                   int32_t message)
    : standard_presets_menu(preset_sources_of(engine), engine, "", to, folder, owner, filter, type_id, extension_list,
                            tag, message),
      chain(&effects), module_id(id) {}

standard_presets_menu_ex::standard_presets_menu_ex(const preset_sources& with, sampler_engine& engine,
                                                   dsp::sampler::module_interface& module,
                                                   VST::Controls::CVSTControlListener* to, const std::string& folder,
                                                   void* owner, const std::string& filter, int32_t type_id,
                                                   const std::string& extension_list, uint32_t tag, int32_t message)
    : standard_presets_menu(with, engine, "", to, folder, owner, filter, type_id, extension_list, tag, message),
      target(&module) {}

standard_presets_menu_ex::standard_presets_menu_ex(sampler_engine& engine, rack_module_id module,
                                                   VST::Controls::CVSTControlListener* to, const std::string& folder,
                                                   void* owner, const std::string& filter, int32_t type_id,
                                                   const std::string& extension_list, uint32_t tag, int32_t message)
    : standard_presets_menu_ex(preset_sources_of(engine), engine, module, to, folder, owner, filter, type_id,
                               extension_list, tag, message) {}

standard_presets_menu_ex::standard_presets_menu_ex(const preset_sources& with, sampler_engine& engine,
                                                   rack_module_id module, VST::Controls::CVSTControlListener* to,
                                                   const std::string& folder, void* owner, const std::string& filter,
                                                   int32_t type_id, const std::string& extension_list, uint32_t tag,
                                                   int32_t message)
    : standard_presets_menu(with, engine, "", to, folder, owner, filter, type_id, extension_list, tag, message),
      module_id(module.id), rack_module(true) {}

standard_presets_menu_ex::standard_presets_menu_ex(sampler_engine& engine, VST::Controls::CVSTControlListener* to,
                                                   const std::string& folder, void* owner, const std::string& filter,
                                                   int32_t type_id, const std::string& extension_list, uint32_t tag,
                                                   int32_t message)
    : standard_presets_menu_ex(preset_sources_of(engine), engine, to, folder, owner, filter, type_id, extension_list,
                               tag, message) {}

standard_presets_menu_ex::standard_presets_menu_ex(const preset_sources& with, sampler_engine& engine,
                                                   VST::Controls::CVSTControlListener* to, const std::string& folder,
                                                   void* owner, const std::string& filter, int32_t type_id,
                                                   const std::string& extension_list, uint32_t tag, int32_t message)
    : standard_presets_menu(with, engine, "", to, folder, owner, filter, type_id, extension_list, tag, message) {}

preset_target_ptr standard_presets_menu_ex::get_target() {
    if (rack_module) {
        dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
        return layer ? rack_module_target(*layer, module_id) : nullptr;
    }
    if (chain != nullptr) return chain_target(nullptr, 0, chain, module_id, effects_context());
    if (target) return module_target(*target);
    if (envelope_ != nullptr) {
        dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
        return layer ? section_envelope_target(*layer, envelope_) : nullptr;
    }
    return nullptr;
}

} // namespace VST::quendel
