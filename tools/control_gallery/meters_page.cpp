// Gallery page 5: meters, peak lamp, layer meter and ruler. Its pictures are bitmaps 500 to 599 of the gallery
// catalogue.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "control_gallery.h"
#include "controls/difference_meter.h"
#include "controls/display_move_area.h"
#include "controls/layer_vu_meter.h"
#include "controls/multi_vu_meter.h"
#include "controls/peak_lamp.h"
#include "controls/slider.h"
#include "controls/vu_meter.h"
#include "gui/ticks.h"
#include "gallery_engine.h"
#include "meters_page_label.h"
#include "modulation/midi_message.h"
#include "waveform_page_sample.h"

namespace control_gallery {

namespace {

using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;
namespace meter_style = VST::Controls::meter_style;
using look = label_look;

// The page's pictures.
constexpr int32_t horizontal_meter = 500; // green, yellow, red; a bar uses its top 10 or all 20 rows
constexpr int32_t vertical_meter = 501;   // 12 wide, the mixer meter's off picture at the corner
constexpr int32_t layer_meter = 502;      // 24 wide, its off picture at the corner
constexpr int32_t peak_lamp = 503;
constexpr int32_t ruler_ground = 504;
constexpr int32_t difference_meter = 505;
constexpr int32_t multi_meter = 506;
constexpr int32_t horizontal_blue = 507;
constexpr int32_t vertical_blue = 508;

constexpr CPoint vertical_meter_origin{14, 0};
constexpr CPoint layer_meter_origin{26, 0};

// What the page's controls read: the layer meter's engine, whose selected layer has played a
// generated stereo sample so that its held peaks are those the engine published, and the time
// rulers' view mappings. The sample outlives the engine whose zone holds it.
struct meters_state : page_state {
    static constexpr int64_t frames = 44100;

    meters_state() {
        dsp::sampler::layer_audio& layer = engine.add_layer();
        dsp::sampler::zone_settings s;
        s.key_low = 0;
        s.key_high = 127;
        s.root_key = 60;
        layer.add_zone(dsp::sampler::zone(s, dsp::sampler::zone_sample(sample.source(), nullptr, "generated")));
        layer.receive_midi_message(midi::midi_message(uint8_t(0x90 | layer.get_midi_input_channel()), 60, 127, 0, 0),
                                   false);
        // The note plays for a few blocks; the peaks stay held while nothing renders after.
        for (int i = 0; i < 4; ++i) engine.block(layer);
    }

