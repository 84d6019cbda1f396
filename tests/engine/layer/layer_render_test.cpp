#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/layer/layer_audio.h"
#include "engine/malloc_probe.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/convolution/pleatra_test_support.h"
#include "playing_layer.h"
#include "voice/voice.h"

using test_support::first_sound;
using test_support::playing_project;

namespace {

// The frames advanced per output frame, read from the ramp's slope between two frames.
double playback_step(const std::vector<float>& out, std::size_t from, std::size_t to) {
    return double(out[to] - out[from]) / double(to - from) / 1.0e-5;
}

} // namespace

// A note-on in a block plays the zone's sample from the note's frame, at the pitch its key
// gives against the root key, into both host channels.
TEST(LayerRender, ANoteOnRendersTheSampleAtItsPitchIntoTheOutputs) {
    struct row {
        uint8_t key;
        double step;
    };
    for (const row r : {row{60, 1.0}, row{72, 2.0}, row{48, 0.5}, row{67, std::exp2(7.0 / 12.0)}}) {
        SCOPED_TRACE(int(r.key));
        playing_project play;
        play.send(0x90, r.key, 127, 40);
        play.blocks(4, 256);
        EXPECT_EQ(first_sound(play.left), 40);
        ASSERT_GT(play.left[40], 0.0f);
        // The first frame is the sample's first frame, at unity gain.
        EXPECT_NEAR(play.left[40] / test_support::ramp_sample(0), play.right[40] / test_support::ramp_sample(0), 1e-6);
        EXPECT_NEAR(playback_step(play.left, 200, 900), r.step, r.step * 1e-3);
        EXPECT_EQ(play.layer().get_voices().count_active(), 1);
    }
}

// The same MIDI into two layers renders bit-identical output whether one thread or four
// render the layers.
TEST(LayerRender, OneAndFourRenderThreadsGiveTheSameOutput) {
    std::vector<std::vector<float>> renders;
    for (int32_t cores : {1, 4}) {
        playing_project play(cores, 3);
        play.send(0x90, 60, 100, 10);
        play.send(0x90, 64, 90, 300);
        play.send(0x80, 60, 0, 700);
        play.blocks(8, 128);
        renders.push_back(play.left);
        renders.push_back(play.right);
    }
    ASSERT_EQ(renders[0].size(), renders[2].size());
    EXPECT_EQ(renders[0], renders[2]);
    EXPECT_EQ(renders[1], renders[3]);
    EXPECT_GT(renders[0][500], 0.0f);
}

// A message at frame 300 of a 256-frame block belongs to the next block, at frame 44.
TEST(LayerRender, AnOffsetPastTheBlockLandsInTheNextBlock) {
    playing_project play;
    play.send(0x90, 60, 127, 300);
    play.block(256);
    EXPECT_EQ(first_sound(play.left), -1);
    play.block(256);
    EXPECT_EQ(first_sound(play.left), 256 + 44);
}

// Note-off releases the voice through the section envelope's release; a layer section
// without release time stops at once.
TEST(LayerRender, NoteOffReleasesTheVoice) {
    playing_project play;
    play.layer().get_default_section()->envelope().release_time.set(10.0f); // 441 frames
    play.send(0x90, 60, 127, 0);
    play.block(256);
    play.send(0x80, 60, 64, 100);
    play.blocks(4, 256);
    EXPECT_GT(std::fabs(play.left[256 + 150]), 0.0f) << "still sounding during the release";
    EXPECT_EQ(play.left[256 + 100 + 460], 0.0f) << "silent after the release";
    EXPECT_EQ(play.layer().get_voices().count_active(), 0);
    EXPECT_EQ(play.layer().get_held_notes().size(), 0u);
}

