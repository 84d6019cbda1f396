#include "editor/browser/project_browser_display.h"

#include <vector>

#include "audio/pools/audio_load_context.h"
#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/files/file_name.h"
#include "base/platform/dialogs.h"
#include "editor/browser/browser_kind_support.h"
#include "editor/browser/layer_browser_display.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "plugin/global_data.h"
#include "plugin/project_patch.h"
#include "plugin/project_save_question.h"

namespace quendel {

project_browser_display::project_browser_display(const CRect& size, VST::Controls::CControlListener* listener,
                                                 CBitmap* icon_bitmap, const CPoint& background_offset, uint32_t style,
                                                 const std::string& font, const browser_list_colours& list_colours,
                                                 int32_t size_of_font, project_browser_info& browser_info,
                                                 int32_t folder_message,
                                                 VST::Controls::browser_display_config& column_set,
                                                 bool background_bitmap, sampler_engine& sampler)
    : basic_browser_display(size, listener, icon_bitmap, background_offset, style, font, list_colours, size_of_font,
                            browser_info, folder_message, column_set, background_bitmap),
      engine(sampler) {}

project_browser_display::~project_browser_display() = default;

void project_browser_display::get_item_name(const row_type& row, std::string& text) const {
    text = row.item->name;
    if (!row.is_folder()) strings::remove_extension(text);
}

void project_browser_display::get_cell_text(CDrawContext* context, const CRect& cell, const row_type& row,
                                            const column& c) {
    if (c.id < 11 || c.id > 20) {
        basic_browser_display::get_cell_text(context, cell, row, c);
        return;
    }
    draw_cell_text(context, cell, row, row.item->info.get(std::size_t(c.id - 11)), c.cell_align, c);
}

void project_browser_display::on_item_chosen(int32_t row, int32_t) {
    if (seen_row(row)) info.set_row_selected(row, seen_row(row));
    load_selected();
}

std::unique_ptr<project> project_browser_display::read_project(const std::string& bytes) {
    std::unique_ptr<filez::audio_load_context> context;
    if (filez::audio_pools* pools = engine.get_services().pools)
        context = std::make_unique<filez::audio_load_context>(*pools, true, getFrame());
    project_patch_reader reader(bytes, engine.get_settings(), engine.get_services().host, false, context.get());
    // Abort in the missing-sample dialog: the new project goes, the current one stays.
    if (context && context->aborted) return nullptr;
    if (reader.failed()) {
        platform::message_box(reader.get_error(), platform::alert_title, getFrame());
        return nullptr;
    }
    if (reader.is_incomplete())
        err::log("project browser: the project loaded incompletely: a zone could not be read", err::log_level_warning,
                 err::log_file_and_console);
    return reader.release_project();
}

void project_browser_display::load_selected() {
    std::vector<files::filepath> chosen;
    files::filepath file;
    std::string bytes;
    try {
        tell_if_stopped_short(info.get_selected_files(chosen), getFrame());
        if (chosen.empty()) return;
        // Made anew from its path: a file that is gone throws the path error.
        file = files::filepath(chosen.front().get_path());
        if (!file.is_valid()) return;
        if (!may_replace_project()) return;
        bytes = read_whole_layer_file(file);
    } catch (...) {
        report_browser_error(getFrame());
        return;
    }
    if (bytes.empty()) return;
    bool installed = false;
    {
        browser_closing_events closing(getListener(),
                                       {event_loading_ends, event_rebuild_layer_slots, event_refresh_pages});
        try {
            tell_listener(event_loading_begins, nullptr);
            if (frame_ && !frame_->isClosed()) frame_->doIdleStuff();
            std::unique_ptr<project> loaded = read_project(bytes);
            if (!loaded) return;
            loaded->set_file_url(info.file_access.get_url_for_file(file));
            for (int32_t id : {event_reset_project_views, event_drop_layer_set, event_clear_audio_editor})
                tell_listener(id, nullptr);
            engine.assign_project(std::move(loaded));
            installed = true;
        } catch (...) {
            report_browser_error(getFrame());
        }
    }
    // As loaded, once the editor has taken it back.
    if (installed) oberlune::note_project_saved(engine);
}

bool project_browser_display::may_replace_project() {
    // The open panel's state is part of what would be lost.
    tell_listener(event_store_panel, nullptr);
    oberlune::global_data* data = engine.get_services().host.global_data;
    const auto save = [&] {
        if (!data || !oberlune::save_project_for_question(engine, data->get_hd_access(), &info.file_access, getFrame()))
            return false;
        // The new file is listed.
        info.refresh();
        return true;
    };
    // The load question only where zones would be lost.
    const auto confirm = [&] {
        return engine.get_project().is_empty() ||
               platform::message_box_ok_cancel(project_load_question, platform::alert_title, getFrame());
    };
    return oberlune::may_replace_project(engine, save, confirm, getFrame());
}

} // namespace quendel
