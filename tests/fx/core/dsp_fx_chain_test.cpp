#include "fx/core/dsp_fx_chain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/test_wait.h"
#include "fx/core/test_modifiers.h"
#include "platform/sys/lock_waits.h"
#include "test_fx_modules.h"

using namespace dsp::sampler;
using fx_test::gain_module;
using fx_test::module_log;

namespace {

constexpr int32_t x_filter = 1;
constexpr int32_t compressor = 4;

struct chain_fixture : ::testing::Test {
    // Declared before the chain: the modules report their destruction into them.
    module_log first, second, third;
    dsp::modifier::line_modifier::record kept, dropped, orphan;
    dsp_fx_chain chain;

    int32_t add(int32_t type, float db = 0.0f, module_log* log = nullptr) {
        return chain.add_module(std::make_unique<gain_module>(type, db, log));
    }
    // What get(module) gives for the module with the id, read under the chain's lock; a
    // missing module fails the test and gives a default value.
    template <class Get>
    auto read(int32_t id, Get get) {
        decltype(get(std::declval<dsp_fx_module&>())) value{};
        EXPECT_TRUE(chain.find_by_id(id, [&](dsp_fx_module& m) { value = get(m); })) << "no module " << id;
        return value;
    }
    void flag(int32_t id, uint32_t flags) {
        EXPECT_TRUE(chain.find_by_id(id, [&](dsp_fx_module& m) { m.set_flags(m.get_flags() | flags); }));
    }
    // "name id" of every module in order.
    std::vector<std::string> listing() {
        std::vector<std::string> out;
        chain.for_each_module([&](dsp_fx_module& m) {
            out.push_back(m.get_display_name() + " #" + std::to_string(m.get_id()));
        });
        return out;
    }
};

using chain_building = chain_fixture;
using chain_order = chain_fixture;
using chain_parameters = chain_fixture;
using chain_processing = chain_fixture;

} // namespace

TEST_F(chain_building, names_and_ids_per_type) {
    EXPECT_EQ(add(x_filter), 1);
    EXPECT_EQ(add(x_filter), 2);
    EXPECT_EQ(add(compressor), 3);
    EXPECT_EQ(listing(), (std::vector<std::string>{"x filter 1 #1", "x filter 2 #2", "compressor 1 #3"}));
    EXPECT_EQ(chain.get_id_counter(), 3);

    // Deleting " 1" and adding another x filter gives " 3": one more than the highest.
    flag(1, fx_selected);
    chain.remove_selected();
    EXPECT_EQ(add(x_filter), 4);
    EXPECT_EQ(listing(), (std::vector<std::string>{"x filter 2 #2", "compressor 1 #3", "x filter 3 #4"}));
}

TEST_F(chain_building, instance_numbers_are_read_from_the_second_character) {
    struct row {
        const char* existing;
        const char* next;
    };
    for (const row& r : {row{" 7", " 8"}, row{"x", " 1"}, row{"", " 1"}, row{" 12abc", " 13"}, row{" -3", " -2"},
                         row{" 99999999999", " 2147483648"}}) {
        dsp_fx_chain c;
        auto m = std::make_unique<gain_module>(x_filter);
        m->set_instance_name(r.existing);
        c.append_module(std::move(m));
        EXPECT_EQ(c.make_instance_name(x_filter), r.next) << '"' << r.existing << '"';
        EXPECT_EQ(c.make_instance_name(compressor), " 1");
    }
}

TEST_F(chain_building, modules_take_the_chains_rate_and_layout) {
    chain.set_sample_rate(48000);
    chain.set_channel_info(audio_channel_info(0));
    add(x_filter, 0, &first);
    EXPECT_EQ(first.last_rate, 48000.0f);
    EXPECT_EQ(read(1, [](dsp_fx_module& m) { return m.get_channel_info().get_channel_count(); }), 1);
    chain.set_sample_rate(96000);
    chain.set_channel_info(audio_channel_info(17));
    EXPECT_EQ(first.last_rate, 96000.0f);
    EXPECT_EQ(read(1, [](dsp_fx_module& m) { return m.get_channel_info().get_layout_id(); }), 17);
    EXPECT_EQ(chain.get_sample_rate(), 96000.0f);
    EXPECT_EQ(chain.get_channel_info().get_channel_count(), 6);
}

TEST_F(chain_building, append_module_keeps_id_and_name) {
    auto m = std::make_unique<gain_module>(compressor);
    m->set_id(42);
    m->set_instance_name(" 9");
    chain.append_module(std::move(m));
    EXPECT_EQ(listing(), (std::vector<std::string>{"compressor 9 #42"}));
    // The next id skips ids in use, so ids stay unique.
    chain.add_module(std::make_unique<gain_module>(compressor));
    EXPECT_TRUE(chain.find_by_display_name("compressor 10", [](dsp_fx_module& m) { EXPECT_EQ(m.get_id(), 1); }));
}

