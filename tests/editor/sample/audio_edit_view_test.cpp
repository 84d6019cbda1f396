// The sample page on the editor's zone page: which selections show a sample, the typed and
// dragged frames held within the sample, zoom and scroll kept together, slice edit mode
// remembered per zone, the channels and the info line.
#include "editor/sample/audio_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "audio/files/audiofile.h"
#include "audio/tools/static_buffer_sample_source.h"
#include "base/sync/log_capture.h"
#include "controls/param_display_deluxe.h"
#include "controls/slider.h"
#include "controls/text_edit.h"
#include "editor/core/update_fixture.h"
#include "editor/sample/sample_edit_menus.h"
#include "engine/layer/layer_fixtures.h"
#include "voice/zone_sample.h"

namespace {

using dsp::sampler::zone;

// A generated sample: channel 0 a sine, channel 1 a ramp, further channels quieter sines. The
// frames come first, so the source over them is made after them.
struct sample_page_frames {
    sample_page_frames(int64_t length, uint32_t channels) : data(channels, std::vector<float>(std::size_t(length))) {
        for (uint32_t c = 0; c < channels; ++c)
            for (int64_t f = 0; f < length; ++f)
                data[c][std::size_t(f)] = c == 1 ? float(-1.0 + 2.0 * double(f) / double(length))
                                                 : (c == 0 ? 0.8f : 0.4f) * float(std::sin(double(f) * (0.05 + 0.01 * c)));
        for (auto& d : data) pointers.push_back(d.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

class sample_page_source : private sample_page_frames, public audio::static_buffer_sample_source {
public:
    sample_page_source(int64_t length, uint32_t channels)
        : sample_page_frames(length, channels),
          static_buffer_sample_source(pointers.data(), length, channels, 0, 44100.0f) {}
};
using VST::quendel::audio_edit_view;


struct sample_zone_row {
    bool midi = false;
    uint32_t channels = 2;
    int32_t play_mode = 0;
};

class sample_page_editor : public update_test::update_editor {
public:
    sample_page_editor() { EXPECT_TRUE(open()); }

    dsp::sampler::layer_audio* layer_with(const std::vector<sample_zone_row>& rows, int64_t length = 20000) {
        dsp::sampler::layer_audio* layer = add_layer();
        int32_t key = 30;
        for (const sample_zone_row& r : rows) {
            dsp::sampler::zone_settings s = test_support::zone_keys(0, key, key + 3);
            key += 5;
            s.flags = zone::flag_selected;
            if (r.midi) {
                layer->add_zone(zone(s, midi::midi_region_ex(), nullptr));
                continue;
            }
            sources.push_back(std::make_unique<sample_page_source>(length, r.channels));
            zone z(s, dsp::sampler::zone_sample(sources.back().get(), nullptr, "file:/samples/kick.wav"));
            z.set_play_mode(r.play_mode);
            layer->add_zone(std::move(z));
        }
        editor->message(0x10000, nullptr);
        return layer;
    }
    audio_edit_view& page() { return *dynamic_cast<audio_edit_view*>(editor->sample_editor); }
    float value(int32_t tag) { return page().control_of(tag)->getValue(); }
    // A number typed or dragged into the control.
    void enter(int32_t tag, float v) {
        VST::Controls::CVSTControl* c = page().control_of(tag);
        c->setMax(std::max(c->getMax(), v));
        c->setValue(v);
        page().value_changed(*c);
    }

    // The zones and the page's overviews hold their sources until the plug-in goes, after
    // the fixture's own members: the sources outlive every plug-in of the run.
    static std::vector<std::unique_ptr<sample_page_source>>& kept_sources() {
        static std::vector<std::unique_ptr<sample_page_source>> all;
        return all;
    }
    std::vector<std::unique_ptr<sample_page_source>>& sources = kept_sources();
};

TEST(SampleEditPage, OnlyOneAudioZoneShowsASample) {
    const struct {
        const char* what;
        std::vector<sample_zone_row> zones;
        bool shown;
    } rows[] = {
        {"one audio zone", {{}}, true},
        {"a MIDI-file zone", {{true}}, false},
        {"two zones", {{}, {}}, false},
        {"none", {}, false},
    };
    for (const auto& r : rows) {
        sample_page_editor f;
        f.layer_with(r.zones);
        audio_edit_view& page = f.page();
        EXPECT_EQ(page.get_sample() != nullptr, r.shown) << r.what;
        if (r.shown) {
            EXPECT_FLOAT_EQ(f.value(audio_edit_view::tag_end), 20000.0f) << r.what;
            EXPECT_EQ(page.get_info()->get_text(), "kick.wav / 32 bit / 44.1 kHz / 0:0:0.453 / 0.2 MB") << r.what;
            continue;
        }
        for (int32_t tag : {audio_edit_view::tag_start, audio_edit_view::tag_end, audio_edit_view::tag_volume,
                            audio_edit_view::tag_loop_end, audio_edit_view::tag_crossfade})
            EXPECT_FLOAT_EQ(f.value(tag), audio_edit_view::empty_value) << r.what << " " << tag;
        EXPECT_EQ(page.get_info()->get_text(), "") << r.what;
    }
}

TEST(SampleEditPage, TypedFramesStayWithinTheSample) {
    const struct {
        const char* what;
        int32_t tag;
        float typed;
        int32_t start, end, loop_end;
    } rows[] = {
        {"end at the start moves the start", audio_edit_view::tag_end, 5000, 4999, 5000, 15000},
        {"end below the start", audio_edit_view::tag_end, 3000, 2999, 3000, 15000},
        {"start at the end moves the end", audio_edit_view::tag_start, 10000, 10000, 10001, 15000},
        {"start past the length", audio_edit_view::tag_start, 90000, 19999, 20000, 15000},
        {"loop end 0 stores 1", audio_edit_view::tag_loop_end, 0, 5000, 10000, 1},
        {"loop end past the length", audio_edit_view::tag_loop_end, 30000, 5000, 10000, 20000},
        {"no number changes nothing", audio_edit_view::tag_end, std::nanf(""), 5000, 10000, 15000},
    };
    for (const auto& r : rows) {
        sample_page_editor f;
        f.layer_with({{false, 2, 2}});
        dsp::sampler::zone_sample& s = *f.page().get_sample();
        s.set_range(5000, 10000);
        audio::loop_region loop = s.get_loop();
        loop.set_end(15000);
        loop.set_start(1000);
        s.set_loop(loop);
        f.page().refresh_markers();
        f.enter(r.tag, r.typed);
        EXPECT_EQ(s.get_start_frame(), r.start) << r.what;
        EXPECT_EQ(s.get_end_frame(), r.end) << r.what;
        EXPECT_EQ(s.get_loop().get_end(), r.loop_end) << r.what;
        EXPECT_FLOAT_EQ(f.value(audio_edit_view::tag_start), float(r.start)) << "the display follows: " << r.what;
    }
}

// "show all" clicked: the zoom display reads the frames per pixel that fit the sample as a
// factor, two decimals below 100, one below 1000, from there in thousands.
TEST(SampleEditPage, TheZoomDisplayReadsTheZoomAsAFactor) {
    const struct {
        int64_t length;
        const char* shown;
    } cases[] = {
        {20000, "35.21 x"},
        {100000, "176.1 x"},
        {1000000, "1.761 x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        sample_page_editor f;
        f.layer_with({{}}, c.length);
        f.editor->main_view->set_page(2);
        f.driver.render();
        audio_edit_view& page = f.page();
        const platform::gui::CRect button = page.control_of(audio_edit_view::tag_show_all)->getFrameRect();
        f.driver.advance_ms(1000);
        f.driver.click((button.left + button.right) / 2, (button.top + button.bottom) / 2);
        f.driver.idle();
        auto* zoom = dynamic_cast<VST::Controls::CVSTParamDisplayDeluxe*>(page.control_of(audio_edit_view::tag_zoom));
        ASSERT_NE(zoom, nullptr);
        ASSERT_TRUE(zoom->stringConvert);
        char text[VST::Controls::formatter_buffer_size] = {};
        zoom->stringConvert(text, zoom->convert_text, zoom->getValue(), zoom->display_scale, zoom->display_offset);
        EXPECT_STREQ(text, c.shown) << page.get_wave()->get_frames_per_pixel();
    }
}

TEST(SampleEditPage, ZoomStopsAtTheWholeSampleAndScrollStaysTogether) {
    sample_page_editor f;
    f.layer_with({{}}, 200000);
    audio_edit_view& page = f.page();
    const float fit = page.get_wave()->get_frames_per_pixel();
    EXPECT_FLOAT_EQ(page.get_wave()->get_zoom(), fit) << "shown whole";
    page.display_zoomed(4.0);
    page.display_scrolled(1000.0);
    EXPECT_FLOAT_EQ(page.get_wave()->get_zoom(), 4.0f);
    EXPECT_DOUBLE_EQ(page.get_wave()->get_scroll_offset(), 1000.0);
    EXPECT_EQ(page.get_scroll_bar()->info.position, 1000);
    page.display_zoomed(1.0e9);
    EXPECT_FLOAT_EQ(page.get_wave()->get_zoom(), fit) << "never past the fit";
    EXPECT_FLOAT_EQ(f.value(audio_edit_view::tag_zoom), fit);
    EXPECT_DOUBLE_EQ(page.get_wave()->get_scroll_offset(), 0.0);
    page.show_end();
    EXPECT_FLOAT_EQ(page.get_wave()->get_zoom(), 1.0f);
    EXPECT_EQ(page.get_scroll_bar()->info.position, int64_t(page.get_wave()->get_scroll_offset()));
    EXPECT_NEAR(page.get_wave()->pixel_to_frame(page.get_wave()->get_draw_width() / 2.0), 200000.0, 300.0);
}

TEST(SampleEditPage, SliceEditComesBackForTheSameZoneWithoutANewDetection) {
    sample_page_editor f;
    dsp::sampler::layer_audio* layer = f.layer_with({{}, {}});
    dsp::sampler::zone_vector zones;
    layer->copy_zones_to(zones);
    zones[1]->set_flag(zone::flag_selected, false);
    f.editor->message(0x10000, nullptr);
    audio_edit_view& page = f.page();
    ASSERT_NE(page.get_sample(), nullptr);
    page.get_info_menu()->select(0x80, 0);
    EXPECT_TRUE(page.in_slice_edit());
    EXPECT_TRUE(page.get_wave()->get_slice_mode());
    const int32_t detected = page.get_detections();
    EXPECT_LE(detected, 1);

    // Away to the other zone, and back.
    zones[0]->set_flag(zone::flag_selected, false);
    zones[1]->set_flag(zone::flag_selected, true);
    f.editor->message(0x10000, nullptr);
    EXPECT_FALSE(page.in_slice_edit());
    zones[1]->set_flag(zone::flag_selected, false);
    zones[0]->set_flag(zone::flag_selected, true);
    f.editor->message(0x10000, nullptr);
    EXPECT_TRUE(page.in_slice_edit()) << "slice mode back";
    EXPECT_TRUE(page.get_wave()->get_slice_mode());
    EXPECT_EQ(page.get_detections(), detected) << "no new detection";
}

TEST(SampleEditPage, PanIsInactiveBeyondStereo) {
    const struct {
        uint32_t channels;
        int32_t layout;
        bool active;
    } rows[] = {{2, 1, true}, {1, 0, true}, {3, 1, false}, {2, 2, false}};
    for (const auto& r : rows) {
        sample_page_editor f;
        dsp::sampler::layer_audio* layer = f.layer_with({{false, r.channels}});
        layer->set_output_configuration(dsp::sampler::audio_channel_info(r.layout));
        f.editor->message(0x10000, nullptr);
        f.page().update(nullptr);
        EXPECT_EQ(f.page().control_of(audio_edit_view::tag_pan)->isEnabled(), r.active)
            << r.channels << " " << r.layout;
    }
}

TEST(SampleEditPage, ALayerHostingAPlugInHidesTheWholePage) {
    sample_page_editor f;
    f.add_plugin_layer();
    f.editor->message(0x10000, nullptr);
    audio_edit_view& page = f.page();
    page.update_visibility();
    for (int32_t tag : {audio_edit_view::tag_wave, audio_edit_view::tag_scroll_bar, audio_edit_view::tag_zoom,
                        audio_edit_view::tag_start, audio_edit_view::tag_ruler, audio_edit_view::tag_info,
                        audio_edit_view::tag_panel_1, audio_edit_view::tag_panel_2})
        EXPECT_FALSE(page.control_of(tag)->isVisible()) << tag;
}

TEST(SampleEditPage, ChannelMenuAndFileUpdate) {
    sample_page_editor f;
    f.layer_with({{false, 9}});
    audio_edit_view& page = f.page();
    page.get_info_menu()->select(VST::quendel::audio_info_display_options::action_only_channel, 4);
    EXPECT_EQ(page.get_channel_mask(), 4u);
    EXPECT_FALSE(page.get_wave()->is_channel_shown(0));
    EXPECT_TRUE(page.get_wave()->is_channel_shown(2));
    page.get_info_menu()->select(VST::quendel::audio_info_display_options::action_toggle_channel, 1);
    EXPECT_EQ(page.get_channel_mask(), 5u);
    page.get_info_menu()->select(VST::quendel::audio_info_display_options::action_all_channels, 0);
    EXPECT_EQ(page.get_channel_mask(), ~0u);
    page.get_info_menu()->select(0x57, 0);
    EXPECT_EQ(page.get_info()->get_text(), "") << "every field off";
    test_support::log_capture log;
    page.get_info_menu()->select(VST::quendel::audio_info_display_options::action_update_file, 0);
    std::vector<std::string> events;
    for (const auto& e : log.at_level(err::log_level_debug))
        if (e.message.rfind("event: ", 0) == 0) events.push_back(e.message);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "event: 65536") << "0x10000 to the editor, which then runs the selection";
    EXPECT_NE(page.get_sample(), nullptr) << "the selection ran again and kept the zone";
}

// A sample whose file now has a loop, or lost it: "update audio file information" reads it
// again, and the shown zone's play mode follows its loop.
class looped_page_source : public sample_page_source {
public:
    looped_page_source(int32_t mode) : sample_page_source(20000, 2) {
        loop.start = 1000;
        loop.end = 9000;
        loop.mode = mode;
    }
    const audiofiles::audiofile_loop& get_loop() const override { return loop; }
    audiofiles::audiofile_loop loop;
};

TEST(SampleEditPage, UpdatingTheFileInformationGivesTheZoneThePlayModeOfItsLoop) {
    const struct {
        int32_t loop_mode;
        int32_t play_mode;
        int32_t expected;
    } rows[] = {{audiofiles::audiofile::loop_forward, zone::play_sample, zone::play_loop_forward},
                {audiofiles::audiofile::loop_alternating, zone::play_sample, zone::play_loop_forward_backward},
                {audiofiles::audiofile::loop_off, zone::play_loop_forward, zone::play_sample}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.loop_mode);
        sample_page_editor f;
        dsp::sampler::layer_audio* layer = f.add_layer();
        auto source = std::make_unique<looped_page_source>(r.loop_mode);
        dsp::sampler::zone_settings keys = test_support::zone_keys(0, 30, 33);
        keys.flags = zone::flag_selected;
        zone z(keys, dsp::sampler::zone_sample(source.get(), nullptr, "file:/samples/pad.wav"));
        z.set_play_mode(r.play_mode);
        layer->add_zone(std::move(z));
        f.sources.push_back(std::move(source));
        f.editor->message(0x10000, nullptr);
        ASSERT_NE(f.page().get_sample(), nullptr);
        ASSERT_EQ(layer->get_zones()[0]->get_play_mode(), r.play_mode);
        f.page().get_info_menu()->select(VST::quendel::audio_info_display_options::action_update_file, 0);
        EXPECT_EQ(layer->get_zones()[0]->get_play_mode(), r.expected);
    }
}

TEST(SampleEditPage, ZonesGoneOnAnotherThreadStayReadableUntilTheNextIdleClears) {
    sample_page_editor f;
    dsp::sampler::layer_audio* layer = f.layer_with({{false, 2, 2}}, 60000);
    f.editor->main_view->set_page(2);
    ASSERT_NE(f.page().get_sample(), nullptr);
    // The layer lets go of its zones while the page shows one; the page holds its zone.
    std::thread other([&] {
        layer->remove_all_zones();
        f.editor->message(0x1003B, nullptr);
    });
    other.join();
    f.driver.render();
    EXPECT_NE(f.page().get_sample(), nullptr) << "the clear waits for the idle pass";
    f.driver.idle();
    EXPECT_EQ(f.page().get_sample(), nullptr);
    EXPECT_EQ(f.page().get_zone(), nullptr);
    f.driver.render();
}

// ---- review pictures ---------------------------------------------------------------------------

std::string sample_review_picture(const std::string& name) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/sample";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

TEST(ReviewSampleEditPage, SampleModeChannelsAndSliceMode) {
    {
        sample_page_editor f;
        f.layer_with({{false, 2, 2}}, 60000);
        dsp::sampler::zone_sample& s = *f.page().get_sample();
        s.set_range(2000, 56000);
        s.set_loop(audio::loop_region(2, 20000, 50000, 6000, 0));
        f.page().set_loop_enabled(true);
        f.editor->main_view->set_page(2);
        f.driver.render();
        EXPECT_TRUE(f.driver.save_png(sample_review_picture("stereo_sample_mode_loop")));
    }
    {
        sample_page_editor f;
        f.layer_with({{false, 6, 0}}, 30000);
        f.editor->main_view->set_page(2);
        f.driver.render();
        EXPECT_TRUE(f.driver.save_png(sample_review_picture("six_channels_labels")));
    }
    {
        sample_page_editor f;
        f.layer_with({{false, 2, 0}}, 60000);
        audio_edit_view& page = f.page();
        tools::marker_list list(60000);
        for (int32_t at : {0, 8000, 16000, 24000, 32000, 40000, 48000}) list.add_marker(at, at, 0, "");
        list.add_marker(12000, 12000, tools::marker::flag_removed, "");
        list.add_marker(36000, 36000, tools::marker::flag_keep, "");
        list.update_ends();
        page.get_sample()->slices().create(list);
        page.refresh_markers();
        page.get_info_menu()->select(0x80, 0);
        f.editor->main_view->set_page(2);
        f.driver.render();
        // A range being selected in the waveform's lower half.
        const platform::gui::CRect wave = page.get_wave()->getFrameRect();
        f.driver.mouse_down(wave.left + 100, wave.bottom - 20);
        f.driver.mouse_move(wave.left + 260, wave.bottom - 20, platform::gui::kLButton);
        f.driver.render();
        EXPECT_TRUE(f.driver.save_png(sample_review_picture("slice_mode_markers_selection")));
        f.driver.mouse_up(wave.left + 260, wave.bottom - 20);
    }
    {
        // A long sample drawn at once, before its overview is there.
        sample_page_editor f;
        f.layer_with({{false, 2, 0}}, int64_t(4) << 20);
        f.editor->main_view->set_page(2);
        f.driver.render();
        EXPECT_TRUE(f.driver.save_png(sample_review_picture("overview_placeholder")));
    }
}

} // namespace
