// The pro panel's preset menu ("keep dry/wet", "paste" by the pasteboard file's type word) and
// the impulse displays' overlay, read from the drawn pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <fstream>

#include "base/platform/dialogs.h"
#include "controls/option_menu_control.h"
#include "editor/effects/pleatra_pro_presets_menu.h"
#include "engine/sampler_engine.h"
#include "pleatra_panels_support.h"

namespace {

using namespace pleatra_test;
using pleatra_base_m = dsp::sampler::pleatra_dsp_fx_module_base;
using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;

struct pleatra_engine {
    pleatra_engine() {
        settings.stereo_outputs = 1;
        settings.mono_outputs = 0;
        settings.cpu_cores_to_use = 1;
    }
    sampler_engine_settings settings;
    sampler_engine engine{settings, 44100.0f, {}};
};

VST::quendel::pleatra_pro_presets_menu_ex* pleatra_preset_menu(pro_rig& r) {
    auto* control = dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(r.rig.control(2));
    return control ? dynamic_cast<VST::quendel::pleatra_pro_presets_menu_ex*>(control->get_menu()) : nullptr;
}

platform::option_menu::node* pleatra_item(platform::option_menu::menu& m, const std::string& label) {
    for (auto* n = m.items().first(); n; n = m.items().next_of(n))
        if (n->get()->label == label) return n;
    return nullptr;
}

std::string pleatra_labels(platform::option_menu::menu& m) {
    std::string out;
    for (auto* n = m.items().first(); n; n = m.items().next_of(n))
        out += (n->get()->flags & platform::option_menu::separator ? std::string("--") : n->get()->label) + "|";
    return out;
}

void pleatra_paste_file(const std::string& path) {
    platform::ui::pasteboard_content content;
    content.has_files = !path.empty();
    if (!path.empty()) content.files = {path};
    platform::ui::get_back_end().set_pasteboard(content);
}

TEST(PleatraProPresetsMenu, KeepDryWetAndPasteByTheFilesType) {
    pleatra_content c;
    pleatra_engine e;
    pro_rig r(c, pro_module(c), false, dsp::sampler::audio_channel_info(1), &e.engine);
    VST::quendel::pleatra_pro_presets_menu_ex* menu = pleatra_preset_menu(r);
    ASSERT_NE(menu, nullptr);
    menu->prepare(nullptr, CPoint());
    EXPECT_EQ(pleatra_labels(*menu), "presets|--|copy|paste|--|keep dry/wet|--|save as...|");
    // "keep dry/wet" twice gives the bit back; the check mark follows at every pop-up.
    for (const bool expected : {true, false}) {
        menu->item_selected(nullptr, pleatra_item(*menu, "keep dry/wet"));
        EXPECT_EQ(r.module().has_option(pleatra_base_m::bit_keep_dry_wet), expected);
        menu->prepare(nullptr, CPoint());
        EXPECT_EQ((pleatra_item(*menu, "keep dry/wet")->get()->flags & platform::option_menu::checked) != 0, expected);
    }
    // "paste" only for a file of at least 16 bytes whose word at byte 12 is 49.
    auto chunk_head = [](uint32_t type) {
        std::string head = "dfxm" + std::string("\0\0\0\x40", 4) + std::string("\0\0\x03\xE8", 4);
        head += char(type >> 24 & 0xFF);
        head += char(type >> 16 & 0xFF);
        head += char(type >> 8 & 0xFF);
        head += char(type & 0xFF);
        return head + std::string(16, '\0');
    };
    const struct {
        const char* what;
        std::string path;
        bool enabled;
    } cases[] = {
        {"type 49", c.tree.file("paste/49.qwp", chunk_head(49)), true},
        {"type 36", c.tree.file("paste/36.qwp", chunk_head(36)), false},
        {"ten bytes", c.tree.file("paste/short.qwp", "dfxm\0\0\0\x40\0\0"), false},
        {"empty", c.tree.file("paste/empty.qwp", ""), false},
        {"a folder", c.tree.tmp / "paste", false},
        {"nothing", "", false},
        {"gone", c.tree.tmp / "paste/gone.qwp", false},
    };
    for (const auto& k : cases) {
        pleatra_paste_file(k.path);
        menu->prepare(nullptr, CPoint());
        EXPECT_EQ((pleatra_item(*menu, "paste")->get()->flags & platform::option_menu::disabled) == 0, k.enabled)
            << k.what;
    }
    pleatra_paste_file("");
}

TEST(PleatraProPresetsMenu, KeepDryWetKeepsTheLevelsOfAPreset) {
    pleatra_content c;
    for (const bool keep : {true, false}) {
        pro_rig r(c, pro_module(c));
        r.rig.turn(pleatra_panel::tag_dry, 0.5f);
        r.rig.turn(pleatra_panel::tag_wet, 0.75f);
        r.module().set_keep_dry_wet(keep ? 1 : 0);
        auto preset = pro_module(c);
        preset->set_dry_gain_normalized(0.25f);
        preset->set_wet_gain_normalized(0.25f);
        preset->set_size_normalized(0.4f);
        std::vector<uint8_t> bytes(preset->get_chunk_size());
        ASSERT_TRUE(preset->save_chunk(bytes.data(), uint32_t(bytes.size())));
        const std::vector<uint8_t> payload(bytes.begin() + 8, bytes.end());
        r.module().load_chunk(chunks::chunk(chunks::load_tag(bytes.data()), chunk_test::exact_buffer(payload)));
        r.rig.view->valueChanged(nullptr, r.rig.control(2));
        EXPECT_FLOAT_EQ(r.module().get_dry_db(), keep ? -60.0f : -90.0f) << keep;
        EXPECT_FLOAT_EQ(r.module().get_wet_db(), keep ? -30.0f : -90.0f) << keep;
        EXPECT_FLOAT_EQ(r.module().get_size(), 40.0f);
        EXPECT_EQ(r.rig.text_of(pleatra_panel::tag_dry), keep ? "-60.0 dB" : "-90.0 dB");
    }
}

// ---- the impulse display ----------------------------------------------------------------------

void pleatra_editor_colours(VST::quendel::pleatra_impulse_display& d) {
    d.curve_colour = CColor{240, 180, 60, 255};
    d.fill_color = d.line_color = CColor{86, 184, 112, 255};
    d.marker_color = CColor{216, 221, 227, 255};
    d.selection_color = CColor{58, 68, 80, 255};
}

struct pleatra_display_rig {
    // The fixture hands the views no colours of their own: the editor's are given here.
    explicit pleatra_display_rig(pleatra_content& c) : r(c, pro_module(c), true) { pleatra_editor_colours(display()); }

