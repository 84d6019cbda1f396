#include "seed_dsp_chunks.h"

#include <bit>
#include <cstring>
#include <algorithm>
#include <memory>
#include <vector>

#include "base/files/crypted_file.h"
#include "base/files/crypted_file_key.h"
#include "engine/layer/layer_audio.h"
#include "engine/mixer/mixer.h"
#include "engine/script/lua_performance.h"
#include "engine/tools/calibration_dsp_fx_module.h"
#include "engine/tools/metronome_dsp_fx_module.h"
#include "fuzz_input.h"
#include "fx/amp/grovik_cab_simulation_dsp_fx_module.h"
#include "fx/amp/grovik_guitar_amp_dsp_fx_module.h"
#include "fx/convolution/hd_drp_dsp_fx_module.h"
#include "fx/convolution/impulse_model_dsp_fx_module.h"
#include "fx/convolution/pleatra_dsp_fx_module.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/core/test_fx_modules.h"
#include "fx/delay/delay_dsp_fx_module.h"
#include "fx/delay/doubler_dsp_fx_module.h"
#include "fx/delay/echo_dsp_fx_module.h"
#include "fx/delay/filter_delay_dsp_fx_module.h"
#include "fx/delay/sample_delay_dsp_fx_module.h"
#include "fx/delay/saro_delay_dsp_fx_module.h"
#include "fx/distortion/bit_reduction_dsp_fx_module.h"
#include "fx/distortion/dual_distortion_dsp_fx_module.h"
#include "fx/distortion/lofi_dsp_fx_module.h"
#include "fx/distortion/tube_distortion_dsp_fx_module.h"
#include "fx/dynamics/auto_compressor_dsp_fx_module.h"
#include "fx/dynamics/auto_gain_limiter_dsp_fx_module.h"
#include "fx/dynamics/compressor_dsp_fx_module.h"
#include "fx/dynamics/gate_dsp_fx_module.h"
#include "fx/dynamics/limiter_dsp_fx_module.h"
#include "fx/eq/parametric_eq_dsp_fx_module.h"
#include "fx/eq/vintage_eq_dsp_fx_module.h"
#include "fx/modulation/analog_clipper_dsp_fx_module.h"
#include "fx/modulation/auto_filter_dsp_fx_module.h"
#include "fx/modulation/chorus_flanger_dsp_fx_module.h"
#include "fx/modulation/metalizer_dsp_fx_module.h"
#include "fx/modulation/phaser_dsp_fx_module.h"
#include "fx/modulation/ring_modulator_dsp_fx_module.h"
#include "fx/modulation/rotary_dsp_fx_module.h"
#include "fx/modulation/tremolo_vibrato_dsp_fx_module.h"
#include "fx/modulation/wah_wah_dsp_fx_module.h"
#include "fx/reverb/reverb_dsp_fx_module.h"
#include "fx/reverb/saro_reverb_one_dsp_fx_module.h"
#include "fx/surround/lfe_filter_dsp_fx_module.h"
#include "fx/surround/surround_manager_dsp_fx_module.h"
#include "fx/surround/surround_panner_dsp_fx_module.h"
#include "fx/utility/chromatic_tuner_dsp_fx_module.h"
#include "fx/utility/noise_reduction_dsp_fx_module.h"
#include "fx/utility/spread_dsp_fx_module.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_list.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/dsp_module_list.h"
#include "modulation/flexible_ahdsr_dsp_module.h"
#include "modulation/media_synchronization.h"
#include "modulation/modulation_copy.h"
#include "modulation/test_modules.h"
#include "script/patch_info.h"
#include "voice/legato.h"
#include "voice/tuning.h"
#include "vsthost/vst_dsp_fx_module.h"

