// The rack copy's bytes written out in full, the used and the selected forms, buffers that are
// refused untouched, sizes beyond 32 bits, and the locator of the module list.
#include "modulation/modulation_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/chunks/byte_order.h"
#include "fx/core/chunk_bytes.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/test_modules.h"

using namespace dsp::sampler;
using fx_test::bytes;
using fx_test::word_at;
using fx_test::writer;
using module_test::test_module;

namespace {

std::unique_ptr<dsp_modifier> assignment(int32_t id, int32_t source, int32_t module_id, uint32_t flags = 0) {
    return std::make_unique<dsp_modifier>(id, source, module_id, 0, destination_pitch, 0.0f, 0.0f, 100.0f, -30.0f, 0,
                                          flags, 127, 0);
}

bytes write(const dsp_modifier_list& list, const dsp_module_list& modules, bool selected_only) {
    bytes b(modulation_copy::chunk_size(list, modules, selected_only), 0xAA);
    EXPECT_TRUE(modulation_copy::write_chunk(list, modules, selected_only, b.data(), uint32_t(b.size())));
    return b;
}

template <class Write>
bytes part(uint32_t size, Write&& w) {
    bytes b(size);
    EXPECT_TRUE(w(b.data(), size));
    return b;
}

// A module whose chunk would not fit 32 bits beside anything else.
struct huge_module : test_module {
    using test_module::test_module;
    uint32_t get_chunk_size() const override { return 0xFFFFFFF0u; }
};

TEST(ModulationCopy, AnEmptyListGivesTheHeaderTheListsFixedPartAndAnEmptyModuleList) {
    const dsp_modifier_list list;
    const dsp_module_list modules;
    const bytes expected = writer{}
                               .tag("mmco").word(168).word(1000).zeros(52)
                               .tag("dpms").word(40).word(1000).word(0).zeros(16)
                               .strn("")
                               .tag("mdlc").word(56).word(1000).word(0).zeros(48)
                               .out;
    EXPECT_EQ(write(list, modules, false), expected);
    EXPECT_EQ(write(list, modules, true), expected);
}

TEST(ModulationCopy, TheAssignmentsAndOnlyTheModulesTheyUse) {
    dsp_module_list modules;
    for (int32_t id = 1; id <= 2; ++id) modules.add(std::make_unique<test_module>("LFO # " + std::to_string(id), id, 2));
    dsp_modifier_list list;
    list.add(assignment(1, source_glide, 2, modifier_selected));
    list.add(assignment(2, source_glide, 2));
    for (bool selected_only : {false, true}) {
        const uint32_t m = selected_only ? list.chunk_size_selected() : list.chunk_size();
        const uint32_t n = selected_only ? modules.chunk_size_for_selected(list) : modules.chunk_size_for_used(list);
        const bytes assignments = part(m, [&](uint8_t* b, uint32_t c) {
            return selected_only ? list.write_selected_chunk(b, c) : list.write_chunk(b, c);
        });
        const bytes used = part(n, [&](uint8_t* b, uint32_t c) {
            return selected_only ? modules.write_chunk_for_selected(list, b, c) : modules.write_chunk_for_used(list, b, c);
        });
        const bytes expected =
            writer{}.tag("mmco").word(m + n + 56).word(1000).zeros(52).raw(assignments).raw(used).out;
        const bytes b = write(list, modules, selected_only);
        EXPECT_EQ(b, expected) << (selected_only ? "selected" : "all");
        EXPECT_EQ(word_at(used, 12), 1u) << "module 2 only";
        EXPECT_EQ(word_at(assignments, 12), selected_only ? 1u : 2u);
    }
}

TEST(ModulationCopy, ABufferTooSmallOrACopyBeyond32BitsIsRefusedUntouched) {
    dsp_module_list modules;
    modules.add(std::make_unique<test_module>("LFO # 1", 1, 2));
    dsp_modifier_list list;
    list.add(assignment(1, source_glide, 1));
    const uint32_t size = modulation_copy::chunk_size(list, modules, false);
    bytes canary(size + 16, 0x5C);
    EXPECT_FALSE(modulation_copy::write_chunk(list, modules, false, canary.data(), size - 1));
    EXPECT_EQ(canary, bytes(size + 16, 0x5C));

    modules.add(std::make_unique<huge_module>("LFO # 2", 2, 2));
    list.add(assignment(2, source_glide, 2));
    EXPECT_EQ(modules.chunk_size_for_used(list), 0xFFFFFFFFu) << "held at the limit, never wrapped";
    EXPECT_EQ(modulation_copy::checked_size(list, modules, false), std::nullopt);
    EXPECT_EQ(modulation_copy::chunk_size(list, modules, false), 0xFFFFFFFFu);
    EXPECT_FALSE(modulation_copy::write_chunk(list, modules, false, canary.data(), uint32_t(canary.size())));
    EXPECT_FALSE(modules.write_chunk_for_used(list, canary.data(), uint32_t(canary.size())));
    EXPECT_EQ(canary, bytes(size + 16, 0x5C));
}

TEST(ModulationCopy, LocatesTheModuleListAndRefusesSizesPointingOutside) {
    dsp_module_list modules;
    modules.add(std::make_unique<test_module>("LFO # 1", 1, 2));
    dsp_modifier_list list;
    list.add(assignment(1, source_glide, 1));
    const bytes whole = write(list, modules, false);
    const uint32_t m = list.chunk_size();
    const uint32_t n = modules.chunk_size_for_used(list);

    const auto found = modulation_copy::locate_module_list(whole);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->offset, 64u + m);
    EXPECT_EQ(found->size, n);
    EXPECT_EQ(std::string(whole.begin() + std::ptrdiff_t(found->offset), whole.begin() + std::ptrdiff_t(found->offset) + 4),
              "mdlc");

    struct row {
        const char* name;
        std::size_t at;
        uint32_t value;
        std::size_t keep;  // bytes kept of the chunk
    };
    const row rows[] = {
        {"the assignment list's size past the end", 68, 0xFFFFFFF0u, whole.size()},
        {"the assignment list's size leaving no room for a list header", 68, uint32_t(whole.size() - 72 - 7),
         whole.size()},
        {"the module list's own size past the end", 64 + m + 4, n - 7, whole.size()},
        {"a chunk cut inside the module list", 0, 0x6D6D636F, whole.size() - 1},
        {"a chunk shorter than its header", 0, 0x6D6D636F, 71},
    };
    for (const row& r : rows) {
        bytes b(whole.begin(), whole.begin() + std::ptrdiff_t(r.keep));
        if (r.at + 4 <= b.size()) chunks::write_be32(b.data() + r.at, r.value);
        EXPECT_EQ(modulation_copy::locate_module_list(b), std::nullopt) << r.name;
    }
}

} // namespace
