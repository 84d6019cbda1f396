// The mapping browser's controls and the settings page's surround grid on the standard editor:
// what each update shows for the settings and the project's three surround outputs, layouts a
// chunk may hold out of the table among them, and the two events and the full update that run
// them.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/browser/audio_browser_info.h"
#include "editor/core/main_view.h"
#include "engine/mixer/mixer.h"
#include "fx/core/audio_channel_info.h"
#include "plugin/global_settings.h"
#include "update_fixture.h"

namespace mapping_update_tests {

using namespace update_test;
using dsp::sampler::audio_channel_info;

// The name field and the output menu of slot j (0..8) of surround output n (1..3).
int32_t name_tag(int32_t n, int32_t j) { return j < 8 ? -470 - 8 * (n - 1) - j : -524 - (n - 1); }

class SurroundOutputs : public ::testing::Test, public update_editor {
protected:
    platform::gui::CView* menu(int32_t n, int32_t j) const {
        if (n == 1) return editor->controls.at(std::size_t(251 + j));
        return editor->control_by_tag(j < 8 ? -454 - 8 * (n - 2) - j : -522 - (n - 2));
    }
    void layouts(int32_t a, int32_t b, int32_t c) {
        dsp::mixer::mixer& m = current().get_mixer();
        const std::array<int32_t, 3> ids{a, b, c};
        for (int32_t k = 0; k < 3; ++k) m.set_surround_layout(k, audio_channel_info(ids[std::size_t(k)]));
    }
    // The names shown for output n, "" for a hidden slot; fails when a field and its menu disagree.
    std::vector<std::string> names(int32_t n) {
        std::vector<std::string> shown_names;
        for (int32_t j = 0; j < 9; ++j) {
            const bool field_shown = shown(name_tag(n, j));
            platform::gui::CView* m = menu(n, j);
            EXPECT_NE(m, nullptr) << n << " " << j;
            if (m) {
                EXPECT_EQ(m->isVisible(), field_shown) << n << " " << j;
            }
            if (!field_shown) {
                EXPECT_EQ(text(name_tag(n, j)), "") << n << " " << j;
            }
            shown_names.push_back(field_shown ? text(name_tag(n, j)) : "");
        }
        return shown_names;
    }
};

TEST_F(SurroundOutputs, TheGridShowsEachOutputsChannelsOnlyInSurroundMode) {
    using names_t = std::vector<std::string>;
    const names_t none(9, "");
    const names_t five_one{"L", "C", "R", "Ls", "Rs", "LFE", "", "", ""};
    const names_t stereo{"L", "R", "", "", "", "", "", "", ""};
    const names_t first_nine{"Ch. 1", "Ch. 2", "Ch. 3", "Ch. 4", "Ch. 5", "Ch. 6", "Ch. 7", "Ch. 8", "Ch. 9"};
    // 28 + n holds n plain channels.
    const int32_t twelve_channels = audio_channel_info::first_generic_layout - 1 + 12;
    const struct {
        const char* what;
        bool surround;
        std::array<int32_t, 3> layout;
        std::array<names_t, 3> expected;
    } cases[] = {
        {"surround off: nothing, whatever the outputs hold", false, {17, 1, twelve_channels}, {none, none, none}},
        {"5.1 in layout 17, stereo, and a layout of twelve channels shows its first nine", true,
         {17, 1, twelve_channels}, {five_one, stereo, first_nine}},
        {"layout ids a chunk held out of the table: no channels", true, {85, -1, 17}, {none, none, five_one}},
    };
    ASSERT_TRUE(open());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editor->settings.surround_mode = c.surround;
        layouts(c.layout[0], c.layout[1], c.layout[2]);
        editor->update_surround_output_controls();
        for (int32_t n = 1; n <= 3; ++n) EXPECT_EQ(names(n), c.expected[std::size_t(n - 1)]) << n;
        for (int32_t tag : {-494, -495, -496, -448, -449, -450, -451, -452, -453, -527, -599}) {
            ASSERT_NE(editor->control_by_tag(tag), nullptr) << tag;
            EXPECT_EQ(shown(tag), c.surround) << tag;
        }
    }
}

TEST_F(SurroundOutputs, StreamingDisplaysFollowTheSettingsWhileTheMetersAreOn) {
    ASSERT_TRUE(open());
    auto& s = editor->settings;
    s.rf_hdd_preload = 3000;
    s.rf_hdd_cache_time = 10000;
    s.rf_hdd_blocksize = 4096;
    s.minimum_mb_ram_to_use = 128;
    editor->update_surround_output_controls();
    EXPECT_FLOAT_EQ(value(-75), 1.0f);
    EXPECT_FLOAT_EQ(value(-191), 0.5f);
    EXPECT_FLOAT_EQ(value(-190), 0.0f);
    EXPECT_FLOAT_EQ(value(-530), 0.25f);
    // Without the meters the three streaming displays keep what they show; the memory is set.
    editor->status_meters_enabled = false;
    s.rf_hdd_preload = 100;
    s.rf_hdd_cache_time = 0;
    s.rf_hdd_blocksize = 65536;
    s.minimum_mb_ram_to_use = 512;
    editor->update_surround_output_controls();
    EXPECT_FLOAT_EQ(value(-75), 1.0f);
    EXPECT_FLOAT_EQ(value(-191), 0.5f);
    EXPECT_FLOAT_EQ(value(-190), 0.0f);
    EXPECT_FLOAT_EQ(value(-530), 1.0f);
}

TEST_F(SurroundOutputs, TheOutputTypeEventAndTheFullUpdateRunTheUpdates) {
    ASSERT_TRUE(open());
    editor->settings.surround_mode = true;
    layouts(1, 1, 1);
    editor->message(0x10047, nullptr);
    EXPECT_EQ(names(1)[0], "L");
    editor->settings.surround_mode = false;
    editor->full_gui_update();
    EXPECT_FALSE(shown(-470));

    // The mapping browser's event, and the full update, show its folder and option.
    quendel::audio_browser_info& browser = *editor->mapping_browser_info;
    browser.current_path = "/";
    browser.show_details = true;
    editor->message(0x1002C, nullptr);
    EXPECT_EQ(text(-396), "/");
    EXPECT_FLOAT_EQ(value(-410), 1.0f);
    browser.current_path = "/audio files/drums";
    browser.show_details = false;
    editor->full_gui_update();
    EXPECT_EQ(text(-396), "/audio files/drums");
    EXPECT_FLOAT_EQ(value(-410), 0.0f);
}

// Tab C of the settings page in surround mode, chosen through its tab button: 5.1, stereo and
// the first nine of twelve plain channels named over their output menus.
TEST_F(SurroundOutputs, ReviewPictureOfTheSurroundGrid) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/settings";
    std::filesystem::create_directories(folder);
    editor->settings.surround_mode = true;
    layouts(17, 1, audio_channel_info::first_generic_layout - 1 + 12);
    ASSERT_TRUE(open());
    editor->main_view->set_page(7);
    auto* tab = control<platform::gui::CControl>(-812);
    ASSERT_NE(tab, nullptr);
    tab->setValue(1.0f);
    editor->valueChanged(nullptr, tab);
    dispatch(effEditIdle);
    driver.render();
    EXPECT_TRUE(driver.save_png(folder + "/surround_outputs.png"));
    EXPECT_EQ(names(1)[5], "LFE");
}

} // namespace mapping_update_tests
