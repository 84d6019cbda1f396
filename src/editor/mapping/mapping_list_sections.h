#pragma once
// The rows of the list beside the zone map: the files in no section, the MIDI files, the
// alternates with their sections and the free sections. A click chooses what the zone map shows
// (Command adds or takes away), Option or the icon mutes a section, a right click opens the
// section menu (or, on the icon, the mute switch's automation menu), a double click on the one
// shown section renames it in place, and a double click in the empty area makes a new section
// from the selected zones. GUI thread only.
#include <memory>

#include "editor/mapping/mapping_list_rows.h"

namespace VST::quendel {

class mapping_sections_content : public mapping_list_content {
public:
    static constexpr int32_t event_zones_changed = 0x10000;
    static constexpr int32_t event_section_made = 0x10001;
    static constexpr int32_t event_lists_changed = 0x1001E;
    static constexpr int32_t event_clear_sample_editor = 0x1003B;
    static constexpr int32_t menu_item_duplicate = 18;
    static constexpr int32_t menu_item_rename = 61;
    static constexpr const char* new_section_prefix = "untitled new section";

    void draw_list(mapping_sections_display& list, CDrawContext* context) override;
    int32_t content_height(const mapping_sections_display& list) const override;
    std::vector<mapping_row> rows(const mapping_sections_display& list) const override;
    void press(mapping_sections_display& list, const CPoint& where, int32_t buttons) override;

    // The rectangle and section of the last shown section row, in the order of the drawing;
    // false when no section is shown.
    bool find_last_shown_section_row(const mapping_sections_display& list, mapping_row& found) const;

private:
    void press_row(mapping_sections_display& list, const mapping_row& row, const CPoint& where, int32_t buttons,
                   bool double_click);
    void press_empty(mapping_sections_display& list, const CPoint& where, const mapping_click& click, int32_t now);
    // True when a rename started.
    bool press_section(mapping_sections_display& list, const mapping_row& row, const CPoint& where,
                       const mapping_click& click, bool double_click);
    void toggle_mute(mapping_sections_display& list, dsp::sampler::keygroup& section);
    void popup_mute_automation(mapping_sections_display& list, const mapping_row& row);
};

} // namespace VST::quendel
