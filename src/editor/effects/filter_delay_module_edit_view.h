#pragma once
// The filter delay's view (type 24): the delay's mono, stereo and channel-list arrangements
// with the band filter below the rows, its low cut and hi cut displays (neither passes the
// other) and the bar between them that shows the band on a cube-root frequency scale.
#include "editor/effects/delay_module_edit_view.h"
#include "fx/delay/filter_delay_dsp_fx_module.h"

namespace VST::Controls {
class difference_meter;
}

namespace VST::quendel {

class filter_delay_module_edit_view : public delay_module_edit_view {
public:
    static constexpr int32_t effect_type = dsp::sampler::filter_delay_dsp_fx_module::type_id;
    static constexpr int32_t stereo_height = 126;
    enum band_tag : int32_t {
        tag_stereo_low = 31,
        tag_stereo_high = 32,
        tag_mono_low = 33,
        tag_mono_high = 34,
        tag_stereo_bar = 35,
        tag_mono_bar = 36,
        tag_list_low = 98,
        tag_list_high = 99,
        tag_list_bar = 100,
    };
    // A bar's end for a frequency: the cube root of its place in 10..20000 Hz.
    static float bar_position(double hz);

    static module_fx_edit_view* create(const fx_view_args& args);
    filter_delay_module_edit_view(const fx_view_args& args, dsp::sampler::filter_delay_dsp_fx_module& delay);

    dsp::sampler::filter_delay_dsp_fx_module* get_filter_module() const { return filter; }
    VST::Controls::difference_meter* bar(int32_t tag) const;

protected:
    void arrange_band(int32_t layout_id, int32_t channels) override;
    void update_band() override;
    bool band_changed(platform::gui::CControl* control) override;
    void hide_band() override;

private:
    struct band_set {
        VST::Controls::CVSTControl* low = nullptr;
        VST::Controls::CVSTControl* high = nullptr;
        VST::Controls::difference_meter* bar = nullptr;
    };
    // Stereo, mono and list, in that order.
    band_set bands[3];
    dsp::sampler::filter_delay_dsp_fx_module* filter;
};

} // namespace VST::quendel
