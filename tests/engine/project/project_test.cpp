#include "engine/project/project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/err/exception.h"
#include "base/test_error_text.h"
#include "base/sync/async_task.h"
#include "engine/layer/layer_audio.h"
#include "engine/engine_fixtures.h"
#include "engine/fake_layers.h"
#include "engine/layer/layer_fixtures.h"
#include "modulation/media_synchronization.h"
#include "platform/pitchtime/allocation_probe.h"
#include "sys/scheduling.h"

namespace {

using dsp::sampler::layer_audio;
using dsp::sampler::multi;
using test_support::channel_row;
using test_support::ids_of;
using test_support::layer_channels;
using test_support::layers_of;
using test_support::set_of;

using testing_support::error_text;

void expect_locks_free(project& p) {
    EXPECT_FALSE(p.get_outer_lock().is_locked());
    EXPECT_FALSE(p.get_process_lock().is_locked());
    EXPECT_FALSE(p.get_midi_lock().is_locked());
    EXPECT_FALSE(p.get_parameter_lock().is_locked());
    EXPECT_EQ(p.get_critical_section().is_busy(), 0);
}

TEST(Project, LinkedSetsJoinTheProjectAndAreFoundByIndex) {
    project owner;
    auto set = std::make_unique<multi>(dsp::sampler::multi_host_objects{});
    multi* linked = set.get();
    owner.link_multi(std::move(set));
    EXPECT_EQ(owner.get_multi_count(), 1u);
    EXPECT_EQ(&owner.get_multi(0), linked);
    EXPECT_EQ(linked->get_project(), &owner);
    try {
        owner.get_multi(1);
        FAIL();
    } catch (const err::runtime_error& e) {
        EXPECT_STREQ(e.what(), "project::get_multi() tried to get a non existent layer!");
    }
}

TEST(Project, FreeLayerIdsAndLayerNumbers) {
    project owner;
    EXPECT_EQ(owner.next_free_layer_id(1), 1);
    EXPECT_EQ(owner.next_layer_number(), 1) << "an empty project counts from 1";
    EXPECT_EQ(owner.next_layer_number(), 2);

    project filled;
    filled.link_multi(std::make_unique<multi>(dsp::sampler::multi_host_objects{}));
    filled.link_multi(std::make_unique<multi>(dsp::sampler::multi_host_objects{}));
    for (int i = 0; i < 3; ++i) filled.get_multi(1).append_layer(std::make_unique<layer_audio>("layer", 0));
    EXPECT_EQ(filled.next_free_layer_id(1), 4);
    EXPECT_EQ(filled.next_free_layer_id(10), 10);
    EXPECT_EQ(filled.next_layer_number(), 4) << "the first number follows the highest id";
    EXPECT_EQ(filled.next_layer_number(), 5) << "then the counter goes on by itself";
}

TEST(Project, StartsWithTheGivenValuesHeldToTheirRanges) {
    project plain;
    EXPECT_EQ(plain.get_flags(), 2u);
    EXPECT_EQ(plain.get_reference_pitch(), 440.0f);
    EXPECT_EQ(plain.get_tempo(), 120.0f);
    EXPECT_EQ(plain.get_tuning_factor(), 1.0f);
    EXPECT_EQ(plain.get_host_tempo(), -1.0);
    EXPECT_EQ(plain.get_sample_rate(), 44100.0f);
    EXPECT_EQ(plain.get_selected_multi_position(), 0);
    EXPECT_EQ(plain.get_multi_count(), 0u);
    EXPECT_EQ(plain.get_largest_block(), 0u);
    EXPECT_EQ(plain.get_library_filter(), "");
    EXPECT_EQ(plain.get_dispatcher().get_processor_count(), 1u) << "the setting's default: the audio thread alone";

    struct value_case {
        float reference_pitch, tempo, transpose;
        float expected_pitch, expected_tempo, expected_tuning;
    };
    const value_case cases[] = {
        {432.0f, 90.0f, 0.0f, 432.0f, 90.0f, 1.0f},
        {300.0f, 0.0f, 12.0f, 380.0f, 1.0f, 2.0f},
        {600.0f, 2000.0f, -12.0f, 500.0f, 999.0f, 0.5f},
    };
    for (const value_case& c : cases) {
        project::values start;
        start.name = "song";
        start.info_name = "about the song";
        start.selected_multi = 3;
        start.volume_db = -6.0f;
        start.transpose = c.transpose;
        start.reference_pitch = c.reference_pitch;
        start.tempo = c.tempo;
        sampler_engine_settings settings;
        settings.stereo_outputs = 2;
        settings.mono_outputs = 4;
        settings.cache_time_ms = 750;
        project p(start, settings, {});
        EXPECT_EQ(p.get_name(), "song");
        EXPECT_EQ(p.get_info_name(), "about the song");
        EXPECT_EQ(p.get_selected_multi_position(), 3);
        EXPECT_EQ(p.get_volume(), -6.0f);
        EXPECT_FLOAT_EQ(p.get_block_start_gain(), 0.5f) << "-6 dB halves";
        EXPECT_EQ(p.get_reference_pitch(), c.expected_pitch);
        EXPECT_EQ(p.get_tempo(), c.expected_tempo);
        EXPECT_FLOAT_EQ(p.get_tuning_factor(), c.expected_tuning) << "the transpose ratio while flag bit 0 is clear";
        EXPECT_EQ(p.get_stereo_outputs(), 2);
        EXPECT_EQ(p.get_mono_outputs(), 4);
        EXPECT_EQ(p.get_mixer().get_stereo_outputs(), 2);
        EXPECT_EQ(p.get_mixer().get_mono_outputs(), 4);
        EXPECT_EQ(p.get_release_queue().get_delay(), 750u);
    }
}

TEST(Project, ProcessorsFollowTheCpuCoresSetting) {
    const std::size_t online = platform::get_processor_count();
    struct cores_case {
        int32_t setting;
        std::size_t processors;
    };
    const cores_case cases[] = {
        {-1, online},
        {0, online},
        {1, 1},
        {static_cast<int32_t>(online), online},
        {static_cast<int32_t>(online) + 1, online},
    };
    for (const cores_case& c : cases) {
        sampler_engine_settings settings;
        settings.cpu_cores_to_use = c.setting;
        project p({}, settings, {});
        EXPECT_EQ(p.get_dispatcher().get_processor_count(), c.processors) << "setting " << c.setting;
        EXPECT_EQ(p.get_dispatcher().get_worker_count(), c.processors - 1);
    }
}

TEST(Project, ChannelNames) {
    struct name_case {
        int32_t set_index;
        int32_t layer_id;
        const char* name;
    };
    const name_case cases[] = {
        {0, 1, "A layer 01"}, {2, 12, "C layer 12"}, {1, 9, "B layer 09"}, {0, 10, "A layer 10"}, {15, 123, "P layer 123"},
    };
    for (const name_case& c : cases) EXPECT_EQ(project::make_channel_name(c.set_index, c.layer_id), c.name);
    EXPECT_EQ(project::make_section_channel_name(0, 1, "snare"), "A layer 01 snare");
}

TEST(Project, AppendedSetsAreRenumberedInListOrderAndGetTheirChannels) {
    project p;
    std::vector<layer_audio*> first;
    auto set = set_of(3, &first);
    first[0]->set_id(7);
    first[1]->set_id(7); // read from a file, not unique
    p.append_multi(std::move(set));
    auto second = set_of(2);
    p.append_multi(std::move(second));

    EXPECT_EQ(ids_of(p.get_multi(0)), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(first[0]->get_old_id(), 7);
    EXPECT_EQ(first[1]->get_old_id(), 7);
    EXPECT_EQ(first[2]->get_old_id(), 0);
    EXPECT_EQ(ids_of(p.get_multi(1)), (std::vector<int32_t>{4, 5})) << "ids go on above the project's highest";
    EXPECT_EQ(p.get_multi(0).get_index(), 0);
    EXPECT_EQ(p.get_multi(1).get_index(), 1);
    EXPECT_EQ(layer_channels(p.get_mixer()), (std::vector<channel_row>{{0, 1, 0, "A layer 01"},
                                                                       {0, 2, 0, "A layer 02"},
                                                                       {0, 3, 0, "A layer 03"},
                                                                       {1, 4, 0, "B layer 04"},
                                                                       {1, 5, 0, "B layer 05"}}));
    EXPECT_TRUE(test_support::ids_unique_with_channels(p));
    expect_locks_free(p);
}

TEST(Project, LinkedSetsKeepIndexAndIdsAndGetNoChannels) {
    project p;
    auto stored = std::make_unique<multi>("strings", "", 0, 0.0f, 0.0f, 440.0f, 5, dsp::sampler::multi_host_objects{});
    auto layer = std::make_unique<layer_audio>("layer", 0);
    layer->set_id(9);
    stored->append_layer(std::move(layer));
    p.link_multi(std::move(stored));
    EXPECT_EQ(p.get_multi(0).get_index(), 5);
    EXPECT_EQ(ids_of(p.get_multi(0)), (std::vector<int32_t>{9}));

    std::vector<layer_audio*> renumbered;
    auto older = set_of(2, &renumbered);
    renumbered[0]->set_id(3);
    p.link_multi_renumbered(std::move(older));
    EXPECT_EQ(ids_of(p.get_multi(1)), (std::vector<int32_t>{10, 11}));
    EXPECT_EQ(renumbered[0]->get_old_id(), 3);
    EXPECT_TRUE(layer_channels(p.get_mixer()).empty()) << "project files bring their channels themselves";
}

TEST(Project, ReplaceMultiDeletesTheOldSetWithItsLayersAndChannels) {
    project p;
    std::atomic<bool> deleted{false};
    std::atomic<std::thread::id> deleted_on{};
    auto old = std::make_unique<multi>(dsp::sampler::multi_host_objects{});
    old->append_layer(std::make_unique<test_support::watched_layer>(&deleted, &deleted_on));
    old->append_layer(std::make_unique<layer_audio>("layer", 0));
    p.append_multi(std::move(old));
    p.append_multi(set_of(1));

    std::vector<layer_audio*> incoming;
    p.replace_multi(0, set_of(2, &incoming));
    EXPECT_TRUE(deleted.load()) << "the old set and its layers go at once";
    EXPECT_EQ(deleted_on.load(), std::this_thread::get_id());
    EXPECT_EQ(p.get_multi_count(), 2u);
    EXPECT_EQ(layers_of(p.get_multi(0)), incoming);
    EXPECT_EQ(p.get_multi(0).get_index(), 0);
    EXPECT_EQ(ids_of(p.get_multi(0)), (std::vector<int32_t>{4, 5}));
    for (layer_audio* layer : incoming) {
        EXPECT_EQ(layer->get_project(), &p);
        EXPECT_EQ(layer->get_mixer(), &p.get_mixer());
        EXPECT_EQ(layer->get_release_queue(), &p.get_release_queue());
    }
    EXPECT_EQ(layer_channels(p.get_mixer()), (std::vector<channel_row>{{0, 4, 0, "A layer 04"},
                                                                       {0, 5, 0, "A layer 05"},
                                                                       {1, 3, 0, "B layer 03"}}));

    p.replace_multi(2, set_of(1));
    EXPECT_EQ(p.get_multi_count(), 3u) << "at the count: appended";
    EXPECT_EQ(p.get_multi(2).get_index(), 2);
    EXPECT_EQ(ids_of(p.get_multi(2)), (std::vector<int32_t>{6}));
    EXPECT_TRUE(test_support::ids_unique_with_channels(p));
    expect_locks_free(p);
}

TEST(Project, MergeMultiMovesTheLayersBehindTheExistingOnes) {
    project p;
    std::vector<layer_audio*> existing;
    p.append_multi(set_of(3, &existing));
    for (layer_audio* layer : existing) layer->set_selected(true);

    std::vector<layer_audio*> incoming;
    auto loaded = set_of(2, &incoming);
    incoming[0]->set_selected(true);
    incoming[1]->set_selected(false);
    p.merge_multi(0, std::move(loaded));

    multi& set = p.get_multi(0);
    std::vector<layer_audio*> expected = existing;
    expected.insert(expected.end(), incoming.begin(), incoming.end());
    EXPECT_EQ(layers_of(set), expected);
    EXPECT_EQ(ids_of(set), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    for (layer_audio* layer : existing) EXPECT_FALSE(layer->is_selected());
    EXPECT_TRUE(incoming[0]->is_selected()) << "moved layers keep their own marks";
    EXPECT_FALSE(incoming[1]->is_selected());
    EXPECT_TRUE(set.is_set_modified());
    EXPECT_EQ(incoming[0]->get_layer_set(), &set);
    EXPECT_EQ(layer_channels(p.get_mixer()).size(), 5u);
    EXPECT_TRUE(test_support::ids_unique_with_channels(p));

    p.merge_multi(1, set_of(1));
    EXPECT_EQ(p.get_multi_count(), 2u) << "at the count: appended";
    EXPECT_EQ(ids_of(p.get_multi(1)), (std::vector<int32_t>{6}));
    expect_locks_free(p);
}

TEST(Project, SetsThatWouldOverfillABlockAreRefusedAndStayWithTheCaller) {
    project p;
    p.link_multi_renumbered(set_of(4000)); // linked: thousands of channels would only slow the test
    p.append_multi(set_of(96));
    const auto channels_before = layer_channels(p.get_mixer()).size();

    auto one = set_of(1);
    EXPECT_EQ(error_text([&] { p.append_multi(std::move(one)); }),
              "project::append_multi() too many layers! a project plays at most 4096 layers");
    EXPECT_NE(one, nullptr);
    EXPECT_THROW(p.merge_multi(1, std::move(one)), err::overflow_error);
    EXPECT_NE(one, nullptr);
    EXPECT_EQ(ids_of(*one), (std::vector<int32_t>{0})) << "a refused set is not renumbered";
    auto bigger = set_of(97);
    EXPECT_THROW(p.replace_multi(1, std::move(bigger)), err::overflow_error);
    EXPECT_NE(bigger, nullptr);
    EXPECT_EQ(p.get_multi_count(), 2u);
    EXPECT_EQ(p.get_layer_count(), 4096u);
    EXPECT_EQ(layer_channels(p.get_mixer()).size(), channels_before);
    expect_locks_free(p);

    p.replace_multi(1, set_of(96));
    EXPECT_EQ(p.get_layer_count(), 4096u) << "what the replaced set leaves makes room";
}

TEST(Project, IndexErrorsChangeNothing) {
    project p;
    p.append_multi(set_of(1));
    p.append_multi(set_of(0));
    EXPECT_EQ(error_text([&] { p.get_multi(2); }), "project::get_multi() tried to get a non existent layer!");
    EXPECT_EQ(error_text([&] { p[2]; }), "project::[] tried to get a non existent layer!");
    EXPECT_EQ(&p[1], &p.get_multi(1));

    p.get_multi(0)[0].set_selected(true);
    for (int32_t invalid : {2, 16, -1}) {
        p.set_selected_multi(invalid);
        EXPECT_EQ(error_text([&] { p.get_selected_multi(); }), "project::[] tried to get a non existent layer!");
        EXPECT_EQ(error_text([&] { p.get_selected_multi_index(); }), "project::[] tried to get a non existent layer!");
        EXPECT_EQ(p.get_selected_layer(), nullptr);
        EXPECT_EQ(p.count_selected_layers(), 0u);
        p.delete_selected_layers();
        EXPECT_EQ(p.get_layer_count(), 1u) << "no selected set: nothing deleted";
    }
    p.set_selected_multi(1);
    EXPECT_EQ(p.get_selected_multi_index(), 1);
    expect_locks_free(p);
}

TEST(Project, TheSelectedLayerIsTheOnlySelectedOneOfTheSelectedSet) {
    project p;
    std::vector<layer_audio*> layers;
    p.append_multi(set_of(3, &layers));
    for (layer_audio* layer : layers) layer->set_selected(false);
    EXPECT_EQ(p.get_selected_layer(), nullptr);
    layers[1]->set_selected(true);
    EXPECT_EQ(p.get_selected_layer(), layers[1]);
    EXPECT_EQ(p.count_selected_layers(), 1u);
    layers[2]->set_selected(true);
    EXPECT_EQ(p.get_selected_layer(), nullptr) << "two selected: none";
    EXPECT_EQ(p.count_selected_layers(), 2u);

    p.delete_selected_layers();
    EXPECT_EQ(ids_of(p.get_multi(0)), (std::vector<int32_t>{1}));
    EXPECT_EQ(layer_channels(p.get_mixer()), (std::vector<channel_row>{{0, 1, 0, "A layer 01"}}));
}

TEST(Project, FindsLayersAndTheirSets) {
    project p;
    p.append_multi(set_of(2));
    p.append_multi(set_of(2));
    EXPECT_EQ(p.find_layer(3), &p.get_multi(1)[0]);
    EXPECT_EQ(p.find_multi_of_layer(3), &p.get_multi(1));
    EXPECT_EQ(p.find_multi_of_layer(2), &p.get_multi(0));
    EXPECT_EQ(p.find_layer(5), nullptr);
    EXPECT_EQ(p.find_multi_of_layer(0), nullptr);

    p.get_multi(1)[1].set_midi_input(2, 7);
    EXPECT_TRUE(p.is_midi_input_used(2, 7));
    EXPECT_FALSE(p.is_midi_input_used(2, 8));

    EXPECT_EQ(p.next_pending_program_change(), 0);
    p.get_multi(1)[1].set_pending_program(12);
    EXPECT_EQ(p.next_pending_program_change(), 4);
    EXPECT_EQ(p.find_pending_program_layer(), &p.get_multi(1)[1]);

    EXPECT_FALSE(p.is_modified());
    p.get_multi(1)[0].set_modified(true);
    EXPECT_TRUE(p.is_modified());
    p.clear_modified();
    EXPECT_FALSE(p.is_modified());
    EXPECT_FALSE(p.any_layer_changed());
    p.set_all_layers_changed(1);
    EXPECT_TRUE(p.any_layer_changed());
    expect_locks_free(p);
}

// A replace id names a layer in whichever set holds it; the selected set matters only for
// a new layer.
TEST(Project, InsertedLayersGoWhereTheReplacedLayerIs) {
    synchronization::async_task_ex jobs;
    jobs.run();
    project p;
    std::atomic<bool> deleted{false};
    std::atomic<std::thread::id> deleted_on{};
    p.append_multi(set_of(1));
    auto second = set_of(1);
    second->append_layer(std::make_unique<test_support::watched_layer>(&deleted, &deleted_on));
    p.append_multi(std::move(second));
    p.set_selected_multi(0);
    ASSERT_EQ(ids_of(p.get_multi(1)), (std::vector<int32_t>{2, 3}));

    auto replacement = std::make_unique<layer_audio>("replacement", 0);
    layer_audio* placed = replacement.get();
    replacement->set_id(p.next_free_layer_id(1));
    p.prepare_layer(3, *replacement);
    EXPECT_TRUE(p.insert_layer(3, std::move(replacement), jobs, nullptr));
    p.update_layer_channel(3, *placed);

    EXPECT_EQ(layers_of(p.get_multi(1))[1], placed);
    EXPECT_EQ(placed->get_layer_set(), &p.get_multi(1)) << "readied by the set that took it";
    EXPECT_TRUE(test_support::eventually([&] { return deleted.load(); }));
    EXPECT_NE(deleted_on.load(), std::this_thread::get_id()) << "the replaced layer goes on the job task";
    EXPECT_EQ(layer_channels(p.get_mixer()), (std::vector<channel_row>{{0, 1, 0, "A layer 01"},
                                                                       {1, 2, 0, "B layer 02"},
                                                                       {1, 4, 0, "B layer 03"}}))
        << "the replaced layer's channel follows the new id and keeps its name";

    auto fresh = std::make_unique<layer_audio>("fresh", 0);
    layer_audio* added = fresh.get();
    fresh->set_id(p.next_free_layer_id(1));
    p.prepare_layer(0, *fresh);
    EXPECT_TRUE(p.insert_layer(0, std::move(fresh), jobs, nullptr));
    p.update_layer_channel(0, *added);
    EXPECT_EQ(layers_of(p.get_multi(0)).back(), added);
    EXPECT_EQ(p.get_mixer().find_layer_channel(0, 5)->get_name(), "A layer 05");
    EXPECT_TRUE(test_support::ids_unique_with_channels(p));

    std::atomic<bool> stray_deleted{false};
    std::atomic<std::thread::id> stray_deleted_on{};
    auto stray = std::make_unique<test_support::watched_layer>(&stray_deleted, &stray_deleted_on);
    p.prepare_layer(99, *stray);
    EXPECT_FALSE(p.insert_layer(99, std::move(stray), jobs, nullptr));
    EXPECT_TRUE(test_support::eventually([&] { return stray_deleted.load(); }));
    EXPECT_NE(stray_deleted_on.load(), std::this_thread::get_id());
    EXPECT_EQ(p.get_layer_count(), 4u);
    EXPECT_EQ(layer_channels(p.get_mixer()).size(), 4u);

    p.set_selected_multi(7);
    auto orphan = std::make_unique<layer_audio>("orphan", 0);
    EXPECT_THROW(p.prepare_layer(0, *orphan), err::runtime_error);
    EXPECT_THROW(p.insert_layer(0, std::move(orphan), jobs, nullptr), err::runtime_error);
    expect_locks_free(p);
    jobs.stop_and_wait();
}

// After loading, layers renumbered from 1, 2 to 2, 3: the channel of old id 2 must not be
// taken twice.
TEST(Project, ChannelIdsFollowRenumberedLayersEvenWhereIdsOverlap) {
    project p;
    std::vector<layer_audio*> layers;
    auto set = set_of(2, &layers);
    layers[0]->set_id(1);
    layers[1]->set_id(2);
    p.link_multi(std::move(set));
    p.build_layer_channels(0);
    layers[0]->set_old_id(1);
    layers[0]->set_id(2);
    layers[1]->set_old_id(2);
    layers[1]->set_id(3);
    p.remap_channel_layer_ids();
    EXPECT_EQ(layer_channels(p.get_mixer()), (std::vector<channel_row>{{0, 2, 0, "A layer 01"},
                                                                       {0, 3, 0, "A layer 02"}}));
}

// The project's own preview voices (the browser's audition without a selected layer) are added
// into the first stereo output after the mixer, into exactly the host's frames, at the preview
// volume; at -120 dB they still run, silent, and a stop ends them after their release.
TEST(Project, PreviewsPlayIntoTheMainOutputAtThePreviewVolume) {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    project p({}, settings, {});
    p.get_mixer().rebuild_outputs();
    EXPECT_NEAR(p.get_preview_volume().get_db(), -6.0f, 1e-4f) << "a new project previews 6 dB down";
    EXPECT_NEAR(*p.get_preview_gain_factor(), 0.5f, 2e-3f);
    testing_support::paged_test_source source(200000, 1, 4096);
    const quendel::filez::sample_url item("/samples/a.wav");
    p.play_preview(source, item.to_string(), 0, 1.0f);
    constexpr int32_t n = 61; // no whole number of groups of four
    std::vector<float> left(n + 3, 9.0f), right(n + 3, 9.0f);
    float* outputs[2] = {left.data(), right.data()};
    const auto peak = [&] {
        p.process(outputs, n);
        float most = 0.0f;
        for (int32_t i = 0; i < n; ++i) most = std::max({most, std::fabs(left[i]), std::fabs(right[i])});
        return most;
    };
    EXPECT_GT(peak(), 0.05f);
    for (int32_t i = n; i < n + 3; ++i) EXPECT_TRUE(left[i] == 9.0f && right[i] == 9.0f) << "past the host's frames";
    p.set_preview_volume_normalized(0.0f);
    EXPECT_EQ(peak(), 0.0f);
    EXPECT_TRUE(p.is_previewing(item)) << "silent, still running";
    p.set_preview_volume_normalized(1.0f);
    EXPECT_GT(peak(), 0.05f);
    p.stop_preview();
    EXPECT_FALSE(p.is_previewing(item));
    for (int i = 0; i < 40; ++i) peak(); // the release of 2048 frames
    EXPECT_EQ(peak(), 0.0f);
    EXPECT_FALSE(p.get_preview().has_voices());
}

// The option to follow MIDI clock reaches the clock at the start of the next block, whether it
// came with a loaded project or the editor flipped it; while it holds, the host's position is
// not taken, and once it is off the host leads again.
TEST(Project, TheClockFollowsMidiClockFromTheBlockAfterTheOptionIsSet) {
    struct row {
        const char* what;
        bool first, second; // the option in the first and the second block
    };
    const row rows[] = {
        {"loaded with the option", true, true},
        {"switched on", false, true},
        {"switched off", true, false},
        {"never set", false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        media_synchronization clock;
        dsp::sampler::multi_host_objects host;
        host.clock = &clock;
        sampler_engine_settings settings;
        settings.stereo_outputs = 1;
        project p({}, settings, host);
        p.get_mixer().rebuild_outputs();
        std::vector<float> out(2 * 64);
        float* outputs[2] = {out.data(), out.data() + 64};
        double at = 0.0;
        for (bool option : {r.first, r.second}) {
            if (option != ((p.get_flags() & project::flag_follow_midi_clock) != 0))
                p.flip_flags(project::flag_follow_midi_clock);
            at += 16.0;
            p.set_host_time(64, {4, 4}, at, 120.0, at);
            EXPECT_EQ(clock.get_mode(), option ? media_synchronization::mode_midi_clock : media_synchronization::mode_host);
            if (option)
                EXPECT_NE(clock.get_block_start_position(), at) << "the host's position is not taken";
            else
                EXPECT_EQ(clock.get_block_start_position(), at) << "the host leads";
            p.process(outputs, 64);
        }
    }
}

TEST(Project, ABlockRendersEveryLayerAndLeavesTheOutputsSilent) {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 1;
    project p({}, settings, {});
    p.get_mixer().rebuild_outputs();
    auto set = std::make_unique<multi>(dsp::sampler::multi_host_objects{});
    auto playing = std::make_unique<test_support::counting_layer>();
    auto disabled = std::make_unique<test_support::counting_layer>();
    auto* played = playing.get();
    auto* idled = disabled.get();
    disabled->set_flags(layer_audio::flag_disabled);
    set->append_layer(std::move(playing));
    set->append_layer(std::move(disabled));
    p.append_multi(std::move(set));
    p.append_multi(set_of(0));

    std::vector<float> host(3 * 64, 1.0f);
    float* outputs[3] = {host.data(), host.data() + 64, host.data() + 128};
    p.process(outputs, 64);
    EXPECT_EQ(played->renders.load(), 1);
    EXPECT_EQ(played->last_frames.load(), 64);
    EXPECT_EQ(idled->idles.load(), 1);
    EXPECT_EQ(idled->renders.load(), 0);
    for (float sample : host) EXPECT_EQ(sample, 0.0f);
    EXPECT_EQ(p.get_largest_block(), 64u);
    EXPECT_EQ(p.get_block_start_gain(), 1.0f);
    EXPECT_EQ(p.get_block_end_gain(), 1.0f);

    p.set_block_size(4096);
    EXPECT_GE(p.get_mixer().get_block_size(), 4096u) << "buffers grow when the size is set";
    std::vector<float> long_host(3 * 4096, 1.0f);
    float* long_outputs[3] = {long_host.data(), long_host.data() + 4096, long_host.data() + 8192};
    p.process(long_outputs, 4096);
    EXPECT_EQ(p.get_largest_block(), 4096u);
    EXPECT_EQ(played->last_frames.load(), 4096);
    EXPECT_GE(played->scratch_frames.load(), 4096u);
    expect_locks_free(p);
}

// The host said one size and asks for more: the block renders in pieces of the size the
// buffers were made for, and nothing is allocated on the audio thread.
TEST(Project, ABlockLongerThanTheSetSizeRendersInPiecesWithoutAllocating) {
    struct row {
        uint64_t size;
        int32_t frames;
        int renders;
        int32_t last_piece;
    };
    // Buffers never shrink: a size below the first one (2048) leaves them at that.
    const row rows[] = {{0, 2048, 1, 2048},    {256, 5000, 3, 904},   {4096, 4096, 1, 4096},
                        {4096, 10000, 3, 1808}, {8192, 10000, 2, 1808}};
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.size) + " / " + std::to_string(r.frames));
        sampler_engine_settings settings;
        settings.stereo_outputs = 1;
        settings.mono_outputs = 1;
        settings.cpu_cores_to_use = 2;
        project p({}, settings, {});
        p.get_mixer().rebuild_outputs();
        auto set = std::make_unique<multi>(dsp::sampler::multi_host_objects{});
        auto layer = std::make_unique<test_support::counting_layer>();
        auto* played = layer.get();
        set->append_layer(std::move(layer));
        p.append_multi(std::move(set));
        if (r.size != 0) p.set_block_size(r.size);

        constexpr int length = 10240;
        std::vector<float> host(3 * length, 1.0f);
        float* outputs[3] = {host.data(), host.data() + length, host.data() + 2 * length};
        std::size_t allocations = 0;
        {
            pitchtime_fixture::allocation_probe probe;
            p.process(outputs, r.frames);
            allocations = probe.count();
        }
        EXPECT_EQ(allocations, 0u);
        EXPECT_EQ(played->renders.load(), r.renders);
        EXPECT_EQ(played->last_frames.load(), r.last_piece);
        for (int channel = 0; channel < 3; ++channel)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ(outputs[channel][i], i < r.frames ? 0.0f : 1.0f) << "channel " << channel << " frame " << i;
        expect_locks_free(p);
    }
}

// A render worker overran its block inside a layer; replacing the layer's set waits until
// the worker has left the layer before deleting it.
TEST(Project, AnEditWaitsForALateWorkerBeforeDeletingItsLayer) {
    sampler_engine_settings settings;
    settings.cpu_cores_to_use = 2;
    project p({}, settings, {});
    ASSERT_EQ(p.get_dispatcher().get_worker_count(), 1u);
    std::atomic<bool> deleted_while_inside{false};
    auto set = std::make_unique<multi>(dsp::sampler::multi_host_objects{});
    auto stuck_owned = std::make_unique<test_support::stuck_layer>(&deleted_while_inside);
    auto& stuck = *stuck_owned;
    auto gate_owned = std::make_unique<test_support::gate_layer>(stuck);
    auto& gate = *gate_owned;
    set->append_layer(std::move(gate_owned));
    set->append_layer(std::move(stuck_owned));
    p.append_multi(std::move(set));
    p.get_dispatcher().set_wait_limit(20);
    p.process(nullptr, 64);
    ASSERT_EQ(p.get_dispatcher().get_late_block_count(), 1u);
    gate.forget();

    EXPECT_TRUE(test_support::waits_for_release(stuck, [&] { p.replace_multi(0, set_of(0)); }));
    EXPECT_FALSE(deleted_while_inside.load());
    expect_locks_free(p);
}

TEST(Project, OutputsSampleRateAndResetsReachEverySetAndLayer) {
    project p;
    auto set = std::make_unique<multi>(dsp::sampler::multi_host_objects{});
    auto resetting = std::make_unique<test_support::resetting_layer>();
    auto* layer = resetting.get();
    set->append_layer(std::move(resetting));
    p.append_multi(std::move(set));
    p.append_multi(set_of(1));

    p.set_outputs(2, 3, false, 500);
    p.set_sample_rate(48000.0f);
    EXPECT_EQ(p.get_mixer().get_stereo_outputs(), 2);
    EXPECT_EQ(p.get_mixer().get_mono_outputs(), 3);
    EXPECT_EQ(p.get_mixer().get_sample_rate(), 48000.0f);
    EXPECT_EQ(p.get_release_queue().get_delay(), 500u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(p.get_multi(i).get_stereo_outputs(), 2);
        EXPECT_EQ(p.get_multi(i).get_mono_outputs(), 3);
        EXPECT_EQ(p.get_multi(i).get_sample_rate(), 48000.0f);
        EXPECT_EQ(p.get_multi(i)[0].get_release_queue(), &p.get_release_queue());
        EXPECT_EQ(p.get_multi(i)[0].get_sample_rate(), 48000.0f);
    }

    p.reset_hard();
    p.reset_all_layers();
    p.reset_all_layers();
    EXPECT_EQ(layer->hard.load(), 1);
    EXPECT_EQ(layer->soft.load(), 2);
    expect_locks_free(p);
}

} // namespace