namespace fuzz_seeds {

using namespace dsp::sampler;
using fuzz_input::written;

std::map<std::string, std::string> modulation_chunk_seeds() {
    media_synchronization clock;
    dsp_module_list modules;
    for (int32_t id = 1; id <= 2; ++id)
        modules.add(std::make_unique<module_test::test_module>("GLIDE # " + std::to_string(id), id, 2, &clock));
    dsp_modifier_list assignments;
    assignments.set_name("rack");
    assignments.add(std::make_unique<dsp_modifier>(1, source_glide, 2, 0, destination_pitch, 0.0f, 0.0f, 100.0f, -30.0f,
                                                   0, modifier_selected, 127, 0));
    assignments.add(std::make_unique<dsp_modifier>(2, source_mod_wheel, 0, 0, 29, 0.5f, 0.0f, 100.0f, -30.0f, 1, 0,
                                                   127, 0));
    const dsp_module& first = *modules.begin();
    const dsp_modifier& one = *assignments.begin();
    const flexible_ahdsr_dsp_module flexible("FLEXIBLE AHDSR # 1", 3, 2, flexible_ahdsr_dsp_module::default_markers(),
                                             flexible_loop, &clock);
    return {
        {"flexible.dsmd",
         written(flexible.get_chunk_size(), [&](void* b, uint32_t n) { return flexible.save_chunk(b, n); })},
        {"modules.mdlc", written(modules.chunk_size(), [&](void* b, uint32_t n) { return modules.write_chunk(b, n); })},
        {"module.dsmd", written(first.get_chunk_size(), [&](void* b, uint32_t n) { return first.save_chunk(b, n); })},
        {"assignments.dpms",
         written(assignments.chunk_size(), [&](void* b, uint32_t n) { return assignments.write_chunk(b, n); })},
        {"assignment.dpmd", written(one.get_chunk_size(), [&](void* b, uint32_t n) { return one.save_chunk(b, n); })},
        {"copy.mmco", written(modulation_copy::chunk_size(assignments, modules, false),
                              [&](void* b, uint32_t n) {
                                  return modulation_copy::write_chunk(assignments, modules, false, b, n);
                              })},
    };
}

std::map<std::string, std::string> value_markers_seeds() {
    const dsp::modifier::value_markers markers = flexible_ahdsr_dsp_module::default_markers();
    return {{"menu.vlcc", written(markers.chunk_size(), [&](void* b, uint32_t n) {
                 uint32_t size = 0;
                 return markers.write_chunk(b, n, size);
             })}};
}

std::map<std::string, std::string> effect_chunk_seeds() {
    dsp_fx_chain chain;
    chain.set_name("Lead");
    chain.add_module(std::make_unique<fx_test::gain_module>(1, 6.0f));
    chain.add_module(std::make_unique<fx_test::gain_module>(4, -3.0f));
    fx_test::gain_module single(1, -6.0f);
    six_band_parametric_eq_dsp_fx_module six_band(" 1", 1, 0);
    six_band.set_preset_url("vfs://presets/eq");
    vintage_eq_dsp_fx_module vintage(" 1", 2, 0);
    return {
        {"six_band.dfxm",
         written(six_band.get_chunk_size(), [&](void* b, uint32_t n) { return six_band.save_chunk(b, n); })},
        {"vintage.dfxm", written(vintage.get_chunk_size(), [&](void* b, uint32_t n) { return vintage.save_chunk(b, n); })},
        {"chain.mfxc", written(chain.get_chunk_size(), [&](void* b, uint32_t n) { return chain.save_chunk(b, n); })},
        {"module.dfxm", written(single.get_chunk_size(), [&](void* b, uint32_t n) { return single.save_chunk(b, n); })},
    };
}

namespace {

legato two_targets(int32_t extra) {
    legato l("up and down", 5);
    l.up_id = 2;
    l.down_id = 3;
    l.ghost_key = 24;
    l.extra_id = extra;
    return l;
}

std::string raw_of(const legato& l) {
    return written(legato::raw_size, [&](void* b, uint32_t n) { return l.write_raw(b, n); });
}

} // namespace

std::map<std::string, std::string> legato_record_seeds() {
    return {{"v1000.lgto", raw_of(two_targets(0))}, {"v1010.lgto", raw_of(two_targets(4))}};
}

std::map<std::string, std::string> legato_list_seeds() {
    legato_list list;
    list.add(std::make_unique<legato>(two_targets(0)));
    list.add(std::make_unique<legato>(two_targets(4)));
    return {{"two.ltlc", written(list.raw_size(), [&](void* b, uint32_t n) { return list.write_raw(b, n); })}};
}

std::map<std::string, std::string> tuning_seeds() {
    tuning scale;
    scale.set_steps(12);
    scale.set_root_key(60);
    scale.first_steps()[7].assign("3/2");
    scale.set_description("just fifth");
    scale.update_table();
    const std::string v1101 = written(scale.chunk_size(), [&](void* b, uint32_t n) { return scale.write_chunk(b, n); });
    // The same without the description: version 1100.
    std::string v1100 = v1101.substr(0, tuning::fixed_size - 4);
    chunks::write_be32(reinterpret_cast<uint8_t*>(v1100.data()) + 4, uint32_t(v1100.size() - 8));
    chunks::write_be32(reinterpret_cast<uint8_t*>(v1100.data()) + 8, tuning::undescribed_version);
    // The old 192-byte record: flags, then seventeen deviations in semitones.
    std::string v1000(192, '\0');
    auto* old = reinterpret_cast<uint8_t*>(v1000.data());
    chunks::store_tag(old, tuning::chunk_tag);
    chunks::write_be32(old + 4, 184);
    chunks::write_be32(old + 8, tuning::legacy_version);
    std::memcpy(old + 16, "old", 3);
    chunks::write_be32(old + 84 + 4, std::bit_cast<uint32_t>(0.25f));
    return {{"v1101.turc", v1101}, {"v1100.turc", v1100}, {"v1000.turc", v1000}};
}

namespace {
// Seeds of a family's 'dfxm' fuzz target: the selector byte picks module i of the family's
// type list at 44001 Hz, followed by its chunk after the tag and size word.
std::map<std::string, std::string> family_seeds(std::vector<std::unique_ptr<dsp_fx_module>>& modules,
                                                const std::string& url) {
    std::map<std::string, std::string> seeds;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        dsp_fx_module& m = *modules[i];
        m.set_preset_url(url);
        const std::string whole = written(m.get_chunk_size(), [&](void* b, uint32_t n) { return m.save_chunk(b, n); });
        std::string name = m.get_name();
        std::replace(name.begin(), name.end(), ' ', '_');
        seeds[name + ".bin"] = std::string(1, char(i + modules.size() * 11)) + whole.substr(8);
    }
    return seeds;
}
} // namespace