// With the sustain pedal down a released key keeps sounding until the pedal goes up.
TEST(LayerRender, TheSustainPedalHoldsReleasedNotes) {
    playing_project play;
    play.send(0xB0, 64, 127, 0);
    play.send(0x90, 60, 127, 0);
    play.send(0x80, 60, 0, 10);
    play.blocks(2, 256);
    EXPECT_EQ(play.layer().get_voices().count_active(), 1);
    EXPECT_NE(play.left.back(), 0.0f);
    play.send(0xB0, 64, 0, 0);
    play.blocks(2, 256);
    EXPECT_EQ(play.layer().get_voices().count_active(), 0);
    EXPECT_EQ(play.left.back(), 0.0f);
}

// Keys outside the layer's range start nothing.
TEST(LayerRender, TheKeyRangeGatesNotes) {
    playing_project play;
    play.layer().set_key_range_low(50);
    play.layer().set_key_range_high(70);
    play.send(0x90, 49, 127, 0);
    play.send(0x90, 71, 127, 0);
    play.block(256);
    EXPECT_EQ(first_sound(play.left), -1);
    play.send(0x90, 50, 127, 0);
    play.block(256);
    EXPECT_EQ(first_sound(play.left), 256);
}

// The velocity pipeline as a played note sees it: the curve maps 64 to 109.
TEST(LayerRender, TheVelocityCurveReachesTheVoices) {
    playing_project play;
    play.layer().set_velocity_curve(100.0f);
    play.send(0x90, 60, 64, 0);
    play.block(64);
    ASSERT_EQ(play.layer().get_held_notes().size(), 1u);
    EXPECT_EQ(play.layer().get_held_notes()[0].velocity, 109);
}

// A render that throws (here: the layer section is gone) leaves that layer silent for the
// block and counted as a failure; the next blocks keep running and the locks are free.
TEST(LayerRender, ARenderThatThrowsIsSilentAndKeepsRunning) {
    playing_project play;
    dsp::sampler::layer_audio& layer = play.layer();
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
        auto& sections = layer.get_sections();
        for (auto it = sections.begin(); it != sections.end(); ++it)
            if (it->is_layer_section()) {
                sections.erase(it);
                break;
            }
        layer.rebuild_structure();
    }
    play.send(0x90, 60, 127, 0);
    play.blocks(2, 128);
    EXPECT_EQ(first_sound(play.left), -1);
    EXPECT_EQ(play.get().get_dispatcher().get_failure_count(), 2u);
    // Free again: an exclusive turn is granted at once.
    { dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock()); }
}

// Mono and wider layouts: the display peaks follow channel 0, or the loudest channel.
TEST(LayerRender, TheOutputPeaksShowTheBlock) {
    playing_project play;
    play.send(0x90, 60, 127, 0);
    play.block(256);
    EXPECT_GT(play.layer().get_output_peak(0), 0.0f);
    EXPECT_EQ(play.layer().get_output_peak(0), play.layer().get_output_peak(1));
}

namespace {

// Frames of v from first to last (exclusive) and their largest magnitude.
float largest(const std::vector<float>& v, std::size_t first, std::size_t last) {
    float m = 0.0f;
    for (std::size_t i = first; i < last && i < v.size(); ++i) m = std::max(m, std::fabs(v[i]));
    return m;
}

} // namespace