TEST_F(chain_building, append_chain_moves_everything_with_new_ids_and_names) {
    add(x_filter);
    dsp_fx_chain preset;
    preset.set_sample_rate(22050);
    preset.add_module(std::make_unique<gain_module>(x_filter, 0.0f, &first));
    preset.add_module(std::make_unique<gain_module>(compressor));
    chain.set_sample_rate(48000);
    chain.append_chain(preset);
    EXPECT_EQ(preset.size(), 0u);
    EXPECT_EQ(listing(), (std::vector<std::string>{"x filter 1 #1", "x filter 2 #2", "compressor 1 #3"}));
    EXPECT_EQ(first.last_rate, 48000.0f);
    chain.append_chain(chain); // onto itself: nothing
    EXPECT_EQ(chain.size(), 3u);
}

TEST_F(chain_building, clear_and_remove_selected_leave_kept_modules) {
    module_log& gone = first;
    module_log& kept_selected = second;
    add(x_filter, 0, &gone);
    add(x_filter, 0, &kept_selected);
    add(compressor);
    flag(1, fx_selected);
    flag(2, fx_selected | fx_kept);
    chain.remove_selected();
    EXPECT_EQ(gone.destroyed, 1);
    EXPECT_EQ(kept_selected.destroyed, 0);
    EXPECT_EQ(listing(), (std::vector<std::string>{"x filter 2 #2", "compressor 1 #3"}));
    chain.clear();
    EXPECT_EQ(listing(), (std::vector<std::string>{"x filter 2 #2"}));
}

TEST_F(chain_building, destruction_deletes_kept_modules_too) {
    module_log log;
    {
        dsp_fx_chain c;
        c.add_module(std::make_unique<gain_module>(x_filter, 0.0f, &log));
        EXPECT_TRUE(c.find_by_id(1, [](dsp_fx_module& m) { m.set_flag(fx_kept, true); }));
    }
    EXPECT_EQ(log.destroyed, 1);
}

// Another thread removes the module while a lookup works on it: the removal waits for the
// operation, which therefore never meets a destroyed module.
TEST_F(chain_order, a_module_found_stays_until_the_operation_ends) {
    module_log& log = first;
    add(x_filter, 0, &log);
    flag(1, fx_selected);
    std::atomic<bool> removed{false};
    std::thread remover;
    testing_support::lock_waits waits;
    const bool found = chain.find_by_id(1, [&](dsp_fx_module& m) {
        remover = std::thread([&] {
            chain.remove_selected();
            removed = true;
        });
        // Until the removal waits for the lookup, or did not wait and is done.
        ASSERT_TRUE(testing_support::wait_until([&] { return waits.heard() > 0 || removed.load(); }));
        EXPECT_FALSE(removed.load()) << "the removal did not wait for the lookup";
        EXPECT_EQ(log.destroyed, 0);
        EXPECT_EQ(m.get_id(), 1);
    });
    remover.join();
    EXPECT_TRUE(found);
    EXPECT_EQ(log.destroyed, 1) << "removed once the lookup let go";
    EXPECT_TRUE(listing().empty());
}

TEST_F(chain_order, move_before_and_after) {
    add(x_filter);
    add(x_filter);
    add(compressor);
    chain.move_before(3, 1);
    EXPECT_EQ(listing(), (std::vector<std::string>{"compressor 1 #3", "x filter 1 #1", "x filter 2 #2"}));
    chain.move_after(3, 2);
    EXPECT_EQ(listing(), (std::vector<std::string>{"x filter 1 #1", "x filter 2 #2", "compressor 1 #3"}));
    chain.move_after(1, 2);
    EXPECT_EQ(listing(), (std::vector<std::string>{"x filter 2 #2", "x filter 1 #1", "compressor 1 #3"}));
}

TEST_F(chain_order, same_or_missing_ids_change_nothing) {
    add(x_filter);
    add(compressor);
    const auto before = listing();
    chain.move_before(2, 2);
    chain.move_after(1, 1);
    chain.move_before(7, 1);
    chain.move_after(1, 7);
    chain.move_before(1, 2); // already just before
    EXPECT_EQ(listing(), before);
}

