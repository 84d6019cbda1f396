// The MIDI-file browser over Standard MIDI Files generated here: the bars counted in the files'
// own time signatures, the meter and tempo texts and their zero guards, which files are listed and how they are named, the searches by
// column, the orders with the exact bars quotient, the keys of an import in each key mode, and
// the preview through the selected layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include "base/test_wait.h"
#include "browser_kinds_fixture.h"
#include "editor/browser/layer_browser_display.h"
#include "editor/browser/midi_browser_display.h"
#include "editor/browser/midi_files_browser_info.h"
#include "editor/midi/midi_menus.h"
#include "gui_support/menu_responder.h"
#include "modulation/midi_file_importer.h"

namespace {

using kinds_test::kinds_fixture;
using kinds_test::strings_list;
using platform::gui::CPoint;
using platform::gui::CRect;
using quendel::midi_browser_display;
using quendel::midi_files_browser_info;

constexpr const char* midi_folder = "content/midi files/";

std::string be(uint32_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += char((value >> (8 * i)) & 0xFF);
    return out;
}

// A format-0 file at 960 ticks per quarter: optional meter and tempo, one short note at the
// start of its last bar, so the importer ends it after that many bars.
struct smf {
    int bars = 1;
    int numerator = 0;  // 0: no time signature event
    int denominator_log2 = 2;
    double bpm = 0.0;   // 0: no tempo event
    std::string bytes() const {
        const int num = numerator == 0 ? 4 : numerator;
        const uint32_t bar = uint32_t(960 * 4 * num / (1 << denominator_log2));
        std::string track;
        if (numerator != 0)
            track += std::string("\x00\xFF\x58\x04", 4) + char(numerator) + char(denominator_log2) + "\x18\x08";
        if (bpm != 0.0) track += std::string("\x00\xFF\x51\x03", 4) + be(uint32_t(60000000.0 / bpm), 3);
        const uint32_t start = bar * uint32_t(bars - 1);
        // The delta as a variable-length number.
        std::string delta;
        for (uint32_t v = start, first = 1;; first = 0) {
            delta.insert(delta.begin(), char((v & 0x7F) | (first ? 0 : 0x80)));
            v >>= 7;
            if (v == 0) break;
        }
        track += delta + "\x90\x3C\x64" + std::string("\x60\x80\x3C\x00", 4) + std::string("\x00\xFF\x2F\x00", 4);
        return "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(960, 2) + "MTrk" + be(uint32_t(track.size()), 4) + track;
    }
};

midi::midi_region imported(const smf& file) {
    midi::midi_region region(960);
    midi_file_importer::import(file.bytes(), region);
    return region;
}

struct midi_fixture : kinds_fixture {
    std::unique_ptr<midi_files_browser_info> info;
    midi_browser_display* display = nullptr;

    midi_files_browser_info& make() { return make_info(info); }
    midi_browser_display& make_display() {
        make();
        VST::Controls::fill_browser_columns(info->display_config, VST::Controls::browser_column_set::midi_files);
        display = &show(new midi_browser_display(CRect(0, 0, 551, 160), &listener, icons, CPoint(), 0,
                                                 platform::gui::test_font_name, kinds_test::colours, 8, *info,
                                                 0x10038, info->display_config, false, engine()));
        return *display;
    }
    std::string write(const std::string& relative, const smf& file = {}) {
        return tmp.file(std::string(midi_folder) + relative, file.bytes());
    }
    std::vector<quendel::browser_midi_files_item_info> visible() {
        settle(*info);
        std::vector<quendel::browser_midi_files_item_info> rows;
        info->get_visible_list(rows);
        return rows;
    }
};


// A format-0 file at 960 ticks per quarter from timed events: time signatures where runs of
// bars begin, and a short note at the start of each bar, so the file ends 96 ticks into its
// last bar, or exactly on a bar line when asked.
struct meter_run {
    int bars;
    int numerator;       // 0: no time signature event for the run (4/4)
    int denominator_log2;
    int beats_in = 0;    // the run starts this many quarters into the bar before it
};
uint32_t bar_ticks(const meter_run& run) {
    const int numerator = run.numerator == 0 ? 4 : run.numerator;
    return uint32_t(960 * 4 * numerator / (1 << run.denominator_log2));
}
std::string smf_of_runs(const std::vector<meter_run>& runs, bool end_on_bar_line = false) {
    std::vector<std::pair<uint32_t, std::string>> events;
    uint32_t at = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const meter_run& run = runs[r];
        if (r > 0 && run.beats_in > 0) at -= bar_ticks(runs[r - 1]) - uint32_t(960 * run.beats_in);
        if (run.numerator != 0)
            events.push_back({at, std::string("\xFF\x58\x04", 3) + char(run.numerator) + char(run.denominator_log2) + "\x18\x08"});
        for (int b = 0; b < run.bars; ++b, at += bar_ticks(run)) {
            events.push_back({at, "\x90\x3C\x64"});
            events.push_back({at + 96, std::string("\x80\x3C\x00", 3)});
        }
    }
    const uint32_t last = end_on_bar_line ? at : at - bar_ticks(runs.back()) + 96;
    events.push_back({last, std::string("\xFF\x2F\x00", 3)});
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string track;
    uint32_t previous = 0;
    for (const auto& [tick, bytes] : events) {
        std::string delta;
        for (uint32_t v = tick - previous, first = 1;; first = 0) {
            delta.insert(delta.begin(), char((v & 0x7F) | (first ? 0 : 0x80)));
            v >>= 7;
            if (v == 0) break;
        }
        track += delta + bytes;
        previous = tick;
    }
    return "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(960, 2) + "MTrk" + be(uint32_t(track.size()), 4) + track;
}

