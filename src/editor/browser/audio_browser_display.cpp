#include "editor/browser/audio_browser_display.h"

#include <vector>

#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/files/file_name.h"
#include "base/platform/dialogs.h"
#include "editor/browser/browser_kind_support.h"
#include "editor/browser/layer_browser_display.h"
#include "engine/import/import_audio_files.h"
#include "engine/import/import_info.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "plugin/global_settings.h"

namespace quendel {

namespace {

using audio_kind_section_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_section>;

dsp::sampler::layer_audio* audio_kind_selected_layer(sampler_engine& engine) {
    audio_kind_section_hold hold(engine.get_critical_section());
    return engine.get_project().get_selected_layer();
}

} // namespace

audio_browser_display::audio_browser_display(const CRect& size, VST::Controls::CControlListener* listener,
                                             CBitmap* icon_bitmap, const CPoint& background_offset, uint32_t style,
                                             const std::string& font, const browser_list_colours& list_colours,
                                             int32_t size_of_font, audio_browser_info& browser_info,
                                             int32_t folder_message, VST::Controls::browser_display_config& column_set,
                                             bool background_bitmap, sampler_engine& sampler,
                                             const settings::global_settings* global_settings)
    : basic_browser_display(size, listener, icon_bitmap, background_offset, style, font, list_colours, size_of_font,
                            browser_info, folder_message, column_set, background_bitmap),
      engine(sampler),
      settings(global_settings) {}

audio_browser_display::~audio_browser_display() = default;

bool audio_browser_display::engine_previews(const filez::sample_url& url) {
    if (url.empty()) return false;
    audio_kind_section_hold hold(engine.get_critical_section());
    return engine.get_project().is_previewing(url);
}

void audio_browser_display::update(CDrawContext* context) {
    basic_browser_display::update(context);
    const bool now = engine_previews(last_preview);
    if (now == previewing) return;
    previewing = now;
    setDirty(true);
}

void audio_browser_display::get_item_name(const row_type& row, std::string& text) const {
    text = row.item->name;
    if (!row.is_folder() && row.item->format_kind != browser_audio_item::not_read) strings::remove_extension(text);
}

std::string audio_browser_display::get_info_text(const row_type& row) const { return audio_info_text(*row.item); }

// The message names the bound.
static_assert(files::browser_walk_bound::max_entries == 10000 && files::browser_walk_bound::max_seconds == 1.0);

std::string audio_search_stopped_short_note(const std::vector<std::string>& roots) {
    if (roots.empty()) return std::string();
    std::string names;
    for (const std::string& r : roots) names += (names.empty() ? "" : ", ") + r;
    return "The search read 10000 entries or one second of " + names +
           ": only the files found there until then are listed.";
}

std::string audio_browser_display::get_list_note() const {
    return audio_search_stopped_short_note(info.search_stopped_short_at());
}

void audio_browser_display::get_cell_text(CDrawContext* context, const CRect& cell, const row_type& row,
                                          const column& c) {
    if (row.flags & files::browser_flag_separator_line) return;
    if (c.id == 0 || c.id == 1 || c.id == 10) {
        basic_browser_display::get_cell_text(context, cell, row, c);
        // The state the idle pass keeps, so that only while something is auditioned a row's
        // file is looked up.
        if (c.id != 0 || !previewing || row.is_folder() || !row.item->file.is_valid()) return;
        if (filez::sample_url(info.file_access.get_url_for_file(row.item->file)) != last_preview) return;
        CRect marker = cell;
        marker.left += 14 - 8;
        draw_cell_text(context, marker, row, "*", column::align_left, c);
        return;
    }
    const browser_audio_item& item = *row.item;
    if (row.is_folder() || !info.show_details || item.format_kind == browser_audio_item::not_read) return;
    std::string text;
    switch (c.id) {
    case 2: text = audio_info_text(item); break;
    case 3: text = length_text(item.length, item.sample_rate); break;
    case 4: text = channels_text(item.channels); break;
    case 5: text = bits_text(item.bits); break;
    case 6: text = rate_text(item.sample_rate); break;
    case 7: text = type_text(item.format_kind); break;
    default: return;
    }
    draw_cell_text(context, cell, row, text, c.cell_align, c);
}

void audio_browser_display::audition(const filez::sample_url& url) {
    if (url.get_kind() == filez::sample_url::kind_empty) return;
    // Its normal form, as the engine keeps the item it auditions.
    last_preview = filez::sample_url(url.to_string());
    tell_listener(event_audition_file, &last_preview);
    previewing = engine_previews(last_preview);
    setDirty(true);
}

void audio_browser_display::preview_item(int32_t row) { audition(info.row_sample_url(row)); }

void audio_browser_display::on_file_clicked(int32_t row) {
    if (info.auto_preview) audition(info.row_sample_url(row));
}

void audio_browser_display::audition_selected() {
    std::vector<filez::sample_url> urls;
    try {
        info.collect_selected_urls(urls);
    } catch (...) {
        // A selected folder that vanished: the browser's "moved or deleted" alert, no audition.
        report_browser_error(getFrame());
        return;
    }
    if (urls.size() == 1) audition(urls.front());
}

void audio_browser_display::on_item_chosen(int32_t row, int32_t) {
    if (const row_type* seen = seen_row(row); seen && !(seen->flags & files::browser_flag_selected))
        info.set_row_selected(row, seen);
    import_selected(true);
}

void audio_browser_display::import_selected(bool ask) {
    filez::audio_pools* pools = engine.get_services().pools;
    if (!pools) return;
    {
        // An audition would play on over the import, and over the question before it.
        audio_kind_section_hold hold(engine.get_critical_section());
        engine.get_project().stop_preview();
    }
    std::vector<filez::sample_url> urls;
    try {
        tell_if_stopped_short(info.collect_selected_urls(urls), getFrame());
    } catch (...) {
        report_browser_error(getFrame());
        return;
    }
    if (urls.empty()) return;
    if (ask && !platform::message_box_ok_cancel(audio_import_question, platform::alert_title, getFrame())) return;
    // Looked up after the question: the layer may have gone while it was open.
    dsp::sampler::layer_audio* layer = audio_kind_selected_layer(engine);
    if (!layer) layer = engine.new_layer();
    if (!layer) return;
    const int32_t root_key = settings ? settings->default_root_key : 60;
    ::import_info context(layer, &engine, 60 - root_key);
    browser_closing_events closing(getListener(), {event_loading_ends, event_refresh_pages, event_rebuild_layer_slots});
    tell_listener(event_loading_begins, nullptr);
    if (frame_ && !frame_->isClosed()) frame_->doIdleStuff();
    try {
        dsp::sampler::import_audio_files(context, *pools, urls, info.import_layout, info.import_key, getFrame());
    } catch (...) {
        report_browser_error(getFrame());
    }
}

} // namespace quendel
