#pragma once
// The control gallery: one page per family of the control library, each control in its
// typical states, built on fakes of the engine and drawn only from the pictures of the gallery
// catalogue (resources/skin/gallery.txt), which the skin painter draws. Pages render headless
// to PNG for review and show in gui_demo. GUI thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/skin/skin_catalogue.h"
#include "gui/bitmap.h"
#include "gui/view_container.h"

namespace control_gallery {

using platform::gui::CBitmap;
using platform::gui::CCoord;
using platform::gui::CViewContainer;

// The gallery catalogue's pictures, painted in memory by the skin painter.
class pictures {
public:
    // Throws quendel::skin::catalogue_error when the catalogue cannot be read or painted.
    explicit pictures(const std::string& catalogue_path);
    ~pictures();
    pictures(const pictures&) = delete;
    pictures& operator=(const pictures&) = delete;

    // Bitmap N of the catalogue; throws err::exception when the catalogue has no such bitmap.
    CBitmap* operator[](int32_t number) const;
    // Whether the bitmap is one of these pictures.
    bool generated(const CBitmap* bitmap) const;
    const quendel::skin::catalogue& catalogue() const { return catalogue_; }

private:
    quendel::skin::catalogue catalogue_;
    std::map<int32_t, CBitmap*> bitmaps_;
};

// Every page has this size: it fits gui_demo's window under its row of page buttons.
inline constexpr CCoord page_width = 878;
inline constexpr CCoord page_height = 596;

// The colour under every page.
inline constexpr platform::gui::CColor page_background{27, 32, 39, 255};

// What a page keeps alive beside its views (fakes of the engine, listeners); destroyed only
// after the page's views are gone.
struct page_state {
    virtual ~page_state() = default;
};

struct page {
    std::string name;   // the PNG's file stem
    std::string title;  // shown in gui_demo
    CCoord width = 0;
    CCoord height = 0;
    // Adds the page's views to the container (of width x height, at 0, 0) and returns what
    // they need to stay alive.
    std::function<std::unique_ptr<page_state>(CViewContainer& container, const pictures& skin)> build;
};

// Every page, in the order gui_demo shows them.
const std::vector<page>& pages();

// Builds the page on a headless frame of its size, draws it and writes it as a PNG through a
// temporary file. Throws err::exception when the picture cannot be written.
void render_page(const page& p, const pictures& skin, const std::string& png_path);

// The pages, one per family (each in its own file).
page knobs_and_sliders_page();
page switches_and_buttons_page();
page text_and_value_page();
page menus_page();
page meters_page();
page pads_and_envelopes_page();
page waveform_page();
page keyboard_page();
page automation_page();

} // namespace control_gallery
