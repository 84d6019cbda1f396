#pragma once
// The mixer page's strip row on a real engine: outputs of the test's choice, a selected layer
// (with its layer channel), buses and custom channels added by the test, the row alone in a
// headless frame on the driver's fake clock, the menu responder as the dialogs' back-end, a
// listener that records the numbered messages, and probe pictures (or the build's skin).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/fake_automation.h"
#include "editor/effects/effect_view_fixture.h"
#include "editor/menus/routing_menu_fixture.h"
#include "editor/mixer/channel_edit.h"
#include "editor/mixer/channel_edit_view.h"
#include "engine/mixer/mixer.h"
#include "engine/sampler_engine.h"
#include "menu_responder.h"
#include "ui/scripted_back_end.h"

namespace strip_test {

using dsp::mixer::channel;
using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;
using VST::quendel::channel_edit;
using VST::quendel::channel_edit_view;

inline constexpr CColor label_colour{200, 205, 210, 255};
inline constexpr CColor send_off_colour{120, 60, 60, 255};
inline constexpr CColor over_colour{250, 60, 40, 255};
// The label, the names of layer, custom, bus and output channels, the second send colour.
inline constexpr std::array<CColor, 6> name_colours{label_colour, CColor{232, 236, 240, 255}, CColor{240, 200, 120, 255},
                                                    CColor{120, 216, 200, 255}, CColor{240, 160, 170, 255}, over_colour};

inline std::map<uint32_t, std::pair<platform::gui::CCoord, platform::gui::CCoord>> strip_probes() {
    auto probes = effect_test::effect_probes();
    probes[2] = {600, 540};
    probes[31] = {893, 646};
    probes[32] = {298, 252};
    probes[33] = {1195, 816};
    probes[34] = {200, 600};
    return probes;
}

class strip_row_fixture {
public:
    static constexpr CRect row_rect{0, 0, 572, 418};

    explicit strip_row_fixture(sampler_engine_settings settings = routing_test::outputs(1, 2, false), bool skin = false,
                               CRect rect = row_rect)
        : bitmaps(skin ? std::make_unique<effect_test::pictures>()
                       : std::make_unique<effect_test::pictures>(strip_probes())),
          engine(settings, 44100.0f, {}) {
        layer = engine.new_layer();
        frame = new platform::gui::CFrame(rect, std::make_unique<platform::gui::headless_port>(rect.width(), rect.height()));
        driver.attach(frame);
        row = new channel_edit_view(rect, (*bitmaps)[31], CPoint(6, 221), 0, parameters(), bar(), &engine);
        frame->addView(row);
        row->setParentFrame(frame);
        // As the window layouts size it: the page of the range becomes the width - 6.
        row->setViewSize(rect);
        show();
    }
    ~strip_row_fixture() {
        row->set_mixer(nullptr);
        frame->forget();
    }
    strip_row_fixture(const strip_row_fixture&) = delete;
    strip_row_fixture& operator=(const strip_row_fixture&) = delete;

    VST::quendel::channel_strip_parameters parameters() {
        VST::quendel::channel_strip_parameters p;
        p.listener = &listener;
        p.ground = (*bitmaps)[33];
        p.buttons = (*bitmaps)[32];
        p.meters = (*bitmaps)[34];
        p.meter_segment = 3;
        p.engine = &engine;
        p.label_colour = label_colour;
        p.send_off_colour = send_off_colour;
        p.name_colours = name_colours;
        VST::quendel::fx_view_context c;
        c.listener = &listener;
        c.bitmaps.cache = &bitmaps->cache;
        c.bitmaps.numbers = VST::quendel::fx_view_bitmap_numbers;
        c.header_bitmap = (*bitmaps)[44];
        c.bitmap_b = (*bitmaps)[45];
        c.bitmap_c = (*bitmaps)[47];
        // The colours the editor's construction gives the strips' effect views.
        effect_test::read_build_palette();
        VST::quendel::set_effect_view_colours(c);
        c.automation = &automation;
        c.engine = &engine;
        p.effect_views = c;
        p.effect_scroll_bar.rect = CRect(334, 1, 343, 382);
        p.effect_scroll_bar.background = (*bitmaps)[12];
        p.effect_scroll_bar.handle = (*bitmaps)[2];
        return p;
    }
    VST::quendel::channel_scroll_bar_setup bar() {
        VST::quendel::channel_scroll_bar_setup b;
        b.rect = CRect(6, 409, 566, 418);
        b.background = (*bitmaps)[31];
        b.handle = (*bitmaps)[2];
        b.background_offset = CPoint(6, 630);
        return b;
    }

