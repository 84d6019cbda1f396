// The layer side by side with a peer sampler on identical work: the benchmark material of
// ../shared/bench-material (make_material.py OUTDIR; the folder is named by the environment
// variable OBERLUNE_BENCH_MATERIAL, default /tmp/oberlune-bench-material) gives 21 looped WAVs,
// the same samples as a SoundFont and MIDI files. A layer built from the WAVs (one zone per
// sample at its root key, the manifest's key ranges, the loop, 5 ms attack, 200 ms release)
// and FluidSynth playing the SoundFont (linear interpolation, reverb and chorus off, polyphony
// 1024) each play dense.mid and long.mid block by block at 44.1 kHz, in host blocks of 64, 128
// and 256 frames; dense.mid also under a pitch-bend vibrato (5 Hz, a quarter tone either way, a
// bend every 5 ms on each of its channels; both engines bend two semitones at full scale).
//
// Reported for both: ns per voice-sample (block time / (voices x frames)), mean and peak
// voices, worst and 99th-percentile block as a share of the budget, blocks over budget; in
// thread CPU time, and in wall time as wall_... (the machine may be shared).
// Target: our cost per voice-sample at most 0.22 of the peer's at 128 frames, 0.35 at 64, 0.35
// under the vibrato; fewer blocks over budget.
#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "engine/layer/layer_bench_rig.h"

