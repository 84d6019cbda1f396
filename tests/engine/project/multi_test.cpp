#include "engine/project/multi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/memory/intrusive_ptr.h"
#include "base/sync/async_task.h"
#include "base/test_temp_folder.h"
#include "base/test_wait.h"
#include "engine/fake_layers.h"
#include "engine/layer/layer_destructor_job.h"
#include "engine/layer/layer_dispatcher.h"
#include "engine/project/layer_update_source.h"
#include "engine/project/project.h"
#include "engine/script/lua_performance.h"
#include "modulation/midi_message.h"

namespace {

using dsp::sampler::layer_audio;
using dsp::sampler::layer_dispatcher;
using dsp::sampler::multi;
using test_support::counting_layer;

// Stand-ins for objects the set only passes on.
auto* const fake_mixer = reinterpret_cast<dsp::mixer::mixer*>(0x1000);
auto* const fake_queue = reinterpret_cast<dsp::sampler::deferred_release_queue*>(0x2000);

std::unique_ptr<multi> new_set() { return std::make_unique<multi>(dsp::sampler::multi_host_objects{}); }

// Appends count plain layers and returns them in list order.
std::vector<layer_audio*> fill(multi& set, std::size_t count) {
    std::vector<layer_audio*> added;
    for (std::size_t i = 0; i < count; ++i) {
        auto layer = std::make_unique<layer_audio>("layer", 0);
        added.push_back(layer.get());
        set.append_layer(std::move(layer));
    }
    return added;
}

std::vector<layer_audio*> in_order(multi& set) {
    std::vector<layer_audio*> out;
    for (int i = 0; i < set.size(); ++i) out.push_back(&set[static_cast<std::size_t>(i)]);
    return out;
}

void expect_locks_free(multi& set) {
    EXPECT_FALSE(set.get_process_lock().is_locked());
    EXPECT_EQ(set.get_list_section().is_busy(), 0);
    EXPECT_EQ(set.get_edit_section().is_busy(), 0);
}

TEST(LayerSet, NewAndLoadedSetsStartAsTold) {
    auto fresh = new_set();
    EXPECT_EQ(fresh->get_name(), "new layer set");
    EXPECT_EQ(fresh->get_text(), "");
    EXPECT_EQ(fresh->get_index(), 0);
    EXPECT_EQ(fresh->get_volume(), 0.0f);
    EXPECT_EQ(fresh->get_transpose(), 0.0f);
    EXPECT_EQ(fresh->get_reference_pitch(), 440.0f);
    EXPECT_EQ(fresh->get_tuning_factor(), 1.0f);
    EXPECT_EQ(fresh->get_flags(), 0u);
    EXPECT_EQ(fresh->get_sample_rate(), 44100.0f);
    EXPECT_FALSE(fresh->is_modified());
    EXPECT_EQ(fresh->size(), 0);

    struct loaded_case {
        float reference_pitch;
        float expected_pitch;
    };
    for (const loaded_case& c : {loaded_case{300, 380}, loaded_case{432, 432}, loaded_case{600, 500}}) {
        multi loaded("strings", "warm", 7, -6.0f, 12.0f, c.reference_pitch, 3, {});
        EXPECT_EQ(loaded.get_name(), "strings");
        EXPECT_EQ(loaded.get_text(), "warm");
        EXPECT_EQ(loaded.get_value(), 7);
        EXPECT_EQ(loaded.get_index(), 3);
        EXPECT_EQ(loaded.get_volume(), -6.0f);
        EXPECT_EQ(loaded.get_transpose(), 12.0f);
        EXPECT_EQ(loaded.get_reference_pitch(), c.expected_pitch);
    }
}

TEST(LayerSet, IndexingPastTheEndThrowsAndChangesNothing) {
    auto set = new_set();
    const auto layers = fill(*set, 2);
    EXPECT_EQ(&(*set)[1], layers[1]);
    try {
        (*set)[2];
        FAIL();
    } catch (const err::runtime_error& e) {
        EXPECT_STREQ(e.what(), "layer_set::[] tried to get a non existent layer!");
    }
    EXPECT_EQ(set->size(), 2);
}

TEST(LayerSet, PushesOneItemPerLayerIdleForDisabledOnes) {
    using test_support::ordered_layer;
    ordered_layer::record log[8];
    std::size_t count = 0;
    multi set("set", "", 0, -6.0f, 0.0f, 440.0f, 0, {});
    std::vector<ordered_layer*> layers;
    for (int i = 0; i < 3; ++i) {
        auto layer = std::make_unique<ordered_layer>(log, &count);
        layers.push_back(layer.get());
        set.append_layer(std::move(layer));
    }
    layers[1]->set_flags(layer_audio::flag_disabled);

    layer_dispatcher dispatcher(1); // one thread renders in ring order
    set.push_work(256, dispatcher);
    EXPECT_EQ(dispatcher.get_pending_count(), 3u);
    dispatcher.run();
    ASSERT_EQ(count, 3u);
    const int32_t kinds[] = {1, 2, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(log[i].layer, layers[i]);
        EXPECT_EQ(log[i].kind, kinds[i]);
        EXPECT_EQ(log[i].frames, 256);
    }
    EXPECT_FLOAT_EQ(set.get_block_start_gain(), 0.5f) << "-6 dB halves";
    EXPECT_FLOAT_EQ(set.get_block_end_gain(), 0.5f);

    auto empty = new_set();
    empty->push_work(256, dispatcher);
    EXPECT_EQ(dispatcher.get_pending_count(), 0u) << "an empty set pushes nothing";
}

TEST(LayerSet, AFullRingRefusesThePushButTheNextBlockStartsClean) {
    // Sets outside a project are limited only each on its own; together they can overfill.
    auto big = new_set();
    fill(*big, layer_dispatcher::ring_capacity);
    auto small = new_set();
    auto extra = std::make_unique<counting_layer>();
    counting_layer* extra_layer = extra.get();
    small->append_layer(std::move(extra));

    layer_dispatcher dispatcher(2);
    dispatcher.begin_block();
    big->push_work(64, dispatcher);
    EXPECT_THROW(small->push_work(64, dispatcher), Container::error::fifo_stack_overflow);
    expect_locks_free(*small);
    EXPECT_EQ(dispatcher.get_pending_count(), layer_dispatcher::ring_capacity);

    dispatcher.begin_block();
    small->push_work(64, dispatcher);
    dispatcher.run();
    EXPECT_EQ(extra_layer->renders, 1);
    EXPECT_EQ(dispatcher.get_pending_count(), 0u);
}

TEST(LayerSet, RefusesMoreLayersThanOneBlockCarries) {
    auto full = new_set();
    fill(*full, layer_dispatcher::ring_capacity);
    auto refused = std::make_unique<layer_audio>("refused", 0);
    try {
        full->append_layer(std::move(refused));
        FAIL();
    } catch (const err::overflow_error& e) {
        EXPECT_STREQ(e.what(), "layer_set::append_layer() too many layers! a project plays at most 4096 layers");
    }
    EXPECT_NE(refused, nullptr) << "the refused layer stays with the caller";
    EXPECT_EQ(full->size(), 4096);
    expect_locks_free(*full);
}

TEST(LayerSet, TheLimitCountsEveryLayerOfTheProject) {
    project owner;
    auto first = new_set();
    fill(*first, 4000);
    auto second = new_set();
    fill(*second, 96);
    multi& a = *first;
    multi& b = *second;
    owner.link_multi(std::move(first));
    owner.link_multi(std::move(second));
    EXPECT_EQ(owner.get_layer_count(), 4096u);

    auto layer = std::make_unique<layer_audio>("one too many", 0);
    EXPECT_THROW(a.append_layer(std::move(layer)), err::overflow_error);
    EXPECT_THROW(b.append_layer(std::move(layer)), err::overflow_error);

    auto outsider = new_set();
    fill(*outsider, 2);
    EXPECT_THROW(outsider->merge_into(a), err::overflow_error);
    EXPECT_EQ(outsider->size(), 2) << "refused as a whole: nothing moved";
    EXPECT_EQ(a.size(), 4000);

    // Moving layers between sets of the project changes no total.
    b.merge_into(a);
    EXPECT_EQ(a.size(), 4096);
    EXPECT_EQ(b.size(), 0);

    auto stray = new_set();
    fill(*stray, 1);
    EXPECT_THROW(owner.link_multi(std::move(stray)), err::overflow_error);
    EXPECT_NE(stray, nullptr);

    dsp::sampler::layer_list replacement;
    replacement.push_back(std::make_unique<layer_audio>("replacement", 0));
    memory::intrusive_ptr<dsp::sampler::layer_destructor_job> replaced(new dsp::sampler::layer_destructor_job(nullptr));
    EXPECT_THROW(a.insert_layer(99999, replacement, *replaced), err::overflow_error);
    EXPECT_FALSE(replacement.empty()) << "refused: the layer stays the caller's";
    a[0].set_id(5); // filled before it joined the project, so no ids yet
    a.insert_layer(5, replacement, *replaced);
    EXPECT_TRUE(replacement.empty()) << "a replacement keeps the count";
    EXPECT_EQ(replaced->size(), 1u);
    EXPECT_EQ(a.size(), 4096);
    expect_locks_free(a);
}

TEST(LayerSet, SelectionQueries) {
    auto set = new_set();
    const auto layers = fill(*set, 4);
    for (auto* layer : layers) layer->clear_flags(layer_audio::flag_selected);

    struct selection_case {
        std::vector<int> selected;
        uint32_t count;
        int single; // index of the layer get_selected_layer returns, -1 for null
        int first;
    };
    const selection_case cases[] = {
        {{}, 0, -1, -1},
        {{2}, 1, 2, 2},
        {{1, 3}, 2, -1, 1},
        {{0, 1, 2, 3}, 4, -1, 0},
    };
    for (const selection_case& c : cases) {
        set->deselect_all_layers();
        for (int i : c.selected) layers[static_cast<std::size_t>(i)]->set_selected(true);
        EXPECT_EQ(set->count_selected_layers(), c.count);
        EXPECT_EQ(set->get_selected_layer(), c.single < 0 ? nullptr : layers[static_cast<std::size_t>(c.single)]);
        EXPECT_EQ(set->index_of_selected_layer(), c.first);
    }
    set->deselect_all_layers();
    set->select_first_layer();
    EXPECT_EQ(set->get_selected_layer(), layers[0]);
    expect_locks_free(*set);
}

TEST(LayerSet, ProjectIdsFindAndMaxId) {
    project owner;
    owner.link_multi(new_set());
    owner.link_multi(new_set());
    multi& a = owner.get_multi(0);
    multi& b = owner.get_multi(1);
    const auto in_a = fill(a, 2);
    const auto in_b = fill(b, 2);
    EXPECT_EQ(in_a[0]->get_id(), 1);
    EXPECT_EQ(in_a[1]->get_id(), 2);
    EXPECT_EQ(in_b[0]->get_id(), 3) << "ids are unique over the project";
    EXPECT_EQ(in_b[1]->get_id(), 4);
    EXPECT_EQ(a.max_layer_id(), 2);
    EXPECT_EQ(b.max_layer_id(), 4);
    EXPECT_EQ(b.find_layer(3), in_b[0]);
    EXPECT_EQ(b.find_layer(1), nullptr);
    EXPECT_EQ(new_set()->max_layer_id(), 0);
}

TEST(LayerSet, SettingsFanOutToEveryLayerAndToLayersTakenInLater) {
    project owner;
    owner.link_multi(new_set());
    multi& set = owner.get_multi(0);
    const auto before = fill(set, 2);

    set.set_mixer(fake_mixer);
    set.set_outputs(fake_queue, 3, 2);
    set.set_sample_rate(48000.0f);
    const auto after = fill(set, 1);

    for (layer_audio* layer : {before[0], before[1], after[0]}) {
        EXPECT_EQ(layer->get_layer_set(), &set);
        EXPECT_EQ(layer->get_project(), &owner);
        EXPECT_EQ(layer->get_mixer(), fake_mixer);
        EXPECT_EQ(layer->get_release_queue(), fake_queue);
        EXPECT_EQ(layer->get_stereo_outputs(), 3);
        EXPECT_EQ(layer->get_mono_outputs(), 2);
        EXPECT_EQ(layer->get_sample_rate(), 48000.0f);
        EXPECT_EQ(layer->get_render_sample_rate(), 48000.0f);
    }
    set.set_project(nullptr);
    for (layer_audio* layer : in_order(set)) EXPECT_EQ(layer->get_project(), nullptr);
}

TEST(LayerSet, ModifiedChangedMidiInputAndPendingProgramAskEveryLayer) {
    auto set = new_set();
    const auto layers = fill(*set, 3);
    for (auto* layer : layers) layer->set_midi_input(0, 1);

    EXPECT_FALSE(set->is_modified()) << "appending does not mark the set";
    layers[2]->set_modified(true);
    EXPECT_TRUE(set->is_modified());
    set->clear_modified();
    EXPECT_FALSE(set->is_modified());
    EXPECT_FALSE(layers[2]->is_modified());

    EXPECT_FALSE(set->any_layer_changed());
    set->set_all_layers_changed(1);
    for (auto* layer : layers) EXPECT_EQ(layer->get_display_changed(), 1);
    EXPECT_TRUE(set->any_layer_changed());

    layers[1]->set_midi_input(2, 5);
    EXPECT_TRUE(set->is_midi_input_used(2, 5));
    EXPECT_TRUE(set->is_midi_input_used(0, 1));
    EXPECT_FALSE(set->is_midi_input_used(2, 1));

    EXPECT_EQ(set->find_pending_program_change(), 0);
    layers[1]->set_id(21);
    layers[2]->set_id(22);
    layers[2]->set_pending_program(5);
    layers[1]->set_pending_program(3);
    EXPECT_EQ(set->find_pending_program_change(), 21) << "the first in list order";
    expect_locks_free(*set);
}

TEST(LayerSet, MergeMovesEveryLayerKeepingOnlyTheMovedSelections) {
    project owner;
    owner.link_multi(new_set());
    multi& target = owner.get_multi(0);
    const auto kept = fill(target, 3);
    kept[1]->set_selected(true);

    multi source("loaded", "", 0, 0.0f, 0.0f, 440.0f, 0, {});
    const auto moved = fill(source, 2);
    moved[0]->set_id(40);
    moved[1]->set_id(41);
    for (auto* layer : moved) layer->set_selected(true);

    source.merge_into(target);
    EXPECT_EQ(source.size(), 0);
    EXPECT_EQ(source.get_layer_count(), 0u);
    EXPECT_EQ(target.size(), 5);
    EXPECT_EQ(target.get_layer_count(), 5u);
    EXPECT_EQ(in_order(target), (std::vector<layer_audio*>{kept[0], kept[1], kept[2], moved[0], moved[1]}));
    EXPECT_EQ(target.count_selected_layers(), 2u);
    EXPECT_FALSE(kept[1]->is_selected());
    EXPECT_EQ(moved[0]->get_id(), 40) << "adopted layers keep their ids";
    EXPECT_EQ(moved[1]->get_layer_set(), &target);
    EXPECT_EQ(moved[1]->get_project(), &owner);
    EXPECT_TRUE(target.is_set_modified());
    expect_locks_free(source);
    expect_locks_free(target);
}

// The set only relinks: the replaced layer goes to the caller's job, whole, for it to retire
// once its locks are let go.
TEST(LayerSet, InsertReplacesInPlaceAndHandsTheOldLayerToTheCallersJob) {
    project owner;
    owner.link_multi(new_set());
    multi& set = owner.get_multi(0);
    std::atomic<bool> deleted{false};
    std::atomic<std::thread::id> deleted_on{};
    set.append_layer(std::make_unique<layer_audio>("first", 0));
    set.append_layer(std::make_unique<test_support::watched_layer>(&deleted, &deleted_on));
    set.append_layer(std::make_unique<layer_audio>("third", 0));
    const int32_t second_id = set[1].get_id();

    memory::intrusive_ptr<dsp::sampler::layer_destructor_job> replaced(new dsp::sampler::layer_destructor_job(nullptr));
    dsp::sampler::layer_list appended;
    layer_audio* appended_layer = &*appended.push_back(std::make_unique<layer_audio>("appended", 0));
    set.insert_layer(999, appended, *replaced);
    EXPECT_EQ(set.size(), 4);
    EXPECT_EQ(&set[3], appended_layer) << "an id not in the set appends";
    EXPECT_EQ(replaced->size(), 0u);

    dsp::sampler::layer_list replacement;
    layer_audio* replacement_layer = &*replacement.push_back(std::make_unique<layer_audio>("replacement", 0));
    set.insert_layer(second_id, replacement, *replaced);
    EXPECT_EQ(set.size(), 4);
    EXPECT_EQ(&set[1], replacement_layer);
    EXPECT_EQ(set[0].get_name(), "first");
    EXPECT_EQ(set[2].get_name(), "third");
    EXPECT_TRUE(set.is_set_modified());
    EXPECT_EQ(replaced->size(), 1u);
    EXPECT_FALSE(deleted) << "deleted by the set";
    replaced.reset();
    EXPECT_TRUE(deleted) << "the job lets go of it";
    expect_locks_free(set);
}

TEST(LayerSet, PrepareTakesTheReplacedLayersNumberAndKeepFlags) {
    project owner;
    owner.link_multi(new_set());
    multi& set = owner.get_multi(0);
    const auto layers = fill(set, 2);
    layers[1]->set_layer_number(7);
    layers[1]->set_second_flags(layer_audio::keep_settings_on_replace);
    set.set_sample_rate(96000.0f);

    layer_audio replacing("replacing", 0);
    replacing.set_modified(true);
    replacing.set_second_flags(layer_audio::keep_quick_edit_on_replace | 0x20);
    set.prepare_layer(layers[1]->get_id(), replacing);
    EXPECT_EQ(replacing.get_layer_number(), 7);
    EXPECT_EQ(replacing.get_second_flags(), layer_audio::keep_settings_on_replace | 0x20);
    EXPECT_EQ(replacing.get_layer_set(), &set);
    EXPECT_EQ(replacing.get_sample_rate(), 96000.0f);
    EXPECT_FALSE(replacing.is_modified());

    // A new layer takes the project's next number: one above the highest id first, then up by one.
    layer_audio added("added", 0);
    set.prepare_layer(0, added);
    EXPECT_EQ(added.get_layer_number(), 3);
    layer_audio next("next", 0);
    set.prepare_layer(12345, next);
    EXPECT_EQ(next.get_layer_number(), 4);
    EXPECT_EQ(set.size(), 2) << "preparing links nothing";
}

// The editor walks the layer list under the list section (its counts, the state it writes for
// the host); host MIDI reaches the layers under the set's MIDI lock, which every change of the
// list takes too, and never waits for such a walk. The walk here lasts until the message came
// (or the hang limit passed: a message that waits for the walk never comes).
TEST(LayerSet, HostMidiReachesTheLayersWhileTheEditorWalksTheList) {
    auto set = new_set();
    const auto layers = fill(*set, 2);
    std::atomic<bool> walking{false};
    std::atomic<bool> delivered{false};
    bool waited_out = false;
    std::thread editor([&] {
        set->for_each_layer([&](layer_audio&) {
            walking = true;
            waited_out = waited_out || !testing_support::wait_until([&] { return delivered.load(); });
        });
    });
    while (!walking) std::this_thread::yield();
    set->receive_midi(0, midi::midi_message(0xE0, 0, 96, 0, 0));
    delivered = true;
    editor.join();
    EXPECT_FALSE(waited_out) << "the message waited for the walk";
    for (layer_audio* layer : layers) {
        layer->idle_block(64);
        EXPECT_GT(layer->get_last_pitch_bend(), 0.0f) << "the bend reached every layer";
    }
}

TEST(LayerSet, DeleteSelectedAndMoveLayers) {
    auto set = new_set();
    const auto layers = fill(*set, 5);
    auto node = [&](std::size_t i) { return set->node_of(*layers[i]); };
    using order = std::vector<layer_audio*>;

    set->move_layer_before(node(0), node(3));
    EXPECT_EQ(in_order(*set), (order{layers[3], layers[0], layers[1], layers[2], layers[4]}));
    set->move_layer_after(node(4), node(3));
    EXPECT_EQ(in_order(*set), (order{layers[0], layers[1], layers[2], layers[4], layers[3]}));
    set->move_layer_after(node(1), node(1));
    set->move_layer_before(node(2), node(2));
    set->move_layer_before(node(2), node(1));
    EXPECT_EQ(in_order(*set), (order{layers[0], layers[1], layers[2], layers[4], layers[3]})) << "moves onto their own place";

    layers[1]->set_selected(true);
    layers[3]->set_selected(true);
    set->delete_selected_layers();
    EXPECT_EQ(in_order(*set), (order{layers[0], layers[2], layers[4]}));
    EXPECT_EQ(set->get_layer_count(), 3u);
    EXPECT_EQ(set->node_of(*layers[0])->get(), layers[0]);
    layer_audio stranger("stranger", 0);
    EXPECT_EQ(set->node_of(stranger), nullptr);
    expect_locks_free(*set);
}

// ---- scripts of layers taken in ---------------------------------------------------------------

// The content of a test: update scripts for the product "strings" in a folder of their own,
// each appending its version to custom control 0's name, and scripts folders for newer
// performance scripts.
class layer_scripts_test : public ::testing::Test, public dsp::sampler::layer_update_source {
protected:
    layer_scripts_test()
        : access_(files::filepath(), files::filepath(tmp_.folder("home")), files::filepath(), files::filepath(),
                  files::filepath(), files::filepath(), nullptr) {
        host_.layer_updates = this;
        for (const char* version : {"1.0", "1.1"}) {
            const std::string file = std::string("u") + version + ".lua";
            tmp_.file("home/" + file,
                      std::string("local c = layer.custom_control_config(0) c.name = c.name .. '|") + version + "'");
            updates_.push_back({dsp::sampler::parse_version(version), "com.files.home/" + file, false});
        }
    }

