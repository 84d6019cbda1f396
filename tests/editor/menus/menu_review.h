#pragma once
// Review pictures of open pop-up menus as the editor's own pop-up draws them: where they are
// written, and a menu hovered over one row per level and saved.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/draw_context.h"
#include "gui/drawn_menu.h"

namespace menu_review {

// build/review/editor/<area>/<name>, its folder made where missing.
inline std::string path(const std::string& area, const std::string& name) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/" + area;
    std::filesystem::create_directories(folder);
    return folder + "/" + name;
}

// Hovers over rows[k] of level k, draws what is open on the review ground and saves it to
// `file`; the number of levels open, 0 when nothing could be saved.
inline std::size_t save_open(const platform::ui::pop_up_menu& asked, const std::vector<int>& rows,
                             const platform::gui::CRect& screen, const std::string& file) {
    using platform::gui::drawn_menu;
    drawn_menu open(asked, screen);
    for (std::size_t level = 0; level < rows.size(); ++level) {
        const platform::gui::CRect& panel = open.panel(level);
        open.handle({platform::gui::modal_event::mouse_moved,
                     platform::gui::CPoint(panel.left + 30,
                                           panel.top + drawn_menu::border + rows[level] * drawn_menu::row_height + 9)});
    }
    platform::gui::COffscreenContext picture(screen.width(), screen.height(), platform::gui::CColor{20, 24, 30, 255});
    open.draw(&picture);
    return picture.savePNG(file) ? open.open_levels() : 0;
}

} // namespace menu_review
