// The sample editor's waveform over a generated 10-minute stereo 44.1 kHz sample at the wave
// display's width of 569 pixels, against a plain min/max scan of the whole sample into 569
// columns in the same run. Targets: the overview build at most 1.5 times the scan; showing the
// whole sample from a kept overview at most 2 %; each halving zoom step around the middle at
// most 3 %; a page scroll at 1 frame per pixel at most 1 %; the GUI thread's part of showing a
// sample whose overview is not built at most 2 %.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/display/overview_cache.h"
#include "audio/tools/static_buffer_sample_source.h"
#include "editor/sample/wave_display.h"
#include "gui/draw_context.h"
#include "voice/auto_slice_detector.h"
#include "voice/zone_sample.h"

namespace {

constexpr int64_t frames = int64_t(44100) * 600;
constexpr int columns = 569;

struct long_sample {
    long_sample() : left(std::size_t(frames)), right(std::size_t(frames)) {
        for (int64_t f = 0; f < frames; ++f) {
            const float envelope = float((f % 22050) < 2000 ? 1.0 : 0.3);
            left[std::size_t(f)] = envelope * float(std::sin(double(f) * 0.031));
            right[std::size_t(f)] = envelope * float(std::sin(double(f) * 0.017));
        }
        float* channels[] = {left.data(), right.data()};
        source = std::make_unique<audio::static_buffer_sample_source>(channels, frames, 2, 0, 44100.0f);
        part = std::make_unique<dsp::sampler::zone_sample>(source.get(), nullptr, "file:/long.wav");
    }
    std::vector<float> left, right;
    std::unique_ptr<audio::static_buffer_sample_source> source;
    std::unique_ptr<dsp::sampler::zone_sample> part;
};

long_sample& shared() {
    static long_sample s;
    return s;
}

struct shown_display {
    shown_display() {
        display = new VST::quendel::wave_display(platform::gui::CRect(2, 84, 571, 211), nullptr,
                                                 VST::quendel::wave_display_look(), nullptr);
        display->show_sample(shared().part.get(), false, nullptr);
        while (display->is_reading_overview()) (void)display->isDirty();
        display->draw(&picture);
    }
    ~shown_display() { display->forget(); }
    VST::quendel::wave_display* display;
    platform::gui::COffscreenContext picture{600, 220};
};

// Out of line and starting a cache line of its own: its loop then sits where its own code puts
// it. Inlined, the loop moved with the code around it and ran 24 or 34 ms by where it fell.
[[gnu::noinline, gnu::aligned(64)]] void scan_into_columns(const long_sample& s, std::vector<float>& low,
                                                           std::vector<float>& high) {
    const int64_t per = frames / columns + 1;
    for (int c = 0; c < columns; ++c) {
        float lo = 0, hi = 0;
        const int64_t a = c * per, b = std::min<int64_t>(a + per, frames);
        for (const std::vector<float>* ch : {&s.left, &s.right})
            for (int64_t f = a; f < b; ++f) {
                lo = std::min(lo, (*ch)[std::size_t(f)]);
                hi = std::max(hi, (*ch)[std::size_t(f)]);
            }
        low[std::size_t(c)] = lo;
        high[std::size_t(c)] = hi;
    }
}

void PlainMinMaxScanInto569Columns(benchmark::State& state) {
    long_sample& s = shared();
    std::vector<float> low(columns), high(columns);
    for (auto _ : state) {
        scan_into_columns(s, low, high);
        benchmark::DoNotOptimize(low.data());
        benchmark::DoNotOptimize(high.data());
    }
}
BENCHMARK(PlainMinMaxScanInto569Columns)->Unit(benchmark::kMillisecond);

void OverviewBuild(benchmark::State& state) {
    long_sample& s = shared();
    for (auto _ : state) {
        tools::overview_sample_source overview(s.part->get_source(), memory::virtual_allocator<float>());
        benchmark::DoNotOptimize(overview.get_length());
    }
}
BENCHMARK(OverviewBuild)->Unit(benchmark::kMillisecond);

void ShowWholeSampleFromAKeptOverview(benchmark::State& state) {
    shown_display d;
    for (auto _ : state) {
        d.display->clear();
        d.display->show_sample(shared().part.get(), false, nullptr);
        d.display->set_zoom(d.display->get_frames_per_pixel());
        d.display->draw(&d.picture);
    }
}
BENCHMARK(ShowWholeSampleFromAKeptOverview)->Unit(benchmark::kMillisecond);

void ShowWithoutOverviewGuiPart(benchmark::State& state) {
    long_sample& s = shared();
    for (auto _ : state) {
        auto* display = new VST::quendel::wave_display(platform::gui::CRect(2, 84, 571, 211), nullptr,
                                                       VST::quendel::wave_display_look(), nullptr);
        platform::gui::COffscreenContext picture(600, 220);
        display->show_sample(s.part.get(), false, nullptr);
        display->set_zoom(display->get_frames_per_pixel());
        display->draw(&picture);
        state.PauseTiming();
        display->forget(); // cancels and joins the worker: not the GUI thread's showing
        state.ResumeTiming();
    }
}
BENCHMARK(ShowWithoutOverviewGuiPart)->Unit(benchmark::kMillisecond);

// The 16 halving zoom steps from 32768 down to 1 frame per pixel around the middle, each one
// drawn; reported per step.
void HalvingZoomStepAroundTheMiddle(benchmark::State& state) {
    shown_display d;
    const double middle = double(frames) / 2.0;
    for (auto _ : state) {
        for (int step = 0; step < 16; ++step) {
            const double zoom = std::ldexp(1.0, 15 - step);
            d.display->set_zoom(float(zoom));
            d.display->set_scroll_offset(std::max(0.0, middle / zoom - columns / 2.0));
            d.display->draw(&d.picture);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 16);
}
BENCHMARK(HalvingZoomStepAroundTheMiddle)->Unit(benchmark::kMillisecond);

void PageScrollAtOneFramePerPixel(benchmark::State& state) {
    shown_display d;
    d.display->set_zoom(1.0f);
    double at = double(frames) / 3.0;
    for (auto _ : state) {
        at += columns;
        d.display->set_scroll_offset(at);
        d.display->draw(&d.picture);
    }
}
BENCHMARK(PageScrollAtOneFramePerPixel)->Unit(benchmark::kMillisecond);

void AutomaticSlicingOfTheWholeSample(benchmark::State& state) {
    long_sample& s = shared();
    for (auto _ : state) {
        tools::marker_list list{int32_t(frames)};
        VST::quendel::auto_slice_detector detector(list, 128);
        detector.detect(&s.part->get_source(), 50.0f);
        benchmark::DoNotOptimize(list.size());
    }
}
BENCHMARK(AutomaticSlicingOfTheWholeSample)->Unit(benchmark::kMillisecond);

} // namespace
