#pragma once
// The rows of the four content lists: the layer's alternates and legato entries (a click selects
// one, Option or the icon bypasses it, a double click in the empty area makes a new one), and the
// layer with its sections in the modules list (whose modules and effects the pages edit) and the
// surround list (where the layer's surround goes). GUI thread only.
#include "editor/mapping/mapping_list_rows.h"

namespace VST::quendel {

class alternates_list_content : public mapping_list_content {
public:
    static constexpr int32_t event_refresh_page = 0x10012;
    static constexpr int32_t event_alternate_made = 0x10010;
    static constexpr int32_t event_lists_changed = 0x1001E;
    // Bit 3 of the layer's flags: "bypass all" of the alternate menu.
    static constexpr uint32_t flag_all_alternates_bypassed = 0x8;
    static constexpr const char* new_alternate_prefix = "untitled new alternate";

    void draw_list(mapping_sections_display& list, CDrawContext* context) override;
    int32_t content_height(const mapping_sections_display& list) const override;
    std::vector<mapping_row> rows(const mapping_sections_display& list) const override;
    void press(mapping_sections_display& list, const CPoint& where, int32_t buttons) override;

    // The new alternate with its own section; false (the section left as a free one) when the
    // section cannot be found again.
    static bool make_alternate(mapping_sections_display& list);
};

class legato_list_content : public mapping_list_content {
public:
    static constexpr int32_t event_refresh_page = 0x10012;
    static constexpr int32_t event_legato_to_end = 0x10039;
    static constexpr int32_t event_legato_made = 0x1001A;
    static constexpr const char* new_legato_prefix = "untitled new legato";

    void draw_list(mapping_sections_display& list, CDrawContext* context) override;
    int32_t content_height(const mapping_sections_display& list) const override;
    std::vector<mapping_row> rows(const mapping_sections_display& list) const override;
    void press(mapping_sections_display& list, const CPoint& where, int32_t buttons) override;
};

class modules_list_content : public mapping_list_content {
public:
    static constexpr int32_t event_page_update = 0x10014;

    void draw_list(mapping_sections_display& list, CDrawContext* context) override;
    int32_t content_height(const mapping_sections_display& list) const override;
    std::vector<mapping_row> rows(const mapping_sections_display& list) const override;
    void press(mapping_sections_display& list, const CPoint& where, int32_t buttons) override;

    // The section's edit-selected flag; false for none.
    static bool is_row_selected(const dsp::sampler::keygroup* section);
    virtual int32_t get_selected_id(const mapping_sections_display& list) const;
    // Edit-selects the section with that id: with Command held it is added (or taken away,
    // unless it is the last one), without it alone.
    virtual void select_id(mapping_sections_display& list, int32_t id);
};

// The layer's surround target: -1 the layer itself, else a section's id.
class surround_list_content : public modules_list_content {
public:
    int32_t get_selected_id(const mapping_sections_display& list) const override;
    // The shown layer's surround target becomes the id.
    void select_id(mapping_sections_display& list, int32_t id) override;
};

} // namespace VST::quendel
