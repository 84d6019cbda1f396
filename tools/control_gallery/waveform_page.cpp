// Gallery page 7: waveform. Its pictures are bitmaps 700 to 799 of the gallery
// catalogue.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "control_gallery.h"
#include "controls/audio_display_draw.h"
#include "meters_page_label.h"
#include "waveform_page_sample.h"

namespace control_gallery {

namespace {

using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;
using look = label_look;

constexpr int32_t display_ground = 700;  // the panel under each display
constexpr CCoord panel_width = 420;
constexpr CCoord panel_height = 150;

constexpr int64_t sample_frames = 44100;

// A plucked tone: a fast attack, then an exponential decay.
float plucked(int64_t f, double hertz, double decay_seconds, double phase) {
    const double t = double(f) / 44100.0;
    const double attack = std::min(1.0, t / 0.004);
    return float(0.9 * attack * std::exp(-t / decay_seconds) * std::sin(2.0 * M_PI * hertz * t + phase));
}

// The samples the displays show; destroyed after the displays let go of them.
struct waveform_state : page_state {
    generated_sample mono{sample_frames, 1, [](int64_t f, uint32_t) { return plucked(f, 660.0, 0.25, 0.0); }};
    // The right side a fifth higher, decaying more slowly, so the two lanes tell apart.
    generated_sample stereo{sample_frames, 2, [](int64_t f, uint32_t c) {
                                return c == 0 ? plucked(f, 660.0, 0.25, 0.0) : 0.7f * plucked(f, 990.0, 0.5, 1.0);
                            }};
};

struct view {
    const char* name;
    bool stereo;
    float zoom;       // frames per pixel; 0: the whole sample fits the width
    double position;  // in pixel columns
    float amplitude;  // the range that fills a lane
    uint32_t channel_mask;
};

void add_display(CViewContainer& page, const pictures& skin, waveform_state& state, const view& v, CCoord left,
                 CCoord top) {
    add_label(page, left, top, panel_width, v.name);
    const CRect panel(left, top + 16, left + panel_width, top + 16 + panel_height);
    auto* ground = new platform::gui::CView(panel);
    ground->setBackground(skin[display_ground]);
    ground->setMouseEnabled(false);
    page.addView(ground);

    // Inside the panel's outline.
    const CRect inside(panel.left + 1, panel.top + 1, panel.right - 1, panel.bottom - 1);
    auto* display = new VST::Controls::audio_display_draw(inside, nullptr, nullptr, CPoint(), 0, nullptr,
                                                          CColor{47, 127, 184, 255}, CColor{200, 230, 255, 255},
                                                          CColor{240, 180, 60, 255}, CColor{90, 110, 140, 255},
                                                          CColor{250, 250, 250, 255});
    audio::audio_sample_source* source = v.stereo ? state.stereo.source() : state.mono.source();
    const float whole = float(double(sample_frames) / double(inside.width() - 1));
    display->set_audio_source(source, v.position, v.zoom > 0.0f ? v.zoom : whole, 0.0f, v.amplitude);
    if (v.channel_mask != 0) display->get_draw_data()->set_channel_mask(v.channel_mask);
    page.addView(display);
}

} // namespace

page waveform_page() {
    return {"waveform", "Waveform", page_width, page_height,
            [](CViewContainer& page, const pictures& skin) -> std::unique_ptr<page_state> {
                auto state = std::make_unique<waveform_state>();
                add_label(page, 12, 6, 854,
                          "audio_display_draw: one lane per channel; filled outlines from 16 frames per pixel, "
                          "a line through every frame below",
                          look::heading);
                // Zoomed in after the attack: 2 frames per pixel from frame 800 (column 400).
                const view views[] = {
                    {"mono, zoomed out: the whole second, about 106 frames per pixel", false, 0.0f, 0.0, 1.0f, 0},
                    {"mono, zoomed in: 2 frames per pixel from frame 800", false, 2.0f, 400.0, 1.0f, 0},
                    {"stereo, zoomed out", true, 0.0f, 0.0, 1.0f, 0},
                    {"stereo, zoomed in: 2 frames per pixel from frame 800", true, 2.0f, 400.0, 1.0f, 0},
                    {"stereo, zoomed out, the right channel hidden", true, 0.0f, 0.0, 1.0f, 0b01},
                    {"mono, the tail from half a second at 48 frames per pixel, amplitude x 8", false, 48.0f, 460.0, 0.125f, 0},
                };
                for (int i = 0; i < 6; ++i)
                    add_display(page, skin, *state, views[i], i % 2 == 0 ? 12 : 446, 30 + (i / 2) * 188);
                return state;
            }};
}

} // namespace control_gallery
