#include "base/containers/fifo_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/memory/intrusive_ptr.h"
#include "base/memory/reference_counter.h"

namespace {

template <class E, class F>
std::string message_of(F f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "no error";
}

TEST(FifoStack, HoldsItsCapacityAndRefusesMoreWithoutLosingItems) {
    Container::fifo_stack<int> ring(2);
    EXPECT_EQ(ring.capacity(), 2u);
    EXPECT_TRUE(ring.empty());
    ring.push(1);
    ring.push(2);
    EXPECT_TRUE(ring.full());
    EXPECT_EQ(message_of<Container::error::fifo_stack_overflow>([&] { ring.push(3); }),
              "fifo_stack::push() stack is full! cannot append anything!");
    EXPECT_EQ(ring.size(), 2u);
    EXPECT_EQ(ring.pop(), 1);
    EXPECT_EQ(ring.pop(), 2);
    EXPECT_EQ(message_of<Container::error::fifo_stack_underflow>([&] { ring.pop(); }),
              "fifo_stack::pop() stack is empty! cannot return anything!");
}

TEST(FifoStack, WrapsAroundItsSlotsInOrder) {
    Container::fifo_stack<int> ring(3);
    std::vector<int> out;
    int next = 0;
    for (int round = 0; round < 10; ++round) {
        while (!ring.full()) ring.push(next++);
        EXPECT_EQ(ring.size(), 3u);
        out.push_back(ring.pop());
        out.push_back(ring.pop());
    }
    while (!ring.empty()) out.push_back(ring.pop());
    ASSERT_EQ(out.size(), std::size_t(next));
    for (int i = 0; i < next; ++i) EXPECT_EQ(out[i], i);
}

struct counted : memory::reference_counter_ex {};

TEST(FifoStack, PoppedAndDroppedItemsLeaveNoReferenceBehind) {
    memory::intrusive_ptr<counted> a(new counted), b(new counted);
    {
        Container::fifo_stack<memory::intrusive_ptr<counted>> ring(4);
        ring.push(a);
        ring.push(b);
        EXPECT_EQ(a->get_reference_count(), 2);
        ring.pop();
        EXPECT_EQ(a->get_reference_count(), 1) << "the slot is cleared when its item leaves";
        EXPECT_EQ(b->get_reference_count(), 2);
    }
    EXPECT_EQ(b->get_reference_count(), 1) << "destruction drops what is still queued";
}

TEST(FifoStack, OneProducerAndOneConsumerPassEveryItemInOrder) {
    constexpr int items = 5000;
    Container::fifo_stack<std::string> ring(8); // strings: a torn slot would show
    std::vector<std::string> received;
    std::thread consumer([&] {
        while (received.size() < std::size_t(items)) {
            if (ring.empty())
                std::this_thread::yield();
            else
                received.push_back(ring.pop());
        }
    });
    for (int i = 0; i < items; ++i) {
        while (ring.full()) std::this_thread::yield();
        ring.push("item " + std::to_string(i));
    }
    consumer.join();
    for (int i = 0; i < items; ++i) ASSERT_EQ(received[i], "item " + std::to_string(i));
}

} // namespace
