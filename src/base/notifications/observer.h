#pragma once
// Observers forward a notification's arguments to a member function of their target. One
// that receives a notification of other argument types ignores it.
#include "base/memory/intrusive_ptr.h"
#include "base/memory/quick_allocator.h"
#include "base/notifications/notification.h"

namespace corvath {

using notification_ptr = memory::intrusive_ptr<notification>;

class observer {
public:
    observer() = default;
    observer(const observer&) = delete;
    observer& operator=(const observer&) = delete;
    virtual ~observer();

    virtual void notify(const notification_ptr& message) = 0;
};

// How an observer receives one argument.
template <class T>
struct observer_default_trait {
    using type = T;
};

template <class Target, class Trait1>
class observer_ex_1 : public observer {
public:
    CORVATH_POOLED_CLASS(observer_ex_1)
    using A1 = typename Trait1::type;
    using method = void (Target::*)(const notification_ptr&, A1);

    observer_ex_1(Target* target, method call) noexcept : target_(target), method_(call) {}

    void notify(const notification_ptr& message) override {
        if (auto* n = dynamic_cast<const notification_ex_1<A1>*>(message.get()))
            (target_->*method_)(message, n->first());
    }

private:
    Target* target_;
    method method_;
};

template <class Target, class Trait1, class Trait2>
class observer_ex_2 : public observer {
public:
    CORVATH_POOLED_CLASS(observer_ex_2)
    using A1 = typename Trait1::type;
    using A2 = typename Trait2::type;
    using method = void (Target::*)(const notification_ptr&, A1, A2);

    observer_ex_2(Target* target, method call) noexcept : target_(target), method_(call) {}

    void notify(const notification_ptr& message) override {
        if (auto* n = dynamic_cast<const notification_ex_2<A1, A2>*>(message.get()))
            (target_->*method_)(message, n->first(), n->second());
    }

private:
    Target* target_;
    method method_;
};

template <class Target, class Trait1, class Trait2, class Trait3>
class observer_ex_3 : public observer {
public:
    CORVATH_POOLED_CLASS(observer_ex_3)
    using A1 = typename Trait1::type;
    using A2 = typename Trait2::type;
    using A3 = typename Trait3::type;
    using method = void (Target::*)(const notification_ptr&, A1, A2, A3);

    observer_ex_3(Target* target, method call) noexcept : target_(target), method_(call) {}

    void notify(const notification_ptr& message) override {
        if (auto* n = dynamic_cast<const notification_ex_3<A1, A2, A3>*>(message.get()))
            (target_->*method_)(message, n->first(), n->second(), n->third());
    }

private:
    Target* target_;
    method method_;
};

} // namespace corvath
