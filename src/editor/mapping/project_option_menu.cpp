#include "editor/mapping/project_option_menu.h"

#include <memory>
#include <utility>

#include "audio/pools/audio_load_context.h"
#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/files/file_name.h"
#include "base/platform/dialogs.h"
#include "controls/vst_control.h"
#include "editor/browser/global_obl_browser_info.h"
#include "editor/mapping/document_menu_actions.h"
#include "editor/mapping/layer_options_reports.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "plugin/global_settings.h"
#include "plugin/hd_access.h"
#include "plugin/oberlune_libraries.h"
#include "plugin/patch_files.h"
#include "plugin/project_patch.h"
#include "plugin/project_save_question.h"

namespace VST::quendel {

namespace {

constexpr const char* project_menu_sub_folder = "projects";
constexpr const char* project_menu_new_name = "new project";
constexpr std::size_t project_menu_new_sets = 16;

void project_menu_set_authors(patch_info& info, const hd_access* dialogs) {
    if (!dialogs) return;
    const ::quendel::settings::global_settings& settings = dialogs->get_settings();
    info.set(patch_info::author_name, settings.default_author_name);
    info.set(patch_info::author_weblink, settings.default_author_weblink);
}

} // namespace

project_option_menu_ex::project_option_menu_ex(const document_menu_sources& from, sampler_engine& sampler,
                                               platform::gui::CControlListener* to, void* owner)
    : presets_url_base_menu_ex(preset_sources{from.files, from.libraries}, sampler, folder, owner, std::string(), 0,
                               extension),
      documents(from), listener(to) {
    display_text = in_engine_section(engine, [&] { return engine.get_project().get_name(); });
}

void project_option_menu_ex::update() {
    presets_url_base_menu_ex::update();
    display_text = in_engine_section(engine, [&] { return engine.get_project().get_name(); });
}

std::string project_option_menu_ex::get_current_url() {
    return in_engine_section(engine, [&] { return engine.get_project().get_file_url(); });
}

bool project_option_menu_ex::confirm(const char* question, platform::option_menu::native_view* view) const {
    return platform::message_box_ok_cancel(question, platform::alert_title, view);
}

// ---- the tree ---------------------------------------------------------------------------------

void project_option_menu_ex::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    remove_all_items();
    current_url = get_current_url();
    const auto command = [this](const char* label, int32_t kind, int32_t flags = 0) {
        add_item(nullptr, label, preset_item{kind, ""}, flags);
    };
    const auto separator_item = [this] { add_separator(nullptr, preset_item{kind_separator, ""}); };
    command("load", kind_load);
    separator_item();
    command("save", kind_save, current_url.empty() ? platform::option_menu::disabled : 0);
    command("save as...", kind_save_as);
    separator_item();
    command("clear", kind_clear);
    command("revert to saved", kind_revert);
    separator_item();
    add_document_folders(*this, add_submenu(nullptr, "project", preset_item{kind_projects, ""}), project_menu_sub_folder,
                         preset_file, documents);
    separator_item();
    add_preferences(add_submenu(nullptr, "preferences", preset_item{kind_separator, ""}));
    select_item_by_url();
}

void project_option_menu_ex::add_preferences(node* submenu) {
    const uint32_t options = in_engine_section(engine, [&] { return engine.get_project().get_flags(); });
    const auto mark = [](bool on) { return on ? int32_t(platform::option_menu::checked) : 0; };
    add_item(submenu, "midi thru", preset_item{kind_midi_thru, ""}, mark((options & option_midi_thru) != 0));
    add_item(submenu, "remember layer editing page", preset_item{kind_remember_page, ""},
             mark((options & option_remember_page) != 0));
    add_item(submenu, "program change", preset_item{kind_program_change, ""},
             mark((options & option_no_program_change) == 0));
}

// ---- the choices ------------------------------------------------------------------------------

void project_option_menu_ex::item_selected(platform::option_menu::native_view* view, node* n) {
    const preset_item* chosen = data_of(n);
    if (!chosen) return;
    // A copy: the action may rebuild the tree.
    const preset_item item = *chosen;
    try {
        if (!item.url.empty()) {
            // The load question only where zones would be lost.
            const bool ask = !in_engine_section(engine, [&] { return engine.get_project().is_empty(); });
            if (!may_replace(view, ask ? load_question : nullptr)) return;
            load_from_url(item.url, view);
            return;
        }
        switch (item.kind) {
        // The MIDI input, the program-change jobs and the editor read the word meanwhile, and
        // the audio thread sets its own bits in it: one atomic flip, nothing read before.
        case kind_midi_thru: engine.get_project().flip_flags(option_midi_thru); break;
        case kind_remember_page: engine.get_project().flip_flags(option_remember_page); break;
        case kind_program_change: engine.get_project().flip_flags(option_no_program_change); break;
        case kind_revert: revert(view); break;
        case kind_clear: clear(view); break;
        case kind_load: load_chosen(view); break;
        case kind_save: save(view, false); break;
        case kind_save_as: save(view, true); break;
        default: break;
        }
    } catch (...) {
        // A dialog, a question or a new project that failed: said once, never left unsaid.
        report_document_error(view);
    }
}

