// The key chooser on a menu whose key the test sets: its tree, what update shows, and which
// value each step chooses.
#include "controls/key_option_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "key_menu_test_support.h"

namespace {

using VST::quendel::key_option_menu_ex;
using platform::option_menu::node;

class scripted_key_menu : public key_option_menu_ex {
public:
    scripted_key_menu(bool none_item, bool learn_item, int default_value = 36)
        : key_option_menu_ex(nullptr, nullptr, default_value, none_item, learn_item) {}
    int get_key() override { return key; }

    int key = nothing;
    std::vector<int> written;

protected:
    void key_selected(int v) override { written.push_back(v); }
};

TEST(KeyOptionMenu, TreeWithAndWithoutTheLeadingItems) {
    const std::string notes = "C|C#|D|D#|E|F|F#|G|G#|A|A#|B|";
    struct row {
        bool none, learn;
        std::string top;
    } rows[] = {
        {true, true, " -- |-|learn|-|" + notes},
        {false, false, notes},
        {true, false, " -- |-|" + notes},
        {false, true, "learn|-|" + notes},
    };
    for (const row& r : rows) {
        scripted_key_menu m(r.none, r.learn);
        EXPECT_EQ(key_menu_test::dump_top(m), r.top) << r.none << r.learn;
        EXPECT_EQ(m.value, key_option_menu_ex::start_value);
        EXPECT_EQ(m.text, "");
    }
}

TEST(KeyOptionMenu, HoldsEachKeyOnceUnderItsNote) {
    scripted_key_menu m(true, true);
    std::vector<int> per_note;
    std::vector<int> seen(128, 0);
    const auto& top = m.items();
    for (node* n = top.first(); n; n = top.next_of(n)) {
        if (!(n->get()->flags & platform::option_menu::item_flags::submenu)) continue;
        int count = 0;
        for (node* k = n->children().first(); k; k = n->children().next_of(k)) {
            const int key = *key_option_menu_ex::data_of(k);
            ASSERT_GE(key, 0);
            ASSERT_LT(key, 128);
            ++seen[size_t(key)];
            EXPECT_EQ(k->get()->label, key_option_menu_ex::key_label(key));
            EXPECT_EQ(k->get()->short_label, k->get()->label);
            EXPECT_EQ(key % 12, int(per_note.size())) << k->get()->label << " under " << n->get()->label;
            ++count;
        }
        per_note.push_back(count);
    }
    EXPECT_EQ(per_note, (std::vector<int>{11, 11, 11, 11, 11, 11, 11, 11, 10, 10, 10, 10}));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 128);
}

TEST(KeyOptionMenu, Labels) {
    const struct {
        int key;
        const char* label;
    } rows[] = {{0, "C-2"}, {13, "C#-1"}, {25, "C# 0"}, {60, "C 3"}, {69, "A 3"}, {127, "G 8"},
                {11, "B-2"}, {-1, ""},     {128, ""}};
    for (const auto& r : rows) EXPECT_EQ(key_option_menu_ex::key_label(r.key), r.label) << r.key;
}

TEST(KeyOptionMenu, UpdateShowsTheKeyRead) {
    const struct {
        const char* name;
        bool none, learn;
        std::vector<int> keys;  // read one after the other
        const char* text;
        int value;
    } rows[] = {
        {"nothing empties", true, true, {-2}, "", -2},
        {"a mixed selection", true, true, {-3}, "multiple", -3},
        {"a key", false, false, {60}, "C 3", 60},
        {"the highest key", false, false, {127}, "G 8", 127},
        {"none with its item", true, false, {-1}, " -- ", -1},
        {"learn with its item", false, true, {-10}, "learn", -10},
        {"none without its item leaves the key shown", false, false, {60, -1}, "C 3", 60},
        {"learn without its item leaves the key shown", true, false, {60, -10}, "C 3", 60},
        {"mixed, then nothing: empty again", true, true, {-3, -2}, "", -2},
        {"a key, then mixed", false, false, {60, -3}, "multiple", -3},
        {"a key outside the menu changes nothing", false, false, {5, 200}, "F-2", 5},
    };
    for (const auto& r : rows) {
        scripted_key_menu m(r.none, r.learn);
        for (int k : r.keys) {
            m.key = k;
            m.update();
        }
        EXPECT_EQ(m.get_text(), r.text) << r.name;
        EXPECT_EQ(m.value, r.value) << r.name;
        EXPECT_TRUE(m.written.empty()) << r.name;
    }
}

