#include "base/sync/ticket_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/containers/item_list.h"
#include "base/containers/secure_iterator.h"
#include "sys/scheduling.h"

namespace {

using synchronization::ticket_lock;

uint32_t users_of(const ticket_lock& lock) { return (lock.get_word() >> 16) & 0xFF; }

void wait_for_users(const ticket_lock& lock, uint32_t users) {
    while (users_of(lock) != users) platform::yield_thread();
}

TEST(TicketLock, KeepsItsThreeByteCountersInOneWord) {
    ticket_lock lock;
    struct step {
        void (*operation)(ticket_lock&);
        uint32_t word; // users, read, write from the high byte down
    };
    const step steps[] = {
        {[](ticket_lock& l) { l.lock(); }, 0x00010000},
        {[](ticket_lock& l) { l.unlock(); }, 0x00010101},
        {[](ticket_lock& l) { l.lock_shared(); }, 0x00020201},
        {[](ticket_lock& l) { l.lock_shared(); }, 0x00030301}, // readers share
        {[](ticket_lock& l) { l.unlock_shared(); }, 0x00030302},
        {[](ticket_lock& l) { l.unlock_shared(); }, 0x00030303},
    };
    for (const step& s : steps) {
        s.operation(lock);
        EXPECT_EQ(lock.get_word(), s.word);
    }
}

TEST(TicketLock, CountersWrapWithinTheirOwnByte) {
    ticket_lock lock;
    for (int i = 0; i < 255; ++i) {
        lock.lock();
        lock.unlock();
    }
    EXPECT_EQ(lock.get_word(), 0x00FFFFFFu);
    lock.lock();
    lock.unlock();
    EXPECT_EQ(lock.get_word(), 0x01000000u) << "write and read wrap to 0 without carrying; users carry into byte 3";

    for (int i = 0; i < 255; ++i) {
        lock.lock_shared();
        lock.unlock_shared();
    }
    EXPECT_EQ(lock.get_word(), 0x01FFFFFFu);
    lock.lock_shared();
    lock.unlock_shared();
    EXPECT_EQ(lock.get_word(), 0x02000000u);
    lock.lock();
    lock.unlock();
    EXPECT_EQ(lock.get_word(), 0x02010101u) << "still usable after the wrap";
}

// A try takes the writer's turn only when every drawn ticket is served (no holder, no waiter)
// and leaves the word as it was otherwise, so no one's place in the order moves; across the
// counters' wrap as well.
TEST(TicketLock, ATryTakesTheWriterTurnOnlyWhenNoOneHoldsOrWaits) {
    const struct {
        const char* state;
        void (*make)(ticket_lock&);
        bool taken;
    } rows[] = {
        {"free", [](ticket_lock&) {}, true},
        {"a read turn held", [](ticket_lock& l) { l.lock_shared(); }, false},
        {"the write turn held", [](ticket_lock& l) { l.lock(); }, false},
        {"free again after turns", [](ticket_lock& l) {
             l.lock_shared();
             l.unlock_shared();
             l.lock();
             l.unlock();
         }, true},
        {"free after the counters wrapped", [](ticket_lock& l) {
             for (int i = 0; i < 300; ++i) {
                 l.lock();
                 l.unlock();
             }
         }, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.state);
        ticket_lock lock;
        r.make(lock);
        const uint32_t before = lock.get_word();
        ASSERT_EQ(lock.try_lock(), r.taken);
        if (!r.taken) {
            EXPECT_EQ(lock.get_word(), before);
            continue;
        }
        EXPECT_FALSE(lock.try_lock()) << "held now";
        lock.unlock();
        EXPECT_TRUE(lock.try_lock()) << "free once more";
        lock.unlock();
    }

    // A writer queued behind a reader: the try takes nothing, and the writer is served next.
    ticket_lock lock;
    lock.lock_shared();
    std::atomic<bool> written{false};
    std::thread writer([&] {
        lock.lock();
        written = true;
        lock.unlock();
    });
    wait_for_users(lock, 2);
    EXPECT_FALSE(lock.try_lock());
    lock.unlock_shared();
    writer.join();
    EXPECT_TRUE(written.load());
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

TEST(TicketLock, ServesReadersAndWritersInTicketOrder) {
    ticket_lock lock;
    std::mutex order_mutex;
    std::vector<std::string> order;
    auto note = [&](const char* who) {
        std::lock_guard<std::mutex> hold(order_mutex);
        order.push_back(who);
    };

    lock.lock_shared(); // ticket 0
    std::thread writer([&] {
        lock.lock(); // ticket 1: waits for the first reader
        note("writer");
        lock.unlock();
    });
    wait_for_users(lock, 2);
    std::thread late_reader([&] {
        lock.lock_shared(); // ticket 2: queued behind the writer
        note("reader");
        lock.unlock_shared();
    });
    wait_for_users(lock, 3);
    {
        std::lock_guard<std::mutex> hold(order_mutex);
        EXPECT_TRUE(order.empty()) << "nobody passes a held read turn's waiting writer";
    }
    lock.unlock_shared();
    writer.join();
    late_reader.join();
    EXPECT_EQ(order, (std::vector<std::string>{"writer", "reader"}));
}

TEST(TicketLock, ReadersAndWritersUnderLoadSeeConsistentData) {
    ticket_lock lock;
    long first = 0, second = 0; // a writer changes both; a reader must never see them differ
    std::atomic<int> torn_reads{0};
    constexpr int writers = 3, readers = 3, rounds = 2000;

    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                lock.lock();
                ++first;
                ++second;
                lock.unlock();
            }
        });
    for (int r = 0; r < readers; ++r)
        threads.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                lock.lock_shared();
                if (first != second) ++torn_reads;
                lock.unlock_shared();
            }
        });
    for (auto& t : threads) t.join();

    EXPECT_EQ(torn_reads.load(), 0);
    EXPECT_EQ(first, long(writers) * rounds);
    EXPECT_EQ(second, long(writers) * rounds);
    const uint32_t turns = (writers + readers) * rounds % 256;
    EXPECT_EQ(lock.get_word() & 0xFFFFFF, turns << 16 | turns << 8 | turns) << "every turn was given back";
}

// A list guarded by a ticket lock, walked with the secure iterator.
struct guarded_list {
    Container::value_list<int> items;
    ticket_lock lock;
    ticket_lock& get_lock() { return lock; }
    auto begin() { return items.begin(); }
    auto end() { return items.end(); }
};

TEST(TicketLock, SecureIteratorHoldsAReadTurnWhileItLives) {
    guarded_list list;
    for (int v : {1, 2, 3}) list.items.push_back(v);

    std::atomic<bool> appended{false};
    std::thread writer;
    {
        Container::secure_iterator<guarded_list> it(list);
        EXPECT_EQ(list.lock.get_word(), 0x00010100u) << "one ticket drawn, one reader admitted";
        writer = std::thread([&] {
            list.lock.lock();
            list.items.push_back(4);
            appended = true;
            list.lock.unlock();
        });
        wait_for_users(list.lock, 2);
        std::vector<int> seen;
        for (; !it.at_end(); it.advance()) seen.push_back(*it);
        EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
        EXPECT_FALSE(appended) << "the writer waits for the walk";
    }
    writer.join();
    EXPECT_TRUE(appended);
    EXPECT_EQ(list.items.size(), 4u);
}

} // namespace
