// The insert-effect chooser on a real engine: the tree it pops up (categories, hosted plug-ins
// by folder, the stereo-only types), and what a choice appends to the selected section's chain
// from autoload presets in a temporary home and base folder or from the start values.
#include "editor/effects/insert_effect_chooser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/files/file_access.h"
#include "base/sync/log_capture.h"
#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "editor/menus/routing_menu_fixture.h"
#include "engine/mixer/mixer.h"
#include "engine/mixer/mixer_channel.h"
#include "engine/project/project.h"
#include "engine/selected_layer.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/delay/delay_dsp_fx_module.h"
#include "fx/dynamics/compressor_dsp_fx_module.h"
#include "gui_driver.h"
#include "plugin/global_data.h"
#include "plugin/vst_effect.h"
#include "vsthost/vst_library_pool.h"

namespace {

using dsp::sampler::audio_channel_info;
using dsp::sampler::compressor_dsp_fx_module;
using dsp::sampler::dsp_fx_module;
using VST::quendel::dsp_fx_insert_modules;
using VST::quendel::dsp_fx_insert_modules_layer;

constexpr int32_t chain_changed = 0x1004F;

std::string saved(const dsp_fx_module& m) {
    std::string bytes(m.get_chunk_size(), '\0');
    EXPECT_TRUE(m.save_chunk(bytes.data(), uint32_t(bytes.size())));
    return bytes;
}
// The bytes of a compressor saved as its preset menu saves it.
std::string compressor_preset_bytes(float threshold) {
    dsp::sampler::compressor_settings s;
    s.threshold_db = threshold;
    return saved(compressor_dsp_fx_module("compressor", 7, 0, s));
}
std::string delay_preset_bytes() {
    return saved(*dsp::sampler::delay_dsp_fx_module::create_default(false, nullptr));
}
// The state version word (offset 16, big-endian) raised past every reader.
std::string newer(std::string bytes) {
    bytes[16] = 0x7f;
    return bytes;
}
// A whole preset followed by more than any module chunk holds.
std::string oversized(std::string bytes) {
    bytes.resize(std::size_t(dsp_fx_insert_modules::autoload_read_limit) + 1, '\0');
    return bytes;
}

// A chooser whose start values can be made to fail, as a constructor's error would.
class chooser_with_hook : public dsp_fx_insert_modules_layer {
public:
    using dsp_fx_insert_modules_layer::dsp_fx_insert_modules_layer;
    bool fail_defaults = false;

protected:
    std::unique_ptr<dsp_fx_module> make_default(int type, bool surround,
                                                const dsp::sampler::fx_load_context& context,
                                                int32_t plugin) override {
        if (fail_defaults) throw err::runtime_error("start values refused");
        return dsp_fx_insert_modules_layer::make_default(type, surround, context, plugin);
    }
};

std::string chooser_tree_of(platform::option_menu::menu& m, editor_test::popup_frame& frame) {
    frame.responder.dismiss();
    m.popup(frame.frame, {});
    return routing_test::tree(m);
}

struct chooser_fixture : routing_test::routing_fixture {
    chooser_fixture() {
        tmp.folder("base");
        tmp.folder("home");
        access = std::make_unique<files::file_access>(
            files::filepath(tmp / "base"), files::filepath(tmp / "home"), files::filepath(),
            files::filepath(), files::filepath(), files::filepath(), nullptr);
        select_sections({a});
        chooser = std::make_unique<chooser_with_hook>(nullptr, engine, &plugins, nullptr, &listener);
        chooser->files = access.get();
    }
    dsp::sampler::dsp_fx_chain& chain() { return section(a).effects(); }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        chain().for_each_module([&](dsp_fx_module& m) { out.push_back(m.get_display_name()); });
        return out;
    }
    dsp_fx_module* last() {
        dsp_fx_module* found = nullptr;
        chain().for_each_module([&](dsp_fx_module& m) { found = &m; });
        return found;
    }
    void set_layout(int32_t id) {
        in_engine_section(engine, [&] {
            return engine.get_project().set_selected_layer_channel_info(audio_channel_info(id));
        });
    }
    // A plug-in file the list takes (it is never opened here).
    std::string cache_entry(const std::string& name, const std::string& path, int id, int category,
                            bool enabled) {
        const std::string file = tmp.file(std::string("plugins/") + std::to_string(id) + ".so", "");
        return std::string("[") + name + "]\r\npath = " + path + "\r\nfilepath = " + file +
               "\r\nunique id = " + std::to_string(id) +
               "\r\nvendor = us\r\ncategory = " + std::to_string(category) +
               "\r\nenabled = " + (enabled ? "yes" : "no") + "\r\n";
    }
    float threshold_of_last() {
        return static_cast<compressor_dsp_fx_module*>(last())->get_threshold().get_db();
    }
    bool choose(const std::string& path) { return routing_fixture::choose(*chooser, path); }

