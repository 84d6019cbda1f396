#include "modulation/chord.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct played {
    std::vector<int> notes;
    int32_t type, root, flag;
};

midi::chord classify(const std::vector<int>& notes, uint8_t flags = midi::held_note::key_down) {
    midi::note_list list;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        midi::held_note h;
        h.note = uint8_t(notes[i]);
        h.key = uint8_t(i); // distinct keys, so a repeated note stays a second entry
        h.channel = 0;
        h.flags = flags;
        h.velocity = 100;
        list.press(h);
    }
    return midi::classify_chord(list);
}

// Every row of the decision table: offsets above the lowest note, id, root offset, flag.
// A row of id 0 only leads on to longer patterns and gives no chord on its own.
struct row {
    std::vector<int> offsets;
    int32_t type, root_offset, flag;
};
const row table[] = {
        {{}, 1, 0, 1},
        {{1}, 103, 1, 1},
        {{1, 3}, 0, 0, 1},
        {{1, 3, 8}, 72, 1, 1},
        {{1, 4}, 112, 1, 1},
        {{1, 4, 8}, 43, 1, 1},
        {{1, 5}, 109, 1, 1},
        {{1, 5, 7}, 0, 0, 1},
        {{1, 5, 7, 10}, 63, 10, 1},
        {{1, 5, 8}, 39, 1, 1},
        {{1, 5, 9}, 87, 1, 1},
        {{1, 5, 10}, 49, 10, 1},
        {{1, 8}, 106, 1, 1},
        {{2}, 101, 2, 1},
        {{2, 3}, 0, 0, 1},
        {{2, 3, 7}, 48, 0, 1},
        {{2, 3, 7, 9}, 62, 0, 1},
        {{2, 3, 7, 10}, 78, 0, 1},
        {{2, 3, 9}, 61, 0, 1},
        {{2, 4}, 0, 0, 1},
        {{2, 4, 6}, 0, 0, 1},
        {{2, 4, 6, 9}, 77, 2, 1},
        {{2, 4, 7}, 44, 0, 1},
        {{2, 4, 7, 9}, 57, 0, 1},
        {{2, 4, 7, 10}, 73, 0, 1},
        {{2, 4, 8}, 82, 4, 1},
        {{2, 4, 9}, 54, 0, 1},
        {{2, 5}, 22, 5, 1},
        {{2, 5, 7}, 31, 7, 1},
        {{2, 5, 7, 8}, 65, 5, 1},
        {{2, 5, 7, 9}, 60, 5, 1},
        {{2, 5, 7, 10}, 58, 10, 1},
        {{2, 5, 8}, 29, 5, 1},
        {{2, 5, 8, 10}, 74, 10, 1},
        {{2, 5, 9}, 15, 2, 2},
        {{2, 5, 10}, 45, 10, 1},
        {{2, 6}, 99, 2, 1},
        {{2, 6, 8}, 68, 2, 1},
        {{2, 6, 9}, 13, 2, 1},
        {{2, 6, 10}, 83, 2, 1},
        {{2, 7}, 16, 0, 1},
        {{2, 7, 9}, 33, 2, 1},
        {{2, 7, 10}, 55, 10, 1},
        {{2, 7, 11}, 70, 0, 1},
        {{2, 9}, 95, 2, 1},
        {{3}, 6, 0, 2},
        {{3, 4}, 0, 0, 1},
        {{3, 4, 8}, 86, 4, 1},
        {{3, 5}, 94, 5, 1},
        {{3, 5, 6}, 0, 0, 1},
        {{3, 5, 6, 10}, 66, 3, 1},
        {{3, 5, 7}, 53, 0, 1},
        {{3, 5, 7, 9}, 76, 5, 1},
        {{3, 5, 8}, 25, 8, 1},
        {{3, 5, 8, 10}, 59, 8, 1},
        {{3, 5, 9}, 12, 5, 1},
        {{3, 5, 10}, 32, 5, 1},
        {{3, 6}, 34, 0, 1},
        {{3, 6, 8}, 11, 8, 1},
        {{3, 6, 8, 10}, 75, 8, 1},
        {{3, 6, 9}, 35, 0, 1},
        {{3, 6, 10}, 69, 0, 1},
        {{3, 7}, 7, 0, 2},
        {{3, 7, 8}, 37, 8, 1},
        {{3, 7, 9}, 27, 0, 1},
        {{3, 7, 10}, 14, 0, 2},
        {{3, 7, 11}, 40, 0, 1},
        {{3, 8}, 4, 8, 1},
        {{3, 8, 10}, 46, 8, 1},
        {{3, 9}, 26, 0, 1},
        {{3, 10}, 23, 0, 1},
        {{3, 11}, 110, 0, 1},
        {{4}, 2, 0, 1},
        {{4, 5}, 105, 5, 1},
        {{4, 5, 7}, 71, 5, 1},
        {{4, 5, 8}, 42, 5, 1},
        {{4, 5, 9}, 38, 5, 1},
        {{4, 6}, 91, 0, 1},
        {{4, 6, 8}, 81, 8, 1},
        {{4, 6, 9}, 28, 9, 1},
        {{4, 6, 9, 11}, 64, 9, 1},
        {{4, 6, 10}, 67, 0, 1},
        {{4, 7}, 3, 0, 1},
        {{4, 7, 8}, 85, 8, 1},
        {{4, 7, 9}, 24, 0, 1},
        {{4, 7, 10}, 10, 0, 1},
        {{4, 7, 11}, 36, 0, 1},
        {{4, 8}, 79, 0, 1},
        {{4, 8, 9}, 41, 9, 1},
        {{4, 8, 10}, 80, 0, 1},
        {{4, 8, 11}, 84, 0, 1},
        {{4, 9}, 8, 9, 2},
        {{4, 9, 11}, 50, 9, 1},
        {{4, 10}, 97, 0, 1},
        {{4, 11}, 107, 0, 1},
        {{5}, 20, 5, 1},
        {{5, 7}, 17, 0, 1},
        {{5, 7, 8}, 51, 5, 1},
        {{5, 7, 9}, 47, 5, 1},
        {{5, 7, 10}, 30, 0, 1},
        {{5, 8}, 9, 5, 2},
        {{5, 8, 10}, 56, 8, 1},
        {{5, 9}, 5, 5, 1},
        {{5, 9, 10}, 52, 5, 1},
        {{5, 10}, 18, 5, 1},
        {{6}, 90, 0, 1},
        {{6, 8}, 98, 8, 1},
        {{6, 9}, 96, 0, 1},
        {{6, 10}, 92, 6, 1},
        {{7}, 19, 0, 1},
        {{7, 8}, 108, 8, 1},
        {{7, 9}, 21, 0, 1},
        {{7, 10}, 93, 0, 1},
        {{7, 11}, 104, 0, 1},
        {{8}, 88, 8, 1},
        {{8, 9}, 111, 9, 1},
        {{9}, 89, 9, 1},
        {{10}, 100, 0, 1},
        {{11}, 102, 0, 1},
};

} // namespace

