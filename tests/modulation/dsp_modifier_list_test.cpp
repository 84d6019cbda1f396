#include "modulation/dsp_modifier_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "modulation/media_synchronization.h"
#include "modulation/modulation_copy.h"
#include "modulation/test_modules.h"

using namespace dsp::sampler;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;
using fx_test::word_at;
using module_test::test_module;

namespace {

std::unique_ptr<dsp_modifier> assignment(int32_t id, int32_t source, int32_t destination, uint32_t flags = 0,
                                         int32_t module_id = 0, int32_t controller = 0) {
    return std::make_unique<dsp_modifier>(id, source, module_id, controller, destination, 0.0f, 0.0f, 100.0f, -30.0f,
                                          0, flags, 127, 0);
}

bytes written(const dsp_modifier_list& list, bool selected_only = false) {
    bytes out(selected_only ? list.chunk_size_selected() : list.chunk_size());
    const bool ok = selected_only ? list.write_selected_chunk(out.data(), uint32_t(out.size()))
                                  : list.write_chunk(out.data(), uint32_t(out.size()));
    if (!ok) out.clear();
    return out;
}

std::vector<int32_t> ids(const dsp_modifier_list& list) {
    std::vector<int32_t> out;
    for (const dsp_modifier& m : list) out.push_back(m.get_id());
    return out;
}

} // namespace

TEST(dpms_chunk, exact_header_bytes_and_round_trip) {
    dsp_modifier_list list;
    list.set_name("pads");
    list.add(assignment(1, source_velocity, destination_volume));
    list.add(assignment(2, source_mod_wheel, destination_pitch, modifier_selected));
    const uint32_t entry = list.begin()->get_chunk_size();
    EXPECT_EQ(entry, 632u);
    EXPECT_EQ(list.chunk_size(), 32u + 2 * 632u + 16u + 4u);

    const bytes b = written(list);
    ASSERT_EQ(b.size(), list.chunk_size());
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "dpms");
    EXPECT_EQ(word_at(b, 4), uint32_t(b.size() - 8));
    EXPECT_EQ(word_at(b, 8), 1000u);
    EXPECT_EQ(word_at(b, 12), 2u);
    EXPECT_EQ(bytes(b.begin() + 16, b.begin() + 32), bytes(16, 0));
    EXPECT_EQ(std::string(b.begin() + 32, b.begin() + 36), "dpmd");
    EXPECT_EQ(std::string(b.begin() + 32 + 632, b.begin() + 36 + 632), "dpmd");
    EXPECT_EQ(std::string(b.end() - 20, b.end() - 16), "strn");
    EXPECT_EQ(std::string(b.end() - 4, b.end()), "pads");

    const dsp_modifier_list back(chunk_of(b));
    EXPECT_EQ(back.get_name(), "pads");
    EXPECT_EQ(ids(back), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(written(back), b);

    // Only the selected one.
    const bytes selected = written(list, true);
    EXPECT_EQ(selected.size(), 32u + 632u + 20u);
    EXPECT_EQ(word_at(selected, 12), 1u);
    EXPECT_EQ(ids(dsp_modifier_list(chunk_of(selected))), (std::vector<int32_t>{2}));

    bytes small(b.size() - 1, 0x77);
    EXPECT_FALSE(list.write_chunk(small.data(), uint32_t(small.size())));
    EXPECT_EQ(small, bytes(small.size(), 0x77));
}

TEST(dpms_chunk, newer_broken_and_foreign_content) {
    dsp_modifier_list list;
    list.set_name("n");
    list.add(assignment(1, source_velocity, destination_volume));
    const bytes good = written(list);

    bytes newer = good;
    chunks::write_be32(newer.data() + 8, 1001);
    dsp_modifier_list from_newer(chunk_of(newer));
    EXPECT_TRUE(from_newer.empty());
    EXPECT_EQ(from_newer.get_name(), "");

    // A cut entry ends the walk: what was whole before it stays.
    bytes cut(good.begin(), good.begin() + 32 + 300);
    chunks::write_be32(cut.data() + 4, uint32_t(cut.size() - 8));
    EXPECT_TRUE(dsp_modifier_list(chunk_of(cut)).empty());

    // Other sub-chunks are skipped.
    fx_test::writer w;
    w.tag("dpms").word(0).word(1000).word(0).zeros(16).tag("junk").word(4).word(7).raw(bytes(good.begin() + 32, good.end()));
    chunks::write_be32(w.out.data() + 4, uint32_t(w.out.size() - 8));
    const dsp_modifier_list mixed(chunk_of(w.out));
    EXPECT_EQ(ids(mixed), (std::vector<int32_t>{1}));
    EXPECT_EQ(mixed.get_name(), "n");
}

