// hd-drp with a set of four 4096-frame impulses and a new input level in every 128-frame
// block, against the cabinet modeler with one 4096-frame impulse, stereo, block 64, 48 kHz,
// in the same run. Counters: cpu_pct is the share of one core that a second of audio takes,
// worst_pct the slowest callback as a share of the block's real-time budget, p999_pct the
// 99.9th percentile. Targets: hd-drp's cpu_pct at most 3 times the modeler's, its worst_pct
// under 25. The impulses are filtered decaying noise written to a temporary folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "audio/pools/audio_pools.h"
#include "base/files/file_access.h"
#include "base/sync/async_task.h"
#include "fx/convolution/hd_drp_dsp_fx_module.h"
#include "fx/convolution/impulse_model_dsp_fx_module.h"
#include "fx/core/render_buffers.h"

namespace {

using namespace dsp::sampler;
constexpr uint32_t block = 64;
constexpr double rate = 48000.0;
constexpr uint64_t impulse_frames = 4096;

void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char(v >> (8 * i) & 0xFF);
}
void put16(std::string& s, uint32_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8 & 0xFF);
}

// A mono 32-bit float WAV of filtered decaying noise at 48 kHz.
std::string impulse_wav(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::string data;
    float y = 0.0f;
    for (uint64_t i = 0; i < impulse_frames; ++i) {
        y = 0.6f * y + 0.4f * dist(rng);
        const float v = (i == 0 ? 0.8f : y) * float(std::exp(-4.0 * double(i) / double(impulse_frames)));
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        put32(data, bits);
    }
    std::string fmt;
    put16(fmt, 3);
    put16(fmt, 1);
    put32(fmt, 48000);
    put32(fmt, 48000 * 4);
    put16(fmt, 4);
    put16(fmt, 32);
    std::string body = "WAVEfmt ";
    put32(body, uint32_t(fmt.size()));
    body += fmt + "data";
    put32(body, uint32_t(data.size()));
    body += data;
    std::string whole = "RIFF";
    put32(whole, uint32_t(body.size()));
    return whole + body;
}

// A content folder of its own with the impulses and the set, and the pools that read them.
struct content {
    std::filesystem::path root;
    std::unique_ptr<files::file_access> access;
    quendel::filez::streaming_statistics statistics;
    synchronization::async_task audio_task{4096};
    synchronization::async_task convert_task{64};
    std::unique_ptr<quendel::filez::audio_pools> pools;

    content() {
        char name[] = "/tmp/oberlune-impulse-bench-XXXXXX";
        root = mkdtemp(name);
        std::filesystem::create_directories(root / "home" / "audio files");
        std::filesystem::create_directories(root / "home" / "HD-drp");
        std::string items;
        const char* levels[] = {"-24", "-12", "-6", "0"};
        for (uint32_t i = 0; i < 4; ++i) {
            const std::string file = "h" + std::to_string(i) + ".wav";
            std::ofstream(root / "home" / "audio files" / file, std::ios::binary) << impulse_wav(i + 1);
            items += "<item><file>com.files.audio/" + file + "</file><active_from>" + levels[i] + "</active_from></item>";
        }
        std::ofstream(root / "home" / "HD-drp" / "bench.xml")
            << "<root><dynamic_ir_config><release>100</release><data>" + items + "</data></dynamic_ir_config></root>";
        access = std::make_unique<files::file_access>(files::filepath(), files::filepath((root / "home").string()),
                                                      files::filepath(), files::filepath(), files::filepath(),
                                                      files::filepath(), nullptr);
        audio_task.run();
        convert_task.run();
        pools = std::make_unique<quendel::filez::audio_pools>(*access, quendel::filez::audio_pools_settings{},
                                                              statistics, audio_task, convert_task, nullptr);
    }
    ~content() {
        pools.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

content& shared_content() {
    static content c;
    return c;
}

// One second of stereo noise whose level changes every 128 frames.
std::vector<std::vector<float>> level_changing_input() {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<std::vector<float>> x(2, std::vector<float>(48000));
    for (std::size_t i = 0; i < 48000; ++i) {
        const float level = float((i / 128) % 9) / 8.0f;
        x[0][i] = dist(rng) * level;
        x[1][i] = dist(rng) * (1.0f - level);
    }
    return x;
}

struct callback_times {
    std::vector<float> seconds;
    double total = 0;
    callback_times() { seconds.reserve(1 << 22); }
    void add(double s) {
        total += s;
        if (seconds.size() < seconds.capacity()) seconds.push_back(float(s));
    }
};

void run(benchmark::State& state, dsp_fx_module& m) {
    render_buffers ctx(block);
    m.set_channel_info(audio_channel_info::from_channel_count(2));
    const auto source = level_changing_input();
    std::vector<std::vector<float>> x(2, std::vector<float>(block));
    float* p[2] = {x[0].data(), x[1].data()};
    callback_times times;
    std::size_t at = 0;
    for (auto _ : state) {
        for (int c = 0; c < 2; ++c) std::copy_n(source[std::size_t(c)].begin() + long(at), block, x[std::size_t(c)].begin());
        at = (at + block) % source[0].size();
        const auto t0 = std::chrono::steady_clock::now();
        m.process_replacing(p, block, ctx);
        times.add(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        benchmark::ClobberMemory();
    }
    const double budget = block / rate;
    std::sort(times.seconds.begin(), times.seconds.end());
    const double worst = times.seconds.empty() ? 0 : times.seconds.back();
    const double p999 =
        times.seconds.empty() ? 0 : times.seconds[std::size_t(double(times.seconds.size() - 1) * 0.999)];
    state.counters["cpu_pct"] = 100.0 * times.total / (double(state.iterations()) * budget);
    state.counters["worst_pct"] = 100.0 * worst / budget;
    state.counters["p999_pct"] = 100.0 * p999 / budget;
    state.SetItemsProcessed(state.iterations() * int64_t(block) * 2);
}

void cabinet_modeler_4096(benchmark::State& state) {
    content& c = shared_content();
    impulse_model_dsp_fx_module::settings s;
    s.impulse_url = "com.files.audio/h2.wav";
    cabinet_dsp_fx_module m("cabinet modeler", 0, 0, s, c.pools.get());
    m.set_sample_rate(float(rate));
    if (!m.is_ready()) state.SkipWithError("the impulse did not load");
    run(state, m);
}
BENCHMARK(cabinet_modeler_4096);

void hd_drp_four_4096_level_change_every_block(benchmark::State& state) {
    content& c = shared_content();
    hd_drp_dsp_fx_module::settings s;
    s.set_name = "bench";
    hd_drp_dsp_fx_module m("", 0, 0, s, c.pools.get(), c.access.get());
    m.set_sample_rate(float(rate));
    m.set_channel_info(audio_channel_info::from_channel_count(2));
    if (m.get_item_count() != 4) state.SkipWithError("the set did not load");
    run(state, m);
    state.counters["missed_blends"] = double(m.get_missed_blends());
}
BENCHMARK(hd_drp_four_4096_level_change_every_block);

} // namespace