namespace {

using layer_bench::rate;

std::string material_folder() {
    const char* from_environment = std::getenv("OBERLUNE_BENCH_MATERIAL");
    return from_environment != nullptr ? from_environment : "/tmp/oberlune-bench-material";
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t le32(const std::string& b, std::size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint32_t be32(const std::string& b, std::size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint32_t(uint8_t(b[at + 3]));
}

// A mono 16-bit WAV of the material: its frames as floats and its smpl loop (end inclusive).
struct wav {
    std::vector<float> frames;
    int32_t loop_start = 0;
    int32_t loop_end = 0;
};

wav read_wav(const std::string& path) {
    const std::string b = read_file(path);
    wav w;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const uint32_t size = le32(b, at + 4);
        const std::size_t body = at + 8;
        if (body + size > b.size()) break;
        if (id == "data") {
            w.frames.resize(size / 2);
            for (std::size_t i = 0; i < w.frames.size(); ++i) {
                const auto v = int16_t(uint16_t(uint8_t(b[body + 2 * i])) | uint16_t(uint8_t(b[body + 2 * i + 1])) << 8);
                w.frames[i] = float(v) / 32768.0f;
            }
        } else if (id == "smpl" && size >= 36 + 24) {
            w.loop_start = int32_t(le32(b, body + 36 + 8));
            w.loop_end = int32_t(le32(b, body + 36 + 12));
        }
        at = body + size + (size & 1);
    }
    return w;
}

// A variable-length number of a MIDI file at p, which moves past it.
uint32_t read_varlen(const std::string& b, std::size_t& p, std::size_t end) {
    uint32_t value = 0;
    while (p < end) {
        const uint8_t c = uint8_t(b[p++]);
        value = value << 7 | (c & 0x7F);
        if ((c & 0x80) == 0) break;
    }
    return value;
}

// The channel events of a Standard MIDI File in frames at 44.1 kHz, in time order.
struct timed_event {
    int64_t frame;
    uint8_t status, data1, data2;
};

std::vector<timed_event> read_midi(const std::string& path) {
    const std::string b = read_file(path);
    struct raw {
        uint64_t tick;
        int order;
        uint8_t status, data1, data2;
        uint32_t tempo; // 0: not a tempo change
    };
    std::vector<raw> all;
    if (b.size() < 14 || b.compare(0, 4, "MThd") != 0) return {};
    const uint32_t division = uint32_t(uint8_t(b[12])) << 8 | uint8_t(b[13]);
    int order = 0;
    for (std::size_t at = 8 + be32(b, 4); at + 8 <= b.size();) {
        const uint32_t length = be32(b, at + 4);
        const std::size_t end = std::min<std::size_t>(at + 8 + length, b.size());
        if (b.compare(at, 4, "MTrk") == 0) {
            uint64_t tick = 0;
            uint8_t running = 0;
            for (std::size_t p = at + 8; p < end;) {
                tick += read_varlen(b, p, end);
                if (p >= end) break;
                uint8_t status = uint8_t(b[p]);
                if (status == 0xFF) {
                    const uint8_t type = uint8_t(b[p + 1]);
                    p += 2;
                    const uint32_t len = read_varlen(b, p, end);
                    if (type == 0x51 && len == 3 && p + 3 <= end)
                        all.push_back({tick, order++, 0, 0, 0,
                                       uint32_t(uint8_t(b[p])) << 16 | uint32_t(uint8_t(b[p + 1])) << 8 | uint8_t(b[p + 2])});
                    p += len;
                    continue;
                }
                if (status == 0xF0 || status == 0xF7) {
                    ++p;
                    const uint32_t len = read_varlen(b, p, end);
                    p += len;
                    continue;
                }
                if (status & 0x80) ++p;
                else status = running;
                running = status;
                const uint8_t kind = status & 0xF0;
                const bool two = kind != 0xC0 && kind != 0xD0;
                const uint8_t d1 = p < end ? uint8_t(b[p]) : 0;
                const uint8_t d2 = two && p + 1 < end ? uint8_t(b[p + 1]) : 0;
                p += two ? 2 : 1;
                all.push_back({tick, order++, status, d1, d2, 0});
            }
        }
        at = end;
    }
    std::stable_sort(all.begin(), all.end(), [](const raw& a, const raw& c) { return a.tick < c.tick; });
    std::vector<timed_event> out;
    double seconds = 0.0;
    uint64_t last_tick = 0;
    double tempo = 500000.0;
    for (const raw& r : all) {
        seconds += double(r.tick - last_tick) * tempo * 1e-6 / double(division);
        last_tick = r.tick;
        if (r.tempo != 0) {
            tempo = double(r.tempo);
            continue;
        }
        out.push_back({int64_t(seconds * rate + 0.5), r.status, r.data1, r.data2});
    }
    return out;
}

// The events with a bend vibrato on each channel they play on, in time order.
std::vector<timed_event> with_vibrato(std::vector<timed_event> events) {
    if (events.empty()) return events;
    uint16_t channels = 0;
    for (const timed_event& e : events)
        if ((e.status & 0xF0) == 0x90) channels = uint16_t(channels | 1u << (e.status & 0x0F));
    const int64_t end = events.back().frame;
    const int64_t every = int64_t(rate * 0.005);
    std::vector<timed_event> bends;
    for (int64_t frame = 0; frame <= end; frame += every) {
        const double phase = 2.0 * 3.141592653589793 * 5.0 * double(frame) / rate;
        const int bend = 8192 + int(std::lround(2048.0 * std::sin(phase)));
        for (uint8_t c = 0; c < 16; ++c)
            if (channels & 1u << c) bends.push_back({frame, uint8_t(0xE0 | c), uint8_t(bend & 0x7F), uint8_t(bend >> 7)});
    }
    std::vector<timed_event> out;
    out.reserve(events.size() + bends.size());
    std::merge(events.begin(), events.end(), bends.begin(), bends.end(), std::back_inserter(out),
               [](const timed_event& a, const timed_event& b) { return a.frame < b.frame; });
    return out;
}

// ---- our layer ----------------------------------------------------------------------------------

struct our_instrument : layer_bench::one_layer_project {
    our_instrument(const std::string& folder, int32_t frames, bool bends) : one_layer_project("material", frames) {
        layer->set_midi_input(0, -1);
        auto hold = this->hold();
        section().polyphony.set(1024);
        section().voices_per_key.set(dsp::sampler::keygroup::no_limit);
        section().envelope().attack_time.set(5.0f);
        section().envelope().release_time.set(200.0f);
        if (bends) {
            // The bend: two semitones either way, as the peer's default.
            auto bend = std::make_unique<dsp::sampler::dsp_modifier>();
            bend->set_id(1);
            bend->set_source_kind(dsp::sampler::source_pitchbend);
            bend->set_destination(dsp::sampler::destination_pitch);
            bend->set_lower(-2.0f);
            bend->set_upper(2.0f);
            section().modifiers().add(std::move(bend));
        }
        const int keys = 21;
        samples.reserve(keys);
        channel_pointers.reserve(keys);
        for (int i = 0; i < keys; ++i) {
            const int32_t root = 36 + 3 * i;
            char name[64];
            std::snprintf(name, sizeof name, "%s/samples/tone_%03d.wav", folder.c_str(), root);
            samples.push_back(read_wav(name));
            wav& w = samples.back();
            if (w.frames.empty()) continue;
            channel_pointers.push_back(w.frames.data());
            sources.push_back(std::make_unique<audio::static_buffer_sample_source>(
                &channel_pointers.back(), int64_t(w.frames.size()), 1, 0, float(rate)));
            // As the sample pools' loaders note it on the pages they fill.
            sources.back()->note_16_bit_origin();
            add_looped_zone(sources.back().get(), name, root, i == 0 ? 0 : root - 1, i == keys - 1 ? 127 : root + 1,
                            w.loop_start, w.loop_end + 1);
        }
        dsp::sampler::voice::reserve_pool(2048);
        midi::midi_message_list::reserve_nodes(8192);
    }
    // The zones count their sources: the project goes first.
    ~our_instrument() { p.reset(); }

    std::vector<wav> samples;
    std::vector<float*> channel_pointers;
    std::vector<std::unique_ptr<audio::static_buffer_sample_source>> sources;
};

// Each run of the benchmark over the MIDI file's events (with the vibrato when the second
// argument is 1), to one second past the last, timed block by block (the first argument's
// frames) into a fresh clock: run(folder, events, length, frames, vibrato, clock). Skipped when the
// material is missing.
template <class Run>
void each_material_run(benchmark::State& state, const char* file, Run run) {
    const std::string folder = material_folder();
    const auto block = int32_t(state.range(0));
    std::vector<timed_event> events = read_midi(folder + "/" + file);
    if (state.range(1) != 0) events = with_vibrato(std::move(events));
    if (events.empty()) {
        state.SkipWithError("no benchmark material: run make_material.py into OBERLUNE_BENCH_MATERIAL");
        return;
    }
    const int64_t length = events.back().frame + int64_t(rate);
    layer_bench::block_clock clock(block);
    for (auto _ : state) {
        clock = layer_bench::block_clock(block);
        clock.reserve(std::size_t(length / block + 1));
        run(folder, events, length, block, state.range(1) != 0, clock);
    }
    clock.report(state);
}

void ours(benchmark::State& state, const char* file) {
    each_material_run(state, file, [](const std::string& folder, const std::vector<timed_event>& events, int64_t length,
                                      int32_t block, bool bends, layer_bench::block_clock& clock) {
        our_instrument instrument(folder, block, bends);
        const audio::audio_thread_scope audio_thread; // as the host's thread is
        std::size_t next = 0;
        for (int64_t start = 0; start < length; start += block) {
            // The host's MIDI of this block arrives before it.
            for (; next < events.size() && events[next].frame < start + block; ++next)
                instrument.p->receive_midi(0, midi::midi_message(events[next].status, events[next].data1, events[next].data2,
                                                                 0, int32_t(events[next].frame - start)));
            clock.time([&] { instrument.process(); });
            clock.count_voices(double(instrument.sounding()));
        }
    });
}

// ---- the peer -------------------------------------------------------------------------------------

void peer(benchmark::State& state, const char* file) {
    each_material_run(state, file, [](const std::string& folder, const std::vector<timed_event>& events, int64_t length,
                                      int32_t block, bool, layer_bench::block_clock& clock) {
        fluid_settings_t* settings = new_fluid_settings();
        fluid_settings_setnum(settings, "synth.sample-rate", rate);
        fluid_settings_setint(settings, "synth.polyphony", 1024);
        fluid_settings_setint(settings, "synth.reverb.active", 0);
        fluid_settings_setint(settings, "synth.chorus.active", 0);
        fluid_settings_setint(settings, "synth.cpu-cores", 1);
        fluid_synth_t* synth = new_fluid_synth(settings);
        fluid_synth_sfload(synth, (folder + "/instrument.sf2").c_str(), 1);
        fluid_synth_set_interp_method(synth, -1, FLUID_INTERP_LINEAR);
        std::vector<float> left(block), right(block);
        std::size_t next = 0;
        for (int64_t start = 0; start < length; start += block) {
            clock.time([&] {
                // Rendered in pieces up to each event, so its events land on their frames too.
                int64_t done = 0;
                while (done < block) {
                    int64_t until = block;
                    if (next < events.size() && events[next].frame < start + block)
                        until = std::max<int64_t>(events[next].frame - start, done);
                    if (until > done)
                        fluid_synth_write_float(synth, int(until - done), left.data(), int(done), 1, right.data(), int(done), 1);
                    done = until;
                    for (; next < events.size() && events[next].frame - start <= done && events[next].frame < start + block;
                         ++next) {
                        const timed_event& e = events[next];
                        const int channel = e.status & 0x0F;
                        switch (e.status & 0xF0) {
                        case 0x90:
                            if (e.data2 != 0) fluid_synth_noteon(synth, channel, e.data1, e.data2);
                            else fluid_synth_noteoff(synth, channel, e.data1);
                            break;
                        case 0x80: fluid_synth_noteoff(synth, channel, e.data1); break;
                        case 0xB0: fluid_synth_cc(synth, channel, e.data1, e.data2); break;
                        case 0xE0: fluid_synth_pitch_bend(synth, channel, e.data1 | e.data2 << 7); break;
                        default: break;
                        }
                    }
                }
            });
            clock.count_voices(double(fluid_synth_get_active_voice_count(synth)));
            benchmark::DoNotOptimize(left.data());
        }
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    });
}

} // namespace

// Interleaved: each block size has ours, then the peer's, on the same events.
#define AT(frames, vibrato) ->Args({frames, vibrato})->Iterations(1)->Unit(benchmark::kMillisecond)
#define ONE_SIZE(name, file, frames, vibrato)                  \
    BENCHMARK_CAPTURE(ours, name, file) AT(frames, vibrato); \
    BENCHMARK_CAPTURE(peer, name, file) AT(frames, vibrato)
#define SIDE_BY_SIDE(name, file, vibrato)  \
    ONE_SIZE(name, file, 64, vibrato);     \
    ONE_SIZE(name, file, 128, vibrato);    \
    ONE_SIZE(name, file, 256, vibrato)
SIDE_BY_SIDE(dense, "dense.mid", 0);
SIDE_BY_SIDE(long, "long.mid", 0);
SIDE_BY_SIDE(dense_vibrato, "dense.mid", 1);