std::map<std::string, std::string> dynamics_dfxm_seeds() {
    std::vector<std::unique_ptr<dsp_fx_module>> modules;
    modules.push_back(std::make_unique<compressor_dsp_fx_module>(" 1", 1, 2));
    modules.push_back(std::make_unique<auto_compressor_dsp_fx_module>(" 1", 2, 2));
    modules.push_back(std::make_unique<limiter_dsp_fx_module>(" 1", 3, 2));
    modules.push_back(std::make_unique<auto_gain_limiter_dsp_fx_module>(" 1", 4, 2,
                                                                        auto_gain_limiter_settings{0, -6, 100, 50}));
    modules.push_back(std::make_unique<gate_dsp_fx_module>(" 1", 5, 2));
    modules.push_back(std::make_unique<sc_gate_dsp_fx_module>(" 1", 6, 2));
    // Types in the order 4, 11, 12, 13, 14, 15.
    return family_seeds(modules, "vfs://presets/dynamics");
}

std::map<std::string, std::string> distortion_dfxm_seeds() {
    std::vector<std::unique_ptr<dsp_fx_module>> modules;
    modules.push_back(lofi_dsp_fx_module::create_default());
    modules.push_back(dual_distortion_dsp_fx_module::create_default());
    modules.push_back(tube_distortion_dsp_fx_module::create_default());
    modules.push_back(bit_reduction_dsp_fx_module::create_default());
    // Types in the order 2, 3, 22, 33.
    return family_seeds(modules, "vfs://presets/distortion");
}

std::map<std::string, std::string> modulation_dfxm_seeds() {
    std::vector<std::unique_ptr<dsp_fx_module>> modules;
    modules.push_back(auto_filter_dsp_fx_module::create_default());
    modules.push_back(noise_reduction_dsp_fx_module::create_default());
    modules.push_back(metalizer_dsp_fx_module::create_default());
    modules.push_back(chromatic_tuner_dsp_fx_module::create_default());
    modules.push_back(spread_dsp_fx_module::create_default());
    modules.push_back(tremolo_dsp_fx_module::create_default());
    modules.push_back(vibrato_dsp_fx_module::create_default());
    modules.push_back(wah_wah_dsp_fx_module::create_default());
    modules.push_back(ring_modulator_dsp_fx_module::create_default());
    modules.push_back(rotary_dsp_fx_module::create_default(nullptr));
    modules.push_back(analog_clipper_dsp_fx_module::create_default(nullptr));
    modules.push_back(chorus_dsp_fx_module::create_default(nullptr));
    modules.push_back(flanger_dsp_fx_module::create_default(nullptr));
    modules.push_back(phaser_dsp_fx_module::create_default(nullptr));
    // Types in the order 58, 59, 60, 61, 62, 63, 64, 65, 19, 21, 16, 17, 18, 20.
    std::map<std::string, std::string> seeds = family_seeds(modules, "vfs://presets/modulation");

    // The spread as older states wrote it: an assignment list between the record and the URL.
    dsp_modifier_list assignments;
    assignments.set_name("spread");
    assignments.add(std::make_unique<dsp_modifier>(1, source_mod_wheel, 0, 0, 29, 0.5f, 0.0f, 100.0f, -30.0f, 1, 0,
                                                   127, 0));
    const std::string dpms =
        written(assignments.chunk_size(), [&](void* b, uint32_t n) { return assignments.write_chunk(b, n); });
    std::string spread = seeds.at("spread.bin");
    // The record ends 160 bytes into the whole chunk, 153 into the seed (type byte, no tag, no size).
    spread.insert(153, dpms);
    seeds["spread_dpms.bin"] = spread;
    return seeds;
}

