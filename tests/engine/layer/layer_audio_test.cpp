#include "engine/layer/layer_audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "base/sync/async_task.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/convolution/pleatra_test_support.h"
#include "fx/eq/dsp_eq_item.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "layer_fixtures.h"

namespace {

using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using dsp::sampler::multi;
using test_support::audio_zone;
using test_support::midi_zone;

TEST(LayerAudio, ANewLayerHoldsItsDefaultState) {
    layer_audio layer("new layer", 0);
    EXPECT_EQ(layer.get_flags(), 0x200200C4u);
    EXPECT_EQ(layer.get_second_flags(), 13u);
    ASSERT_EQ(layer.get_sections().size(), 1u);
    const keygroup& s = *layer.get_sections().begin();
    EXPECT_EQ(s.get_name(), "layer");
    EXPECT_EQ(s.get_id(), -1);
    EXPECT_EQ(s.get_flags(), 0x21000u);
    EXPECT_EQ(layer.get_default_section(), &s);
    EXPECT_EQ(layer.get_zone_count(), 0u);
    EXPECT_TRUE(layer.get_alternates().empty());
    EXPECT_EQ(layer.get_legatos().size(), 0u);
    EXPECT_TRUE(layer.get_modules().empty());
    EXPECT_TRUE(layer.get_automation().empty());

    EXPECT_FLOAT_EQ(layer.get_volume_db(), 0.0f);
    EXPECT_FLOAT_EQ(layer.get_level_db(), -30.0f);
    EXPECT_FLOAT_EQ(layer.get_convolution_level(), 100.0f);
    EXPECT_EQ(layer.get_key_low(), 0);
    EXPECT_EQ(layer.get_key_high(), 127);
    EXPECT_EQ(layer.get_pending_bank(), -1);
    EXPECT_EQ(layer.get_pending_program(), -1);
    EXPECT_EQ(layer.get_previous_note(), -1);
    EXPECT_EQ(layer.get_filter().get_type_id(), 39);
    EXPECT_NE(layer.get_plugin_slot(), nullptr);
    EXPECT_FLOAT_EQ(layer.get_low_band().get_gain_db(), 0.0f);

    struct control_row {
        int32_t index;
        const char* name;
    };
    const control_row controls[] = {{0, "cust. knob 1"},    {7, "cust. knob 8"},     {8, "cust. button 1"},
                                    {15, "cust. button 8"}, {16, "cust. knob 9"},    {24, "cust. button 9"},
                                    {120, "cust. button 57"}, {127, "cust. button 64"}};
    for (const control_row& r : controls) {
        EXPECT_EQ(layer.get_custom_control(r.index).name, r.name);
        EXPECT_EQ(layer.get_custom_control(r.index).index, r.index);
        EXPECT_EQ(layer.get_custom_control(r.index).note, -1);
    }
    for (int32_t n : {0, 64, 127}) {
        EXPECT_FALSE(layer.midi_controller(n)->is_active());
        EXPECT_FALSE(layer.host_automation(n)->is_active());
        EXPECT_FALSE(layer.custom_control(n)->is_active());
    }
    EXPECT_EQ(layer.midi_controller(128), nullptr);
    EXPECT_EQ(layer.poly_aftertouch(200), layer.poly_aftertouch(128)) << "keys past 127 read the any-key value";
    EXPECT_EQ(layer.channel_aftertouch()->get_ramp_length(), 4410) << "the sample-rate set-up sets every ramp";
}

// Every layer has its own convolution reverb: type 49 "pleatra", bypassed, dry and wet at 0 dB,
// no impulse and no thread of its own; it follows the layer's rate, and copying a layer's
// settings copies it, identity, bypass and impulse included.
TEST(LayerAudio, EveryLayerHasItsOwnConvolutionReverb) {
    // Before the layers that hold it.
    const pleatra_test::generated_impulse impulse = pleatra_test::decaying(2, 2000, 48000.0f);
    layer_audio layer("new layer", 0);
    const dsp::sampler::pleatra_pro_dsp_fx_module& reverb = layer.get_convolution();
    EXPECT_EQ(reverb.get_type_id(), 49);
    EXPECT_EQ(reverb.get_instance_name(), "pleatra");
    EXPECT_EQ(reverb.get_id(), 0);
    EXPECT_EQ(reverb.get_flags(), 3u);
    EXPECT_TRUE(reverb.is_bypassed());
    EXPECT_FLOAT_EQ(reverb.get_dry_db(), 0.0f);
    EXPECT_FLOAT_EQ(reverb.get_wet_db(), 0.0f);
    EXPECT_FLOAT_EQ(reverb.get_size(), 100.0f);
    EXPECT_FLOAT_EQ(reverb.get_tail(), 50.0f);
    EXPECT_FLOAT_EQ(reverb.get_hi_cut(), 20000.0f);
    EXPECT_FLOAT_EQ(reverb.get_distance(), 37.0f);
    EXPECT_FLOAT_EQ(reverb.get_original_bpm(), 120.0f);
    EXPECT_FALSE(reverb.has_own_thread());
    EXPECT_FALSE(reverb.has_impulse());
    layer.set_sample_rate(48000.0f);
    EXPECT_FLOAT_EQ(reverb.get_sample_rate(), 48000.0f);

    // The Pleatra amount is the reverb's wet fader, as a cube root.
    layer.set_convolution_level(12.5f);
    EXPECT_NEAR(reverb.get_parameter(6), 0.5f, 1e-6f);

    layer.get_convolution().set_impulse(impulse.hold(), "generated");
    layer.get_convolution().set_flag(dsp::sampler::fx_bypassed, false);
    layer.get_convolution().set_parameter(1, 0.25f);
    layer_audio copy("copy", 0);
    copy.set_sample_rate(48000.0f);
    copy.copy_layer_settings(layer);
    EXPECT_FALSE(copy.get_convolution().is_bypassed());
    EXPECT_EQ(copy.get_convolution().get_instance_name(), "pleatra");
    EXPECT_FLOAT_EQ(copy.get_convolution().get_size(), 25.0f);
    EXPECT_EQ(copy.get_convolution().get_impulse_url(), "generated");
    EXPECT_TRUE(copy.get_convolution().has_impulse()) << "the impulse is shared, not loaded again";
    EXPECT_TRUE(copy.get_convolution().is_ready());
    EXPECT_FLOAT_EQ(copy.get_convolution_level(), 12.5f);
}

TEST(LayerAudio, SampleRateSetsRampsDelayAndPreview) {
    layer_audio layer("layer", 0);
    layer.set_midi_delay_ms(10.0f);
    layer.set_sample_rate(48000.0f);
    EXPECT_EQ(layer.get_midi_delay().get_frames(), 480u);
    for (int32_t n : {0, 127}) {
        EXPECT_EQ(layer.midi_controller(n)->get_ramp_length(), 4800);
        EXPECT_EQ(layer.host_automation(n)->get_ramp_length(), 4800);
        EXPECT_EQ(layer.custom_control(n)->get_ramp_length(), 4800);
        EXPECT_EQ(layer.poly_aftertouch(uint8_t(n))->get_ramp_length(), 4800);
    }
    EXPECT_EQ(layer.pitchbend()->get_ramp_length(), 4800);
    EXPECT_EQ(layer.mod_wheel()->get_ramp_length(), 4800);
    EXPECT_FLOAT_EQ(layer.get_preview().get_sample_rate(), 48000.0f);
    EXPECT_FLOAT_EQ(layer.get_sample_rate(), 48000.0f);
    EXPECT_FLOAT_EQ(layer.get_modules().get_sample_rate(), 48000.0f);
}

TEST(LayerAudio, StructureSendsZonesToTheirSectionsKeys) {
    testing_support::paged_test_source sample(1000, 1, 256);
    layer_audio layer("layer", 0);
    layer.get_sections().push_back(test_support::section(5));
    layer.refresh_sections();
    const int32_t in_default = layer.add_zone(audio_zone(&sample, 0, 60, 62));
    layer.add_zone(audio_zone(&sample, 5, 70, 70));
    layer.add_zone(audio_zone(&sample, 9, 80, 80)); // its section does not exist
    layer.add_zone(midi_zone(61, 64));
    layer.refresh_sections();

    keygroup* default_section = layer.get_default_section();
    keygroup* five = layer.find_section(5);
    ASSERT_NE(default_section, nullptr);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(default_section->per_key[60].size(), 1u);
    EXPECT_EQ(default_section->per_key[60][0]->get_id(), in_default);
    EXPECT_EQ(default_section->per_key[63].size(), 0u) << "MIDI-file zones are no per-key zones";
    EXPECT_EQ(five->per_key[70].size(), 1u);
    for (const keygroup& s : layer.get_sections()) EXPECT_TRUE(s.per_key[80].empty()) << "a missing section sounds nowhere";
    EXPECT_EQ(layer.get_midi_file_zones().size(), 1u);
    // The layer section belongs to no alternate (link -1): it is no free section.
    ASSERT_EQ(layer.get_free_sections().size(), 1u);
    EXPECT_EQ(layer.get_free_sections()[0], five);
    EXPECT_EQ(layer.get_note_on_list().size(), 1u);

    uint8_t keys[128] = {};
    layer.get_keyboard_state(keys);
    EXPECT_EQ(keys[60], 1);
    EXPECT_EQ(keys[61], 3) << "audio and MIDI-file zone share the key";
    EXPECT_EQ(keys[63], 2);
    EXPECT_EQ(keys[70], 1);
    EXPECT_EQ(keys[90], 0);

    layer.clear_dangling_zone_sections();
    layer.refresh_sections();
    EXPECT_EQ(default_section->per_key[80].size(), 1u) << "cleared, it plays through the layer section";

    layer.publish_keyboard_state();
    uint8_t published[128] = {};
    int32_t count = -1;
    layer.get_published_keyboard_state(published, &count);
    EXPECT_EQ(published[61], 3);
    EXPECT_EQ(count, layer.get_zone_change_count());
}

TEST(LayerAudio, ModulationRebuildWithoutLayerSectionDoesNothing) {
    layer_audio layer("layer", 0);
    layer.get_sections().clear();
    layer.refresh_sections();
    EXPECT_EQ(layer.get_default_section(), nullptr);
    layer.rebuild_modulation();
    EXPECT_TRUE(layer.get_free_sections().empty());
}

TEST(LayerAudio, AReplacementTakesWhatTheOldLayerKeeps) {
    project owner;
    owner.link_multi(std::make_unique<multi>(dsp::sampler::multi_host_objects{}));
    multi& set = owner.get_multi(0);
    auto old = std::make_unique<layer_audio>("old", 0);
    layer_audio& old_layer = *old;
    set.append_layer(std::move(old));
    old_layer.set_transpose_semitones(7);
    dsp::sampler::automation_item assign;
    assign.kind = dsp::sampler::automation_container::assign_midi;
    assign.source_number = 74;
    assign.target_type = dsp::sampler::automation_item::target_layer_value;
    old_layer.apply_automation_item(assign);

    struct row {
        uint32_t keep;
        int32_t transpose;
        std::size_t items;
    };
    // Kept settings include the layer-value automation.
    const row rows[] = {{layer_audio::keep_settings_on_replace, 7, 1},
                        {layer_audio::keep_quick_edit_on_replace, 0, 1},
                        {0, 0, 0}};
    for (const row& r : rows) {
        old_layer.set_second_flags(r.keep);
        layer_audio fresh("fresh", 0);
        set.prepare_layer(old_layer.get_id(), fresh);
        EXPECT_EQ(fresh.get_transpose(), r.transpose) << r.keep;
        EXPECT_EQ(fresh.get_automation().items().size(), r.items) << r.keep;
        EXPECT_EQ(fresh.get_second_flags() & 0x1400u, r.keep);
        fresh.set_layer_set(nullptr);
    }
}

// A layer replaced while the audio thread renders blocks: the old layer goes to the job task
// only after the block that may still render it, and the new one renders from the next block.
TEST(LayerAudio, ReplacedWhileAnotherThreadRenders) {
    project owner;
    owner.link_multi(std::make_unique<multi>(dsp::sampler::multi_host_objects{}));
    multi& set = owner.get_multi(0);
    set.append_layer(std::make_unique<layer_audio>("first", 0));
    synchronization::async_task_ex jobs;
    jobs.run();

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> left(128), right(128);
        float* outputs[2] = {left.data(), right.data()};
        while (!stop.load()) {
            owner.process(outputs, 128);
            blocks.fetch_add(1);
        }
    });
    for (int i = 0; i < 20; ++i) {
        const int32_t id = set[0].get_id();
        auto replacement = std::make_unique<layer_audio>("replacement", 0);
        replacement->set_id(owner.next_free_layer_id(1));
        replacement->control_change(7, 100, 0);
        owner.prepare_layer(id, *replacement);
        ASSERT_TRUE(owner.insert_layer(id, std::move(replacement), jobs, nullptr));
        const int before = blocks.load();
        while (blocks.load() < before + 2) std::this_thread::yield();
    }
    stop = true;
    audio.join();
    jobs.stop_and_wait();
    EXPECT_EQ(set.size(), 1);
    EXPECT_EQ(set[0].get_name(), "replacement");
}

} // namespace

