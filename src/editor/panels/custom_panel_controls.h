#pragma once
// The controls of custom control panels that follow a custom control's record on the selected
// layer: the record's style picks the image of the control's bitmap (the style images lie side
// by side, style step pixels apart, the first at the description's offset) or its text colour,
// and text controls show names read when they draw. Switching the selected layer changes their
// look at the next redraw without rebuilding the panel. Everything else they do is their
// automation-aware base's. GUI thread only; the layer is read for the draw or update at hand.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "controls/automation_controls.h"
#include "controls/text_edit.h"

class sampler_engine;

namespace VST::quendel {

// What a panel control reads of custom control `index` on the selected layer.
struct custom_control_look {
    bool layer = false;  // a layer was selected
    int32_t style = 0;
    bool assigned = false;
    // The layer's own text, not a copy: read before anything may change the layer.
    std::string_view name;
};
// Nothing read (layer false) without an engine, a selected layer or an index in 0..127.
custom_control_look read_custom_control_look(sampler_engine* engine, int32_t index, bool with_assigned,
                                             bool with_name);

// The x of a style's image: base + style x step when that lies within the bitmap's width; the
// first image (base) otherwise, also for a negative style.
int32_t style_image_x(int32_t base, int32_t style, int32_t step, int64_t bitmap_width) noexcept;

// The bitmap members: the style image is chosen before the base draws.
template <class Base>
class custom_style_form : public Base {
public:
    template <class... Args>
    custom_style_form(sampler_engine* engine_, int32_t style_step_, Args&&... args)
        : Base(std::forward<Args>(args)...), engine(engine_), style_step(style_step_) {}

    void draw(CDrawContext* context) override;
    bool pollsOnlyWhatItShows() const override {
        return platform::gui::of_exact_class(this) && this->reads_only_its_target();
    }

    sampler_engine* engine;  // not owned
    int32_t style_step;
    // Where the first style image lies: the description's offset.
    CPoint base_offset;
    // The sliders move their handle's image (slot 1, with the handle's width as the step);
    // the rest their background's (slot 0).
    int32_t image_slot = 0;
};

using custom_automation_knob = custom_style_form<obl_automation_knob>;
using custom_automation_on_off_button = custom_style_form<obl_automation_on_off_button>;
using custom_automation_step_button = custom_style_form<obl_automation_step_button>;
using custom_automation_vertical_slider = custom_style_form<obl_automation_vertical_slider>;
using custom_automation_horizontal_slider = custom_style_form<obl_automation_horizontal_slider>;

extern template class custom_style_form<obl_automation_knob>;
extern template class custom_style_form<obl_automation_on_off_button>;
extern template class custom_style_form<obl_automation_step_button>;
extern template class custom_style_form<obl_automation_vertical_slider>;
extern template class custom_style_form<obl_automation_horizontal_slider>;

// A momentary button of a custom control; it draws as its base.
class custom_automation_kick_button : public obl_automation_kick_button {
public:
    using obl_automation_kick_button::obl_automation_kick_button;
    bool pollsOnlyWhatItShows() const override {
        return platform::gui::of_exact_class(this) && reads_only_its_target();
    }
};

// The value display of a custom control: its text in the assigned colour while the custom
// control is assigned on the selected layer, in the unassigned colour otherwise.
class custom_automation_param_display : public obl_automation_param_display {
public:
    template <class... Args>
    custom_automation_param_display(sampler_engine* engine_, const CColor& assigned, const CColor& unassigned,
                                    Args&&... args)
        : obl_automation_param_display(std::forward<Args>(args)...), engine(engine_), assigned_text_colour(assigned),
          unassigned_text_colour(unassigned) {}

    void draw(CDrawContext* context) override;
    bool pollsOnlyWhatItShows() const override {
        return platform::gui::of_exact_class(this) && reads_only_its_target();
    }

    sampler_engine* engine;
    CColor assigned_text_colour;
    CColor unassigned_text_colour;
};

// The name of a custom control of the selected layer, in its style's colour while the control
// is assigned and in the unassigned colour otherwise (also for a style outside 0..7).
class custom_text_edit : public VST::Controls::text_edit {
public:
    // Eight style colours, then the unassigned colour.
    using colour_table = std::array<CColor, 9>;

    template <class... Args>
    custom_text_edit(sampler_engine* engine_, const colour_table& colours_, int32_t index, Args&&... args)
        : text_edit(std::forward<Args>(args)...), engine(engine_), colours(colours_), custom_control_index(index) {}

    void draw(CDrawContext* context) override;
    // The text field's update, then the name, and a redraw when the assigned state changed.
    void update(CDrawContext* context) override;
    bool pollsOnlyWhatItShows() const override { return platform::gui::of_exact_class(this) && at_rest(); }

    sampler_engine* engine;
    colour_table colours;
    int32_t custom_control_index;
    bool last_assigned = false;

private:
    void take_look(const custom_control_look& look);
};

// A text a layer's MIDI module answers for a path "midi module/<module>/...", read on every
// update; empty without a layer and for any other path.
class into_text_edit : public VST::Controls::text_edit {
public:
    template <class... Args>
    into_text_edit(sampler_engine* engine_, std::string path_, Args&&... args)
        : text_edit(std::forward<Args>(args)...), engine(engine_), path(std::move(path_)) {}

    void update(CDrawContext* context) override;
    // The text for the path now.
    std::string read_text() const;

    sampler_engine* engine;
    std::string path;
};

} // namespace VST::quendel
