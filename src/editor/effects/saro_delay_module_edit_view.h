#pragma once
// The Saro delay's view (type 42): on a mono chain one row (time or note value, feedback,
// panorama), on any other the left and the right rows; the dry and wet mixes, the size and the
// sync switch beside them, and the red "SARO" in the title strip. The view has no link switch,
// but a link set by a stored state makes every left or right edit set both channels.
#include "editor/effects/delay_view_rows.h"
#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/fx_view_pairs.h"
#include "fx/delay/saro_delay_dsp_fx_module.h"

namespace VST::quendel {

class saro_delay_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 88;
    static constexpr int32_t effect_type = dsp::sampler::saro_delay_dsp_fx_module::type_id;
    enum tag : int32_t {
        tag_left_time = 11,
        tag_left_note = 12,
        tag_left_feedback = 13,
        tag_left_panorama = 14,
        tag_dry = 15,
        tag_right_time = 16,
        tag_right_note = 17,
        tag_right_feedback = 18,
        tag_right_panorama = 19,
        tag_wet = 20,
        tag_mono_time = 21,
        tag_mono_note = 22,
        tag_mono_feedback = 23,
        tag_mono_panorama = 24,
        tag_size = 25,
        tag_sync = 26,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    saro_delay_module_edit_view(const fx_view_args& args, dsp::sampler::saro_delay_dsp_fx_module& delay);
    ~saro_delay_module_edit_view() override;

    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    void update_controls() override;
    void update_visibility();

    VST::Controls::CVSTControl* control(int32_t tag) const;
    dsp::sampler::saro_delay_dsp_fx_module* get_typed_module() const { return module; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_visibility(); }

private:
    dsp::sampler::saro_delay_dsp_fx_module* module;
    CBitmap* second_background;
};

} // namespace VST::quendel