    testing_support::temp_folder tmp;
    std::unique_ptr<files::file_access> access;
    vst::vst_library_pool plugins{nullptr};
    std::unique_ptr<chooser_with_hook> chooser;
};

TEST(InsertEffectChooser, TheTreeListsTheCategoriesAndTheHostedEffectsByFolder) {
    chooser_fixture f;
    f.plugins.read_cache(f.cache_entry("Comp A", "Dyn/Comp/A.so", 11, 1, true) +
                         f.cache_entry("Comp B", "Dyn/Comp/B.so", 12, 1, true) +
                         f.cache_entry("Synth", "Synth.so", 13, 2, true) +
                         f.cache_entry("Off", "Off.so", 14, 1, false) +
                         f.cache_entry("Top", "Top.so", 15, 1, true));
    const std::string tree = f.opened(*f.chooser);
    const std::string root = "[ ] eq >\n";
    EXPECT_EQ(tree.rfind(root, 0), 0u) << tree;
    // The top level in order, children left out.
    std::string top;
    for (std::size_t at = 0; at < tree.size();) {
        const std::size_t end = tree.find('\n', at);
        if (tree[at] != ' ') top += tree.substr(at, end - at + 1);
        at = end + 1;
    }
    EXPECT_EQ(top, "[ ] eq >\n[ ] filter >\n[ ] dynamics >\n[ ] modulation >\n[ ] distortion >\n[ ] delay >\n"
                   "[ ] helper >\n[ ] reverb >\n[ ] special >\n[ ] Grovik >\n-----\n[ ] VST Effects >\n");
    EXPECT_NE(
        tree.find("[ ] filter >\n  [ ] filter\n  [ ] x filter\n  [ ] filter follower\n  [ ] low cut filter\n"
                  "  [ ] high cut filter\n  [ ] multi mode filter\n  -----\n  [ ] lfe filter\n"
                  "  [ ] satellites filter\n[ ] dynamics >\n"),
        std::string::npos)
        << tree;
    // One folder for both, the top-level plug-in directly in "VST Effects", instruments and
    // disabled ones absent.
    EXPECT_NE(tree.find("[ ] VST Effects >\n  [ ] Dyn >\n    [ ] Comp >\n      [ ] Comp A\n      [ ] Comp B\n"
                        "  [ ] Top\n  -----\n  [ ] refresh\n"),
              std::string::npos)
        << tree;
    EXPECT_EQ(tree.find("Synth"), std::string::npos);
    EXPECT_EQ(tree.find("Off"), std::string::npos);
    EXPECT_EQ(
        platform::option_menu::pair_menu::data_of(routing_test::item_at(*f.chooser, "VST Effects / Top"))
            ->second,
        15);

    // The ids the chooser never offers.
    for (int absent : {10, 11, 13, 15, 37, 41, 42, 43, 55, 58, 59, 60, 61, 62, 63, 64, 65}) {
        auto holds = [absent](const std::pair<int, int>& v) { return v.first == absent; };
        EXPECT_EQ((platform::option_menu::find_item_if<std::pair<int, int>>(*f.chooser, holds)), nullptr)
            << absent;
    }
}