std::map<std::string, std::string> delay_dfxm_seeds() {
    std::vector<std::unique_ptr<dsp_fx_module>> modules;
    modules.push_back(saro_delay_dsp_fx_module::create_for_layer_import(nullptr));
    modules.push_back(doubler_dsp_fx_module::create_default(nullptr));
    modules.push_back(delay_dsp_fx_module::create_default(false, nullptr));
    modules.push_back(filter_delay_dsp_fx_module::create_default(true, nullptr));
    modules.push_back(echo_dsp_fx_module::create_default(nullptr));
    modules.push_back(sample_delay_dsp_fx_module::create_default(nullptr));
    // Types in the order 42, 40, 23, 24, 25, 26. The selector byte is as family_seeds makes it
    // (44001 Hz); the names carry the type, since two of the six are called "delay".
    std::map<std::string, std::string> seeds;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        dsp_fx_module& m = *modules[i];
        m.set_preset_url("vfs://presets/delay");
        const std::string whole = written(m.get_chunk_size(), [&](void* b, uint32_t n) { return m.save_chunk(b, n); });
        seeds["type_" + std::to_string(m.get_type_id()) + ".bin"] =
            std::string(1, char(i + modules.size() * 11)) + whole.substr(8);
    }
    return seeds;
}

std::map<std::string, std::string> reverb_dfxm_seeds() {
    std::vector<std::unique_ptr<dsp_fx_module>> modules;
    modules.push_back(saro_reverb_one_dsp_fx_module::create_for_layer_import());
    modules.push_back(reverb_one_dsp_fx_module::create_default());
    auto two = reverb_two_dsp_fx_module::create_default();
    two->set_switches(3);
    two->set_reflection_model(2);
    modules.push_back(std::move(two));
    // Types in the order 43, 31, 30.
    return family_seeds(modules, "vfs://presets/reverb");
}

std::map<std::string, std::string> convolution_dfxm_seeds() {
    pleatra_settings s;
    s.impulse_url = "vfs://impulses/room.wav";
    s.impulse_layout = 1;
    s.texts = {"info", "a", "", "b", "https://example.org"};
    std::vector<std::unique_ptr<dsp_fx_module>> modules;
    modules.push_back(std::make_unique<pleatra_dsp_fx_module>(" 1", 1, 2, s, nullptr, nullptr, false));
    modules.push_back(std::make_unique<pleatra_pro_dsp_fx_module>(" 1", 2, 2, s, nullptr, false, nullptr, nullptr, false));
    // Types in the order 36, 49.
    return family_seeds(modules, "vfs://presets/pleatra");
}

std::map<std::string, std::string> surround_dfxm_seeds() {
    std::vector<std::unique_ptr<dsp_fx_module>> modules;
    surround_manager_dsp_fx_module::item_settings items = surround_manager_dsp_fx_module::default_items();
    std::swap(items[0], items[1]);
    modules.push_back(std::make_unique<surround_manager_dsp_fx_module>(" 1", 1, 2, 0, nullptr, items));
    surround_panner_settings panner;
    panner.mode = surround_panner_dsp_fx_module::mode_surround;
    modules.push_back(std::make_unique<surround_panner_dsp_fx_module>(" 1", 2, 2, panner));
    modules.push_back(std::make_unique<lfe_filter_dsp_fx_module>(" 1", 3, 2, 3, 1, 300.0f, 0.0f));
    modules.push_back(std::make_unique<satellites_filter_dsp_fx_module>(" 1", 4, 2, 11, 120.0f, -3.0f));
    modules.push_back(std::make_unique<vst_dsp_fx_module>(" 1", 5, 2, nullptr, nullptr, nullptr, 0, 0, "", ""));
    // Types in the order 48, 52, 53, 54, 57; the selector's row 17 picks 5.1 (L C R Ls Rs LFE).
    std::map<std::string, std::string> seeds = family_seeds(modules, "vfs://presets/surround");
    for (auto& [name, bytes] : seeds) bytes[0] = char(uint8_t(bytes[0]) % modules.size() + modules.size() * 17);
    return seeds;
}

