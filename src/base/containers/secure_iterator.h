#pragma once
// An iterator that holds a read turn of its container's reader-writer lock for as long as it
// lives (or until unlock), so writers wait until the walk is over. The container names its
// lock through get_lock(), which returns a reference; the lock offers lock_shared() and
// unlock_shared().
//
// A copy takes one more read turn. With a strict ticket lock that deadlocks when a writer
// queued in between, so copy only iterators of containers whose lock admits nested turns by
// one thread.
#include <utility>

namespace Container {

template <class C>
class secure_iterator {
public:
    using iterator = decltype(std::declval<C&>().begin());

    explicit secure_iterator(C& container) : container_(&container) {
        container_->get_lock().lock_shared();
        held_ = true;
        position_ = container_->begin();
    }
    secure_iterator(const secure_iterator& other) : container_(other.container_), position_(other.position_) {
        if (other.held_) {
            container_->get_lock().lock_shared();
            held_ = true;
        }
    }
    // Copy and swap: the copy takes its hold first, then the old hold of this goes with it.
    secure_iterator& operator=(const secure_iterator& other) {
        if (this == &other) return *this;
        secure_iterator copy(other);
        std::swap(container_, copy.container_);
        std::swap(position_, copy.position_);
        std::swap(held_, copy.held_);
        return *this;
    }
    virtual ~secure_iterator() { unlock(); }

    // Gives the read turn back early; the iterator must not be used afterwards.
    void unlock() noexcept {
        if (!held_) return;
        held_ = false;
        container_->get_lock().unlock_shared();
    }

    virtual void advance() { ++position_; }
    bool at_end() const { return position_ == container_->end(); }
    decltype(auto) operator*() const { return *position_; }
    auto operator->() const { return &*position_; }
    iterator position() const { return position_; }

private:
    C* container_;
    iterator position_;
    bool held_ = false;
};

} // namespace Container
