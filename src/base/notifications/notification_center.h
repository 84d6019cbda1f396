#pragma once
// Delivers named notifications, synchronously on the posting thread, to the observers
// registered for that name, for that sender, for both, or for everything. The centre does
// not own its observers: their owners remove them before letting them go.
#include <map>
#include <set>
#include <string>
#include <utility>

#include "base/notifications/notification.h"
#include "base/notifications/observer.h"
#include "base/sync/ticket_lock.h"

namespace corvath {

class notification_center {
public:
    notification_center() = default;
    notification_center(const notification_center&) = delete;
    notification_center& operator=(const notification_center&) = delete;
    virtual ~notification_center();

    // The process-wide centre, built on first use.
    static notification_center& instance();

    // Registers the observer under a name (empty: any name) and a sender (null: any
    // sender); the same registration twice counts once. Observers must not register or
    // remove while they are being notified: that throws err::logic_error.
    void add_observer(observer* target, const std::string& name, const void* sender);
    // Removes one registration made with the same name and sender.
    void remove_observer(observer* target, const std::string& name, const void* sender);

    // Calls every matching observer before it returns: by name and sender, by name, by
    // sender, then the observers of everything, once per matching registration. An
    // observer may post (and so log) again from inside its call.
    void post(const notification_ptr& message);

private:
    using key = std::pair<std::string, const void*>;

    void check_not_posting(const char* operation) const;
    std::multimap<observer*, key>::iterator find_registration(observer* target, const key& registration);
    void deliver(const notification_ptr& message);

    std::multimap<std::string, observer*> by_name_;
    std::multimap<const void*, observer*> by_sender_;
    std::multimap<key, observer*> by_name_and_sender_;
    std::set<observer*> all_;
    std::multimap<observer*, key> registrations_;
    synchronization::ticket_lock lock_;
};

// Builds a notification over the argument types in its pool, posts it and lets it go (an
// observer that kept a reference keeps it alive).
template <class... Args>
void post_notification(notification_center& center, std::string name, const void* sender, Args... args) {
    static_assert(sizeof...(Args) <= 3, "notifications carry at most three arguments");
    notification_ptr message;
    if constexpr (sizeof...(Args) == 0)
        message = new notification(std::move(name), sender);
    else if constexpr (sizeof...(Args) == 1)
        message = new notification_ex_1<Args...>(std::move(name), sender, std::move(args)...);
    else if constexpr (sizeof...(Args) == 2)
        message = new notification_ex_2<Args...>(std::move(name), sender, std::move(args)...);
    else
        message = new notification_ex_3<Args...>(std::move(name), sender, std::move(args)...);
    center.post(message);
}

} // namespace corvath
