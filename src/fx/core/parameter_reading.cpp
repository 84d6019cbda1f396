#include "fx/core/parameter_reading.h"

#include <algorithm>
#include <cstring>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/tempo_sync.h"

namespace dsp::sampler {

namespace {

template <std::size_t N>
void copy_cut(std::array<char, N>& to, const char* text) noexcept {
    to.fill('\0');
    if (text == nullptr) return;
    std::memcpy(to.data(), text, ::strnlen(text, N - 1));
}

} // namespace

parameter_reading parameter_reading::of_note(int32_t tempo_index) noexcept {
    const int32_t position = tempo_position_of_index(tempo_index);
    return of_text(tempo_note_name(position), position);
}

effect_parameter_view view_of_parameter(const dsp_fx_module& module, int32_t index) noexcept {
    effect_parameter_view view;
    copy_cut(view.effect, module.get_short_name());
    copy_cut(view.instance, module.get_instance_name().c_str());
    if (!module.reads_its_parameters_itself()) return view;
    if (index == -1) {
        copy_cut(view.parameter, "bypass");
        view.reading = parameter_reading::of_switch(module.is_bypassed());
        return view;
    }
    const char* short_name = module.get_parameter_short_name(index);
    copy_cut(view.parameter, short_name != nullptr && *short_name ? short_name : module.get_parameter_name(index));
    view.reading = module.read_parameter(index);
    return view;
}

} // namespace dsp::sampler
