// The arranger's chord menu on a real arranger module: the catalogue against the written table,
// the trees of the four modes, the labels' note lists, the pattern marks of the edited bank, the
// harmonizer item, the check path of the edited slot and the control's text.
#include "editor/midi/arranger_chord_menu.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "editor/int_menu_rows.h"
#include "modulation/arranger_dsp_module.h"
#include "modulation/midi_region.h"

namespace arranger_chord_menu_tests {

using dsp::sampler::arranger_dsp_module;
using platform::option_menu::node;
using VST::quendel::chord_type_option_menu;

std::unique_ptr<arranger_dsp_module> chord_arranger(int32_t mode) {
    return std::make_unique<arranger_dsp_module>("ARRANGER 1", 1, 0, nullptr, 0,
                                                 dsp::sampler::arranger_settings::for_layer(0, 0, 0, 0, 100), mode, 0,
                                                 0);
}

midi::midi_region chord_pattern(const std::string& name) {
    midi::midi_region r(960);
    r.add_event(midi::region_event::kind_note, 0, 480, 0, 60, 100);
    r.end = 1920;
    r.name = name;
    return r;
}

struct chord_listener : VST::Controls::CVSTControlListener {
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void*) override {
        messages.push_back(id);
        return 0;
    }
    std::vector<int32_t> messages;
};

// Every item below the list, depth first: its path of labels and its value.
struct chord_item {
    std::string path;
    std::string label;
    std::string short_label;
    int32_t flags;
    int value;
};
void chord_walk(const platform::option_menu::node_list& list, const std::string& above, std::vector<chord_item>& out) {
    for (node* n = list.first(); n; n = list.next_of(n)) {
        const int* v = platform::option_menu::menu_ex<int>::data_of(n);
        const std::string path = above.empty() ? n->get()->label : above + " / " + n->get()->label;
        out.push_back({path, n->get()->label, n->get()->short_label, n->get()->flags, v ? *v : -999});
        chord_walk(n->children(), path, out);
    }
}
std::vector<chord_item> chord_items(chord_type_option_menu& m) {
    std::vector<chord_item> out;
    chord_walk(m.items(), "", out);
    return out;
}
const chord_item* chord_item_of(const std::vector<chord_item>& items, int value) {
    for (const chord_item& i : items)
        if (i.value == value) return &i;
    return nullptr;
}

TEST(ArrangerChordMenu, TheCatalogueIsTheWrittenTable) {
    // Family name, then its types in order; "|" a separator.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"", "1 2 88 3 4 5 | 6 89 7 8 9"},
        {"7", "100 101 97 98 99 10 11 12 13 | 23 14 15"},
        {"sus 2", "16"},
        {"sus 4", "17 18"},
        {"5", "19 20"},
        {"5/6", "21 22"},
        {"5/7", "93 94 95"},
        {"5 / ma 7", "104 105 106"},
        {"6 / b5", "96"},
        {"6", "24 25 | 26 27 28 29"},
        {"7 sus 4", "30 31 32 33"},
        {"Dim", "34 35"},
        {"ma 7", "102 103 107 108 109 36 37 38 39 | 110 111 112 40 41 42 43"},
        {"add 9", "44 45 46 47 | 48 49 50 51"},
        {"add 11", "52 53"},
        {"6/9", "54 55 56 | 57 58 59 60 | 61 | 62 63 64 65 66"},
        {"b5", "90 91 92"},
        {"7 / b5", "67 68 | 69"},
        {"/ ma 7 sus 2", "70 71 72"},
        {"7/9", "73 74 75 76 77 | 78"},
        {"aug", "79"},
        {"aug 7", "80 81 82 83"},
        {"aug / ma 7", "84 85 86 87"},
    };
    const auto families = VST::quendel::arranger_chord_families();
    ASSERT_EQ(families.size(), table.size());
    std::multiset<int32_t> types;
    int separators = 0;
    for (std::size_t f = 0; f < families.size(); ++f) {
        EXPECT_EQ(families[f].name, table[f].first);
        std::string written;
        for (const auto& e : families[f].entries) {
            if (!written.empty()) written += ' ';
            written += e.type == 0 ? std::string("|") : std::to_string(e.type);
            if (e.type == 0) ++separators;
            else types.insert(e.type);
        }
        EXPECT_EQ(written, table[f].second) << table[f].first;
    }
    EXPECT_EQ(separators, 10);
    ASSERT_EQ(types.size(), 112u);
    for (int32_t t = 1; t <= 112; ++t) EXPECT_EQ(types.count(t), 1u) << t;
}

