// The convolution reverb panels (LE and pro) over the real modules: texts, pages, switches,
// the link, the tempo analysis, drops, the impulse menus and the sound that follows the panel.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include "base/platform/launch.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "controls/text_edit.h"
#include "gui/drag_container.h"
#include "pleatra_panels_support.h"

namespace {

using namespace pleatra_test;
using dsp::sampler::pleatra_dsp_fx_module_base;
using pleatra_base_m = pleatra_dsp_fx_module_base;
using platform::gui::CPoint;

std::vector<std::string>& pleatra_launched() {
    static std::vector<std::string> urls;
    return urls;
}
int pleatra_launcher(const std::vector<std::string>& argv) {
    if (argv.size() > 1) pleatra_launched().push_back(argv.back());
    return 0;
}

std::string pleatra_text_of(VST::Controls::CVSTControl* c) {
    auto* field = dynamic_cast<VST::Controls::text_edit*>(c);
    return field ? field->get_text() : "";
}

// ---- texts ------------------------------------------------------------------------------------

TEST(PleatraPanelTexts, LengthAndFormatTables) {
    struct length_case {
        double frames, rate, size, tail;
        const char* text;
    } lengths[] = {
        {88200, 44100, 100, 50, "2.000 sec"}, {88200, 44100, 50, 50, "1.500 sec"},
        {88200, 44100, 0, 0, "0.000 sec"},    {88200, 44100, 0, 100, "2.000 sec"},
        {48000, 48000, 25, 0, "0.250 sec"},   {1000, 0, 100, 50, "0.000 sec"},
    };
    for (const auto& c : lengths)
        EXPECT_EQ(VST::quendel::pleatra_length_text(c.frames, c.rate, c.size, c.tail), c.text) << c.size << " " << c.tail;
    struct format_case {
        uint32_t channels, bits, rate;
        int32_t type;
        const char* text;
    } formats[] = {
        {2, 16, 44100, 1, "2 ch. / 16 bit / 44.1 kHz / wav"}, {1, 24, 48000, 1, "1 ch. / 24 bit / 48 kHz / wav"},
        {2, 16, 44100, 2, "2 ch. / 16 bit / 44.1 kHz / aiff"}, {2, 16, 22050, 3, "2 ch. / 16 bit / 22.05 kHz / ogg"},
        {2, 16, 11025, 0, "2 ch. / 16 bit / 11.025 kHz"},     {1, 8, 1000, 1, "1 ch. / 8 bit / 1 kHz / wav"},
        {1, 8, 999, 1, "1 ch. / 8 bit / 999 Hz / wav"},       {1, 8, 800, 1, "1 ch. / 8 bit / 800 Hz / wav"},
        {4, 32, 96001, 1, "4 ch. / 32 bit / 96.001 kHz / wav"},
    };
    for (const auto& c : formats)
        EXPECT_EQ(VST::quendel::pleatra_format_text(c.channels, c.bits, c.rate, c.type), c.text) << c.rate;
    EXPECT_EQ(VST::quendel::pleatra_file_type("com.files.audio/a.WAV"), 1);
    EXPECT_EQ(VST::quendel::pleatra_file_type("com.files.audio/a.aif"), 2);
    EXPECT_EQ(VST::quendel::pleatra_file_type("com.files.audio/a.ogg"), 3);
    EXPECT_EQ(VST::quendel::pleatra_file_type("com.files.audio.x/a"), 0);
}

TEST(PleatraPanelTexts, FileLinesOfLoadedImpulses) {
    pleatra_content c;
    struct file_case {
        impulse_description table;
        const char* length;
        const char* format;
    } cases[] = {
        {{"stereo.wav", 2, 44100, 16, 88200}, "2.000 sec", "2 ch. / 16 bit / 44.1 kHz / wav"},
        {{"mono24.wav", 1, 48000, 24, 4800}, "0.100 sec", "1 ch. / 24 bit / 48 kHz / wav"},
        {{"stereo.aif", 2, 44100, 16, 4410, true}, "0.100 sec", "2 ch. / 16 bit / 44.1 kHz / aiff"},
    };
    for (const auto& fc : cases) {
        pro_rig r(c, pro_module(c));
        EXPECT_EQ(pleatra_text_of(r.rig.control(pleatra_panel::tag_length)), "") << "no impulse";
        choose_impulse(r, c, c.url_of(c.impulse(fc.table)));
        EXPECT_EQ(pleatra_text_of(r.rig.control(pleatra_panel::tag_length)), fc.length) << fc.table.name;
        EXPECT_EQ(pleatra_text_of(r.rig.control(pleatra_panel::tag_format)), fc.format) << fc.table.name;
    }
    // Size 50 and tail 50 use three quarters of the impulse.
    pro_rig r(c, pro_module(c));
    choose_impulse(r, c, c.url_of(c.impulse({"two.wav"})));
    r.rig.turn(pleatra_panel::tag_size, 0.5f);
    r.rig.turn(pleatra_panel::tag_tail, 0.5f);
    EXPECT_EQ(pleatra_text_of(r.rig.control(pleatra_panel::tag_length)), "1.500 sec");
    r.rig.turn(pleatra_panel::tag_size, 0.0f);
    r.rig.turn(pleatra_panel::tag_tail, 0.0f);
    EXPECT_EQ(pleatra_text_of(r.rig.control(pleatra_panel::tag_length)), "0.000 sec");
}

TEST(PleatraPanelTexts, DisplaysReadTheModulesValues) {
    pleatra_content c;
    pro_rig pro(c, pro_module(c));
    le_rig le(c, le_module(c));
    struct display_case {
        bool on_pro;
        int32_t tag;
        float value;
        const char* text;
    } cases[] = {
        {true, pleatra_panel::tag_pre_delay, 9000.0f / 9300.0f, "0.00 ms"},
        {true, pleatra_panel::tag_pre_delay, (9000.0f - 250.5f) / 9300.0f, "-250.5 ms"},
        {true, pleatra_panel::tag_pre_delay, 7000.0f / 9300.0f, "-2.000 s"},
        {false, pleatra_panel::tag_pre_delay, 0.5f, "0.00 ms"},
        {false, pleatra_panel::tag_pre_delay, 0.0f, "-300.0 ms"},
        {true, pleatra_pro_module_edit_view::tag_original_bpm, 0.5f / 999.0f, "undefined"},
        {true, pleatra_pro_module_edit_view::tag_original_bpm, 120.0f / 999.0f, "120.000"},
        {true, pleatra_pro_module_edit_view::tag_pitch, 0.5f, "0.00 st"},
        {true, pleatra_pro_module_edit_view::tag_pitch, 48.0f / 120.0f, "-12.00 st"},
        {true, pleatra_panel::tag_hi_cut, 1.0f, "20000 Hz"},
        // The bandwidth reads as the module keeps it.
        {true, 53, 0.2f, "1.0"},
        {false, 56, 1.0f, "5.0"},
    };
    for (const auto& k : cases) {
        if (k.on_pro) {
            pro.rig.turn(k.tag, k.value);
            EXPECT_EQ(pro.rig.text_of(k.tag), k.text) << "pro tag " << k.tag;
        } else {
            le.rig.turn(k.tag, k.value);
            EXPECT_EQ(le.rig.text_of(k.tag), k.text) << "le tag " << k.tag;
        }
    }
    EXPECT_FLOAT_EQ(pro.module().get_band(0).get_bandwidth(), 1.0f);
    EXPECT_FLOAT_EQ(pro.module().get_pre_delay_ms(), -2000.0f);
}

// ---- pages ------------------------------------------------------------------------------------

template <class Rig>
void expect_pages(Rig& r, pleatra_content& c) {
    const int32_t impulse_only[] = {pleatra_panel::tag_size, pleatra_panel::tag_length, 51};
    auto on_impulse_page = [&] {
        for (int32_t tag : impulse_only)
            if (!r.visible(tag)) return false;
        return r.rig.view->get_wave_display()->isVisible() && !r.visible(pleatra_panel::tag_info_first) &&
               !r.visible(pleatra_panel::tag_positioning);
    };
    // Without an impulse the info button stays off.
    r.rig.turn(pleatra_panel::tag_info, 1.0f);
    EXPECT_FALSE(r.module().has_option(pleatra_base_m::bit_view_page_2));
    EXPECT_EQ(r.rig.control(pleatra_panel::tag_info)->getValue(), 0.0f);
    EXPECT_TRUE(on_impulse_page());
    choose_impulse(r, c, c.url_of(c.impulse({"pages.wav", 2, 48000, 16, 4800})));
    r.rig.turn(pleatra_panel::tag_info, 1.0f);
    EXPECT_TRUE(r.visible(pleatra_panel::tag_info_first));
    EXPECT_TRUE(r.visible(pleatra_panel::tag_link));
    EXPECT_FALSE(r.visible(pleatra_panel::tag_output));
    // The room button from the info page: the position page.
    r.rig.turn(pleatra_panel::tag_page, 1.0f);
    EXPECT_FALSE(r.module().has_option(pleatra_base_m::bit_view_page_2));
    EXPECT_TRUE(r.visible(pleatra_panel::tag_positioning));
    EXPECT_TRUE(r.visible(pleatra_panel::tag_output));
    EXPECT_FALSE(r.visible(pleatra_panel::tag_pad));
    // Positioning shows the pad at once, and changes the room button's look on every page.
    r.rig.turn(pleatra_panel::tag_positioning, 1.0f);
    EXPECT_TRUE(r.visible(pleatra_panel::tag_pad));
    EXPECT_EQ(r.rig.control(pleatra_panel::tag_page)->bitmap_offsets[0], pleatra_panel::page_look_positioning);
    // The info button from the position page: the info page.
    r.rig.turn(pleatra_panel::tag_info, 1.0f);
    EXPECT_FALSE(r.module().has_option(pleatra_base_m::bit_view_page));
    EXPECT_TRUE(r.visible(pleatra_panel::tag_info_first));
    EXPECT_FALSE(r.visible(pleatra_panel::tag_pad));
    r.rig.turn(pleatra_panel::tag_info, 0.0f);
    EXPECT_TRUE(on_impulse_page());
    EXPECT_EQ(r.rig.control(pleatra_panel::tag_page)->bitmap_offsets[0], pleatra_panel::page_look_positioning);
    // Folding hides all but the title strip; unfolding restores the stored page.
    r.rig.turn(pleatra_panel::tag_page, 1.0f);
    r.rig.turn(VST::quendel::module_fx_edit_view::tag_fold, 0.0f);
    for (VST::Controls::CVSTControl* control : r.rig.view->get_controls()) {
        if (!control->isVisible()) continue;
        EXPECT_TRUE(control->getTag() <= 2 || control->getTag() == pleatra_panel::tag_channels)
            << "folded, tag " << control->getTag();
    }
    r.rig.turn(VST::quendel::module_fx_edit_view::tag_fold, 1.0f);
    EXPECT_TRUE(r.visible(pleatra_panel::tag_pad));
    // A new impulse: the impulse page and the neutral shape.
    r.rig.turn(pleatra_panel::tag_size, 0.3f);
    r.rig.turn(pleatra_panel::tag_hi_cut, 0.1f);
    r.rig.turn(pleatra_panel::tag_tail_curve, 0.9f);
    choose_impulse(r, c, c.url_of(c.impulse({"other.wav", 1, 48000, 16, 4800})));
    EXPECT_TRUE(on_impulse_page());
    EXPECT_FLOAT_EQ(r.module().get_pre_delay_ms(), 0.0f);
    EXPECT_FLOAT_EQ(r.module().get_size(), 100.0f);
    EXPECT_FLOAT_EQ(r.module().get_tail(), 50.0f);
    EXPECT_FLOAT_EQ(r.module().get_tail_curve(), 0.0f);
    EXPECT_FLOAT_EQ(r.module().get_hi_cut(), 20000.0f);
}

TEST(PleatraPanelPages, LePagesFollowTheModulesBits) {
    pleatra_content c;
    le_rig r(c, le_module(c));
    expect_pages(r, c);
}

TEST(PleatraPanelPages, ProPagesFollowTheModulesBits) {
    pleatra_content c;
    pro_rig r(c, pro_module(c));
    expect_pages(r, c);
    EXPECT_TRUE(r.visible(pleatra_pro_module_edit_view::tag_pitch));
}

TEST(PleatraPanelSwitches, EqPositionAndInfoChangeTheModuleWithoutAParameterMessage) {
    pleatra_content c;
    le_rig r(c, le_module(c));
    r.rig.forget_messages();
    struct switch_case {
        int32_t tag;
        std::function<bool(const pleatra_base_m&)> on;
    } cases[] = {
        {pleatra_panel::tag_eq, [](const pleatra_base_m& m) { return m.has_option(pleatra_base_m::bit_eq); }},
        {pleatra_panel::tag_band_1, [](const pleatra_base_m& m) { return m.get_band(0).is_on(); }},
        {pleatra_panel::tag_band_2, [](const pleatra_base_m& m) { return m.get_band(1).is_on(); }},
        {pleatra_panel::tag_low_shelf, [](const pleatra_base_m& m) { return m.get_band(2).is_on(); }},
        {pleatra_panel::tag_hi_shelf, [](const pleatra_base_m& m) { return m.get_band(3).is_on(); }},
        {pleatra_panel::tag_positioning, [](const pleatra_base_m& m) { return m.has_option(pleatra_base_m::bit_room); }},
    };
    for (const auto& k : cases) {
        r.rig.turn(k.tag, 1.0f);
        EXPECT_TRUE(k.on(r.module())) << k.tag;
        r.rig.turn(k.tag, 0.0f);
        EXPECT_FALSE(k.on(r.module())) << k.tag;
    }
    r.rig.turn(pleatra_panel::tag_pad_x, 0.75f);
    r.rig.turn(pleatra_panel::tag_pad_y, 0.2f);
    EXPECT_FLOAT_EQ(r.module().get_position(), 50.0f);
    EXPECT_FLOAT_EQ(r.module().get_distance(), 20.0f);
    auto* line = r.rig.control_as<VST::Controls::text_edit>(pleatra_panel::tag_info_first + 2);
    line->set_text("hall of the old mill");
    r.rig.view->valueChanged(nullptr, line);
    EXPECT_EQ(r.module().copy_string(2), "hall of the old mill");
    EXPECT_TRUE(r.rig.sent().empty());
    // A value display still reports its parameter.
    r.rig.turn(52, 0.75f);
    ASSERT_EQ(r.rig.sent().size(), 1u);
    EXPECT_EQ(r.rig.sent()[0].item.parameter, 8);
    EXPECT_FLOAT_EQ(r.rig.sent()[0].item.value, 0.75f);
}

TEST(PleatraPanelSwitches, TheLinkOpensOnlyWebAddressesOnThePress) {
    pleatra_content c;
    le_rig r(c, le_module(c));
    const platform::launcher before = platform::set_launcher(&pleatra_launcher);
    struct link_case {
        const char* text;
        const char* opened;  // "" nothing
    } cases[] = {
        {"www.example.org", "http://www.example.org"},
        {"https://x.org", "https://x.org"},
        {"http://x.org/a?b=1", "http://x.org/a?b=1"},
        {"example.org:8080/page", "http://example.org:8080/page"},
        {"mailto:someone", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"www.exa mple.org", ""},
        {"-rf", ""},
        {"", ""},
    };
    for (const auto& k : cases) {
        pleatra_launched().clear();
        r.module().set_string(4, k.text);
        r.rig.turn(pleatra_panel::tag_link, 0.0f);
        EXPECT_TRUE(pleatra_launched().empty()) << "release, " << k.text;
        r.rig.turn(pleatra_panel::tag_link, 1.0f);
        if (*k.opened) {
            ASSERT_EQ(pleatra_launched().size(), 1u) << k.text;
            EXPECT_EQ(pleatra_launched()[0], k.opened);
        } else {
            EXPECT_TRUE(pleatra_launched().empty()) << k.text;
        }
    }
    platform::set_launcher(before);
}

TEST(PleatraProPanel, TheTempoAnalysisAsksFirst) {
    pleatra_content c;
    pro_rig r(c, pro_module(c));
    r.rig.turn(pleatra_pro_module_edit_view::tag_original_bpm, 100.0f / 999.0f);
    r.rig.forget_messages();
    r.rig.responder.queue_alert_answer(1);  // Cancel
    r.rig.turn(pleatra_pro_module_edit_view::tag_analyse, 1.0f);
    EXPECT_TRUE(r.rig.sent().empty());
    EXPECT_FLOAT_EQ(r.module().get_original_bpm(), 100.0f);
    const auto asked = r.rig.responder.alerts_asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].message, "are you sure to analyse the bpm of this audio file?");
    EXPECT_EQ(asked[0].title, "Request!");
    // OK without an impulse: nothing measured, the value is still reported.
    r.rig.responder.queue_alert_answer(0);
    r.rig.turn(pleatra_pro_module_edit_view::tag_analyse, 1.0f);
    ASSERT_EQ(r.rig.sent().size(), 1u);
    EXPECT_EQ(r.rig.sent()[0].item.parameter, 20);
    EXPECT_NEAR(r.rig.sent()[0].item.value, 100.0f / 999.0f, 1e-6);
    // A release asks nothing.
    r.rig.turn(pleatra_pro_module_edit_view::tag_analyse, 0.0f);
    EXPECT_EQ(r.rig.responder.alerts_asked().size(), 2u);
}

