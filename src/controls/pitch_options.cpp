#include "controls/pitch_options.h"

#include "engine/selected_layer.h"

namespace VST::quendel {

namespace {

constexpr uint32_t hertz_bit = 0x1;

// The selected layer set, or null when the selected index names none.
dsp::sampler::multi* selected_set(sampler_engine& engine) {
    project& p = engine.get_project();
    const int32_t index = p.get_selected_multi_position();
    if (index < 0 || std::size_t(index) >= p.get_multi_count()) return nullptr;
    return &p.get_multi(std::size_t(index));
}

template <class Owner>
void set_unit_of(Owner& owner, bool in_hertz) {
    owner.set_flags(in_hertz ? owner.get_flags() | hertz_bit : owner.get_flags() & ~hertz_bit);
    owner.update_tuning_factor();
}

} // namespace

project_pitch_options::project_pitch_options(void* owner, sampler_engine* owner_engine)
    : menu_ex<int>(owner), engine(owner_engine) {
    add_item(nullptr, "semitones", semitones);
    add_item(nullptr, "hertz", hertz);
}

void project_pitch_options::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    uint32_t flags = 0;
    if (!read_flags(flags)) return;
    set_checked_all(items().first(), nullptr, false);
    set_checked_path(platform::option_menu::find_item_by_int(*this, int(flags & hertz_bit) + 1), true);
}

void project_pitch_options::item_selected(platform::option_menu::native_view* view,
                                          platform::option_menu::node* item) {
    const int* value = data_of(item);
    if (!value) return;
    if (!set_unit(*value == hertz)) return;
    menu::item_selected(view, item);
}

bool project_pitch_options::read_flags(uint32_t& flags) {
    if (!engine) return false;
    flags = in_engine_section(*engine, [this] { return engine->get_project().get_flags(); });
    return true;
}

bool project_pitch_options::set_unit(bool in_hertz) {
    if (!engine) return false;
    in_engine_section(*engine, [&] { set_unit_of(engine->get_project(), in_hertz); });
    return true;
}

bool layer_set_pitch_options::read_flags(uint32_t& flags) {
    if (!engine) return false;
    return in_engine_section(*engine, [&] {
        dsp::sampler::multi* set = selected_set(*engine);
        if (set) flags = set->get_flags();
        return set != nullptr;
    });
}

bool layer_set_pitch_options::set_unit(bool in_hertz) {
    if (!engine) return false;
    return in_engine_section(*engine, [&] {
        dsp::sampler::multi* set = selected_set(*engine);
        if (set) set_unit_of(*set, in_hertz);
        return set != nullptr;
    });
}

} // namespace VST::quendel
