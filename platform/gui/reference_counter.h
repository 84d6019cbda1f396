#pragma once
// The reference-counted base of toolkit objects: a new object holds its maker's reference;
// remember adds one, and the forget that drops the last one deletes the object.
#include <cstdint>

namespace platform::gui {

class CBaseObject {
public:
    CBaseObject() = default;
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
    virtual ~CBaseObject() = default;

    void remember() noexcept { ++references_; }
    void forget() noexcept {
        if (--references_ == 0) delete this;
    }
    int32_t getNbReference() const noexcept { return references_; }

private:
    int32_t references_ = 1;
};

// A reference held for the length of a scope, such as a call into a view whose handler may
// have the view taken out of its list meanwhile.
class reference_hold {
public:
    explicit reference_hold(CBaseObject* object) noexcept : object_(object) {
        if (object_) object_->remember();
    }
    ~reference_hold() {
        if (object_) object_->forget();
    }
    reference_hold(const reference_hold&) = delete;
    reference_hold& operator=(const reference_hold&) = delete;

private:
    CBaseObject* object_;
};

} // namespace platform::gui