// Every change of the list counts once; what leaves it as it is counts nothing. Holders of
// node pointers (the insert list) rely on it.
TEST_F(chain_order, the_structure_count_follows_every_change_of_the_list) {
    dsp_fx_chain other;
    other.add_module(std::make_unique<gain_module>(x_filter, 0.0f, nullptr));
    struct row {
        const char* name;
        std::function<void()> act;
        uint64_t counted;
    };
    const row rows[] = {
        {"add", [&] { add(x_filter); }, 1},
        {"append", [&] { chain.append_module(std::make_unique<gain_module>("", 7, 0, compressor, 0.0f)); }, 1},
        {"append a chain", [&] { chain.append_chain(other); }, 1},
        {"append an empty chain", [&] { chain.append_chain(other); }, 0},
        // 1, 7, 2 (from the other chain)
        {"move", [&] { EXPECT_TRUE(chain.move_before(2, 1)); }, 1},
        {"move into its own place", [&] { EXPECT_TRUE(chain.move_before(2, 1)); }, 0},
        {"move refused", [&] { EXPECT_FALSE(chain.move_before(2, 99)); }, 0},
        {"move onto itself", [&] { EXPECT_FALSE(chain.move_after(2, 2)); }, 0},
        {"remove nothing selected", [&] { chain.remove_selected(); }, 0},
        {"remove selected", [&] { flag(1, fx_selected); chain.remove_selected(); }, 1},
        {"deselect and parameters", [&] { chain.deselect_all(); chain.set_module_parameter(2, 0, 0.5f); }, 0},
        {"clear", [&] { chain.clear(); }, 1},
        {"clear empty", [&] { chain.clear(); }, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const uint64_t before = chain.get_structure_count();
        r.act();
        EXPECT_EQ(chain.get_structure_count() - before, r.counted);
    }
    EXPECT_EQ(other.get_structure_count(), 2u) << "its add, then its modules taken";

    add(x_filter);
    add(compressor);
    std::vector<dsp_fx_chain::module_node*> nodes;
    EXPECT_EQ(chain.collect_nodes(nodes), chain.get_structure_count());
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->get()->get_type_id(), x_filter);
    EXPECT_EQ(nodes[1]->get()->get_type_id(), compressor);
    const dsp_fx_chain::move_outcome moved = chain.move_module(nodes[1]->get()->get_id(), nodes[0]->get()->get_id(), false);
    EXPECT_TRUE(moved.moved);
    EXPECT_EQ(moved.count_after, moved.count_before + 1);
    EXPECT_EQ(moved.count_after, chain.get_structure_count());
}

TEST_F(chain_order, lookup_and_selection) {
    add(x_filter);
    add(compressor);
    int32_t found_id = 0;
    EXPECT_TRUE(chain.find_by_display_name("compressor 1", [&](dsp_fx_module& m) { found_id = m.get_id(); }));
    EXPECT_EQ(found_id, 2);
    int runs = 0;
    auto count = [&](dsp_fx_module&) { ++runs; };
    EXPECT_FALSE(chain.find_by_display_name("compressor 2", count));
    EXPECT_FALSE(chain.find_by_display_name("compressor", count));
    EXPECT_FALSE(chain.find_by_id(3, count));
    EXPECT_EQ(runs, 0) << "nothing runs for a module that is not there";
    EXPECT_FALSE(chain.has_selection());
    flag(2, fx_selected);
    EXPECT_TRUE(chain.has_selection());
    chain.deselect_all();
    EXPECT_FALSE(chain.has_selection());
}

TEST_F(chain_parameters, index_minus_one_is_the_bypass_switch) {
    module_log& log = first;
    add(x_filter, 0, &log);
    EXPECT_EQ(chain.get_module_parameter(1, -1), 0.0f);
    chain.set_module_parameter(1, -1, 0.5f);
    EXPECT_EQ(chain.get_module_parameter(1, -1), 1.0f);
    EXPECT_TRUE(read(1, [](dsp_fx_module& m) { return m.is_bypassed(); }));
    EXPECT_EQ(log.resets, 0);
    chain.find_by_id(1, [](dsp_fx_module& m) { m.clear_changed(); });
    chain.set_module_parameter(1, -1, 0.49f);
    EXPECT_EQ(chain.get_module_parameter(1, -1), 0.0f);
    EXPECT_EQ(log.resets, 1); // leaving bypass cleared the signal state
    EXPECT_TRUE(read(1, [](dsp_fx_module& m) { return m.is_changed(); }));
    EXPECT_TRUE(chain.has_active_module());
}

