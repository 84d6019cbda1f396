// Many voices at once over many samples, as a dense MIDI file plays them: an offline render hands
// out the blocks of its pools (voices, modulators, sample pages) from chunks carved as it goes,
// and every voice still sounds as it does alone, at any thread count and block size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "audio/files/wave_channels.h"
#include "modulation/smf_writer.h"
#include "render_runner.h"

namespace {

using namespace render_testing;
using namespace smf_writer;

constexpr int samples = 12;
constexpr int notes = 160;

class RenderManyVoices : public ::testing::Test {
protected:
    RenderManyVoices() {
        for (int i = 0; i < samples; ++i)
            tmp.file("samples/tone_" + std::to_string(44 + 4 * i) + ".wav", looped_tone(90 + 7 * i, 600.0));
    }

    // The notes whose index passes `pick`: four channels, a note every 10 ms, each held 1.2 s,
    // so that about 120 sound at once.
    static std::string notes_of(bool (*pick)(int)) {
        std::vector<std::pair<uint32_t, std::string>> timed; // tick, message
        for (int n = 0; n < notes; ++n) {
            if (!pick(n)) continue;
            const int channel = n % 4, key = 40 + (n * 7) % 50, velocity = 50 + n % 40;
            const uint32_t on = uint32_t(n * 10), off = on + 1150; // ticks of ~1 ms (480 a beat at 120 BPM)
            timed.emplace_back(on, bytes({0x90 | channel, key, velocity}));
            timed.emplace_back(off, bytes({0x80 | channel, key, 0}));
        }
        std::stable_sort(timed.begin(), timed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string events;
        uint32_t now = 0;
        for (const auto& [tick, message] : timed) {
            events += number(tick - now) + message;
            now = tick;
        }
        return events;
    }

    std::vector<std::vector<float>> render(const std::string& name, const std::string& events,
                                           const std::vector<std::string>& options) {
        const std::string midi = tmp.file(name + ".mid", header(0, 1, 480) + track(events + end_of_track()));
        run_options environment;
        environment.environment["HOME"] = tmp.folder("home");
        std::vector<std::string> args = {"--plugin", OBERLUNE_PLUGIN_FILE, "--tail", "1"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {tmp / "samples", midi, tmp / (name + ".wav")});
        const outcome o = run(OBERLUNE_RENDER_PROGRAM, args, environment, tmp.folder("scratch"));
        EXPECT_EQ(o.status, 0) << o.errors;
        return testing_support::read_wave_channels(tmp / (name + ".wav"));
    }

    temp_folder tmp;
};

// Every note together sounds as the sum of the even and the odd notes rendered apart (within
// the rounding of a different mixing order), at the default block size and at a short odd one,
// and to the byte alike at other thread counts: no voice plays another's data or loses its own.
TEST_F(RenderManyVoices, EveryVoiceSoundsAsItDoesAloneAtAnyThreadCount) {
    const std::string every = notes_of([](int) { return true; });
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--threads", "4", "--block", "37"}}) {
        SCOPED_TRACE(options.empty() ? std::string("default options") : "--block " + options[3]);
        const auto all = render("all", every, options);
        const auto even = render("even", notes_of([](int n) { return n % 2 == 0; }), options);
        const auto odd = render("odd", notes_of([](int n) { return n % 2 == 1; }), options);
        ASSERT_EQ(all.size(), 2u);
        ASSERT_GT(peak(all[0]), 0.01) << "the notes sound";
        for (std::size_t c = 0; c < 2; ++c) {
            const std::size_t frames = std::min({all[c].size(), even[c].size(), odd[c].size()});
            ASSERT_GT(frames, std::size_t(1.5 * rate));
            double worst = 0.0;
            std::size_t at = 0;
            for (std::size_t f = 0; f < frames; ++f) {
                const double apart = double(even[c][f]) + double(odd[c][f]);
                if (const double d = std::fabs(double(all[c][f]) - apart); d > worst) {
                    worst = d;
                    at = f;
                }
            }
            EXPECT_LT(worst, 1e-4) << "channel " << c << " at frame " << at;
        }
        if (!options.empty()) continue;
        for (const char* threads : {"1", "4"}) {
            SCOPED_TRACE(std::string("--threads ") + threads);
            EXPECT_EQ(render("again", every, {"--threads", threads}), all);
        }
    }
}

} // namespace
