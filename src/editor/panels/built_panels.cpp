#include "editor/panels/built_panels.h"

#include <sys/stat.h>

#include "base/files/file_access.h"
#include "editor/panels/lua_obl_display.h"
#include "gui/bitmap.h"
#include "gui/view_container.h"

namespace quendel {

panel_script_stamp panel_script_stamp::of(const files::file_access& files, const std::string& url) {
    panel_script_stamp s;
    s.url = url;
    try {
        const files::filepath path = files.get_file_reference_for_url(url);
        struct stat info;
        if (!path.is_valid() || ::stat(path.get_path().c_str(), &info) != 0) return s;
        s.present = true;
        s.size = int64_t(info.st_size);
        s.modified_ns = int64_t(info.st_mtim.tv_sec) * 1000000000 + int64_t(info.st_mtim.tv_nsec);
        s.device = uint64_t(info.st_dev);
        s.inode = uint64_t(info.st_ino);
    } catch (...) {
        // Not there, or not reachable: it counts as absent.
    }
    return s;
}

bool panel_origin::same_source(const panel_origin& other) const {
    return layer == other.layer && layer_id == other.layer_id && layer_set == other.layer_set &&
           description == other.description && base_url == other.base_url;
}

bool panel_origin::scripts_unchanged(const files::file_access& files) const {
    for (const panel_script_stamp& s : scripts)
        if (!(panel_script_stamp::of(files, s.url) == s)) return false;
    return true;
}

built_panel::~built_panel() {
    // The handlers hold the engine, and the engine holds the views it named.
    events.clear();
    if (display) display->release();
    for (platform::gui::CView* v : views_) v->forget();
    if (background_) background_->forget();
}

void built_panel::take_views(platform::gui::CViewContainer& container, platform::gui::CBitmap* page_picture) {
    for (int32_t i = 0; i < container.getNbViews(); ++i) views_.push_back(container.getView(i));
    container.removeAll(false);
    background_ = container.getBackground();
    if (background_) background_->remember();
    background_offset_ = container.getBackgroundOffset();
    container.setBackground(page_picture);
    container.setBackgroundOffset(platform::gui::CPoint());
}

void built_panel::give_views(platform::gui::CViewContainer& container) {
    container.setBackground(background_);
    container.setBackgroundOffset(background_offset_);
    for (platform::gui::CView* v : views_)
        if (!container.addView(v)) v->forget();
    views_.clear();
    if (background_) background_->forget();
    background_ = nullptr;
}

void built_panel_shelf::put(std::unique_ptr<built_panel> panel) {
    panels_.push_back(std::move(panel));
    if (panels_.size() > capacity) panels_.erase(panels_.begin());
}

std::unique_ptr<built_panel> built_panel_shelf::take(const panel_origin& source) {
    for (auto it = panels_.begin(); it != panels_.end(); ++it) {
        if (!(*it)->origin.same_source(source)) continue;
        std::unique_ptr<built_panel> found = std::move(*it);
        panels_.erase(it);
        return found;
    }
    return nullptr;
}

} // namespace quendel