void project_option_menu_ex::load_chosen(platform::option_menu::native_view* view) {
    if (documents.hd == nullptr || sources.files == nullptr) return;
    // Edits are saved or given up before the chooser opens, as desktop programs ask; a project
    // without edits is confirmed once the file is chosen.
    const oberlune::save_answer answer = ask_to_save(view);
    if (answer == oberlune::save_answer::cancelled) return;
    const files::filepath file = documents.hd->choose_project_file(view);
    if (!file.is_valid()) return;
    if (answer == oberlune::save_answer::unmodified && !confirm(load_question, view)) return;
    const std::string url = sources.files->get_url_for_file(file);
    if (!url.empty()) load_from_url(url, view);
}

void project_option_menu_ex::revert(platform::option_menu::native_view* view) {
    if (sources.files == nullptr) return;
    const std::string url = get_current_url();
    if (url.empty()) return;
    files::filepath file;
    try {
        file = sources.files->get_file_reference_for_url(url);
    } catch (const err::exception&) {
        return;
    }
    if (!is_regular_file(file) || !confirm(revert_question, view)) return;
    load_from_url(url, view);
}

void project_option_menu_ex::clear(platform::option_menu::native_view* view) {
    if (!may_replace(view, clear_question)) return;
    const dsp::sampler::multi_host_objects& host = engine.get_services().host;
    project& old = engine.get_project();
    const int32_t stereo = old.get_stereo_outputs();
    const int32_t mono = old.get_mono_outputs();
    const bool surround = old.is_surround();
    project::values start;
    start.name = project_menu_new_name;
    start.reference_pitch = 440.0f;
    start.tempo = 120.0f;
    auto made = std::make_unique<project>(start, engine.get_settings(), host);
    project_menu_set_authors(made->get_info(), documents.hd);
    for (std::size_t i = 0; i < project_menu_new_sets; ++i) {
        auto set = std::make_unique<dsp::sampler::multi>(host);
        project_menu_set_authors(set->get_info(), documents.hd);
        set->set_modified();
        made->append_multi(std::move(set));
    }
    made->set_outputs(stereo, mono, surround, engine.get_settings().cache_time_ms);
    // The slot list is emptied from here on: it is built again whatever the installation does.
    {
        document_closing_events closing(listener, {document_layer_slots_rebuilt, document_full_update});
        send_replacement_begins(listener, true);
        engine.assign_project(std::move(made));
    }
    // A new project holds nothing to lose.
    oberlune::note_project_saved(engine);
}

// ---- the documents ----------------------------------------------------------------------------

void project_option_menu_ex::load_from_url(const std::string& url, platform::option_menu::native_view* view) {
    const document_access access{sources.files, listener};
    bool installed = false;
    load_document_url(access, url, view, [&](const std::string& bytes, const files::filepath& file) {
        std::unique_ptr<::quendel::filez::audio_load_context> context;
        if (documents.pools) context = std::make_unique<::quendel::filez::audio_load_context>(*documents.pools, true, view);
        project_patch_reader reader(bytes, engine.get_settings(), engine.get_services().host, false, context.get());
        // Stopped in the missing-sample dialog: the current project stays.
        if (context && context->aborted) return;
        if (reader.failed()) throw err::runtime_error(reader.get_error());
        std::unique_ptr<project> loaded = reader.release_project();
        if (!loaded) return;
        // As the project browser does: what did load plays, the zone left out is logged.
        if (reader.is_incomplete())
            err::log(std::string(incomplete_text) + "\n" + file.get_path(), err::log_level_warning,
                     err::log_file_and_console);
        loaded->set_file_url(url);
        send_replacement_begins(listener, true);
        engine.assign_project(std::move(loaded));
        installed = true;
    });
    // Once the editor has taken the project back, which changes nothing of it.
    if (installed) oberlune::note_project_saved(engine);
}

bool project_option_menu_ex::save_to_url(const std::string& url) {
    if (sources.files == nullptr || url.empty()) return false;
    std::string path;
    try {
        path = path_for_url(*sources.files, url);
    } catch (...) {
        report_document_error(nullptr, url);
        return false;
    }
    return write_project(path, url, nullptr);
}

bool project_option_menu_ex::save(platform::option_menu::native_view* view, bool ask) {
    if (sources.files == nullptr) return false;
    std::string path;
    std::string url;
    if (!ask) {
        url = get_current_url();
        path = existing_document_path(*sources.files, url);
    }
    if (path.empty()) {
        if (documents.hd == nullptr) return false;
        path = oberlune::choose_project_file_target(engine, *documents.hd, view);
        if (path.empty()) return false;
        url.clear();
    }
    return write_project(path, url, view);
}

bool project_option_menu_ex::write_project(const std::string& path, std::string url,
                                           platform::option_menu::native_view* view) {
    try {
        // The custom panel's state goes into its layer first.
        send_document_event(listener, document_store_panel);
        oberlune::write_project_file(engine, path, url, sources.files);
    } catch (...) {
        layer_menu_reports::report_save(view, layer_menu_reports::project_not_saved);
        return false;
    }
    display_text = document_base_name(path);
    if (documents.browsers) refresh_document_browser(&documents.browsers->projects);
    return true;
}

bool project_option_menu_ex::may_replace(platform::option_menu::native_view* view, const char* question) {
    // The open panel's state is part of what would be lost.
    send_document_event(listener, document_store_panel);
    const auto confirmed = [&] { return question == nullptr || confirm(question, view); };
    return oberlune::may_replace_project(engine, [&] { return save(view, false); }, confirmed, view);
}

oberlune::save_answer project_option_menu_ex::ask_to_save(platform::option_menu::native_view* view) {
    send_document_event(listener, document_store_panel);
    return oberlune::ask_to_save_project(engine, [&] { return save(view, false); }, view);
}

} // namespace VST::quendel
