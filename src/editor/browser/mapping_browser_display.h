#pragma once
// The mapping page's own audio-file list: two columns, "Name" with the extension and "Info"
// with a short summary ("2 ch. 16 bit 44.1") while the information's show-details flag is set.
// A right click (or a plain one with auto preview) asks the editor to audition the file, which
// toggles it; a double click on a file does nothing, on a folder steps in. Importing is the
// page's own button. GUI thread only.
#include <cstdint>
#include <string>

#include "audio/url/sample_url.h"
#include "editor/browser/audio_browser_info.h"
#include "editor/browser/browser_display.h"

class sampler_engine;

namespace quendel {

// The summary without units: channels, bits and the rate in kHz without " kHz".
std::string mapping_info_text(int32_t channels, int32_t bits, int32_t sample_rate);

class mapping_browser_display : public basic_browser_display<audio_browser_info> {
public:
    // The editor's message after a double click stepped into a folder.
    static constexpr int32_t folder_message = 0x1002C;

    // The display's arguments with the engine and one more editor object after the
    // information; neither is used here.
    mapping_browser_display(const CRect& size, VST::Controls::CControlListener* listener, CBitmap* icon_bitmap,
                            const CPoint& background_offset, uint32_t style, const std::string& font,
                            const browser_list_colours& list_colours, int32_t size_of_font,
                            audio_browser_info& browser_info, sampler_engine& sampler, void* editor_object,
                            VST::Controls::browser_display_config& column_set, bool background_bitmap);
    ~mapping_browser_display() override;

    void get_cell_text(CDrawContext* context, const CRect& cell, const row_type& row, const column& c) override;
    void preview_item(int32_t row) override;
    void on_file_clicked(int32_t row) override;
    std::string get_info_text(const row_type& row) const;
    // What the Info column shows for the row: empty for folders, unread files and while the
    // details are off.
    std::string info_cell(const row_type& row) const;

    sampler_engine& engine;  // not owned, not used
    void* editor_object;     // not owned, not used

private:
    // False (nothing sent) for a folder or a row past the list.
    bool audition(int32_t row);

    filez::sample_url last_preview_;
};

} // namespace quendel
