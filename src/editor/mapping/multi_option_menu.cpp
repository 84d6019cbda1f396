#include "editor/mapping/multi_option_menu.h"

#include <memory>
#include <utility>

#include "audio/pools/audio_load_context.h"
#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/platform/dialogs.h"
#include "editor/browser/global_obl_browser_info.h"
#include "editor/mapping/layer_options_reports.h"
#include "engine/project/multi.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "plugin/hd_access.h"
#include "plugin/layer_set_patch.h"
#include "plugin/oberlune_libraries.h"

namespace VST::quendel {

namespace {

constexpr const char* multi_menu_gone_text = "multi_option_menu_ex: the layer set is gone! nothing was saved.";

preset_sources multi_menu_preset_sources(const document_menu_sources& s) { return {s.files, s.libraries}; }

} // namespace

multi_option_menu_ex::multi_option_menu_ex(const document_menu_sources& from, sampler_engine& sampler,
                                           platform::gui::CControlListener* to, int32_t layer_set_index, void* owner)
    : presets_url_base_menu_ex(multi_menu_preset_sources(from), sampler, folder, owner, std::string(), 0, extension),
      document_sources(from), listener(to), index(layer_set_index) {}

template <class F>
bool multi_option_menu_ex::with_set(F&& f) {
    return in_engine_section(engine, [&] {
        project& p = engine.get_project();
        if (index < 0 || std::size_t(index) >= p.get_multi_count()) return false;
        f(p[std::size_t(index)]);
        return true;
    });
}

std::string multi_option_menu_ex::get_text() {
    std::string text(1, char('A' + index));
    text += ' ';
    with_set([&](dsp::sampler::multi& set) { text += set.get_name(); });
    return text;
}

std::string multi_option_menu_ex::get_current_url() {
    std::string url;
    with_set([&](dsp::sampler::multi& set) { url = set.get_preset_url(); });
    return url;
}

bool multi_option_menu_ex::set_is_modified() {
    bool modified = false;
    with_set([&](dsp::sampler::multi& set) { modified = set.is_modified(); });
    return modified;
}

void multi_option_menu_ex::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    remove_all_items();
    const auto separator = [this] { add_separator(nullptr, preset_item{kind_separator, ""}); };
    add_item(nullptr, "load", preset_item{kind_load, ""});
    separator();
    add_item(nullptr, "save", preset_item{kind_save, ""}, get_current_url().empty() ? platform::option_menu::disabled : 0);
    add_item(nullptr, "save as...", preset_item{kind_save_as, ""});
    add_item(nullptr, "save selected layer(s) as...", preset_item{kind_save_selected, ""});
    separator();
    add_item(nullptr, "clear", preset_item{kind_clear, ""});
    add_item(nullptr, "revert to saved", preset_item{kind_revert, ""});
    separator();
    node* load_from = add_submenu(nullptr, "layer set", preset_item{kind_submenu, ""});
    node* append_from = add_submenu(nullptr, "append layer set", preset_item{kind_submenu, ""});
    add_document_folders(*this, load_from, folder_name, kind_file, document_sources);
    add_document_folders(*this, append_from, folder_name, kind_append, document_sources);
    // The first listing in tree order, so the one under "layer set", carries the mark.
    current_url = get_current_url();
    select_item_by_url();
}

// Nothing leaves a chosen item; each action says itself what failed.
void multi_option_menu_ex::item_selected(platform::option_menu::native_view* view, node* n) {
    const preset_item* chosen = data_of(n);
    if (!chosen) return;
    // A copy: the action may clear the tree.
    const preset_item item = *chosen;
    try {
        if (!item.url.empty()) {
            if (item.kind == kind_append)
                append_from_url(item.url, view);
            else
                load_from_url(item.url, view, true);
            return;
        }
        switch (item.kind) {
        case kind_revert: revert(view); break;
        case kind_clear: clear(view); break;
        case kind_load: load_chosen(view); break;
        case kind_save:
        case kind_save_as:
        case kind_save_selected: save(view, item.kind); break;
        default: break;
        }
    } catch (...) {
        report_document_error(view);
    }
}

void multi_option_menu_ex::install(const std::string& bytes, platform::option_menu::native_view* parent,
                                   const files::filepath& file, const std::string& url, bool append) {
    std::unique_ptr<::quendel::filez::audio_load_context> context;
    if (document_sources.pools)
        context = std::make_unique<::quendel::filez::audio_load_context>(*document_sources.pools, true, parent);
    layer_set_patch_reader reader(bytes, engine.get_services().host, false, context.get());
    // Stopped in the missing-sample dialog: the set stays as it was.
    if (context && context->aborted) return;
    if (reader.failed()) throw err::runtime_error(reader.get_error());
    std::unique_ptr<dsp::sampler::multi> loaded = reader.release_multi();
    // The set may have gone while a dialog was open.
    if (!loaded || !with_set([](dsp::sampler::multi&) {})) return;
    send_replacement_begins(listener, !append);
    if (append) {
        engine.append_layer_set(std::size_t(index), std::move(loaded));
        return;
    }
    engine.replace_layer_set(std::size_t(index), std::move(loaded));
    with_set([&](dsp::sampler::multi& set) {
        set.set_file_path(file);
        set.set_preset_url(url);
        set.clear_modified();
    });
}

