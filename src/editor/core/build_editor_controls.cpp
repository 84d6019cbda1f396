#include "editor/core/build_editor_controls.h"

#include "base/err/exception.h"
#include "editor/core/main_view.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/mapping/import_progress_view.h"
#include "gui/frame.h"

namespace VST::quendel {

namespace {

using platform::gui::CPoint;
using platform::gui::CViewContainer;

constexpr CRect page_area{320, 49, 893, 641};
constexpr CRect left_column{0, 78, 320, 646};
constexpr CRect main_view_area{0, 0, 898, 646};

// A container of the construction: where it lies, its background and how it is set up.
struct container_row {
    CRect rect;
    uint32_t bitmap;
    CPoint offset;
    bool offscreen_off = true;  // useOffscreen(false)
    bool opaque = false;        // setTransparency(false)
    bool dirty = false;         // setDirty(true)
};

// The containers that do not stay in an editor member, until the main view takes them.
struct frame_parts {
    CViewContainer* left_strip = nullptr;
    CViewContainer* page_1 = nullptr;
    CViewContainer* page_2 = nullptr;
    CViewContainer* page_3 = nullptr;
    CViewContainer* page_4 = nullptr;
    CViewContainer* page_5 = nullptr;
    CViewContainer* page_6_left = nullptr;
    CViewContainer* page_8 = nullptr;
    CViewContainer* page_9 = nullptr;
    CViewContainer* page_10 = nullptr;
    CViewContainer* page_11 = nullptr;
    CViewContainer* top_left = nullptr;
    CViewContainer* left_header = nullptr;
    CViewContainer* left_list_0 = nullptr;
    CViewContainer* left_list_1 = nullptr;
    CViewContainer* left_list_2 = nullptr;
    CViewContainer* left_list_3 = nullptr;
    CViewContainer* page_2_left = nullptr;
};

class builder {
public:
    explicit builder(CVSTEffectEditor& editor) : e_(editor) {}

    CViewContainer* make(const container_row& row) const {
        auto* c = new CViewContainer(row.rect, e_.getFrame(), e_.get_bitmaps().get(row.bitmap));
        if (row.offset.x != 0 || row.offset.y != 0) c->setBackgroundOffset(row.offset);
        if (row.offscreen_off) c->useOffscreen(false);
        if (row.opaque) c->setTransparency(false);
        if (row.dirty) c->setDirty(true);
        return c;
    }

    void start() {
        parts_.left_strip = make({{0, 135, 320, 646}, 1, {0, 135}});
        e_.root_container = make({page_area, 28, {}});
        e_.controls.assign(2, nullptr);
    }

    // The containers in the order their areas begin; the five tabs of the settings page come
    // with its controls.
    void make_area_containers() {
        parts_.page_1 = make({page_area, 12, {}});
        parts_.page_2 = make({page_area, 18, {}});
        e_.settings_page = make({page_area, 4, {}});
        parts_.page_4 = make({page_area, 29, {}, false});
        parts_.page_5 = make({page_area, 9, {}});
        e_.mixer_upper_panel = make({{320, 49, 893, 221}, 31, {320, 49}});
        e_.channel_panel = make({{320, 221, 893, 646}, 31, {320, 221}});
        parts_.page_6_left = make({{0, 0, 320, 221}, 31, {}, true, true});
        parts_.page_3 = make({page_area, 7, {}});
        parts_.page_9 = make({page_area, 6, {}});
        parts_.page_10 = make({page_area, 6, {}});
        parts_.page_11 = make({page_area, 6, {}});
        parts_.top_left = make({{0, 0, 320, 78}, 1, {}});
        parts_.left_header = make({{0, 78, 320, 135}, 1, {0, 78}});
        e_.top_bar = make({{320, 0, 898, 49}, 1, {320, 0}, false});
        parts_.left_list_2 = make({left_column, 25, {0, 78}, false});
        parts_.left_list_1 = make({left_column, 25, {0, 78}, false});
        parts_.left_list_3 = make({left_column, 26, {0, 78}, false});
        parts_.left_list_0 = make({left_column, 25, {0, 78}, false});
        e_.page_12_container = make({page_area, 41, {}, false, false, true});
        parts_.page_2_left = make({left_column, 86, {}, false});
        parts_.page_8 = make({page_area, 107, {}});
        e_.extension_strip = make({{0, 646, 900, 765}, 30, {}});
    }

    // The last seven containers, the main view with its 31 views, then the main view and the
    // lower strip into the frame. Also after an error, so that what was built stays in the
    // frame's tree.
    void finish() {
        const frame_parts& p = parts_;
        CViewContainer* left_cover_2 = make({left_column, 25, {0, 78}, false});
        CViewContainer* left_cover_3 = make({left_column, 26, {0, 78}, false});
        e_.custom_panel_container = make({page_area, 7, {}});
        CViewContainer* plugin_overlay = make({page_area, 3, {}, false, false, true});
        e_.no_layer_overlay = make({page_area, 36, {}, false, false, true});
        e_.several_layers_overlay = make({page_area, 38, {}, false, false, true});
        CViewContainer* busy_overlay = make({page_area, 39, {}, false});
        // The import's progress lies on the busy cover, shown while an import loads.
        busy_overlay->addView(new import_progress_view(e_.get_bitmaps().get(39), *e_.audio_import));

        // Slots 9 (page 13), 30 and 31 get no view.
        const main_view::view_slots slots{
            p.page_1,      p.page_2,       p.page_5,         p.page_3,          e_.root_container,
            p.page_4,      e_.mixer_upper_panel, e_.channel_panel, nullptr,    p.page_9,
            e_.settings_page, p.page_10,   p.page_11,        e_.top_bar,        p.top_left,
            p.left_header, p.left_strip,   p.left_list_2,    p.left_list_1,     p.left_list_3,
            p.left_list_0, p.page_6_left,  e_.no_layer_overlay, busy_overlay,   e_.several_layers_overlay,
            e_.page_12_container, p.page_2_left, p.page_8,   plugin_overlay,    nullptr,
            nullptr,       e_.custom_panel_container, left_cover_2, left_cover_3};
        e_.main_view = new main_view(main_view_area, e_.getFrame(), &e_.engine, e_.get_bitmaps().get(1), slots,
                                     &e_.alerts);
        e_.getFrame()->addView(e_.main_view);
        if (e_.extension_strip) e_.getFrame()->addView(e_.extension_strip);
    }

private:
    CVSTEffectEditor& e_;
    frame_parts parts_;
};

} // namespace

void build_editor_controls(CVSTEffectEditor& editor) {
    err::log("constructing gui controls", err::log_level_debug, err::log_file_and_console);
    builder b(editor);
    b.start();
    b.make_area_containers();
    try {
        // The areas' controls, in the order of their tags.
        if (editor.controls_hook) editor.controls_hook(editor);
    } catch (...) {
        b.finish();
        throw;
    }
    b.finish();
}

} // namespace VST::quendel