    std::vector<dsp::sampler::layer_update_entry> get_layer_updates(const std::string& product_tag) const override {
        asked_.push_back(product_tag);
        return product_tag == "strings" ? updates_ : std::vector<dsp::sampler::layer_update_entry>{};
    }
    const files::file_access* get_update_files() const override { return &access_; }

    std::unique_ptr<layer_audio> product_layer(const std::string& tag, const std::string& version = {}) {
        auto layer = std::make_unique<layer_audio>("from a library", 0);
        layer->set_product_tag(tag);
        layer->set_update_version(version);
        return layer;
    }
    static std::string updates_run(const layer_audio& layer) {
        const std::string& name = layer.get_custom_control(0).name;
        return name.substr(std::min(name.find('|'), name.size()));
    }

    // A performance script that counts how often it was started, keeping the count in its state.
    static constexpr const char* counting_script =
        "function init() performance:restore_dsp_state() dsp_state.starts = (dsp_state.starts or 0) + 1 end";
    void give_script(layer_audio& layer, const char* text = counting_script) {
        layer.set_script(std::make_unique<dsp::sampler::lua_performance>(
            &layer, 123, "kalvR", dsp::sampler::script_folders{&access_, nullptr}, text,
            dsp::sampler::script_identity{"counting", "test.counting", "1.0"}));
    }

