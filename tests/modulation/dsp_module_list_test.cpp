// The module list's structure count: every change of the list's structure counts, a change of
// a module's settings does not.
#include "modulation/dsp_module_list.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/chunks/chunk_test_support.h"
#include "modulation/glide_dsp_module.h"

namespace {

using dsp::sampler::dsp_module_list;

std::unique_ptr<dsp::sampler::dsp_module> numbered(int32_t id) {
    auto m = dsp::sampler::glide_dsp_module::create_for_rack("G", nullptr);
    m->set_module_id(id);
    return m;
}

TEST(DspModuleList, EveryStructuralChangeCounts) {
    struct row {
        const char* name;
        std::function<void(dsp_module_list&, dsp_module_list&)> change;
        uint64_t counted;
    };
    const row rows[] = {
        {"an add", [](dsp_module_list& l, dsp_module_list&) { l.add(numbered(9)); }, 1},
        {"an erase", [](dsp_module_list& l, dsp_module_list&) { l.erase(l.find_position(2)); }, 1},
        {"a clear", [](dsp_module_list& l, dsp_module_list&) { l.clear(); }, 1},
        {"a move inside", [](dsp_module_list& l, dsp_module_list&) { l.splice(l.begin(), l, l.find_position(3)); }, 1},
        {"a move out", [](dsp_module_list& l, dsp_module_list& o) { o.splice(o.end(), l, l.begin()); }, 1},
        {"all moved out", [](dsp_module_list& l, dsp_module_list& o) { o.splice(o.end(), l); }, 3},
        {"a chunk read: each module it adds",
         [](dsp_module_list& l, dsp_module_list&) {
             std::vector<uint8_t> bytes(l.chunk_size());
             ASSERT_TRUE(l.write_chunk(bytes.data(), uint32_t(bytes.size())));
             const std::vector<uint8_t> payload(bytes.begin() + 8, bytes.end());
             l.read_chunk(chunks::chunk(chunks::load_tag(bytes.data()), chunk_test::exact_buffer(payload)), nullptr);
             EXPECT_EQ(l.size(), 6u);
         },
         3},
        {"a setting", [](dsp_module_list& l, dsp_module_list&) { l.front().set_flag(2, true); }, 0},
        {"nothing to clear, a move onto itself", [](dsp_module_list&, dsp_module_list& o) { o.clear(); o.splice(o.end(), o, o.end()); }, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        dsp_module_list list;
        for (int32_t id : {1, 2, 3}) list.add(numbered(id));
        dsp_module_list other;
        const uint64_t before = list.get_structure_count();
        const uint64_t other_before = other.get_structure_count();
        r.change(list, other);
        EXPECT_EQ(list.get_structure_count() - before, r.counted);
        // A list that took modules counts too.
        if (other.size() > 0) {
            EXPECT_GT(other.get_structure_count(), other_before);
        }
    }
}

TEST(DspModuleList, FindPositionByModuleId) {
    dsp_module_list list;
    for (int32_t id : {4, 7}) list.add(numbered(id));
    EXPECT_EQ(list.find_position(7)->get_module_id(), 7);
    EXPECT_EQ(list.find_position(5), list.end());
    EXPECT_EQ(list.find_by_id(4), &list.front());
}

} // namespace