TEST(midi_files_browser_info, TheBarsColumnCountsTheFilesOwnBars) {
    const struct {
        const char* name;
        std::vector<meter_run> runs;
        bool end_on_bar_line;
        const char* bars;
        const char* meter;
    } cases[] = {
        {"no time signature: 4/4", {{3, 0, 2}}, false, "3 bars", "4 / 4"},
        {"one bar of 4/4", {{1, 4, 2}}, false, "1 bar", "4 / 4"},
        {"two bars of 4/4 ending on the bar line", {{2, 4, 2}}, true, "2 bars", "4 / 4"},
        {"one bar of 7/8", {{1, 7, 3}}, false, "1 bar", "7 / 8"},
        {"three bars of 7/8", {{3, 7, 3}}, false, "3 bars", "7 / 8"},
        {"one bar of 5/8", {{1, 5, 3}}, false, "1 bar", "5 / 8"},
        {"four bars of 5/8", {{4, 5, 3}}, true, "4 bars", "5 / 8"},
        {"two bars of 3/4, then three of 6/8", {{2, 3, 2}, {3, 6, 3}}, false, "5 bars", "6 / 8"},
        {"4/4, then 3/4 two beats into its second bar", {{2, 4, 2}, {1, 3, 2, 2}}, false, "3 bars", "3 / 4"},
    };
    midi_fixture f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = f.tmp.file(std::string("bars/") + c.name + ".mid", smf_of_runs(c.runs, c.end_on_bar_line));
        const quendel::browser_midi_files_item item("/x.mid", "x.mid", files::filepath(path), 0);
        ASSERT_TRUE(item.info_read);
        EXPECT_EQ(quendel::midi_bars_text(item), c.bars);
        EXPECT_EQ(quendel::midi_meter_text(item.midi_region), c.meter);
        EXPECT_EQ(quendel::midi_info_text(item), std::string(c.bars) + ", " + c.meter + " , 120.0 bpm");
    }
    // A file of no ticks: no bar started.
    const std::string empty = f.tmp.file("bars/empty.mid", "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(960, 2) +
                                                               "MTrk" + be(4, 4) + std::string("\x00\xFF\x2F\x00", 4));
    const quendel::browser_midi_files_item nothing("/e.mid", "e.mid", files::filepath(empty), 0);
    ASSERT_TRUE(nothing.info_read);
    EXPECT_EQ(quendel::midi_bars_text(nothing), "0 bars");
}

TEST(midi_files_browser_info, TextsOfAFile) {
    const struct {
        const char* name;
        smf file;
        const char* meter;
        const char* tempo;
    } cases[] = {
        {"no meta events", {1}, "4 / 4", "120.0 bpm"},
        {"four bars of 3/4 at 90", {4, 3, 2, 90.0}, "3 / 4", "90.0 bpm"},
    };
    for (const auto& c : cases) {
        const midi::midi_region region = imported(c.file);
        EXPECT_EQ(quendel::midi_meter_text(region), c.meter) << c.name;
        EXPECT_EQ(quendel::midi_tempo_text(region), c.tempo) << c.name;
    }
    EXPECT_EQ(quendel::midi_meter_search_text(imported({1})), "4 / 4 4/4");
    // A zero field shows no meter.
    for (const char* field : {"numerator", "denominator"}) {
        midi::midi_region region = imported({2});
        if (std::string(field) == "numerator") region.signature.numerator = 0;
        if (std::string(field) == "denominator") region.signature.denominator = 0;
        EXPECT_EQ(quendel::midi_meter_text(region), "") << field;
    }
}

