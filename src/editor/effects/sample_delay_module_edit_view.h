#pragma once
// The sample delay's view (type 26): on a mono chain the centre delay and a sync switch; on any
// other chain the left and right delays, the link switch between them and the sync switch at
// the right. With sync on each delay's place holds its note-value menu (with "off"). The
// module runs mono and stereo chains only, so the bypass switch is disabled on the others.
#include "editor/effects/delay_view_rows.h"
#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/fx_view_pairs.h"
#include "fx/delay/sample_delay_dsp_fx_module.h"

namespace VST::quendel {

class sample_delay_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t open_height_pixels = 65;
    static constexpr int32_t effect_type = dsp::sampler::sample_delay_dsp_fx_module::type_id;
    static constexpr int32_t default_note_value = 17; // "3 / 4" in the menu with "off"
    enum tag : int32_t {
        tag_left = 11,
        tag_right = 12,
        tag_link = 13,
        tag_centre = 14,
        tag_left_note = 15,
        tag_right_note = 16,
        tag_centre_note = 17,
        tag_sync = 18,
        tag_mono_sync = 19,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    sample_delay_module_edit_view(const fx_view_args& args, dsp::sampler::sample_delay_dsp_fx_module& delay);
    ~sample_delay_module_edit_view() override;

    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    // After the children: the bypass switch is enabled for a mono or stereo chain only.
    void update(CDrawContext* context) override;
    void update_controls() override;
    void update_visibility();

    VST::Controls::CVSTControl* control(int32_t tag) const;
    dsp::sampler::sample_delay_dsp_fx_module* get_typed_module() const { return module; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_visibility(); }

private:
    bool synced() const;
    void set_default_values();

    dsp::sampler::sample_delay_dsp_fx_module* module;
    CBitmap* second_background;
};

} // namespace VST::quendel