namespace {

TEST(Project, TheEditorsFullUpdateMarkIsTakenOnce) {
    project p;
    EXPECT_FALSE(p.take_full_update());
    p.mark_full_update();
    EXPECT_TRUE(p.take_full_update());
    EXPECT_FALSE(p.take_full_update());
}

TEST(Project, TheEditPageIsTheProjectsOrWithTheFlagTheSingleSelectedLayers) {
    const struct {
        const char* what;
        bool per_layer;
        int selected;  // how many of the two layers
        int32_t page;
    } rows[] = {
        {"the project's page", false, 1, 3},
        {"the layer's page", true, 1, 6},
        {"per layer without a selected layer", true, 0, 0},
        {"per layer with two selected", true, 2, 0},
        {"project-wide without a selected layer", false, 0, 0},
        {"project-wide with two selected", false, 2, 0},
    };
    for (const auto& r : rows) {
        project p;
        std::vector<layer_audio*> layers;
        p.append_multi(set_of(2, &layers));
        p.set_edit_page(3);
        for (layer_audio* l : layers) l->set_edit_page(6);
        for (int i = 0; i < r.selected; ++i) layers[std::size_t(i)]->set_selected(true);
        if (r.per_layer) p.set_flags(p.get_flags() | project::flag_edit_page_per_layer);
        EXPECT_EQ(p.get_edit_page(), r.page) << r.what;
    }
}

} // namespace

