// The slice editor in a custom panel of a library made in the test: its slot state in the
// layer script's dsp_state (a small script of our own), the display's regions, selection, border
// drags, reassignment and drag-out payloads, the pads with their dropped payloads, the move
// area's band, zoom and scroll of the edit view, and dropped audio files.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../core/editor_fixture.h"
#include "audio/files/wave_writer.h"
#include "audio/tools/static_buffer_sample_source.h"
#include "base/notifications/notification_center.h"
#include "base/test_wait.h"
#include "base/tools/marker.h"
#include "controls/buttons.h"
#include "controls/slider.h"
#include "controls/text_edit.h"
#include "editor/graphics/graphic_library_holder.h"
#include "editor/panels/panel_source.h"
#include "editor/sample/saro_slice_display_edit.h"
#include "editor/sample/saro_slice_edit_view.h"
#include "editor/sample/saro_slice_pads.h"
#include "editor/sample/saro_slice_state.h"
#include "engine/layer/layer_audio.h"
#include "engine/script/lua_performance.h"
#include "gui/drag_container.h"
#include "modulation/midi_region_ex.h"
#include "../panels/panel_fixture.h"
#include "plugin/global_data.h"
#include "plugin/graphics_library_maker.h"
#include "voice/zone_sample.h"

namespace saro_slice_test {

using platform::gui::CPoint;
using platform::gui::CRect;
using VST::quendel::saro_slice_display_edit;
using VST::quendel::saro_slice_edit_view;
using VST::quendel::saro_slice_keyboard_key_display;
namespace slice = VST::quendel::saro_slice;

constexpr int32_t slice_length = 55600;
constexpr int32_t slice_step = 5560;

const char* const slice_script =
    "dsp_state = { slices = {}, reverse = {}, locked = {}, loop = {}, one_shot = {} }\n"
    "function create_if_needed_and_randomize_slices() for i = 1, 8 do dsp_state.slices[i] = 'Marker' .. i end end\n"
    "function create_and_randomize_slices() for i = 1, 8 do dsp_state.slices[i] = 'Marker' .. (9 - i) end end\n";

struct slice_graphics_maker {
    slice_graphics_maker() { oberlune::install_graphics_library_maker(&quendel::filez::make_graphic_library); }
    ~slice_graphics_maker() { oberlune::install_graphics_library_maker(nullptr); }
};

struct slice_frames {
    slice_frames() : data(std::size_t(slice_length)) {
        for (int32_t f = 0; f < slice_length; ++f) data[std::size_t(f)] = 0.7f * float(std::sin(f * 0.05)) * float((f % slice_step) < 2000);
        pointer = data.data();
    }
    std::vector<float> data;
    float* pointer = nullptr;
};

class slice_source : private slice_frames, public audio::static_buffer_sample_source {
public:
    slice_source() : static_buffer_sample_source(&pointer, slice_length, 1, 0, 44100.0f) {}
};

std::vector<std::unique_ptr<slice_source>>& slice_sources() {
    static std::vector<std::unique_ptr<slice_source>> all;
    return all;
}

// The panel: the slice editor over the top, three pads (slots 1, 3 and 8) below.
const std::string slice_panel =
    "<panel><background file_ref=\"back.png\"/>"
    "<slice_edit name=\"slices\"><position>0,0,560,262</position><background_gfx file_ref=\"back.png\"/>"
    "<handle_gfx file_ref=\"bar.png\"/><reverse_button_gfx file_ref=\"button.png\" height=\"20\"/>"
    "<lock_button_gfx file_ref=\"button.png\" height=\"20\"/><loop_button_gfx file_ref=\"button.png\" height=\"20\"/>"
    "<resize_handle_gfx file_ref=\"grip.png\" height=\"16\"/></slice_edit>"
    "<slice_keyboard_key note=\"C3\" slice_index=\"1\"><position>10,300,60,340</position>"
    "<background_gfx file_ref=\"pad.png\" height=\"40\"/></slice_keyboard_key>"
    "<slice_keyboard_key note=\"D3\" slice_index=\"3\"><position>70,300,120,340</position>"
    "<background_gfx file_ref=\"pad.png\" height=\"40\"/></slice_keyboard_key>"
    "<slice_keyboard_key note=\"E3\" slice_index=\"8\"><position>130,300,180,340</position>"
    "<background_gfx file_ref=\"pad.png\" height=\"40\"/></slice_keyboard_key>"
    "</panel>";

struct slice_panel_editor {
    slice_graphics_maker maker;
    editor_test::editor_fixture f;
    dsp::sampler::layer_audio* layer = nullptr;

