#include "base/notifications/notification_center.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "base/err/exception.h"
#include "base/test_wait.h"
#include "platform/sys/lock_waits.h"

namespace {

using corvath::notification_center;
using corvath::notification_ptr;
using corvath::observer_default_trait;
using corvath::post_notification;

// Appends its label to a shared journal whenever it hears an int notification.
struct listener {
    std::string label;
    std::vector<std::string>* journal;
    void heard(const notification_ptr&, int) { journal->push_back(label); }
};
using int_observer = corvath::observer_ex_1<listener, observer_default_trait<int>>;
static_assert(sizeof(int_observer) == 32, "observers come from the 32-byte pool");

TEST(NotificationCenter, RoutesByNameSenderBothAndAll) {
    notification_center center;
    std::vector<std::string> journal;
    int x = 0, y = 0;
    listener by_name{"name", &journal}, by_sender{"sender", &journal}, by_both{"both", &journal},
        by_all{"all", &journal};
    int_observer o_name(&by_name, &listener::heard), o_sender(&by_sender, &listener::heard),
        o_both(&by_both, &listener::heard), o_all(&by_all, &listener::heard);
    center.add_observer(&o_name, "saro_slice_changed", nullptr);
    center.add_observer(&o_sender, "", &x);
    center.add_observer(&o_both, "saro_slice_changed", &x);
    center.add_observer(&o_all, "", nullptr);

    struct row {
        const char* name;
        const void* sender;
        std::vector<std::string> called;
    };
    const row rows[] = {
        {"saro_slice_changed", &x, {"both", "name", "sender", "all"}},
        {"saro_slice_changed", &y, {"name", "all"}},
        {"saro_slice_changed", nullptr, {"name", "all"}},
        {"saro_slice_pad_pressed", &x, {"sender", "all"}},
        {"nobody_listens", nullptr, {"all"}},
    };
    for (const row& r : rows) {
        journal.clear();
        post_notification(center, r.name, r.sender, 5);
        EXPECT_EQ(journal, r.called) << r.name << " from " << r.sender;
    }

    center.remove_observer(&o_both, "saro_slice_changed", &x);
    center.remove_observer(&o_all, "", nullptr);
    journal.clear();
    post_notification(center, "saro_slice_changed", &x, 5);
    EXPECT_EQ(journal, (std::vector<std::string>{"name", "sender"}));
    center.remove_observer(&o_name, "saro_slice_changed", nullptr);
    center.remove_observer(&o_sender, "", &x);
}

TEST(NotificationCenter, RegistrationsCountOncePerKeyAndEveryKeyCounts) {
    notification_center center;
    std::vector<std::string> journal;
    listener l{"l", &journal};
    int_observer o(&l, &listener::heard);

    center.add_observer(&o, "n", nullptr);
    center.add_observer(&o, "n", nullptr);
    post_notification(center, "n", nullptr, 1);
    EXPECT_EQ(journal.size(), 1u) << "the same registration twice counts once";
    center.remove_observer(&o, "n", nullptr);
    journal.clear();
    post_notification(center, "n", nullptr, 1);
    EXPECT_TRUE(journal.empty()) << "one removal undoes it";

    center.add_observer(&o, "n", nullptr);
    center.add_observer(&o, "", nullptr);
    post_notification(center, "n", nullptr, 1);
    EXPECT_EQ(journal.size(), 2u) << "by name and for all: called once per registration";
    center.remove_observer(&o, "n", nullptr);
    center.remove_observer(&o, "", nullptr);
}

struct typed_listener {
    std::vector<std::string> heard;
    void layer_event(const notification_ptr& n, const void* layer, int a, int b) {
        heard.push_back(n->get_name() + " " + std::to_string(layer != nullptr) + " " + std::to_string(a) + " " +
                        std::to_string(b));
    }
    void text_event(const notification_ptr&, std::string text, uint32_t level) {
        heard.push_back(text + "@" + std::to_string(level));
    }
};

TEST(NotificationCenter, ObserversIgnoreNotificationsOfOtherTypes) {
    notification_center center;
    typed_listener l;
    corvath::observer_ex_3<typed_listener, observer_default_trait<const void*>, observer_default_trait<int>,
                           observer_default_trait<int>>
        layer_observer(&l, &typed_listener::layer_event);
    corvath::observer_ex_2<typed_listener, observer_default_trait<std::string>, observer_default_trait<uint32_t>>
        text_observer(&l, &typed_listener::text_event);
    center.add_observer(&layer_observer, "", nullptr);
    center.add_observer(&text_observer, "", nullptr);

    int layer = 0;
    post_notification(center, "saro_slice_changed", nullptr, static_cast<const void*>(&layer), 3, 4);
    post_notification(center, "corvath::logbook::message", nullptr, std::string("hello"), uint32_t{8});
    post_notification(center, "other", nullptr, 1.5);
    EXPECT_EQ(l.heard, (std::vector<std::string>{"saro_slice_changed 1 3 4", "hello@8"}));
    center.remove_observer(&layer_observer, "", nullptr);
    center.remove_observer(&text_observer, "", nullptr);
}

struct keeper {
    notification_ptr kept;
    void keep(const notification_ptr& n, int) { kept = n; }
};

TEST(NotificationCenter, AnObserverMayKeepTheNotification) {
    notification_center center;
    keeper k;
    corvath::observer_ex_1<keeper, observer_default_trait<int>> o(&k, &keeper::keep);
    center.add_observer(&o, "n", nullptr);
    post_notification(center, "n", nullptr, 9);
    ASSERT_TRUE(k.kept);
    EXPECT_EQ(k.kept->get_reference_count(), 1) << "the poster let go, the observer still holds it";
    EXPECT_EQ(k.kept->get_name(), "n");
    center.remove_observer(&o, "n", nullptr);
}

// --- an observer that posts and logs while a registration waits -----------------------

notification_center* g_log_center = nullptr;
void post_log_line(const std::string& text, int level, int targets) {
    if ((targets & 4) && g_log_center)
        post_notification(*g_log_center, "corvath::logbook::message", nullptr, text, static_cast<uint32_t>(level));
}

struct reposter {
    notification_center* center;
    std::atomic<bool>* in_post;
    testing_support::lock_waits* waits;
    std::vector<std::string> heard;
    std::string refused;

