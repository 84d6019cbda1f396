// The list beside the zone map: its rows and height, the order by name, the clicks that choose
// what the zone map shows, mute sections, rename in place and make new sections, the markers and
// the fitted texts, the mute icon's four looks, the list without a layer, and a mute clicked
// while the layer plays.
#include "editor/mapping/mapping_list_sections.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "audio/tools/static_buffer_sample_source.h"
#include "controls/automation_access.h"
#include "gui/draw_context.h"
#include "mapping_list_fixture.h"

namespace mapping_list_test {

TEST(MappingSectionsList, RowsAndHeightFollowTheAlternatesAndFreeSections) {
    const struct {
        const char* name;
        int32_t free_sections;
        int32_t in_alternate;   // sections in the one alternate (0: no alternate)
        bool second_alternate;  // a second alternate holding the first alternate's first section too
        std::vector<std::string> texts;
        int32_t height;
    } rows[] = {
        {"nothing but the fixed rows", 0, 0, false, {"unassigned audio files", "midi files", ""}, 49},
        {"one free section", 1, 0, false, {"unassigned audio files", "midi files", "", "sections", "f0"}, 14 * 4 + 21},
        {"every section in an alternate: no sections header", 0, 2, false,
         {"unassigned audio files", "midi files", "alternates / sections", "A a1", "m0", "m1", ""}, 14 * 6 + 21},
        {"a section in two alternates: listed twice, counted once", 1, 1, true,
         {"unassigned audio files", "midi files", "alternates / sections", "A a1", "m0", "A a2", "m0", "", "sections",
          "f0"},
         14 * (2 + 2 + 2 + 1 + 1) + 21},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        list_fixture f;
        std::vector<int32_t> members;
        for (int32_t i = 0; i < r.in_alternate; ++i) members.push_back(f.add_section("m" + std::to_string(i)));
        for (int32_t i = 0; i < r.free_sections; ++i) f.add_section("f" + std::to_string(i));
        if (r.in_alternate > 0) f.add_alternate("a1", members);
        if (r.second_alternate) f.add_alternate("a2", {members[0]});
        std::vector<std::string> texts = f.texts();
        // The first separator comes right after the fixed rows; the second before the free sections.
        texts.erase(std::find(texts.begin(), texts.end(), std::string()));
        EXPECT_EQ(texts, r.texts);
        EXPECT_EQ(f.list->get_content_height(), r.height);
    }
}

TEST(MappingSectionsList, TheAlphabeticalFlagSortsByUnsignedBytes) {
    list_fixture f;
    for (const char* name : {"apple", "\xC3\xA9lan", "Zebra", "mango"}) f.add_section(name);
    const int32_t a = f.add_alternate("zz");
    f.add_alternate("Alt");
    (void)a;
    f.layer->set_view_options(f.layer->get_view_options() | layer_audio::view_alphabetical);
    std::vector<std::string> texts = f.texts();
    const std::vector<std::string> expected = {"unassigned audio files", "midi files", "", "alternates / sections",
                                               "A Alt", "A zz", "", "sections", "Zebra", "apple", "mango",
                                               "\xC3\xA9lan"};
    EXPECT_EQ(texts, expected);
    f.layer->set_view_options(f.layer->get_view_options() & ~layer_audio::view_alphabetical);
    EXPECT_EQ(f.texts()[8], "apple") << "list order without the flag";
}

TEST(MappingSectionsList, ClicksChooseWhatTheZoneMapShows) {
    // The command-click on the only shown entry: hidden, its zones deselected.
    {
        list_fixture f;
        f.layer->clear_flags(layer_audio::flag_show_unsectioned | layer_audio::flag_show_midi_file_zones);
        const int32_t s = f.add_section("pads", true);
        f.add_zone(s, true);
        f.add_zone(0, false);
        f.click_row("pads", kLButton | kCommand);
        EXPECT_FALSE(f.shown(s));
        EXPECT_EQ(f.layer->count_selected_mapping_rows(), 0);
        EXPECT_EQ(f.selection(), (std::vector<bool>{false, false}));
        EXPECT_EQ(f.listener.count(mapping_sections_content::event_zones_changed), 1);
    }
    // A secondary click without a section menu: on a hidden section that section alone, on a shown one nothing.
    {
        list_fixture f;
        const int32_t a = f.add_section("a", true);
        const int32_t b = f.add_section("b", false);
        f.add_zone(b, false);
        f.click_row("b", kRButton);
        EXPECT_FALSE(f.shown(a));
        EXPECT_TRUE(f.shown(b));
        EXPECT_EQ(f.selection(), std::vector<bool>{true});
        f.driver.advance_ms(1000);
        f.click_row("b", kRButton);
        EXPECT_TRUE(f.shown(b)) << "a secondary click on a shown section changes nothing";
    }
    // A plain click on the unassigned files: only they are shown, only their zones selected.
    {
        list_fixture f;
        const int32_t s = f.add_section("s", true);
        f.add_zone(s, true);
        f.add_zone(0, false);
        f.click_row("unassigned audio files");
        EXPECT_FALSE(f.shown(s));
        EXPECT_NE(f.layer->get_flags() & layer_audio::flag_show_unsectioned, 0u);
        EXPECT_EQ(f.layer->get_flags() & layer_audio::flag_show_midi_file_zones, 0u);
        EXPECT_EQ(f.selection(), (std::vector<bool>{false, true}));
    }
}

TEST(MappingSectionsList, ADoubleClickRenamesTheOneShownSectionElseActsAsAClick) {
    const struct {
        const char* name;
        bool second_shown;
        bool renames;
    } rows[] = {{"the single shown section", false, true}, {"one of two shown: a plain click", true, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        list_fixture f;
        f.layer->clear_flags(layer_audio::flag_show_unsectioned | layer_audio::flag_show_midi_file_zones);
        const int32_t a = f.add_section("pads", true);
        const int32_t b = f.add_section("keys", r.second_shown);
        // The click before anywhere on the list: here the empty area, which changes nothing.
        f.click_list(CPoint(60, 500));
        f.driver.advance_ms(150);
        f.listener.log.clear();
        f.click_row("pads");
        EXPECT_EQ(f.list->name_edit.isVisible(), r.renames);
        if (r.renames) {
            const mapping_row row = f.row_of("pads");
            EXPECT_EQ(f.list->name_edit.section_index, a);
            EXPECT_EQ(f.list->name_edit.getViewSize(),
                      CRect(row.rect.left + 19, row.rect.top + 1, row.rect.right, row.rect.bottom));
            EXPECT_EQ(f.window->getFocusView(), &f.list->name_edit);
            EXPECT_TRUE(f.list->name_edit.editing);
            EXPECT_TRUE(f.listener.log.empty()) << "a rename that starts sends nothing";
        } else {
            EXPECT_TRUE(f.shown(a));
            EXPECT_FALSE(f.shown(b));
            EXPECT_EQ(f.listener.count(mapping_sections_content::event_zones_changed), 1);
        }
    }
}

TEST(MappingSectionsList, QuickClicksInTheEmptyAreaMakeSectionsFromTheSelectedZones) {
    list_fixture f;
    f.add_zone(0, true);
    f.add_zone(0, false);
    const CPoint empty(100, 400);
    const struct {
        int32_t after_ms;
        bool header;  // on the "sections" header instead of the empty area
        size_t sections_after;
    } clicks[] = {
        {1000, false, 0}, {399, false, 1}, {399, false, 2}, {400, false, 2}, {200, true, 3},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.after_ms);
        f.driver.advance_ms(c.after_ms);
        if (c.header)
            f.click_row("sections");
        else
            f.click_list(empty);
        EXPECT_EQ(f.listed_sections().size(), c.sections_after);
    }
    std::vector<std::string> names;
    for (const keygroup* k : f.listed_sections()) names.push_back(k->get_name());
    EXPECT_EQ(names, (std::vector<std::string>{"untitled new section 1", "untitled new section 2",
                                               "untitled new section 3"}));
    // The selected zone moved into each new section in turn; the other stays where it was.
    ASSERT_EQ(f.listed_sections().size(), 3u);
    EXPECT_EQ(f.layer->get_zones()[0]->get_section_id(), f.listed_sections().back()->get_id());
    EXPECT_EQ(f.layer->get_zones()[1]->get_section_id(), 0);
    const int32_t first_id = f.listed_sections().front()->get_id();
    const auto made = std::find(f.listener.log.begin(), f.listener.log.end(),
                                std::pair<int32_t, int32_t>{mapping_sections_content::event_section_made, first_id});
    ASSERT_NE(made, f.listener.log.end());
    ASSERT_GE(std::distance(made, f.listener.log.end()), 3);
    EXPECT_EQ(std::next(made)->first, mapping_sections_content::event_lists_changed);
    EXPECT_EQ(std::next(made, 2)->first, mapping_sections_content::event_zones_changed);
    EXPECT_EQ(f.listener.count(mapping_sections_content::event_section_made), 3);
}

TEST(MappingSectionsList, OptionOrTheIconMutesASectionThroughItsAutomationTarget) {
    list_fixture f;
    const int32_t s = f.add_section("s", false);
    const struct {
        const char* name;
        int32_t x;
        int32_t buttons;
        bool muted_after;
    } rows[] = {
        {"Option on the name", 60, kLButton | kAlt, true},
        {"a click on the icon", 5, kLButton, false},
        {"the icon zone's last pixel", 16, kLButton, true},
        {"the first pixel past it: a plain click", 17, kLButton, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        f.driver.advance_ms(1000);
        f.click_row("s", r.buttons, r.x);
        EXPECT_EQ(f.layer->find_section(s)->has_flag(keygroup::flag_mute), r.muted_after);
    }
    EXPECT_TRUE(f.shown(s)) << "the plain click showed it";
}

TEST(MappingSectionsList, MarkersAndFittedTexts) {
    keygroup s{dsp::sampler::keygroup_settings{}};
    const struct {
        int32_t key;
        uint32_t flags;
        std::vector<std::string> markers;
    } rows[] = {
        {0, 0, {"(C-2)"}},
        {60, 0, {"(C3)"}},
        {127, 0, {"(G8)"}},
        {-1, 0, {}},
        {-1, keygroup::flag_upwards_only | keygroup::flag_downwards_only, {}},
        {-1, keygroup::flag_downwards_only, {"(dw)"}},
        {-1, keygroup::flag_upwards_only, {"(up)"}},
        {-1, keygroup::flag_right_hand, {"(r)"}},
        {-1, keygroup::flag_left_hand | keygroup::flag_right_hand, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.key) + " " + std::to_string(r.flags));
        s.keyswitch_key = r.key;
        s.set_flags(r.flags);
        std::vector<std::string> texts;
        for (const mapping_marker& m : mapping_markers(s)) texts.push_back(m.text);
        EXPECT_EQ(texts, r.markers);
    }

    platform::gui::COffscreenContext context(400, 20);
    context.setFont(platform::gui::test_font_name, 8);
    mapping_row row;
    row.kind = row_free_section;
    const struct {
        const char* name;
        int32_t right;
        const char* text;
        bool cut;     // ends in "..."
        bool empty;
    } fits[] = {
        {"room enough", 400, "pads", false, false},
        {"too wide", 170, "a very long section name that cannot fit", true, false},
        {"no room for one character and the dots", 143, "pads and more", false, true},
    };
    for (const auto& t : fits) {
        SCOPED_TRACE(t.name);
        row.rect = CRect(0, 0, t.right, 14);
        row.text = t.text;
        const std::string shown = mapping_fitted_text(&context, row, true);
        EXPECT_EQ(shown.empty(), t.empty) << shown;
        EXPECT_EQ(shown.size() > 3 && shown.compare(shown.size() - 3, 3, "...") == 0, t.cut) << shown;
        if (!t.cut && !t.empty) {
            EXPECT_EQ(shown, t.text);
        }
    }
    row.kind = row_header;
    row.rect = CRect(0, 0, 400, 14);
    row.text = "alternates / sections";
    EXPECT_EQ(mapping_fitted_text(&context, row, true), "ALTERNATES / SECTIONS");
}

namespace {

// The icon rows of the strip as the drawing picks them.
struct icon_probe : mapping_sections_content {
    using mapping_list_content::icon_state;
};

} // namespace

TEST(MappingSectionsList, TheMuteIconTakesTheRowOfItsAutomationState) {
    list_fixture f;
    using dsp::sampler::automation_container;
    const struct {
        const char* name;
        std::vector<int32_t> commands;
        int32_t row;
    } rows[] = {
        {"no assignment", {}, 0},
        {"being learned", {automation_container::learn_midi}, 18},
        {"assigned", {automation_container::assign_midi}, 36},
        {"assigned and bypassed", {automation_container::assign_midi, automation_container::toggle_bypass}, 54},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const int32_t s = f.add_section(r.name);
        for (int32_t command : r.commands) {
            dsp::sampler::automation_item request;
            request.kind = command;
            request.source_number = 20 + s;
            request.target_type = dsp::sampler::automation_item::target_section_parameter;
            request.section_id = s;
            request.parameter = 21;
            request.maximum = 1.0f;
            f.layer->apply_automation_item(request);
        }
        const automation_container automation = f.layer->get_automation();
        EXPECT_EQ(icon_probe::icon_state(&automation, f.layer->find_section(s)), r.row);
    }
}

TEST(MappingSectionsList, WithoutALayerNothingIsDrawnAndClicksOnlyTakeTheFocus) {
    list_fixture f;
    f.add_section("s", true);
    f.frame->clear_layer();
    EXPECT_EQ(f.list->get_content_height(), 49);
    EXPECT_TRUE(f.rows().empty());
    f.click_list(CPoint(60, 5));
    f.driver.advance_ms(100);
    f.click_list(CPoint(60, 400));
    f.click_list(CPoint(60, 400));
    EXPECT_EQ(f.window->getFocusView(), f.list);
    EXPECT_TRUE(f.listener.log.empty());
    EXPECT_EQ(f.listed_sections().size(), 1u);
    f.driver.render();
    EXPECT_EQ(f.driver.pixel(50, 18 + 5), (CColor{0, 0, 0, 255})) << "the frame's black ground, no row";
}

// A mute clicked while the engine plays notes of the section on the audio thread: the voice
// start reads the flags word while the list switches the mute bit (ThreadSanitizer runs this).
TEST(MappingSectionsList, AMuteClickedWhileNotesPlayIsClean) {
    std::vector<float> data(20000, 0.25f);
    float* channels[1] = {data.data()};
    audio::static_buffer_sample_source source(channels, int64_t(data.size()), 1, 0, 44100.0f);
    const dsp::sampler::zone_sample part(&source, nullptr, "flat");
    list_fixture f;
    constexpr int32_t frames = 128;
    f.engine.set_block_size(frames);
    const int32_t s = f.add_section("s", false);
    {
        dsp::sampler::zone_settings keys;
        keys.key_low = 0;
        keys.key_high = 127;
        keys.root_key = 60;
        keys.section_id = s;
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(f.layer->get_layer_lock());
        f.layer->add_zone(dsp::sampler::zone(keys, part));
    }
    f.layer->refresh_sections();
    std::atomic<bool> done{false};
    std::atomic<int32_t> blocks{0};
    std::thread audio_thread([&] {
        std::vector<float> left(frames), right(frames);
        float* outputs[2] = {left.data(), right.data()};
        for (uint8_t key = 0; !done.load(); key = uint8_t((key + 1) & 63)) {
            f.engine.receive_midi(0, midi::midi_message(0x90, uint8_t(36 + key), 100, 0, 0));
            f.engine.process(outputs, frames);
            f.engine.receive_midi(0, midi::midi_message(0x80, uint8_t(36 + key), 0, 0, 0));
            f.engine.process(outputs, frames);
            blocks.fetch_add(1);
        }
    });
    for (int i = 0; i < 40; ++i) {
        const int32_t before = blocks.load();
        while (blocks.load() < before + 1) std::this_thread::yield();
        f.driver.advance_ms(1000);
        f.click_row("s", kLButton | kAlt);
    }
    done = true;
    audio_thread.join();
    const keygroup& section = *f.layer->find_section(s);
    EXPECT_FALSE(section.has_flag(keygroup::flag_mute)) << "forty switches";
    EXPECT_FALSE(section.has_flag(keygroup::flag_shown)) << "no other bit changed";
    EXPECT_TRUE(section.has_flag(keygroup::flag_tempo_sync));
}

} // namespace mapping_list_test
