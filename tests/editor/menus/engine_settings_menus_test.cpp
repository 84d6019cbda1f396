// The preferences page's engine settings menus on the test's own settings record: the
// defaults' texts, values between the items, the stored values and the processor list of a
// machine the test stands in.
#include "editor/menus/engine_settings_menus.h"

#include <gtest/gtest.h>

#include <memory>

#include "plugin/global_settings.h"
#include "routing_menu_fixture.h"
#include "sys/scheduling.h"

namespace {

using namespace VST::quendel;
using quendel::settings::global_settings;

struct settings_processors {
    explicit settings_processors(unsigned n) { platform::set_processor_count_override(n); }
    ~settings_processors() { platform::set_processor_count_override(0); }
};

struct settings_case : routing_test::routing_fixture {
    global_settings settings;
    std::vector<std::unique_ptr<engine_setting_option_menu>> all() {
        std::vector<std::unique_ptr<engine_setting_option_menu>> out;
        out.push_back(std::make_unique<preload_option_menu>(nullptr, settings));
        out.push_back(std::make_unique<unload_option_menu>(nullptr, settings));
        out.push_back(std::make_unique<blocksize_option_menu>(nullptr, settings));
        out.push_back(std::make_unique<standard_output_type_option_menu>(nullptr, settings));
        out.push_back(std::make_unique<multi_core_suport_option_menu>(nullptr, settings));
        out.push_back(std::make_unique<minimum_ram_use_option_menu>(nullptr, settings));
        return out;
    }
};

TEST(EngineSettingsMenus, TheDefaultsShowTheStandardItems) {
    settings_processors eight(8);
    settings_case f;
    const char* texts[] = {"average", "immediately", "fast", "Stereo", "off", "average"};
    const char* checked[] = {"[x] average (standard)\n", "[x] immediately (standard)\n", "[x] fast HDD (standard)\n",
                             "[x] Stereo Out 01\n", "[x] off\n", "[x] average (standard)\n"};
    auto menus = f.all();
    for (std::size_t k = 0; k < menus.size(); ++k) {
        EXPECT_EQ(menus[k]->get_text(), texts[k]) << k;
        const std::string tree = f.opened(*menus[k]);
        EXPECT_NE(tree.find(checked[k]), std::string::npos) << k << "\n" << tree;
        EXPECT_EQ(tree.find("[x]"), tree.rfind("[x]")) << "one check in " << k;
    }
}

TEST(EngineSettingsMenus, ValuesBetweenTheItemsShowTheFallbackAndChoicesStoreTheirValues) {
    settings_processors eight(8);
    const struct {
        const char* what;
        int menu;
        int32_t global_settings::*field;
        int32_t odd;
        const char* fallback;
        const char* choice;
        int32_t stored;
        const char* text;
    } rows[] = {
        {"preload", 0, &global_settings::rf_hdd_preload, 1000, "custom", "less", 100, "less"},
        {"cache time", 1, &global_settings::rf_hdd_cache_time, 7000, "custom", "after 10 sec.", 10000, "after 10 sec."},
        {"block size", 2, &global_settings::rf_hdd_blocksize, 8192, "custom", "ultra fast HDD", 12288, "ultra fast"},
        {"standard output", 3, &global_settings::standard_output_channel, 7, "", "Surround Out 02", 2, "Surr. 02"},
        {"processors", 4, &global_settings::cpu_cores_to_use, 0, "off", "all cores", -1, "all cores"},
        {"processors", 4, &global_settings::cpu_cores_to_use, 9, "off", "4 cores", 4, "4 cores"},
        {"minimum memory", 5, &global_settings::minimum_mb_ram_to_use, 256, "custom", "off", 0, "off"},
        {"minimum memory", 5, &global_settings::minimum_mb_ram_to_use, -3, "custom", "pro", 500, "pro"},
    };
    for (const auto& r : rows) {
        settings_case f;
        auto menus = f.all();
        auto& m = *menus[std::size_t(r.menu)];
        f.settings.*r.field = r.odd;
        EXPECT_EQ(m.get_text(), r.fallback) << r.what;
        EXPECT_EQ(f.opened(m).find("[x]"), std::string::npos) << r.what;
        ASSERT_TRUE(f.choose(m, r.choice)) << r.what;
        EXPECT_EQ(f.settings.*r.field, r.stored) << r.what;
        EXPECT_EQ(m.get_text(), r.text) << r.what;
    }
}

TEST(EngineSettingsMenus, TheProcessorListFollowsTheProcessorsOnline) {
    const struct {
        unsigned processors;
        std::string labels;
    } rows[] = {
        {8, "all cores;---------;8 cores;7 cores;6 cores;5 cores;4 cores;3 cores;2 cores;---------;off;"},
        {1, "all cores;---------;---------;off;"},
        {2, "all cores;---------;2 cores;---------;off;"},
    };
    for (const auto& r : rows) {
        settings_processors machine(r.processors);
        global_settings settings;
        multi_core_suport_option_menu m(nullptr, settings);
        std::string labels;
        for (auto* n = m.items().first(); n; n = m.items().next_of(n)) labels += n->get()->label + ";";
        EXPECT_EQ(labels, r.labels) << r.processors;
    }
}

TEST(EngineSettingsMenus, TheSeparatorsValueNeverShowsASeparator) {
    settings_processors eight(8);
    settings_case f;
    multi_core_suport_option_menu m(nullptr, f.settings);
    f.settings.cpu_cores_to_use = 0; // a record written by hand
    EXPECT_EQ(m.get_text(), "off");
    EXPECT_EQ(f.opened(m).find("[x]"), std::string::npos);
}

} // namespace
