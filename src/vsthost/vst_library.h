#pragma once
// A plug-in library: the code that makes instances of one plug-in. Instances hold references;
// the library may let its code go when the last one is released.
#include <atomic>
#include <cstdint>

#include "vst/vst_interface.h"

namespace vst {

class vst_master;

class vst_library {
public:
    vst_library() noexcept = default;
    vst_library(const vst_library&) = delete;
    vst_library& operator=(const vst_library&) = delete;
    virtual ~vst_library();

    void add_reference() noexcept { references_.fetch_add(1, std::memory_order_relaxed); }
    virtual void release() noexcept;
    int64_t get_reference_count() const noexcept { return references_.load(std::memory_order_acquire); }

    // The plug-in's VST unique id; 0 when not known.
    virtual int32_t get_unique_id() { return 0; }
    // A new AEffect made with the host callback and this master; none in the base.
    virtual AEffect* create_instance(vst_master& master);

protected:
    // Subtracts one reference; answers the count left.
    int64_t drop_reference() noexcept { return references_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

private:
    std::atomic<int64_t> references_{0};
};

} // namespace vst
