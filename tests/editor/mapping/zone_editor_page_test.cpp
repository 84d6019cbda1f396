// The zone map on the zone page of the opened editor: built at its entry, bound to the selected
// layer by the full update and the zone-selection event, detached while a layer is replaced,
// redrawn at the next idle when the audio thread plays a note (held notes, sounding zones),
// and the review pictures of the map: every zone state, crossfades, a keyswitch column, a move
// with its box and a rubber band.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>
#include <thread>

#include "editor/core/construction_test_support.h"
#include "editor/core/construction_families.h"
#include "editor/mapping/zone_editor.h"
#include "engine/layer/layer_audio.h"
#include "engine/layer/locked_pointer_list.h"
#include "voice/keygroup.h"
#include "voice/voice_test_sources.h"
#include "voice/zone.h"
#include "voice/zone_sample.h"

namespace zone_map_page_tests {

using namespace construction_test;
using dsp::sampler::keygroup;
using dsp::sampler::zone;
using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::kLButton;
using platform::gui::kShift;
using VST::quendel::zone_editor;

audio::audio_sample_source* page_source() {
    static testing_support::paged_test_source source(4096, 1, 64);
    return &source;
}

class ZoneMapPage : public ::testing::Test, public standard_editor {
protected:
    void SetUp() override { editor->update_when_opened = true; }

    zone& add(int32_t kl, int32_t kh, int32_t vl, int32_t vh, bool selected, int32_t section = 0, bool audio = true) {
        dsp::sampler::zone_settings s;
        s.key_low = kl;
        s.key_high = kh;
        s.root_key = kl;
        s.velocity_low = vl;
        s.velocity_high = vh;
        s.section_id = section;
        s.flags = selected ? zone::flag_selected : 0;
        s.name = "zone";
        layer->add_zone(zone(s, dsp::sampler::zone_sample(audio ? page_source() : nullptr, nullptr, "test sample")));
        return *layer->get_zones().back();
    }
    int32_t add_section(const char* name, bool shown) {
        dsp::sampler::keygroup_settings s;
        s.name = name;
        const int32_t id = layer->add_keygroup(std::make_unique<keygroup>(s));
        layer->find_section(id)->set_flag(keygroup::flag_shown, shown);
        return id;
    }
    // Every state the map draws: plain and selected audio zones stacked in velocity with their
    // crossfades, zones without audio, MIDI-file zones, a selected zone of a hidden section,
    // and a section whose keyswitch key is active.
    void every_state() {
        layer = add_layer();
        const int32_t strings = add_section("Strings", true);
        const int32_t hidden = add_section("Hidden", false);
        keygroup& s = *layer->find_section(strings);
        s.keyswitch_key = 24;
        s.set_flag(keygroup::flag_keyswitch_on, true);
        for (int32_t k = 0; k < 4; ++k) {
            zone& soft = add(36 + k * 3, 38 + k * 3, 0, 63, k == 1, strings);
            soft.set_velocity_fade_high(12);
            zone& loud = add(36 + k * 3, 38 + k * 3, 64, 127, k == 2, strings);
            loud.set_velocity_fade_low(12);
            loud.fade_low_curve().set(float(k * 30 - 40));
        }
        add(50, 52, 20, 110, false, strings, false);
        add(53, 55, 20, 110, true, strings, false);
        {
            dsp::sampler::zone_settings m;
            m.key_low = 57;
            m.key_high = 58;
            layer->add_zone(zone(m, midi::midi_region_ex(), nullptr));
            m.key_low = 59;
            m.key_high = 60;
            m.flags = zone::flag_selected;
            layer->add_zone(zone(m, midi::midi_region_ex(), nullptr));
        }
        add(62, 66, 30, 90, true, hidden);
        add(68, 70, 0, 127, false);
    }
    void show_page() {
        editor->main_view->set_page(2);
        dispatch(effEditIdle);
    }
    zone_editor* map() const { return control<zone_editor>(-28); }
    // A pixel of the map, relative to its corner, in the window's picture.
    CColor map_pixel(int64_t x, int64_t y) {
        const CRect r = map()->getFrameRect();
        return driver.pixel(r.left + x, r.top + y);
    }
    void press(int64_t x, int64_t y, int32_t buttons = kLButton) {
        const CRect r = map()->getFrameRect();
        driver.mouse_down(r.left + x, r.top + y, buttons);
    }
    void move(int64_t x, int64_t y, int32_t buttons = kLButton) {
        const CRect r = map()->getFrameRect();
        driver.mouse_move(r.left + x, r.top + y, buttons);
    }
    void release(int64_t x, int64_t y, int32_t buttons = kLButton) {
        const CRect r = map()->getFrameRect();
        driver.mouse_up(r.left + x, r.top + y, buttons);
    }
    void save(const std::string& name) {
        const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/zone";
        std::filesystem::create_directories(folder);
        driver.render();
        EXPECT_TRUE(driver.save_png(folder + "/" + name + ".png"));
        // The picture equals the map drawn at full width, byte for byte.
        const std::vector<unsigned char> saved = window_bytes();
        map()->set_narrow_drawing(false);
        driver.render();
        EXPECT_TRUE(window_bytes() == saved) << name;
        map()->set_narrow_drawing(true);
        driver.render();
    }
    std::vector<unsigned char> window_bytes() const {
        platform::gui::COffscreenContext* image = driver.port()->image();
        cairo_surface_flush(image->surface());
        const unsigned char* data = cairo_image_surface_get_data(image->surface());
        return std::vector<unsigned char>(
            data, data + std::size_t(cairo_image_surface_get_stride(image->surface())) * std::size_t(image->getHeight()));
    }
    // One note-on from a thread of its own, as the host's audio thread plays it.
    void play(uint8_t key, uint8_t velocity) {
        std::thread audio([&] {
            std::vector<float> host(2 * 64);
            float* outputs[2] = {host.data(), host.data() + 64};
            const uint8_t channel = uint8_t(layer->get_midi_input_channel() & 0x0F);
            engine().receive_midi(layer->get_midi_input_port(), midi::midi_message(uint8_t(0x90 | channel), key, velocity, 0, 0));
            engine().process(outputs, 64);
        });
        audio.join();
    }

