#pragma once
// The project browser's list: one row selected at a time through the mouse, names without their
// extension, the files' texts in columns 11 to 20, and the load of the chosen file in place of
// the whole project (after the save question when the project holds edits that no file holds,
// else after a question unless it holds no zone), bracketed by the editor's numbered events. The project is read whole on the editor's thread and built aside;
// the engine installs it with one swap under its locks.
#include <cstdint>
#include <memory>
#include <string>

#include "editor/browser/browser_display.h"
#include "editor/browser/project_browser_info.h"

class project;
class sampler_engine;

namespace quendel {

inline constexpr const char* project_load_question = "Are you sure to load this Project?";

class project_browser_display : public basic_browser_display<project_browser_info> {
public:
    // The display's arguments, then the engine.
    project_browser_display(const CRect& size, VST::Controls::CControlListener* listener, CBitmap* icon_bitmap,
                            const CPoint& background_offset, uint32_t style, const std::string& font,
                            const browser_list_colours& list_colours, int32_t size_of_font,
                            project_browser_info& browser_info, int32_t folder_message,
                            VST::Controls::browser_display_config& column_set, bool background_bitmap,
                            sampler_engine& sampler);
    ~project_browser_display() override;

    void get_item_name(const row_type& row, std::string& text) const override;
    void get_cell_text(CDrawContext* context, const CRect& cell, const row_type& row, const column& c) override;
    // A toggling or extending click selects the clicked row alone.
    void toggle_row_selection(int32_t row) override { select_row(row); }
    void select_range(int32_t row) override { select_row(row); }
    void begin_drag(const CPoint&) override {}
    void preview_item(int32_t) override {}
    void on_file_clicked(int32_t) override {}
    // Selects the row as well, then loads.
    void on_item_chosen(int32_t row, int32_t buttons) override;

    // The first chosen file in place of the engine's project.
    void load_selected();

    sampler_engine& engine; // not owned

private:
    // The questions before a load: true when it may go on.
    bool may_replace_project();
    // The project the reader builds from the bytes; null when it failed (its text shown) or
    // the user stopped the load.
    std::unique_ptr<project> read_project(const std::string& bytes);
};

} // namespace quendel