// The pro panel's switches clicked: each sets its option bit while on and clears it when
// clicked off; the two that reshape the impulse prepare it anew off the GUI thread (the state
// prepared before still plays when the click returns), the room button only shows its page.
TEST(PleatraProPanel, ClickedSwitchesSetTheirBitsAndReshapeOffTheGuiThread) {
    pleatra_content c;
    const std::string file = c.impulse({"switches.wav", 4, 48000, 16, 4800});
    auto module = pleatra_pro_dsp_fx_module::create_insert(&c.pools, nullptr);
    module->set_flag(dsp::sampler::fx_open, true);
    module->set_bypass_value(0.0f);
    pro_rig r(c, std::move(module));
    choose_impulse(r, c, c.url_of(file));
    ASSERT_TRUE(wait_prepared(r));
    using V = pleatra_pro_module_edit_view;
    const struct {
        int32_t tag;
        uint32_t bit;
        bool reshapes;
    } switches[] = {
        {V::tag_cross_channel, pleatra_base_m::bit_matrix, true},
        {V::tag_pitch_time, pleatra_base_m::bit_synthesis, true},
        {pleatra_panel::tag_page, pleatra_base_m::bit_view_page, false},
    };
    for (const auto& k : switches) {
        for (const bool on : {true, false}) {
            SCOPED_TRACE(testing::Message() << k.tag << (on ? " on" : " off"));
            const auto* before = r.module().get_state_slot().playing();
            ASSERT_EQ(r.module().has_option(k.bit), !on);
            r.rig.click(k.tag);
            EXPECT_EQ(r.module().has_option(k.bit), on);
            EXPECT_EQ(r.rig.control(k.tag)->getValue(), on ? 1.0f : 0.0f);
            EXPECT_EQ(r.module().get_state_slot().playing(), before);
            EXPECT_EQ(r.module().is_shape_changed(), k.reshapes);
            // The 2 x 2 matrix of the four-channel impulse plays once its preparation is in.
            if (k.tag == V::tag_cross_channel) {
                EXPECT_TRUE(testing_support::wait_until([&] {
                    r.rig.process({std::vector<float>(64, 0.0f), std::vector<float>(64, 0.0f)});
                    const auto* playing = r.module().get_state_slot().playing();
                    return playing && playing->get_values().matrix == on;
                }));
            }
            ASSERT_TRUE(wait_prepared(r));
            r.rig.idle();
        }
    }
    // The room button's page: the positioning switch shows while it is on.
    r.rig.click(pleatra_panel::tag_page);
    EXPECT_TRUE(r.visible(pleatra_panel::tag_positioning));
}

