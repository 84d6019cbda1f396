// Faders, pans, sends, mutes, solos and selections moved on the strips, and the group menus
// chosen, while another thread renders the engine's blocks: every field the block reads is
// written whole (the tests run clean under ThreadSanitizer), and the outputs stay finite.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "editor/mixer/channel_edit.h"
#include "editor/mixer/mixer_group_menus.h"
#include "strip_row_fixture.h"

namespace strip_thread_tests {

using namespace strip_test;

// The engine's blocks rendered on a thread of their own until finish(), which waits until
// the edits met blocks in flight and says whether every output stayed finite.
class rendering_thread {
public:
    explicit rendering_thread(strip_row_fixture& f) : f_(f) {
        f_.engine.set_sample_rate(44100.0f);
        f_.engine.set_block_size(frames);
        for (auto& b : buffers_) outputs_.push_back(b.data());
        thread_ = std::thread([this] {
            while (!stop_.load(std::memory_order_relaxed)) {
                f_.engine.process(outputs_.data(), frames);
                for (const auto& b : buffers_)
                    for (float x : b)
                        if (!std::isfinite(x)) finite_.store(false);
                blocks_.fetch_add(1);
            }
        });
    }
    ~rendering_thread() {
        if (thread_.joinable()) finish();
    }
    bool finish() {
        while (blocks_.load() < 10) std::this_thread::yield();
        stop_.store(true);
        thread_.join();
        return finite_.load();
    }

private:
    static constexpr int32_t frames = 64;
    strip_row_fixture& f_;
    std::vector<std::vector<float>> buffers_ = std::vector<std::vector<float>>(6, std::vector<float>(frames));
    std::vector<float*> outputs_;
    std::atomic<bool> stop_{false};
    std::atomic<int32_t> blocks_{0};
    std::atomic<bool> finite_{true};
    std::thread thread_;
};

TEST(ChannelEditThreads, StripEditsWhileTheEngineRendersAreCleanAndFinite) {
    strip_row_fixture f(routing_test::outputs(2, 2, false));
    const int32_t bus = f.add_bus();
    f.add_custom();
    f.show();
    rendering_thread audio(f);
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
    EXPECT_TRUE(audio.finish());
}

// The groups menu and the show menu edit groups under the mixer's edit section while blocks
// take the mixer lock; faders and mutes spread through the groups made.
TEST(ChannelEditThreads, GroupMenusAndGroupEditsWhileTheEngineRenders) {
    using VST::quendel::mixer_group_text_edit;
    using VST::quendel::mixer_groups_options;
    using VST::quendel::mixer_show_options;
    strip_row_fixture f(routing_test::outputs(2, 2, false));
    f.add_bus();
    f.add_custom();
    f.add_custom();
    f.show();
    auto* field = new mixer_group_text_edit(CRect(80, 1, 278, 14), nullptr, 3, nullptr, CPoint(), {}, {}, "Arial", 8);
    mixer_groups_options groups(nullptr, field);
    mixer_show_options show(nullptr);
    field->set_mixer(&f.mixer());
    groups.set_mixer(&f.mixer());
    show.set_mixer(&f.mixer());
    rendering_thread audio(f);
    const std::size_t strips = f.strip_ids().size();
    for (int32_t round = 0; round < 60; ++round) {
        const std::size_t i = std::size_t(round) % strips;
        f.strip(i)->set_selected(true);
        f.strip((i + 1) % strips)->set_selected(round % 2 == 0);
        groups.prepare(nullptr, CPoint());
        groups.run({mixer_groups_options::create, 0});
        field->looseFocus();
        const int32_t made = [&] {
            dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(f.mixer().get_edit_section());
            return f.mixer().get_groups().get_last_id();
        }();
        f.mixer().set_group_active(made, true);
        groups.run({mixer_groups_options::insert, made});
        f.turn(i, channel_edit::tag_fader, float(round % 11) / 10.0f);
        f.turn(i, channel_edit::tag_mute, round % 2 ? 1.0f : 0.0f);
        show.prepare(nullptr, CPoint());
        show.run({round % 2 ? mixer_show_options::show_group : mixer_show_options::hide_group, made});
        show.run({mixer_show_options::show_all, 0});
        groups.run({mixer_groups_options::remove_selected, made});
        if (round % 3 == 0) groups.run({mixer_groups_options::edit_volume, 0});
        f.strip(i)->set_selected(false);
        f.driver.idle();
        f.driver.render();
    }
    EXPECT_TRUE(audio.finish());
    field->forget();
}

} // namespace strip_thread_tests
