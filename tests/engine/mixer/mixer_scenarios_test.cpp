#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/mixer/mixer.h"

namespace {

using dsp::mixer::channel;
using dsp::sampler::audio_channel_info;
using segment = dsp::sampler::value_ramp::segment;

// The same numbers with every compiler and library.
class scenario_dice {
public:
    explicit scenario_dice(uint64_t seed) noexcept : state_(seed) {}
    uint64_t next() noexcept {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int32_t number(int32_t low, int32_t high) noexcept { return low + int32_t(next() % uint64_t(high - low + 1)); }
    bool one_in(int32_t n) noexcept { return number(1, n) == 1; }
    float real(float low, float high) noexcept { return low + (high - low) * float(next() >> 40) * 0x1p-24f; }

private:
    uint64_t state_;
};

class scenario_digest {
public:
    void add(uint32_t v) noexcept {
        for (int32_t i = 0; i < 4; ++i) h_ = (h_ ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
    }
    void add(float x) noexcept { add(std::bit_cast<uint32_t>(x)); }
    uint64_t get() const noexcept { return h_; }

private:
    uint64_t h_ = 1469598103934665603ull;
};

// One random project: outputs, buses, layer channels of both layouts routed to them, sends,
// volumes, pans and mutes edited between blocks, blocks of any length, layers writing once or
// more at constant and gliding gains and balances, now and then a sample that is not a number.
// Digested after every block: the host's buffers, every channel's pending peaks and meters.
uint64_t digest_of_scenario(uint64_t seed) {
    scenario_dice dice(seed);
    const int32_t stereo = dice.number(1, 2);
    const int32_t mono = dice.number(0, 3);
    dsp::mixer::mixer m(stereo, mono, dice.one_in(4), 0);
    m.rebuild_outputs();
    const int32_t block = dice.one_in(3) ? dice.number(1, 600) : 256;
    m.set_block_size(uint64_t(block));
    std::vector<int32_t> buses;
    for (int32_t b = dice.number(0, 5); b > 0; --b) buses.push_back(m.add_bus(audio_channel_info(dice.one_in(4) ? 0 : 1)));
    const auto any_bus = [&] { return buses[std::size_t(dice.number(0, int32_t(buses.size()) - 1))]; };
    std::vector<channel*> layers;
    for (int32_t l = dice.number(1, 24); l > 0; --l) {
        const int32_t id = m.add_channel(std::make_unique<channel>(channel::kind_layer, channel::keys{0, l, 0}, 1, 1, "A layer",
                                                                   audio_channel_info(dice.one_in(5) ? 0 : 1)));
        channel* c = m.find_channel(id);
        if (!buses.empty() && !dice.one_in(3)) c->set_route(channel::route_to_channel, any_bus());
        layers.push_back(c);
    }
    std::vector<channel*> channels;
    m.for_each_channel([&](const channel& c) { channels.push_back(m.find_channel_held(c.get_id())); });
    const auto edit = [&] {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(m.get_lock());
        for (channel* c : channels) {
            if (dice.one_in(6)) c->set_volume_db(dice.one_in(5) ? -120.0f : dice.real(-30.0f, 12.0f));
            if (dice.one_in(7)) c->set_pan(dice.one_in(4) ? 0.0f : dice.real(-100.0f, 100.0f));
            if (dice.one_in(16)) c->set_flag_bits(channel::flag_mute, dice.one_in(2));
            if (buses.empty() || c->is_output()) continue;
            if (dice.one_in(7)) {
                // One throw after the other: the order of a call's arguments is the compiler's.
                const int32_t target = dice.one_in(4) ? 0 : any_bus();
                const int32_t flags = dice.one_in(2) ? dsp::sampler::smoothed_volume::pre_fader : 0;
                const int32_t k = dice.number(0, 3);
                const float db = dice.real(-40.0f, 6.0f);
                dsp::sampler::smoothed_volume_init(c->get_send(k), target, flags, db);
            }
            if (dice.one_in(7)) {
                dsp::sampler::smoothed_volume& send = c->get_send(dice.number(0, 3));
                send.level.set(dice.real(-40.0f, 6.0f));
                send.gain.set_target(send.level.get_gain());
            }
        }
    };
    edit();
    const auto outputs = std::size_t(2 * stereo + mono);
    std::vector<std::vector<float>> host(outputs, std::vector<float>(std::size_t(block) + 8));
    std::vector<float*> host_channels;
    for (auto& h : host) host_channels.push_back(h.data() + dice.number(0, 3));
    // Mono and stereo layers only: two source channels are all any write reads.
    std::vector<std::vector<float>> source(2, std::vector<float>(std::size_t(block) + 16));
    const float* source_channels[channel::meter_count];
    for (std::size_t i = 0; i < channel::meter_count; ++i) source_channels[i] = source[i % 2].data();
    scenario_digest digest;
    for (int32_t b = dice.number(5, 40); b > 0; --b) {
        if (dice.one_in(5)) edit();
        m.begin_block(host_channels.data());
        const int32_t n = dice.one_in(4) ? dice.number(1, block) : block;
        for (channel* c : layers) {
            if (dice.one_in(7)) continue;
            for (int32_t writes = dice.one_in(3) ? 2 : 1; writes > 0; --writes) {
                const float level = dice.one_in(6) ? 4.0f : 1.0f;
                for (auto& s : source)
                    for (float& v : s) v = dice.one_in(500) ? NAN : dice.real(-level, level);
                const float constant_gains[] = {1.0f, 0.5f, 0.8f};
                const int32_t g = dice.number(0, 3);
                const segment gains = g < 3 ? segment{constant_gains[g], constant_gains[g]}
                                            : segment{dice.real(0.0f, 1.0f), dice.real(0.0f, 1.0f)};
                const int32_t p = dice.number(0, 2);
                const segment balances = p == 0   ? segment{0.0f, 0.0f}
                                         : p == 1 ? segment{0.3f, 0.3f}
                                                  : segment{dice.real(-1.0f, 1.0f), dice.real(-1.0f, 1.0f)};
                const audio_channel_info layout =
                    dice.one_in(6) ? audio_channel_info(dice.number(0, 1)) : c->get_configuration();
                c->write_input(source_channels, layout, uint64_t(n), gains, balances);
            }
        }
        m.process(n);
        for (float* h : host_channels)
            for (int32_t k = 0; k < n; ++k) digest.add(h[k]);
        for (const channel* c : channels)
            for (int32_t i = 0; i < channel::meter_count; ++i) {
                const audio::level_meter& meter = c->get_meter(i);
                digest.add(c->get_pending_peak(i));
                digest.add(meter.get_value());
                digest.add(meter.get_peak());
                digest.add(meter.get_maximum());
                digest.add(uint32_t(meter.get_over_count()));
            }
    }
    return digest.get();
}

// What the mixer makes of 120 random projects, every output sample, peak and meter reading,
// to the bit, as the mixer made it before its passes were made faster: a changed rounding, a
// frame too many or too few, a lost peak or a meter shown a step late changes the digest. The
// same on every processor, whichever of the mixer's loops it takes.
TEST(MixerScenarios, RandomProjectsMixAndMeterToTheBitAsBefore) {
    uint64_t all = 0;
    for (uint64_t s = 0; s < 120; ++s) all = all * 31 + digest_of_scenario(s);
    EXPECT_EQ(all, 0xd90adb5beced52deull);
}

} // namespace