TEST(PleatraProPanel, MessagesRefreshAndReachTheListener) {
    pleatra_content c;
    pro_rig r(c, pro_module(c));
    r.module().set_option(pleatra_base_m::bit_view_page, true);
    r.rig.forget_messages();
    r.rig.view->message(VST::quendel::message_preset_loaded, nullptr);
    EXPECT_TRUE(r.visible(pleatra_panel::tag_positioning));
    ASSERT_EQ(r.rig.f.listener.of(VST::quendel::message_preset_loaded).size(), 1u);
    r.rig.view->message(0x10012, nullptr);
    EXPECT_EQ(r.rig.f.listener.of(0x10012).size(), 1u);
}

// ---- drops ------------------------------------------------------------------------------------

TEST(PleatraPanelDrops, OnlyTheFirstFileInsideAVirtualFolderLoads) {
    pleatra_content c;
    const std::string first = c.impulse({"first.wav", 2, 48000, 16, 4800});
    const std::string second = c.impulse({"second.wav", 1, 48000, 16, 4800});
    const std::string outside = c.outside({"outside.wav", 1, 48000, 16, 4800});
    const std::string gone = c.tree.tmp / "home/audio files/gone.wav";
    struct item {
        int32_t type;
        std::string text;
    };
    struct drop_case {
        const char* what;
        std::vector<item> items;
        bool accepted;
        std::string loaded;  // the file whose URL the module then holds; "" none
        int alerts;
    } cases[] = {
        {"two files", {{0, first}, {0, second}}, true, first, 0},
        {"a text, then a file", {{1, "hello"}, {0, second}}, true, second, 0},
        {"a file that no longer exists", {{0, gone}, {0, first}}, true, "", 0},
        {"only texts", {{1, "a"}, {1, first}}, false, "", 0},
        {"nothing", {}, false, "", 0},
        // Every absolute path lies in "com.files.root": a file outside the pleatra_content folders loads.
        {"outside the pleatra_content folders", {{0, outside}}, true, outside, 0},
        {"a folder", {{0, c.tree.tmp / "home"}}, true, "", 0},
    };
    for (const auto& k : cases) {
        le_rig r(c, le_module(c));
        platform::gui::CDragContainer drag;
        for (const item& i : k.items) drag.addItem(i.type, i.text);
        EXPECT_EQ(r.rig.view->onDrop(nullptr, &drag, CPoint()), k.accepted) << k.what;
        EXPECT_EQ(r.module().copy_impulse_url(), k.loaded.empty() ? "" : c.url_of(k.loaded)) << k.what;
        const auto alerts = r.rig.responder.alerts_asked();
        ASSERT_EQ(int(alerts.size()), k.alerts) << k.what;
        if (k.alerts) {
            EXPECT_EQ(alerts[0].message, "Cannot load file(s)!");
            EXPECT_EQ(alerts[0].title, "Holvo Oberlune");
        }
    }
}

