#include "fx/core/fx_types.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace dsp::sampler;

TEST(fx_types, seventy_one_types_with_ids_one_to_seventy_two_but_ten) {
    std::set<int32_t> ids;
    for (const fx_type_info* t = fx_types_begin(); t != fx_types_end(); ++t) {
        EXPECT_TRUE(ids.insert(t->id).second) << t->id;
        EXPECT_EQ(find_fx_type(t->id), t);
        EXPECT_NE(std::string(t->stem), "");
        EXPECT_GE(t->highest_state_version, 1001);
    }
    EXPECT_EQ(ids.size(), 71u);
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), 72);
    for (int32_t missing : {10, 0, -1, 73, 1000}) EXPECT_EQ(find_fx_type(missing), nullptr) << missing;
}

TEST(fx_types, rows) {
    struct row {
        int32_t id;
        const char *stem, *name, *short_name;
        int32_t version;
        uint32_t limit;
    };
    const row rows[] = {
        {1, "filter", "x filter", "x filter", 1001, 31},
        {4, "compressor", "compressor", "compressor", 1001, 31},
        {12, "limiter", "limiter", "limiter", 1001, 63},
        {21, "rotary", "rotary", "rotary", 1011, 63},
        {23, "delay", "delay", "delay", 1101, 63},
        {31, "reverb_one", "reverb", "reverb", 1001, 63},
        {39, "filter2", "filter", "filter", 1011, 31},
        {41, "saro_volume", "volume", "volume", 1001, 63},
        {49, "pleatra_pro", "pleatra", "pleatra", 1024, 63},
        {51, "reference_tone", "reference tone", "ref. tone", 1001, 31},
        {55, "hd_drp", "hd-drp", "hd-drp", 1012, 63},
        {66, "grovik_fuzz", "Fuzz", "fuzz", 1001, 63},
        {72, "grovik_cab_simulation", "Cabinet Simulation", "Cabinet Simulation", 1001, 63},
    };
    for (const row& r : rows) {
        const fx_type_info* t = find_fx_type(r.id);
        ASSERT_NE(t, nullptr) << r.id;
        EXPECT_STREQ(t->stem, r.stem);
        EXPECT_STREQ(t->name, r.name);
        EXPECT_STREQ(t->short_name, r.short_name);
        EXPECT_EQ(t->highest_state_version, r.version) << r.id;
        EXPECT_EQ(t->name_limit, r.limit) << r.id;
    }
    std::set<int32_t> short_names;
    for (const fx_type_info* t = fx_types_begin(); t != fx_types_end(); ++t)
        if (t->name_limit == 31) short_names.insert(t->id);
    EXPECT_EQ(short_names, (std::set<int32_t>{1, 2, 3, 4, 33, 38, 39, 44, 45, 51}));
}
