// A slot's mute button and its Option-click muting a layer the host's audio thread plays: a
// muted layer's block (its MIDI, held notes and voices) holds the layer as the render does, so
// the mute's reset waits for it. Clean under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/layer/layer_fixtures.h"
#include "layer_strip_fixture.h"
#include "voice/voice_test_sources.h"

namespace {

using namespace layer_strip_test;
using platform::gui::kAlt;
using platform::gui::kLButton;

class LayerStripThreads : public strip_fixture {};

TEST_F(LayerStripThreads, MuteAndOptionClickWhileTheHostPlaysTheLayer) {
    static testing_support::paged_test_source sample(44100, 1, 4096);
    layers(2, 0);
    for (std::size_t i = 0; i < 2; ++i) set()[i].add_zone(test_support::audio_zone(&sample, 0, 0, 127));
    rebuild();
    dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(effSetBlockSize, 0, 64);
    dispatch(effMainsChanged, 0, 1);

    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0};
    std::thread host([&] {
        std::vector<float> left(64), right(64);
        std::vector<float*> outputs{left.data(), right.data()};
        while (outputs.size() < std::size_t(plugin->getAeffect()->numOutputs)) outputs.push_back(left.data());
        for (uint32_t block = 0; !stop.load(); ++block) {
            // Notes on both layers' channels, the sustain pedal going down and up between them.
            VstMidiEvent e[2]{};
            const uint8_t key = uint8_t(40 + block % 24);
            const uint8_t status = block % 8 == 7 ? 0xB0 : block % 2 == 0 ? 0x90 : 0x80;
            for (uint8_t channel = 0; channel < 2; ++channel) {
                e[channel].type = kVstMidiType;
                e[channel].byteSize = int32_t(sizeof e[channel]);
                e[channel].midiData[0] = char(status | channel);
                e[channel].midiData[1] = char(status == 0xB0 ? 64 : key);
                e[channel].midiData[2] = char(status == 0xB0 ? (block % 16 == 7 ? 127 : 0) : 100);
            }
            VstEvents events{};
            events.numEvents = 2;
            events.events[0] = reinterpret_cast<VstEvent*>(&e[0]);
            events.events[1] = reinterpret_cast<VstEvent*>(&e[1]);
            dispatch(effProcessEvents, 0, 0, &events);
            plugin->processReplacing(nullptr, outputs.data(), 64);
            blocks.fetch_add(1);
        }
    });
    while (blocks.load() == 0) std::this_thread::yield();
    for (int round = 0; round < 60; ++round) {
        // The mute button of the first slot, then an Option-click on the second slot, twice.
        for (int twice = 0; twice < 2; ++twice) {
            click(at_slot(0, 10, 28));
            click(at_slot(1), kLButton | kAlt);
            const int64_t seen = blocks.load();
            while (blocks.load() < seen + 2) std::this_thread::yield();
        }
        driver.idle();
    }
    stop.store(true);
    host.join();
    EXPECT_FALSE(set()[0].is_disabled());
    EXPECT_FALSE(set()[1].is_disabled());
}

} // namespace