    void on_post(const notification_ptr&, int depth) {
        heard.push_back("post " + std::to_string(depth));
        if (depth != 1) return;
        *in_post = true;
        // Until the registration waits with its writer ticket drawn behind this post's read turn.
        EXPECT_TRUE(testing_support::wait_until([&] { return waits->heard() > 0; }, [] { std::this_thread::yield(); }));
        post_notification(*center, "work", nullptr, 2);
        err::log("logged by an observer", 8, 4);
        corvath::observer_ex_1<reposter, observer_default_trait<int>> extra(this, &reposter::on_post);
        try {
            center->add_observer(&extra, "late", nullptr);
        } catch (const err::logic_error& e) {
            refused = e.what();
        }
    }
    void on_log(const notification_ptr&, std::string text, uint32_t level) {
        heard.push_back(text + "@" + std::to_string(level));
    }
};

TEST(NotificationCenter, ObserverThatPostsAndLogsDoesNotDeadlockAWaitingRegistration) {
    notification_center center;
    std::atomic<bool> in_post{false};
    testing_support::lock_waits waits;
    reposter r{&center, &in_post, &waits, {}, {}};
    corvath::observer_ex_1<reposter, observer_default_trait<int>> on_work(&r, &reposter::on_post);
    corvath::observer_ex_2<reposter, observer_default_trait<std::string>, observer_default_trait<uint32_t>> on_log(
        &r, &reposter::on_log);
    center.add_observer(&on_work, "work", nullptr);
    center.add_observer(&on_log, "corvath::logbook::message", nullptr);

    const err::log_hook previous = err::get_log_hook();
    g_log_center = &center;
    err::set_log_hook(&post_log_line);

    std::vector<std::string> journal;
    listener newcomer{"newcomer", &journal};
    int_observer o_newcomer(&newcomer, &listener::heard);
    std::thread registration([&] {
        while (!in_post) std::this_thread::yield();
        center.add_observer(&o_newcomer, "work", nullptr);
    });
    post_notification(center, "work", nullptr, 1);
    registration.join();

    err::set_log_hook(previous);
    g_log_center = nullptr;
    EXPECT_EQ(r.heard, (std::vector<std::string>{"post 1", "post 2", "logged by an observer@8"}));
    EXPECT_EQ(r.refused,
              "notification_center::add_observer() called by an observer! registrations cannot change during a post!");

    post_notification(center, "work", nullptr, 3);
    EXPECT_EQ(journal, std::vector<std::string>{"newcomer"}) << "the registration went through after the post";
    center.remove_observer(&on_work, "work", nullptr);
    center.remove_observer(&on_log, "corvath::logbook::message", nullptr);
    center.remove_observer(&o_newcomer, "work", nullptr);
}

struct atomic_listener {
    std::atomic<int> calls{0};
    void heard(const notification_ptr&, int) { ++calls; }
};

TEST(NotificationCenter, PostsFromSeveralThreadsRunBesideRegistrations) {
    notification_center center;
    atomic_listener steady, churning;
    corvath::observer_ex_1<atomic_listener, observer_default_trait<int>> o_steady(&steady, &atomic_listener::heard),
        o_churning(&churning, &atomic_listener::heard);
    center.add_observer(&o_steady, "tick", nullptr);
    constexpr int posters = 3, posts_each = 500;

    std::atomic<bool> posting{true};
    std::thread churn([&] {
        while (posting) {
            center.add_observer(&o_churning, "tick", nullptr);
            center.remove_observer(&o_churning, "tick", nullptr);
        }
    });
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p)
        threads.emplace_back([&] {
            for (int i = 0; i < posts_each; ++i) post_notification(center, "tick", nullptr, i);
        });
    for (auto& t : threads) t.join();
    posting = false;
    churn.join();
    EXPECT_EQ(steady.calls.load(), posters * posts_each);
    center.remove_observer(&o_steady, "tick", nullptr);
}

} // namespace