namespace {

// The editor moves the volumes while blocks render: each block takes the last gain asked for
// as one word, and only the block writes the ramps.
TEST(Project, VolumesFromTheEditorReachTheRampsThroughTheBlocksOwnRequest) {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 1;
    project p({}, settings, {});
    p.get_mixer().rebuild_outputs();
    auto set = std::make_unique<multi>(dsp::sampler::multi_host_objects{});
    set->append_layer(std::make_unique<test_support::counting_layer>());
    p.append_multi(std::move(set));
    multi& s = p.get_multi(0);
    EXPECT_TRUE(p.set_volume_normalized(0.5f));
    EXPECT_FALSE(p.set_volume_normalized(0.5f)) << "the same gain asks for nothing";
    EXPECT_TRUE(s.set_volume_normalized(0.5f));
    EXPECT_FALSE(s.set_volume_normalized(0.5f));

    std::vector<float> host(3 * 64);
    float* outputs[3] = {host.data(), host.data() + 64, host.data() + 128};
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> own(3 * 64);
        float* own_outputs[3] = {own.data(), own.data() + 64, own.data() + 128};
        while (!stop.load()) p.process(own_outputs, 64);
    });
    for (int i = 0; i < 2000; ++i) {
        const float v = float(i % 100) / 100.0f;
        p.set_volume_normalized(v);
        s.set_volume_normalized(1.0f - v);
    }
    stop.store(true);
    audio.join();
    p.process(outputs, 64);
    EXPECT_EQ(p.get_volume_ramp().get_target(), p.get_volume_ramp().get_value().get_gain());
    EXPECT_EQ(s.get_volume_ramp().get_target(), s.get_volume_ramp().get_value().get_gain());
    expect_locks_free(p);
}

// The editor starts, stops and asks about previews (and moves their volume) while blocks render
// them: the lists' lock and the volume's one word keep both sides whole.
TEST(Project, PreviewsStartAndStopWhileBlocksRenderThem) {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    project p({}, settings, {});
    p.get_mixer().rebuild_outputs();
    testing_support::paged_test_source source(200000, 2, 4096);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> left(64), right(64);
        float* outputs[2] = {left.data(), right.data()};
        while (!stop.load()) p.process(outputs, 64);
    });
    int heard = 0;
    for (int i = 0; i < 300; ++i) {
        const quendel::filez::sample_url item("/samples/" + std::to_string(i % 3) + ".wav");
        if (p.is_previewing(item)) p.stop_preview();
        else p.play_preview(source, item.to_string(), 0, 1.0f);
        heard += p.is_previewing(item) ? 1 : 0;
        p.set_preview_volume_normalized(float(i % 10) / 10.0f);
        if (i % 50 == 0) p.get_preview().clear();
    }
    stop.store(true);
    audio.join();
    EXPECT_GT(heard, 0);
    p.get_preview().clear();
    expect_locks_free(p);
}

} // namespace
