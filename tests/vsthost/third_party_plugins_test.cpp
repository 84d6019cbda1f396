// Plug-ins that no one here wrote, as a check of the interface's binary layout: Debian's
// dpf-plugins-vst (installed by scripts/deps). Skipped with a message where it is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "base/test_temp_folder.h"
#include "vsthost/test_plugins.h"
#include "vsthost/vst_library_pool.h"

namespace {

namespace fs = std::filesystem;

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

double peak(const std::vector<std::vector<float>>& channels) {
    double p = 0.0;
    for (const auto& channel : channels)
        for (float s : channel) p = std::max(p, std::fabs(double(s)));
    return p;
}

// Renders a few blocks: a held note for an instrument, a sine through an effect.
double render(vst::vst_plugin& plugin, bool instrument) {
    constexpr int32_t frames = 512;
    AEffect* effect = plugin.get_effect();
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    plugin.dispatch(effSetBlockSize, 0, frames);
    plugin.dispatch(effMainsChanged, 0, 1);
    std::vector<std::vector<float>> inputs(std::max(effect->numInputs, 0), std::vector<float>(frames));
    for (auto& channel : inputs)
        for (int32_t f = 0; f < frames; ++f)
            channel[f] = 0.5f * float(std::sin(2.0 * std::numbers::pi * 220.0 * f / 48000.0));
    std::vector<std::vector<float>> outputs(std::max(effect->numOutputs, 0), std::vector<float>(frames));
    std::vector<float*> in, out;
    for (auto& channel : inputs) in.push_back(channel.data());
    for (auto& channel : outputs) out.push_back(channel.data());
    if (instrument) {
        midi::midi_message_list notes;
        notes.insert_sorted({{0x90, 57, 110}, 0});
        plugin.get_midi_destination().receive_messages(notes);
    }
    double loudest = 0.0;
    for (int block = 0; block < 8; ++block) {
        plugin.process_replacing(in.data(), out.data(), frames);
        loudest = std::max(loudest, peak(outputs));
    }
    plugin.dispatch(effMainsChanged, 0, 0);
    return loudest;
}

TEST(third_party_plugins, are_listed_named_and_render_through_the_plugin_list) {
    testing_support::temp_folder temp;
    const std::string root = temp.folder("VST Plug-Ins");
    std::vector<third_party_case> present;
    for (const third_party_case& c : third_party_cases) {
        const std::string file = std::string(plugin_folder) + "/" + c.file;
        if (!fs::exists(file)) continue;
        fs::create_symlink(file, root + "/" + c.file);
        present.push_back(c);
    }
    if (present.empty())
        GTEST_SKIP() << "dpf-plugins-vst is not installed in " << plugin_folder << " (scripts/deps installs it)";

    vst::vst_library_pool pool(nullptr);
    pool.load(files::filepath(root));
    const auto items = pool.get_items();
    ASSERT_EQ(items.size(), present.size());
    for (const vst::vst_plugin_info& info : items) {
        SCOPED_TRACE(info.file_path);
        const auto c = std::find_if(present.begin(), present.end(),
                                    [&](const third_party_case& p) { return info.path == p.file; });
        ASSERT_NE(c, present.end());
        EXPECT_TRUE(info.enabled);
        EXPECT_NE(info.unique_id, 0);
        EXPECT_NE(info.vendor, "unknown");
        EXPECT_EQ(info.category == kPlugCategSynth, c->instrument);

        vst::vst_library& library = pool.find(info.unique_id);
        {
            vst::vst_master master;
            vst::vst_plugin plugin(library, master);
            std::string name;
            plugin.get_effect_name(name);
            EXPECT_FALSE(name.empty());
            EXPECT_EQ(plugin.get_unique_id(), info.unique_id);
            ASSERT_TRUE(plugin.get_effect()->flags & effFlagsCanReplacing);
            EXPECT_GT(render(plugin, c->instrument), 1e-3) << name;

            // Their state comes back as they gave it.
            std::string bank;
            plugin.get_state(bank);
            ASSERT_FALSE(bank.empty());
            plugin.set_state(bank.data(), bank.size());
            std::string again;
            plugin.get_state(again);
            EXPECT_EQ(again, bank);
        }
        library.release();
    }
}

} // namespace
