// A window-sized bitmap drawn into an offscreen plain, keyed and alpha-blended, against a
// memcpy of the same rows in the same run: the reference to report the draws against.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gui/bitmap.h"
#include "gui/draw_context.h"

namespace {

using namespace platform::gui;

constexpr CCoord width = 898;
constexpr CCoord height = 765;

CBitmap* make_picture() {
    std::vector<CColor> pixels;
    pixels.reserve(size_t(width * height));
    for (CCoord y = 0; y < height; ++y)
        for (CCoord x = 0; x < width; ++x)
            pixels.push_back(x % 16 == 0 ? CColor{255, 0, 255, 255}
                                         : CColor{uint8_t(x), uint8_t(y), uint8_t(x ^ y), uint8_t(128 + (x & 127))});
    auto* bitmap = new CBitmap(1, 1);
    bitmap->loadFromPixels(width, height, pixels.data());
    return bitmap;
}

void BM_RowCopy(benchmark::State& state) {
    std::vector<uint32_t> source(size_t(width * height), 0x80402010u);
    std::vector<uint32_t> dest(source.size());
    for (auto _ : state) {
        for (CCoord y = 0; y < height; ++y)
            std::memcpy(dest.data() + y * width, source.data() + y * width, size_t(width) * 4);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4);
}

enum class mode { plain, keyed, blended };

void draw_bench(benchmark::State& state, mode m) {
    CBitmap* bitmap = make_picture();
    bitmap->setTransparentColor({255, 0, 255, 255});
    COffscreenContext context(width, height, kBlackCColor);
    const CRect all(0, 0, width, height);
    bitmap->drawTransparent(&context, all);  // builds the masked copy outside the timing
    for (auto _ : state) {
        switch (m) {
        case mode::plain: bitmap->draw(&context, all); break;
        case mode::keyed: bitmap->drawTransparent(&context, all); break;
        case mode::blended: bitmap->drawAlphaBlend(&context, all, CPoint(), 160); break;
        }
        benchmark::DoNotOptimize(context.getPixel(width / 2, height / 2));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4);
    bitmap->forget();
}

void BM_DrawPlain(benchmark::State& state) { draw_bench(state, mode::plain); }
void BM_DrawKeyed(benchmark::State& state) { draw_bench(state, mode::keyed); }
void BM_DrawBlended(benchmark::State& state) { draw_bench(state, mode::blended); }

BENCHMARK(BM_RowCopy);
BENCHMARK(BM_DrawPlain);
BENCHMARK(BM_DrawKeyed);
BENCHMARK(BM_DrawBlended);

} // namespace
