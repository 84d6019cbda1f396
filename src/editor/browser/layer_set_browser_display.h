#pragma once
// The layer-set browser's list: names without their extension, the files' texts in columns 11
// to 20, and the load (in place of the project's selected layer set) and the append (its layers
// added to that set) of the chosen files, bracketed by the editor's numbered events. The set is
// read whole on the editor's thread and built aside; the engine takes it under its locks.
#include <cstdint>
#include <memory>
#include <string>

#include "editor/browser/browser_display.h"
#include "editor/browser/layer_set_browser_info.h"

class sampler_engine;

namespace dsp::sampler {
class multi;
}

namespace quendel {

inline constexpr const char* layer_set_modified_question =
    "The current Layer Set has been modified! Are you sure to load the new Layer Set?";

class layer_set_browser_display : public basic_browser_display<layer_set_browser_info> {
public:
    // The display's arguments, then the engine.
    layer_set_browser_display(const CRect& size, VST::Controls::CControlListener* listener, CBitmap* icon_bitmap,
                              const CPoint& background_offset, uint32_t style, const std::string& font,
                              const browser_list_colours& list_colours, int32_t size_of_font,
                              layer_set_browser_info& browser_info, int32_t folder_message,
                              VST::Controls::browser_display_config& column_set, bool background_bitmap,
                              sampler_engine& sampler);
    ~layer_set_browser_display() override;

    void get_item_name(const row_type& row, std::string& text) const override;
    void get_cell_text(CDrawContext* context, const CRect& cell, const row_type& row, const column& c) override;
    void begin_drag(const CPoint&) override {}
    void preview_item(int32_t) override {}
    void on_file_clicked(int32_t) override {}
    // Selects the row as well (others stay selected), then loads.
    void on_item_chosen(int32_t row, int32_t buttons) override;

    // The first chosen file in place of the project's selected layer set, after a question
    // when that set is modified.
    void load_selected();
    // The layers of every chosen file, file after file, added to the selected layer set.
    void append_selected();

    sampler_engine& engine; // not owned

private:
    // One file into the set at the index, replacing it or appending to it; once loading began
    // the closing events follow on every way out. A file gone, unreadable or empty sends
    // nothing (after its alert).
    void load_file(const files::filepath& listed, std::size_t index, bool append);
    // The set the reader builds from the bytes; null when it failed (its text shown) or the
    // user stopped the load.
    std::unique_ptr<dsp::sampler::multi> read_set(const std::string& bytes);
    // The set at the index fetched anew, under the engine's outer lock, for each of its marks.
    void mark_loaded(std::size_t index, const files::filepath& file);
};

} // namespace quendel
