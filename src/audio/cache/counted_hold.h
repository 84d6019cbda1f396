#pragma once
// One count of an object whose owner deletes it (a sample source, a page): the count says
// "in use" to the owner; the holder never deletes. Sources and pages are shared this way
// because their owners (the audio pools, a cache's page table) decide when they go.
#include <utility>

namespace audio {

template <class T>
class counted_hold {
public:
    counted_hold() noexcept = default;
    explicit counted_hold(T* object) noexcept : object_(object) {
        if (object_) object_->add_reference();
    }
    counted_hold(const counted_hold& other) noexcept : counted_hold(other.object_) {}
    counted_hold(counted_hold&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    counted_hold& operator=(counted_hold other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~counted_hold() { reset(); }

    void reset() noexcept {
        if (object_) object_->remove_reference();
        object_ = nullptr;
    }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

} // namespace audio
