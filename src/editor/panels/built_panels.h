#pragma once
// Custom panels kept built. The panel the editor shows is not built again while the layer it
// was built for stays selected and its description and imported scripts are as they were; the
// panels of the last few layers shown wait aside whole (views, script engine, handlers and
// pictures), so that switching back to one of those layers builds nothing. A panel waiting
// aside runs nothing: its ui_state went into its layer when it was put aside, and it is taken
// back only while the layer still holds that text.
//
// GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/panels/control_events.h"
#include "gui/geometry.h"

namespace dsp::sampler {
class layer_audio;
}

namespace files {
class file_access;
}

namespace platform::gui {
class CBitmap;
class CView;
class CViewContainer;
}

namespace quendel {

class lua_obl_display;

// An imported script's file as it was when a panel was built: it counts as changed when it
// appears, goes, or its size, date or file changes.
struct panel_script_stamp {
    std::string url;
    bool present = false;
    int64_t size = 0;
    int64_t modified_ns = 0;
    uint64_t device = 0;
    uint64_t inode = 0;

    static panel_script_stamp of(const files::file_access& files, const std::string& url);
    bool operator==(const panel_script_stamp& other) const = default;
};

// What a built panel was built from and for.
struct panel_origin {
    const dsp::sampler::layer_audio* layer = nullptr;  // for identity only, never followed
    int32_t layer_id = 0;
    int32_t layer_set = 0;
    std::string description;
    std::string base_url;
    std::vector<panel_script_stamp> scripts;

    // The same layer and description; the scripts are compared by scripts_unchanged.
    bool same_source(const panel_origin& other) const;
    bool scripts_unchanged(const files::file_access& files) const;
};

// A panel taken out of the editor's container, with everything it needs to be shown again.
class built_panel {
public:
    built_panel() = default;
    // Releases the handlers, then the engine, then the views and the picture.
    ~built_panel();
    built_panel(const built_panel&) = delete;
    built_panel& operator=(const built_panel&) = delete;

    // Takes every view and the picture out of the container, which shows page_picture again.
    void take_views(platform::gui::CViewContainer& container, platform::gui::CBitmap* page_picture);
    // Puts them back into the empty container.
    void give_views(platform::gui::CViewContainer& container);

    panel_origin origin;
    std::string saved_ui_state;  // the layer's text when the panel was put aside
    lua_obl_display* display = nullptr;  // one reference
    control_events_list events;

private:
    std::vector<platform::gui::CView*> views_;  // one reference each
    platform::gui::CBitmap* background_ = nullptr; // one reference
    platform::gui::CPoint background_offset_;
};

class built_panel_shelf {
public:
    // Panels waiting aside at most; the one put aside longest ago goes first.
    static constexpr std::size_t capacity = 3;

    void put(std::unique_ptr<built_panel> panel);
    // The panel of that source, taken off the shelf; null when there is none.
    std::unique_ptr<built_panel> take(const panel_origin& source);
    void clear() { panels_.clear(); }
    std::size_t size() const noexcept { return panels_.size(); }

private:
    std::vector<std::unique_ptr<built_panel>> panels_;  // oldest first
};

} // namespace quendel