// The tree waits for its first look: what an update shows before must be what the tree
// would show, and the tree made late must be the tree made at once.
TEST(KeyOptionMenu, AKeyShowsAlikeWhetherOrNotTheTreeWasLookedAtFirst) {
    for (const bool none : {false, true})
        for (const bool learn : {false, true})
            for (int key = 0; key < key_option_menu_ex::key_count; ++key) {
                scripted_key_menu eager(none, learn), late(none, learn), stepped(none, learn);
                ASSERT_NE(eager.items().first(), nullptr);
                eager.key = late.key = stepped.key = key;
                eager.update();
                late.update();
                stepped.update();
                EXPECT_EQ(late.get_text(), eager.get_text()) << key;
                EXPECT_EQ(late.value, eager.value) << key;
                std::string a, b;
                key_menu_test::dump_level(late.items(), 0, a);
                key_menu_test::dump_level(eager.items(), 0, b);
                ASSERT_EQ(a, b) << key;
                // The first look may be a step: it goes on from the key shown.
                stepped.select_next();
                EXPECT_EQ(stepped.written, key < 127 ? std::vector<int>{key + 1} : std::vector<int>{}) << key;
            }
}

TEST(KeyOptionMenu, SteppingChoosesByValue) {
    enum action { next, previous, fallback };
    const struct {
        const char* name;
        bool none, learn;
        int shown;  // read through update first; -100 leaves the start value
        action step;
        int default_value;
        std::vector<int> written;
    } rows[] = {
        {"next from the start value", false, false, -100, next, 36, {0}},
        {"next from nothing", true, true, -2, next, 36, {0}},
        {"next from multiple", false, false, -3, next, 36, {0}},
        {"next from none", true, true, -1, next, 36, {0}},
        {"next from learn", false, true, -10, next, 36, {0}},
        {"next within", false, false, 59, next, 36, {60}},
        {"next across the octave", false, false, 71, next, 36, {72}},
        {"next at 126", false, false, 126, next, 36, {127}},
        {"next at 127 does nothing", true, true, 127, next, 36, {}},
        {"previous within", false, false, 60, previous, 36, {59}},
        {"previous at 0 with none", true, true, 0, previous, 36, {-1}},
        {"previous at 0 without none", false, true, 0, previous, 36, {}},
        {"previous from nothing", true, true, -2, previous, 36, {}},
        {"previous from none", true, true, -1, previous, 36, {}},
        {"default on an item", false, false, 60, fallback, 48, {48}},
        {"default none", true, true, 60, fallback, -1, {-1}},
        {"default no item carries", false, false, 60, fallback, -1, {}},
        {"default past the keys", false, false, 60, fallback, 128, {}},
        {"default of a separator's value", true, true, 60, fallback, -100, {}},
    };
    for (const auto& r : rows) {
        scripted_key_menu m(r.none, r.learn, r.default_value);
        if (r.shown != -100) {
            m.key = r.shown;
            m.update();
        }
        switch (r.step) {
        case next: m.select_next(); break;
        case previous: m.select_previous(); break;
        case fallback: m.select_default(); break;
        }
        EXPECT_EQ(m.written, r.written) << r.name;
    }
}

TEST(KeyOptionMenu, OnlyChoosableItemsAreWritten) {
    scripted_key_menu m(true, true);
    const auto& top = m.items();
    for (node* n = top.first(); n; n = top.next_of(n)) m.item_selected(nullptr, n);  // titles, separators
    m.item_selected(nullptr, nullptr);
    EXPECT_EQ(m.written, (std::vector<int>{-1, -10}));
    node* disabled = platform::option_menu::find_item_by_int(m, 64);
    m.set_enabled(disabled, false);
    m.item_selected(nullptr, disabled);
    m.key = 63;
    m.update();
    m.select_next();  // steps over the disabled key
    EXPECT_EQ(m.written, (std::vector<int>{-1, -10, 65}));
}

// Steps that follow each other with no update pass between them (a drag of several steps, or
// several moves before the next idle) go on from the key each one wrote, as a bound held it.
TEST(KeyOptionMenu, StepsWithoutAnUpdateBetweenGoOnFromTheKeyWritten) {
    struct bounded_menu : scripted_key_menu {
        bounded_menu() : scripted_key_menu(false, false) {}
        void key_selected(int v) override {
            scripted_key_menu::key_selected(v);
            key = std::min(v, 62);
        }
    } m;
    m.key = 58;
    m.update();
    for (int i = 0; i < 3; ++i) m.select_next();
    EXPECT_EQ(m.written, (std::vector<int>{59, 60, 61}));
    EXPECT_EQ(m.text, "C# 3");
    for (int i = 0; i < 3; ++i) m.select_next();
    // The bound holds the key at 62; each step asks for the key after it again.
    EXPECT_EQ(m.written, (std::vector<int>{59, 60, 61, 62, 63, 63}));
    EXPECT_EQ(m.text, "D 3");
    m.select_previous();
    EXPECT_EQ(m.written.back(), 61);
}

} // namespace