TEST(midi_files_browser_info, ListsReadableFilesAndFindsOthersOnlyByName) {
    midi_fixture f;
    f.write("Groove.mid");
    f.write("Loops/Waltz.mid", {2, 3, 2, 90.0});
    f.write("Loops/Odd.mid", {1, 7, 3});
    f.tmp.file(std::string(midi_folder) + "Broken/Groove.mid", "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(0, 2));
    f.tmp.file(std::string(midi_folder) + "notes.txt", "notes about grooves");
    // Too large to be read whole by a scan: it stays unread, so it is not listed.
    const std::string large = f.write("Large.mid");
    std::filesystem::resize_file(large, quendel::browser_midi_files_item::largest_read);
    midi_files_browser_info& b = f.make();
    EXPECT_EQ(f.rows(b), (strings_list{"Broken", "Groove.mid", "Loops"}));
    const struct {
        int32_t type;
        const char* words;
        strings_list found;
    } searches[] = {
        {4, "4/4", {"Groove.mid"}},
        {-1, "4/4", {"Groove.mid"}},
        {4, "7 / 8", {"Odd.mid"}},
        {3, "bar", {"Groove.mid", "Odd.mid", "Waltz.mid"}},
        {5, "90.0", {"Waltz.mid"}},
        {10, "loops", {"Odd.mid", "Waltz.mid"}},
        {-1, "loops", {}},  // "All" never looks at the folder
        {10, "groove", {}},
        {0, "notes", {"notes.txt"}},
        {-1, "notes", {"notes.txt"}},
        {0, "groove", {"Groove.mid", "Groove.mid"}},  // the unreadable one too, by its name
        {3, "notes", {}},
    };
    for (const auto& s : searches) {
        b.set_search_type_filter(s.type);
        b.set_search_string(s.words);
        strings_list found = f.rows(b);
        for (std::string& name : found) name.erase(0, name.find_first_not_of(' '));
        EXPECT_EQ(found, s.found) << s.type << " " << s.words;
    }
}

TEST(midi_files_browser_info, OrdersOfTheColumns) {
    midi_fixture f;
    f.write("a one.mid", {1});
    f.write("b seven eighths.mid", {1, 7, 3, 140.0});
    f.write("c two.mid", {2, 4, 2, 100.0});
    midi_files_browser_info& b = f.make();
    const auto rows = f.visible();
    ASSERT_EQ(rows.size(), 3u);
    const auto& one = *rows[0].item;
    const auto& odd = *rows[1].item;
    const auto& two = *rows[2].item;
    const struct {
        int32_t column;
        bool one_before_odd;
        bool odd_before_two;
        bool two_before_one;
    } cases[] = {
        {0, true, true, false},
        {3, true, true, false},   // one bar and one bar (of 7/8) by name, then two
        {4, false, true, false},  // 7/8 before 4/4; the two 4/4 by name
        {5, true, false, true},   // 100 and 120 before 140
    };
    for (const auto& c : cases) {
        const auto compare = quendel::midi_files_comparator(c.column);
        EXPECT_EQ(compare(one, odd), c.one_before_odd) << c.column;
        EXPECT_EQ(compare(odd, two), c.odd_before_two) << c.column;
        EXPECT_EQ(compare(two, one), c.two_before_one) << c.column;
    }
    b.set_sort_order(5, false);
    EXPECT_EQ(f.rows(b), (strings_list{"c two.mid", "a one.mid", "b seven eighths.mid"}));
}

TEST(midi_browser_display, NamesAndCells) {
    midi_fixture f;
    f.write("Groove.mid");
    f.tmp.file(std::string(midi_folder) + "Groove.mid.bad", "MThd" + be(6, 4));
    auto& d = f.make_display();
    f.info->set_search_type_filter(0);
    f.info->set_search_string("groove");
    f.settle(*f.info);
    f.driver.idle();
    const auto& rows = d.get_rows();
    ASSERT_EQ(rows.size(), 2u);
    std::string text;
    d.get_item_name(rows[0], text);
    EXPECT_EQ(text, "Groove");
    d.get_item_name(rows[1], text);
    EXPECT_EQ(text, "Groove.mid.bad");
    EXPECT_EQ(d.get_info_text(rows[0]), "1 bar, 4 / 4 , 120.0 bpm");
}

TEST(midi_browser_display, ImportKeysInEachMode) {
    const struct {
        const char* name;
        int32_t layout;
        int32_t first_key;
        int files;
        std::vector<int32_t> keys;
    } cases[] = {
        {"chromatic from 60", 769, 60, 3, {60, 61, 62}},
        {"white keys from 61", 785, 61, 3, {62, 64, 65}},
        {"black keys from 60", 801, 60, 3, {61, 63, 66}},
        {"white keys from 127", 785, 127, 2, {127, 0}},
        {"chromatic from 126 wraps", 769, 126, 3, {126, 127, 0}},
        {"black keys from 127 wrap", 801, 127, 1, {1}},
    };
    for (const auto& c : cases) {
        midi_fixture f;
        for (int i = 0; i < c.files; ++i) f.write("f" + std::to_string(i) + ".mid");
        dsp::sampler::layer_audio* layer = f.add_layer("target");
        auto& d = f.make_display();
        f.info->import_layout = c.layout;
        f.info->import_key = c.first_key;
        for (int i = 0; i < c.files; ++i) f.info->toggle_row_selection(i);
        d.import_selected(false);
        std::vector<int32_t> keys;
        for (const auto& z : layer->get_zones()) keys.push_back(z->get_root_key());
        std::sort(keys.begin(), keys.end());
        std::vector<int32_t> expected = c.keys;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keys, expected) << c.name;
        EXPECT_EQ(f.listener.events, (strings_list{"1000F", "10019"})) << c.name;
    }
}

