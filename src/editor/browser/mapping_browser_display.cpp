#include "editor/browser/mapping_browser_display.h"

#include <cstdio>

#include "editor/browser/audio_browser_display.h"

namespace quendel {

std::string mapping_info_text(int32_t channels, int32_t bits, int32_t rate) {
    char text[64];
    if (rate < 1000 || rate % 1000 == 0) {
        std::snprintf(text, sizeof text, "%d ch. %d bit %d", int(channels), int(bits),
                      int(rate < 1000 ? rate : rate / 1000));
        return text;
    }
    int32_t rest = rate % 1000;
    int32_t digits = 3;
    while (rest % 10 == 0) {
        rest /= 10;
        --digits;
    }
    std::snprintf(text, sizeof text, "%d ch. %d bit %d.%0*d", int(channels), int(bits), int(rate / 1000), int(digits),
                  int(rest));
    return text;
}

mapping_browser_display::mapping_browser_display(const CRect& size, VST::Controls::CControlListener* listener,
                                                 CBitmap* icon_bitmap, const CPoint& background_offset,
                                                 uint32_t style, const std::string& font,
                                                 const browser_list_colours& list_colours, int32_t size_of_font,
                                                 audio_browser_info& browser_info, sampler_engine& sampler,
                                                 void* other_editor_object,
                                                 VST::Controls::browser_display_config& column_set,
                                                 bool background_bitmap)
    : basic_browser_display(size, listener, icon_bitmap, background_offset, style, font, list_colours, size_of_font,
                            browser_info, folder_message, column_set, background_bitmap),
      engine(sampler),
      editor_object(other_editor_object) {}

mapping_browser_display::~mapping_browser_display() = default;

std::string mapping_browser_display::get_info_text(const row_type& row) const {
    const browser_audio_item& item = *row.item;
    return mapping_info_text(item.channels, item.bits, item.sample_rate);
}

std::string mapping_browser_display::info_cell(const row_type& row) const {
    if (row.is_folder() || !info.show_details || row.item->channels == 0) return {};
    return get_info_text(row);
}

void mapping_browser_display::get_cell_text(CDrawContext* context, const CRect& cell, const row_type& row,
                                            const column& c) {
    switch (c.id) {
    case 0: basic_browser_display::get_cell_text(context, cell, row, c); return;
    case 1:
        if (const std::string text = info_cell(row); !text.empty())
            draw_cell_text(context, cell, row, text, c.cell_align, c);
        return;
    default: return;
    }
}

bool mapping_browser_display::audition(int32_t row) {
    filez::sample_url url = info.row_sample_url(row);
    if (url.get_kind() == filez::sample_url::kind_empty) return false;
    // The message hands the editor a pointer: the URL stays in the display.
    last_preview_ = url;
    tell_listener(event_audition_file, &last_preview_);
    return true;
}

// The editor toggles the audition; the row is selected again after the editor's answer.
void mapping_browser_display::preview_item(int32_t row) {
    if (audition(row)) select_row(row);
}

void mapping_browser_display::on_file_clicked(int32_t row) {
    if (info.auto_preview) audition(row);
}

} // namespace quendel
