#include "vsthost/vst_library.h"

#include "base/err/assert.h"
#include "base/err/exception.h"
#include "vsthost/vst_error.h"
#include "vsthost/vst_master.h"

namespace vst {

namespace {
using region_lock = platform::sys::scoped_lock<platform::sys::critical_region>;
}

vst_library::~vst_library() {
    const int64_t references = get_reference_count();
    CORVATH_ASSERT(references == 0);
}

void vst_library::release() noexcept { drop_reference(); }

AEffect* vst_library::create_instance(vst_master&) { return nullptr; }

dynamic_vst_bundle_library::dynamic_vst_bundle_library(const files::filepath& path) : path_(path) {
    err::log("new vst library found: " + path_.get_path(), err::runtime_error_log_level,
             err::runtime_error_log_targets);
}

dynamic_vst_bundle_library::~dynamic_vst_bundle_library() { unload(); }

void dynamic_vst_bundle_library::open() {
    region_lock hold(region_);
    if (library_) return;
    auto library = std::make_unique<platform::dynamic_link_library>(path_);
    auto* plugin_main = reinterpret_cast<VstPluginMainProc>(library->get_function("VSTPluginMain"));
    auto* main = reinterpret_cast<VstPluginMainProc>(library->get_function("main"));
    // Without an entry the file is unloaded again as the local library goes.
    if (!plugin_main && !main) throw error::cannot_find_vst_plugin_entry(path_.get_path());
    library_ = std::move(library);
    plugin_main_ = plugin_main;
    main_ = main;
}

void dynamic_vst_bundle_library::unload() noexcept {
    library_.reset();
    plugin_main_ = nullptr;
    main_ = nullptr;
}

void dynamic_vst_bundle_library::release() noexcept {
    region_lock hold(region_);
    if (drop_reference() == 0) unload();
}

AEffect* dynamic_vst_bundle_library::create_instance(vst_master&) {
    region_lock hold(region_);
    open();
    VstPluginMainProc entry = plugin_main_ ? plugin_main_ : main_;
    if (!entry) throw error::cannot_create_vst_plugin_instance(path_.get_path());
    err::log("creating instance: " + path_.get_path(), err::runtime_error_log_level, err::runtime_error_log_targets);
    AEffect* effect = entry(&vst_master::audio_master_callback);
    // An entry that answers something other than an AEffect is not a plug-in to talk to.
    if (!effect || effect->magic != kEffectMagic) throw error::cannot_create_vst_plugin_instance(path_.get_path());
    unique_id_ = effect->uniqueID;
    return effect;
}

int32_t dynamic_vst_bundle_library::get_unique_id() {
    if (unique_id_) return unique_id_;
    // Held for the temporary instance, so the file is unloaded again afterwards.
    add_reference();
    struct hold_reference {
        vst_library& library;
        ~hold_reference() { library.release(); }
    } hold{*this};
    vst_master master;
    AEffect* effect = create_instance(master);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    return unique_id_;
}

} // namespace vst
