#pragma once
// The surround manager's view (type 48): one row per speaker of the chain's layout, in the
// layout's own order, each with the speaker's delay (or, with sync on, its note value), gain,
// output speaker and phase, mute and solo switches; sync and link act on all eleven speakers.
// A generic channel keeps an empty line, so the panel's height always follows the channel
// count. A layout change (the module's changed flag) rebuilds the output menus and the rows at
// the next idle pass.
#include <array>
#include <cstdint>

#include "editor/effects/filter_view_controls.h"
#include "editor/effects/fx_edit_view_list.h"
#include "fx/surround/surround_manager_dsp_fx_module.h"

namespace VST::Controls {
class dynamic_option_menu_ex;
}

namespace VST::quendel {

class channel_select_menu_ex;

class surround_manager_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t effect_type = dsp::sampler::surround_manager_dsp_fx_module::type_id;
    static constexpr int32_t open_height_pixels = 191;
    static constexpr int32_t row_count = dsp::sampler::surround_manager_dsp_fx_module::item_count;
    static constexpr int32_t first_row_y = 52;
    static constexpr int32_t row_pitch = 15;
    static constexpr int32_t base_height = 56;
    enum tag : int32_t { tag_sync = 3, tag_link = 4 };
    // The columns of a row, in their order; row k's tags are 10 + 10 k + column.
    enum column : int32_t { label, delay, note, gain, output, phase, mute, solo, column_count };
    static constexpr int32_t row_tag(int32_t row, int32_t c) { return 10 + 10 * row + c; }

    static module_fx_edit_view* create(const fx_view_args& args);
    surround_manager_module_edit_view(const fx_view_args& args, dsp::sampler::surround_manager_dsp_fx_module& manager);
    ~surround_manager_module_edit_view() override;

    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    void update_controls() override;
    // Shows the rows of the module's layout at their lines, or nothing while folded.
    void update_layout();

    VST::Controls::CVSTControl* get_row_control(int32_t row, int32_t c) const { return rows[std::size_t(row)][std::size_t(c)]; }
    channel_select_menu_ex* get_output_menu(int32_t row) const { return output_menus[std::size_t(row)]; }
    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_layout(); }

private:
    bool synced() const;
    void refresh_output_menus() const;

    dsp::sampler::surround_manager_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    // The view keeps its own reference on the panel's look.
    CBitmap* panel = nullptr;
    VST::Controls::CVSTControl* sync = nullptr;
    VST::Controls::CVSTControl* link = nullptr;
    std::array<std::array<VST::Controls::CVSTControl*, column_count>, row_count> rows{};
    // Held by their controls.
    std::array<channel_select_menu_ex*, row_count> output_menus{};
};

} // namespace VST::quendel