TEST(PleatraPanelDrops, TheLoadedFileDroppedAgainKeepsTheSettingsAndGoesFirst) {
    pleatra_content c;
    const std::string file = c.impulse({"room.wav", 2, 48000, 16, 4800});
    const std::string other = c.impulse({"other.wav", 2, 48000, 16, 4800});
    pro_rig r(c, pro_module(c));
    EXPECT_TRUE(r.rig.f.driver.drop({file}, 100, 120));
    EXPECT_EQ(r.module().copy_impulse_url(), c.url_of(file));
    c.settings.add_recent_audio_file(files::filepath(other));
    r.rig.turn(pleatra_panel::tag_size, 0.4f);
    EXPECT_TRUE(r.rig.f.driver.drop({file}, 100, 120));
    EXPECT_FLOAT_EQ(r.module().get_size(), 40.0f);
    EXPECT_EQ(c.settings.recent_audio_files.get().front(), file);
}

// ---- impulse files that do not read ---------------------------------------------------------

// A float WAV of one channel: zeros with the click's value at frame 10.
std::string float_click_wav(float click, uint64_t frames = 4800, uint32_t rate = 48000) {
    using namespace testing_support;
    std::string data(frames * 4, '\0');
    uint32_t bits;
    std::memcpy(&bits, &click, 4);
    for (int b = 0; b < 4; ++b) data[10 * 4 + std::size_t(b)] = char(bits >> (8 * b) & 0xFF);
    return riff(chunk("fmt ", fmt_payload(3, 1, rate, 32)) + chunk("data", data));
}

// The files and what their reader says: each way of choosing one (a drop on the panel, the
// import's dialog, the recent files of the impulse menu) on each edition ends in exactly one
// alert, titled "Holvo Oberlune", naming the file with the reader's words. The impulse loaded
// before stays, no search for a missing sample starts, and only regular files are listed.
template <class Rig, class Make>
void check_unreadable_impulses(Make make) {
    using namespace testing_support;
    const std::string pcm = std::string(400, '\0');
    const std::string fmt16 = chunk("fmt ", fmt_payload(1, 2, 44100, 16));
    struct file_case {
        const char* name;
        std::string bytes;  // written as a regular file, unless pipe or loop
        const char* words;  // of the reader (or of the file's opening)
        bool pipe = false;
        bool loop = false;
    };
    const std::string bad_aiff_comm = std::string("\0\1", 2) + std::string("\0\0\0\x64", 4) + std::string("\0\x10", 2) +
                                      std::string("\x7F\xFF", 2) + std::string(8, '\0');
    const file_case files[] = {
        {"no format.wav", riff(chunk("data", pcm)), "wave::read_header() no format chunk found!"},
        {"no channels.wav", riff(chunk("fmt ", fmt_payload(1, 0, 44100, 16, 2)) + chunk("data", pcm)),
         "the format chunk gives no channels!"},
        {"no rate.wav", riff(chunk("fmt ", fmt_payload(1, 1, 0, 16)) + chunk("data", pcm)), "a sample rate of 0!"},
        {"zero bits.wav", riff(chunk("fmt ", fmt_payload(1, 1, 44100, 0, 2)) + chunk("data", pcm)),
         "WAV supports only 8/16/20/24/32 bit!"},
        {"64 bits.wav", riff(chunk("fmt ", fmt_payload(3, 1, 44100, 64)) + chunk("data", pcm)),
         "WAV supports only 8/16/20/24/32 bit!"},
        {"huge rate.wav", riff(chunk("fmt ", fmt_payload(1, 1, 4000000000u, 16)) + chunk("data", pcm)),
         "a sample rate of 4000000000 Hz"},
        {"no block align.wav",
         riff(chunk("fmt ", le16(1) + le16(2) + le32(44100) + le32(0) + le16(0) + le16(16)) + chunk("data", pcm)),
         "a block align of 0!"},
        {"bad rate.aif",
         "FORM" + std::string("\0\0\0\x2E", 4) + "AIFF" + "COMM" + std::string("\0\0\0\x12", 4) + bad_aiff_comm + "SSND" +
             std::string("\0\0\0\x08", 4) + std::string(8, '\0'),
         "the sample rate is out of range!"},
        {"not vorbis.ogg", "OggS" + std::string(200, '\x5A'), "ogg file not a vorbis file"},
        {"empty.wav", "", "File is Corrupt or File Format unknown."},
        {"pipe.wav", "", "it is a named pipe, not a regular file", true},
        {"loop.wav", "", "Too many levels of symbolic links", false, true},
    };
    enum way { drop, import, recent };
    for (const file_case& fc : files) {
        for (const way w : {drop, import, recent}) {
            SCOPED_TRACE(std::string(fc.name) + (w == drop ? ", dropped" : w == import ? ", imported" : ", recent"));
            pleatra_content c;
            const std::string good = c.impulse({"good.wav", 2, 48000, 16, 4800});
            const std::string path = c.tree.tmp / ("home/audio files/" + std::string(fc.name));
            if (fc.pipe) {
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            } else if (fc.loop) {
                std::filesystem::create_symlink(path + ".other", path);
                std::filesystem::create_symlink(path, path + ".other");
            } else {
                c.tree.file("home/audio files/" + std::string(fc.name), fc.bytes);
            }
            Rig r(c, make(c));
            choose_impulse(r, c, c.url_of(good));
            ASSERT_TRUE(r.module().has_impulse());
            const std::string kept = r.module().copy_impulse_url();
            const bool listed_kind = !fc.pipe && !fc.loop;
            switch (w) {
            case drop: EXPECT_TRUE(r.rig.f.driver.drop({path}, 100, 120)); break;
            case import: {
                platform::ui::file_dialog_answer answer;
                answer.confirmed = true;
                answer.paths = {path};
                r.rig.responder.queue_file_dialog_answer(answer);
                r.rig.choose(pleatra_panel::tag_impulse_menu, "Import Audio File");
                break;
            }
            case recent:
                c.settings.add_recent_audio_file(files::filepath(path));
                if (!listed_kind) {
                    // Only regular files are offered: the pipe and the loop are left out.
                    VST::quendel::ir_model_menu& menu = *r.rig.view->get_impulse_menu();
                    menu.prepare(nullptr, CPoint());
                    std::string all;
                    for (auto* n = menu.items().first(); n; n = menu.items().next_of(n))
                        for (auto* k = n->children().first(); k; k = n->children().next_of(k)) all += k->get()->label;
                    EXPECT_EQ(all.find(fc.name), std::string::npos);
                    EXPECT_TRUE(r.rig.responder.alerts_asked().empty());
                    continue;
                }
                r.rig.choose(pleatra_panel::tag_impulse_menu, std::string("Recent Audio File(s) / ") + fc.name);
                break;
            }
            r.rig.idle();
            const auto alerts = r.rig.responder.alerts_asked();
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].title, "Holvo Oberlune");
            EXPECT_NE(alerts[0].message.find(fc.name), std::string::npos) << alerts[0].message;
            EXPECT_NE(alerts[0].message.find(fc.words), std::string::npos) << alerts[0].message;
            EXPECT_TRUE(r.rig.responder.forms_asked().empty()) << "no missing-sample question";
            EXPECT_TRUE(r.rig.responder.lists_asked().empty()) << "no missing-sample search";
            EXPECT_EQ(r.module().copy_impulse_url(), kept);
            EXPECT_TRUE(r.module().has_impulse());
            const std::vector<std::string> recent_files = c.settings.recent_audio_files.get();
            if (!listed_kind) {
                EXPECT_EQ(std::find(recent_files.begin(), recent_files.end(), path), recent_files.end());
            }
        }
    }
}

