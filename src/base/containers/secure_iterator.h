#pragma once
// An iterator that holds a read turn of its container's reader-writer lock for as long as it
// lives, so writers wait until the walk is over. The container names its lock through
// get_lock(); the lock offers lock_shared() and unlock_shared().
#include <utility>

namespace Container {

template <class C>
class secure_iterator {
public:
    using iterator = decltype(std::declval<C&>().begin());

    explicit secure_iterator(C& container) : container_(container), lock_(container.get_lock()) {
        lock_.lock_shared();
        position_ = container_.begin();
    }
    secure_iterator(const secure_iterator&) = delete;
    secure_iterator& operator=(const secure_iterator&) = delete;
    virtual ~secure_iterator() { lock_.unlock_shared(); }

    virtual void advance() { ++position_; }
    bool at_end() const { return position_ == container_.end(); }
    decltype(auto) operator*() const { return *position_; }
    auto operator->() const { return &*position_; }
    iterator position() const { return position_; }

private:
    C& container_;
    decltype(std::declval<C&>().get_lock()) lock_;
    iterator position_;
};

} // namespace Container
