#pragma once
// The gallery pages' captions: a line of text in the bundle font that names a control or a
// state. It draws no bitmap and takes no mouse, so clicks reach the controls around it.
#include <string>
#include <utility>

#include "control_gallery.h"
#include "gui/draw_context.h"
#include "gui/fonts.h"
#include "gui/view.h"

namespace control_gallery {

class caption : public platform::gui::CView {
public:
    static constexpr platform::gui::CColor plain{200, 206, 214, 255};
    static constexpr platform::gui::CColor heading{240, 196, 96, 255};
    static constexpr platform::gui::CColor quiet{130, 140, 152, 255};

    caption(const platform::gui::CRect& size, std::string text, CCoord font_size = 9,
            const platform::gui::CColor& colour = plain,
            platform::gui::CHoriTxtAlign align = platform::gui::kLeftText, int32_t style = platform::gui::kNormalFace)
        : CView(size), text_(std::move(text)), font_size_(font_size), colour_(colour), align_(align), style_(style) {
        setMouseEnabled(false);
        setTransparency(true);
    }

    void draw(platform::gui::CDrawContext* context) override {
        context->setFont(platform::gui::bundle_font_name, font_size_, style_);
        context->setFontColor(colour_);
        context->drawString(text_, getViewSize(), false, align_);
        setDirty(false);
    }

private:
    std::string text_;
    CCoord font_size_;
    platform::gui::CColor colour_;
    platform::gui::CHoriTxtAlign align_;
    int32_t style_;
};

// Adds a caption of the text at the rectangle.
inline void add_caption(CViewContainer& container, const platform::gui::CRect& where, const std::string& text,
                        CCoord font_size = 9, const platform::gui::CColor& colour = caption::plain,
                        platform::gui::CHoriTxtAlign align = platform::gui::kLeftText,
                        int32_t style = platform::gui::kNormalFace) {
    container.addView(new caption(where, text, font_size, colour, align, style));
}

} // namespace control_gallery
