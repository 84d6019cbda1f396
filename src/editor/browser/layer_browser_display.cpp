#include "editor/browser/layer_browser_display.h"

#include <memory>

#include "audio/pools/audio_load_context.h"
#include "base/files/file_access.h"
#include "base/files/file_name.h"
#include "base/files/hdd_file.h"
#include "base/platform/dialogs.h"
#include "editor/browser/browser_kind_support.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "plugin/hd_access.h"
#include "plugin/layer_patch.h"
#include "plugin/patch_files.h"

namespace quendel {

namespace {

using dsp::sampler::layer_audio;

// The editor's closing events, on every way out once loading began.
class layer_loading_scope {
public:
    explicit layer_loading_scope(layer_browser_display& display) : display_(display) {}
    ~layer_loading_scope() {
        for (int32_t id : {event_loading_ends, event_rebuild_layer_slots, event_refresh_pages}) {
            try {
                if (auto* editor = dynamic_cast<VST::Controls::CVSTControlListener*>(display_.getListener()))
                    editor->message(id, nullptr);
            } catch (...) {
                // The next event still goes.
            }
        }
    }
    layer_loading_scope(const layer_loading_scope&) = delete;
    layer_loading_scope& operator=(const layer_loading_scope&) = delete;

private:
    layer_browser_display& display_;
};

std::string layer_name_of_file(const files::filepath& file) {
    std::string name = file.get_name();
    strings::remove_extension(name);
    return name;
}

} // namespace

std::string read_whole_layer_file(const files::filepath& file, uint64_t limit) {
    return patch_files::read_whole_file_within(file, limit);
}

layer_browser_display::layer_browser_display(const CRect& size, VST::Controls::CControlListener* listener,
                                             CBitmap* icon_bitmap, const CPoint& background_offset, uint32_t style,
                                             const std::string& font, const browser_list_colours& list_colours,
                                             int32_t size_of_font, layer_browser_info& browser_info,
                                             int32_t folder_message, VST::Controls::browser_display_config& column_set,
                                             bool background_bitmap, sampler_engine& sampler, hd_access* recent_files)
    : basic_browser_display(size, listener, icon_bitmap, background_offset, style, font, list_colours, size_of_font,
                            browser_info, folder_message, column_set, background_bitmap),
      engine(sampler),
      recent(recent_files) {}

layer_browser_display::~layer_browser_display() = default;

int32_t layer_browser_display::get_item_height(const row_type& row) const {
    return (row.flags & files::browser_flag_separator_line) ? separator_line_height : row_height;
}

void layer_browser_display::get_item_name(const row_type& row, std::string& text) const {
    text = row.item->name;
    if (!row.is_folder()) strings::remove_extension(text);
}

void layer_browser_display::get_cell_text(CDrawContext* context, const CRect& cell, const row_type& row,
                                          const column& c) {
    if (row.flags & files::browser_flag_separator_line) return;
    if (c.id < layer_browser_info::first_info_column ||
        c.id >= layer_browser_info::first_info_column + layer_browser_info::info_column_count) {
        basic_browser_display::get_cell_text(context, cell, row, c);
        return;
    }
    if (row.flags & files::browser_flag_not_selectable) return;
    draw_cell_text(context, cell, row, row.item->info.get(std::size_t(c.id - layer_browser_info::first_info_column)),
                   c.cell_align, c);
}

void layer_browser_display::on_item_chosen(int32_t row, int32_t) {
    if (seen_row(row)) info.set_row_selected(row, seen_row(row));
    load_selected();
}

void layer_browser_display::report_error() noexcept {
    try {
        throw;
    } catch (const files::error::file_path&) {
        platform::message_box(file_moved_message, platform::alert_title, getFrame());
    } catch (const err::exception& e) {
        platform::message_box(e.what(), platform::alert_title, getFrame());
    } catch (...) {
        // A foreign error has no message a person could act on.
    }
}

std::unique_ptr<filez::audio_load_context> layer_browser_display::load_context() {
    filez::audio_pools* pools = engine.get_services().pools;
    return pools ? std::make_unique<filez::audio_load_context>(*pools, true, getFrame()) : nullptr;
}

void layer_browser_display::load_selected() {
    layer_audio* selected = engine.get_project().get_selected_layer();
    if (!selected) {
        append_selected();
        return;
    }
    const int32_t selected_id = selected->get_id();
    std::vector<files::filepath> chosen;
    files::filepath file;
    std::string bytes;
    try {
        tell_if_stopped_short(info.get_selected_files(chosen), getFrame());
        if (chosen.empty()) return;
        // Made anew from its path: a file that is gone throws the path error.
        file = files::filepath(chosen.front().get_path());
        if (!file.is_valid()) return;
        if (recent) recent->add_recent_layer(file);
        if (selected->is_modified()) {
            if (!platform::message_box_ok_cancel(layer_modified_question, platform::alert_title, getFrame())) return;
            // The layer may have been replaced while the question was open.
            if (!engine.get_layer(selected_id)) return;
        }
        bytes = read_whole_layer_file(file);
        if (bytes.empty()) return;
    } catch (...) {
        report_error();
        return;
    }
    layer_loading_scope closing(*this);
    try {
        tell_listener(event_loading_begins, nullptr);
        if (frame_ && !frame_->isClosed()) frame_->doIdleStuff();
    } catch (...) {
        report_error();
        return;
    }
    try {
        // The selected layer may go while the alert is open or the editor idles: then the
        // loaded one goes and nothing changes.
        const std::unique_ptr<filez::audio_load_context> context = load_context();
        patch_files::load_layer_file(engine, selected_id, bytes, info.file_access.get_url_for_file(file),
                                     layer_name_of_file(file), context.get(), [this] {
                                         for (int32_t id : {event_reset_project_views, event_drop_layer_set,
                                                            event_clear_audio_editor})
                                             tell_listener(id, nullptr);
                                     });
    } catch (...) {
        report_error();
    }
}

void layer_browser_display::append_selected() {
    std::vector<files::filepath> chosen;
    try {
        tell_if_stopped_short(info.get_selected_files(chosen), getFrame());
    } catch (...) {
        report_error();
        return;
    }
    if (chosen.empty()) return;
    layer_loading_scope closing(*this);
    try {
        tell_listener(event_loading_begins, nullptr);
        if (frame_ && !frame_->isClosed()) frame_->doIdleStuff();
    } catch (...) {
        report_error();
        return;
    }
    for (const files::filepath& listed : chosen) {
        files::filepath file;
        std::string bytes;
        try {
            file = files::filepath(listed.get_path());
            if (!file.is_valid()) continue;
            if (recent) recent->add_recent_layer(file);
            bytes = read_whole_layer_file(file);
        } catch (...) {
            report_error();
            continue;
        }
        try {
            // An empty file goes to the reader too, which tells what is wrong with it.
            const std::unique_ptr<filez::audio_load_context> context = load_context();
            std::unique_ptr<layer_audio> layer = patch_files::read_layer_file(engine, bytes, context.get());
            if (!layer) continue;
            const auto [port, channel] = engine.find_free_midi_channel();
            layer->set_midi_input(port, channel);
            layer->set_file_url(info.file_access.get_url_for_file(file));
            layer->set_flags(layer_audio::flag_selected);
            layer->set_name(layer_name_of_file(file));
            layer->set_modified(false);
            engine.add_layer(std::move(layer));
        } catch (...) {
            report_error();
        }
    }
}

} // namespace quendel