TEST(InsertEffectChooser, AnEmptyPluginListLeavesRefreshAlone) {
    chooser_fixture f;
    const std::string tree = f.opened(*f.chooser);
    EXPECT_NE(tree.find("[ ] VST Effects >\n  -----\n  [ ] refresh\n"), std::string::npos) << tree;
    EXPECT_EQ(tree.substr(tree.size() - std::string("  [ ] refresh\n").size()), "  [ ] refresh\n");
}

TEST(InsertEffectChooser, TheStereoOnlyTypesAreEnabledOnAStereoTargetOnly) {
    const char* stereo_only[] = {"helper / panorama", "helper / xy panorama", "helper / phase invert",
                                 "delay / sample delay"};
    struct layout_case {
        const char* what;
        int32_t layout; // -1: no layer selected
        bool enabled;
    } cases[] = {{"mono", 0, false}, {"stereo", 1, true}, {"5.1", 21, false}, {"no layer", -1, false}};
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.what);
        chooser_fixture f;
        if (c.layout >= 0)
            f.set_layout(c.layout);
        else
            f.layer->set_selected(false);
        f.opened(*f.chooser);
        for (const char* path : stereo_only) {
            const platform::option_menu::node* n = routing_test::item_at(*f.chooser, path);
            ASSERT_NE(n, nullptr) << path;
            EXPECT_EQ((n->get()->flags & platform::option_menu::disabled) == 0, c.enabled) << path;
        }
        EXPECT_EQ(routing_test::item_at(*f.chooser, "helper / volume")->get()->flags &
                      platform::option_menu::disabled,
                  0);
    }
}

TEST(InsertEffectChooser, ACompressorFromItsStartValuesArrivesUnfoldedUnselectedAndLast) {
    chooser_fixture f;
    ASSERT_TRUE(f.choose("dynamics / compressor"));
    ASSERT_EQ(f.names(), (std::vector<std::string>{"compressor 1"}));
    const auto& c = *static_cast<compressor_dsp_fx_module*>(f.last());
    EXPECT_FLOAT_EQ(c.get_threshold().get_db(), -25.0f);
    EXPECT_FLOAT_EQ(c.get_ratio().get(), 3.0f);
    EXPECT_FLOAT_EQ(c.get_input_gain().get_db(), 0.0f);
    EXPECT_FLOAT_EQ(c.get_output_gain().get_db(), 2.5f);
    EXPECT_FLOAT_EQ(c.get_soft_knee().get(), 100.0f);
    EXPECT_TRUE(c.has_flag(dsp::sampler::fx_open));
    EXPECT_FALSE(c.is_selected());
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{chain_changed}));

    // The next is numbered one above the highest, after whatever else the chain holds; the
    // selection of the others is cleared.
    ASSERT_TRUE(f.choose("eq / 4 band parametric eq"));
    f.chain().for_each_module([](dsp_fx_module& m) { m.set_flag(dsp::sampler::fx_selected, true); });
    f.chain().for_each_module([](dsp_fx_module& m) {
        if (m.get_type_id() == compressor_dsp_fx_module::type_id) m.set_instance_name(" 2");
    });
    ASSERT_TRUE(f.choose("dynamics / compressor"));
    EXPECT_EQ(f.names(),
              (std::vector<std::string>{"compressor 2", "4 band parametric eq 1", "compressor 3"}));
    f.chain().for_each_module(
        [](dsp_fx_module& m) { EXPECT_FALSE(m.is_selected()) << m.get_display_name(); });
}