    // Markers at 5560 k for k = 1..9 ("Marker1" to "Marker9"), nothing before 5560.
    explicit slice_panel_editor(bool with_zone = true) {
        f.tmp.file("content/config/demo/product.xml",
                   std::string("<root><product_config><name>Demo</name><oberlune><quick_edit size=\"573,592\" version=\"1\">") +
                       slice_panel + "</quick_edit></oberlune></product_config></root>");
        f.tmp.file("content/config/demo/back.png", panel_test::plain_png(573, 592, "#2a3440"));
        f.tmp.file("content/config/demo/bar.png", panel_test::plain_png(30, 10, "#8090a0"));
        f.tmp.file("content/config/demo/button.png", panel_test::plain_png(20, 60, "#c08040"));
        f.tmp.file("content/config/demo/grip.png", panel_test::plain_png(8, 16, "#f0f0f0"));
        f.tmp.file("content/config/demo/pad.png", panel_test::painted_png(
                                                      "size 1 50 160\n1 0 0 50 40 panel fill=#406040\n"
                                                      "1 0 40 50 40 panel fill=#60c060\n1 0 80 50 40 panel fill=#c0c040\n"
                                                      "1 0 120 50 40 panel fill=#303030\n"));
        oberlune::global_data& global = f.plugin->get_global_data();
        global.get_products().read_config_folders(global.get_file_access(), &global.get_libraries());
        layer = f.add_layer(true);
        layer->get_info().set(quendel::product_config_text, "Demo");
        layer->set_script(std::make_unique<dsp::sampler::lua_performance>(layer, 1, "slices",
                                                                          dsp::sampler::script_folders{}, slice_script));
        if (with_zone) {
            slice_sources().push_back(std::make_unique<slice_source>());
            dsp::sampler::zone_settings s;
            s.root_key = 60;
            s.key_low = 60;
            s.key_high = 72;
            layer->add_zone(dsp::sampler::zone(s, dsp::sampler::zone_sample(slice_sources().back().get(), nullptr,
                                                                          "file:/loops/loop.wav")));
            tools::marker_list list(slice_length);
            for (int32_t k = 1; k <= 9; ++k) list.append(k * slice_step, k * slice_step, 0, std::string());
            list.sort();
            list.update_ends();
            sample()->slices().create(list);
        }
        EXPECT_TRUE(f.open());
        idle();
    }
    dsp::sampler::zone_sample* sample() { return &layer->get_first_audio_zone()->sample(); }
    void idle() {
        f.editor->idle();
        f.driver.idle();
    }
    // Idle passes until a dropped file's import has started and ended, and one after it.
    void idle_until_imported() {
        const auto pass = [&] {
            idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        for (int i = 0; i < 3; ++i) pass();
        EXPECT_TRUE(testing_support::wait_until([&] { return !display().is_importing(); }, pass));
        idle();
    }
    saro_slice_edit_view* view() {
        platform::gui::CViewContainer* panel = f.editor->custom_panel_container;
        for (int32_t i = 0; panel && i < panel->getNbViews(); ++i)
            if (auto* v = dynamic_cast<saro_slice_edit_view*>(panel->getView(i))) return v;
        return nullptr;
    }
    saro_slice_display_edit& display() { return *view()->get_display(); }
    saro_slice_keyboard_key_display* pad(int32_t slot) {
        platform::gui::CViewContainer* panel = f.editor->custom_panel_container;
        for (int32_t i = 0; panel && i < panel->getNbViews(); ++i)
            if (auto* p = dynamic_cast<saro_slice_keyboard_key_display*>(panel->getView(i)); p && p->slot == slot) return p;
        return nullptr;
    }
    void set_slot(int32_t slot, const std::string& name) {
        slice::run_statement(layer, slice::name_statement(slot, name));
    }
    std::string slot_name(int32_t slot) { return slice::read_slot_names(layer)[std::size_t(slot)]; }
    // The inner container's column of a frame (the display's left edge is 0).
    double x_of(double frame) { return display().frame_to_pixel(frame); }
    void press(double x, int32_t buttons = platform::gui::kLButton, double y = 100) {
        CPoint p{int64_t(x), int64_t(y)};
        display().onMouseDown(p, buttons);
    }
    void move(double x, int32_t buttons = platform::gui::kLButton, double y = 100) {
        CPoint p{int64_t(x), int64_t(y)};
        display().onMouseMoved(p, buttons);
    }
    void release(double x, double y = 100) {
        CPoint p{int64_t(x), int64_t(y)};
        display().onMouseUp(p, platform::gui::kLButton);
    }
    // A press in the middle of the marker's region selects its slot.
    void select(int32_t marker) {
        const double x = x_of(marker * slice_step + slice_step / 2);
        press(x);
        release(x);
    }
    tools::marker_ptr region(const std::string& name) {
        const tools::marker_lookup_ptr l = sample()->slices().get_lookup();
        return l ? l->find(name) : tools::marker_ptr();
    }
    void render() { f.driver.render(); }
};

// ---- the slot state -------------------------------------------------------------------------------

TEST(SliceSlotState, NamesAreStoredExactlyAndNothingElseRuns) {
    slice_panel_editor p;
    const std::string names[] = {"it's", std::string("line\nbreak"), std::string("nul\0byte", 8), "'); os.exit(); ('",
                                 "back\\slash", "cr\r", "digits\0017", "Marker1"};
    for (int32_t i = 0; i < 8; ++i) p.set_slot(i, names[i]);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(p.slot_name(i), names[i]) << i;
    EXPECT_EQ(slice::name_statement(0, std::string("a\0b", 3)), "dsp_state.slices[1] = 'a\\000b'");
    EXPECT_EQ(slice::name_statement(7, "it's"), "dsp_state.slices[8] = 'it\\'s'");
    EXPECT_EQ(slice::play_mode_statement(2, 1), "dsp_state.loop[3] = true\r\ndsp_state.one_shot[3] = false");
    EXPECT_EQ(slice::slot_mask(slice::read_slot_names(p.layer)), 0xFF);
}

TEST(SliceSlotState, AScriptWithoutTheSliceTablesChangesNothing) {
    slice_panel_editor p;
    p.layer->set_script(std::make_unique<dsp::sampler::lua_performance>(p.layer, 1, "plain",
                                                                        dsp::sampler::script_folders{}, "x = 1"));
    p.set_slot(0, "Marker1");
    p.display().randomize_slices();
    EXPECT_EQ(p.slot_name(0), "");
    EXPECT_EQ(p.display().get_slot_mask(), 0);
}

TEST(SliceSlotState, SlotButtonsWriteTheSelectedSlotsFlags) {
    slice_panel_editor p;
    saro_slice_edit_view& v = *p.view();
    // No slot selected: nothing written.
    v.get_play_mode()->setValue(0.5f);
    v.valueChanged(nullptr, v.get_play_mode());
    v.get_reverse()->setValue(1.0f);
    v.valueChanged(nullptr, v.get_reverse());
    EXPECT_FALSE(slice::read_flag(p.layer, "loop", 0));
    EXPECT_FALSE(slice::read_flag(p.layer, "reverse", 0));

    p.set_slot(1, "Marker3");
    p.select(3);
    ASSERT_EQ(p.display().selected_slot, 1);
    const struct {
        float value;
        bool loop, one_shot;
    } rows[] = {{0.5f, true, false}, {1.0f, false, true}, {0.0f, false, false}};
    for (const auto& r : rows) {
        v.get_play_mode()->setValue(r.value);
        v.valueChanged(nullptr, v.get_play_mode());
        EXPECT_EQ(slice::read_flag(p.layer, "loop", 1), r.loop) << r.value;
        EXPECT_EQ(slice::read_flag(p.layer, "one_shot", 1), r.one_shot) << r.value;
    }
    v.get_lock()->setValue(1.0f);
    v.valueChanged(nullptr, v.get_lock());
    EXPECT_TRUE(slice::read_flag(p.layer, "locked", 1));
    EXPECT_FALSE(slice::read_flag(p.layer, "locked", 0)) << "only the selected slot";
    v.get_reverse()->setValue(1.0f);
    v.valueChanged(nullptr, v.get_reverse());
    EXPECT_TRUE(slice::read_flag(p.layer, "reverse", 1));
    // The buttons show the flags of a slot once it is selected again.
    p.select(0 + 5);
    p.set_slot(1, "Marker3");
    p.select(3);
    EXPECT_FLOAT_EQ(v.get_reverse()->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(v.get_lock()->getValue(), 1.0f);
    EXPECT_TRUE(v.get_reverse()->isVisible());
}

// ---- the payload ----------------------------------------------------------------------------------

TEST(SlicePayload, TheDocumentAndItsReader) {
    EXPECT_EQ(slice::payload_text("Marker3"),
              "<?xml version=\"1.0\" ?>\n<root>\n\t<drag_n_drop>\n\t\t<type>saro slice</type>\n\t\t<data>\n"
              "\t\t\t<name>Marker3</name>\n\t\t</data>\n\t</drag_n_drop>\n</root>\n");
    const struct {
        const char* what;
        std::string bytes;
        std::optional<std::string> name;
    } rows[] = {
        {"a payload", slice::payload_text("Marker3"), "Marker3"},
        {"a name with markup", slice::payload_text("a<b&c"), "a<b&c"},
        {"no drag_n_drop", "<root><data><name>x</name></data></root>", std::nullopt},
        {"no name", "<root><drag_n_drop><data/></drag_n_drop></root>", ""},
        {"not XML", "just text", std::nullopt},
        {"empty", "", std::nullopt},
        {"1 MB", std::string("<root><drag_n_drop><data><name>x</name></data></drag_n_drop>") + std::string(1 << 20, ' ') + "</root>",
         std::nullopt},
    };
    for (const auto& r : rows) EXPECT_EQ(slice::read_payload(r.bytes), r.name) << r.what;
}

// ---- the display ----------------------------------------------------------------------------------

TEST(SliceDisplay, ShowsTheFirstAudioZoneAndClicksSelectSlots) {
    slice_panel_editor p;
    saro_slice_display_edit& d = p.display();
    ASSERT_EQ(d.get_current_sample(), p.sample());
    EXPECT_TRUE(d.is_hint_shown());
    p.set_slot(0, "Marker2");
    p.set_slot(2, "Marker4");
    p.idle();

    // A click on a slot region selects it; on a free region clears the selection. Each plays
    // the region under it.
    const auto previewed = [&] {
        const bool playing = p.layer->get_preview().has_voices();
        p.layer->stop_preview();
        return playing;
    };
    EXPECT_FALSE(previewed());
    p.select(4);
    EXPECT_TRUE(previewed());
    EXPECT_EQ(d.selected_slot, 2);
    EXPECT_EQ(d.get_selected_name(), "Marker4");
    EXPECT_FALSE(d.is_hint_shown()) << "a press hides the hint";
    EXPECT_EQ(p.view()->get_ruler()->selected_slot, 2);
    EXPECT_EQ(p.view()->get_ruler()->band_start, 4 * slice_step);
    p.select(4);
    EXPECT_EQ(d.selected_slot, 2) << "the selected one stays selected";
    EXPECT_TRUE(previewed());
    p.select(6);
    EXPECT_TRUE(previewed());
    EXPECT_EQ(d.selected_slot, -1);
    EXPECT_EQ(d.get_selected_name(), "");
    EXPECT_EQ(p.view()->get_ruler()->selected_slot, -1) << "no band";
    EXPECT_FALSE(p.view()->get_reverse()->isVisible());

    // Another button: nothing, handled.
    CPoint at(int64_t(p.x_of(2 * slice_step + 100)), 100);
    EXPECT_EQ(d.onMouseDown(at, 8), platform::gui::kMouseEventHandled);
    EXPECT_EQ(d.selected_slot, -1);

    // The pads follow the notifications.
    p.select(2);
    p.idle();
    ASSERT_NE(p.pad(0), nullptr);
    EXPECT_EQ(p.pad(0)->selected_slot, 0);
    EXPECT_EQ(p.pad(0)->slot_mask, 0b101);
    EXPECT_EQ(p.pad(0)->shown_image(), saro_slice_keyboard_key_display::image_selected);
    EXPECT_EQ(p.pad(2)->shown_image(), saro_slice_keyboard_key_display::image_plain);
    EXPECT_EQ(p.pad(7)->shown_image(), saro_slice_keyboard_key_display::image_empty);
}

TEST(SliceDisplay, ALayerWithoutAudioZonesShowsNothingAndAPressChangesNothing) {
    slice_panel_editor p(false);
    saro_slice_display_edit& d = p.display();
    EXPECT_EQ(d.get_current_sample(), nullptr);
    EXPECT_EQ(d.get_draw_data(), nullptr);
    p.render();
    EXPECT_EQ(d.handle_marker_id, 0);
    CPoint at(100, 100);
    EXPECT_EQ(d.onMouseDown(at, platform::gui::kLButton), platform::gui::kMouseEventHandled);
    EXPECT_EQ(d.drag_mode, 0);
    EXPECT_TRUE(d.is_hint_shown());
}

TEST(SliceDisplay, ZoomKeepsTheHintAScrollHidesIt) {
    slice_panel_editor p;
    saro_slice_display_edit& d = p.display();
    ASSERT_TRUE(d.is_hint_shown());
    d.setDirty(false);
    d.set_zoom(4.0f);
    EXPECT_TRUE(d.isDirty());
    EXPECT_TRUE(d.is_hint_shown());
    d.set_scroll_offset(10.0);
    EXPECT_FALSE(d.is_hint_shown());
}

TEST(SliceDisplay, APadOfAnotherLayerLeavesTheHint) {
    slice_panel_editor p;
    dsp::sampler::layer_audio* other = p.f.add_layer(false);
    slice::post_pad_pressed(other, 0);
    EXPECT_TRUE(p.display().is_hint_shown());
    slice::post_pad_pressed(p.layer, 0);
    EXPECT_FALSE(p.display().is_hint_shown());
}

TEST(SliceDisplay, RandomizeLetsTheScriptChooseAndClearsTheSelection) {
    slice_panel_editor p;
    p.set_slot(0, "Marker2");
    p.select(2);
    p.view()->randomize();
    EXPECT_EQ(p.display().selected_slot, -1);
    EXPECT_EQ(p.slot_name(0), "Marker8");
    EXPECT_EQ(p.display().slot_mask, 0xFF);
    EXPECT_FALSE(p.display().is_hint_shown());
}

TEST(SliceDisplay, DragOutWritesOnePayloadPerSecondAndLeavesTheRandomGenerator) {
    slice_panel_editor p;
    saro_slice_display_edit& d = p.display();
    d.clock = [] { return int64_t(1700000000); };
    std::srand(77);
    const int expected = std::rand();
    std::srand(77);
    std::string first;
    for (int i = 0; i < 2; ++i) {
        const double x = p.x_of(5 * slice_step + 300);
        p.press(x);
        p.move(x + 20);
        EXPECT_EQ(d.drag_mode, saro_slice_display_edit::drag_out);
        p.release(x + 20);
        if (i == 0) first = d.last_payload_path;
    }
    EXPECT_EQ(std::rand(), expected) << "the process-wide generator is not reseeded";
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(d.last_payload_path, first) << "the same second, the same file";
    const std::filesystem::path written(first);
    EXPECT_EQ(written.filename().string().size(), 16u + 4u);
    EXPECT_EQ(written.extension(), ".xml");
    std::string text;
    if (FILE* file = std::fopen(first.c_str(), "rb")) {
        char b[512];
        for (std::size_t n; (n = std::fread(b, 1, sizeof b, file)) > 0;) text.append(b, n);
        std::fclose(file);
    }
    EXPECT_EQ(text, slice::payload_text("Marker5"));

    // No region under the press: drag-out mode, nothing written.
    d.last_payload_path.clear();
    p.press(p.x_of(1000));
    p.move(p.x_of(1000) + 20);
    EXPECT_EQ(d.drag_mode, saro_slice_display_edit::drag_out);
    EXPECT_EQ(d.last_payload_path, "");
    p.release(p.x_of(1000) + 20);
}

TEST(SliceDisplay, ReassignmentSkipsTheRegionsOfOtherSlots) {
    slice_panel_editor p;
    saro_slice_display_edit& d = p.display();
    p.set_slot(0, "Marker3");
    p.set_slot(1, "Marker5");
    p.select(3);
    ASSERT_EQ(d.selected_slot, 0);
    const double from = p.x_of(3 * slice_step + 2000);
    p.press(from);
    p.move(p.x_of(5 * slice_step + 2000));
    EXPECT_EQ(d.drag_mode, saro_slice_display_edit::drag_reassign);
    EXPECT_EQ(p.slot_name(0), "Marker3") << "across another slot's region: unchanged";
    EXPECT_EQ(d.get_selected_name(), "Marker3");
    p.move(p.x_of(6 * slice_step + 2000));
    EXPECT_EQ(p.slot_name(0), "Marker6");
    EXPECT_EQ(d.get_selected_name(), "Marker6");
    p.release(p.x_of(6 * slice_step + 2000));
    EXPECT_EQ(d.drag_mode, 0);
}

// Slot 1 "Marker3" [16680, 22240) selected; slot 2 "Marker5" [27800, 33360) after it and
// slot 3 "Marker1" [5560, 11120) before it.
struct border_case {
    const char* what;
    bool end_border;
    double to_frame; // where the mouse goes, before the grab offset
    bool alt;
    int32_t start, end; // the selected region afterwards
};

TEST(SliceBorderDrag, BordersStayWithinTheirLimitsAndSnap) {
    const border_case rows[] = {
        {"start far right stops 1000 before the end", false, 1.0e9, true, 21240, 22240},
        {"start far left stops at the previous slot's end", false, -1.0e9, true, 11120, 22240},
        {"start with Alt follows the mouse", false, 14000, true, 14000, 22240},
        {"start without Alt snaps to the region's start", false, 12000, false, 11120, 22240},
        {"start without Alt snaps to the region's end", false, 16000, false, 16680, 22240},
        {"end far right stops at the next slot's start", true, 1.0e9, true, 16680, 27800},
        {"end far left stops 1000 after the start", true, -1.0e9, true, 16680, 17680},
        {"end with Alt follows the mouse", true, 25000, true, 16680, 25000},
        {"end without Alt snaps to the region's end", true, 26000, false, 16680, 27800},
        {"end without Alt snaps to the region's start", true, 23000, false, 16680, 22240},
    };
    for (const border_case& r : rows) {
        slice_panel_editor p;
        saro_slice_display_edit& d = p.display();
        p.set_slot(0, "Marker3");
        p.set_slot(1, "Marker5");
        p.set_slot(2, "Marker1");
        p.select(3);
        p.render();
        ASSERT_NE(d.handle_marker_id, 0) << r.what;
        const CRect& handle = r.end_border ? d.handle_b : d.handle_a;
        const double hx = double(handle.left + handle.right) / 2.0, hy = double(handle.top + handle.bottom) / 2.0;
        p.press(hx, platform::gui::kLButton, hy);
        ASSERT_EQ(d.drag_mode, r.end_border ? 6 : 5) << r.what;
        const double grab = hx - std::trunc(p.x_of(r.end_border ? 22240 : 16680));
        const double x = r.to_frame > 1.0e8 ? 5000.0 : r.to_frame < -1.0e8 ? -5000.0 : p.x_of(r.to_frame) + grab + 0.5;
        p.move(x, platform::gui::kLButton | (r.alt ? platform::gui::kAlt : 0), hy);
        const tools::marker_ptr m = p.region("Marker3");
        ASSERT_NE(m, nullptr) << r.what;
        EXPECT_NEAR(m->get_start(), r.start, r.alt && r.to_frame > -1.0e8 && r.to_frame < 1.0e8 ? 120 : 0) << r.what;
        EXPECT_NEAR(m->get_end(), r.end, r.alt && r.to_frame > -1.0e8 && r.to_frame < 1.0e8 ? 120 : 0) << r.what;
        p.release(x, hy);
        EXPECT_EQ(d.drag_mode, 0) << r.what;
        ASSERT_NE(p.region("Marker5"), nullptr) << "the next slot keeps its region: " << r.what;
        EXPECT_EQ(p.region("Marker5")->get_start(), 27800) << r.what;
        EXPECT_EQ(p.region("Marker1")->get_end(), 11120) << r.what;
    }
}

TEST(SliceBorderDrag, AHandlePressAfterTheSelectionChangedIsAPressOnTheWaveform) {
    slice_panel_editor p;
    saro_slice_display_edit& d = p.display();
    p.set_slot(0, "Marker3");
    p.set_slot(1, "Marker5");
    p.select(3);
    p.render();
    const CRect handle = d.handle_a;
    p.select(5); // no drawing since
    p.press(double(handle.left + handle.right) / 2.0, platform::gui::kLButton, double(handle.top + handle.bottom) / 2.0);
    EXPECT_EQ(d.drag_mode, saro_slice_display_edit::drag_pressed);
    EXPECT_EQ(d.selected_slot, 0) << "the region under it is selected";
}

TEST(SliceBorderDrag, ADragWhoseSampleWentAwayWritesNothing) {
    slice_panel_editor p;
    saro_slice_display_edit& d = p.display();
    p.set_slot(0, "Marker3");
    p.select(3);
    p.render();
    const CRect handle = d.handle_b;
    p.press(double(handle.left + handle.right) / 2.0, platform::gui::kLButton, 120);
    ASSERT_EQ(d.drag_mode, 6);
    const tools::marker_lookup_ptr before = p.sample()->slices().get_lookup();
    dsp::sampler::zone_ptr kept = p.layer->get_first_audio_zone();
    p.layer->remove_all_audio_zones();
    p.move(5000, platform::gui::kLButton | platform::gui::kAlt, 120);
    EXPECT_EQ(kept->sample().slices().get_lookup().get(), before.get()) << "not written";
    p.release(5000);
}

// ---- pads -------------------------------------------------------------------------------------------

TEST(SlicePads, ADroppedPayloadNamesThePadsSlot) {
    slice_panel_editor p;
    p.idle();
    const std::string folder = p.f.tmp.folder("payloads");
    const auto file = [&](const std::string& name, const std::string& text) {
        p.f.tmp.file(std::string("payloads/") + name, text);
        return folder + "/" + name;
    };
    struct drop_case {
        const char* what;
        int32_t slot;
        std::vector<std::pair<int32_t, std::string>> items; // type, data
        std::string named;                                  // the slot's name afterwards
    };
    const std::string m4 = slice::payload_text("Marker4");
    const drop_case rows[] = {
        {"slot 3", 2, {{0, file("a.xml", m4)}}, "Marker4"},
        {"slot 1", 0, {{0, file("b.xml", m4)}}, "Marker4"},
        {"the payload in the second item", 2, {{0, file("c.txt", "no xml")}, {0, file("d.xml", m4)}}, "Marker4"},
        {"a first payload of an unknown name stops", 2,
         {{0, file("e.xml", slice::payload_text("Marker99"))}, {0, file("f.xml", m4)}}, ""},
        {"a text item", 7, {{1, m4}}, "Marker4"},
        {"a 1 MB payload", 2, {{1, std::string("<root><drag_n_drop><data><name>Marker4</name></data></drag_n_drop>") +
                                   std::string(1 << 20, ' ') + "</root>"}},
         ""},
        {"an empty name", 2, {{1, slice::payload_text("")}}, ""},
    };
    for (const drop_case& r : rows) {
        for (int32_t i = 0; i < 8; ++i) p.set_slot(i, "");
        saro_slice_keyboard_key_display* pad = p.pad(r.slot);
        ASSERT_NE(pad, nullptr) << r.what;
        platform::gui::CDragContainer drag;
        for (const auto& [type, data] : r.items) drag.addItem(type, data);
        EXPECT_TRUE(pad->onDrop(nullptr, &drag, CPoint()));
        EXPECT_EQ(p.slot_name(r.slot), r.named) << r.what;
    }
    // Through the driver's drop on the pad's place.
    for (int32_t i = 0; i < 8; ++i) p.set_slot(i, "");
    const CRect at = p.pad(2)->getViewSize();
    const CRect panel = p.f.editor->custom_panel_container->getFrameRect();
    EXPECT_TRUE(p.f.driver.drop({file("g.xml", slice::payload_text("Marker6"))}, panel.left + at.left + 5,
                                panel.top + at.top + 5));
    EXPECT_EQ(p.slot_name(2), "Marker6");
}

// ---- the move area ------------------------------------------------------------------------------------

TEST(SliceMoveArea, TheBandLinesUpWithTheRegionsAndIsClippedLeft) {
    slice_panel_editor p;
    VST::quendel::saro_slice_display_move_area& ruler = *p.view()->get_ruler();
    ASSERT_NE(ruler.geometry, nullptr);
    EXPECT_EQ(ruler.selected_slot, -1);
    p.set_slot(0, "Marker3");
    p.select(3);
    EXPECT_EQ(ruler.selected_slot, 0);
    // The ruler's offset of 1 lines the band up with the display in its inner container.
    EXPECT_EQ(ruler.column_of(3 * slice_step) - 1, p.display().snapped_column(3 * slice_step));
    p.view()->set_zoom_keeping_left_edge(1.0f);
    p.view()->get_scroll_bar()->info.position = 30000;
    p.view()->valueChanged(nullptr, p.view()->get_scroll_bar());
    EXPECT_LT(ruler.column_of(ruler.band_start), 0) << "left of the view: drawn from left of the area";
    p.render();
}

// ---- the edit view ----------------------------------------------------------------------------------

TEST(SliceEditView, ZoomInAndOutKeepTheLeftEdge) {
    slice_panel_editor p;
    saro_slice_edit_view& v = *p.view();
    saro_slice_display_edit& d = p.display();
    const float fit = d.get_frames_per_pixel();
    ASSERT_FLOAT_EQ(d.get_zoom(), fit);
    v.set_zoom_keeping_left_edge(1.0f);
    v.zoom_in();
    EXPECT_FLOAT_EQ(d.get_zoom(), 1.0f) << "never below 1";
    v.set_zoom_keeping_left_edge(0.46f * fit);
    v.zoom_out();
    EXPECT_FLOAT_EQ(d.get_zoom(), fit) << "0.92 of the fit snaps to it";
    EXPECT_FALSE(d.is_hint_shown()) << "the view's zoom hides the hint";

    // The frame at the left edge stays, unless that would scroll past the end.
    v.set_zoom_keeping_left_edge(8.0f);
    d.set_scroll_offset(1000.0);
    const double left = d.column_to_frame(d.get_scroll_offset());
    v.zoom_in();
    EXPECT_NEAR(d.column_to_frame(d.get_scroll_offset()), left, 4.0);
    EXPECT_FLOAT_EQ(d.get_zoom(), 4.0f);
    d.set_scroll_offset(d.get_max_scroll_offset());
    v.zoom_out();
    EXPECT_DOUBLE_EQ(d.get_scroll_offset(), d.get_max_scroll_offset()) << "the end shows";
    EXPECT_EQ(v.get_scroll_bar()->info.position, int64_t(d.get_scroll_offset()));
}

TEST(SliceEditView, RulerAndBarMoveEachOther) {
    slice_panel_editor p;
    saro_slice_edit_view& v = *p.view();
    v.set_zoom_keeping_left_edge(4.0f);
    v.get_ruler()->info.position = 700;
    v.valueChanged(nullptr, v.get_ruler());
    EXPECT_DOUBLE_EQ(p.display().get_scroll_offset(), 700.0);
    EXPECT_EQ(v.get_scroll_bar()->info.position, 700);
    v.get_scroll_bar()->info.position = 900;
    v.valueChanged(nullptr, v.get_scroll_bar());
    EXPECT_EQ(v.get_ruler()->info.position, 900);
    // Beyond the range: one pixel before the end of the other model.
    v.get_ruler()->info.position = 1000000;
    v.valueChanged(nullptr, v.get_ruler());
    EXPECT_EQ(v.get_scroll_bar()->info.position, v.get_scroll_bar()->info.end_position - 1);
}

TEST(SliceEditView, ThePanelScriptZoomsAndRandomizes) {
    slice_panel_editor p;
    quendel::lua_obl_display& engine = *p.f.editor->custom_panel_engine;
    EXPECT_TRUE(engine.run_chunk("slices:randomize()", "test"));
    EXPECT_EQ(p.slot_name(0), "Marker8");
    const float fit = p.display().get_frames_per_pixel();
    EXPECT_TRUE(engine.run_chunk("slices:zoom_in()", "test"));
    EXPECT_FLOAT_EQ(p.display().get_zoom(), fit * 0.5f);
    EXPECT_TRUE(engine.run_chunk("slices:zoom_out()", "test"));
    EXPECT_FLOAT_EQ(p.display().get_zoom(), fit);
}

TEST(SliceEditView, ReviewPictures) {
    slice_panel_editor p;
    for (int32_t i = 0; i < 8; ++i) p.set_slot(i, std::string("Marker") + std::to_string(i + 1));
    p.display().randomize_slices();
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/slices";
    std::filesystem::create_directories(folder);
    p.render();
    EXPECT_TRUE(p.f.driver.save_png(folder + "/eight_slots.png"));
    p.select(4);
    p.render();
    EXPECT_TRUE(p.f.driver.save_png(folder + "/selected_slot.png"));
    const CRect handle = p.display().handle_b;
    p.press(double(handle.left + handle.right) / 2.0, platform::gui::kLButton, 120);
    p.move(p.x_of(4 * slice_step + 2500), platform::gui::kLButton | platform::gui::kAlt, 120);
    p.render();
    EXPECT_TRUE(p.f.driver.save_png(folder + "/border_drag.png"));
    p.release(0);
    slice_panel_editor fresh;
    fresh.render();
    EXPECT_TRUE(fresh.f.driver.save_png(folder + "/hint.png"));
}

// ---- dropped audio ----------------------------------------------------------------------------------

std::string slice_wav(uint32_t frames) {
    std::string data;
    for (uint32_t f = 0; f < frames; ++f) data += testing_support::sample_bytes(uint16_t(int16_t((f % 64) * 300)), 2);
    return testing_support::riff(testing_support::chunk("fmt ", testing_support::fmt_payload(1, 1, 44100, 16)) +
                                 testing_support::chunk("data", data));
}

TEST(SliceDisplayDrop, OnlyTheFirstAudioFileReplacesTheAudioZones) {
    struct drop_case {
        const char* what;
        std::vector<std::string> dropped; // below content/drops
        std::string zone;                 // the audio zone afterwards; empty: the old one stays
        std::string hint;                 // the hint's text afterwards, when it shows
    };
    const drop_case rows[] = {
        {"three WAV files", {"b.wav", "a.wav", "c.wav"}, "b.wav", ""},
        {"a MIDI file", {"song.mid"}, "", "Cannot import audio file. Please use Ogg Vorbis, Wav, Aiff files."},
        {"a folder", {"folder"}, "deep.wav", ""},
        {"a file that fails to load", {"broken.wav"}, "", "Cannot import audio file."},
    };
    for (const drop_case& r : rows) {
        slice_panel_editor p;
        p.f.tmp.file("content/drops/a.wav", slice_wav(3000));
        p.f.tmp.file("content/drops/b.wav", slice_wav(4000));
        p.f.tmp.file("content/drops/c.wav", slice_wav(5000));
        p.f.tmp.file("content/drops/song.mid", std::string("MThd\0\0\0\6\0\0\0\1\3\xC0", 14));
        p.f.tmp.file("content/drops/folder/one/two/deep.wav", slice_wav(2000));
        p.f.tmp.file("content/drops/folder/notes.txt", "not audio");
        p.f.tmp.file("content/drops/broken.wav",
                     std::string("RIFF\x10\0\0\0WAVE", 12) + "fmt \xFF\xFF\xFF\x7F" + std::string(40, '\x01'));
        dsp::sampler::zone_settings midi;
        midi.key_low = midi.key_high = midi.root_key = 20;
        p.layer->add_zone(dsp::sampler::zone(midi, midi::midi_region_ex(), nullptr));
        const std::string folder = p.f.tmp.folder("content/drops");
        std::vector<std::string> paths;
        for (const std::string& name : r.dropped) paths.push_back(folder + "/" + name);
        const CRect panel = p.f.editor->custom_panel_container->getFrameRect();
        EXPECT_TRUE(p.f.driver.drop(paths, panel.left + 100, panel.top + 100)) << r.what;
        p.idle_until_imported();
        std::vector<std::string> audio;
        int32_t midi_zones = 0;
        for (const dsp::sampler::zone_ptr& z : p.layer->get_zones()) {
            if (z->is_midi_file()) {
                ++midi_zones;
                continue;
            }
            audio.push_back(z->get_name());
            if (!r.zone.empty()) {
                EXPECT_EQ(z->get_root_key(), 60) << r.what;
                EXPECT_EQ(z->get_key_low(), 60) << r.what;
                EXPECT_EQ(z->get_key_high(), 72) << r.what;
            }
        }
        EXPECT_EQ(midi_zones, 1) << "MIDI-file zones stay: " << r.what;
        EXPECT_EQ(audio, std::vector<std::string>{r.zone.empty() ? std::string() : r.zone}) << r.what;
        if (!r.zone.empty()) {
            EXPECT_EQ(p.layer->get_name(), r.zone.substr(0, r.zone.size() - 4)) << r.what;
            EXPECT_EQ(p.slot_name(0), "Marker1") << "the script made the slots: " << r.what;
            EXPECT_EQ(p.display().get_current_sample(), &p.layer->get_first_audio_zone()->sample()) << r.what;
        }
        if (!r.hint.empty()) {
            EXPECT_TRUE(p.display().is_hint_shown()) << r.what;
            EXPECT_EQ(p.view()->get_hint()->get_text().substr(0, r.hint.size()), r.hint) << r.what;
        }
        EXPECT_TRUE(p.f.ui.alerts_asked().empty()) << r.what;
    }
}

TEST(SliceDisplayDrop, TheLayerMenusFileComesFromItsOwnLayerOnly) {
    slice_panel_editor p;
    p.f.tmp.file("content/drops/menu.wav", slice_wav(3000));
    const quendel::filez::sample_url url(quendel::filez::sample_url::kind_base, "drops/menu.wav");
    dsp::sampler::layer_audio* other = p.f.add_layer(false);
    const auto post = [&](dsp::sampler::layer_audio* sender) {
        corvath::post_notification(corvath::notification_center::instance(), slice::import_notification, sender, &url);
        p.idle_until_imported();
    };
    // The layer section's assignments, its effects and the layer's modules, by id.
    const auto fixed_objects = [&] {
        dsp::sampler::keygroup& own = *p.layer->find_section(dsp::sampler::keygroup::layer_section_id);
        std::vector<int32_t> ids;
        for (const dsp::sampler::dsp_modifier& m : own.modifiers()) ids.push_back(m.get_id());
        own.effects().for_each_module([&](dsp::sampler::dsp_fx_module& m) { ids.push_back(m.get_id()); });
        for (const dsp::sampler::dsp_module& m : p.layer->get_modules()) ids.push_back(m.get_module_id());
        return ids;
    };
    post(other);
    EXPECT_EQ(p.layer->get_first_audio_zone()->get_name(), "") << "another layer's menu";
    EXPECT_EQ(fixed_objects(), std::vector<int32_t>{});
    post(p.layer);
    EXPECT_EQ(p.layer->get_first_audio_zone()->get_name(), "menu.wav");
    EXPECT_EQ(p.layer->get_name(), "menu");
    EXPECT_TRUE(p.layer->has_undo()) << "the old zones kept for undo";
    EXPECT_EQ(fixed_objects(), (std::vector<int32_t>{-5, -3, -2, -8, -6, -7, -4})) << "the slice layer's default modules";
}

TEST(SliceBorderDrag, TheAudioSideSeesWholeListsDuringADrag) {
    slice_panel_editor p;
    saro_slice_display_edit& d = p.display();
    p.set_slot(0, "Marker3");
    p.select(3);
    p.render();
    const CRect handle = d.handle_b;
    p.press(double(handle.left + handle.right) / 2.0, platform::gui::kLButton, 120);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> broken{0};
    VST::quendel::slice_marker_data& data = p.sample()->slices();
    std::thread reader([&] {
        while (!stop.load()) {
            const tools::marker_lookup_ptr l = data.get_lookup();
            if (!l) continue;
            int32_t last = -1;
            for (std::size_t i = 0; i < l->size(); ++i) {
                if (l->at(i)->get_start() < last) broken.fetch_add(1);
                last = l->at(i)->get_start();
            }
        }
    });
    for (int x = 0; x < 200; ++x) p.move(double(handle.left) + (x % 40) * 3, platform::gui::kLButton | platform::gui::kAlt, 120);
    stop.store(true);
    reader.join();
    p.release(0);
    EXPECT_EQ(broken.load(), 0);
}

} // namespace saro_slice_test