TEST(midi_browser_display, AnImportNamesZonesSkipsFailingFilesAndMakesAMissingLayer) {
    midi_fixture f;
    f.write("a/drums.take.mid");
    f.write("b/Groove.mid");
    f.write("c/later.mid");
    f.engine().get_project().get_selected_multi().deselect_all_layers();
    auto& d = f.make_display();
    ASSERT_EQ(f.rows(*f.info), (strings_list{"a", "b", "c"}));
    // The second file goes bad after it was listed: it takes no key and shows its alert.
    f.tmp.file(std::string(midi_folder) + "b/Groove.mid", "MThd but not a MIDI file");
    f.info->import_key = 60;
    for (int i = 0; i < 3; ++i) f.info->toggle_row_selection(i);
    f.ui.queue_alert_answer(0);
    d.on_item_chosen(0, 0);
    EXPECT_EQ(f.alerts(), (strings_list{quendel::midi_import_question, "midi_file_importer::import() file not valid!"}));
    dsp::sampler::layer_audio* layer = f.engine().get_project().get_selected_layer();
    ASSERT_NE(layer, nullptr);
    std::vector<std::pair<std::string, int32_t>> zones;
    for (const auto& z : layer->get_zones()) zones.emplace_back(z->get_name(), z->get_root_key());
    std::sort(zones.begin(), zones.end());
    EXPECT_EQ(zones, (std::vector<std::pair<std::string, int32_t>>{{"drums", 60}, {"later", 61}}));
    for (const auto& z : layer->get_zones()) EXPECT_TRUE(z->is_selected());
    EXPECT_EQ(f.listener.events, (strings_list{"1000F", "10019"}));
    // Cancel imports nothing.
    f.listener.events.clear();
    f.ui.queue_alert_answer(1);
    d.on_item_chosen(0, 0);
    EXPECT_EQ(layer->get_zone_count(), 2u);
    EXPECT_EQ(f.listener.events, strings_list{});
}

TEST(midi_browser_display, WithoutAnImportKeyOnlyTheMissingLayerIsMade) {
    midi_fixture f;
    f.write("Groove.mid");
    f.selected_set().deselect_all_layers();
    const std::size_t layers = f.set_names().size();
    auto& d = f.make_display();
    f.info->import_key = -1;
    f.info->select_row(0);
    d.import_selected(false);
    EXPECT_EQ(f.set_names().size(), layers + 1);
    dsp::sampler::layer_audio* made = f.engine().get_project().get_selected_layer();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_zone_count(), 0u);
}

