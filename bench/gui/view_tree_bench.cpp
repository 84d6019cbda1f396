// One update pass with one dirty control in a tree of 500 views, against a full repaint of the
// same tree in the same run: the reference to report the pass against.
#include <benchmark/benchmark.h>

#include <memory>

#include "gui/control.h"
#include "gui/frame.h"
#include "gui/window_port.h"

namespace {

using namespace platform::gui;

constexpr CCoord width = 898;
constexpr CCoord height = 765;
constexpr int groups = 20;
constexpr int controls_per_group = 24;  // 20 containers + 480 controls = 500 views

// Draws like a small slider: a framed well and a bar for the value.
class bar_control : public CControl {
public:
    explicit bar_control(const CRect& size) : CControl(size) {}
    void draw(CDrawContext* context) override {
        context->setFillColor({30, 34, 40, 255});
        context->setFrameColor({90, 96, 110, 255});
        context->drawRect(size_, kDrawFilledAndStroked);
        CRect bar = size_;
        bar.inset(2, 2);
        bar.right = bar.left + CCoord(double(bar.width()) * value_);
        context->setFillColor({220, 140, 40, 255});
        context->fillRect(bar);
        setDirty(false);
    }
};

struct tree {
    CFrame* frame = new CFrame(CRect(0, 0, width, height), std::make_unique<headless_port>(width, height));
    bar_control* target = nullptr;

    tree() {
        const CCoord group_w = width / 5;
        const CCoord group_h = height / 4;
        for (int g = 0; g < groups; ++g) {
            const CCoord left = (g % 5) * group_w;
            const CCoord top = (g / 5) * group_h;
            auto* box = new CViewContainer(CRect(left, top, left + group_w - 2, top + group_h - 2), frame);
            box->setBackgroundColor({uint8_t(40 + g * 5), 50, 60, 255});
            frame->addView(box);
            for (int c = 0; c < controls_per_group; ++c) {
                const CCoord x = 4 + (c % 4) * 43;
                const CCoord y = 4 + (c / 4) * 30;
                auto* control = new bar_control(CRect(x, y, x + 40, y + 26));
                control->setValue(float(c) / controls_per_group);
                box->addView(control);
                if (g == 7 && c == 9) target = control;
            }
        }
        frame->idle();
    }
    ~tree() { frame->forget(); }
};

void BM_FullRepaint(benchmark::State& state) {
    tree t;
    CDrawContext* context = t.frame->getPort()->backing();
    for (auto _ : state) {
        t.frame->drawRect(context, t.frame->getViewSize());
        benchmark::ClobberMemory();
    }
}

void BM_UpdatePassOneDirtyControl(benchmark::State& state) {
    tree t;
    float value = 0.0f;
    for (auto _ : state) {
        value = value > 0.5f ? 0.1f : 0.9f;
        t.target->setValue(value);
        t.frame->idle();
        benchmark::ClobberMemory();
    }
}

void BM_UpdatePassNothingDirty(benchmark::State& state) {
    tree t;
    for (auto _ : state) {
        t.frame->idle();
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdatePassOneDirtyControl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdatePassNothingDirty)->Unit(benchmark::kMicrosecond);
