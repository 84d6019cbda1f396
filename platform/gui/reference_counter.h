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

} // namespace platform::gui
