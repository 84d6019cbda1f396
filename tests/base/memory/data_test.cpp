#include "base/memory/data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/memory/data_page.h"
#include "base/memory/dynamic_memory.h"
#include "base/memory/intrusive_ptr.h"

namespace {

int g_deleted = 0;

// Larger than memory::data, so it comes from the heap: the size test of the pooled class.
struct probe_data : memory::data {
    explicit probe_data(const char* text) : memory::data(text, std::strlen(text)) {}
    ~probe_data() override { ++g_deleted; }
    int extra = 0;
};

TEST(CountedData, TwoHoldersDeleteOnceOnTheLastRelease) {
    g_deleted = 0;
    memory::data_ptr a(new probe_data("abc"));
    memory::data_ptr b = a;
    EXPECT_EQ(a->get_reference_count(), 2);
    a.reset();
    EXPECT_EQ(g_deleted, 0);
    b.reset();
    EXPECT_EQ(g_deleted, 1);
}

TEST(CountedData, PlainDataComesFromItsPool) {
    auto& pool = memory::static_quick_allocator<memory::data>::pool();
    const int64_t before = pool.get_bytes_in_use();
    const char text[] = "hello";
    memory::data_ptr d(new memory::data(text, 5));
    EXPECT_GT(pool.get_bytes_in_use(), before);
    EXPECT_EQ(d->get_size(), 5u);
    EXPECT_EQ(d->get_data(), reinterpret_cast<const uint8_t*>(text));
    d.reset();
    EXPECT_EQ(pool.get_bytes_in_use(), before);
}

TEST(CountedData, ChildKeepsItsParentAlive) {
    g_deleted = 0;
    memory::data_ptr parent(new probe_data("0123456789"));
    memory::data_ptr child(new memory::child_data_reference(parent, 2, 3));
    parent.reset();
    EXPECT_EQ(g_deleted, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(child->get_data()), child->get_size()), "234");
    child.reset();
    EXPECT_EQ(g_deleted, 1);
}

TEST(CountedData, ReserveTruncatesOrKeepsAndZeroesTheRest) {
    memory::intrusive_ptr<memory::heap_data> d(new memory::heap_data(16, "0123456789abcdefXYZW", 20));
    EXPECT_EQ(d->get_size(), 16u) << "the length is capped by the reserve size";
    EXPECT_EQ(std::memcmp(d->get_data(), "0123456789abcdef", 16), 0);

    d->reserve(4);
    EXPECT_EQ(d->get_size(), 4u);
    EXPECT_EQ(d->get_reserve_size(), 4u);
    EXPECT_EQ(std::memcmp(d->get_data(), "0123", 4), 0);

    d->reserve(32);
    EXPECT_EQ(d->get_size(), 4u);
    d->set_size(32);
    for (int i = 4; i < 32; ++i) EXPECT_EQ(d->get_data()[i], 0) << "byte " << i;

    memory::intrusive_ptr<memory::heap_data> fresh(new memory::heap_data(64, 64));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(fresh->get_data()[i], 0);
}

TEST(CountedData, PageBufferIsOneFullPage) {
    auto& pool = memory::fix_size_quick_allocator<char, 4096>::pool();
    const int64_t before = pool.get_bytes_in_use();
    {
        memory::intrusive_ptr<memory::page_data> d(new memory::page_data(100, "abc", 3));
        EXPECT_EQ(pool.get_bytes_in_use(), before + 4096);
        d->reserve(4096);
        d->set_size(4096);
        EXPECT_EQ(d->get_data()[4095], 0);
        EXPECT_EQ(std::memcmp(d->get_data(), "abc", 3), 0);
    }
    EXPECT_EQ(pool.get_bytes_in_use(), before);
}

TEST(CountedData, CountedPointer) {
    g_deleted = 0;
    memory::counted_ptr<probe_data> none(nullptr);
    EXPECT_EQ(none.use_count(), 0);
    none.reset();

    auto& counts = memory::get_quick_allocator(16, 1, 1);
    const int64_t before = counts.get_bytes_in_use();
    {
        memory::counted_ptr<probe_data> a(new probe_data("x"));
        EXPECT_EQ(counts.get_bytes_in_use(), before + 16);
        memory::counted_ptr<probe_data> b = a;
        EXPECT_EQ(b.use_count(), 2);
        a.reset();
        EXPECT_EQ(g_deleted, 0);
    }
    EXPECT_EQ(g_deleted, 1);
    EXPECT_EQ(counts.get_bytes_in_use(), before);
}

using death_test = ::testing::Test;
TEST(CountedDataDeathTest, ProgrammingErrorsStopTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* d = new memory::data("x", 1);
            d->add_reference();
            delete d;
        },
        "get_reference_count\\(\\) == 0");
    EXPECT_DEATH(memory::heap_data(0, 0), "_reserve_size != 0");
    EXPECT_DEATH(memory::heap_data(4, 8), "_reserve_size >= _init_size");
    using page = memory::CBuffersDataPage<float, std::allocator<char>>;
    EXPECT_DEATH(page(0, 0, 1), "buffers_size != 0 && buffers_count != 0 && buffers_count < _max_buffers");
    EXPECT_DEATH(page(0, 16, 10), "buffers_count < _max_buffers");
}

