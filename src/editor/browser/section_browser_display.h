#pragma once
// The section browser's list: names without their extension, and the load that adds the
// sections of every chosen file, with their zones, assignments and modules, to the selected
// layer (a new layer when none or several are selected), file after file, bracketed by the
// editor's numbered events. Each file is read whole and built aside in a temporary layer.
#include <cstdint>
#include <string>

#include "editor/browser/browser_display.h"
#include "editor/browser/section_browser_info.h"

class sampler_engine;

namespace dsp::sampler {
class layer_audio;
}

namespace quendel {

class section_browser_display : public basic_browser_display<section_browser_info> {
public:
    // The display's arguments, then the engine.
    section_browser_display(const CRect& size, VST::Controls::CControlListener* listener, CBitmap* icon_bitmap,
                            const CPoint& background_offset, uint32_t style, const std::string& font,
                            const browser_list_colours& list_colours, int32_t size_of_font,
                            section_browser_info& browser_info, int32_t folder_message,
                            VST::Controls::browser_display_config& column_set, bool background_bitmap,
                            sampler_engine& sampler);
    ~section_browser_display() override;

    void get_item_name(const row_type& row, std::string& text) const override;
    void preview_item(int32_t) override {}
    void on_file_clicked(int32_t) override {}
    // Selects the row as well (others stay selected), then loads.
    void on_item_chosen(int32_t row, int32_t buttons) override;

    // The sections of every chosen file added to the target layer.
    void load_selected();

    sampler_engine& engine; // not owned

private:
    // One file into the target, made when there is none yet; a failure throws.
    void load_file(const files::filepath& listed, dsp::sampler::layer_audio*& target);
};

} // namespace quendel