namespace {

// The marked key: the root of the one selected zone, unless the layer hides it.
TEST(LayerAudio, TheMarkedKeyIsTheRootOfTheOneSelectedZone) {
    const struct {
        const char* what;
        std::vector<int32_t> selected_roots;
        bool hidden;
        int32_t marked;
    } rows[] = {
        {"none selected", {}, false, -1},
        {"one", {45}, false, 45},
        {"two", {45, 50}, false, -1},
        {"hidden", {45}, true, -1},
        {"a root without a key", {-1}, false, -1},
    };
    for (const auto& r : rows) {
        layer_audio layer("layer", 0);
        layer.add_zone(midi_zone(0, 10));
        for (int32_t root : r.selected_roots) {
            dsp::sampler::zone z = midi_zone(20, 30);
            z.set_root_key(root);
            z.set_flag(dsp::sampler::zone::flag_selected, true);
            layer.add_zone(z);
        }
        if (r.hidden) layer.set_flags(layer_audio::flag_hide_marked_key);
        EXPECT_EQ(layer.get_marked_key(), r.marked) << r.what;
    }
}

// What the editor's idle pass reads: the last bend and wheel, and the mark of a section filter
// that automation moved, taken once.
TEST(LayerAudio, TheMarksAndValuesTheEditorPolls) {
    layer_audio layer("layer", 0);
    EXPECT_EQ(layer.get_last_pitch_bend(), 0.0f);
    EXPECT_EQ(layer.get_last_modulation_wheel(), -1.0f);
    layer.pitch_bend(0, -0.25f);
    layer.modulation_wheel(0, 0.5f);
    EXPECT_EQ(layer.get_last_pitch_bend(), -0.25f);
    EXPECT_EQ(layer.get_last_modulation_wheel(), 0.5f);

    const int32_t section = layer.add_keygroup(test_support::section(0, "s"));
    dsp::sampler::automation_item target;
    target.target_type = dsp::sampler::automation_item::target_section_parameter;
    target.section_id = section;
    for (const auto& [parameter, marks] : {std::pair{0, true}, std::pair{1, true}, std::pair{14, false}}) {
        target.parameter = parameter;
        layer.set_automation_value(target, 0.5f);
        EXPECT_EQ(layer.take_section_filter_changed(), marks) << parameter;
        EXPECT_FALSE(layer.take_section_filter_changed());
    }
    EXPECT_TRUE(layer.shows_custom_panel());
    layer.set_custom_panel_shown(false);
    EXPECT_FALSE(layer.shows_custom_panel());
}

} // namespace
