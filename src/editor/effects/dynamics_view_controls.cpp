#include "editor/effects/dynamics_view_controls.h"

#include <algorithm>
#include <cmath>

#include "audio/tools/block_operations.h"
#include "base/chunks/chunk.h"
#include "base/memory/intrusive_ptr.h"
#include "controls/difference_meter.h"
#include "controls/knob.h"
#include "controls/mixer_peak_info.h"
#include "controls/param_display_deluxe.h"
#include "controls/vu_meter.h"
#include "editor/effects/display_looks.h"
#include "editor/effects/fx_edit_view_list.h"
#include "editor/menus/standard_presets_menu.h"
#include "gui/frame.h"

namespace VST::quendel {

namespace {

constexpr uint32_t dynamics_control_style = 0x100000;
constexpr int32_t dynamics_font_size = 8;
constexpr CColor dynamics_black{0, 0, 0, 255};
constexpr int32_t dynamics_level_lit_rows = 6;
constexpr int32_t dynamics_meter_rows = 21;
constexpr uint32_t dynamics_meter_style = 9;
constexpr CRect dynamics_meter_rect{5, 99, 241, 120};
constexpr CRect dynamics_readout_rect{246, 104, 300, 115};
constexpr float dynamics_readout_floor_db = -120.0f;

// b[0] ... b[n] for n channels: the rows where each meter of the 22-row band starts.
constexpr int32_t dynamics_band_rows[meter_channels][meter_channels + 1] = {
    {0, 22},
    {0, 11, 22},
    {0, 8, 14, 22},
    {0, 6, 10, 14, 20},
    {0, 5, 8, 11, 14, 19},
    {0, 5, 8, 11, 14, 17, 22},
    {0, 4, 6, 8, 10, 12, 14, 18},
    {0, 4, 6, 8, 10, 12, 14, 16, 20},
    {0, 4, 6, 8, 10, 12, 14, 16, 18, 22},
};

VST::Controls::CVSTControlListener* dynamics_listener_of(const module_fx_edit_view& view) {
    return const_cast<module_fx_edit_view*>(&view);
}

} // namespace

VST::Controls::CVSTParamDisplayDeluxe* make_plain_display(const module_fx_edit_view& view, CBitmap* background,
                                                           const plain_display_form& form) {
    CBitmap* header = view.get_header_bitmap();
    const CPoint corner(form.rect.left, form.rect.top);
    const display_looks at = display_looks_for(form.rect);
    return new VST::Controls::CVSTParamDisplayDeluxe(
        form.rect, dynamics_listener_of(view), form.tag, background, header, form.scale, form.offset, form.steps, 0.0,
        form.drag_multiple, header, dynamics_control_style, 2, 3, view.get_font_name(), view.get_colour_a(),
        dynamics_black, dynamics_black, CPoint(-3, 0), dynamics_font_size, 2, form.format, true, corner,
        at.look, at.look, view.get_colour_b(), header, at.typing, nullptr,
        CPoint(), "", 32, dynamics_black, 0, 0, 0, nullptr);
}

VST::Controls::CVSTKnob* make_plain_knob(const module_fx_edit_view& view, CBitmap* strip, const CPoint& corner,
                                         int32_t tag, double steps) {
    const CRect rect(corner.x, corner.y, corner.x + 40, corner.y + 40);
    return new VST::Controls::CVSTKnob(rect, dynamics_listener_of(view), tag, 53, 40, float(steps), 0.0f, strip, strip,
                                       -150, 150, CPoint(), false, 0);
}

VST::Controls::dynamic_option_menu_ex* make_dynamics_preset_control(const module_fx_edit_view& view,
                                                                   const fx_view_args& args, const char* folder,
                                                                   int32_t category) {
    memory::intrusive_ptr<standard_presets_menu_ex> presets;
    if (args.sampler && args.chain)
        presets = new standard_presets_menu_ex(*args.sampler, *args.chain, view.get_module()->get_id(),
                                               dynamics_listener_of(view), folder, args.preset_context, "", category,
                                               "qwp", chunks::make_tag("dfxm"), message_preset_loaded);
    return make_preset_control(view, presets.get());
}

vu_meter* make_level_meter(const module_fx_edit_view& view, const CRect& rect, int32_t tag, const CPoint& picture,
                           uint32_t style) {
    auto* meter = new vu_meter(rect, tag, view.get_header_bitmap(), picture, dynamics_level_lit_rows, 1.0f, 0.0f, 1,
                               style, nullptr);
    meter->meter_on = true;
    return meter;
}

VST::Controls::difference_meter* make_channel_meter(const module_fx_edit_view& view, int32_t tag) {
    return make_channel_meter(view, tag, dynamics_meter_rect);
}

VST::Controls::difference_meter* make_channel_meter(const module_fx_edit_view& view, int32_t tag, const CRect& rect) {
    return new VST::Controls::difference_meter(rect, tag, view.get_header_bitmap(),
                                               channel_meter_picture, dynamics_meter_rows, 1.0f, 0.0f, 1,
                                               dynamics_meter_style, nullptr);
}

mixer_peak_info* make_peak_readout(const module_fx_edit_view& view, CBitmap* background, const CColor& over_colour) {
    return new mixer_peak_info(dynamics_readout_rect, dynamics_listener_of(view), 41, background,
                               CPoint(dynamics_readout_rect.left, dynamics_readout_rect.top), view.get_header_bitmap(),
                               display_looks_for(dynamics_readout_rect).look,
                               display_looks_for(dynamics_readout_rect).typing, view.get_font_name(), view.get_colour_a(),
                               over_colour, dynamics_font_size);
}

float peak_readout_db(float level) {
    if (!(level > 0.0f) || !std::isfinite(level)) return dynamics_readout_floor_db;
    return std::max(Audio::tools::amplitude_to_db(level), dynamics_readout_floor_db);
}

float meter_value(float peak) {
    if (!std::isfinite(peak)) return 0.0f;
    return std::clamp(peak, 0.0f, 1.0f);
}

meter_band layout_meter_band(int32_t channel_count) {
    meter_band band;
    const int32_t n = std::clamp(channel_count, 1, int32_t(meter_channels));
    band.channels = n;
    const int32_t* b = dynamics_band_rows[n - 1];
    const int32_t d = (22 - b[n]) / 2;
    const auto row = [&](std::size_t k) { return k <= std::size_t(n) ? b[k] : 0; };
    for (std::size_t k = 0; k < meter_channels; ++k) {
        meter_slot& s = band.slots[k];
        if (k < std::size_t(n))
            s.rect = CRect(dynamics_meter_rect.left, 99 + d + row(k), dynamics_meter_rect.right, 98 + d + row(k + 1));
        else
            s.rect = dynamics_meter_rect;
        // A meter laid aside reads the picture's top, inside the unlit image whatever it keeps.
        s.picture = k == 0 || k >= std::size_t(n) ? channel_meter_picture : CPoint(1, 833 + d + row(k));
    }
    // The last meter draws the picture's bottom slice.
    band.slots[std::size_t(n - 1)].picture = CPoint(1, 855 + b[n - 1] - b[n]);
    return band;
}

void place_meter_band(const module_fx_edit_view& view, const channel_meters& meters, int32_t channel_count,
                      bool open) {
    const meter_band band = layout_meter_band(channel_count);
    const CRect& at = view.getViewSize();
    for (std::size_t k = 0; k < meter_channels; ++k) {
        VST::Controls::difference_meter* meter = meters[k];
        const meter_slot& s = band.slots[k];
        if (k < std::size_t(band.channels)) {
            CRect r = s.rect;
            r.offset(at.left, at.top);
            if (!(r == meter->getViewSize())) meter->setViewSize(r, true);
        }
        meter->bitmap_offsets[0] = s.picture;
        meter->setVisible(open && (k == 0 || k < std::size_t(band.channels)));
        meter->setDirty(true);
    }
}

void show_level(const module_fx_edit_view& view, VST::Controls::difference_meter& meter, bool second,
                const audio::level_meter& record) {
    const float v = meter_value(record.get_peak());
    float& level = second ? meter.second_level : meter.first_level;
    if (v == level) return;
    level = v;
    meter.last_set_ms = meter.last_update_ms;
    if (!meter.isVisible()) return;
    platform::gui::CFrame* frame = view.getFrame();
    const CView* list = view.getParentView();
    if (!frame || !list) {
        meter.setDirty(true);
        return;
    }
    // The views lie in their list's coordinates.
    const CRect at = list->getFrameRect();
    CRect r = meter.getViewSize();
    frame->invalidRect(r.offset(at.left, at.top));
}

} // namespace VST::quendel