std::map<std::string, std::string> calibration_metronome_dfxm_seeds() {
    std::vector<std::unique_ptr<dsp_fx_module>> modules;
    modules.push_back(calibration_dsp_fx_module::create_default(nullptr, nullptr));
    modules.push_back(metronome_dsp_fx_module::create_default(nullptr, nullptr, nullptr));
    // Types in the order 44, 45.
    return family_seeds(modules, "vfs://presets/tools");
}

std::map<std::string, std::string> amp_chunk_seeds() {
    // The target takes the type as 66 + the first byte modulo 7.
    auto seed_of = [](const dsp_fx_module& m) {
        const std::string whole =
            written(m.get_chunk_size(), [&](void* b, uint32_t n) { return m.save_chunk(b, n); });
        return whole.size() < 8 ? std::string() : std::string(1, char(m.get_type_id() - 66)) + whole.substr(8);
    };
    auto amp = grovik_guitar_amp_dsp_fx_module::create_default();
    amp->set_preset_url("vfs://presets/amp");
    auto cab = grovik_cab_simulation_dsp_fx_module::create_default();
    return {{"guitar_amp.dfxm", seed_of(*amp)}, {"cab_simulation.dfxm", seed_of(*cab)}};
}

std::map<std::string, std::string> mixer_seeds() {
    dsp::mixer::mixer m(1, 2, true, 0);
    m.rebuild_outputs();
    const int32_t bus = m.add_bus(dsp::sampler::audio_channel_info(1));
    m.add_custom_channel(dsp::sampler::audio_channel_info(0));
    const int32_t layer = m.add_channel(std::make_unique<dsp::mixer::channel>(dsp::mixer::channel::kind_layer,
                                                        dsp::mixer::channel::keys{0, 1, 0}, 1, 1, "A layer 01",
                                                        dsp::sampler::audio_channel_info(1)));
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(m.get_lock());
        dsp::sampler::smoothed_volume_init(m.find_channel_held(layer)->get_send(0), bus, 1, -6.0f);
        m.get_groups().get_groups().push_back({"group 1", 1, {{bus, -3.0f, -3.0f}}, 1});
    }
    return {{"mixer.mxer", "m" + written(m.get_chunk_size(), [&](void* b, uint32_t n) {
                 return m.write_chunk(static_cast<uint8_t*>(b), n);
             })},
            {"surround.srcf", "s" + written(m.get_surround_chunk_size(), [&](void* b, uint32_t n) {
                 return m.write_surround_chunk(static_cast<uint8_t*>(b), n);
             })}};
}

std::map<std::string, std::string> controller_value_seeds() {
    dsp::sampler::layer_audio layer("seed", 0);
    layer.control_change(1, 64, 0);
    layer.pitch_bend(0, -0.25f);
    layer.set_custom_control_value(3, 0.5f);
    return {{"v2000.ladc", written(dsp::sampler::layer_audio::ladc_size, [&](void* b, uint32_t n) {
                 return layer.write_controller_values(b, n);
             })}};
}

std::map<std::string, std::string> impulse_model_dfxm_seeds() {
    // The target takes the type from the first byte modulo 4, in the order 46, 47, 50, 55.
    std::vector<std::unique_ptr<dsp_fx_module>> modules;
    impulse_model_dsp_fx_module::settings s;
    s.impulse_url = "com.files.audio/Amp One.wav";
    s.color = 25.0f;
    s.model_volume = -3.0f;
    modules.push_back(std::make_unique<cabinet_dsp_fx_module>("cabinet modeler", 0, fx_open, s, nullptr));
    modules.push_back(std::make_unique<mic_dsp_fx_module>("mic modeler", 0, fx_open, s, nullptr));
    modules.push_back(std::make_unique<bass_preamp_dsp_fx_module>("preamp modeler", 0, fx_open, s, nullptr));
    hd_drp_dsp_fx_module::settings h;
    h.set_name = "bass set";
    modules.push_back(std::make_unique<hd_drp_dsp_fx_module>("", 0, 0, h, nullptr, nullptr));
    std::map<std::string, std::string> seeds;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        dsp_fx_module& m = *modules[i];
        m.set_preset_url("vfs://presets/impulse");
        const std::string whole = written(m.get_chunk_size(), [&](void* b, uint32_t n) { return m.save_chunk(b, n); });
        seeds["type_" + std::to_string(m.get_type_id()) + ".bin"] = std::string(1, char(i)) + whole.substr(8);
    }
    return seeds;
}

