#include "voice/keyswitch_engine.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using dsp::sampler::keyswitch_engine;

constexpr uint32_t on = keyswitch_engine::flag_keyswitch_on;
constexpr uint32_t muted = keyswitch_engine::flag_muted_by_keyswitch;

// What a test says of a section: id, keyswitch key and mode, flags.
struct section {
    int32_t id = 0;
    int32_t key = -1;
    int32_t mode = 0;
    uint32_t flags = 0;
};

std::unique_ptr<dsp::sampler::keygroup> make(const section& s) {
    dsp::sampler::keygroup_settings settings;
    settings.id = s.id;
    settings.keyswitch_key = s.key;
    settings.keyswitch_mode = s.mode;
    settings.flags = s.flags;
    return std::make_unique<dsp::sampler::keygroup>(settings);
}

// A layer's section list and its engine.
struct layer {
    dsp::sampler::keygroups sections;
    keyswitch_engine engine;

    layer(std::initializer_list<section> list) {
        for (const auto& s : list) sections.push_back(make(s));
        rebuild();
    }
    dsp::sampler::keygroup& operator[](std::size_t i) {
        auto it = sections.begin();
        std::advance(it, i);
        return *it;
    }
    void add(const section& s) {
        sections.push_back(make(s));
        rebuild();
    }
    void replace(std::size_t i, const section& s) {
        auto& k = (*this)[i];
        k.set_id(s.id);
        k.keyswitch_key = s.key;
        k.keyswitch_mode = s.mode;
        k.set_flags(s.flags);
        rebuild();
    }
    void rebuild() { engine.rebuild(sections.begin(), sections.end()); }
    bool press(int32_t key) { return engine.press(sections.begin(), sections.end(), key); }
    bool count() { return engine.count_note(sections.begin(), sections.end()); }
    bool release(int32_t key) { return engine.release(sections.begin(), sections.end(), key); }
    // A note-on as the layer runs it: the keyswitch step, then the count after the note.
    void note_on(int32_t key) {
        press(key);
        count();
    }
    // "m" for each muted section, "-" for each sounding one, after the layer section.
    std::string mutes() const {
        std::string out;
        for (auto it = std::next(sections.begin()); it != sections.end(); ++it)
            out += it->has_flag(muted) ? 'm' : '-';
        return out;
    }
};

// The layer section, then sections on keys 24 (default), 25 (next note), 26 (hold) and a
// section without keyswitch; key 24 sounds.
layer three_modes() {
    return {{-1, -1, 0, 0}, {1, 24, 0, on}, {2, 25, 1, on | muted}, {3, 26, 2, on | muted}, {4, -1, 0, 0}};
}

TEST(KeyswitchEngine, RebuildFillsTheTables) {
    layer l = three_modes();
    l.replace(0, {-1, 30, 0, on});
    l.add({5, 40, 2, 0}); // key but keyswitch off: no part
    EXPECT_TRUE(l.engine.has_layer_keyswitch());
    EXPECT_TRUE(l.engine.is_key_used(24));
    EXPECT_EQ(l.engine.get_key_mode(25), 1);
    EXPECT_EQ(l.engine.get_key_mode(26), 2);
    EXPECT_FALSE(l.engine.is_key_used(30));
    EXPECT_FALSE(l.engine.is_key_used(40));
    EXPECT_EQ(l.engine.get_current_key(), 24);
    EXPECT_EQ(l.engine.get_last_key(), -1);
    l.engine.rebuild_and_reset(l.sections.begin(), l.sections.end());
    EXPECT_EQ(l.engine.get_last_key(), 24);
}

TEST(KeyswitchEngine, ModesAsNotesArePlayed) {
    // Each step: the note, note-on (press then count) or note-off, and what follows.
    const struct {
        int32_t key;
        bool down;
        const char* mutes; // after the step, sections 1..4
        int32_t current, pending, countdown;
    } steps[] = {
        {60, true, "-mm-", 24, 0, 0},  // an ordinary note changes nothing
        {25, true, "m-m-", 24, 1, 1},  // next note: only 25 sounds; its own note-on counts once
        {60, true, "-mm-", 24, 0, 0},  // the next note-on ends it
        {26, true, "mm--", 24, 2, 1},  // hold: only 26 sounds
        {61, true, "mm--", 24, 2, 0},  // notes while holding change nothing
        {61, false, "mm--", 24, 2, 0}, // the note-off of another key restores nothing
        {26, false, "-mm-", 24, 0, 0}, // the hold ends with its own key's note-off
        {24, true, "-mm-", 24, 0, 1},  // default: moves the current key (already 24)
        {25, true, "m-m-", 24, 1, 1},
        {26, true, "mm--", 24, 2, 1},  // hold during a next-note switch takes over
        {60, true, "mm--", 24, 2, 0},
        {26, false, "-mm-", 24, 0, 0},
    };
    layer l = three_modes();
    int n = 0;
    for (const auto& s : steps) {
        if (s.down)
            l.note_on(s.key);
        else
            l.release(s.key);
        EXPECT_EQ(l.mutes(), s.mutes) << "step " << n;
        EXPECT_EQ(l.engine.get_current_key(), s.current) << "step " << n;
        EXPECT_EQ(l.engine.get_pending_mode(), s.pending) << "step " << n;
        EXPECT_EQ(l.engine.get_countdown(), s.countdown) << "step " << n;
        ++n;
    }
}