    VST::quendel::pleatra_impulse_display& display() { return *r.rig.view->get_wave_display(); }
    // The display's rectangle in the frame.
    CRect area() { return display().getViewSize(); }
    void draw() {
        r.rig.f.driver.render();
    }
    // Waits for the impulse's overview from the worker, then draws.
    bool settle() {
        testing_support::wait_until([&] { return !display().is_reading_overview(); },
                                    [&] {
                                        (void)display().isDirty();
                                        std::this_thread::yield();
                                    });
        draw();
        return !display().is_reading_overview();
    }
    CColor at(int32_t x, int32_t y) { return r.rig.f.driver.pixel(x, y); }
    bool is_curve(int32_t x, int32_t y) {
        const CColor p = at(x, y);
        const CColor want = display().curve_colour;
        return p.red == want.red && p.green == want.green && p.blue == want.blue;
    }
    // The rows of column x drawn in the curve colour.
    std::vector<int32_t> curve_rows(int32_t x) {
        std::vector<int32_t> rows;
        for (int32_t y = int32_t(area().top); y < int32_t(area().bottom); ++y)
            if (is_curve(x, y)) rows.push_back(y);
        return rows;
    }
    pro_rig r;
};

TEST(PleatraWaveDisplay, NoImpulseDrawsTheBackgroundOnly) {
    pleatra_content c;
    pleatra_display_rig d(c);
    d.draw();
    const CRect a = d.area();
    int curve = 0;
    for (int32_t x = int32_t(a.left); x < int32_t(a.right); x += 3)
        for (int32_t y = int32_t(a.top); y < int32_t(a.bottom); y += 3) curve += d.is_curve(x, y) ? 1 : 0;
    EXPECT_EQ(curve, 0);
    EXPECT_DOUBLE_EQ(d.display().get_frames_per_pixel(), 1.0);
    EXPECT_EQ(d.display().get_channel_count(), 0u);
    EXPECT_DOUBLE_EQ(d.display().get_length(), 0.0);
    EXPECT_DOUBLE_EQ(d.display().frame_to_column(100.0), 0.0);
}

TEST(PleatraWaveDisplay, TheFadeFollowsSizeTailAndCurve) {
    pleatra_content c;
    pleatra_display_rig d(c);
    choose_impulse(d.r, c, c.url_of(c.impulse({"fade.wav", 2, 48000, 16, 29400})));
    ASSERT_TRUE(d.settle());
    const CRect a = d.area();
    const auto left = int32_t(a.left), right = int32_t(a.right), top = int32_t(a.top), bottom = int32_t(a.bottom);
    auto shape = [&](float size, float tail, float curve) {
        d.r.rig.turn(pleatra_panel::tag_size, size);
        d.r.rig.turn(pleatra_panel::tag_tail, tail);
        d.r.rig.turn(pleatra_panel::tag_tail_curve, curve);
        d.draw();
    };
    // Size 100: the full-level line reaches the last frame's column, a drop there, the
    // markers together.
    shape(1.0f, 0.5f, 0.5f);
    const int32_t last = d.display().get_fade_start_column();
    EXPECT_EQ(last, d.display().get_fade_end_column());
    EXPECT_EQ(last, right - 1);
    EXPECT_TRUE(d.is_curve(left + 10, top));
    EXPECT_TRUE(d.is_curve(last, top + (bottom - top) / 2));
    // Tail 0: one vertical line at the size point.
    shape(0.5f, 0.0f, 0.5f);
    const int32_t half = d.display().get_fade_start_column();
    EXPECT_EQ(half, d.display().get_fade_end_column());
    EXPECT_NEAR(half, left + (right - 1 - left) / 2, 1);
    // The drop in the curve colour, every second pixel of it under the dotted marker.
    EXPECT_GE(d.curve_rows(half).size(), std::size_t((bottom - top) / 2 - 2));
    int marker_dots = 0;
    for (int32_t y = top; y < bottom; ++y) {
        const CColor p = d.at(half, y);
        if (p.red == 216 && p.green == 221 && p.blue == 227) ++marker_dots;
    }
    EXPECT_GE(marker_dots, (bottom - top) / 2 - 2);
    EXPECT_FALSE(d.is_curve(half + 20, top));
    // Size 0, tail 100: the fade over the whole width; a straight curve crosses the middle
    // in the middle.
    shape(0.0f, 1.0f, 0.5f);
    EXPECT_EQ(d.display().get_fade_start_column(), left);
    EXPECT_EQ(d.display().get_fade_end_column(), right - 1);
    const int32_t mid = left + (right - left) / 2;
    const std::vector<int32_t> straight = d.curve_rows(mid);
    ASSERT_FALSE(straight.empty());
    EXPECT_NEAR(straight.front(), top + (bottom - top) / 2, 3);
    // +100 falls steeply at once (low at the middle), -100 holds (high at the middle).
    shape(0.0f, 1.0f, 1.0f);
    const std::vector<int32_t> steep = d.curve_rows(mid);
    ASSERT_FALSE(steep.empty());
    EXPECT_GT(steep.front(), bottom - 6);
    shape(0.0f, 1.0f, 0.0f);
    const std::vector<int32_t> late = d.curve_rows(mid);
    ASSERT_FALSE(late.empty());
    EXPECT_LT(late.front(), top + 6);
    // The segment values themselves.
    EXPECT_DOUBLE_EQ(VST::quendel::pleatra_fade_value(0.0, 25, 100), 0.75);
    EXPECT_DOUBLE_EQ(VST::quendel::pleatra_fade_value(1.0, 50, 100), std::pow(0.5, 10.0));
    EXPECT_DOUBLE_EQ(VST::quendel::pleatra_fade_value(-1.0, 50, 100), 1.0 - std::pow(0.5, 10.0));
    EXPECT_DOUBLE_EQ(VST::quendel::pleatra_fade_value(0.3, 0, 0), 0.0);
}

TEST(PleatraWaveDisplay, LanesAreSeparatedOnlyForStereo) {
    pleatra_content c;
    for (const uint32_t channels : {1u, 2u}) {
        pleatra_display_rig d(c);
        choose_impulse(d.r, c, c.url_of(c.impulse({"lanes" + std::to_string(channels) + ".wav", channels, 48000, 16, 4800})));
        ASSERT_TRUE(d.settle());
        const CRect a = d.area();
        const VST::Controls::audio_draw_data_ref data = d.display().get_draw_data();
        ASSERT_TRUE(data);
        const int32_t mid_x = int32_t(a.left + a.right) / 2;
        int separators = 0;
        for (int32_t y = int32_t(a.top) + 2; y < int32_t(a.bottom) - 2; ++y) {
            const CColor p = d.at(mid_x, y);
            const CColor s = d.display().selection_color;
            if (p.red == s.red && p.green == s.green && p.blue == s.blue) ++separators;
        }
        if (channels == 1) {
            EXPECT_EQ(separators, 0);
        } else {
            const int32_t y = int32_t(a.top) + data->get_area().top + data->get_row_offset(1) - 1;
            const CColor p = d.at(int32_t(a.left) + 5, y);
            EXPECT_EQ(p.red, d.display().selection_color.red) << "separator row " << y;
        }
    }
}

TEST(PleatraWaveDisplay, ALongImpulsesOverviewComesFromTheWorkerAndIsKept) {
    pleatra_content c;
    pleatra_display_rig d(c);
    const std::string longer = c.url_of(c.impulse({"hall.wav", 2, 48000, 16, 48000 * 8}));
    const std::string shorter = c.url_of(c.impulse({"room.wav", 2, 48000, 16, 48000 * 6}));
    choose_impulse(d.r, c, longer);
    // Shown at once without its overview: far out, nothing is read on this thread.
    EXPECT_TRUE(d.display().is_reading_overview());
    EXPECT_TRUE(d.display().is_overview_pending());
    ASSERT_TRUE(d.settle());
    EXPECT_FALSE(d.display().is_overview_pending());
    int wave = 0;
    const CRect a = d.area();
    for (int32_t x = int32_t(a.left) + 2; x < int32_t(a.right) - 2; x += 7)
        for (int32_t y = int32_t(a.top); y < int32_t(a.bottom); ++y) {
            const CColor p = d.at(x, y);
            wave += p.red == 86 && p.green == 184 && p.blue == 112 ? 1 : 0;
        }
    EXPECT_GT(wave, 0) << "the overview draws once it came";
    // Another impulse and back: the first one's overview is kept, nothing is built again.
    choose_impulse(d.r, c, shorter);
    ASSERT_TRUE(d.settle());
    choose_impulse(d.r, c, longer);
    EXPECT_FALSE(d.display().is_reading_overview() && d.display().is_overview_pending())
        << "a kept overview goes in at once";
}

TEST(PleatraWaveDisplay, ShapeChangesRedrawAndEqualScrollsMarkNothing) {
    pleatra_content c;
    pleatra_display_rig d(c);
    choose_impulse(d.r, c, c.url_of(c.impulse({"redraw.wav", 2, 48000, 16, 4800})));
    ASSERT_TRUE(d.settle());
    EXPECT_FALSE(d.display().isDirty());
    for (auto change : {+[](pleatra_base_m& m) { m.edit_shape_normalized(pleatra_base_m::shape_value::size, 0.3f); },
                        +[](pleatra_base_m& m) { m.edit_shape_normalized(pleatra_base_m::shape_value::tail, 0.3f); },
                        +[](pleatra_base_m& m) { m.edit_shape_normalized(pleatra_base_m::shape_value::tail_curve, 0.3f); },
                        +[](pleatra_base_m& m) { m.edit_shape_normalized(pleatra_base_m::shape_value::pre_delay, 0.3f); }}) {
        change(d.r.module());
        EXPECT_TRUE(d.display().isDirty());
        d.r.rig.idle();
        EXPECT_FALSE(d.display().isDirty());
    }
    // An equal scroll position, or none that is a number, changes nothing; another one does.
    const VST::Controls::audio_draw_data_ref data = d.display().get_draw_data();
    ASSERT_TRUE(data);
    d.draw();
    d.display().set_position(data->get_scroll());
    EXPECT_FALSE(data->get_changed());
    d.display().set_position(std::nan(""));
    EXPECT_FALSE(data->get_changed());
    d.display().set_position(3.0);
    EXPECT_TRUE(data->get_changed());
    // An unchanged area recomputes the column count and marks nothing.
    d.draw();
    const tools::display_area area = data->get_area();
    data->set_area(area);
    EXPECT_FALSE(data->get_changed());
    EXPECT_EQ(data->get_width(), area.right - area.left);
    data->set_area({area.left, area.top, area.right - 10, area.bottom});
    EXPECT_TRUE(data->get_changed());
    EXPECT_EQ(data->get_width(), area.right - 10 - area.left);
}

} // namespace
