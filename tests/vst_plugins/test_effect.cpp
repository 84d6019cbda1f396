// A small effect for the effect-slot tests, loaded through dlopen like any plug-in: every
// output is its input times the gain parameter. It reports what it was given through two
// read-only parameters: whether an input and an output were ever the same buffer, and the
// longest block. Variants differ in channels, arrangements and editor (TEST_EFFECT_VARIANT).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "vst/audio_effect.h"
#include "vst/effect_editor.h"

// 0 stereo, takes any arrangement; 1 mono, refuses every arrangement, no effFlagsCanMono;
// 2 six channels, takes only 5.1; 3 stereo without an editor; 4 stereo that stalls on demand:
// while its "Stall" parameter is at 1, reading the gain and effMainsChanged off do not return
// (the "Stall" parameter itself reads 1 while a call is held there).
#ifndef TEST_EFFECT_VARIANT
#define TEST_EFFECT_VARIANT 0
#endif

namespace {

constexpr int32_t unique_id = VST_FOUR_CC('O', 'l', 'E', '0' + TEST_EFFECT_VARIANT);
constexpr int32_t channels = TEST_EFFECT_VARIANT == 1 ? 1 : TEST_EFFECT_VARIANT == 2 ? 6 : 2;
enum { param_gain, param_aliased, param_longest, param_stall, num_params };
constexpr bool stalls = TEST_EFFECT_VARIANT == 4;

class test_effect : public platform::vst::audio_effect {
public:
    explicit test_effect(audioMasterCallback master) : audio_effect(master, 1, stalls ? num_params : param_stall) {
        setUniqueID(unique_id);
        setNumInputs(channels);
        setNumOutputs(channels);
        canProcessReplacing(true);
        if (TEST_EFFECT_VARIANT != 3) setEditor(std::make_unique<platform::vst::effect_editor>(this));
    }

    void setParameter(int32_t index, float value) override {
        if (index == param_gain) gain_ = value;
        if (index == param_stall) stall_ = value >= 0.5f;
    }
    float getParameter(int32_t index) override {
        if (index == param_aliased) return aliased_ ? 1.0f : 0.0f;
        if (index == param_longest) return float(longest_) / 4096.0f;
        if (index == param_stall) return stalling_ ? 1.0f : 0.0f;
        stall();
        return gain_;
    }
    void getParameterName(int32_t index, char* text) override {
        static const char* names[num_params] = {"Gain", "Aliased", "Longest", "Stall"};
        std::strcpy(text, names[index]);
    }
    void suspend() override { stall(); }
    bool getEffectName(char* name) override { return std::strcpy(name, "Oberlune Test Effect"), true; }

    bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) override {
        if (TEST_EFFECT_VARIANT == 1) return false;
        if (TEST_EFFECT_VARIANT == 2) return input->type == kSpeakerArr51 && output->type == kSpeakerArr51;
        return true;
    }

    void processReplacing(float** inputs, float** outputs, int32_t frames) override {
        longest_ = std::max(longest_, frames);
        for (int32_t i = 0; i < channels; ++i)
            for (int32_t o = 0; o < channels; ++o) aliased_ = aliased_ || inputs[i] == outputs[o];
        // Outputs written before inputs are read would go wrong on aliased buffers.
        for (int32_t c = 0; c < channels; ++c) std::fill_n(outputs[c], frames, 0.0f);
        for (int32_t c = 0; c < channels; ++c)
            for (int32_t f = 0; f < frames; ++f) outputs[c][f] = inputs[c][f] * gain_;
    }

private:
    // Held here while the stall parameter is on: a plug-in that hangs in a call.
    void stall() {
        if (!stalls) return;
        stalling_ = true;
        while (stall_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stalling_ = false;
    }

    std::atomic<float> gain_{1.0f};
    std::atomic<bool> stall_{false};
    std::atomic<bool> stalling_{false};
    bool aliased_ = false;
    int32_t longest_ = 0;
};

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback master) {
    if (!master) return nullptr;
    return (new test_effect(master))->getAeffect();
}