void multi_option_menu_ex::load_from_url(const std::string& url, platform::option_menu::native_view* parent, bool) {
    load_document_url(access(), url, parent, [&](const std::string& bytes, const files::filepath& file) {
        install(bytes, parent, file, url, false);
    });
}

void multi_option_menu_ex::append_from_url(const std::string& url, platform::option_menu::native_view* parent) {
    load_document_url(access(), url, parent, [&](const std::string& bytes, const files::filepath& file) {
        install(bytes, parent, file, url, true);
    });
}

void multi_option_menu_ex::revert(platform::option_menu::native_view* parent) {
    if (!document_sources.files) return;
    const std::string url = get_current_url();
    // A set never saved, or whose file went, has nothing to revert to.
    if (existing_document_path(*document_sources.files, url).empty()) return;
    if (!platform::message_box_ok_cancel(revert_question, platform::alert_title, parent)) return;
    load_from_url(url, parent, true);
}

void multi_option_menu_ex::clear(platform::option_menu::native_view* parent) {
    if (!platform::message_box_ok_cancel(clear_question, platform::alert_title, parent)) return;
    auto fresh = std::make_unique<dsp::sampler::multi>(engine.get_services().host);
    if (document_sources.hd) {
        const ::quendel::settings::global_settings& settings = document_sources.hd->get_settings();
        fresh->get_info().set(patch_info::author_name, settings.default_author_name);
        fresh->get_info().set(patch_info::author_weblink, settings.default_author_weblink);
    }
    // A cleared set counts as changed: the next load asks first.
    fresh->set_modified();
    if (!with_set([](dsp::sampler::multi&) {})) return;
    send_replacement_begins(listener, true);
    document_closing_events closing(listener, {document_layer_slots_rebuilt, document_full_update});
    engine.replace_layer_set(std::size_t(index), std::move(fresh));
}

void multi_option_menu_ex::load_chosen(platform::option_menu::native_view* parent) {
    if (!document_sources.hd || !document_sources.files) return;
    const files::filepath file = document_sources.hd->choose_layer_set_file(parent);
    if (!file.is_valid()) return;
    if (set_is_modified() && !platform::message_box_ok_cancel(load_question, platform::alert_title, parent)) return;
    const std::string url = document_sources.files->get_url_for_file(file);
    if (!url.empty()) load_from_url(url, parent, true);
}

void multi_option_menu_ex::save(platform::option_menu::native_view* parent, int32_t kind) {
    if (!document_sources.files) return;
    std::string path;
    // Only "save" writes over the set's own file, and only while that is a plain file.
    if (kind == kind_save) path = existing_document_path(*document_sources.files, get_current_url());
    if (path.empty()) {
        if (!document_sources.hd) return;
        files::filepath folder;
        std::string name;
        with_set([&](dsp::sampler::multi& set) { name = set.get_name(); });
        if (!document_sources.hd->choose_layer_set_save_location(folder, name, parent)) return;
        if (!folder.is_valid() || name.empty()) return;
        path = document_target_in(folder, name, extension).path;
    }
    save_to_path(path, parent, kind == kind_save_selected);
}

void multi_option_menu_ex::save_to_url(const std::string& url, platform::option_menu::native_view* parent, bool) {
    if (!document_sources.files) return;
    save_to_path(path_for_url(*document_sources.files, url), parent, false);
}

void multi_option_menu_ex::save_selected_to_url(const std::string& url, platform::option_menu::native_view* parent) {
    if (!document_sources.files) return;
    save_to_path(path_for_url(*document_sources.files, url), parent, true);
}

void multi_option_menu_ex::save_to_path(const std::string& path, platform::option_menu::native_view* parent,
                                        bool selected_only) {
    const std::string name = document_base_name(path);
    const bool written = save_document_chunk(listener, path, parent, layer_menu_reports::layer_set_not_saved,
                                             [&](std::string& bytes) {
        const bool found = with_set([&](dsp::sampler::multi& set) {
            // The file holds the new name; the set takes it only once the file is whole.
            std::string old_name = set.get_name();
            set.set_name(name);
            try {
                if (selected_only)
                    patch_files::create_layer_set_chunk_selected(bytes, set);
                else
                    patch_files::create_layer_set_chunk(bytes, set);
            } catch (...) {
                set.set_name(std::move(old_name));
                throw;
            }
            set.set_name(std::move(old_name));
        });
        if (!found) throw err::runtime_error(multi_menu_gone_text);
    });
    if (!written) return;
    files::filepath file;
    std::string url;
    try {
        file = files::filepath(path);
        if (document_sources.files) url = document_sources.files->get_url_for_file(file);
    } catch (...) {
        report_document_error(parent, path);
    }
    with_set([&](dsp::sampler::multi& set) {
        set.set_name(name);
        set.set_preset_url(url);
        set.set_file_path(file);
        if (!selected_only) set.clear_modified();
    });
    if (document_sources.browsers) refresh_document_browser(&document_sources.browsers->layer_sets);
}

} // namespace VST::quendel