    dsp::sampler::layer_audio* layer = nullptr;
};

TEST_F(ZoneMapPage, TheMapStandsAtItsEntryBoundToTheSelectedLayer) {
    every_state();
    layer->get_zone_editor_state() = {1, 2, 30, 40};
    ASSERT_TRUE(open());
    show_page();
    zone_editor* m = map();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getViewSize(), CRect(0, 292, 561, 549));
    EXPECT_EQ(m->get_layer(), layer);
    EXPECT_EQ(m->get_key_width(), 20);
    EXPECT_EQ(m->get_row_height(), 8);
    EXPECT_EQ(m->get_key_scroll(), 30);
    EXPECT_EQ(m->get_velocity_scroll(), 40);
    EXPECT_EQ(m->get_clipboard(), editor->zone_clipboard.get());

    // A layer being replaced: the map lets go at once, and takes the layer again afterwards.
    editor->message(0x10023, nullptr);
    EXPECT_EQ(m->get_layer(), nullptr);
    editor->message(0x10024, nullptr);
    dispatch(effEditIdle);
    EXPECT_EQ(m->get_layer(), layer);

    // A drag's step tells the page: the zone row shows the moved zone.
    show_page();
    m->reset_zoom();
    m->set_key_offset(60);
    m->set_velocity_offset(0);
    dispatch(effEditIdle);
    zone& far = *layer->get_zones().back();  // 68..70, unselected
    press(95, 100);
    move(105, 100);
    release(105, 100);
    EXPECT_TRUE(far.is_selected());
    EXPECT_EQ(far.get_key_low(), 69);
}

TEST_F(ZoneMapPage, ANoteFromTheAudioThreadRedrawsTheMapAtTheNextIdle) {
    layer = add_layer();
    zone& z = add(60, 62, 0, 127, false);
    layer->set_second_flags(layer->get_second_flags() | zone_editor::show_held_notes | zone_editor::play_indication);
    ASSERT_TRUE(open());
    show_page();
    dispatch(effEditIdle);
    zone_editor* m = map();
    ASSERT_NE(m, nullptr);
    m->set_key_offset(40);
    dispatch(effEditIdle);
    ASSERT_FALSE(m->isDirty());
    const int64_t inside_x = (61 - 40) * 10 + 5;
    driver.render();
    const CColor before = map_pixel(inside_x, 20);

    play(61, 100);
    EXPECT_TRUE(m->isDirty());
    dispatch(effEditIdle);
    EXPECT_FALSE(m->isDirty());
    driver.render();
    // The held note's cell, at the velocity the layer played it with.
    dsp::sampler::locked_pointer_list<midi::held_note> held;
    dsp::sampler::copy_pointer_list_locked(layer->get_shown_held_notes(), held);
    ASSERT_EQ(held.items.size(), 1u);
    EXPECT_EQ(held.items[0].note, 61);
    const int64_t cell_y = (127 - held.items[0].velocity) * 2;
    EXPECT_EQ(map_pixel(inside_x, cell_y), zone_editor::frame_colour);
    // The sounding zone is framed only: its inside shows the ground now.
    const CColor now = map_pixel(inside_x, 20);
    EXPECT_NE(now, before);
    EXPECT_EQ(now, VST::quendel::palette(17, 2));
    EXPECT_EQ(map_pixel((60 - 40) * 10, 20), zone_editor::frame_colour);
    (void)z;
}

TEST_F(ZoneMapPage, ReviewPictures) {
    every_state();
    ASSERT_TRUE(open());
    show_page();
    zone_editor* m = map();
    ASSERT_NE(m, nullptr);
    m->set_key_offset(20);
    dispatch(effEditIdle);
    save("zone_map_states");

    // A move of the selected zones with its box, the mouse held.
    const int64_t x = (39 - 20) * 10 + 5;
    const int64_t y = (127 - 30) * 2;
    press(x, y);
    move(x + 40, y - 30);
    dispatch(effEditIdle);
    save("zone_map_move");
    release(x + 40, y - 30);
    layer->undo_zones();

    // A rubber band from empty ground, with Shift.
    press(30, 20, kLButton | kShift);
    move(260, 200, kLButton | kShift);
    dispatch(effEditIdle);
    save("zone_map_rubber_band");
    release(260, 200, kLButton | kShift);

    // Zoomed in on the crossfades, and a held note.
    m->zoom_keys_in();
    m->zoom_velocities_in();
    m->set_key_offset(34);
    m->set_velocity_offset(20);
    play(40, 90);
    dispatch(effEditIdle);
    save("zone_map_zoomed_held_note");
}

} // namespace zone_map_page_tests
