#include "fx/convolution/pleatra_state_slot.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fx/core/real_fft.h"
#include "fx/core/malloc_counter.h"

using namespace dsp::sampler;

namespace {

TEST(pleatra_state_slot, the_crossfade_waits_for_the_new_output_then_keeps_the_power) {
    using slot = pleatra_state_slot;
    struct row {
        uint64_t t;
        float incoming, outgoing;
    };
    const float half = float(std::sqrt(0.5));
    for (const row r : {row{0, 0, 1}, row{127, 0, 1}, row{128, 0, 1}, row{192, half, half}, row{255, 0.99992f, 0.01227f},
                        row{256, 1, 0}, row{100000, 1, 0}}) {
        SCOPED_TRACE(r.t);
        const slot::fade_gains g = slot::fade_at(r.t);
        EXPECT_NEAR(g.incoming, r.incoming, 1e-5);
        EXPECT_NEAR(g.outgoing, r.outgoing, 1e-5);
    }
    for (uint64_t t = 0; t < 300; ++t) {
        const slot::fade_gains g = slot::fade_at(t);
        EXPECT_NEAR(g.incoming * g.incoming + g.outgoing * g.outgoing, 1.0f, 1e-6) << t;
    }
}

TEST(pleatra_state_slot, installs_by_pointer_and_lets_the_faded_state_go_without_freeing) {
    real_fft fft;
    pleatra_handover_ptr handover(new pleatra_handover);
    pleatra_state_slot slot(*handover);
    const pleatra_prepare_values values;
    auto* a = new pleatra_prepare_state(values, fft);
    auto* b = new pleatra_prepare_state(values, fft);
    auto* c = new pleatra_prepare_state(values, fft);
    auto* d = new pleatra_prepare_state(values, fft);

    handover->deliver(a);
    {
        fx_test::malloc_counter counter;
        ASSERT_TRUE(slot.install_newest());
        EXPECT_EQ(slot.playing(), a);
        EXPECT_EQ(slot.fading(), nullptr); // nothing to fade from
        handover->deliver(b);
        ASSERT_TRUE(slot.install_newest());
        EXPECT_EQ(slot.playing(), b);
        EXPECT_EQ(slot.fading(), a);
        // While a crossfade runs the next states wait; the newest of them is taken after it.
        handover->deliver(c);
        handover->deliver(d);
        EXPECT_FALSE(slot.install_newest());
        slot.advance(pleatra_state_slot::fade_delay + pleatra_state_slot::fade_frames - 1);
        EXPECT_EQ(slot.fading(), a);
        EXPECT_FALSE(handover->has_released());
        slot.advance(1);
        EXPECT_EQ(slot.fading(), nullptr);
        ASSERT_TRUE(slot.install_newest());
        EXPECT_EQ(slot.playing(), d);
        EXPECT_EQ(slot.fading(), b);
        slot.end_fade();
        EXPECT_EQ(counter.allocations(), 0u);
        EXPECT_EQ(counter.frees(), 0u);
    }
    // a, b and the skipped c wait for the thread that serves the module.
    EXPECT_TRUE(handover->has_released());
    EXPECT_TRUE(slot.take_collect_request());
    EXPECT_FALSE(slot.take_collect_request());
    EXPECT_EQ(handover->collect(), 3u);
}

} // namespace
