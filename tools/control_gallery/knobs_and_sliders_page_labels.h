#pragma once
// Captions of the gallery pages of knobs and sliders and of text fields: a line of text in the
// bundle font naming a control or its state. Takes no input.
#include <string>
#include <utility>

#include "gui/fonts.h"
#include "gui/view.h"
#include "gui/view_container.h"

namespace control_gallery {

class page_label : public platform::gui::CView {
public:
    static constexpr platform::gui::CColor state_colour{170, 180, 192, 255};
    static constexpr platform::gui::CColor heading_colour{240, 180, 60, 255};

    page_label(const platform::gui::CRect& size, std::string text, platform::gui::CCoord font_size,
               const platform::gui::CColor& colour)
        : CView(size), text_(std::move(text)), font_size_(font_size), colour_(colour) {
        setMouseEnabled(false);
    }

    void draw(platform::gui::CDrawContext* context) override {
        context->setFont(platform::gui::bundle_font_name, font_size_);
        context->setFontColor(colour_);
        context->drawString(text_, size_, false, platform::gui::kLeftText);
        setDirty(false);
    }
    bool hitTest(const platform::gui::CPoint&, int32_t) override { return false; }

private:
    std::string text_;
    platform::gui::CCoord font_size_;
    platform::gui::CColor colour_;
};

// A state's caption (9 px) with its top-left corner at x, y.
inline void add_state_label(platform::gui::CViewContainer& page, const std::string& text, platform::gui::CCoord x,
                            platform::gui::CCoord y, platform::gui::CCoord width) {
    page.addView(new page_label(platform::gui::CRect(x, y, x + width, y + 12), text, 9, page_label::state_colour));
}

// A control's heading (11 px, bold colour) with its top-left corner at x, y.
inline void add_heading(platform::gui::CViewContainer& page, const std::string& text, platform::gui::CCoord x,
                        platform::gui::CCoord y, platform::gui::CCoord width) {
    page.addView(new page_label(platform::gui::CRect(x, y, x + width, y + 14), text, 11, page_label::heading_colour));
}

} // namespace control_gallery