TEST(PleatraImpulseFiles, AFileThatDoesNotReadEndsInOneAlertNamingIt) {
    check_unreadable_impulses<le_rig>([](pleatra_content& c) { return le_module(c); });
}

TEST(PleatraImpulseFiles, AFileThatDoesNotReadEndsInOneAlertNamingItOnThePro) {
    check_unreadable_impulses<pro_rig>([](pleatra_content& c) { return pro_module(c); });
}

// Float impulses above full scale: a click of 100 and of 1e30 play no louder than a click at
// full scale, through the panel's drop and at the panel's faders.
TEST(PleatraImpulseFiles, NoImpulseFilePlaysLouderThanAFullScaleOne) {
    const float clicks[] = {1.0f, 100.0f, 1e30f};
    std::vector<double> peaks;
    for (const float click : clicks) {
        SCOPED_TRACE(click);
        pleatra_content c;
        const std::string file = c.tree.file("home/audio files/click.wav", float_click_wav(click));
        le_rig r(c, le_module(c));
        ASSERT_TRUE(r.rig.f.driver.drop({file}, 100, 120));
        ASSERT_TRUE(r.rig.responder.alerts_asked().empty());
        ASSERT_TRUE(wait_prepared(r));
        r.rig.turn(pleatra_panel::tag_wet_fader, 1.0f);
        r.rig.turn(pleatra_panel::tag_dry_fader, 0.0f);
        r.rig.process({std::vector<float>(9600, 0.0f), std::vector<float>(9600, 0.0f)});
        std::vector<float> pulse(9600, 0.0f);
        pulse[100] = 0.5f;
        const auto out = r.rig.process({pulse, pulse});
        double peak = 0.0;
        for (const auto& channel : out)
            for (float v : channel) {
                ASSERT_TRUE(std::isfinite(v));
                peak = std::max(peak, double(std::fabs(v)));
            }
        peaks.push_back(peak);
    }
    ASSERT_GT(peaks[0], 0.0);
    EXPECT_NEAR(peaks[1], peaks[0], peaks[0] * 1e-3);
    EXPECT_NEAR(peaks[2], peaks[0], peaks[0] * 1e-3);
    EXPECT_LT(peaks[0], 0.5) << "the input click's own level";
}

