#pragma once
// The multi-channel delay's view (type 23) in one of three arrangements, chosen by the chain's
// layout: a mono row (layout 0), a left and a right row with panoramas (layout 1), or one
// labelled row per speaker of any other layout, in the layout's own order. Each row sets a time
// (or, with sync on, a note value), a feedback and a mix; the link switch of the channel list
// makes the module apply one row's change to every slot. A layout change, a preset or a stored
// link or sync flag re-arranges the rows at the next idle pass (the module's changed flag).
//
// The filter delay's view builds on this one: the same rows with its band filter below them.
#include <cstdint>

#include "editor/effects/delay_view_rows.h"
#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/fx_view_pairs.h"
#include "fx/delay/delay_dsp_fx_module.h"

namespace VST::quendel {

class delay_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t effect_type = dsp::sampler::delay_dsp_fx_module::type_id;
    static constexpr int32_t stereo_height = 88;
    enum tag : int32_t {
        tag_left_time = 11,
        tag_left_note = 12,
        tag_left_feedback = 13,
        tag_left_panorama = 14,
        tag_left_mix = 15,
        tag_right_time = 16,
        tag_right_note = 17,
        tag_right_feedback = 18,
        tag_right_panorama = 19,
        tag_right_mix = 20,
        tag_mono_time = 21,
        tag_mono_note = 22,
        tag_mono_feedback = 23,
        tag_mono_panorama = 24,
        tag_mono_mix = 25,
        tag_sync = 26,
        tag_list_sync = 96,
        tag_list_link = 97,
    };
    // The parameters of a slot's time, feedback and mix, and of its note value.
    static int32_t time_parameter(int32_t slot);
    static int32_t feedback_parameter(int32_t slot) { return time_parameter(slot) + 1; }
    static int32_t mix_parameter(int32_t slot) { return slot == 0 ? 3 : slot == 1 ? 7 : time_parameter(slot) + 2; }
    static int32_t note_parameter(int32_t slot) { return 42 + slot; }
    // The channel list's tags of slot s: label, time, note, feedback, mix.
    static int32_t row_tag(int32_t slot, int32_t column);

    static module_fx_edit_view* create(const fx_view_args& args);
    delay_module_edit_view(const fx_view_args& args, dsp::sampler::delay_dsp_fx_module& delay);
    ~delay_module_edit_view() override;

    void draw(CDrawContext* context) override;
    // A changed module is read again and re-arranged.
    bool isDirty() const override;
    void update_controls() override;
    // Shows, hides and places the rows for the module's fold state, layout and sync flag, and
    // takes the arrangement's height.
    void update_layout();
    // The height of the arrangement the module asks for now.
    int32_t arranged_height() const;

    dsp::sampler::delay_dsp_fx_module* get_typed_module() const { return module; }
    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    CBitmap* get_second_background() const { return second_background; }
    const delay_channel_rows& get_rows() const { return rows; }

protected:
    // What differs between the delay and the filter delay: heights and where the looks lie in
    // the background.
    struct panel_shape {
        int32_t mono_height;
        int32_t stereo_height;
        int32_t list_base_height; // plus 15 per channel
        int32_t folded_look_y;
        int32_t list_look_y;
        int32_t list_last_row_y;
    };
    delay_module_edit_view(const fx_view_args& args, dsp::sampler::delay_dsp_fx_module& delay, const panel_shape& shape,
                           const char* preset_folder, int32_t category);
    // The construction's end: the arrangement, the defaults, the module's values.
    void finish();

    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_layout(); }
    // The filter delay's band controls.
    virtual void arrange_band(int32_t layout_id, int32_t channels) { (void)layout_id, (void)channels; }
    virtual void update_band() {}
    virtual bool band_changed(platform::gui::CControl* control) {
        (void)control;
        return false;
    }
    virtual void hide_band() {}

    VST::Controls::CVSTControl* find(int32_t tag) const;
    bool synced() const;
    void set_default_values();

    dsp::sampler::delay_dsp_fx_module* module;
    const panel_shape shape;
    filter_view_looks looks;
    CBitmap* second_background;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    delay_channel_rows rows;
    // Stereo 11 to 20, mono 21 to 25, then 26; the filter delay's link 27 after them.
    std::vector<VST::Controls::CVSTControl*> group;
    VST::Controls::CVSTControl* list_sync = nullptr;
    VST::Controls::CVSTControl* list_link = nullptr;

    // The stereo and mono groups with their sync switch (and the filter delay's link 27); then
    // the channel list's rows and its two switches.
    void build_groups(const fx_view_args& args, bool with_link);
    void build_list(const fx_view_args& args);
};

} // namespace VST::quendel
