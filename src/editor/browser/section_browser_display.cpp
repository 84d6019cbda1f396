#include "editor/browser/section_browser_display.h"

#include <memory>
#include <vector>

#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "base/err/exception.h"
#include "base/files/file_name.h"
#include "base/platform/dialogs.h"
#include "editor/browser/browser_kind_support.h"
#include "editor/browser/layer_browser_display.h"
#include "editor/menus/preset_target.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "plugin/layer_patch.h"

namespace quendel {

namespace {

using section_kind_section_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_section>;
using section_kind_layer_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock>;

inline constexpr int32_t event_refresh_layer_pages = 0x10000;

// The single selected layer of the selected set; none when no or several layers are selected.
dsp::sampler::layer_audio* section_kind_selected_layer(sampler_engine& engine) {
    section_kind_section_hold hold(engine.get_critical_section());
    return engine.get_project().get_selected_layer();
}

// The target still in the project: an alert may have been open while it went.
bool section_kind_layer_exists(sampler_engine& engine, const dsp::sampler::layer_audio* target) {
    section_kind_section_hold hold(engine.get_critical_section());
    project& p = engine.get_project();
    for (std::size_t i = 0; i < p.get_multi_count(); ++i) {
        bool found = false;
        p[i].for_each_layer([&](dsp::sampler::layer_audio& l) { found |= &l == target; });
        if (found) return true;
    }
    return false;
}

} // namespace

section_browser_display::section_browser_display(const CRect& size, VST::Controls::CControlListener* listener,
                                                 CBitmap* icon_bitmap, const CPoint& background_offset, uint32_t style,
                                                 const std::string& font, const browser_list_colours& list_colours,
                                                 int32_t size_of_font, section_browser_info& browser_info,
                                                 int32_t folder_message,
                                                 VST::Controls::browser_display_config& column_set,
                                                 bool background_bitmap, sampler_engine& sampler)
    : basic_browser_display(size, listener, icon_bitmap, background_offset, style, font, list_colours, size_of_font,
                            browser_info, folder_message, column_set, background_bitmap),
      engine(sampler) {}

section_browser_display::~section_browser_display() = default;

void section_browser_display::get_item_name(const row_type& row, std::string& text) const {
    text = row.item->name;
    if (!row.is_folder()) strings::remove_extension(text);
}

void section_browser_display::on_item_chosen(int32_t row, int32_t) {
    if (seen_row(row)) info.set_row_selected(row, seen_row(row));
    load_selected();
}

void section_browser_display::load_file(const files::filepath& listed, dsp::sampler::layer_audio*& target) {
    const files::filepath file(listed.get_path());
    if (!file.is_valid()) return;
    const std::string bytes = read_whole_layer_file(file);
    if (bytes.empty()) return;
    {
        filez::audio_pools* pools = engine.get_services().pools;
        std::unique_ptr<filez::audio_load_context> context;
        if (pools) context = std::make_unique<filez::audio_load_context>(*pools, true, getFrame());
        layer_patch_reader reader(bytes, engine.get_services().host, layer_patch_reader::section_file_chunk, false,
                                  context.get());
        if (context && context->aborted) return;
        if (reader.failed()) throw err::runtime_error(reader.get_error());
        // Freed on every way out, whatever of it was moved.
        const std::unique_ptr<dsp::sampler::layer_audio> sections = reader.release_layer();
        if (!sections) return;
        if (target && !section_kind_layer_exists(engine, target)) target = nullptr;
        if (!target) target = engine.new_layer();
        if (!target) return;
        target->deselect_all_zones();
        target->clear_undo();
        {
            section_kind_layer_hold hold(target->get_layer_lock());
            patch_files::import_sections(*target, *sections,
                                         VST::quendel::effects_context_of(engine.get_services().host, engine.get_services().pools));
        }
    }
}

void section_browser_display::load_selected() {
    dsp::sampler::layer_audio* target = section_kind_selected_layer(engine);
    std::vector<files::filepath> chosen;
    try {
        tell_if_stopped_short(info.get_selected_files(chosen), getFrame());
    } catch (...) {
        report_browser_error(getFrame());
        return;
    }
    if (chosen.empty()) return;
    browser_closing_events closing(getListener(), {event_loading_ends, event_refresh_layer_pages,
                                                   event_rebuild_layer_slots, event_refresh_pages});
    tell_listener(event_loading_begins, nullptr);
    if (frame_ && !frame_->isClosed()) frame_->doIdleStuff();
    for (const files::filepath& file : chosen) {
        try {
            load_file(file, target);
        } catch (...) {
            // What the file already added stays, and is refreshed; the next file follows.
            report_browser_error(getFrame());
        }
        if (!target || !section_kind_layer_exists(engine, target)) continue;
        target->reset_and_refresh();
        if (filez::audio_pools* pools = engine.get_services().pools) pools->prefill();
    }
}

} // namespace quendel