// A file that changed on disk: the module's data read again takes the file as it is now (or
// nothing, when it no longer reads, and then nothing prepared from it plays on); the same file
// dropped again is read anew when its size or time changed, keeping the panel's settings. The
// panel's lines always say what the module holds.
template <class Rig, class Make>
void check_changed_impulse_file(Make make) {
    pleatra_content c;
    impulse_description stereo{"room.wav", 2, 48000, 16, 96000};
    const std::string path = c.impulse(stereo);
    Rig r(c, make(c));
    ASSERT_TRUE(r.rig.f.driver.drop({path}, 100, 120));
    r.rig.idle(2);
    EXPECT_EQ(pleatra_text_of(r.rig.control(pleatra_panel::tag_length)), "2.000 sec");
    EXPECT_EQ(pleatra_text_of(r.rig.control(pleatra_panel::tag_format)), "2 ch. / 16 bit / 48 kHz / wav");
    ASSERT_TRUE(wait_prepared(r));
    const auto reread = [&] {
        quendel::filez::audio_load_context context(c.pools, false);
        r.module().release_data();
        c.pools.purge_unused();
        r.module().reload_data(&context);
        r.rig.idle(2);
    };
    const auto tail_after_click = [&] {
        r.rig.turn(pleatra_panel::tag_wet, 1.0f);
        r.rig.turn(pleatra_panel::tag_dry, 0.0f);
        r.rig.process({std::vector<float>(9600, 0.0f), std::vector<float>(9600, 0.0f)});
        std::vector<float> pulse(24000, 0.0f);
        pulse[10] = 0.5f;
        const auto out = r.rig.process({pulse, pulse});
        return effect_test::rms(out[0], 200);
    };
    EXPECT_GT(tail_after_click(), 1e-4) << "the reverb sounds";

    // Cut to its header: it no longer reads.
    c.tree.file("home/audio files/room.wav", impulse_bytes(stereo).substr(0, 44));
    reread();
    EXPECT_FALSE(r.module().has_impulse());
    EXPECT_EQ(pleatra_text_of(r.rig.control(pleatra_panel::tag_length)), "");
    EXPECT_EQ(pleatra_text_of(r.rig.control(pleatra_panel::tag_format)), "");
    EXPECT_LT(tail_after_click(), 1e-6) << "nothing plays on from the impulse that went";

    // A mono file of one second in its place.
    impulse_description mono{"room.wav", 1, 44100, 24, 44100};
    c.tree.file("home/audio files/room.wav", impulse_bytes(mono));
    reread();
    ASSERT_TRUE(r.module().has_impulse());
    EXPECT_EQ(r.module().copy_impulse()->get_channels(), 1u);
    EXPECT_EQ(pleatra_text_of(r.rig.control(pleatra_panel::tag_length)), "1.000 sec");
    EXPECT_EQ(pleatra_text_of(r.rig.control(pleatra_panel::tag_format)), "1 ch. / 24 bit / 44.1 kHz / wav");
    ASSERT_TRUE(wait_prepared(r));
    EXPECT_GT(tail_after_click(), 1e-4);

    // Changed once more, then dropped again: read anew, the size the panel set kept.
    r.rig.turn(pleatra_panel::tag_size, 0.5f);
    impulse_description longer{"room.wav", 2, 48000, 16, 192000};
    c.tree.file("home/audio files/room.wav", impulse_bytes(longer));
    ASSERT_TRUE(r.rig.f.driver.drop({path}, 100, 120));
    r.rig.idle(2);
    EXPECT_TRUE(r.rig.responder.alerts_asked().empty());
    EXPECT_EQ(r.module().copy_impulse()->get_length(), 192000);
    EXPECT_FLOAT_EQ(r.module().get_size(), 50.0f);
    EXPECT_EQ(pleatra_text_of(r.rig.control(pleatra_panel::tag_length)), "3.000 sec");
    EXPECT_EQ(pleatra_text_of(r.rig.control(pleatra_panel::tag_format)), "2 ch. / 16 bit / 48 kHz / wav");
    // Unchanged, dropped again: the module as it was.
    const auto* held = r.module().copy_impulse().get();
    ASSERT_TRUE(r.rig.f.driver.drop({path}, 100, 120));
    EXPECT_EQ(r.module().copy_impulse().get(), held);
}

TEST(PleatraImpulseFiles, TheModuleShowsWhatItHoldsWhenItsFileChangesOrGoes) {
    check_changed_impulse_file<le_rig>([](pleatra_content& c) { return le_module(c); });
    check_changed_impulse_file<pro_rig>([](pleatra_content& c) { return pro_module(c); });
}

// A job on the module's preparation thread that holds it until opened.
class pleatra_gate_job : public synchronization::async_job {
public:
    void execute() override {
        started.set_value();
        opened.get_future().wait();
    }
    std::promise<void> started, opened;
};
class pleatra_marker_job : public synchronization::async_job {
public:
    void execute() override { ran.set_value(); }
    std::promise<void> ran;
};

// A preparation the panel asked for before the file was cut and the module's data read again
// ends after the reload failed: what it made of the old impulse is dropped, never played.
template <class Rig, class Make>
void check_late_preparation_after_a_failed_reload(Make make) {
    pleatra_content c;
    impulse_description stereo{"room.wav", 2, 48000, 16, 96000};
    const std::string path = c.impulse(stereo);
    Rig r(c, make(c));
    ASSERT_TRUE(r.rig.f.driver.drop({path}, 100, 120));
    r.rig.idle(2);
    ASSERT_TRUE(wait_prepared(r));
    r.rig.turn(pleatra_panel::tag_wet, 1.0f);
    r.rig.turn(pleatra_panel::tag_dry, 0.0f);
    ASSERT_TRUE(wait_prepared(r));
    dsp::sampler::async_pleatra_task* task = r.module().get_preparation_task();
    ASSERT_NE(task, nullptr);

    // The preparation thread held; the panel's size asks for a preparation behind it.
    memory::intrusive_ptr<pleatra_gate_job> gate(new pleatra_gate_job);
    task->add_job(gate);
    gate->started.get_future().wait();
    r.rig.turn(pleatra_panel::tag_size, 0.5f);

    c.tree.file("home/audio files/room.wav", impulse_bytes(stereo).substr(0, 44));
    quendel::filez::audio_load_context context(c.pools, false);
    r.module().release_data();
    c.pools.purge_unused();
    r.module().reload_data(&context);
    ASSERT_FALSE(r.module().has_impulse());

    // The preparation runs now and ends.
    memory::intrusive_ptr<pleatra_marker_job> marker(new pleatra_marker_job);
    task->add_job(marker);
    gate->opened.set_value();
    ASSERT_EQ(marker->ran.get_future().wait_for(testing_support::hang_limit), std::future_status::ready);

    r.rig.process({std::vector<float>(9600, 0.0f), std::vector<float>(9600, 0.0f)});
    EXPECT_EQ(r.module().get_state_slot().playing(), nullptr) << "a state of the impulse that went";
    std::vector<float> pulse(24000, 0.0f);
    pulse[10] = 0.5f;
    const auto out = r.rig.process({pulse, pulse});
    EXPECT_LT(effect_test::rms(out[0], 200), 1e-6) << "the old impulse sounds again";
}

TEST(PleatraImpulseFiles, APreparationEndingAfterAFailedReloadPlaysNothing) {
    check_late_preparation_after_a_failed_reload<le_rig>([](pleatra_content& c) { return le_module(c); });
    check_late_preparation_after_a_failed_reload<pro_rig>([](pleatra_content& c) { return pro_module(c); });
}

// ---- impulse menus ----------------------------------------------------------------------------

std::string pleatra_dump(platform::option_menu::menu& m) {
    std::string out;
    std::function<void(platform::option_menu::node_list&, const std::string&)> walk =
        [&](platform::option_menu::node_list& list, const std::string& indent) {
            for (auto* n = list.first(); n; n = list.next_of(n)) {
                const auto* item = n->get();
                out += indent + (item->flags & platform::option_menu::separator ? "----" : item->label);
                if (item->flags & platform::option_menu::checked) out += " [x]";
                out += "\n";
                walk(n->children(), indent + "  ");
            }
        };
    walk(m.items(), "");
    return out;
}