TEST(InsertEffectChooser, AutoloadPresetsWinOverTheStartValuesHomeFirst) {
    struct autoload_case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // path below the temp folder, bytes
        float threshold;
    } cases[] = {
        {"none", {}, -25.0f},
        {"home and base",
         {{"home/presets/Compressor/autoload.qwp", compressor_preset_bytes(-10.0f)},
          {"base/presets/Compressor/autoload.qwp", compressor_preset_bytes(-20.0f)}},
         -10.0f},
        {"base only", {{"base/presets/Compressor/autoload.qwp", compressor_preset_bytes(-20.0f)}}, -20.0f},
        {"the preset menus' lower-case folder",
         {{"home/presets/compressor/autoload.qwp", compressor_preset_bytes(-12.0f)}},
         -12.0f},
        {"empty", {{"home/presets/Compressor/autoload.qwp", ""}}, -25.0f},
        {"truncated",
         {{"home/presets/Compressor/autoload.qwp", compressor_preset_bytes(-10.0f).substr(0, 40)}},
         -25.0f},
        {"a newer state version",
         {{"home/presets/Compressor/autoload.qwp", newer(compressor_preset_bytes(-10.0f))}},
         -25.0f},
        {"a preset of another type",
         {{"home/presets/Compressor/autoload.qwp", delay_preset_bytes()}},
         -25.0f},
        {"past the bound",
         {{"home/presets/Compressor/autoload.qwp", oversized(compressor_preset_bytes(-10.0f))}},
         -25.0f},
    };
    for (const autoload_case& c : cases) {
        SCOPED_TRACE(c.what);
        chooser_fixture f;
        for (const auto& [path, bytes] : c.files)
            f.tmp.file(path, bytes);
        ASSERT_TRUE(f.choose("dynamics / compressor"));
        ASSERT_EQ(f.names(), (std::vector<std::string>{"compressor 1"}));
        EXPECT_FLOAT_EQ(f.threshold_of_last(), c.threshold);
        EXPECT_TRUE(f.last()->has_flag(dsp::sampler::fx_open));
        EXPECT_FALSE(f.last()->is_selected());
        EXPECT_TRUE(f.frame.responder.alerts_asked().empty()) << "silently, as the user expects";
    }
}

TEST(InsertEffectChooser, ADelayStartsWithTheSurroundTimesOnASurroundTarget) {
    struct delay_case {
        int32_t layout;
        float right_time;
        int32_t right_note;
    } cases[] = {{0, 500.0f, 15}, {1, 500.0f, 15}, {21, 250.0f, 18}};
    for (const delay_case& c : cases) {
        SCOPED_TRACE(c.layout);
        chooser_fixture f;
        f.set_layout(c.layout);
        ASSERT_TRUE(f.choose("delay / delay"));
        const auto* d = dynamic_cast<dsp::sampler::delay_dsp_fx_module*>(f.last());
        ASSERT_NE(d, nullptr);
        EXPECT_FLOAT_EQ(d->get_time(1), c.right_time);
        EXPECT_EQ(d->get_note(1), c.right_note);
    }
}

TEST(InsertEffectChooser, NothingIsAppendedToAChainTheUserDidNotTarget) {
    struct target_case {
        const char* what;
        std::vector<int> selected_sections;
        bool layer_selected;
    } cases[] = {{"two sections", {1, 2}, true}, {"no section", {}, true}, {"no layer", {1}, false}};
    for (const target_case& c : cases) {
        SCOPED_TRACE(c.what);
        chooser_fixture f;
        std::vector<int32_t> ids;
        for (int k : c.selected_sections)
            ids.push_back(k == 1 ? f.a : f.b);
        f.select_sections(ids);
        f.layer->set_selected(c.layer_selected);
        ASSERT_TRUE(f.choose("reverb / reverb"));
        EXPECT_EQ(f.section(f.a).effects().size(), 0u);
        EXPECT_EQ(f.section(f.b).effects().size(), 0u);
        EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{chain_changed}));
    }
}

TEST(InsertEffectChooser, AStartValueErrorInsertsNothingLogsOnceAndStillTellsTheEditor) {
    chooser_fixture f;
    f.chooser->fail_defaults = true;
    test_support::log_capture log;
    ASSERT_TRUE(f.choose("dynamics / gate"));
    EXPECT_EQ(f.chain().size(), 0u);
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{chain_changed}));
    const auto errors = log.at_level(4);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("dsp_fx_insert_modules::item_selected() type 14: start values refused"),
              std::string::npos)
        << errors[0].message;
}

