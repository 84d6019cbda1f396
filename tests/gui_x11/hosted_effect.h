#pragma once
// A plug-in loaded from its shared object as a host loads it, for the window tests: kept
// loaded (its statics stay reachable for the leak checker), made through VSTPluginMain, opened,
// and driven through its dispatcher; closed (effClose) when the test is done with it.
#include <dlfcn.h>

#include <X11/Xlib.h>

#include <string>

#include "vst/vst_interface.h"

namespace x11_test {

class hosted_effect {
public:
    hosted_effect() = default;
    ~hosted_effect() {
        if (effect_) call(effClose);
    }
    hosted_effect(const hosted_effect&) = delete;
    hosted_effect& operator=(const hosted_effect&) = delete;

    // Empty on success, else what went wrong.
    std::string load(const char* file, audioMasterCallback host) {
        void* module = dlopen(file, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!module) return dlerror();
        auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(module, "VSTPluginMain"));
        if (!entry) return "no VSTPluginMain";
        effect_ = entry(host);
        if (!effect_) return "VSTPluginMain gave no plug-in";
        call(effOpen);
        return std::string();
    }

    AEffect* effect() const { return effect_; }
    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0) {
        return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
    }
    // effEditIdle, each time followed by a round trip of the host's own connection.
    void idle(Display* host_display, int times = 3) {
        for (int i = 0; i < times; ++i) {
            call(effEditIdle);
            XSync(host_display, False);
        }
    }
    intptr_t open_editor(Window parent) { return call(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(parent))); }
    // effClose, as a host that removes the plug-in calls it: the instance is gone after it, and
    // another may be loaded.
    void remove() {
        if (effect_) call(effClose);
        effect_ = nullptr;
    }

private:
    AEffect* effect_ = nullptr;
};

} // namespace x11_test
