#pragma once
// The zone map alone in a headless frame on the driver's fake clock: the map at (100, 100) so
// that the mouse can leave it on every side, a standalone layer with zones made by the test, a
// zone clipboard and a listener that records the map's messages. Colours are chosen so that a
// fill over the black ground reads back as its colour times its alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/vst_control.h"
#include "editor/mapping/zone_editor.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/zone_clipboard.h"
#include "gui/bitmap.h"
#include "gui/frame.h"
#include "gui/window_port.h"
#include "gui_driver.h"
#include "voice/keygroup.h"
#include "voice/voice_test_sources.h"
#include "voice/zone.h"
#include "voice/zone_sample.h"

namespace zone_map_test {

using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using dsp::sampler::zone;
using platform::gui::CColor;
using platform::gui::CCoord;
using platform::gui::CPoint;
using platform::gui::CRect;
using VST::quendel::zone_editor;

// Every message and edit bracket the map sends.
class message_recorder : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    void controlBeginEdit(platform::gui::CDrawContext*, platform::gui::CControl*) override { log.push_back(-1); }
    void controlEndEdit(platform::gui::CDrawContext*, platform::gui::CControl*) override { log.push_back(-2); }
    int32_t message(int32_t id, void*) override {
        log.push_back(id);
        return 0;
    }
    int32_t count(int32_t id) const { return int32_t(std::count(log.begin(), log.end(), id)); }
    std::vector<int32_t> log;
};

inline audio::audio_sample_source* map_test_source() {
    static testing_support::paged_test_source source(256, 1, 64);
    return &source;
}

// Blended over opaque black: the colour's channels times its alpha.
inline CColor over_black(CColor c) {
    const auto scale = [&](uint8_t v) { return uint8_t(std::lround(v * c.alpha / 255.0)); };
    return CColor{scale(c.red), scale(c.green), scale(c.blue), 255};
}

inline bool near(CColor a, CColor b, int tolerance = 1) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

inline std::string text(CColor c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + "," +
           std::to_string(c.alpha);
}

class map_fixture {
public:
    static constexpr CRect frame_rect{0, 0, 800, 500};
    static constexpr CRect map_rect{100, 100, 661, 357};
    static constexpr CColor ground{0, 0, 0, 255};
    static constexpr CColor line_32{0, 0, 90, 255};
    static constexpr CColor line_16{0, 0, 50, 255};
    static constexpr CColor midi_frame{0, 150, 0, 255};
    static constexpr CColor midi_frame_selected{150, 150, 0, 255};

    explicit map_fixture(bool with_layer = true) {
        frame = new platform::gui::CFrame(frame_rect, std::make_unique<platform::gui::headless_port>(
                                                          frame_rect.width(), frame_rect.height()));
        driver.attach(frame);
        lines = new platform::gui::CBitmap(1, 1);
        pattern = new platform::gui::CBitmap(8, 8);
        std::vector<CColor> white(64, CColor{255, 255, 255, 255});
        pattern->loadFromPixels(8, 8, white.data());
        VST::quendel::zone_editor_setup s;
        s.background = ground;
        s.line_32 = line_32;
        s.line_16 = line_16;
        s.midi_frame = midi_frame;
        s.midi_frame_selected = midi_frame_selected;
        s.clipboard = &clipboard;
        s.vertical_lines = lines;
        s.keyswitch_pattern = pattern;
        map = new zone_editor(map_rect, &listener, -28, s);
        frame->addView(map);
        map->setParentFrame(frame);
        if (with_layer) map->set_layer(&layer);
    }
    ~map_fixture() {
        map->set_layer(nullptr);
        frame->forget();
        lines->forget();
        pattern->forget();
    }
    map_fixture(const map_fixture&) = delete;
    map_fixture& operator=(const map_fixture&) = delete;

    // An audio zone (or one without audio data) of no section.
    zone& add(int32_t key_low, int32_t key_high, int32_t velocity_low, int32_t velocity_high, bool selected = false,
              int32_t section = 0, bool audio = true) {
        dsp::sampler::zone_settings s;
        s.section_id = section;
        s.key_low = key_low;
        s.key_high = key_high;
        s.root_key = key_low;
        s.velocity_low = velocity_low;
        s.velocity_high = velocity_high;
        s.flags = selected ? zone::flag_selected : 0;
        s.name = "zone";
        s.name += std::to_string(layer.get_zone_count() + 1);
        layer.add_zone(zone(s, dsp::sampler::zone_sample(audio ? map_test_source() : nullptr, nullptr, "test sample")));
        return *layer.get_zones().back();
    }
    zone& add_midi(int32_t key_low, int32_t key_high, bool selected = false) {
        dsp::sampler::zone_settings s;
        s.key_low = key_low;
        s.key_high = key_high;
        s.flags = selected ? zone::flag_selected : 0;
        layer.add_zone(zone(s, midi::midi_region_ex(), nullptr));
        return *layer.get_zones().back();
    }
    int32_t add_section(bool shown) {
        dsp::sampler::keygroup_settings s;
        s.name = "section";
        const int32_t id = layer.add_keygroup(std::make_unique<keygroup>(s));
        layer.find_section(id)->set_flag(keygroup::flag_shown, shown);
        return id;
    }
    zone& zone_at(std::size_t index) { return *layer.get_zones()[index]; }
    std::vector<bool> selection() {
        std::vector<bool> out;
        for (const auto& z : layer.get_zones()) out.push_back(z->is_selected());
        return out;
    }

    // Points and pixels relative to the map's corner.
    CColor at(CCoord x, CCoord y) const { return driver.pixel(map_rect.left + x, map_rect.top + y); }
    void render() {
        driver.idle();
        driver.render();
    }
    void press(CCoord x, CCoord y, int32_t buttons = platform::gui::kLButton) {
        driver.mouse_down(map_rect.left + x, map_rect.top + y, buttons);
    }
    void move(CCoord x, CCoord y, int32_t buttons = platform::gui::kLButton) {
        driver.mouse_move(map_rect.left + x, map_rect.top + y, buttons);
    }
    void release(CCoord x, CCoord y, int32_t buttons = platform::gui::kLButton) {
        driver.mouse_up(map_rect.left + x, map_rect.top + y, buttons);
    }
    void click(CCoord x, CCoord y, int32_t buttons = platform::gui::kLButton) {
        press(x, y, buttons);
        release(x, y, buttons);
    }
    // The centre of a key column and of a velocity row at the map's scroll and zoom.
    CCoord key_x(int32_t key) const {
        return CCoord(key - map->get_key_scroll()) * map->get_key_width() + map->get_key_width() / 2;
    }
    CCoord velocity_y(int32_t velocity) const {
        return CCoord(127 - velocity - map->get_velocity_scroll()) * map->get_row_height() + map->get_row_height() / 2;
    }

    gui_test::gui_driver driver;
    layer_audio layer{"layer", 0};
    dsp::sampler::zone_clipboard clipboard;
    message_recorder listener;
    platform::gui::CFrame* frame = nullptr;
    platform::gui::CBitmap* lines = nullptr;
    platform::gui::CBitmap* pattern = nullptr;
    zone_editor* map = nullptr;
};

} // namespace zone_map_test