TEST(PleatraImpulseMenus, TreesOfTheRecentFiles) {
    pleatra_content c;
    const std::string a = c.impulse({"a hall.wav", 2, 48000, 16, 4800});
    const std::string b = c.impulse({"b plate.wav", 1, 48000, 16, 4800});
    const std::string out = c.outside({"c out.wav", 1, 48000, 16, 4800});
    le_rig r(c, le_module(c));
    VST::quendel::ir_model_menu& menu = *r.rig.view->get_impulse_menu();
    menu.prepare(nullptr, CPoint());
    EXPECT_EQ(pleatra_dump(menu), "Import Audio File\n");
    EXPECT_EQ(menu.get_text(), "please select...");
    c.settings.add_recent_audio_file(files::filepath(out));
    std::filesystem::remove(out);
    menu.prepare(nullptr, CPoint());
    EXPECT_EQ(pleatra_dump(menu), "Recent Audio File(s)\n----\nImport Audio File\n") << "a vanished file";
    c.settings.add_recent_audio_file(files::filepath(b));
    c.settings.add_recent_audio_file(files::filepath(a));
    choose_impulse(r, c, c.url_of(b));
    menu.prepare(nullptr, CPoint());
    EXPECT_EQ(pleatra_dump(menu), "Recent Audio File(s) [x]\n  a hall.wav\n  b plate.wav [x]\n----\nImport Audio File\n");
    EXPECT_EQ(menu.get_text(), "b plate");
    // The loaded file chosen again: the module as it was, the message sent, the file first.
    r.rig.turn(pleatra_panel::tag_size, 0.5f);
    r.rig.forget_messages();
    r.rig.choose(pleatra_panel::tag_impulse_menu, "Recent Audio File(s) / b plate.wav");
    EXPECT_FLOAT_EQ(r.module().get_size(), 50.0f);
    EXPECT_EQ(c.settings.recent_audio_files.get().front(), b);
    // Another one loads and resets the shape.
    r.rig.choose(pleatra_panel::tag_impulse_menu, "Recent Audio File(s) / a hall.wav");
    EXPECT_EQ(r.module().copy_impulse_url(), c.url_of(a));
    EXPECT_FLOAT_EQ(r.module().get_size(), 100.0f);
    EXPECT_EQ(c.settings.recent_audio_files.get().front(), a);
}

TEST(PleatraImpulseMenus, NamesOfUrls) {
    using VST::quendel::ir_model_menu;
    const std::pair<const char*, const char*> cases[] = {
        {"", "please select..."},
        {"com.files.audio/halls/big hall.wav", "big hall"},
        {"no-slash.wav", "no-slash"},
        {"com.files.audio/no dot", "no dot"},
        {"plain", "plain"},
        {"com.files.audio/two.dots.aif", "two.dots"},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(ir_model_menu::name_of_url(url), name) << url;
}

TEST(PleatraImpulseMenus, FailedChoicesAlertAndKeepTheImpulse) {
    pleatra_content c;
    const std::string kept = c.impulse({"kept.wav", 2, 48000, 16, 4800});
    const std::string vanishing = c.impulse({"vanishing.wav", 2, 48000, 16, 4800});
    const std::string outside = c.outside({"outside.wav", 2, 48000, 16, 4800});
    pro_rig r(c, pro_module(c));
    choose_impulse(r, c, c.url_of(kept));
    c.settings.add_recent_audio_file(files::filepath(vanishing));
    VST::quendel::ir_model_menu& menu = *r.rig.view->get_impulse_menu();
    menu.prepare(nullptr, CPoint());
    std::filesystem::remove(vanishing);
    auto* node = platform::option_menu::find_item_if<VST::quendel::ir_menu_value>(
        menu, [](const VST::quendel::ir_menu_value& v) { return v.second.find("vanishing") != std::string::npos; });
    ASSERT_NE(node, nullptr);
    menu.item_selected(nullptr, node);
    EXPECT_EQ(r.module().copy_impulse_url(), c.url_of(kept));
    auto alerts = r.rig.responder.alerts_asked();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back().title, "Holvo Oberlune");
    // An import of a file that is no audio file: the alert, the impulse kept; a cancelled
    // dialog: nothing; an import from outside the pleatra_content folders loads and is listed first.
    const std::string broken = c.tree.file("outside/broken.wav", "RIFF....not audio at all");
    auto import_file = [&](const std::string& path, bool confirmed) {
        platform::ui::file_dialog_answer answer;
        answer.confirmed = confirmed;
        if (confirmed) answer.paths = {path};
        r.rig.responder.queue_file_dialog_answer(answer);
        menu.prepare(nullptr, CPoint());
        auto* import = platform::option_menu::find_item_if<VST::quendel::ir_menu_value>(
            menu, [](const VST::quendel::ir_menu_value& v) { return v.first == -1; });
        ASSERT_NE(import, nullptr);
        menu.item_selected(nullptr, import);
    };
    const std::size_t alerts_before = r.rig.responder.alerts_asked().size();
    import_file(broken, true);
    EXPECT_EQ(r.module().copy_impulse_url(), c.url_of(kept));
    // One alert, the panel's, with the reader's words: no question of the loader's first.
    alerts = r.rig.responder.alerts_asked();
    ASSERT_EQ(alerts.size(), alerts_before + 1);
    EXPECT_EQ(alerts.back().title, "Holvo Oberlune");
    EXPECT_NE(alerts.back().message.find("broken.wav"), std::string::npos) << alerts.back().message;
    const std::size_t alerts_after = alerts.size();
    import_file("", false);
    EXPECT_EQ(r.module().copy_impulse_url(), c.url_of(kept));
    import_file(outside, true);
    EXPECT_EQ(r.module().copy_impulse_url(), c.url_of(outside));
    EXPECT_EQ(c.settings.recent_audio_files.get().front(), outside);
    EXPECT_EQ(r.rig.responder.alerts_asked().size(), alerts_after);
}

// ---- the sound --------------------------------------------------------------------------------

TEST(PleatraPanelSound, TheFadersAndTheImpulseReachTheOutput) {
    pleatra_content c;
    impulse_description click{"click.wav", 1, 48000, 24, 48000};
    click.decaying = false;
    click.click_at = 24000;
    const std::string file = c.impulse(click);
    le_rig r(c, le_module(c));
    choose_impulse(r, c, c.url_of(file));
    ASSERT_TRUE(wait_prepared(r));
    // Wet at -120 dB, dry at 0 dB: the input passes.
    r.rig.turn(pleatra_panel::tag_wet_fader, 0.0f);
    r.rig.turn(pleatra_panel::tag_dry_fader, 1.0f);
    std::vector<float> pulse(60000, 0.0f);
    pulse[100] = 1.0f;
    // Past the faders' ramps.
    r.rig.process({std::vector<float>(9600, 0.0f), std::vector<float>(9600, 0.0f)});
    std::vector<std::vector<float>> out = r.rig.process({pulse, pulse});
    const auto peak_of = [](const std::vector<float>& x) {
        std::size_t p = 0;
        for (std::size_t i = 1; i < x.size(); ++i)
            if (std::fabs(x[i]) > std::fabs(x[p])) p = i;
        return p;
    };
    // The module's path is one frame late as a whole.
    const std::size_t dry_peak = peak_of(out[0]);
    EXPECT_LE(dry_peak, 101u);
    EXPECT_NEAR(out[0][dry_peak], 1.0f, 1e-3);
    EXPECT_NEAR(effect_test::rms(std::vector<float>(out[0].begin() + 200, out[0].end())), 0.0, 1e-4);
    // Wet at 0 dB, dry off: the click's copy 24000 frames (and the wet path's 128) later.
    r.rig.turn(pleatra_panel::tag_wet_fader, 1.0f);
    r.rig.turn(pleatra_panel::tag_dry_fader, 0.0f);
    r.rig.process({std::vector<float>(96000, 0.0f), std::vector<float>(96000, 0.0f)});
    out = r.rig.process({pulse, pulse});
    const std::size_t peak = peak_of(out[0]);
    // The copy follows the dry pulse by the click's frame and the wet path's 128 (its cubic
    // reading of the impulse adds at most one more).
    EXPECT_GE(peak, dry_peak + 24000u + 128u);
    EXPECT_LE(peak, dry_peak + 24000u + 129u);
    EXPECT_GT(std::fabs(out[0][peak]), 0.01f);
}

