// Plug-ins that no one here wrote, as a check of the interface's binary layout: Debian's
// dpf-plugins-vst (installed by scripts/deps). Skipped with a message where it is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "vsthost/test_plugins.h"

namespace {

const char* const plugin_folder = "/usr/lib/vst";

struct third_party_case {
    const char* file;
    bool instrument;
};

const third_party_case third_party_cases[] = {
    {"Kars-vst.so", true},
    {"Nekobi-vst.so", true},
    {"3BandEQ-vst.so", false},
    {"PingPongPan-vst.so", false},
};

double peak(const std::vector<float>& samples) {
    double p = 0.0;
    for (float s : samples) p = std::max(p, std::fabs(double(s)));
    return p;
}

TEST(third_party_plugins, load_name_themselves_and_render) {
    constexpr int32_t frames = 512;
    int found = 0;
    for (const third_party_case& c : third_party_cases) {
        const std::string file = std::string(plugin_folder) + "/" + c.file;
        if (!std::filesystem::exists(file)) continue;
        ++found;
        SCOPED_TRACE(file);
        test_plugins::hosted h(file);
        vst::vst_plugin& plugin = h.plugin;
        AEffect* effect = plugin.get_effect();
        std::string name;
        plugin.get_effect_name(name);
        EXPECT_FALSE(name.empty());
        EXPECT_NE(plugin.get_unique_id(), 0);
        EXPECT_EQ(h.library.get_unique_id(), plugin.get_unique_id());
        EXPECT_EQ(bool(effect->flags & effFlagsIsSynth), c.instrument);
        ASSERT_TRUE(effect->flags & effFlagsCanReplacing);
        ASSERT_GE(effect->numOutputs, 1);

        plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        plugin.dispatch(effSetBlockSize, 0, frames);
        plugin.dispatch(effMainsChanged, 0, 1);

        std::vector<std::vector<float>> inputs(std::max(effect->numInputs, 0), std::vector<float>(frames));
        for (auto& channel : inputs)
            for (int32_t f = 0; f < frames; ++f) channel[f] = 0.5f * float(std::sin(2.0 * std::numbers::pi * 220.0 * f / 48000.0));
        std::vector<std::vector<float>> outputs(effect->numOutputs, std::vector<float>(frames));
        std::vector<float*> in, out;
        for (auto& channel : inputs) in.push_back(channel.data());
        for (auto& channel : outputs) out.push_back(channel.data());

        if (c.instrument) {
            midi::midi_message_list notes;
            notes.insert_sorted({{0x90, 57, 110}, 0});
            plugin.get_midi_destination().receive_messages(notes);
        }
        double loudest = 0.0;
        for (int block = 0; block < 8; ++block) {
            plugin.process_replacing(in.data(), out.data(), frames);
            for (const auto& channel : outputs) loudest = std::max(loudest, peak(channel));
        }
        EXPECT_GT(loudest, 1e-3) << name;
        plugin.dispatch(effMainsChanged, 0, 0);
    }
    if (!found) GTEST_SKIP() << "dpf-plugins-vst is not installed in " << plugin_folder << " (scripts/deps installs it)";
}

} // namespace