std::map<std::string, std::string> hd_drp_set_seeds() {
    return {{"set.xml",
             "<?xml version=\"1.0\"?><root><dynamic_ir_config><name>x</name><release>250,5</release><data>"
             "<item><file>com.files.audio/soft.wav</file><volume>-3</volume><active_from>-12</active_from></item>"
             "<item><file>com.files.audio/hard.wav</file><active_from>-6</active_from></item>"
             "</data></dynamic_ir_config><other><data/></other></root>"}};
}

std::map<std::string, std::string> preamp_model_list_seeds() {
    std::string text = "[Amp One]\npath = com.files.audio/Amp One.wav\npicture = 1\nvolume = -1,5\n"
                       "[Valve/-]\n[Valve/Warm]\nmenu = yes\npath = com.files.audio/warm.wav\n";
    cryption::easy_crypt::apply(text.data(), text.size(), 0, 0, (int64_t(1) << 31) - 1, cryption::resource_file_key());
    return {{"models.txt", text}};
}

std::map<std::string, std::string> quick_edit_seeds() {
    dsp::sampler::layer_audio layer("seed", 0);
    layer.set_custom_control_name(0, "filter attack");
    layer.set_custom_control_note(5, 64);
    dsp::sampler::automation_container items;
    dsp::sampler::automation_item item;
    item.kind = dsp::sampler::automation_item::kind_midi;
    item.source_number = 74;
    item.target_type = dsp::sampler::automation_item::target_custom_control;
    item.parameter = 4;
    items.add(item);
    layer.set_automation(items);
    const auto size = uint32_t(layer.get_quick_edit_chunk_size());
    return {{"v1100.qept", written(size, [&](void* b, uint32_t n) { return layer.write_quick_edit_chunk(b, n); })}};
}

std::map<std::string, std::string> script_chunk_seeds(const std::string& target) {
    dsp::sampler::layer_audio layer("seed", 0);
    const std::string script = "function init() performance:restore_dsp_state() end\n"
                               "function prepare_voice(v) v:set_volume(0.5) end\n"
                               "dsp_state.slices = {'a', 'b'} dsp_state.on = true";
    std::string out;
    if (target == "luae") {
        dsp::sampler::lua_performance_engine* engine =
            new dsp::sampler::lua_performance_engine(&layer, {}, script, {"seed", "seed.guid", "1.0"});
        engine->add_reference();
        engine->save_chunk(out);
        engine->release();
        return {{"v1010.luae", out}};
    }
    if (target == "luap") {
        dsp::sampler::lua_performance(&layer, 3, "seed", {}, script).save_chunk(out);
        return {{"v1000.luap", out}};
    }
    if (target == "cccr") {
        layer.set_custom_control_name(5, "Cutoff");
        std::vector<uint8_t> qept(layer.get_quick_edit_chunk_size());
        layer.write_quick_edit_chunk(qept.data(), qept.size());
        const std::size_t head = dsp::sampler::layer_audio::quick_edit_head_size;
        return {{"records.cccr", std::string(reinterpret_cast<const char*>(qept.data()) + head, qept.size() - head)}};
    }
    patch_info info("Seed patch");
    info.set(patch_info::author_name, "Oberlune");
    info.save(out);
    std::string old(8 + 1860, '\0');
    std::memcpy(old.data(), "pinf", 4);
    chunks::write_be32(reinterpret_cast<uint8_t*>(old.data()) + 4, 1860);
    chunks::write_be32(reinterpret_cast<uint8_t*>(old.data()) + 8, patch_info::old_version);
    std::memcpy(old.data() + 12, "Old name", 8);
    return {{"v2000.pinf", out}, {"v1000.pinf", old}};
}

} // namespace fuzz_seeds
