#include "pitchtime/pitch_marks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using platform::pitchtime::mark;
using platform::pitchtime::pitch_marks;

// Marks every 100 frames from 0, the last one covering frame 999.
std::vector<mark> even_marks(int count = 10, float voicing = 0.9f) {
    std::vector<mark> marks(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        marks[static_cast<size_t>(i)].position = 100 * i;
        marks[static_cast<size_t>(i)].period = 100.0f;
        marks[static_cast<size_t>(i)].previous_period = 100.0f;
        marks[static_cast<size_t>(i)].voicing = voicing;
    }
    return marks;
}

bool same(std::span<const mark> a, std::span<const mark> b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].position != b[i].position || a[i].period != b[i].period ||
            a[i].previous_period != b[i].previous_period || a[i].voicing != b[i].voicing)
            return false;
    return true;
}

TEST(PitchMarks, SetCopiesAndGetGivesThemBackUntilInitEmpties) {
    pitch_marks container;
    EXPECT_TRUE(container.get().empty());
    auto marks = even_marks();
    ASSERT_EQ(container.set(marks), PITCHTIME_OK);
    marks[3].voicing = 0.1f; // the container holds its own copy
    EXPECT_TRUE(same(container.get(), even_marks()));

    EXPECT_EQ(container.init(8192), PITCHTIME_OK);
    EXPECT_TRUE(container.get().empty());
    EXPECT_EQ(container.init(-1), PITCHTIME_ERROR_ARGUMENT);
    EXPECT_EQ(container.set({}), PITCHTIME_OK);
    EXPECT_TRUE(container.get().empty());
}

TEST(PitchMarks, RefusesMarksThatFailTheCheckAndKeepsTheOldOnes) {
    struct bad_case {
        const char* what;
        void (*spoil)(std::vector<mark>&);
    };
    const bad_case cases[] = {
        {"negative position", [](std::vector<mark>& m) { m[0].position = -100; }},
        {"out of order", [](std::vector<mark>& m) { std::swap(m[2].position, m[3].position); }},
        {"period below the shortest", [](std::vector<mark>& m) { m[9].period = PITCHTIME_MIN_PERIOD - 1; }},
        {"period above the longest", [](std::vector<mark>& m) { m[9].period = PITCHTIME_MAX_PERIOD + 1; }},
        {"period not the spacing", [](std::vector<mark>& m) { m[4].period = 120.0f; }},
        {"previous period not the spacing", [](std::vector<mark>& m) { m[4].previous_period = 80.0f; }},
        {"voicing not a number", [](std::vector<mark>& m) { m[1].voicing = std::numeric_limits<float>::quiet_NaN(); }},
        {"voicing above 1", [](std::vector<mark>& m) { m[1].voicing = 1.5f; }},
        {"reserved value infinite", [](std::vector<mark>& m) { m[1].reserved[1] = INFINITY; }},
    };
    pitch_marks container;
    const auto good = even_marks();
    ASSERT_EQ(container.set(good), PITCHTIME_OK);
    for (const auto& c : cases) {
        auto marks = even_marks();
        c.spoil(marks);
        EXPECT_EQ(container.set(marks), PITCHTIME_ERROR_INVALID_MARKS) << c.what;
        EXPECT_FALSE(pitch_marks::check(marks, 0)) << c.what;
        EXPECT_TRUE(same(container.get(), good)) << c.what;
    }
    EXPECT_EQ(pitchtime_marks_set(container.handle(), nullptr, 3), PITCHTIME_ERROR_ARGUMENT);
}

TEST(PitchMarks, CheckWithALengthWantsTheWholeSourceCovered) {
    const auto marks = even_marks(); // cover frames 0..999
    struct length_case {
        int64_t length;
        bool fits;
    };
    const length_case cases[] = {{0, true}, {1000, true}, {901, true}, {900, false}, {1001, false}, {100000, false}};
    for (const auto& c : cases) EXPECT_EQ(pitch_marks::check(marks, c.length), c.fits) << c.length;

    EXPECT_FALSE(pitch_marks::check({}, 1000));
    EXPECT_TRUE(pitch_marks::check({}, 0));
    // Marks that begin later than one longest period leave the start uncovered.
    auto late = even_marks();
    for (auto& m : late) m.position += PITCHTIME_MAX_PERIOD;
    EXPECT_FALSE(pitch_marks::check(late, PITCHTIME_MAX_PERIOD + 1000));
}

} // namespace
