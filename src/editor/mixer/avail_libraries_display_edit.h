#pragma once
// The settings page's list of the installed content libraries: one row per library with a check
// box, its name, vendor and location ("(missing)" where the folder was not found). A click in
// the check-box column switches the library on or off and writes the library list; a click
// elsewhere chooses libraries (plain, Command or Control) for the page's library commands.
// The list is read under its lock at every drawing and click. GUI thread only.
#include "editor/mixer/mixer_groups_edit_view.h"

class sampler_engine;

namespace quendel::settings {
class oberlune_libraries;
}

namespace VST::quendel {

class avail_libraries_display : public mixer_list_display {
public:
    static constexpr CPoint active_box{294, 35};
    static constexpr CPoint inactive_box{294, 44};
    static constexpr CCoord check_column = 15;

    avail_libraries_display(const CRect& size, CBitmap* background, const CPoint& background_offset,
                            const std::string& font_name, int32_t font_size, const mixer_list_colours& colours,
                            sampler_engine* engine);

    std::vector<mixer_list_row> read_rows() const override;
    bool has_source() const override { return libraries() != nullptr; }
    // The click's whole search under the list's lock.
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    // The list of the process-wide state; none without one.
    ::quendel::settings::oberlune_libraries* libraries() const;

    // The text as wide as `width` at most: cut one character more each step, "..." after it;
    // nothing once it is shorter than five characters.
    static std::string fitted(CDrawContext* context, const std::string& text, CCoord width);

protected:
    void row_clicked(const std::vector<mixer_list_row>& rows, int32_t index, const CPoint& where,
                     int32_t buttons) override;
    void nothing_clicked() override;
    void draw_texts(CDrawContext* context, const CRect& r, const mixer_list_row& row) override;

private:
    sampler_engine* engine_;
};

class avail_libraries_display_edit : public mixer_list_edit_view {
public:
    static constexpr CCoord top_scroll_zone = 19;

    avail_libraries_display_edit(const mixer_list_setup& setup, sampler_engine* engine);

    avail_libraries_display& get_libraries_display() const { return *display_; }

private:
    avail_libraries_display* display_;
};

} // namespace VST::quendel
