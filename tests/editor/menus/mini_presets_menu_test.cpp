// The module preset menu on the selected layer's filter: a chosen preset loads, the control
// shows its name, and files that cannot be loaded change nothing and say why.
#include "editor/menus/mini_presets_menu.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "preset_menu_fixture.h"

namespace {

using VST::quendel::mini_presets_menu;

struct mini_case : preset_test::preset_fixture {
    mini_case() {
        layer->get_filter().set_parameter(0, 0.25f);
        file("home/filters/Dark.qwp", filter_chunk());
        layer->get_filter().set_parameter(0, 0.75f);
        file("home/filters/Empty.qwp", "");
        // The layer's reverb settings: a preset of another type.
        file("home/filters/Reverb.qwp", chunk_of(layer->get_convolution()));
    }
    std::string filter_chunk() { return chunk_of(layer->get_filter()); }
    static std::string chunk_of(const dsp::sampler::dsp_fx_module& m) {
        std::string b(m.get_chunk_size(), '\0');
        m.save_chunk(b.data(), uint32_t(b.size()));
        return b;
    }
    std::unique_ptr<mini_presets_menu> make(bool rebuild = true) {
        return std::make_unique<mini_presets_menu>(sources(), engine, "layer/filter", &listener, "com.files.home/filters",
                                                   nullptr, "", "qwp", 0x1003D, rebuild);
    }
};

TEST(MiniPresetsMenu, AChosenPresetLoadsAndTheControlShowsItsName) {
    mini_case f;
    auto m = f.make();
    m->update();
    EXPECT_EQ(m->get_text(), "please select...");
    ASSERT_TRUE(f.choose(*m, "Dark"));
    EXPECT_FLOAT_EQ(f.layer->get_filter().get_parameter(0), 0.25f);
    EXPECT_EQ(f.layer->get_filter().get_preset_url(), "com.files.home/filters/Dark.qwp");
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{0x10043, 0x1003D}));
    m->update();
    EXPECT_EQ(m->get_text(), "Dark");
    EXPECT_EQ(f.shown(*m), "[x] Dark\n[ ] Empty\n[ ] Reverb\n");
    // A module without preset shows the prompt again.
    f.layer->get_filter().set_preset_url("");
    m->update();
    EXPECT_EQ(m->get_text(), "please select...");
    EXPECT_TRUE(f.alert_texts().empty());
}

TEST(MiniPresetsMenu, WithoutATargetOnlyTheMessageIsSentAndTheTextStays) {
    mini_case f;
    auto m = f.make();
    f.layer->get_filter().set_preset_url("com.files.home/filters/Dark.qwp");
    m->update();
    f.layer->set_selected(false);
    ASSERT_TRUE(f.choose(*m, "Dark"));
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{0x1003D}));
    m->update();
    EXPECT_EQ(m->get_text(), "Dark");
    EXPECT_FLOAT_EQ(f.layer->get_filter().get_parameter(0), 0.75f);
}

TEST(MiniPresetsMenu, FilesThatCannotBeLoadedChangeNothing) {
    struct row {
        const char* what;
        const char* choice;
        bool alert;
    } rows[] = {
        {"an empty file: nothing at all", "Empty", false},
        {"another type of module: the alert", "Reverb", true},
        {"a file gone since the menu opened: the alert", "Dark", true},
        {"a damaged file: the alert", "Damaged", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        mini_case f;
        std::string damaged = f.filter_chunk();
        damaged.resize(damaged.size() / 2);
        f.file("home/filters/Damaged.qwp", damaged);
        f.layer->get_filter().set_preset_url("com.files.home/filters/Old.qwp");
        auto m = f.make(false);
        m->update();
        f.shown(*m);
        if (std::string(r.choice) == "Dark") std::filesystem::remove(f.tmp / "home/filters/Dark.qwp");
        EXPECT_TRUE(f.choose(*m, r.choice));
        EXPECT_TRUE(f.listener.messages.empty());
        EXPECT_EQ(f.alert_texts().size(), r.alert ? 1u : 0u);
        if (r.alert) {
            EXPECT_EQ(f.alert_texts()[0].rfind("Holvo Oberlune: ", 0), 0u) << f.alert_texts()[0];
        }
        EXPECT_FLOAT_EQ(f.layer->get_filter().get_parameter(0), 0.75f);
        EXPECT_EQ(f.layer->get_filter().get_preset_url(), "com.files.home/filters/Old.qwp");
        m->update();
        EXPECT_EQ(m->get_text(), "Old");
    }
}

} // namespace
