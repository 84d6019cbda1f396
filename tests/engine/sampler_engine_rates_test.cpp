// Times a musician sets in milliseconds, played through an engine at each host rate: the engine
// is made at 44.1 kHz as a host makes it, the layer is set up, the host sets its rate, notes
// are played through the engine and each time is measured in the rendered output.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "base/test_wait.h"
#include "engine/engine_locks.h"
#include "engine/engine_settings_fixture.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "fx/core/parameter_values.h"
#include "modulation/ahdsr_dsp_module.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/midi_message.h"
#include "voice/alternate.h"
#include "voice/keygroup.h"
#include "voice/legato.h"
#include "voice/zone.h"

namespace {

using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using dsp::sampler::volume_ahdsr;

constexpr int32_t block_frames = 64;
constexpr float host_rates[] = {22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f};

// One second of a constant at 44.1 kHz: the level a voice plays names the sample.
class constant_sample {
public:
    explicit constant_sample(float level) : data_(44100, level) {
        channels_[0] = data_.data();
        source_ = std::make_unique<audio::static_buffer_sample_source>(channels_, int64_t(data_.size()), 1, 0, 44100.0f);
    }
    audio::audio_sample_source* get() { return source_.get(); }

private:
    std::vector<float> data_;
    float* channels_[1] = {};
    std::unique_ptr<audio::static_buffer_sample_source> source_;
};

// An engine made at 44.1 kHz with one layer, its notes scheduled by frame and rendered in
// blocks into a stereo output whose left channel is kept.
class engine_at_rate {
public:
    engine_at_rate() : engine_(test_support::one_stereo_output(), 44100.0f, {}) {
        engine_.set_block_size(block_frames);
        layer_ = engine_.new_layer();
    }

    layer_audio& layer() { return *layer_; }
    keygroup& section(int32_t id) { return *layer_->find_section(id); }
    int32_t add_section(const std::string& name) {
        dsp::sampler::keygroup_settings s;
        s.name = name;
        return layer_->add_keygroup(std::make_unique<keygroup>(s));
    }
    void add_zone(int32_t section, constant_sample& sample, int32_t low = 0, int32_t high = 127) {
        dsp::sampler::zone_settings s;
        s.section_id = section;
        s.key_low = low;
        s.key_high = high;
        s.root_key = 60;
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer_->get_layer_lock());
        layer_->add_zone(dsp::sampler::zone(s, dsp::sampler::zone_sample(sample.get(), nullptr, "constant")));
    }

    // What the host does after making the plug-in.
    void set_rate(float rate) { engine_.set_sample_rate(rate); }
    // The render starts again at frame 0, with nothing scheduled.
    void restart() {
        left.clear();
        events_.clear();
    }

    void on(uint8_t key, int64_t frame) { events_.emplace_back(frame, uint8_t(0x90), key, uint8_t(100)); }
    void off(uint8_t key, int64_t frame) { events_.emplace_back(frame, uint8_t(0x80), key, uint8_t(0)); }
    // Whole blocks until the render reaches the frame.
    void render_to(int64_t frame) {
        std::vector<float> l(block_frames), r(block_frames);
        float* outputs[] = {l.data(), r.data()};
        while (int64_t(left.size()) < frame) {
            const int64_t start = int64_t(left.size());
            for (const auto& [at, status, key, velocity] : events_)
                if (at >= start && at < start + block_frames)
                    engine_.receive_midi(0, midi::midi_message(status, key, velocity, 0, int32_t(at - start)));
            engine_.process(outputs, block_frames);
            left.insert(left.end(), l.begin(), l.end());
        }
    }

    std::vector<float> left;

private:
    sampler_engine engine_;
    layer_audio* layer_ = nullptr;
    std::vector<std::tuple<int64_t, uint8_t, uint8_t, uint8_t>> events_;
};

int64_t frames_at(float rate, double seconds) { return int64_t(std::llround(double(rate) * seconds)); }

// One past the last frame that sounds.
int64_t end_of_sound(const std::vector<float>& v) {
    for (std::size_t i = v.size(); i-- > 0;)
        if (v[i] != 0.0f) return int64_t(i) + 1;
    return 0;
}

