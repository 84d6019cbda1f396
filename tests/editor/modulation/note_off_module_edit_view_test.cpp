// The note-off time modulator's view: its mode menu and the minimum and maximum times.
#include "editor/modulation/note_off_module_edit_view.h"

#include <gtest/gtest.h>

#include "base/chunks/chunk_test_support.h"
#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"
#include "editor/int_menu_rows.h"
#include "editor/modulation/module_menus.h"
#include "module_rack_fixture.h"

namespace note_off_module_edit_view_tests {

using namespace module_rack_test;
using VST::quendel::note_off_module_edit_view;
using view = note_off_module_edit_view;

struct note_off_rack : rack_fixture {
    explicit note_off_rack(bool open = true) {
        id = add(note_off("TIME MOD 1", open));
        show();
        settle();
    }
    note_off_module_edit_view& v() { return *view_as<note_off_module_edit_view>(0); }
    dsp::sampler::note_off_dsp_module& m() { return static_cast<dsp::sampler::note_off_dsp_module&>(*module(id)); }
    VST::quendel::note_off_module_option_menu& modes() {
        return *dynamic_cast<VST::quendel::note_off_module_option_menu*>(v().get_mode_menu()->get_menu());
    }
    int32_t id = 0;
};

TEST(NoteOffModuleEditView, TheModeMenuReadsAndWritesTheMode) {
    note_off_rack f;
    using editor_test::int_item_row;
    EXPECT_EQ(editor_test::int_item_rows(f.modes()),
              (std::vector<int_item_row>{{"poly note on - note off", "poly note on - off", 0, 0},
                                         {"poly note on - note on", "poly note on - on", 0, 1},
                                         {"poly note off - note on", "poly note off - on", 0, 2},
                                         {"mono note on - note on", "mono note on - on", 0, 3},
                                         {"mono note off - note on", "mono note off - on", 0, 4}}));
    EXPECT_EQ(f.modes().get_text(), "poly note on - off");
    f.modes().item_selected(nullptr, platform::option_menu::find_item_by_int(f.modes(), 4));
    EXPECT_EQ(f.m().get_mode(), 4);
    f.driver.idle();
    EXPECT_EQ(f.v().get_mode_menu()->text, "mono note off - on");
    f.modes().prepare(nullptr, {});
    const std::vector<int_item_row> rows = editor_test::int_item_rows(f.modes());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].flags, i == 4 ? platform::option_menu::checked : 0);
}

// A mode no item has gives an empty text and no check; the module keeps a stored mode inside its
// range (a chunk with mode 7 reads as 4).
TEST(NoteOffModuleEditView, AModeNoItemHasShowsNothing) {
    note_off_rack f;
    EXPECT_EQ(VST::quendel::short_label_of_value(f.modes(), 7), "");
    VST::quendel::check_only_value(f.modes(), 7);
    for (const auto& r : editor_test::int_item_rows(f.modes())) EXPECT_EQ(r.flags, 0) << r.label;
    std::vector<uint8_t> bytes(f.m().get_chunk_size());
    ASSERT_TRUE(f.m().save_chunk(bytes.data(), uint32_t(bytes.size())));
    bytes[96 + 3] = 7;
    const std::vector<uint8_t> payload(bytes.begin() + 8, bytes.end());
    f.m().load_chunk(chunks::chunk(chunks::load_tag(bytes.data()), chunk_test::exact_buffer(payload)));
    f.v().message(VST::quendel::message_module_preset_loaded, nullptr);
    EXPECT_EQ(f.m().get_mode(), 4);
    EXPECT_EQ(f.modes().get_text(), "mono note off - on");
}

TEST(NoteOffModuleEditView, TheTimesStepInWholeMilliseconds) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        float ms;
        const char* text;
    };
    const row rows[] = {
        {"minimum at 0.5", view::tag_minimum, 0.5f, 5000, "5.000 s"},
        {"minimum at 0", view::tag_minimum, 0.0f, 0, "0 ms"},
        {"maximum at 999 ms", view::tag_maximum, float(999.0 / 99000.0), 999, "999 ms"},
        {"maximum at 1000 ms", view::tag_maximum, float(1000.0 / 99000.0), 1000, "1.000 s"},
        {"maximum beyond 1", view::tag_maximum, 2.0f, 99000, "99.000 s"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        note_off_rack f;
        set_by_user(f.v(), r.tag, r.value);
        const auto& t = r.tag == view::tag_minimum ? f.m().get_minimum() : f.m().get_maximum();
        EXPECT_FLOAT_EQ(t.get_ms(), r.ms);
        f.v().update_controls();
        auto* d = dynamic_cast<VST::Controls::CVSTParamDisplayDeluxe*>(f.v().control_of(r.tag));
        EXPECT_EQ(shown_text(*d), r.text);
    }
}

TEST(NoteOffModuleEditView, FoldingHidesTheMenuAndBothTimes) {
    note_off_rack f;
    set_by_user(f.v(), module_edit_view::tag_fold, 0.0f);
    EXPECT_FALSE(f.v().get_mode_menu()->isVisible());
    EXPECT_FALSE(f.v().get_minimum()->isVisible());
    EXPECT_FALSE(f.v().get_maximum()->isVisible());
    EXPECT_TRUE(f.v().get_preset_control()->isVisible());
    EXPECT_TRUE(f.v().get_bypass_button()->isVisible());
    set_by_user(f.v(), module_edit_view::tag_fold, 1.0f);
    EXPECT_TRUE(f.v().get_mode_menu()->isVisible());
    EXPECT_FLOAT_EQ(f.v().get_maximum()->getDefaultValue(), 0.10101009f);
    EXPECT_EQ(f.v().get_maximum()->target.parameter, 1);
    EXPECT_EQ(f.v().get_bypass_button()->target.parameter, 2);
}

} // namespace note_off_module_edit_view_tests