TEST(ArrangerChordMenu, EasyModeOffersCAndCMinorThenTheHarmonizer) {
    auto m = chord_arranger(arranger_dsp_module::mode_easy);
    chord_listener l;
    memory::intrusive_ptr<chord_type_option_menu> menu(new chord_type_option_menu(nullptr, m.get(), &l));
    using row = editor_test::int_item_row;
    EXPECT_EQ(editor_test::int_item_rows(*menu),
              (std::vector<row>{{"C ", "C ", 4, 1},
                                {"C min (C D#)", "C min (C D#)", 0, 6},
                                {"---------", "---------", 2, -1},
                                {"auto chord harmonizer", "auto chord harmonizer", 0, -3}}));
    EXPECT_EQ(menu->get_text(), "C ");
    // Another slot than 1 or 6 shows nothing.
    m->set_edit_slot(517);
    EXPECT_EQ(menu->get_text(), "");
}

TEST(ArrangerChordMenu, MediumValuesAreTheTypesOnC) {
    auto m = chord_arranger(arranger_dsp_module::mode_medium);
    memory::intrusive_ptr<chord_type_option_menu> menu(new chord_type_option_menu(nullptr, m.get(), nullptr));
    std::set<int> values;
    int families = 0;
    for (const chord_item& i : chord_items(*menu)) {
        if (i.flags & platform::option_menu::submenu) ++families;
        if (i.value > 0) {
            EXPECT_TRUE(values.insert(i.value).second) << i.path;
            EXPECT_EQ(i.label.rfind("C ", 0), 0u) << i.path;
        }
    }
    EXPECT_EQ(families, 23);
    EXPECT_EQ(values.size(), 112u);
    EXPECT_EQ(*values.begin(), 1);
    EXPECT_EQ(*values.rbegin(), 112);
}

TEST(ArrangerChordMenu, ComplexAndSingleTrees) {
    auto m = chord_arranger(arranger_dsp_module::mode_complex);
    memory::intrusive_ptr<chord_type_option_menu> menu(new chord_type_option_menu(nullptr, m.get(), nullptr));
    auto items = chord_items(*menu);
    EXPECT_EQ(items.size(), 1752u);
    struct label_row {
        int value;
        const char* label;
    };
    const label_row complex_rows[] = {
        {8, "C min - 1 Inv. (D# G C)"},       {776, "D# min - 1 Inv. (F# A# D#)"},
        {2 * 256 + 3, "D  (D F# A)"},        {2 * 256 + 1, "D "},
        {2 * 256 + 88, "D  (F# D)"},         {11 * 256 + 66, "B min 6/9 - 4 Inv. (G# B C# D F#)"},
    };
    for (const label_row& r : complex_rows) {
        const chord_item* i = chord_item_of(items, r.value);
        ASSERT_NE(i, nullptr) << r.value;
        EXPECT_EQ(i->label, r.label);
    }
    EXPECT_EQ(chord_item_of(items, -3), nullptr) << "no harmonizer in complex mode";

    m->set_mode(arranger_dsp_module::mode_single);
    menu->rebuild();
    items = chord_items(*menu);
    const chord_item* a3 = chord_item_of(items, 3141);
    ASSERT_NE(a3, nullptr);
    EXPECT_EQ(a3->path, "A / A 3");
    std::map<std::string, std::vector<int>> by_root;
    for (const chord_item& i : items)
        if (i.value >= 3072) by_root[i.path.substr(0, i.path.find(" / "))].push_back(i.value);
    EXPECT_EQ(by_root["G"].back(), 3199);
    EXPECT_EQ(chord_item_of(items, 3199)->short_label, "G 8");
    for (const char* root : {"G#", "A", "A#", "B"}) EXPECT_EQ(by_root[root].size(), 10u) << root;
    EXPECT_EQ(by_root["C"].front(), 3072);
    EXPECT_EQ(chord_item_of(items, 3072)->label, "C-2");
}

