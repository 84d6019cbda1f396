// The step sequencer pro's view in the rack on a real module: what a closed view shows, the
// counts' and the swing's conversions, the keyswitch menu following the banks only from the
// next fold, a preset load, refused drops, and a review picture with the build's skin.
#include "editor/modulation/step_seq_pro_module_edit_view.h"

#include <gtest/gtest.h>

#include <set>

#include "../int_menu_rows.h"
#include "../menus/menu_review.h"
#include "base/test_temp_folder.h"
#include "controls/automation_controls.h"
#include "controls/param_display_deluxe.h"
#include "editor/midi/arranger_chord_menu.h"
#include "editor/midi/arranger_menus.h"
#include "editor/midi/midi_import_menus.h"
#include "editor/menus/standard_presets_menu.h"
#include "controls/option_menu_control.h"
#include "gui/bitmap_recorder.h"
#include "module_rack_fixture.h"
#include "modulation/smf_writer.h"

namespace step_seq_pro_view_tests {

using namespace module_rack_test;
using pro_view = VST::quendel::step_seq_pro_module_edit_view;
using dsp::sampler::step_sequenzer_pro_midi_module;


std::vector<int32_t> pro_ids(const effect_test::recording_listener& l) {
    std::vector<int32_t> out;
    for (const auto& r : l.messages) out.push_back(r.id);
    return out;
}

struct pro_rack : rack_fixture {
    explicit pro_rack(bool open = true, bool skin = false) : rack_fixture(skin) {
        auto m = step_sequenzer_pro_midi_module::create_for_rack(
            1, nullptr, dsp::sampler::arranger_settings::for_layer(0, 0, 0, 0, 100));
        m->set_flag(module_open, open);
        id = add(std::move(m), false);
        rack->set_modules(nullptr, &layer->get_modules());
        settle();
    }
    pro_view& v() { return *view_as<pro_view>(0); }
    step_sequenzer_pro_midi_module& m() { return static_cast<step_sequenzer_pro_midi_module&>(*module(id)); }
    bool shown(int32_t tag) { return v().control_of(tag)->isVisible(); }
    std::set<int32_t> shown_tags() {
        std::set<int32_t> tags;
        for (int32_t tag = 0; tag < 80; ++tag)
            if (VST::Controls::CVSTControl* c = v().control_of(tag); c && c->isVisible()) tags.insert(tag);
        return tags;
    }
    VST::Controls::CVSTParamDisplayDeluxe& display(int32_t tag) {
        return static_cast<VST::Controls::CVSTParamDisplayDeluxe&>(*v().control_of(tag));
    }
    int32_t id = 0;
};

TEST(StepSeqProView, ClosedShowsTheHeaderAndTheContinueSwitch) {
    pro_rack f(false);
    ASSERT_NE(f.view_as<pro_view>(0), nullptr);
    EXPECT_EQ(f.v().get_height(), 18);
    EXPECT_EQ(f.shown_tags(), (std::set<int32_t>{0, 1, 7, 11, 12}));
    // "previous bar" input quantisation hides the continue switch from the next fold on.
    f.m().set_start_mode(dsp::sampler::arranger_dsp_module::start_previous_bar);
    set_by_user(f.v(), module_edit_view::tag_fold, 1.0f);
    EXPECT_EQ(f.v().get_height(), 229);
    EXPECT_EQ(f.shown_tags(), (std::set<int32_t>{0, 1, 7, 11, 13, 14, 16, 31, 33, 59, 71, 72}));
    EXPECT_EQ(f.listener.messages.back().id, 0x10027);
}

TEST(StepSeqProView, CountsAndSwingConvert) {
    pro_rack f;
    struct row {
        int32_t tag;
        float v;
        int32_t count;
        const char* text;
    };
    const row rows[] = {
        {pro_view::tag_step_count, 0.0f, 1, "1"},   {pro_view::tag_step_count, 1.0f, 64, "64"},
        {pro_view::tag_step_count, 0.5f, 33, "33"}, {pro_view::tag_group_size, 0.2f, 4, "4"},
        {pro_view::tag_group_size, 1.0f, 16, "16"}, {pro_view::tag_group_size, 0.0f, 1, "1"},
    };
    for (const row& r : rows) {
        set_by_user(f.v(), r.tag, r.v);
        const int32_t count = r.tag == pro_view::tag_step_count ? f.m().get_step_count() : f.m().get_group_size();
        EXPECT_EQ(count, r.count) << r.tag << " " << r.v;
        EXPECT_EQ(shown_text(f.display(r.tag)), r.text) << r.tag << " " << r.v;
    }
    f.m().set_group_size(16);
    f.v().update_controls();
    EXPECT_EQ(f.display(pro_view::tag_group_size).getValue(), 1.0f);
    set_by_user(f.v(), pro_view::tag_swing, 0.1234f);
    EXPECT_FLOAT_EQ(f.m().get_settings().swing.get(), 12.3f);
    EXPECT_EQ(shown_text(f.display(pro_view::tag_swing)), "12.3 %");
    // The reset values: 16 steps, groups of 4, no swing; the counts carry no automation.
    EXPECT_FLOAT_EQ(f.display(pro_view::tag_step_count).getDefaultValue(), 15.0f / 63.0f);
    EXPECT_FLOAT_EQ(f.display(pro_view::tag_group_size).getDefaultValue(), 0.2f);
    EXPECT_EQ(dynamic_cast<VST::quendel::automation_param_display*>(f.v().control_of(pro_view::tag_step_count)),
              nullptr);
    EXPECT_EQ(dynamic_cast<VST::quendel::automation_param_display*>(f.v().control_of(pro_view::tag_group_size)),
              nullptr);
}

TEST(StepSeqProView, TheKeyswitchMenuFollowsTheBanksAtTheNextFold) {
    pro_rack f;
    EXPECT_FALSE(f.shown(pro_view::tag_keyswitch));
    ASSERT_NE(f.v().get_bank_menu(), nullptr);
    editor_test::popup_frame popup;
    popup.responder.choose("create new bank");
    ASSERT_TRUE(f.v().get_bank_menu()->popup(popup.frame, {}));
    EXPECT_EQ(f.m().get_banks().size(), 2u);
    f.settle();
    EXPECT_FALSE(f.shown(pro_view::tag_keyswitch)) << "not before the next fold";
    set_by_user(f.v(), module_edit_view::tag_fold, 0.0f);
    set_by_user(f.v(), module_edit_view::tag_fold, 1.0f);
    EXPECT_TRUE(f.shown(pro_view::tag_keyswitch));
    EXPECT_EQ(f.v().get_chord_menu()->get_text(), "C 2") << "key 48 in single mode";
}

TEST(StepSeqProView, APresetLoadShowsTheNewValues) {
    pro_rack f;
    auto preset = step_sequenzer_pro_midi_module::create_for_rack(
        2, nullptr, dsp::sampler::arranger_settings::for_layer(33.3f, 0, 0, 0, 100));
    preset->set_group_size(8);
    preset->set_option(dsp::sampler::arranger_dsp_module::option_latch, true);
    std::string bytes(preset->get_chunk_size(), '\0');
    ASSERT_TRUE(preset->save_chunk(bytes.data(), uint32_t(bytes.size())));
    set_by_user(f.v(), pro_view::tag_step_count, 1.0f);
    ASSERT_EQ(f.m().get_step_count(), 64);
    f.m().load_chunk(*VST::quendel::preset_chunk_of(bytes));
    f.listener.messages.clear();
    f.v().message(VST::quendel::message_module_preset_loaded, nullptr);
    EXPECT_EQ(shown_text(f.display(pro_view::tag_step_count)), "16");
    EXPECT_EQ(shown_text(f.display(pro_view::tag_group_size)), "8");
    EXPECT_EQ(shown_text(f.display(pro_view::tag_swing)), "33.3 %");
    EXPECT_EQ(f.v().control_of(pro_view::tag_latch)->getValue(), 1.0f);
    EXPECT_EQ(pro_ids(f.listener), std::vector<int32_t>{0x10027});
}

TEST(StepSeqProView, ThePresetMenuPastesItsOwnKindOnly) {
    pro_rack f;
    auto* presets = dynamic_cast<VST::quendel::standard_presets_menu*>(f.v().get_preset_control()->get_menu());
    ASSERT_NE(presets, nullptr);
    // A copied module's head: "dsmd", size, version, type id. The module loads only its own type.
    const auto head = [](int32_t type) {
        std::string h = "dsmd" + std::string(8, '\0') + std::string(4, '\0');
        h[15] = char(type);
        return h;
    };
    EXPECT_TRUE(presets->accepts_paste(head(step_sequenzer_pro_midi_module::type_id)));
    EXPECT_FALSE(presets->accepts_paste(head(dsp::sampler::arranger_dsp_module::type_id)));
}

TEST(StepSeqProView, DropsAreRefused) {
    pro_rack f;
    testing_support::temp_folder tmp;
    const std::string events =
        smf_writer::event(0, {0x90, 64, 90}) + smf_writer::event(480, {0x80, 64, 0}) + smf_writer::end_of_track();
    const std::string path = tmp.file("Dropped.mid", smf_writer::header(0, 1, 480) + smf_writer::track(events));
    const CPoint at = rack_fixture::at(200, 100);
    EXPECT_FALSE(f.driver.drop({path}, at.x, at.y));
    EXPECT_EQ(f.m().get_track_region_count(), 0u);
}

TEST(StepSeqProView, ReviewPicture) {
    pro_rack f(true, true);
    f.m().add_bank(1, 36);
    f.m().set_group_size(4);
    set_by_user(f.v(), module_edit_view::tag_fold, 0.0f);
    set_by_user(f.v(), module_edit_view::tag_fold, 1.0f);
    f.automation.reading = {1, 0.0f};
    platform::gui::bitmap_recorder recorder;
    f.settle();
    f.frame->setDirty(true);
    f.driver.render();
    EXPECT_TRUE(f.driver.save_png(menu_review::path("modulation", "step_seq_pro.png")));
    std::set<const CBitmap*> skin;
    for (uint32_t n : {2u, 15u, 16u, 17u, 23u, 37u, 40u, 43u, 79u, 95u, 96u, 108u, 120u})
        if (CBitmap* b = (*f.bitmaps)[n]) skin.insert(b);
    EXPECT_FALSE(recorder.bitmaps().empty());
    for (const auto& drawn : recorder.bitmaps()) EXPECT_TRUE(skin.count(drawn.bitmap)) << "a bitmap that is not the skin's";
}

} // namespace step_seq_pro_view_tests
