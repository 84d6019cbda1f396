#pragma once
// The pitch-unit menus: whether the project's (or the selected layer set's) pitch is given in
// semitones or in hertz. Choosing sets bit 0 of the owner's flag word and recomputes its pitch
// factor. GUI thread; the edits run inside the engine's critical section.
#include <cstdint>

#include "controls/option_menu.h"

class sampler_engine;

namespace VST::quendel {

class project_pitch_options : public platform::option_menu::menu_ex<int> {
public:
    static constexpr int semitones = 1;
    static constexpr int hertz = 2;

    project_pitch_options(void* owner, sampler_engine* engine);

    // Checks the item of the current unit (and its parents), clears every other mark.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    sampler_engine* engine;

protected:
    // The owner's flag word; false when there is no owner (no layer set selected).
    virtual bool read_flags(uint32_t& flags);
    // Sets the unit bit and recomputes the factor; false when there is no owner.
    virtual bool set_unit(bool in_hertz);
};

class layer_set_pitch_options : public project_pitch_options {
public:
    using project_pitch_options::project_pitch_options;

protected:
    bool read_flags(uint32_t& flags) override;
    bool set_unit(bool in_hertz) override;
};

} // namespace VST::quendel
