// The shared object's entry as a host without a display meets it: the plug-in comes with its
// editor, and the editor refuses to open rather than take the host down.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "vst/vst_interface.h"

namespace {

intptr_t host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

TEST(VstEntry, WithoutADisplayThePlugInLoadsWithAnEditorThatDoesNotOpen) {
    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    env.set_program_folders(tmp);
    env.clear("DISPLAY");
    // Kept loaded, as the shared object keeps itself: its statics stay reachable.
    void* module = dlopen(OBERLUNE_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(module, nullptr) << dlerror();
    auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(module, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    AEffect* effect = entry(&host);
    ASSERT_NE(effect, nullptr);
    const auto call = [effect](int32_t opcode, intptr_t value = 0, void* ptr = nullptr) {
        return effect->dispatcher(effect, opcode, 0, value, ptr, 0.0f);
    };
    call(effOpen);
    EXPECT_NE(effect->flags & effFlagsHasEditor, 0);
    ERect* rect = nullptr;
    EXPECT_EQ(call(effEditGetRect, 0, &rect), 1);
    // A window id the host might pass; without a display there is nothing to open it on.
    EXPECT_EQ(call(effEditOpen, 0, reinterpret_cast<void*>(uintptr_t(0x400001))), 0);
    call(effEditIdle);
    call(effEditClose);
    call(effClose);
}

} // namespace
