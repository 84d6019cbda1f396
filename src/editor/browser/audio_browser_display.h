#pragma once
// The audio-file browser's list: names without their extension for readable files, the
// length, channel, bit, rate and type columns; a right click (or a plain one with auto preview)
// asks the editor to audition the file, and a double click imports the selection into the
// selected layer (a new one when none is) with the chosen layout, after a question.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/url/sample_url.h"
#include "editor/browser/audio_browser_info.h"
#include "editor/browser/browser_display.h"

class sampler_engine;

namespace quendel::settings {
class global_settings;
}

namespace quendel {

inline constexpr const char* audio_import_question = "Are you sure to import the selected Audio File(s)?";
// The line under the results of a search that stopped at its bound in the roots named ("usb
// (Volume)"); empty for none.
std::string audio_search_stopped_short_note(const std::vector<std::string>& roots);
// The editor auditions the sample URL that comes with it, or stops it when it plays.
inline constexpr int32_t event_audition_file = 0x1002D;

class audio_browser_display : public basic_browser_display<audio_browser_info> {
public:
    // The display's arguments, then the engine and the settings (for the "default root key").
    audio_browser_display(const CRect& size, VST::Controls::CControlListener* listener, CBitmap* icon_bitmap,
                          const CPoint& background_offset, uint32_t style, const std::string& font,
                          const browser_list_colours& list_colours, int32_t size_of_font,
                          audio_browser_info& browser_info, int32_t folder_message,
                          VST::Controls::browser_display_config& column_set, bool background_bitmap,
                          sampler_engine& sampler, const settings::global_settings* global_settings);
    ~audio_browser_display() override;

    // After the basic update, once per idle pass: whether the file last handed to the preview
    // still sounds; the list is redrawn when that changes (a preview that ended loses its "*").
    void update(CDrawContext* context) override;
    void get_item_name(const row_type& row, std::string& text) const override;
    // The name cell of the file being auditioned carries a "*" to the left of its name.
    void get_cell_text(CDrawContext* context, const CRect& cell, const row_type& row, const column& c) override;
    void preview_item(int32_t row) override;
    void on_file_clicked(int32_t row) override;
    // Selects the row as well, then imports after the question.
    void on_item_chosen(int32_t row, int32_t buttons) override;

    // The one selected file auditioned; nothing with none or several.
    void audition_selected();
    // The selected files (and all below selected folders) into the selected layer; a running
    // preview stops first.
    void import_selected(bool ask);
    std::string get_info_text(const row_type& row) const;
    std::string get_list_note() const override;

    filez::sample_url last_preview;
    // The engine's last answer whether last_preview is being auditioned.
    bool previewing = false;
    sampler_engine& engine; // not owned
    const settings::global_settings* settings; // not owned; may be null

private:
    void audition(const filez::sample_url& url);
    bool engine_previews(const filez::sample_url& url);
};

} // namespace quendel