// The first frame from `from` on that meets the test, or -1.
int64_t first_frame(const std::vector<float>& v, int64_t from, const std::function<bool(float)>& test) {
    for (std::size_t i = std::size_t(from); i < v.size(); ++i)
        if (test(v[i])) return int64_t(i);
    return -1;
}

// Envelope stages differ from the level they leave by at least 1 / their length a frame; this
// tells a stage's last frame from the level it ends on at every length measured here.
constexpr float reached = 1.0e-5f;

// A note on the layer section's zone, shaped by the envelope, released at off_at (or held),
// rendered for the seconds given.
std::vector<float> envelope_note(float rate, const std::function<void(volume_ahdsr&)>& shape, int64_t off_at,
                                 double seconds) {
    constant_sample sample(0.5f);
    engine_at_rate e;
    e.add_zone(keygroup::layer_section_id, sample);
    shape(e.layer().get_default_section()->envelope());
    e.set_rate(rate);
    e.on(60, 0);
    if (off_at >= 0) e.off(60, off_at);
    e.render_to(frames_at(rate, seconds));
    return e.left;
}

double release_frames(float rate) {
    const int64_t off_at = 8 * block_frames;
    const auto left = envelope_note(rate, [](volume_ahdsr& v) { v.release_time.set(30.0f); }, off_at, 0.15);
    return double(end_of_sound(left) - off_at);
}

// Where a rise ends: the first frame at the level the render ends on.
double end_of_rise(const std::vector<float>& left) {
    const float full = left.back();
    return double(first_frame(left, 0, [&](float x) { return x >= full * (1.0f - reached); }));
}

double attack_frames(float rate) {
    return end_of_rise(envelope_note(rate, [](volume_ahdsr& v) { v.attack_time.set(100.0f); }, -1, 0.2));
}

// The layer's own AHDSR module shapes the volume through an assignment of the layer section.
double module_attack_frames(float rate) {
    constant_sample sample(0.5f);
    engine_at_rate e;
    e.add_zone(keygroup::layer_section_id, sample);
    dsp::sampler::ahdsr_settings settings;
    settings.attack.set(100.0f);
    const int32_t module = e.layer().add_dsp_module(
        std::make_unique<dsp::sampler::ahdsr_dsp_module>("envelope", 0, 0, settings, 0, nullptr));
    auto volume = std::make_unique<dsp::sampler::dsp_modifier>();
    volume->set_source_kind(dsp::sampler::source_ahdsr);
    volume->set_source_module_id(module);
    volume->set_destination(dsp::sampler::destination_volume);
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(e.layer().get_layer_lock());
        e.layer().add_section_modifier_unlocked(keygroup::layer_section_id, std::move(volume));
    }
    e.set_rate(rate);
    e.on(60, 0);
    e.render_to(frames_at(rate, 0.2));
    return end_of_rise(e.left);
}

// The first frame that sounds of a note at frame 0 through the layer section's output delay.
double output_delay_frames(float rate) {
    constant_sample sample(0.5f);
    engine_at_rate e;
    e.add_zone(keygroup::layer_section_id, sample);
    e.layer().get_default_section()->output_delay.set(20.0f);
    e.set_rate(rate);
    e.on(60, 0);
    e.render_to(frames_at(rate, 0.1));
    return double(first_frame(e.left, 0, [](float x) { return x != 0.0f; }));
}

// How much later a note ends with the layer's MIDI delay than without it. (Its start would
// not say: voices start on a frame of four within the block, up to 3 frames after their note.)
double midi_delay_frames(float rate) {
    const auto end_with_delay = [rate](float ms) {
        constant_sample sample(0.5f);
        engine_at_rate e;
        e.add_zone(keygroup::layer_section_id, sample);
        e.layer().set_midi_delay_ms(ms);
        e.set_rate(rate);
        e.on(60, 0);
        e.off(60, 8 * block_frames);
        e.render_to(frames_at(rate, 0.1));
        return end_of_sound(e.left);
    };
    return double(end_with_delay(25.0f) - end_with_delay(0.0f));
}

// Full level for the hold, then down to the sustain level of -12 dB over the decay.
std::vector<float> hold_and_decay_note(float rate) {
    return envelope_note(
        rate,
        [](volume_ahdsr& v) {
            v.hold_time.set(50.0f);
            v.decay_time.set(200.0f);
            v.sustain_level.set(-12.0f);
        },
        -1, 0.4);
}

