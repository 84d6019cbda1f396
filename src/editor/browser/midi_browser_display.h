#pragma once
// The MIDI-file browser's list: names without their extension for readable files, the bars,
// meter and tempo columns, a "*" before the file the selected layer previews; a right click (or
// a plain one with auto preview) plays a file through the selected layer and a second stops it;
// a double click imports the selection as MIDI-file zones, one key per file.
#include <cstdint>
#include <string>

#include "editor/browser/browser_display.h"
#include "editor/browser/midi_files_browser_info.h"
#include "engine/layer/layer_audio.h"

class sampler_engine;

namespace quendel {

inline constexpr const char* midi_import_question = "Are you sure to import the selected Midi File(s)?";

// The preview identity of a row's file: kind 4, its browser path split into folder and name.
dsp::sampler::midi_file_identity midi_file_identity_for(const std::string& browser_path);

// The key the next file takes in the key mode (every, white or black keys); wraps to 0 past 127.
int32_t next_midi_import_key(int32_t key, int32_t key_mode);

// The zone name of a file: no folder, no extension, nothing after a further dot.
std::string midi_zone_name(const std::string& path);

class midi_browser_display : public basic_browser_display<midi_files_browser_info> {
public:
    // The display's arguments, then the engine.
    midi_browser_display(const CRect& size, VST::Controls::CControlListener* listener, CBitmap* icon_bitmap,
                         const CPoint& background_offset, uint32_t style, const std::string& font,
                         const browser_list_colours& list_colours, int32_t size_of_font,
                         midi_files_browser_info& browser_info, int32_t folder_message,
                         VST::Controls::browser_display_config& column_set, bool background_bitmap,
                         sampler_engine& sampler);
    ~midi_browser_display() override;

    // The auto-scroll step, then the "*" brought up to date with the layer's preview.
    void update(CDrawContext* context) override;
    void get_item_name(const row_type& row, std::string& text) const override;
    void get_cell_text(CDrawContext* context, const CRect& cell, const row_type& row, const column& c) override;
    // Toggles the preview of the row's file on the selected layer.
    void preview_item(int32_t row) override;
    void on_file_clicked(int32_t row) override;
    // Selects the row as well, then imports after the question.
    void on_item_chosen(int32_t row, int32_t buttons) override;

    // The one selected file's preview, started afresh.
    void preview_selected_file();
    // The selected files as MIDI-file zones of the selected layer (a new one when none is).
    void import_selected(bool ask);
    // "4 bars, 4 / 4 , 120.0 bpm".
    std::string get_info_text(const row_type& row) const;

    dsp::sampler::midi_file_identity last_preview{-1, {}, {}};
    bool previewing = false;
    sampler_engine& engine; // not owned

private:
    dsp::sampler::layer_audio* selected_layer();
    int32_t preview_speed();
    void import_file(dsp::sampler::layer_audio& layer, const files::filepath& file, int32_t& key, int32_t key_mode);
};

} // namespace quendel
