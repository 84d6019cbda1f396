#include "base/notifications/notification_center.h"

#include "base/err/exception.h"
#include "base/sync/locks.h"
#include "sys/execution.h"

namespace corvath {

namespace {

// The centres whose read turn this execution holds while it notifies. A post from inside an
// observer (directly, or by logging) reuses that turn: drawing a new ticket would queue it
// behind a registration that waits for the outer turn, and neither would ever go on.
struct posting_frame {
    const notification_center* center;
    const posting_frame* outer;
};
// Per execution: an observer that asks a question may go on on another thread (sys/execution.h).
const platform::sys::execution_local<const posting_frame>& postings() {
    static const platform::sys::execution_local<const posting_frame> slot;
    return slot;
}

bool is_posting(const notification_center* center) noexcept {
    for (const posting_frame* f = postings().get(); f; f = f->outer)
        if (f->center == center) return true;
    return false;
}

class read_turn {
public:
    read_turn(const notification_center* center, synchronization::ticket_lock& lock) noexcept
        : frame_{center, postings().get()}, lock_(lock) {
        lock_.lock_shared();
        postings().set(&frame_);
    }
    ~read_turn() {
        postings().set(frame_.outer);
        lock_.unlock_shared();
    }
    read_turn(const read_turn&) = delete;
    read_turn& operator=(const read_turn&) = delete;

private:
    posting_frame frame_;
    synchronization::ticket_lock& lock_;
};

template <class Map, class Key>
void erase_first(Map& map, const Key& key, observer* target) {
    auto [first, last] = map.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (it->second == target) {
            map.erase(it);
            return;
        }
}

} // namespace

notification_center::~notification_center() = default;

notification_center& notification_center::instance() {
    static notification_center center;
    return center;
}

void notification_center::check_not_posting(const char* operation) const {
    if (is_posting(this))
        throw err::logic_error(std::string(operation) + " called by an observer! registrations cannot change during a post!");
}

std::multimap<observer*, notification_center::key>::iterator notification_center::find_registration(
    observer* target, const key& registration) {
    auto [first, last] = registrations_.equal_range(target);
    for (auto it = first; it != last; ++it)
        if (it->second == registration) return it;
    return registrations_.end();
}

void notification_center::add_observer(observer* target, const std::string& name, const void* sender) {
    check_not_posting("notification_center::add_observer()");
    synchronization::scoped_lock<synchronization::ticket_lock> hold(lock_);
    const key registration{name, sender};
    if (find_registration(target, registration) != registrations_.end()) return;

    auto registered = registrations_.emplace(target, registration);
    try {
        if (name.empty() && !sender)
            all_.insert(target);
        else if (name.empty())
            by_sender_.emplace(sender, target);
        else if (!sender)
            by_name_.emplace(name, target);
        else
            by_name_and_sender_.emplace(registration, target);
    } catch (...) {
        registrations_.erase(registered);
        throw;
    }
}

void notification_center::remove_observer(observer* target, const std::string& name, const void* sender) {
    check_not_posting("notification_center::remove_observer()");
    synchronization::scoped_lock<synchronization::ticket_lock> hold(lock_);
    const key registration{name, sender};
    if (auto it = find_registration(target, registration); it != registrations_.end()) registrations_.erase(it);
    if (name.empty() && !sender)
        all_.erase(target);
    else if (name.empty())
        erase_first(by_sender_, sender, target);
    else if (!sender)
        erase_first(by_name_, name, target);
    else
        erase_first(by_name_and_sender_, registration, target);
}

void notification_center::post(const notification_ptr& message) {
    if (!message) return;
    if (is_posting(this)) {
        deliver(message);
        return;
    }
    read_turn turn(this, lock_);
    deliver(message);
}

void notification_center::deliver(const notification_ptr& message) {
    const std::string& name = message->get_name();
    const void* sender = message->get_sender();
    auto notify_range = [&message](auto range) {
        for (auto it = range.first; it != range.second; ++it) it->second->notify(message);
    };
    notify_range(by_name_and_sender_.equal_range(key{name, sender}));
    notify_range(by_name_.equal_range(name));
    notify_range(by_sender_.equal_range(sender));
    for (observer* target : all_) target->notify(message);
}

} // namespace corvath
