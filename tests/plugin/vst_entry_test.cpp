// The shared object's entry as hosts meet it: without a display the plug-in comes with its
// editor, and the editor refuses to open rather than take the host down; a host that unloads
// the plug-in, and loads it again, ends cleanly.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/test_environment.h"
#include "base/test_program_run.h"
#include "base/test_temp_folder.h"
#include "engine/engine_locks.h"
#include "engine/layer/layer_audio.h"
#include "engine/mixer/mixer.h"
#include "engine/mixer/mixer_channel.h"
#include "fx/core/every_effect_type.h"
#include "fx/core/fx_types.h"
#include "plugin/patch_chunk_io.h"
#include "vst/vst_interface.h"
#include "vst_test_host.h"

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

using VstEntryUnload = test_support::VstTestHost;

// A host that closes and unloads the plug-in after blocks with every effect type in its state,
// and loads and unloads it again, ends with status 0: the library stays loaded (it is linked
// so), and what the effects and services made for the process ends at the exit without a fault,
// after the host's audio thread, which called into the plug-in, ended.
TEST_F(VstEntryUnload, AHostThatUnloadsThePlugInAfterBlocksWithEveryEffectTypeEndsCleanly) {
    open();
    ASSERT_EQ(load(make_kit(44100)), 1) << request_error();
    std::vector<int32_t> inserted;
    {
        sampler_engine& engine = plugin->get_engine();
        dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(engine.get_critical_section());
        project& p = engine.get_project();
        dsp::sampler::layer_audio& layer = p.get_selected_multi()[0];
        dsp::mixer::channel* channel = p.get_mixer().find_layer_channel(p.get_selected_multi().get_index(), layer.get_id());
        ASSERT_NE(channel, nullptr);
        const dsp::sampler::fx_load_context context = patch_files::make_fx_context(engine.get_services().host, nullptr);
        for (const dsp::sampler::fx_type_info* type = dsp::sampler::fx_types_begin(); type != dsp::sampler::fx_types_end();
             ++type) {
            std::unique_ptr<dsp::sampler::dsp_fx_module> module = effect_test::new_effect_module(type->id, context);
            if (!module) continue;
            channel->get_chain().append_module(std::move(module));
            inserted.push_back(type->id);
        }
    }
    EXPECT_EQ(inserted.size(), std::size_t(dsp::sampler::fx_type_count)) << "a module of every type";
    const std::string state = tmp.file("every effect.state", chunk());
    close();

    const testing_support::program_run run =
        testing_support::run_program({OBERLUNE_UNLOAD_HOST, OBERLUNE_PLUGIN_FILE, state, "2"}, tmp / "unload.txt");
    EXPECT_TRUE(run.exited_with(0)) << run.told();
}

} // namespace