TEST(InsertEffectChooser, APluginThatNoLongerLoadsSaysSoOnceAndLeavesTheChain) {
    chooser_fixture f;
    f.plugins.read_cache(f.cache_entry("Broken", "Broken.so", 21, 1, true));
    ASSERT_TRUE(f.choose("reverb / reverb"));
    f.listener.messages.clear();
    ASSERT_TRUE(f.choose("VST Effects / Broken"));
    EXPECT_EQ(f.names(), (std::vector<std::string>{"reverb 1"}));
    const auto alerts = f.frame.responder.alerts_asked();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Alert!");
    EXPECT_EQ(alerts[0].message, "vst plugin cannot be loaded!");
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{chain_changed}));
}

TEST(InsertEffectChooser, SeparatorsAndSubmenusDoNothing) {
    chooser_fixture f;
    f.opened(*f.chooser);
    f.chooser->item_selected(f.frame.frame, routing_test::item_at(*f.chooser, "filter"));
    f.chooser->item_selected(f.frame.frame, routing_test::item_at(*f.chooser, "filter / ---------"));
    f.chooser->item_selected(f.frame.frame, nullptr);
    EXPECT_EQ(f.chain().size(), 0u);
    EXPECT_TRUE(f.listener.messages.empty());
}

TEST(InsertEffectChooser, TheMixerChannelVariantWritesItsChannelsChain) {
    chooser_fixture f;
    struct strip_case {
        int32_t layout;
        bool panorama_enabled;
    } cases[] = {{1, true}, {0, false}, {17, false}};
    for (const strip_case& c : cases) {
        SCOPED_TRACE(c.layout);
        dsp::mixer::channel* strip =
            f.mixer().find_channel(f.mixer().add_custom_channel(dsp::sampler::audio_channel_info(c.layout)));
        ASSERT_NE(strip, nullptr);
        VST::quendel::dsp_fx_insert_modules_mixer_channel m(nullptr, f.engine, strip, &f.plugins, nullptr,
                                                            &f.listener);
        m.files = f.access.get();
        f.opened(m);
        EXPECT_EQ((routing_test::item_at(m, "helper / panorama")->get()->flags &
                   platform::option_menu::disabled) == 0,
                  c.panorama_enabled);
        ASSERT_TRUE(f.routing_fixture::choose(m, "delay / delay"));
        ASSERT_EQ(strip->get_chain().size(), 1u);
        dsp_fx_module* added = nullptr;
        strip->get_chain().for_each_module([&](dsp_fx_module& d) { added = &d; });
        EXPECT_FLOAT_EQ(static_cast<dsp::sampler::delay_dsp_fx_module*>(added)->get_time(1),
                        c.layout > 1 ? 250.0f : 500.0f);
    }
    EXPECT_EQ(f.chain().size(), 0u) << "the section's chain is no strip's";
}

// On a real instance: the plug-in folder does not exist, the rescan finds nothing, and the list
// file is written all the same.
TEST(InsertEffectChooser, RefreshWritesThePluginListEvenWhenTheRescanFindsNothing) {
    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    env.set_program_folders(tmp);
    tmp.file("prefs/settings.cfg", "[Setup]\r\nversion = 1.0.3\r\nminimum mb ram to use = 0\r\n");
    auto* plugin = new App::CVSTEffect(&gui_test::recording_host);
    {
        oberlune::global_data& data = plugin->get_global_data();
        const std::filesystem::path list = std::filesystem::path(tmp / "prefs") / "vst_settings.cfg";
        std::filesystem::remove(list);
        routing_test::recording_listener listener;
        dsp_fx_insert_modules_layer chooser(nullptr, plugin->get_engine(), &data.get_vst_libraries(), nullptr,
                                            &listener);
        editor_test::popup_frame frame;
        frame.responder.choose("VST Effects / refresh");
        ASSERT_TRUE(chooser.popup(frame.frame, {}));
        EXPECT_TRUE(std::filesystem::exists(list));
        EXPECT_TRUE(listener.messages.empty()) << "the list shows at the next pop-up; the chain is untouched";
        EXPECT_NE(chooser_tree_of(chooser, frame).find("  -----\n  [ ] refresh\n"), std::string::npos);
    }
    plugin->getAeffect()->dispatcher(plugin->getAeffect(), effClose, 0, 0, nullptr, 0.0f);
}

} // namespace
