#pragma once
// A line of text on a gallery page, naming a control or a state: the meters and the waveform
// pages write their captions with it. It draws no bitmap and takes no mouse.
#include <string>
#include <utility>

#include "control_gallery.h"
#include "gui/fonts.h"
#include "gui/view.h"

namespace control_gallery {

class page_label : public platform::gui::CView {
public:
    enum class look { caption, heading };

    page_label(const platform::gui::CRect& size, std::string text, look kind = look::caption)
        : CView(size), text_(std::move(text)), kind_(kind) {
        setMouseEnabled(false);
    }

    void draw(platform::gui::CDrawContext* context) override {
        const bool heading = kind_ == look::heading;
        context->setFont(platform::gui::bundle_font_name, heading ? 11 : 9,
                         heading ? platform::gui::kBoldFace : platform::gui::kNormalFace);
        context->setFontColor(heading ? platform::gui::CColor{235, 238, 242, 255}
                                      : platform::gui::CColor{176, 186, 198, 255});
        context->drawString(text_, size_, false, platform::gui::kLeftText);
        setDirty(false);
    }

private:
    std::string text_;
    look kind_;
};

// Adds a label of the given width and one line's height at (x, y).
inline void add_label(CViewContainer& page, CCoord x, CCoord y, CCoord width, const std::string& text,
                      page_label::look kind = page_label::look::caption) {
    const CCoord height = kind == page_label::look::heading ? 15 : 12;
    page.addView(new page_label(platform::gui::CRect(x, y, x + width, y + height), text, kind));
}

} // namespace control_gallery