TEST_F(chain_parameters, by_module_id) {
    add(x_filter);
    chain.set_module_parameter(1, 0, 0.75f);
    EXPECT_FLOAT_EQ(chain.get_module_parameter(1, 0), 0.75f);
    EXPECT_FLOAT_EQ(read(1, [](dsp_fx_module& m) { return static_cast<gain_module&>(m).gain(); }), 4.0f); // +12 dB
    EXPECT_EQ(chain.get_module_parameter(9, 0), -1.0f);
    EXPECT_EQ(chain.get_module_parameter(9, -1), -1.0f);
    chain.set_module_parameter(9, 0, 1.0f); // nothing
    EXPECT_TRUE(chain.has_module_parameter(1, 0));
    EXPECT_TRUE(chain.has_module_parameter(1, -1));
    EXPECT_FALSE(chain.has_module_parameter(1, 1));
    EXPECT_FALSE(chain.has_module_parameter(9, 0));
}

TEST_F(chain_parameters, modulators_by_module_id) {
    using dsp::modifier::line_modifier;
    add(x_filter);
    chain.add_module_modifier(1, 0, std::make_unique<line_modifier>(2, 0.5f, 0.0f, &kept));
    chain.add_module_modifier(1, 3, std::make_unique<line_modifier>(2, 0.5f, 0.0f, &dropped));
    chain.add_module_modifier(5, 0, std::make_unique<line_modifier>(2, 0.5f, 0.0f, &orphan));
    EXPECT_EQ(read(1, [](dsp_fx_module& m) { return static_cast<gain_module&>(m).modifier_count(); }), 1u);
    EXPECT_EQ(dropped.destroyed, 1);
    EXPECT_EQ(orphan.destroyed, 1);
    chain.clear_all_modifiers();
    EXPECT_EQ(kept.destroyed, 1);
}

TEST_F(chain_processing, modules_run_in_order_in_place_and_bypassed_ones_leave_audio_alone) {
    module_log& middle = second;
    module_log& last = third;
    add(x_filter, 6.0f, &first);    // x2
    add(compressor, 12.0f, &middle); // x4, bypassed below
    add(x_filter, -6.0f, &last);    // x0.5
    chain.set_module_parameter(2, -1, 1.0f);
    render_buffers ctx(64);
    std::vector<float> left(37, 1.0f), right(37, -0.5f);
    float* channels[2] = {left.data(), right.data()};
    chain.process(channels, 37, ctx);
    EXPECT_EQ(left[36], 1.0f);
    EXPECT_EQ(right[0], -0.5f);
    EXPECT_EQ(first.processed, 1);
    EXPECT_EQ(middle.processed, 0);
    EXPECT_EQ(middle.bypassed, 1);
    EXPECT_EQ(last.processed, 1);
    EXPECT_TRUE(chain.has_active_module());

    chain.process_bypassed_all(37, ctx);
    EXPECT_EQ(first.bypassed, 1);
    EXPECT_EQ(middle.bypassed, 2);
    chain.reset_all();
    EXPECT_EQ(last.resets, 1);
}

TEST_F(chain_processing, a_chain_of_bypassed_modules_is_not_active) {
    EXPECT_FALSE(chain.has_active_module());
    add(x_filter);
    chain.set_module_parameter(1, -1, 1.0f);
    EXPECT_FALSE(chain.has_active_module());
}

// The audio thread processes while the editor rebuilds, reorders and automates the chain.
// Bounded; meant for the ThreadSanitizer build as much as for this one.
TEST_F(chain_processing, editing_while_the_audio_thread_processes) {
    add(x_filter);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        render_buffers ctx(32);
        std::vector<float> l(32, 1.0f), r(32, 1.0f);
        float* channels[2] = {l.data(), r.data()};
        // A block, then a pause for the editor's lock, as between a host's periods.
        while (!stop.load()) {
            chain.process(channels, 32, ctx);
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 300; ++round) {
        const int32_t id = add(round % 2 ? x_filter : compressor);
        chain.set_module_parameter(id, 0, 0.5f);
        chain.set_module_parameter(id, -1, float(round % 2));
        chain.move_before(id, 1);
        (void)chain.get_module_parameter(id, 0);
        if (round % 3 == 0) {
            flag(id, fx_selected);
            chain.remove_selected();
        }
        if (round % 10 == 5) {
            // Save and load back: the loaded modules are built while the audio thread runs.
            std::vector<uint8_t> stored(chain.get_chunk_size());
            ASSERT_TRUE(chain.save_chunk(stored.data(), uint32_t(stored.size())));
            const std::vector<uint8_t> payload(stored.begin() + 8, stored.end());
            auto* data = new memory::heap_data(payload.size(), payload.size());
            std::memcpy(data->get_mutable_data(), payload.data(), payload.size());
            chain.load_chunk(chunks::chunk(chunks::load_tag(stored.data()), data), fx_load_context{});
        }
        if (round % 50 == 49) chain.clear();
    }
    stop = true;
    audio.join();
    SUCCEED();
}
