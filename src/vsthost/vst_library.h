#pragma once
// A plug-in library: the code that makes instances of one plug-in. Instances hold references;
// the library may let its code go when the last one is released.
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/files/filepath.h"
#include "base/platform/dynamic_link_library.h"
#include "sys/critical_region.h"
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

// One plug-in file on disk, loaded on first use and unloaded when its last reference goes.
// Loading, creating and unloading run inside the library's critical region, so slots on
// different threads may make and drop instances of one plug-in at the same time.
class dynamic_vst_bundle_library : public vst_library {
public:
    // Refers to path (which must outlive the library); loads nothing yet.
    explicit dynamic_vst_bundle_library(const files::filepath& path);
    ~dynamic_vst_bundle_library() override;

    // Loads the file and finds its entry; throws cannot_open_dynamic_lib, or
    // cannot_find_vst_plugin_entry when it exports neither "VSTPluginMain" nor "main".
    void open();
    void release() noexcept override;
    // The cached id, or the id of a temporary instance made and closed at once.
    int32_t get_unique_id() override;
    // Adds no reference: the vst_plugin that receives the AEffect takes one.
    AEffect* create_instance(vst_master& master) override;

    bool is_loaded() const noexcept { return library_ != nullptr; }
    const files::filepath& get_path() const noexcept { return path_; }

private:
    void unload() noexcept;

    const files::filepath& path_;
    std::unique_ptr<platform::dynamic_link_library> library_;
    VstPluginMainProc plugin_main_ = nullptr; // "VSTPluginMain"
    VstPluginMainProc main_ = nullptr;        // "main", the entry's name in older plug-ins
    int32_t unique_id_ = 0;
    platform::sys::critical_region region_;
};

} // namespace vst