TEST(ArrangerChordMenu, PatternMarksOfTheEditedBank) {
    auto m = chord_arranger(arranger_dsp_module::mode_medium);
    m->add_bank(1, 40);
    m->set_track_region(0, 3, chord_pattern("Groove"));
    m->set_track_region(1, 7, chord_pattern("Other bank"));
    m->set_track_region(0, 7, chord_pattern(""));
    m->toggle_track_region_bypass(0, 7);
    m->set_track_region(0, 10, chord_pattern("Busy"));
    m->toggle_track_region_bypass(0, 10);
    m->set_edit_slot(3);
    memory::intrusive_ptr<chord_type_option_menu> menu(new chord_type_option_menu(nullptr, m.get(), nullptr));
    const auto items = chord_items(*menu);
    EXPECT_EQ(chord_item_of(items, 3)->label, "C  (C E G) * (Groove)");
    EXPECT_EQ(chord_item_of(items, 7)->label, "C min (C D# G)") << "another bank's pattern, an empty name";
    EXPECT_EQ(chord_item_of(items, 10)->label, "C 7 (C E G A#) * (Busy) (bypassed)");
    // The control's text is the short label, never the mark.
    EXPECT_EQ(menu->get_text(), "C  (C E G)");
    m->set_edit_bank(1);
    menu->rebuild();
    EXPECT_EQ(chord_item_of(chord_items(*menu), 7)->label, "C min (C D# G) * (Other bank)");
}

TEST(ArrangerChordMenu, ChoicesCheckTheirPathAndTheHarmonizerToggles) {
    auto m = chord_arranger(arranger_dsp_module::mode_complex);
    chord_listener l;
    memory::intrusive_ptr<chord_type_option_menu> menu(new chord_type_option_menu(nullptr, m.get(), &l));
    menu->item_selected(nullptr, platform::option_menu::find_item_by_int(*menu, 776));
    EXPECT_EQ(m->get_edit_slot(), 776);
    EXPECT_EQ(l.messages, std::vector<int32_t>{0x1003D});
    menu->prepare(nullptr, {});
    for (const chord_item& i : chord_items(*menu)) {
        const bool on_path = i.path == "D#" || i.path == "D# / D# " || i.value == 776;
        EXPECT_EQ((i.flags & platform::option_menu::checked) != 0, on_path) << i.path;
    }
    EXPECT_EQ(menu->get_text(), "D# min - 1 Inv. (F# A# D#)");

    // A slot no item holds (stored -1) checks nothing and shows nothing.
    m->set_edit_slot(-1);
    menu->rebuild();
    for (const chord_item& i : chord_items(*menu)) EXPECT_EQ(i.flags & platform::option_menu::checked, 0) << i.path;
    EXPECT_EQ(menu->get_text(), "");

    // The harmonizer through the pop-up: the option toggles, the slot stays, and its check
    // shows in easy and medium mode while the bit is set.
    m->set_mode(arranger_dsp_module::mode_easy);
    m->set_edit_slot(6);
    editor_test::popup_frame popup;
    popup.responder.choose("auto chord harmonizer");
    ASSERT_TRUE(menu->popup(popup.frame, {}));
    EXPECT_TRUE(m->has_option(arranger_dsp_module::option_harmoniser));
    EXPECT_EQ(m->get_edit_slot(), 6);
    menu->prepare(nullptr, {});
    EXPECT_NE(chord_item_of(chord_items(*menu), -3)->flags & platform::option_menu::checked, 0);
    EXPECT_NE(chord_item_of(chord_items(*menu), 6)->flags & platform::option_menu::checked, 0);
    menu->item_selected(nullptr, platform::option_menu::find_item_by_int(*menu, -3));
    EXPECT_FALSE(m->has_option(arranger_dsp_module::option_harmoniser));
    menu->prepare(nullptr, {});
    EXPECT_EQ(chord_item_of(chord_items(*menu), -3)->flags & platform::option_menu::checked, 0);
}

TEST(ArrangerChordMenu, NoteListsTakePitchClassesOfNegativeOffsets) {
    const int32_t below[] = {-8, 0};
    EXPECT_EQ(chord_type_option_menu::note_list_label(0, below), " (E C)");
    const int32_t far_below[] = {-25, -13, 0};
    EXPECT_EQ(chord_type_option_menu::note_list_label(0, far_below), " (B B C)");
    const int32_t one[] = {0};
    EXPECT_EQ(chord_type_option_menu::note_list_label(0, one), "");
}

} // namespace arranger_chord_menu_tests