    // A square wave, loud on the left and quiet on the right, so that the two bands differ.
    generated_sample sample{frames, 2, [](int64_t f, uint32_t c) { return (f % 2 ? 1.0f : -1.0f) * (c == 0 ? 0.7f : 0.05f); }};
    gallery_engine engine;
    VST::quendel::time_view_info wide_view{0.0, 441.0};  // 100 pixels a second
    VST::quendel::time_view_info close_view{0.0, 44.1};  // 1000 pixels a second
};

void add_vu_meters(CViewContainer& page, const pictures& skin) {
    add_label(page, 12, 10, 270, "vu_meter", look::heading);
    struct bar {
        const char* name;
        float value;
        uint32_t style;
        int32_t picture;
    } bars[] = {
        {"low, 0.15", 0.15f, meter_style::horizontal, horizontal_meter},
        {"middle, 0.5", 0.5f, meter_style::horizontal, horizontal_meter},
        {"peak, 1.0", 1.0f, meter_style::horizontal, horizontal_meter},
        {"from the right, 0.5", 0.5f, meter_style::horizontal | meter_style::from_right, horizontal_blue},
    };
    for (int i = 0; i < 4; ++i) {
        const CCoord top = 30 + i * 16;
        add_label(page, 12, top, 100, bars[i].name);
        auto* m = new VST::Controls::vu_meter(CRect(120, top + 1, 270, top + 11), 1, skin[bars[i].picture], CPoint(),
                                              bars[i].picture == horizontal_meter ? 22 : 12, 1.0f, 0.0f, 3,
                                              bars[i].style, nullptr);
        m->setValue(bars[i].value);
        page.addView(m);
    }

    struct column {
        const char* name;
        float value;
        uint32_t style;
    } columns[] = {
        {"low, 0.15", 0.15f, 0},
        {"middle, 0.5", 0.5f, 0},
        {"peak, 1.0", 1.0f, 0},
        {"from top, 0.5", 0.5f, meter_style::from_top},
    };
    for (int i = 0; i < 4; ++i) {
        const CCoord left = 24 + i * 66;
        const bool top = columns[i].style & meter_style::from_top;
        auto* m = new VST::Controls::vu_meter(CRect(left, 100, left + 12, 220), 1,
                                              skin[top ? vertical_blue : vertical_meter],
                                              top ? CPoint() : vertical_meter_origin, 120, 1.0f, 0.0f, 3,
                                              columns[i].style, nullptr);
        m->setValue(columns[i].value);
        page.addView(m);
        add_label(page, left - 12, 224, 64, columns[i].name);
    }
}

void add_edit_and_mixer_meters(CViewContainer& page, const pictures& skin) {
    add_label(page, 300, 10, 270, "vu_meter_edit (the user drags the bar)", look::heading);
    // Pressed at 0.3 (150 pixels long: 45 in), the second then dragged on to 0.8, and released.
    for (int i = 0; i < 2; ++i) {
        const CCoord top = 30 + i * 16;
        add_label(page, 300, top, 100, i == 0 ? "clicked at 0.3" : "dragged on to 0.8");
        auto* m = new VST::Controls::vu_meter_edit(CRect(408, top + 1, 558, top + 11), 2, skin[horizontal_blue],
                                                   CPoint(), 12, 1.0f, 0.0f, 3, meter_style::horizontal, nullptr);
        page.addView(m);
        CPoint at(408 + 45, top + 5);
        m->onMouseDown(at, platform::gui::kLButton);
        if (i == 1) {
            at.x = 408 + 120;
            m->onMouseMoved(at, platform::gui::kLButton);
        }
        m->onMouseUp(at, platform::gui::kLButton);
    }

    add_label(page, 300, 80, 270, "VST::quendel::vu_meter (mixer)", look::heading);
    for (int i = 0; i < 2; ++i) {
        const CCoord left = 318 + i * 70;
        auto* m = new VST::quendel::vu_meter(CRect(left, 100, left + 12, 220), 3, skin[vertical_meter],
                                             vertical_meter_origin, 120, 1.0f, 0.0f, 3, 0, nullptr);
        // With a second bitmap, a meter switched off shows its off picture.
        m->set_bitmap(1, skin[vertical_meter]);
        m->setValue(0.7f);
        m->meter_on = i == 0;
        page.addView(m);
        add_label(page, left - 14, 224, 64, i == 0 ? "on, 0.7" : "off");
    }
}

void add_difference_meters(CViewContainer& page, const pictures& skin) {
    add_label(page, 590, 10, 276, "difference_meter (A lit, up to B in colour)", look::heading);
    struct pair {
        const char* name;
        float a, b;
    } pairs[] = {
        {"A 0.3, B 0.7: B above", 0.3f, 0.7f},
        {"A 0.7, B 0.3: B below", 0.7f, 0.3f},
        {"A = B = 0.5", 0.5f, 0.5f},
        {"A 0, B 1", 0.0f, 1.0f},
    };
    for (int i = 0; i < 4; ++i) {
        const CCoord top = 30 + i * 16;
        auto* m = new VST::Controls::difference_meter(CRect(590, top + 1, 740, top + 11), 4, skin[difference_meter],
                                                      CPoint(), 12, 1.0f, 0.0f, 3, meter_style::horizontal, nullptr);
        m->first_level = pairs[i].a;
        m->second_level = pairs[i].b;
        page.addView(m);
        add_label(page, 748, top, 120, pairs[i].name);
    }
}

// A lamp lit again every period by the toolkit's clock, so that the live gallery shows it
// lit, falling and dark in turn; on a stopped clock it stays as it was lit.
class pulsing_lamp : public VST::Controls::CVSTPeakMeter {
public:
    using CVSTPeakMeter::CVSTPeakMeter;
    static constexpr int32_t period_ms = 2000;
    void update(platform::gui::CDrawContext* context) override {
        const int32_t now = platform::gui::current_ticks();
        if (!pulsed_ || platform::gui::ticks_between(last_pulse_, now) >= period_ms) {
            pulsed_ = true;
            last_pulse_ = now;
            setValue(1.0f);
        }
        CVSTPeakMeter::update(context);
    }

private:
    bool pulsed_ = false;
    int32_t last_pulse_ = 0;
};

void add_peak_lamps(CViewContainer& page, const pictures& skin) {
    add_label(page, 590, 110, 276, "CVSTPeakMeter (peak lamp)", look::heading);
    struct lamp_look {
        const char* name;
        int32_t hold_ms, fall_ms;
        bool lit, pulsing;
    } lamps[] = {
        {"dark", 0, 200, false, false},
        {"lit, held 10 min", 600000, 200, true, false},
        {"lit every 2 s", 500, 1000, false, true},
    };
    for (int i = 0; i < 3; ++i) {
        const lamp_look& l = lamps[i];
        const CCoord left = 590 + i * 90;
        const CRect size(left, 132, left + 40, 146);
        VST::Controls::CVSTPeakMeter* lamp =
            l.pulsing ? new pulsing_lamp(size, 5, skin[peak_lamp], nullptr, 3, 14, 0, l.hold_ms, l.fall_ms, CPoint())
                      : new VST::Controls::CVSTPeakMeter(size, 5, skin[peak_lamp], nullptr, 3, 14, 0, l.hold_ms,
                                                         l.fall_ms, CPoint());
        if (l.lit || l.pulsing) lamp->setValue(1.0f);
        page.addView(lamp);
        add_label(page, left, 150, 88, l.name);
    }
}

void add_multi_meters(CViewContainer& page, const pictures& skin) {
    add_label(page, 12, 256, 280, "multi_vu_meter", look::heading);
    const int32_t counts[] = {2, 4, 8};
    for (int k = 0; k < 3; ++k) {
        const CCoord left = 12 + k * 90;
        auto* m = new VST::Controls::multi_vu_meter(CRect(left, 276, left + 64, 376), nullptr, 6, skin[multi_meter],
                                                    CPoint(), 0.0f, 0.0f, CPoint(66, 0), 100, 2, 0, 1);
        m->channel_count = counts[k];
        for (int32_t i = 0; i < counts[k]; ++i) m->set_channel_value(i, float(i + 1) / float(counts[k]));
        page.addView(m);
        add_label(page, left, 380, 88, std::to_string(counts[k]) + " channels");
    }

    add_label(page, 300, 256, 140, "multi_vu_meter_ex", look::heading);
    auto* held = new VST::Controls::multi_vu_meter_ex(CRect(300, 276, 364, 376), nullptr, 7, skin[multi_meter],
                                                      CPoint(), 0.0f, 0.0f, CPoint(66, 0), 100, 2, 0, 1);
    held->channel_count = 4;
    held->set_channel_value(0, 0.9f);
    held->set_channel_value(0, 0.2f); // lower than the held value: the bar keeps 0.9
    held->set_channel_value(1, 0.35f);
    held->set_channel_value(2, 0.6f);
    held->set_channel_value(3, 0.75f);
    page.addView(held);
    add_label(page, 300, 380, 140, "4 channels; the first holds");
    add_label(page, 300, 392, 140, "its peak 0.9 after 0.2");
}

void add_layer_meters(CViewContainer& page, const pictures& skin, meters_state& state) {
    add_label(page, 450, 256, 416, "layer_vu_meter (the selected layer's held peaks)", look::heading);
    struct meter {
        const char* name;
        CRect size;
        uint32_t style;
        bool with_engine;
        bool on;
    } meters[] = {
        {"stereo layer", CRect(450, 276, 474, 396), 0, true, true},
        {"stacked bands", CRect(530, 276, 680, 296), meter_style::horizontal, true, true},
        {"no layer", CRect(720, 276, 744, 396), 0, false, true},
        {"off", CRect(800, 276, 824, 396), 0, true, false},
    };
    for (const meter& m : meters) {
        const bool stacked = m.style & meter_style::horizontal;
        auto* v = new VST::quendel::layer_vu_meter(
            m.size, 8, nullptr, skin[stacked ? horizontal_meter : layer_meter], stacked ? CPoint() : layer_meter_origin,
            stacked ? 22 : 120, 1.0f, 0.0f, 3, m.style, m.with_engine ? &state.engine.engine : nullptr, m.on);
        v->set_bitmap(1, skin[stacked ? horizontal_meter : layer_meter]);
        // The idle pass reads the selected layer's channel count and peaks.
        v->update(nullptr);
        page.addView(v);
        add_label(page, m.size.left - (stacked ? 0 : 12), stacked ? m.size.bottom + 4 : 400, stacked ? 150 : 60, m.name);
    }
}

void add_rulers(CViewContainer& page, const pictures& skin, const meters_state& state) {
    add_label(page, 12, 438, 600, "display_move_area (the time ruler over a waveform)", look::heading);
    struct ruler {
        const char* name;
        const VST::quendel::time_view_info* view;
        int64_t position;
    } rulers[] = {
        {"100 pixels a second, from 0", &state.wide_view, 0},
        {"1000 pixels a second, from 2 s", &state.close_view, 2000},
    };
    for (int i = 0; i < 2; ++i) {
        const CCoord top = 460 + i * 48;
        auto* r = new VST::quendel::display_move_area(
            CRect(12, top, 612, top + 28), nullptr, 9, skin[ruler_ground], CPoint(), 44100.0f,
            VST::Controls::slider_style::horizontal, 0, 0, int64_t(1) << 40, 600, rulers[i].position, rulers[i].view,
            platform::gui::bundle_font_name, 9, CColor{224, 200, 120, 255}, 1);
        page.addView(r);
        add_label(page, 624, top + 8, 240, rulers[i].name);
    }
}

} // namespace

page meters_page() {
    return {"meters", "Meters, peak lamp, layer meter and ruler", page_width, page_height,
            [](CViewContainer& page, const pictures& skin) -> std::unique_ptr<page_state> {
                auto state = std::make_unique<meters_state>();
                add_vu_meters(page, skin);
                add_edit_and_mixer_meters(page, skin);
                add_difference_meters(page, skin);
                add_peak_lamps(page, skin);
                add_multi_meters(page, skin);
                add_layer_meters(page, skin, *state);
                add_rulers(page, skin, *state);
                return state;
            }};
}

} // namespace control_gallery