TEST(dsp_modifier_list, replacing_keeps_permanent_assignments) {
    dsp_modifier_list list;
    list.add(assignment(1, source_velocity, destination_volume, modifier_permanent));
    list.add(assignment(2, source_velocity, destination_pitch));
    dsp_modifier_list other;
    other.set_name("other");
    other.add(assignment(7, source_mod_wheel, destination_panorama));
    list.assign_from(other);
    EXPECT_EQ(ids(list), (std::vector<int32_t>{1, 7}));
    EXPECT_EQ(list.get_name(), "other");
    EXPECT_NE(&list.find_by_id(7)->get_external_source(), &other.find_by_id(7)->get_external_source());
}

TEST(dsp_modifier_list, automation_by_assignment_id) {
    dsp_modifier_list list;
    list.add(assignment(4, source_mod_wheel, destination_panorama));
    list.set_parameter(4, 0, 1.0f);
    EXPECT_TRUE(list.find_by_id(4)->is_off());
    EXPECT_EQ(list.get_parameter(4, 0).value, 1.0);
    EXPECT_EQ(list.get_parameter(5, 0).tag, tagged_value::tag_none);
    list.set_parameter(5, 0, 0.0f); // no such id: nothing
    EXPECT_TRUE(list.find_by_id(4)->is_off());
}

TEST(dsp_modifier_list, custom_control_and_host_automation_sources) {
    dsp_modifier_list list;
    list.add(assignment(1, source_custom_control, destination_pitch, 0, 0, 3));
    list.add(assignment(2, source_custom_control, destination_pitch, 0, 0, 9));
    list.add(assignment(3, source_host_automation, destination_pitch, modifier_off, 0, 5));
    EXPECT_TRUE(list.has_enabled_custom_control_source(3));
    EXPECT_FALSE(list.has_enabled_custom_control_source(4));
    EXPECT_FALSE(list.has_enabled_host_automation_source(5)) << "switched off";
    list.switch_off_custom_controls_up_to_7();
    EXPECT_TRUE(list.find_by_id(1)->is_off());
    EXPECT_FALSE(list.find_by_id(2)->is_off());
    list.switch_off_custom_control(9);
    EXPECT_TRUE(list.find_by_id(2)->is_off());
}

TEST(mmco_chunk, exact_header_bytes_and_round_trip_with_the_used_modules) {
    media_synchronization clock;
    dsp_module_list modules;
    for (int32_t id = 1; id <= 3; ++id) modules.add(std::make_unique<test_module>("GLIDE # " + std::to_string(id), id, 2));
    dsp_modifier_list list;
    list.set_name("vfs://presets/rack");
    list.add(assignment(1, source_glide, destination_pitch, modifier_selected, 3));
    list.add(assignment(2, source_mod_wheel, 29, 0)); // glide time of module 1
    list.find_by_id(2)->set_destination_object_id(1);

    const uint32_t size = modulation_copy::chunk_size(list, modules, false);
    const uint32_t m = list.chunk_size();
    const uint32_t n = modules.chunk_size_for_used(list);
    EXPECT_EQ(size, 64 + m + n);
    EXPECT_EQ(n, 64 + 2 * modules.begin()->get_chunk_size()) << "modules 1 and 3, not 2";
    bytes b(size);
    ASSERT_TRUE(modulation_copy::write_chunk(list, modules, false, b.data(), size));
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "mmco");
    EXPECT_EQ(word_at(b, 4), m + n + 56);
    EXPECT_EQ(word_at(b, 8), 1000u);
    EXPECT_EQ(bytes(b.begin() + 12, b.begin() + 64), bytes(52, 0));
    EXPECT_EQ(std::string(b.begin() + 64, b.begin() + 68), "dpms");
    EXPECT_EQ(word_at(b, 68), m - 8);
    const std::size_t modules_at = 64 + 8 + word_at(b, 68);
    EXPECT_EQ(std::string(b.begin() + std::ptrdiff_t(modules_at), b.begin() + std::ptrdiff_t(modules_at) + 4), "mdlc");
    EXPECT_EQ(word_at(b, modules_at + 12), 2u);

    bytes small(size - 1, 0x42);
    EXPECT_FALSE(modulation_copy::write_chunk(list, modules, false, small.data(), size - 1));
    EXPECT_EQ(small, bytes(size - 1, 0x42));

    const auto copy = modulation_copy::read_chunk(chunk_of(b), &clock, &module_test::test_factories);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ids(copy->assignments), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(copy->assignments.get_name(), "vfs://presets/rack");
    ASSERT_EQ(copy->modules.size(), 2u);
    EXPECT_EQ(copy->modules.begin()->get_module_id(), 1);
    EXPECT_EQ(copy->modules.begin()->get_clock(), &clock);

    // Pasted where the module type is not built, the modules are kept as they were copied.
    const auto unbuilt = modulation_copy::read_chunk(chunk_of(b), &clock);
    ASSERT_NE(unbuilt, nullptr);
    ASSERT_EQ(unbuilt->modules.size(), 2u);
    EXPECT_EQ(saved(*unbuilt->modules.begin()), saved(*modules.begin()));
    EXPECT_EQ(saved(*++unbuilt->modules.begin()), saved(*modules.find_by_id(3)));

    // The selected form: one assignment and the module it uses.
    const uint32_t selected_size = modulation_copy::chunk_size(list, modules, true);
    bytes s(selected_size);
    ASSERT_TRUE(modulation_copy::write_chunk(list, modules, true, s.data(), selected_size));
    const auto selected = modulation_copy::read_chunk(chunk_of(s), &clock, &module_test::test_factories);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(ids(selected->assignments), (std::vector<int32_t>{1}));
    ASSERT_EQ(selected->modules.size(), 1u);
    EXPECT_EQ(selected->modules.begin()->get_module_id(), 3);
}