// With its mix up, the layer's reverb keeps the dry sound and adds the impulse's tail: the
// first 128 frames (the convolution's latency) are the dry render, a frame late, then the wet
// sound follows
// and rings on past the note's end for the impulse's length, then ends. The blocks allocate
// nothing on the audio thread.
TEST(LayerRender, TheLayerReverbAddsTheImpulsesTailToTheDryRender) {
    constexpr std::size_t impulse_frames = 2048;
    constexpr std::size_t note_end = 1024;
    const pleatra_test::generated_impulse impulse = pleatra_test::decaying(2, impulse_frames, 44100.0f);
    std::vector<float> renders[2];
    for (const bool wet : {false, true}) {
        playing_project play;
        if (wet) {
            dsp::sampler::pleatra_pro_dsp_fx_module& reverb = play.layer().get_convolution();
            reverb.set_impulse(impulse.hold(), "generated");
            reverb.set_bypass(false);
            ASSERT_TRUE(reverb.is_ready());
        }
        play.send(0x90, 60, 127, 0);
        play.send(0x80, 60, 0, int32_t(note_end));
        play.block(256);
        // The host's buffers and the copy of the render are made before the blocks run.
        std::vector<float> host(2 * 256), left(19 * 256);
        float* outputs[2] = {host.data(), host.data() + 256};
        {
            const audio::audio_thread_scope audio_thread;
            engine_fixture::malloc_probe probe;
            for (std::size_t b = 0; b < 19; ++b) {
                play.get().process(outputs, 256);
                std::copy_n(host.begin(), 256, left.begin() + std::ptrdiff_t(b * 256));
            }
            if (engine_fixture::malloc_probe::available()) {
                EXPECT_EQ(probe.allocations(), 0u) << wet;
                EXPECT_EQ(probe.releases(), 0u) << wet;
            }
        }
        renders[wet ? 1 : 0] = play.left;
        renders[wet ? 1 : 0].insert(renders[wet ? 1 : 0].end(), left.begin(), left.end());
    }
    const std::vector<float>& dry = renders[0];
    const std::vector<float>& wet = renders[1];
    ASSERT_EQ(dry.size(), wet.size());
    // The reverb's dry path is one frame late.
    EXPECT_EQ(wet[0], 0.0f);
    for (std::size_t i = 1; i <= 128; ++i) ASSERT_NEAR(wet[i], dry[i - 1], 1e-5f) << i;
    EXPECT_GT(largest(dry, 0, note_end), 0.1f);
    // A voice cut at its note-off fades out first.
    const std::size_t dry_end = note_end + 64 + std::size_t(dsp::sampler::voice::end_fade_ms * 44.1f);
    EXPECT_EQ(largest(dry, dry_end, dry.size()), 0.0f) << "the dry note ends";
    std::vector<float> difference(wet.size());
    for (std::size_t i = 0; i < wet.size(); ++i) difference[i] = wet[i] - dry[i];
    EXPECT_GT(largest(difference, 128, note_end), 1e-3f) << "the wet sound joins after the latency";
    // The tail: after the note, for about the impulse's length, then nothing.
    EXPECT_GT(largest(wet, dry_end, note_end + 128 + impulse_frames / 2), 1e-3f);
    EXPECT_GT(largest(wet, note_end + 128 + impulse_frames / 2, note_end + impulse_frames), 0.0f);
    EXPECT_LT(largest(wet, note_end + impulse_frames + 512, wet.size()), 1e-6f);
}

// The layer's volume and pan set on another thread while blocks render (the editor's knobs)
// reach the ramps only through the next block; the last value asked for is what plays.
TEST(LayerRender, VolumeAndPanSetWhileBlocksRenderPlayTheLastValueAskedFor) {
    playing_project play;
    play.send(0x90, 60, 127, 0);
    play.blocks(2, 256);
    std::atomic<bool> done{false};
    std::thread knobs([&] {
        for (int i = 0; !done.load(); ++i) {
            play.layer().set_layer_value_normalized(0, (i % 2) ? 0.2f : 0.9f);
            play.layer().set_layer_value_normalized(1, (i % 2) ? 0.1f : 0.7f);
        }
    });
    play.blocks(40, 256);
    done.store(true);
    knobs.join();
    play.layer().set_layer_value_normalized(0, 0.9f);
    play.layer().set_layer_value_normalized(1, 0.5f);
    play.blocks(40, 256);
    // The same note with the same values from its start, at the same frame.
    playing_project steady;
    steady.layer().set_layer_value_normalized(0, 0.9f);
    steady.layer().set_layer_value_normalized(1, 0.5f);
    steady.send(0x90, 60, 127, 0);
    steady.blocks(82, 256);
    const std::size_t f = play.left.size() - 1;
    ASSERT_EQ(steady.left.size(), play.left.size());
    ASSERT_GT(steady.left[f], 0.0f);
    EXPECT_NEAR(play.left[f], steady.left[f], 1e-5f);
    EXPECT_NEAR(play.right[f], steady.right[f], 1e-5f);
    for (float v : play.left) ASSERT_TRUE(std::isfinite(v));
}