    dsp::mixer::mixer& mixer() { return engine.get_project().get_mixer(); }
    // The row built anew from the mixer, and one idle pass.
    void show() {
        row->set_mixer(&mixer());
        driver.idle();
    }
    int32_t add_bus(int32_t layout = 1) { return mixer().add_bus(dsp::sampler::audio_channel_info(layout)); }
    int32_t add_custom(int32_t layout = 1) {
        return mixer().add_custom_channel(dsp::sampler::audio_channel_info(layout));
    }
    // A custom channel of n audio channels.
    int32_t add_custom_with(int32_t n) {
        return mixer().add_custom_channel(dsp::sampler::audio_channel_info(n == 1 ? 0 : n == 2 ? 1 : 2, n));
    }
    channel* find(int32_t id) { return mixer().find_channel(id); }
    // The same for a caller holding the mixer's lock.
    channel* find_held(int32_t id) { return mixer().find_channel_held(id); }
    // The ids of the mixer's channels, in list order, and of the row's strips.
    std::vector<int32_t> channel_ids() {
        std::vector<int32_t> ids;
        mixer().for_each_channel([&](const channel& c) { ids.push_back(c.get_id()); });
        return ids;
    }
    std::vector<int32_t> strip_ids() {
        std::vector<int32_t> ids;
        for (VST::quendel::channel_strip& s : row->get_strips()) ids.push_back(s.get_channel_id());
        return ids;
    }
    channel_edit* strip(std::size_t i) {
        std::size_t n = 0;
        for (VST::quendel::channel_strip& s : row->get_strips())
            if (n++ == i) return dynamic_cast<channel_edit*>(&s);
        return nullptr;
    }
    channel_edit* strip_of(int32_t id) {
        for (VST::quendel::channel_strip& s : row->get_strips())
            if (s.get_channel_id() == id) return dynamic_cast<channel_edit*>(&s);
        return nullptr;
    }
    // The first channel of the kind.
    int32_t first_of(int32_t kind) {
        int32_t id = 0;
        mixer().for_each_channel([&](const channel& c) {
            if (!id && c.get_kind() == kind) id = c.get_id();
        });
        return id;
    }
    std::vector<int32_t> selected_ids() {
        std::vector<int32_t> ids;
        mixer().for_each_channel([&](const channel& c) {
            if (c.get_flags() & channel::flag_selected) ids.push_back(c.get_id());
        });
        return ids;
    }
    // A point in the free part of a strip (its group label's band, no child there).
    CPoint free_point(std::size_t i) {
        const CRect r = strip(i)->getViewSize();
        return CPoint(r.left + 30, r.top + 25);
    }
    void click(const CPoint& p, int32_t buttons = platform::gui::kLButton) {
        driver.advance_ms(500);
        driver.click(p.x, p.y, buttons);
    }
    // Clicks the centre of the strip's child with the tag.
    void click_control(std::size_t i, int32_t tag, int32_t buttons = platform::gui::kLButton) {
        const CRect r = strip(i)->control(tag)->getViewSize();
        click(CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2), buttons);
    }
    // Turns a control as a gesture leaves it: its value, then its report to the strip's listener.
    void turn(std::size_t i, int32_t tag, float value, int32_t buttons = 0) {
        channel_edit* s = strip(i);
        VST::Controls::CVSTControl* c = s->control(tag);
        c->setValue(value);
        s->get_listener().buttons = buttons;
        s->get_listener().valueChanged(nullptr, c);
        s->get_listener().buttons = 0;
    }
    std::vector<int32_t> message_ids() {
        std::vector<int32_t> ids;
        for (const auto& m : listener.messages) ids.push_back(m.id);
        return ids;
    }

    std::unique_ptr<effect_test::pictures> bitmaps;
    sampler_engine engine;
    dsp::sampler::layer_audio* layer = nullptr;
    automation_test::fake_automation automation;
    effect_test::recording_listener listener;
    gui_test::gui_driver driver;
    gui_test::menu_responder responder;
    platform::ui::scoped_back_end installed{responder};
    platform::gui::CFrame* frame = nullptr;
    channel_edit_view* row = nullptr;
};

} // namespace strip_test
