#include "audio/files/buffers_offset.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(BuffersOffset, MovesEveryChannelOnAndKeepsNullChannelsNull) {
    for (uint64_t count : {uint64_t(3), uint64_t(12)}) { // inline, and on the heap beyond ten
        SCOPED_TRACE(count);
        std::vector<float> storage(count * 8);
        std::vector<float*> pointers;
        for (uint64_t k = 0; k < count; ++k) pointers.push_back(k == 1 ? nullptr : storage.data() + k * 8);
        memory::buffers_offset offset(pointers.data(), count, 2);
        offset.advance(3);
        EXPECT_EQ(offset.size(), count);
        EXPECT_EQ(offset.get()[0], storage.data() + 5);
        EXPECT_EQ(offset.get()[1], nullptr);
        EXPECT_EQ(offset.get()[count - 1], storage.data() + (count - 1) * 8 + 5);
    }
}

} // namespace
