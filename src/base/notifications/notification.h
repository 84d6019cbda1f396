#pragma once
// Notifications: small counted objects with a name, a sender and up to three typed
// arguments. They are immutable once posted, so an observer may keep one beyond its call.
#include <string>
#include <utility>

#include "base/memory/quick_allocator.h"
#include "base/memory/reference_counter.h"

namespace corvath {

class notification : public memory::reference_counter_ex {
public:
    CORVATH_POOLED_CLASS(notification)

    notification(std::string name, const void* sender) : name_(std::move(name)), sender_(sender) {}
    notification(const notification&) = delete;
    notification& operator=(const notification&) = delete;
    virtual ~notification();

    const std::string& get_name() const noexcept { return name_; }
    const void* get_sender() const noexcept { return sender_; }

private:
    std::string name_;
    const void* sender_;
};

template <class A1>
class notification_ex_1 : public notification {
public:
    CORVATH_POOLED_CLASS(notification_ex_1)

    notification_ex_1(std::string name, const void* sender, A1 first)
        : notification(std::move(name), sender), first_(std::move(first)) {}

    const A1& first() const noexcept { return first_; }

private:
    A1 first_;
};

template <class A1, class A2>
class notification_ex_2 : public notification_ex_1<A1> {
public:
    CORVATH_POOLED_CLASS(notification_ex_2)

    notification_ex_2(std::string name, const void* sender, A1 first, A2 second)
        : notification_ex_1<A1>(std::move(name), sender, std::move(first)), second_(std::move(second)) {}

    const A2& second() const noexcept { return second_; }

private:
    A2 second_;
};

template <class A1, class A2, class A3>
class notification_ex_3 : public notification_ex_2<A1, A2> {
public:
    CORVATH_POOLED_CLASS(notification_ex_3)

    notification_ex_3(std::string name, const void* sender, A1 first, A2 second, A3 third)
        : notification_ex_2<A1, A2>(std::move(name), sender, std::move(first), std::move(second)),
          third_(std::move(third)) {}

    const A3& third() const noexcept { return third_; }

private:
    A3 third_;
};

} // namespace corvath
