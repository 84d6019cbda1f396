#include "modulation/chord.h"

#include <array>
#include <bitset>

namespace midi {

namespace {

enum further_notes : uint8_t { stop_at, must_extend, ignore_rest };

struct chord_row {
    uint16_t pattern; // bit n: a held note n semitones above the lowest
    uint8_t type;
    uint8_t root_offset;
    uint8_t flag;
    further_notes further;
    uint8_t stop_offset;
};

// The decision table: each row a pattern of offsets above the lowest note.
constexpr chord_row chord_rows[] = {
    {0x000, 1, 0, 1, stop_at, 12}, // none: empty
    {0x002, 103, 1, 1, stop_at, 12}, // 1: "ma 7"
    {0x00A, 0, 0, 1, must_extend, 0}, // 1, 3: "N/A"
    {0x10A, 72, 1, 1, ignore_rest, 0}, // 1, 3, 8: "/ ma 7 sus 2 - 3 Inv."
    {0x012, 112, 1, 1, stop_at, 12}, // 1, 4: "min / ma 7"
    {0x112, 43, 1, 1, ignore_rest, 0}, // 1, 4, 8: "min / ma 7 - 3 Inv."
    {0x022, 109, 1, 1, stop_at, 12}, // 1, 5: "ma 7"
    {0x0A2, 0, 0, 1, must_extend, 0}, // 1, 5, 7: "N/A"
    {0x4A2, 63, 10, 1, ignore_rest, 0}, // 1, 5, 7, 10: "min 6/9 - 1 Inv."
    {0x122, 39, 1, 1, ignore_rest, 0}, // 1, 5, 8: "ma 7 - 3 Inv."
    {0x222, 87, 1, 1, ignore_rest, 0}, // 1, 5, 9: "aug / ma 7 - 3 Inv."
    {0x422, 49, 10, 1, ignore_rest, 0}, // 1, 5, 10: "min add 9 - 1 Inv."
    {0x102, 106, 1, 1, stop_at, 12}, // 1, 8: "5 / ma 7 - 2 Inv."
    {0x004, 101, 2, 1, stop_at, 12}, // 2: "7"
    {0x00C, 0, 0, 1, must_extend, 0}, // 2, 3: "N/A"
    {0x08C, 48, 0, 1, stop_at, 12}, // 2, 3, 7: "min add 9"
    {0x28C, 62, 0, 1, ignore_rest, 0}, // 2, 3, 7, 9: "min 6/9"
    {0x48C, 78, 0, 1, ignore_rest, 0}, // 2, 3, 7, 10: "min 7/9"
    {0x20C, 61, 0, 1, ignore_rest, 0}, // 2, 3, 9: "min 6/9"
    {0x014, 0, 0, 1, must_extend, 0}, // 2, 4: "N/A"
    {0x054, 0, 0, 1, must_extend, 0}, // 2, 4, 6: "N/A"
    {0x254, 77, 2, 1, ignore_rest, 0}, // 2, 4, 6, 9: "7/9 - 4 Inv."
    {0x094, 44, 0, 1, stop_at, 12}, // 2, 4, 7: "add 9"
    {0x294, 57, 0, 1, ignore_rest, 0}, // 2, 4, 7, 9: "6/9"
    {0x494, 73, 0, 1, ignore_rest, 0}, // 2, 4, 7, 10: "7/9"
    {0x114, 82, 4, 1, ignore_rest, 0}, // 2, 4, 8: "aug 7 - 2 Inv."
    {0x214, 54, 0, 1, ignore_rest, 0}, // 2, 4, 9: "6/9"
    {0x024, 22, 5, 1, stop_at, 12}, // 2, 5: "5/6 - 1 Inv."
    {0x0A4, 31, 7, 1, stop_at, 12}, // 2, 5, 7: "7 sus 4 - 1 Inv."
    {0x1A4, 65, 5, 1, ignore_rest, 0}, // 2, 5, 7, 8: "min 6/9 - 3 Inv."
    {0x2A4, 60, 5, 1, ignore_rest, 0}, // 2, 5, 7, 9: "6/9 - 3 Inv."
    {0x4A4, 58, 10, 1, ignore_rest, 0}, // 2, 5, 7, 10: "6/9 - 1 Inv."
    {0x124, 29, 5, 1, stop_at, 15}, // 2, 5, 8: "min 6 - 2 Inv."
    {0x524, 74, 10, 1, ignore_rest, 0}, // 2, 5, 8, 10: "7/9 - 1 Inv."
    {0x224, 15, 2, 2, ignore_rest, 0}, // 2, 5, 9: "min 7 - 3 Inv."
    {0x424, 45, 10, 1, ignore_rest, 0}, // 2, 5, 10: "add 9 - 1 Inv."
    {0x044, 99, 2, 1, stop_at, 12}, // 2, 6: "7 - 2 Inv."
    {0x144, 68, 2, 1, ignore_rest, 0}, // 2, 6, 8: "7 / b5 - 3 Inv."
    {0x244, 13, 2, 1, ignore_rest, 0}, // 2, 6, 9: "7 - 3 Inv."
    {0x444, 83, 2, 1, ignore_rest, 0}, // 2, 6, 10: "aug 7 - 3 Inv."
    {0x084, 16, 0, 1, stop_at, 12}, // 2, 7: "sus 2"
    {0x284, 33, 2, 1, ignore_rest, 0}, // 2, 7, 9: "7 sus 4 - 3 Inv."
    {0x484, 55, 10, 1, ignore_rest, 0}, // 2, 7, 10: "6/9 - 1 Inv."
    {0x884, 70, 0, 1, ignore_rest, 0}, // 2, 7, 11: "/ ma 7 sus 2"
    {0x204, 95, 2, 1, stop_at, 12}, // 2, 9: "5/7 - 2 Inv."
    {0x008, 6, 0, 2, stop_at, 12}, // 3: "min"
    {0x018, 0, 0, 1, must_extend, 0}, // 3, 4: "N/A"
    {0x118, 86, 4, 1, ignore_rest, 0}, // 3, 4, 8: "aug / ma 7 - 2 Inv."
    {0x028, 94, 5, 1, stop_at, 12}, // 3, 5: "5/7 - 1 Inv."
    {0x068, 0, 0, 1, must_extend, 0}, // 3, 5, 6: "N/A"
    {0x468, 66, 3, 1, ignore_rest, 0}, // 3, 5, 6, 10: "min 6/9 - 4 Inv."
    {0x0A8, 53, 0, 1, stop_at, 12}, // 3, 5, 7: "min add 11"
    {0x2A8, 76, 5, 1, ignore_rest, 0}, // 3, 5, 7, 9: "7/9 - 3 Inv."
    {0x128, 25, 8, 1, stop_at, 12}, // 3, 5, 8: "6 - 1 Inv."
    {0x528, 59, 8, 1, ignore_rest, 0}, // 3, 5, 8, 10: "6/9 - 2 Inv."
    {0x228, 12, 5, 1, ignore_rest, 0}, // 3, 5, 9: "7 - 2 Inv."
    {0x428, 32, 5, 1, ignore_rest, 0}, // 3, 5, 10: "7 sus 4 - 2 Inv."
    {0x048, 34, 0, 1, stop_at, 12}, // 3, 6: "Dim"
    {0x148, 11, 8, 1, stop_at, 12}, // 3, 6, 8: "7 - 1 Inv."
    {0x548, 75, 8, 1, ignore_rest, 0}, // 3, 6, 8, 10: "7/9 - 2 Inv."
    {0x248, 35, 0, 1, ignore_rest, 0}, // 3, 6, 9: "Dim 7"
    {0x448, 69, 0, 1, ignore_rest, 0}, // 3, 6, 10: "min 7 / b5"
    {0x088, 7, 0, 2, stop_at, 12}, // 3, 7: "min"
    {0x188, 37, 8, 1, ignore_rest, 0}, // 3, 7, 8: "ma 7 - 1 Inv."
    {0x288, 27, 0, 1, ignore_rest, 0}, // 3, 7, 9: "min 6"
    {0x488, 14, 0, 2, ignore_rest, 0}, // 3, 7, 10: "min 7"
    {0x888, 40, 0, 1, ignore_rest, 0}, // 3, 7, 11: "min / ma 7"
    {0x108, 4, 8, 1, stop_at, 12}, // 3, 8: "- 1 Inv."
    {0x508, 46, 8, 1, ignore_rest, 0}, // 3, 8, 10: "add 9 - 2 Inv."
    {0x208, 26, 0, 1, ignore_rest, 0}, // 3, 9: "min 6"
    {0x408, 23, 0, 1, ignore_rest, 0}, // 3, 10: "min 7"
    {0x808, 110, 0, 1, ignore_rest, 0}, // 3, 11: "min / ma 7"
    {0x010, 2, 0, 1, stop_at, 12}, // 4: empty
    {0x030, 105, 5, 1, stop_at, 12}, // 4, 5: "5 / ma 7 - 1 Inv."
    {0x0B0, 71, 5, 1, ignore_rest, 0}, // 4, 5, 7: "/ ma 7 sus 2 - 2 Inv."
    {0x130, 42, 5, 1, ignore_rest, 0}, // 4, 5, 8: "min / ma 7 - 2 Inv."
    {0x230, 38, 5, 1, ignore_rest, 0}, // 4, 5, 9: "ma 7 - 2 Inv."
    {0x050, 91, 0, 1, stop_at, 12}, // 4, 6: "b5"
    {0x150, 81, 8, 1, ignore_rest, 0}, // 4, 6, 8: "aug 7 - 1 Inv."
    {0x250, 28, 9, 1, stop_at, 12}, // 4, 6, 9: "min 6 - 1 Inv."
    {0xA50, 64, 9, 1, ignore_rest, 0}, // 4, 6, 9, 11: "min 6/9 - 2 Inv."
    {0x450, 67, 0, 1, ignore_rest, 0}, // 4, 6, 10: "7 / b5"
    {0x090, 3, 0, 1, stop_at, 12}, // 4, 7: empty
    {0x190, 85, 8, 1, ignore_rest, 0}, // 4, 7, 8: "aug / ma 7 - 1 Inv."
    {0x290, 24, 0, 1, ignore_rest, 0}, // 4, 7, 9: "6"
    {0x490, 10, 0, 1, ignore_rest, 0}, // 4, 7, 10: "7"
    {0x890, 36, 0, 1, ignore_rest, 0}, // 4, 7, 11: "ma 7"
    {0x110, 79, 0, 1, stop_at, 12}, // 4, 8: "aug"
    {0x310, 41, 9, 1, ignore_rest, 0}, // 4, 8, 9: "min / ma 7 - 1 Inv."
    {0x510, 80, 0, 1, ignore_rest, 0}, // 4, 8, 10: "aug 7"
    {0x910, 84, 0, 1, ignore_rest, 0}, // 4, 8, 11: "aug / ma 7"
    {0x210, 8, 9, 2, stop_at, 12}, // 4, 9: "min - 1 Inv."
    {0xA10, 50, 9, 1, ignore_rest, 0}, // 4, 9, 11: "min add 9 - 2 Inv."
    {0x410, 97, 0, 1, stop_at, 12}, // 4, 10: "7"
    {0x810, 107, 0, 1, stop_at, 12}, // 4, 11: "ma 7"
    {0x020, 20, 5, 1, stop_at, 12}, // 5: "5 - 1 Inv."
    {0x0A0, 17, 0, 1, stop_at, 12}, // 5, 7: "sus 4"
    {0x1A0, 51, 5, 1, ignore_rest, 0}, // 5, 7, 8: "min add 9 - 3 Inv."
    {0x2A0, 47, 5, 1, ignore_rest, 0}, // 5, 7, 9: "add 9 - 3 Inv."
    {0x4A0, 30, 0, 1, ignore_rest, 0}, // 5, 7, 10: "7 sus 4"
    {0x120, 9, 5, 2, stop_at, 12}, // 5, 8: "min - 2 Inv."
    {0x520, 56, 8, 1, ignore_rest, 0}, // 5, 8, 10: "6/9 - 2 Inv."
    {0x220, 5, 5, 1, stop_at, 12}, // 5, 9: "- 2 Inv."
    {0x620, 52, 5, 1, ignore_rest, 0}, // 5, 9, 10: "add 11"
    {0x420, 18, 5, 1, ignore_rest, 0}, // 5, 10: "sus 4 - 2 Inv."
    {0x040, 90, 0, 1, stop_at, 12}, // 6: "b5"
    {0x140, 98, 8, 1, ignore_rest, 0}, // 6, 8: "7 - 1 Inv."
    {0x240, 96, 0, 1, ignore_rest, 0}, // 6, 9: "6 / b5"
    {0x440, 92, 6, 1, ignore_rest, 0}, // 6, 10: "b5 - 2 Inv."
    {0x080, 19, 0, 1, stop_at, 12}, // 7: "5"
    {0x180, 108, 8, 1, ignore_rest, 0}, // 7, 8: "ma 7"
    {0x280, 21, 0, 1, ignore_rest, 0}, // 7, 9: "5/6"
    {0x480, 93, 0, 1, ignore_rest, 0}, // 7, 10: "5/7"
    {0x880, 104, 0, 1, ignore_rest, 0}, // 7, 11: "5 / ma 7"
    {0x100, 88, 8, 1, stop_at, 12}, // 8: empty
    {0x300, 111, 9, 1, ignore_rest, 0}, // 8, 9: "min / ma 7"
    {0x200, 89, 9, 1, stop_at, 12}, // 9: "min"
    {0x400, 100, 0, 1, stop_at, 12}, // 10: "7"
    {0x800, 102, 0, 1, stop_at, 12}, // 11: "ma 7"
};

// Row index + 1 by pattern (12 bits), 0 for none: a chord change looks each note up at once.
struct row_index {
    std::array<uint8_t, 4096> of{};
    constexpr row_index() {
        for (std::size_t i = 0; i < std::size(chord_rows); ++i)
            if (of[chord_rows[i].pattern] == 0) of[chord_rows[i].pattern] = uint8_t(i + 1);
    }
};
constexpr row_index k_row_index;
static_assert(std::size(chord_rows) < 255);

const chord_row* find_row(uint16_t pattern) noexcept {
    const uint8_t i = pattern < 4096 ? k_row_index.of[pattern] : 0;
    return i ? &chord_rows[i - 1] : nullptr;
}

chord classify(const std::bitset<256>& held) noexcept {
    const int lowest = int(held._Find_first());
    if (lowest >= 256) return chord{};
    const chord none{0, lowest, 1};
    const chord_row* row = find_row(0);
    for (int note = int(held._Find_next(std::size_t(lowest))); note < 256;
         note = int(held._Find_next(std::size_t(note)))) {
        if (row->further == ignore_rest) break;
        const int d = note - lowest;
        const chord_row* next = d < 12 ? find_row(uint16_t(row->pattern | 1u << d)) : nullptr;
        if (next) {
            row = next;
            continue;
        }
        if (row->further == stop_at && d == row->stop_offset) break;
        return none;
    }
    if (row->type == 0) return none;
    return chord{row->type, lowest + row->root_offset, row->flag};
}

} // namespace

chord classify_chord(const note_list& notes) noexcept {
    std::bitset<256> held;
    for (const held_note& n : notes.get_notes()) held.set(n.note);
    return classify(held);
}

chord classify_chord(const uint8_t* notes, std::size_t count) noexcept {
    std::bitset<256> held;
    for (std::size_t i = 0; i < count; ++i) held.set(notes[i]);
    return classify(held);
}

} // namespace midi
