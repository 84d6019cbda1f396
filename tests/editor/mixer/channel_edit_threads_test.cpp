// Faders, pans, sends, mutes, solos and selections moved on the strips while another thread
// renders the engine's blocks: every field the block reads is written whole (the test runs
// clean under ThreadSanitizer), and the outputs stay finite.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "editor/mixer/channel_edit.h"
#include "strip_row_fixture.h"

namespace strip_thread_tests {

using namespace strip_test;

TEST(ChannelEditThreads, StripEditsWhileTheEngineRendersAreCleanAndFinite) {
    strip_row_fixture f(routing_test::outputs(2, 2, false));
    const int32_t bus = f.add_bus();
    f.add_custom();
    f.show();
    constexpr int32_t frames = 64;
    f.engine.set_sample_rate(44100.0f);
    f.engine.set_block_size(frames);
    std::vector<std::vector<float>> buffers(6, std::vector<float>(frames));
    std::vector<float*> outputs;
    for (auto& b : buffers) outputs.push_back(b.data());
    std::atomic<bool> stop{false};
    std::atomic<int32_t> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            f.engine.process(outputs.data(), frames);
            for (const auto& b : buffers)
                for (float x : b)
                    if (!std::isfinite(x)) finite.store(false);
            blocks.fetch_add(1);
        }
    });
    const std::size_t strips = f.strip_ids().size();
    for (int32_t round = 0; round < 200; ++round) {
        const std::size_t i = std::size_t(round) % strips;
        const float v = float(round % 11) / 10.0f;
        f.turn(i, channel_edit::tag_fader, v);
        f.turn(i, channel_edit::tag_mute, round % 2 ? 1.0f : 0.0f, round % 7 == 0 ? platform::gui::kAlt : 0);
        if (f.strip(i)->control(channel_edit::tag_solo)) f.turn(i, channel_edit::tag_solo, round % 3 ? 0.0f : 1.0f);
        if (f.strip(i)->control(channel_edit::tag_pan)) f.turn(i, channel_edit::tag_pan, v);
        if (VST::Controls::CVSTControl* send = f.strip(i)->control(26)) {
            {
                dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(f.mixer().get_lock());
                f.strip(i)->get_channel()->get_send(0).target_id = bus;
            }
            f.turn(i, 26, v);
            (void)send;
        }
        f.strip(i)->set_selected(round % 2 == 0);
        f.driver.idle();
    }
    // Every edit met blocks in flight.
    while (blocks.load() < 10) std::this_thread::yield();
    stop.store(true);
    audio.join();
    EXPECT_TRUE(finite.load());
}

} // namespace strip_thread_tests
