#include "controls/mixer_peak_info.h"

namespace VST::quendel {

namespace {

// -1 and -2 dB are levels like any other, not the display's "no value" marks.
constexpr uint32_t peak_info_style = VST::Controls::display_style::special_values_plain;
constexpr CColor peak_info_no_fill{0, 0, 0, 255};

} // namespace

mixer_peak_info::mixer_peak_info(const CRect& size, VST::Controls::CControlListener* listener, int32_t tag,
                                 CBitmap* background, const CPoint& background_offset, CBitmap* header,
                                 const CPoint& look, const CPoint& typing_look, const std::string& font_name,
                                 const CColor& normal, const CColor& over, int32_t font_size,
                                 VST::Controls::string_convert convert)
    : CVSTParamDisplayDeluxe(size, listener, tag, background, header, 1.0, 0.0, 1.0, 0.0, 1.0, header,
                             peak_info_style, 2, 3, font_name, normal, peak_info_no_fill, peak_info_no_fill,
                             CPoint(-3, 0), font_size, 2, convert, true, background_offset, look, look, normal,
                             header, typing_look, nullptr, CPoint(), "", 32, peak_info_no_fill, 0, 0, 0, nullptr),
      normal_colour(normal),
      over_colour(over) {
    // A level, not a control position: nothing holds it to 0..1.
    setMin(-1.0e9f);
    setMax(1.0e9f);
}

mixer_peak_info::~mixer_peak_info() = default;

void mixer_peak_info::draw(platform::gui::CDrawContext* context) {
    font_color = getValue() > 0.0f ? over_colour : normal_colour;
    CVSTParamDisplayDeluxe::draw(context);
}

platform::gui::CMouseEventResult mixer_peak_info::onMouseDown(CPoint&, const int32_t&) {
    if (listener_) listener_->valueChanged(nullptr, this);
    return platform::gui::kMouseEventNotHandled;
}

} // namespace VST::quendel
