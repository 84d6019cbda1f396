#include "editor/browser/layer_set_browser_display.h"

#include <vector>

#include "audio/pools/audio_load_context.h"
#include "base/err/exception.h"
#include "base/files/file_name.h"
#include "base/platform/dialogs.h"
#include "editor/browser/browser_kind_support.h"
#include "editor/browser/layer_browser_display.h"
#include "engine/project/multi.h"
#include "engine/sampler_engine.h"
#include "plugin/layer_set_patch.h"

namespace quendel {

namespace {

using outer_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>;
using section_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_section>;

// The index of the project's selected layer set, or -1 when it names none.
int32_t selected_layer_set_index(sampler_engine& engine) {
    section_hold hold(engine.get_critical_section());
    project& p = engine.get_project();
    const int32_t index = p.get_selected_multi_position();
    return index >= 0 && std::size_t(index) < p.get_multi_count() ? index : -1;
}

bool layer_set_is_modified(sampler_engine& engine, std::size_t index) {
    section_hold hold(engine.get_critical_section());
    project& p = engine.get_project();
    return index < p.get_multi_count() && p[index].is_modified();
}

} // namespace

layer_set_browser_display::layer_set_browser_display(const CRect& size, VST::Controls::CControlListener* listener,
                                                     CBitmap* icon_bitmap, const CPoint& background_offset,
                                                     uint32_t style, const std::string& font,
                                                     const browser_list_colours& list_colours, int32_t size_of_font,
                                                     layer_set_browser_info& browser_info, int32_t folder_message,
                                                     VST::Controls::browser_display_config& column_set,
                                                     bool background_bitmap, sampler_engine& sampler)
    : basic_browser_display(size, listener, icon_bitmap, background_offset, style, font, list_colours, size_of_font,
                            browser_info, folder_message, column_set, background_bitmap),
      engine(sampler) {}

layer_set_browser_display::~layer_set_browser_display() = default;

void layer_set_browser_display::get_item_name(const row_type& row, std::string& text) const {
    text = row.item->name;
    if (!row.is_folder()) strings::remove_extension(text);
}

void layer_set_browser_display::get_cell_text(CDrawContext* context, const CRect& cell, const row_type& row,
                                              const column& c) {
    if (c.id < 11 || c.id > 20) {
        basic_browser_display::get_cell_text(context, cell, row, c);
        return;
    }
    draw_cell_text(context, cell, row, row.item->info.get(std::size_t(c.id - 11)), c.cell_align, c);
}

void layer_set_browser_display::on_item_chosen(int32_t row, int32_t) {
    if (seen_row(row)) info.set_row_selected(row, seen_row(row));
    load_selected();
}

std::unique_ptr<dsp::sampler::multi> layer_set_browser_display::read_set(const std::string& bytes) {
    std::unique_ptr<filez::audio_load_context> context;
    if (filez::audio_pools* pools = engine.get_services().pools)
        context = std::make_unique<filez::audio_load_context>(*pools, true, getFrame());
    layer_set_patch_reader reader(bytes, engine.get_services().host, false, context.get());
    // Abort in the missing-sample dialog: the loaded set goes, the selected one stays.
    if (context && context->aborted) return nullptr;
    if (reader.failed()) {
        platform::message_box(reader.get_error(), platform::alert_title, getFrame());
        return nullptr;
    }
    if (reader.is_incomplete())
        err::log("layer set browser: the layer set loaded incompletely: a zone could not be read",
                 err::log_level_warning, err::log_file_and_console);
    return reader.release_multi();
}

void layer_set_browser_display::mark_loaded(std::size_t index, const files::filepath& file) {
    project& p = engine.get_project();
    const auto each = [&](auto&& mark) {
        outer_hold hold(engine.get_outer_lock());
        if (index < p.get_multi_count()) mark(p[index]);
    };
    // Made and freed outside the spin lock: inside it only swaps.
    std::string url;
    files::filepath path = file;
    each([&](dsp::sampler::multi& set) { set.exchange_preset_url(url); });
    each([&](dsp::sampler::multi& set) { set.exchange_file_path(path); });
    each([](dsp::sampler::multi& set) { set.clear_modified(); });
}

void layer_set_browser_display::load_file(const files::filepath& listed, std::size_t index, bool append) {
    files::filepath file;
    std::string bytes;
    try {
        // Made anew from its path: a file that is gone throws the path error.
        file = files::filepath(listed.get_path());
        if (!file.is_valid()) return;
        bytes = read_whole_layer_file(file);
    } catch (...) {
        report_browser_error(getFrame());
        return;
    }
    if (bytes.empty()) return;
    browser_closing_events closing(getListener(), {event_loading_ends, event_rebuild_layer_slots, event_refresh_pages});
    try {
        tell_listener(event_loading_begins, nullptr);
        if (frame_ && !frame_->isClosed()) frame_->doIdleStuff();
        std::unique_ptr<dsp::sampler::multi> set = read_set(bytes);
        if (!set) return;
        // The set may have gone while the editor idled or an alert was open.
        if (selected_layer_set_index(engine) < 0 || index >= engine.get_project().get_multi_count()) return;
        for (int32_t id : {event_reset_project_views, event_drop_layer_set, event_clear_audio_editor})
            tell_listener(id, nullptr);
        if (append)
            engine.append_layer_set(index, std::move(set));
        else
            engine.replace_layer_set(index, std::move(set));
        mark_loaded(index, file);
    } catch (...) {
        report_browser_error(getFrame());
    }
}

void layer_set_browser_display::load_selected() {
    const int32_t index = selected_layer_set_index(engine);
    if (index < 0) return;
    std::vector<files::filepath> chosen;
    try {
        tell_if_stopped_short(info.get_selected_files(chosen), getFrame());
    } catch (...) {
        report_browser_error(getFrame());
        return;
    }
    if (chosen.empty()) return;
    if (layer_set_is_modified(engine, std::size_t(index))) {
        if (!platform::message_box_ok_cancel(layer_set_modified_question, platform::alert_title, getFrame())) return;
        // The set may have been replaced or removed while the question was open.
        if (selected_layer_set_index(engine) != index) return;
    }
    load_file(chosen.front(), std::size_t(index), false);
}

void layer_set_browser_display::append_selected() {
    const int32_t index = selected_layer_set_index(engine);
    if (index < 0) return;
    std::vector<files::filepath> chosen;
    try {
        tell_if_stopped_short(info.get_selected_files(chosen), getFrame());
    } catch (...) {
        report_browser_error(getFrame());
        return;
    }
    for (const files::filepath& file : chosen) {
        // The selected set is looked up again after every file and its alerts.
        if (selected_layer_set_index(engine) != index) return;
        load_file(file, std::size_t(index), true);
    }
}

} // namespace quendel
