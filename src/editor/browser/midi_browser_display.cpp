#include "editor/browser/midi_browser_display.h"

#include <vector>

#include "base/err/exception.h"
#include "base/files/file_name.h"
#include "base/platform/dialogs.h"
#include "base/strings/conversions.h"
#include "editor/browser/browser_kind_support.h"
#include "editor/browser/layer_browser_display.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "modulation/midi_file_importer.h"
#include "voice/zone.h"

namespace quendel {

namespace {

using midi_section_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_section>;
using midi_layer_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock>;

constexpr int32_t midi_black_key_mask = 0x54A; // C#, D#, F#, G#, A#

bool midi_is_black_key(int32_t key) { return ((midi_black_key_mask >> (key % 12)) & 1) != 0; }

} // namespace

dsp::sampler::midi_file_identity midi_file_identity_for(const std::string& browser_path) {
    std::string path = browser_path;
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {4, std::string(), path};
    return {4, path.substr(0, slash), path.substr(slash + 1)};
}

int32_t next_midi_import_key(int32_t key, int32_t key_mode) {
    // Every mode wraps: no zone gets a key outside 0 to 127.
    const auto wrap = [](int32_t k) { return k > 127 || k < 0 ? 0 : k; };
    key = wrap(key);
    if (key_mode == midi_files_browser_info::white_keys) {
        if (midi_is_black_key(key)) key = wrap(key + 1);
    } else if (key_mode == midi_files_browser_info::black_keys) {
        while (!midi_is_black_key(key)) key = wrap(key + 1);
    }
    return key;
}

std::string midi_zone_name(const std::string& path) {
    std::string name = path;
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    if (slash != std::string::npos) name.erase(0, slash + 1);
    return files::file_name(name).get_base_name();
}

midi_browser_display::midi_browser_display(const CRect& size, VST::Controls::CControlListener* listener,
                                           CBitmap* icon_bitmap, const CPoint& background_offset, uint32_t style,
                                           const std::string& font, const browser_list_colours& list_colours,
                                           int32_t size_of_font, midi_files_browser_info& browser_info,
                                           int32_t folder_message, VST::Controls::browser_display_config& column_set,
                                           bool background_bitmap, sampler_engine& sampler)
    : basic_browser_display(size, listener, icon_bitmap, background_offset, style, font, list_colours, size_of_font,
                            browser_info, folder_message, column_set, background_bitmap),
      engine(sampler) {}

midi_browser_display::~midi_browser_display() = default;

dsp::sampler::layer_audio* midi_browser_display::selected_layer() {
    midi_section_hold hold(engine.get_critical_section());
    return engine.get_project().get_selected_layer();
}

// The speed the preview-speed menu chose for the project.
int32_t midi_browser_display::preview_speed() {
    midi_section_hold hold(engine.get_critical_section());
    return engine.get_project().get_midi_preview_speed();
}

void midi_browser_display::update(CDrawContext* context) {
    basic_browser_display::update(context);
    // Once per idle pass, not per row.
    dsp::sampler::layer_audio* layer = selected_layer();
    if (!layer) return;
    // Without waiting for a block that renders the layer: a busy lock leaves it to the next pass.
    bool now_playing = previewing;
    if (!layer->try_is_previewing_midi_file(last_preview, now_playing) || now_playing == previewing) return;
    previewing = now_playing;
    setDirty(true);
}

void midi_browser_display::get_item_name(const row_type& row, std::string& text) const {
    text = row.item->name;
    if (!row.is_folder() && row.item->info_read) strings::remove_extension(text);
}

std::string midi_browser_display::get_info_text(const row_type& row) const {
    return midi_info_text(*row.item);
}

void midi_browser_display::get_cell_text(CDrawContext* context, const CRect& cell, const row_type& row,
                                         const column& c) {
    if (row.flags & files::browser_flag_separator_line) return;
    if (c.id == 0 || c.id == 1 || c.id == 10) {
        basic_browser_display::get_cell_text(context, cell, row, c);
        if (c.id != 0 || row.is_folder()) return;
        // From what the idle pass read once: a row drawn takes no lock that the block takes.
        if (!previewing || !(midi_file_identity_for(row.item->path) == last_preview)) return;
        CRect marker = cell;
        marker.left += 14 - 8;
        draw_cell_text(context, marker, row, "*", column::align_left, c);
        return;
    }
    if (row.is_folder() || !info.show_details || !row.item->info_read) return;
    const midi::midi_region& region = row.item->midi_region;
    std::string text;
    switch (c.id) {
    case 2: text = midi_info_text(*row.item); break;
    case 3: text = midi_bars_text(*row.item); break;
    case 4: text = midi_meter_text(region); break;
    case 5: text = midi_tempo_text(region); break;
    default: return;
    }
    draw_cell_text(context, cell, row, text, c.cell_align, c);
}

void midi_browser_display::preview_item(int32_t row) {
    dsp::sampler::layer_audio* layer = selected_layer();
    if (!layer || !seen_row(row)) return;
    const row_type& seen = *seen_row(row);
    if (seen.is_folder() || !seen.item->info_read) return;
    last_preview = midi_file_identity_for(seen.item->path);
    layer->toggle_midi_file_preview(seen.item->midi_region, last_preview, info.preview_at_file_tempo, preview_speed());
    previewing = layer->is_previewing_midi_file(last_preview);
    setDirty(true);
}

void midi_browser_display::on_file_clicked(int32_t row) {
    if (info.auto_preview) preview_item(row);
}

void midi_browser_display::preview_selected_file() {
    dsp::sampler::layer_audio* layer = selected_layer();
    if (!layer) return;
    const row_type* only = nullptr;
    int32_t count = 0;
    for (const row_type& r : get_rows())
        if ((r.flags & files::browser_flag_selected) && !r.is_folder()) {
            only = &r;
            ++count;
        }
    if (count != 1) return;
    last_preview = midi_file_identity_for(only->item->path);
    layer->start_midi_file_preview(only->item->midi_region, last_preview, info.preview_at_file_tempo, preview_speed());
    previewing = layer->is_previewing_midi_file(last_preview);
    setDirty(true);
}

void midi_browser_display::on_item_chosen(int32_t row, int32_t) {
    if (const row_type* seen = seen_row(row); seen && !(seen->flags & files::browser_flag_selected))
        info.set_row_selected(row, seen);
    import_selected(true);
}

void midi_browser_display::import_file(dsp::sampler::layer_audio& layer, const files::filepath& file, int32_t& key,
                                       int32_t key_mode) {
    const std::string bytes = read_whole_layer_file(files::filepath(file.get_path()));
    key = next_midi_import_key(key, key_mode);
    if (bytes.empty()) return;
    midi::midi_region imported(960);
    midi_file_importer::import(bytes, imported);
    midi::midi_region_ex region(960);
    region.assign_and_rebuild(imported);
    dsp::sampler::zone_settings settings;
    settings.id = 0;
    settings.root_key = settings.key_low = settings.key_high = key;
    settings.velocity_low = 0;
    settings.velocity_high = 127;
    settings.name = midi_zone_name(file.get_path());
    settings.flags = dsp::sampler::zone::flag_selected | 0x20;
    const dsp::sampler::zone made(settings, region, nullptr);
    {
        midi_layer_hold hold(layer.get_layer_lock());
        layer.add_zone(made);
    }
    layer.refresh_sections();
    ++key;
}

void midi_browser_display::import_selected(bool ask) {
    std::vector<files::filepath> chosen;
    try {
        tell_if_stopped_short(info.get_selected_files(chosen), getFrame());
    } catch (...) {
        report_browser_error(getFrame());
        return;
    }
    if (chosen.empty()) return;
    if (ask && !platform::message_box_ok_cancel(midi_import_question, platform::alert_title, getFrame())) return;
    // Looked up after the question: the layer may have gone while it was open.
    dsp::sampler::layer_audio* layer = selected_layer();
    if (!layer) layer = engine.new_layer();
    if (!layer) return;
    browser_closing_events closing(getListener(), {event_refresh_pages, event_rebuild_layer_slots});
    if (info.import_key < 0) return;
    const int32_t key_mode = (info.import_layout >> 4) & 0xF;
    int32_t key = info.import_key;
    layer->deselect_all_zones();
    layer->clear_undo();
    for (const files::filepath& file : chosen) {
        try {
            import_file(*layer, file, key, key_mode);
        } catch (const err::exception& e) {
            platform::message_box(e.what(), platform::alert_title, getFrame());
        } catch (...) {
            // A foreign error has no message a person could act on; the next file follows.
        }
    }
}

} // namespace quendel