TEST(KeyswitchEngine, DefaultPressMovesTheCurrentKeyThatSwitchesReturnTo) {
    layer l = three_modes();
    l.add({5, 27, 0, on | muted});
    l.note_on(27);
    EXPECT_EQ(l.engine.get_current_key(), 27);
    EXPECT_EQ(l.mutes(), "mmm--");
    l.note_on(25);
    EXPECT_EQ(l.mutes(), "m-m-m");
    l.note_on(60);
    EXPECT_EQ(l.mutes(), "mmm--");
}

TEST(KeyswitchEngine, PressReturnsWhetherTheKeyIsAKeyswitch) {
    layer l = three_modes();
    const std::string before = l.mutes();
    EXPECT_FALSE(l.press(60));
    EXPECT_FALSE(l.press(-1));
    EXPECT_FALSE(l.press(200));
    EXPECT_EQ(l.engine.get_last_key(), -1);
    EXPECT_EQ(l.engine.get_countdown(), 0);
    EXPECT_EQ(l.mutes(), before);
    EXPECT_TRUE(l.press(25));
    EXPECT_EQ(l.engine.get_last_key(), 25);
}

TEST(KeyswitchEngine, LearningAssignsTheKeyAndSwitchesAtOnce) {
    layer l = three_modes();
    l.replace(4, {4, -10, 2, 0}); // waits to learn, hold mode
    EXPECT_TRUE(l.press(30));
    EXPECT_EQ(l[4].keyswitch_key, 30);
    EXPECT_TRUE(l[4].has_flag(on));
    EXPECT_TRUE(l.engine.is_key_used(30));
    EXPECT_EQ(l.engine.get_key_mode(30), 2);
    EXPECT_EQ(l.mutes(), "mmm-");
    EXPECT_FALSE(l.engine.learn(l.sections.begin(), l.sections.end(), 31)); // nobody waits any more
}

TEST(KeyswitchEngine, SectionsOfOneKeyShareTheFirstMode) {
    layer l = three_modes();
    l.replace(4, {4, -10, 0, 0}); // default mode, learns key 25 (next note)
    l.replace(0, {-1, -10, 0, 0});
    EXPECT_TRUE(l.engine.learn(l.sections.begin(), l.sections.end(), 25));
    EXPECT_EQ(l[4].keyswitch_mode, 1);
    EXPECT_TRUE(l.engine.has_layer_keyswitch());
    EXPECT_EQ(l[0].keyswitch_key, 25);

    // A key no section used takes the learning section's mode.
    keyswitch_engine engine;
    const auto alone = make({7, -10, 2, 0});
    EXPECT_TRUE(engine.learn_section(*alone, 50));
    EXPECT_EQ(engine.get_key_mode(50), 2);
    EXPECT_FALSE(engine.learn_section(*alone, 51));
    const auto out_of_range = make({8, -10, 0, 0});
    EXPECT_FALSE(engine.learn_section(*out_of_range, 128));
    EXPECT_EQ(out_of_range->keyswitch_key, -10);
}

TEST(KeyswitchEngine, TheLayerSectionIsNeverMuted) {
    layer l = three_modes();
    l.replace(0, {-1, 24, 0, on});
    l.note_on(25);
    EXPECT_FALSE(l[0].has_flag(muted));
    std::vector<dsp::sampler::keygroup*> pointers;
    for (auto& s : l.sections) pointers.push_back(&s);
    EXPECT_TRUE(l.engine.press(pointers.begin(), pointers.end(), 26)); // ranges of pointers work alike
    EXPECT_EQ(l.mutes(), "mm--");
}

} // namespace
