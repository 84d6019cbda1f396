#include "editor/mapping/import_progress_view.h"

#include "controls/buttons.h"
#include "controls/vst_control.h"
#include "editor/mapping/audio_import_run.h"
#include "gui/bitmap.h"
#include "gui/draw_context.h"

namespace VST::quendel {

namespace {

using platform::gui::CColor;
using platform::gui::CDrawContext;
using platform::gui::CRect;

constexpr CColor progress_text_colour{201, 209, 218, 255};
constexpr const char* progress_font = "Arial";

} // namespace

import_progress_view::import_progress_view(platform::gui::CBitmap* cover_picture, audio_import_run& run)
    : CViewContainer(place, nullptr, cover_picture), run_(run) {
    setBackgroundOffset(panel_offset);
    useOffscreen(false);
    setVisible(false);
    cancel_ = new VST::Controls::CVSTKickButton(button, this, 0, button_height, cover_picture, nullptr, button_offset,
                                                0, false);
    addView(cancel_);
}

import_progress_view::~import_progress_view() = default;

std::string import_progress_view::fit_name(CDrawContext* context, const std::string& name, platform::gui::CCoord width) {
    if (context->getStringWidth(name) <= width) return name;
    const std::vector<size_t> starts = VST::Controls::utf8_character_starts(name);
    for (std::size_t n = starts.size(); n-- > 0;) {
        std::string cut = name.substr(0, starts[n]) + "...";
        if (context->getStringWidth(cut) <= width) return cut;
    }
    return "...";
}

void import_progress_view::update(CDrawContext* context) {
    run_.poll();
    const bool shown = run_.is_cover_shown();
    if (shown != isVisible()) {
        setVisible(shown);
        invalid();
    }
    if (shown) {
        const std::string text = run_.get_progress_text();
        const std::string name = run_.get_current_name();
        const std::size_t handled = run_.get_handled();
        if (text != text_ || name != file_name_ || handled != handled_ || run_.get_total() != total_) {
            text_ = text;
            file_name_ = name;
            handled_ = handled;
            total_ = run_.get_total();
            invalid();
        }
    }
    CViewContainer::update(context);
}

void import_progress_view::drawBackgroundRect(CDrawContext* context, const CRect& rect) {
    CViewContainer::drawBackgroundRect(context, rect);
    const CRect& at = getViewSize();
    const auto local = [&](const CRect& r) { return CRect(at.left + r.left, at.top + r.top, at.left + r.right, at.top + r.bottom); };
    context->setFontColor(progress_text_colour);
    context->setFont(progress_font, 12);
    context->drawString(text_, local(CRect(10, 14, 290, 32)), false, platform::gui::kCenterText);
    context->setFont(progress_font, 10);
    const CRect name_line = local(CRect(10, 38, 290, 54));
    context->drawString(fit_name(context, file_name_, name_line.width()), name_line, false, platform::gui::kCenterText);
    if (platform::gui::CBitmap* picture = getBackground()) {
        const CRect track = local(bar);
        picture->draw(context, track, track_offset);
        if (total_ != 0) {
            const auto done = platform::gui::CCoord(double(track.width()) * double(std::min(handled_, total_)) / double(total_));
            if (done > 0) picture->draw(context, CRect(track.left, track.top, track.left + done, track.bottom), fill_offset);
        }
    }
}

void import_progress_view::valueChanged(CDrawContext*, platform::gui::CControl* control) {
    if (control == cancel_ && control->getValue() != 0.0f) run_.cancel();
}

} // namespace VST::quendel