    testing_support::temp_folder tmp_;
    files::file_access access_;
    dsp::sampler::multi_host_objects host_;
    std::vector<dsp::sampler::layer_update_entry> updates_;
    mutable std::vector<std::string> asked_;
};

// Appending runs the updates the layer has not had, in order, and records the version reached;
// a layer of a product the content does not know, or of no product, stays as it was.
TEST_F(layer_scripts_test, AppendingALayerRunsItsProductsUpdates) {
    multi set(host_);
    auto strings = product_layer("strings", "1.0");
    layer_audio& updated = *strings;
    set.append_layer(std::move(strings));
    EXPECT_EQ(updates_run(updated), "|1.1");
    EXPECT_EQ(updated.get_update_version(), "1.1.0.0");

    auto unknown = product_layer("brass");
    layer_audio& kept = *unknown;
    set.append_layer(std::move(unknown));
    EXPECT_EQ(updates_run(kept), "");
    EXPECT_EQ(kept.get_update_version(), "");
    set.append_layer(std::make_unique<layer_audio>("plain", 0));
    EXPECT_EQ(asked_, (std::vector<std::string>{"strings", "brass"})) << "a layer of no product asks nothing";
    EXPECT_EQ(set.size(), 3);
}

// Readying a layer for a project, as a new layer or in place of another, runs its updates
// before it joins the set.
TEST_F(layer_scripts_test, ALayerReadiedToReplaceOrJoinRunsItsUpdates) {
    project owner(project::values{}, sampler_engine_settings{}, host_);
    owner.link_multi(std::make_unique<multi>(host_));
    multi& set = owner.get_multi(0);
    set.append_layer(std::make_unique<layer_audio>("old", 0));
    const int32_t old_id = set[0].get_id();

    auto replacing = product_layer("strings");
    set.prepare_layer(old_id, *replacing);
    EXPECT_EQ(updates_run(*replacing), "|1.0|1.1");
    EXPECT_EQ(replacing->get_update_version(), "1.1.0.0");
    EXPECT_FALSE(replacing->is_modified());
    auto added = product_layer("strings", "1.1");
    set.prepare_layer(0, *added);
    EXPECT_EQ(updates_run(*added), "") << "nothing newer than its version";
    EXPECT_EQ(set.size(), 1) << "readying links nothing";
}

// Every layer a set takes in starts its performance script again, with the state the script
// kept, and a newer version of the script in the script folders takes its place then.
TEST_F(layer_scripts_test, ALayerTakenInLoadsItsPerformanceScriptAgain) {
    multi set(host_);
    auto layer = std::make_unique<layer_audio>("scripted", 0);
    give_script(*layer);
    layer_audio& scripted = *layer;
    ASSERT_EQ(scripted.get_script()->get_text("dsp_state/starts"), "1");
    set.append_layer(std::move(layer));
    ASSERT_NE(scripted.get_script(), nullptr);
    EXPECT_EQ(scripted.get_script()->get_text("dsp_state/starts"), "2");
    EXPECT_EQ(scripted.get_script()->get_identifier(), 123);
    EXPECT_EQ(scripted.get_script()->get_name(), "kalvR");

    project owner(project::values{}, sampler_engine_settings{}, host_);
    owner.link_multi(std::make_unique<multi>(host_));
    layer_audio readied("readied", 0);
    give_script(readied);
    EXPECT_EQ(readied.get_script()->get_text("which"), "");
    // A library installed meanwhile brings a newer version.
    tmp_.file("home/scripts/newer.lua", std::string(counting_script) + " which = 'newer'");
    tmp_.file("home/scripts/config.xml",
              R"(<scripts><script guid="test.counting" version="1.1" file_ref="newer.lua" name="counting"/></scripts>)");
    owner.get_multi(0).prepare_layer(0, readied);
    EXPECT_EQ(readied.get_script()->get_text("which"), "newer");
    EXPECT_EQ(readied.get_script()->get_engine().get_identity().version, "1.1");
    EXPECT_EQ(readied.get_script()->get_text("dsp_state/starts"), "2");

    // A layer without a script gets none.
    auto plain = std::make_unique<layer_audio>("plain", 0);
    layer_audio& without = *plain;
    set.append_layer(std::move(plain));
    EXPECT_EQ(without.get_script(), nullptr);
}

} // namespace
