// A click into the path field of the drawn dialogs when the path is 4,000 bytes long: the caret
// placed at the character under the pointer, against one measurement of the whole path in the
// same run (what drawing the field costs at least). A click must stay well under 5 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "gui/draw_context.h"
#include "gui/fonts.h"
#include "gui/line_edit.h"

namespace {

using namespace platform::gui;

std::string long_path() {
    std::string path;
    while (path.size() < 4000) path += "/take \xc3\xa9t\xc3\xa9 " + std::to_string(path.size());
    return path.substr(0, 4000);
}

void measure_whole_path_reference(benchmark::State& state) {
    const std::string path = long_path();
    COffscreenContext measure(1, 1);
    measure.setFont(alias_font_family, line_edit::text_size);
    for (auto _ : state) benchmark::DoNotOptimize(measure.getStringWidth(path));
}
BENCHMARK(measure_whole_path_reference)->Unit(benchmark::kMicrosecond);

// The press lands at the field's far end, past most of the path.
void click_into_long_path(benchmark::State& state) {
    line_edit edit(long_path());
    const CRect field(0, 0, 1 << 20, 20);
    modal_event press;
    press.kind = modal_event::mouse_down;
    press.where = CPoint(15000, 10);
    for (auto _ : state) {
        edit.press(press, field, false);
        benchmark::DoNotOptimize(edit.caret());
    }
}
BENCHMARK(click_into_long_path)->Unit(benchmark::kMicrosecond);

} // namespace
