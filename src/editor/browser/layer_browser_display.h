#pragma once
// The layer browser's list: separator lines of 4 pixels, names without their extension, the
// layer files' texts in columns 11 to 20, and the load (in place of the selected layer) and
// the add (new layers in the selected layer set) of the chosen files, bracketed by the editor's
// numbered events. Loading runs on the editor's thread and reads the whole file first; the
// layer is built aside and the engine takes it whole.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/chunks/chunk.h"
#include "editor/browser/browser_display.h"
#include "editor/browser/layer_browser_info.h"
#include "plugin/patch_files.h"

class hd_access;
class sampler_engine;

namespace dsp::sampler {
class layer_audio;
}

namespace quendel {

// The editor's events around a load.
inline constexpr int32_t event_loading_begins = 0x10023;
inline constexpr int32_t event_reset_project_views = 0x1002A;
inline constexpr int32_t event_drop_layer_set = 0x1001F;
inline constexpr int32_t event_clear_audio_editor = 0x1003B;
inline constexpr int32_t event_loading_ends = 0x10024;
inline constexpr int32_t event_rebuild_layer_slots = 0x10019;
inline constexpr int32_t event_refresh_pages = 0x1000F;
// The open custom panel's state goes into its layer.
inline constexpr int32_t event_store_panel = 0x10052;

inline constexpr const char* layer_modified_question =
    "The current Layer has been modified! Are you sure to load the new Layer?";
inline constexpr const char* file_moved_message =
    "Looks like this file has recently been moved or deleted. Please rebuild the menu and choose another file to "
    "load.";

class layer_browser_display : public basic_browser_display<layer_browser_info> {
public:
    static constexpr int32_t separator_line_height = 4;

    // The display's arguments, then the engine and the recent-layers list (may be null).
    layer_browser_display(const CRect& size, VST::Controls::CControlListener* listener, CBitmap* icon_bitmap,
                          const CPoint& background_offset, uint32_t style, const std::string& font,
                          const browser_list_colours& list_colours, int32_t size_of_font,
                          layer_browser_info& browser_info, int32_t folder_message,
                          VST::Controls::browser_display_config& column_set, bool background_bitmap,
                          sampler_engine& sampler, hd_access* recent_files);
    ~layer_browser_display() override;

    int32_t get_item_height(const row_type& row) const override;
    void get_item_name(const row_type& row, std::string& text) const override;
    void get_cell_text(CDrawContext* context, const CRect& cell, const row_type& row, const column& c) override;
    void begin_drag(const CPoint&) override {}
    void preview_item(int32_t) override {}
    void on_file_clicked(int32_t) override {}
    // Selects the row as well (others stay selected), then loads.
    void on_item_chosen(int32_t row, int32_t buttons) override;

    // The first chosen file in place of the project's selected layer; with no single layer
    // selected, append_selected.
    void load_selected();
    // Every chosen file as a new, selected layer on a free MIDI input of the selected set.
    void append_selected();

    sampler_engine& engine; // not owned
    hd_access* recent;      // not owned

private:
    // Inside a catch block: the alert for the error being handled (none for a foreign one).
    void report_error() noexcept;
    // The load's context, its dialogs over this frame; null without audio pools.
    std::unique_ptr<filez::audio_load_context> load_context();
};

// What the layer reader takes at most: one chunk, its header and the largest payload a size
// word can give.
inline constexpr uint64_t max_layer_file_bytes = patch_files::max_patch_file_bytes;

// The whole file as it is now; a file that changed size while it was read, is larger than
// limit (refused by its size, unread) or is no regular file, throws a file error (the
// plug-in's patch-file reading serves).
std::string read_whole_layer_file(const files::filepath& file, uint64_t limit = max_layer_file_bytes);

} // namespace quendel