// The layer's reverb prepares on no thread of its own: a drag of 50 size steps returns at once
// each time (the preparation goes to the request service), the overlay follows each step, and
// the module ends prepared with the last value.
TEST(PleatraPanelSound, ShapeDragsNeverPrepareOnTheGuiThread) {
    pleatra_content c;
    const std::string file = c.impulse({"drag.wav", 2, 48000, 16, 24000});
    for (const bool layer : {true, false}) {
        auto module = layer ? pleatra_pro_dsp_fx_module::create_for_layer(&c.pools, nullptr)
                            : pleatra_pro_dsp_fx_module::create_insert(&c.pools, nullptr);
        module->set_flag(dsp::sampler::fx_open, true);
        module->set_bypass_value(0.0f);
        pro_rig r(c, std::move(module));
        choose_impulse(r, c, c.url_of(file));
        ASSERT_TRUE(wait_prepared(r));
        EXPECT_EQ(r.module().has_own_thread(), !layer);
        const auto* before = r.module().get_state_slot().playing();
        ASSERT_NE(before, nullptr);
        for (int step = 1; step <= 50; ++step) {
            r.rig.turn(pleatra_panel::tag_size, float(step) / 50.0f);
            EXPECT_TRUE(r.module().is_shape_changed()) << step;
            EXPECT_FLOAT_EQ(r.module().get_size(), float(step) * 2.0f);
            // Nothing was prepared and installed on this thread: the state prepared before the
            // drag still plays (a preparation here would have been swapped in at once).
            EXPECT_EQ(r.module().get_state_slot().playing(), before) << step;
            r.rig.idle();
            EXPECT_FALSE(r.module().is_shape_changed()) << "the overlay redrew, step " << step;
        }
        EXPECT_TRUE(wait_prepared(r, 100.0f));
    }
}

// Another thread replaces the impulse while the panel draws it.
TEST(PleatraPanelThreads, TheDisplayReadsNoFreedSource) {
    pleatra_content c;
    const std::string a = c.impulse({"a.wav", 2, 48000, 16, 9600});
    const std::string b = c.impulse({"b.wav", 1, 48000, 16, 4800});
    pro_rig r(c, pro_module(c));
    choose_impulse(r, c, c.url_of(a));
    std::atomic<bool> stop{false};
    std::thread other([&] {
        for (int i = 0; i < 20 && !stop; ++i)
            r.module().select_impulse(c.url_of(i % 2 ? a : b));
    });
    for (int i = 0; i < 20; ++i) {
        r.rig.view->update_wave_display();
        r.rig.f.driver.render();
    }
    stop = true;
    other.join();
    ASSERT_TRUE(wait_prepared(r));
}

// A preset loaded on another thread while the panel writes the module's shared fields: the
// page bits, the switches, the pad, the info lines and keep dry/wet.
// The impulse's file rewritten, cut and read again while a host thread renders the chain and
// the panel idles: what stops playing stops between two blocks, and nothing is freed under the
// block (clean under the thread sanitizer where it is built).
TEST(PleatraPanelThreads, TheFileReadAgainWhileTheChainRenders) {
    pleatra_content c;
    impulse_description stereo{"room.wav", 2, 48000, 16, 9600};
    const std::string path = c.impulse(stereo);
    le_rig r(c, le_module(c));
    ASSERT_TRUE(r.rig.f.driver.drop({path}, 100, 120));
    ASSERT_TRUE(wait_prepared(r));
    std::atomic<bool> stop{false};
    std::thread host([&] {
        dsp::sampler::render_buffers ctx(64);
        std::vector<float> left(64, 0.1f), right(64, -0.1f);
        float* channels[2] = {left.data(), right.data()};
        while (!stop.load()) r.rig.f.chain.process(channels, 64, ctx);
    });
    for (int i = 0; i < 6; ++i) {
        const impulse_description now{"room.wav", uint32_t(1 + i % 2), 48000, 16, uint64_t(4800 + 960 * i)};
        c.tree.file("home/audio files/room.wav", i % 3 == 2 ? impulse_bytes(now).substr(0, 44) : impulse_bytes(now));
        quendel::filez::audio_load_context context(c.pools, false);
        r.module().release_data();
        r.module().reload_data(&context);
        r.rig.idle();
        EXPECT_EQ(r.module().has_impulse(), i % 3 != 2) << i;
    }
    stop = true;
    host.join();
}

TEST(PleatraPanelThreads, APresetLoadWhileThePanelWrites) {
    pleatra_content c;
    pro_rig r(c, pro_module(c));
    auto preset = pro_module(c);
    preset->set_string(1, "from the preset");
    std::vector<uint8_t> bytes(preset->get_chunk_size());
    ASSERT_TRUE(preset->save_chunk(bytes.data(), uint32_t(bytes.size())));
    const std::vector<uint8_t> payload(bytes.begin() + 8, bytes.end());
    std::atomic<bool> stop{false};
    std::thread loader([&] {
        for (int i = 0; i < 30 && !stop; ++i)
            r.module().load_chunk(chunks::chunk(chunks::load_tag(bytes.data()), chunk_test::exact_buffer(payload)));
    });
    auto* line = r.rig.control_as<VST::Controls::text_edit>(pleatra_panel::tag_info_first + 1);
    for (int i = 0; i < 30; ++i) {
        const float on = float(i % 2);
        for (int32_t tag : {int32_t(pleatra_panel::tag_eq), int32_t(pleatra_panel::tag_band_2),
                            int32_t(pleatra_panel::tag_positioning), int32_t(pleatra_panel::tag_page)})
            r.rig.turn(tag, on);
        r.rig.turn(pleatra_panel::tag_pad_x, 0.1f * float(i % 10));
        line->set_text("typed " + std::to_string(i));
        r.rig.view->valueChanged(nullptr, line);
        r.module().set_keep_dry_wet(uint8_t(i % 2));
        r.rig.idle();
    }
    stop = true;
    loader.join();
    const std::string text = r.module().copy_string(1);
    EXPECT_TRUE(text == "from the preset" || text.rfind("typed ", 0) == 0) << text;
}

} // namespace