double hold_frames(float rate) {
    const auto left = hold_and_decay_note(rate);
    const float full = left[16];
    return double(first_frame(left, 16, [&](float x) { return x < full * (1.0f - reached); }));
}

double hold_and_decay_frames(float rate) {
    const auto left = hold_and_decay_note(rate);
    const float full = left[16];
    const float sustain = left.back();
    return double(first_frame(left, 16, [&](float x) { return x <= sustain + (full - sustain) * reached; }));
}

// A phrase: the held note's voice in A fades out over the fade time as the next note starts a
// silent voice in UP.
double legato_fade_frames(float rate) {
    constant_sample sounding(0.5f), silent(0.0f);
    engine_at_rate e;
    const int32_t a = e.add_section("A");
    const int32_t up = e.add_section("UP");
    e.add_zone(a, sounding);
    e.add_zone(up, silent);
    dsp::sampler::legato phrase("phrase", 0);
    phrase.attached_id = a;
    phrase.up_id = up;
    phrase.down_id = up;
    phrase.chance.set(100.0f); // the second targets never play
    phrase.chance_2.set(100.0f);
    phrase.fade_time.set(40.0f);
    e.layer().add_legato(phrase);
    e.set_rate(rate);
    const int64_t next_at = 8 * block_frames;
    e.on(60, 0);
    e.on(62, next_at);
    e.render_to(next_at + frames_at(rate, 0.1));
    return double(end_of_sound(e.left) - next_at);
}

// The shortest gap after which a second note plays the alternate's next section instead of
// repeating the first note's: found by halving, each try after the reset key and a pause
// longer than the window.
double repeat_window_frames(float rate) {
    constant_sample first(0.5f), second(0.25f);
    engine_at_rate e;
    const int32_t own = e.add_section("own");
    const int32_t one = e.add_section("one");
    const int32_t two = e.add_section("two");
    e.add_zone(one, first, 48, 72);
    e.add_zone(two, second, 48, 72);
    dsp::sampler::alternate alternate("alternate", 0, own);
    alternate.set_slot_section(0, 0, one);
    alternate.set_slot_section(0, 1, two);
    alternate.repeat_window.set(30.0f);
    alternate.set_flag(dsp::sampler::alternate::flag_no_counter, true);
    // The reset key lies outside the keys the alternate takes, so that it selects nothing.
    alternate.reset_key = 0;
    alternate.main_keys = {48, 72};
    const int32_t id = e.layer().add_alternate(alternate);
    e.section(own).set_owner_alternate(id);
    e.layer().refresh_sections();
    e.set_rate(rate);

    const int64_t pause = frames_at(rate, 0.1);
    const auto plays_next = [&](int64_t gap) {
        const int64_t reset_at = (int64_t(e.left.size()) / block_frames + 1) * block_frames;
        const int64_t first_at = reset_at + pause;
        e.on(0, reset_at);
        e.off(0, reset_at);
        e.on(60, first_at);
        e.on(62, first_at + gap);
        e.render_to(first_at + gap + 2 * block_frames);
        const float alone = e.left[std::size_t(first_at + gap - 1)];
        const float both = e.left.back();
        e.off(60, int64_t(e.left.size()));
        e.off(62, int64_t(e.left.size()));
        // The first section again doubles the level; the next one adds half as much.
        return both < alone * 1.75f;
    };
    int64_t repeats = 0, next = frames_at(rate, 0.06);
    EXPECT_FALSE(plays_next(repeats));
    EXPECT_TRUE(plays_next(next));
    while (next - repeats > 1) {
        const int64_t gap = (repeats + next) / 2;
        (plays_next(gap) ? next : repeats) = gap;
    }
    return double(next);
}

} // namespace