TEST(DataPage, BuffersAreAlignedZeroedAndSizedWithSlack) {
    using page = memory::CBuffersDataPage<float, std::allocator<char>>;
    page p(1000, 5, 3);
    EXPECT_EQ(p.get_first(), 1000u);
    EXPECT_EQ(p.get_end(), 1005u);
    EXPECT_EQ(p.block_bytes(), (5u * 4 + 31) / 16 * 16);
    for (uint64_t k = 0; k < 3; ++k) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p.get_buffer(k)) % 16, 0u);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(p.get_buffer(k)[i], 0.0f);
    }
    EXPECT_FALSE(p.is_loaded());
    EXPECT_TRUE(p.contains(1004));
    EXPECT_FALSE(p.contains(1005));
}

TEST(DataPage, ReferencesHoldOneCountEachAndFollowAssign) {
    using page = memory::CBuffersDataPage<float, memory::virtual_allocator<char>>;
    using reference = memory::buffers_data_page_reference_ex<float, 10, memory::virtual_allocator<char>>;
    page a(0, 8, 2, memory::virtual_allocator<char>(), 1, true);
    page b(8, 8, 2);
    EXPECT_EQ(a.get_reference_count(), 1);
    EXPECT_TRUE(a.is_loaded());
    {
        reference r1(&a);
        EXPECT_EQ(a.get_reference_count(), 2);
        EXPECT_EQ(r1.get_buffer_count(), 2u);
        EXPECT_EQ(r1.get_buffer(1), a.get_buffer(1));
        reference r2(&b, 11);
        EXPECT_EQ(r2.get_first(), 11u);
        EXPECT_EQ(r2.get_end(), 16u);
        EXPECT_EQ(r2.get_buffer(0), b.get_buffer(0) + 3);

        r2.assign(r1);
        EXPECT_EQ(a.get_reference_count(), 3);
        EXPECT_EQ(b.get_reference_count(), 0);
        EXPECT_EQ(r2.get_first(), 0u);
        reference r3 = r2;
        EXPECT_EQ(a.get_reference_count(), 4);
        r3.reset();
        EXPECT_EQ(a.get_reference_count(), 3);
        EXPECT_TRUE(r3.empty());
    }
    EXPECT_EQ(a.get_reference_count(), 1);
    a.remove_reference();
}

using byte_page = memory::CBuffersDataPage<char, std::allocator<char>>;
using page_reference = memory::buffers_data_page_reference_ex<char, 10, std::allocator<char>>;

std::atomic<int> g_pages_deleted{0};

struct counted_page : byte_page {
    using byte_page::byte_page;
    ~counted_page() override { g_pages_deleted.fetch_add(1); }
};

// An owner that goes while its page is held leaves the page to the holders: the one that lets
// go last deletes it, exactly once, whoever that is and on whatever thread.
TEST(DataPage, APageLeftToItsHoldersIsDeletedOnceByTheLastOfThem) {
    struct left_case {
        const char* what;
        int holders;
        bool leave_first; // the owner leaves before any holder lets go
    } cases[] = {{"nobody holds it: the owner deletes", 0, true},
                 {"one holder, then the owner", 1, false},
                 {"one holder after the owner", 1, true},
                 {"three holders after the owner", 3, true}};
    for (const left_case& c : cases) {
        SCOPED_TRACE(c.what);
        g_pages_deleted = 0;
        auto* page = new counted_page(0, 64, 1);
        std::vector<page_reference> held;
        for (int i = 0; i < c.holders; ++i)
            held.emplace_back(page);
        const auto leave = [&] {
            if (page->leave_to_holders()) delete page;
        };
        if (c.leave_first) leave();
        if (c.holders > 0) {
            EXPECT_EQ(held.back().get_buffer(0)[63], 0) << "its buffers stay valid for the holders";
        }
        while (!held.empty()) {
            EXPECT_EQ(g_pages_deleted.load(), 0);
            held.pop_back();
        }
        if (!c.leave_first) leave();
        EXPECT_EQ(g_pages_deleted.load(), 1);
    }
}

// Holders on several threads let go while the owner leaves: still one deletion, never a use of
// a deleted page (the sanitizers watch).
TEST(DataPage, HoldersLettingGoOnOtherThreadsWhileTheOwnerLeaves) {
    for (int round = 0; round < 50; ++round) {
        g_pages_deleted = 0;
        auto* page = new counted_page(0, 16, 1);
        std::vector<std::thread> threads;
        std::atomic<bool> go{false};
        // Each thread's count is taken here, before the owner may leave.
        std::optional<page_reference> first(page);
        for (int t = 0; t < 3; ++t) {
            threads.emplace_back([mine = *first, &go] {
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < 50; ++i) {
                    page_reference copy = mine; // holders pass the page on as they go
                    (void)copy.get_buffer(0)[0];
                }
            });
        }
        first.reset();
        go = true;
        if (page->leave_to_holders()) delete page;
        for (std::thread& t : threads)
            t.join();
        ASSERT_EQ(g_pages_deleted.load(), 1) << round;
    }
}

} // namespace