TEST(midi_browser_display, ARightClickPreviewsAndASecondStops) {
    midi_fixture f;
    f.write("Groove.mid");
    f.write("Other.mid");
    dsp::sampler::layer_audio* layer = f.add_layer("player");
    auto& d = f.make_display();
    const auto groove = quendel::midi_file_identity_for("/Groove.mid");
    EXPECT_EQ(groove.folder, "");
    EXPECT_EQ(groove.name, "Groove.mid");
    const auto other = quendel::midi_file_identity_for("/Other.mid");
    const auto click = [&](platform::gui::CCoord y, int32_t buttons) {
        f.driver.advance_ms(1000);
        f.driver.mouse_down(200, y, buttons);
        f.driver.mouse_up(200, y);
        f.render_blocks(20);
        f.driver.idle();
    };
    click(8, platform::gui::kRButton);
    EXPECT_TRUE(layer->is_previewing_midi_file(groove));
    EXPECT_TRUE(d.previewing);
    click(8, platform::gui::kRButton);
    EXPECT_FALSE(layer->is_previewing_midi_file(groove));
    EXPECT_FALSE(d.previewing);
    // A plain click previews only with auto preview.
    click(24, platform::gui::kLButton);
    EXPECT_FALSE(layer->is_previewing_midi_file(other));
    f.info->auto_preview = true;
    click(24, platform::gui::kLButton);
    EXPECT_TRUE(layer->is_previewing_midi_file(other));
    EXPECT_TRUE(d.previewing);
    // The preview ends elsewhere (the editor's stop button): the marker goes at the next idle.
    layer->reset_arranger();
    f.render_blocks(20);
    EXPECT_TRUE(d.previewing);
    f.driver.idle();
    EXPECT_FALSE(d.previewing);
}

// The idle pass's look at whether the preview plays waits for no block that renders the layer:
// while one holds the layer's lock, the marker stays as it was, and the next pass after the
// block follows the preview.
TEST(midi_browser_display, ThePassesLookAtThePreviewWaitsForNoBlock) {
    midi_fixture f;
    f.write("Groove.mid");
    dsp::sampler::layer_audio* layer = f.add_layer("player");
    auto& d = f.make_display();
    f.driver.mouse_down(200, 8, platform::gui::kRButton);
    f.driver.mouse_up(200, 8);
    f.render_blocks(20);
    f.driver.idle();
    ASSERT_TRUE(d.previewing);
    layer->reset_arranger();
    f.render_blocks(20);
    std::atomic<bool> held{false}, done{false}, released_by_limit{false};
    std::thread block([&] {
        layer->get_layer_lock().lock_shared();
        held = true;
        released_by_limit = !testing_support::wait_until([&] { return done.load(); });
        layer->get_layer_lock().unlock_shared();
    });
    while (!held) std::this_thread::yield();
    f.driver.idle();
    done = true;
    block.join();
    EXPECT_FALSE(released_by_limit.load()) << "the pass waited for the block";
    EXPECT_TRUE(d.previewing);
    f.driver.idle();
    EXPECT_FALSE(d.previewing);
}

// The preview plays at the speed the browser's preview-speed menu chose: a file whose one note
// starts its third beat pair (two seconds in, at 120 bpm) sounds it after two seconds divided
// by the speed.
TEST(midi_browser_display, ThePreviewPlaysAtTheChosenSpeed) {
    const struct {
        const char* item;
        double seconds;
    } rows[] = {{"1 x speed", 2.0}, {"2 x speed", 1.0}, {"1/ 2 x speed", 4.0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.item);
        midi_fixture f;
        smf two_bars;
        two_bars.bars = 2;
        two_bars.bpm = 120.0;
        f.write("Groove.mid", two_bars);
        dsp::sampler::layer_audio* layer = f.add_layer("player");
        f.make_display();
        f.render_blocks(1);
        // The menu of the page's preview-speed control, chosen as a person does.
        gui_test::menu_responder responder;
        const platform::ui::scoped_back_end answers{responder};
        const memory::intrusive_ptr<VST::quendel::preview_midi_speed_menu> speeds(
            new VST::quendel::preview_midi_speed_menu(nullptr, &f.engine()));
        responder.choose(r.item);
        ASSERT_TRUE(speeds->popup(f.driver.frame(), {}));
        f.driver.advance_ms(1000);
        f.driver.mouse_down(200, 8, platform::gui::kRButton);
        f.driver.mouse_up(200, 8);
        const int32_t before = layer->get_note_serial();
        double heard = -1.0;
        for (int block = 0; block < int(5.0 * 44100.0 / 64) && heard < 0.0; ++block) {
            f.render_blocks(1);
            if (layer->get_note_serial() != before) heard = double(block + 1) * 64.0 / 44100.0;
        }
        EXPECT_NEAR(heard, r.seconds, 0.05);
    }
}

} // namespace