TEST(mmco_chunk, an_empty_list_still_has_its_header) {
    const dsp_modifier_list list;
    const dsp_module_list modules;
    const uint32_t size = modulation_copy::chunk_size(list, modules, false);
    EXPECT_EQ(size, 64u + 32u + 16u + 64u);
    bytes b(size);
    ASSERT_TRUE(modulation_copy::write_chunk(list, modules, false, b.data(), size));
    EXPECT_EQ(word_at(b, 4), size - 8);
    const auto copy = modulation_copy::read_chunk(chunk_of(b), nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->assignments.empty());
    EXPECT_TRUE(copy->modules.empty());
}

TEST(mmco_chunk, refuses_what_is_not_a_copy) {
    bytes other(80, 0);
    std::memcpy(other.data(), "dpms", 4);
    chunks::write_be32(other.data() + 4, 72);
    EXPECT_EQ(modulation_copy::read_chunk(chunk_of(other), nullptr), nullptr);
    std::memcpy(other.data(), "mmco", 4);
    EXPECT_EQ(modulation_copy::read_chunk(chunk_of(other), nullptr), nullptr) << "no assignment list at 64";
    chunks::write_be32(other.data() + 8, 1001);
    EXPECT_EQ(modulation_copy::read_chunk(chunk_of(other), nullptr), nullptr) << "newer version";
}

TEST(mmco_chunk, pasting_points_assignments_at_the_new_module_ids) {
    dsp_module_list modules;
    modules.add(std::make_unique<test_module>("LFO # 1", 3, 2));
    dsp_modifier_list list;
    list.add(assignment(1, source_lfo, destination_pitch, 0, 3));
    list.add(assignment(2, source_lfo, destination_pitch, modifier_locked, 3));
    list.add(assignment(3, source_mod_wheel, 17, 0));
    list.find_by_id(3)->set_destination_object_id(3);
    list.add(assignment(4, source_mod_wheel, destination_play_range, 0));
    list.find_by_id(4)->set_destination_object_id(3); // not continuous: stays
    bytes b(modulation_copy::chunk_size(list, modules, false));
    ASSERT_TRUE(modulation_copy::write_chunk(list, modules, false, b.data(), uint32_t(b.size())));
    auto copy = modulation_copy::read_chunk(chunk_of(b), nullptr, &module_test::test_factories);
    ASSERT_NE(copy, nullptr);

    // The layer gives the pasted module id 7.
    dsp_module_list layer;
    const auto changes = adopt_modules(*copy, [&](std::unique_ptr<dsp_module> m) {
        m->set_module_id(7);
        layer.add(std::move(m));
        return 7;
    });
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].old_id, 3);
    EXPECT_EQ(changes[0].new_id, 7);
    EXPECT_TRUE(copy->modules.empty());
    remap_module_ids(copy->assignments, changes);
    EXPECT_EQ(copy->assignments.find_by_id(1)->get_source_module_id(), 7);
    EXPECT_EQ(copy->assignments.find_by_id(2)->get_source_module_id(), 3) << "locked";
    EXPECT_EQ(copy->assignments.find_by_id(3)->get_destination_object_id(), 7);
    EXPECT_EQ(copy->assignments.find_by_id(4)->get_destination_object_id(), 3);
    EXPECT_NE(layer.find_by_id(7), nullptr);
}

namespace {

TEST(dsp_modifier_list, every_structural_change_counts) {
    dsp_modifier_list list;
    const struct {
        const char* what;
        std::function<void()> change;
        uint64_t counted;
    } rows[] = {
        {"add", [&] { list.add(assignment(1, source_velocity, 2)); }, 1},
        {"add another", [&] { list.add(assignment(2, source_velocity, 2)); }, 1},
        {"move before", [&] { list.move_before(list.begin(), list.find_position(2)); }, 1},
        {"a move into its place", [&] { list.move_before(list.end(), list.find_position(1)); }, 0},
        {"a field", [&] { list.find_by_id(1)->set_destination(3); }, 0},
        {"erase", [&] { list.erase(list.begin()); }, 1},
        {"clear", [&] { list.clear(); }, 1},
        {"clear an empty list", [&] { list.clear(); }, 0},
    };
    for (const auto& r : rows) {
        const uint64_t before = list.get_structure_count();
        r.change();
        EXPECT_EQ(list.get_structure_count() - before, r.counted) << r.what;
    }
}

} // namespace
