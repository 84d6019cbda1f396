#include "base/containers/latest_values.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using taken = std::vector<std::pair<std::size_t, float>>;

taken take(Container::latest_values<float, 128>& values) {
    taken out;
    values.take_all([&](std::size_t slot, float value) { out.emplace_back(slot, value); });
    return out;
}

TEST(LatestValues, EachSlotOnceWithItsLatestValueLowestFirst) {
    Container::latest_values<float, 128> values;
    EXPECT_FALSE(values.any());
    values.note(100, 0.1f);
    values.note(3, 0.2f);
    values.note(100, 0.3f); // noted again before it was taken: the later value
    values.note(64, 0.4f);
    values.note(128, 0.5f); // no such slot
    values.note(7, 0.6f);
    values.forget(7);
    EXPECT_TRUE(values.any());
    EXPECT_EQ(take(values), (taken{{3, 0.2f}, {64, 0.4f}, {100, 0.3f}}));
    EXPECT_FALSE(values.any());
    EXPECT_EQ(take(values), taken{});
}

} // namespace
