#pragma once
// What the delay and reverb panels' tests share: the modules as a new insert (or the sibling
// product's import) makes them, open, and layouts found by their names.
#include <cstring>
#include <memory>

#include "effect_view_rig.h"
#include "fx/delay/delay_dsp_fx_module.h"
#include "fx/delay/echo_dsp_fx_module.h"
#include "fx/delay/filter_delay_dsp_fx_module.h"
#include "fx/delay/sample_delay_dsp_fx_module.h"
#include "fx/delay/saro_delay_dsp_fx_module.h"
#include "fx/reverb/reverb_dsp_fx_module.h"
#include "fx/reverb/saro_reverb_one_dsp_fx_module.h"
#include "fx/utility/saro_volume_dsp_fx_module.h"

namespace effect_test {

// The id of the layout with this short name ("5.1 DD Film", "10.1 VST"), -1 for none.
inline int32_t layout_named(const char* short_name) {
    for (int32_t id = 0; id < dsp::sampler::audio_channel_info::layout_count; ++id)
        if (std::strcmp(dsp::sampler::audio_channel_info::short_name(id), short_name) == 0) return id;
    return -1;
}
inline dsp::sampler::audio_channel_info layout_of(int32_t id) { return dsp::sampler::audio_channel_info(id); }

template <class M>
std::unique_ptr<M> opened(std::unique_ptr<M> m) {
    m->set_flags(dsp::sampler::fx_open);
    return m;
}

inline std::unique_ptr<dsp::sampler::delay_dsp_fx_module> new_delay(bool surround = false) {
    return opened(dsp::sampler::delay_dsp_fx_module::create_default(surround, nullptr));
}
inline std::unique_ptr<dsp::sampler::filter_delay_dsp_fx_module> new_filter_delay(bool surround = false) {
    return opened(dsp::sampler::filter_delay_dsp_fx_module::create_default(surround, nullptr));
}
inline std::unique_ptr<dsp::sampler::sample_delay_dsp_fx_module> new_sample_delay() {
    return opened(dsp::sampler::sample_delay_dsp_fx_module::create_default(nullptr));
}
inline std::unique_ptr<dsp::sampler::echo_dsp_fx_module> new_echo() {
    return opened(dsp::sampler::echo_dsp_fx_module::create_default(nullptr));
}
inline std::unique_ptr<dsp::sampler::reverb_one_dsp_fx_module> new_reverb() {
    return opened(dsp::sampler::reverb_one_dsp_fx_module::create_default());
}
inline std::unique_ptr<dsp::sampler::reverb_two_dsp_fx_module> new_reverb_two() {
    return opened(dsp::sampler::reverb_two_dsp_fx_module::create_default());
}
inline std::unique_ptr<dsp::sampler::saro_volume_dsp_fx_module> new_saro_volume(float db = 0.0f) {
    return std::make_unique<dsp::sampler::saro_volume_dsp_fx_module>("filter gain", 0, dsp::sampler::fx_open, db);
}
inline std::unique_ptr<dsp::sampler::saro_delay_dsp_fx_module> new_saro_delay(uint32_t mode = 0) {
    dsp::sampler::saro_delay_dsp_fx_module::settings s;
    s.mode = mode;
    return std::make_unique<dsp::sampler::saro_delay_dsp_fx_module>("delay", 0, dsp::sampler::fx_open, s, nullptr);
}
inline std::unique_ptr<dsp::sampler::saro_reverb_one_dsp_fx_module> new_saro_reverb() {
    return std::make_unique<dsp::sampler::saro_reverb_one_dsp_fx_module>("reverb", 0, dsp::sampler::fx_open, 0, 0.0f,
                                                                         4000.0f, 100.0f, 20000.0f, 20.0f, 100.0f,
                                                                         50.0f);
}

} // namespace effect_test
