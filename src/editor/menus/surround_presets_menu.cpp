#include "editor/menus/surround_presets_menu.h"

#include <vector>

#include "base/err/exception.h"
#include "base/files/file_name.h"
#include "base/platform/dialogs.h"
#include "engine/mixer/mixer.h"
#include "engine/sampler_engine.h"

namespace VST::quendel {

namespace {

constexpr uint32_t surround_srcf_tag = chunks::make_tag("srcf");

} // namespace

surround_presets_menu::surround_presets_menu(sampler_engine& engine, VST::Controls::CVSTControlListener* to,
                                             const std::string& folder, void* owner, const std::string& filter,
                                             const std::string& extension_list)
    : surround_presets_menu(preset_sources_of(engine), engine, to, folder, owner, filter, extension_list) {}

surround_presets_menu::surround_presets_menu(const preset_sources& with, sampler_engine& engine,
                                             VST::Controls::CVSTControlListener* to, const std::string& folder,
                                             void* owner, const std::string& filter, const std::string& extension_list)
    : presets_url_base_menu(with, engine, folder, owner, filter, extension_list, true), listener(to) {
    display_text = please_select_text;
}

void surround_presets_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    remove_all_items();
    add_preset_roots(add_submenu(nullptr, "presets", preset_item{preset_submenu, ""}), false);
    add_separator(nullptr, preset_item{preset_separator, ""});
    add_item(nullptr, "save as...", preset_item{preset_save_as, ""});
}

void surround_presets_menu::item_selected(platform::option_menu::native_view* view, node* item) {
    const preset_item* chosen = data_of(item);
    if (!chosen || sources.files == nullptr) return;
    if (chosen->url.empty()) {
        if (chosen->kind == preset_save_as) save_as(view);
        return;
    }
    try {
        const std::string bytes = read_preset_url(*sources.files, chosen->url);
        if (bytes.empty()) return;
        // The mixer's reader takes a whole block: a shorter file is never handed to it.
        if (bytes.size() < dsp::mixer::mixer::get_surround_chunk_size() || tag_of(bytes) != surround_srcf_tag)
            throw err::runtime_error("cannot load the surround preset \"" + preset_display_text(chosen->url) +
                                     "\"! the file holds no surround output set-up.\n" + chosen->url);
        engine.get_project().get_mixer().read_surround_chunk(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                             bytes.size());
        if (listener) listener->message(0x10012, nullptr);
    } catch (const err::exception& e) {
        show_load_alert(e.what());
    } catch (const std::exception& e) {
        log_unexpected("surround presets menu", e.what());
    } catch (...) {
        log_unexpected("surround presets menu", "an unknown error");
    }
}

void surround_presets_menu::save_as(platform::option_menu::native_view* view) {
    try {
        files::filepath folder = sources.files->get_file_reference_for_url("com.files.home" + sub_path);
        std::string name;
        if (!platform::save_file_dialog("", folder, name, "qwp", view)) return;
        files::file_name chosen(name);
        chosen.ensure_extension("qwp");
        std::vector<uint8_t> block(dsp::mixer::mixer::get_surround_chunk_size());
        if (!engine.get_project().get_mixer().write_surround_chunk(block.data(), uint32_t(block.size())))
            throw err::runtime_error("cannot write the surround output set-up!");
        const std::string path = folder.get_path() + "/" + chosen.get_file_name();
        try {
            write_preset_file(path, std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
        } catch (const err::exception& e) {
            throw err::runtime_error(std::string("cannot save the preset! ") + e.what() + "\nfile: " + path);
        }
    } catch (const err::exception& e) {
        report_save_error(e.what());
    } catch (const std::exception& e) {
        log_unexpected("surround presets menu", e.what());
    }
}

} // namespace VST::quendel