TEST(SamplerEngineRates, EveryTimeSetInMillisecondsLastsThatLongAtEveryHostRate) {
    struct timed {
        const char* what;
        float ms;
        double (*measure)(float rate);
    };
    const timed times[] = {
        {"release 30 ms", 30.0f, &release_frames},
        {"attack 100 ms", 100.0f, &attack_frames},
        {"hold 50 ms before a decay", 50.0f, &hold_frames},
        {"hold 50 ms + decay 200 ms", 250.0f, &hold_and_decay_frames},
        {"a layer module's attack 100 ms", 100.0f, &module_attack_frames},
        {"output delay 20 ms", 20.0f, &output_delay_frames},
        {"MIDI delay 25 ms", 25.0f, &midi_delay_frames},
        {"legato fade 40 ms", 40.0f, &legato_fade_frames},
        {"alternate's repeat window 30 ms", 30.0f, &repeat_window_frames},
    };
    for (float rate : host_rates)
        for (const timed& t : times) {
            const double expected = double(dsp::values::time_frames_base::frames_of(t.ms, rate));
            EXPECT_NEAR(t.measure(rate), expected, 1.0) << t.what << " at " << rate << " Hz";
        }
}

// The host changes the rate between two notes: the next note plays its times at the new rate.
TEST(SamplerEngineRates, ARateChangeBetweenTwoNotesAppliesToTheNextNote) {
    constant_sample sample(0.5f);
    engine_at_rate e;
    e.add_zone(keygroup::layer_section_id, sample);
    e.layer().get_default_section()->envelope().release_time.set(30.0f);
    const auto release = [&](float rate) {
        e.set_rate(rate);
        e.restart();
        e.on(60, 0);
        e.off(60, 8 * block_frames);
        e.render_to(frames_at(rate, 0.15));
        return end_of_sound(e.left) - 8 * block_frames;
    };
    EXPECT_NEAR(double(release(44100.0f)), 1323.0, 1.0);
    EXPECT_NEAR(double(release(96000.0f)), 2880.0, 1.0);
}

// The host sets its rate on a thread of its own while a loader adds sections, alternates and
// legato definitions to a layer and takes older ones away again: the rate change walks the layer's
// lists under its lock, and what the loader added last runs at the rate the host set last.
// Each rate change waits for a further turn of the loader, and the loader turns twice more
// after the last one: however the two threads are scheduled, they run alongside and the
// loader adds after the last change too.
TEST(SamplerEngineRates, ARateChangeWhileALoaderAddsSectionsReachesEverySection) {
    sampler_engine engine(test_support::one_stereo_output(), 44100.0f, {});
    layer_audio* layer = engine.new_layer();
    std::atomic<bool> stop{false};
    std::atomic<int> turns{0};
    std::thread loader([&] {
        // The last few turns' additions stay; older ones go again, so the lists keep their size.
        struct added {
            int32_t section, alternate, legato;
        };
        std::deque<added> kept;
        while (!stop.load()) {
            auto made = std::make_unique<keygroup>(dsp::sampler::keygroup_settings{});
            const int32_t section = layer->add_keygroup(std::move(made));
            kept.push_back({section, layer->add_alternate(dsp::sampler::alternate("a", 0, section)),
                            layer->add_legato(dsp::sampler::legato("l", 0))});
            if (kept.size() > 4) {
                layer->remove_legato(kept.front().legato);
                layer->remove_alternate(kept.front().alternate);
                layer->remove_keygroup(kept.front().section);
                kept.pop_front();
            }
            turns.fetch_add(1);
        }
    });
    const auto next_turn = [&] {
        const int seen = turns.load();
        EXPECT_TRUE(testing_support::wait_until([&] { return turns.load() > seen; })) << "the loader turns";
    };
    // What the layer holds at another rate than this one, counted under its lock.
    const auto stale = [&](float rate) {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
        int count = 0;
        for (const keygroup& s : layer->get_sections()) count += s.get_sample_rate() != rate;
        for (const dsp::sampler::alternate& a : layer->get_alternates()) count += a.repeat_window.get_sample_rate() != rate;
        for (const auto& l : layer->get_legatos()) count += l->fade_time.get_sample_rate() != rate;
        return count;
    };
    for (int round = 0; round < 200; ++round) {
        const float rate = host_rates[std::size_t(round) % std::size(host_rates)];
        engine.set_sample_rate(rate);
        next_turn();
        EXPECT_EQ(stale(rate), 0) << "after the change to " << rate << " Hz in round " << round;
    }
    engine.set_sample_rate(48000.0f);
    next_turn();
    next_turn();
    stop = true;
    loader.join();
    ASSERT_GT(layer->get_sections().size(), 1u);
    EXPECT_EQ(stale(48000.0f), 0);
}