TEST(chord, every_row_on_three_bases) {
    for (int base : {60, 0, 100}) {
        for (const row& r : table) {
            std::vector<int> notes = {base};
            for (int o : r.offsets) notes.push_back(base + o);
            // Listed from the top down: the order held must not matter.
            const std::vector<uint8_t> bytes(notes.rbegin(), notes.rend());
            const midi::chord c = midi::classify_chord(bytes.data(), bytes.size());
            SCOPED_TRACE(testing::Message() << "base " << base << " row id " << r.type << " of " << r.offsets.size() << " offsets");
            EXPECT_EQ(c.type, r.type);
            EXPECT_EQ(c.root, r.type == 0 ? base : base + r.root_offset);
            EXPECT_EQ(c.flag, r.type == 0 ? 1 : r.flag);
        }
    }
}

TEST(chord, walks_and_stops) {
    const played cases[] = {
        {{60, 64, 67}, 3, 60, 1},
        {{64, 67, 72}, 4, 72, 1},
        {{67, 72, 76}, 5, 72, 1},
        {{60, 64, 67, 70}, 10, 60, 1},
        {{60, 64, 67, 70, 71}, 10, 60, 1},
        {{60, 64, 67, 72}, 3, 60, 1},
        {{60, 64, 67, 72, 76}, 3, 60, 1},
        {{60, 64, 67, 73}, 0, 60, 1},
        {{60, 72}, 1, 60, 1},
        {{60, 72, 75, 99}, 1, 60, 1},
        {{60, 62, 65, 68, 72}, 0, 60, 1},
        {{60, 62, 65, 68, 75}, 29, 65, 1},
        {{60, 63}, 6, 60, 2},
        {{60, 63, 67}, 7, 60, 2},
        {{60, 63, 70}, 23, 60, 1},
        {{60, 61, 63}, 0, 60, 1}, // must extend, nothing follows
        {{60, 60, 64, 67, 64}, 3, 60, 1},
        {{}, 0, -1, 1},
        {{255}, 1, 255, 1},
        {{250, 254}, 2, 250, 1},
    };
    for (const played& p : cases) {
        const midi::chord c = classify(p.notes);
        EXPECT_EQ(c.type, p.type) << testing::PrintToString(p.notes);
        EXPECT_EQ(c.root, p.root) << testing::PrintToString(p.notes);
        EXPECT_EQ(c.flag, p.flag) << testing::PrintToString(p.notes);
    }
}

TEST(chord, notes_held_only_by_a_pedal_count) {
    const midi::chord c = classify({60, 64, 67}, midi::held_note::sustained);
    EXPECT_EQ(c.type, 3);
    EXPECT_EQ(c.root, 60);
}
