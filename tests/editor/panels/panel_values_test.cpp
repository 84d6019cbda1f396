// The small readers of panel descriptions: targets, bindings, points, colours, rectangles,
// note lists and the initial values of value ranges.
#include "editor/panels/panel_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace panel_values_test {

using quendel::parse_target;
using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;

TEST(PanelValues, IdsNameTargets) {
    struct row {
        const char* id;
        int32_t target;
    };
    const row rows[] = {
        {"custom control 1", 0},
        {"custom control 8", 7},
        {"custom control 9", 16},
        {"custom control 64", 119},
        {"custom button 1", 8},
        {"CUSTOM BUTTON 9", 24},
        {"custom button 64", 127},
        {"Custom Control 2", 1},
        {"custom control 65", -1},
        {"custom control 0", -1},
        {"custom control ", -1},
        {"custom control -3", -1},
        {"custom control 99999999999999", -1},
        {"custom control x", -1},
        {"custom button 0", -1},
        {"custom controls 1", -1},
        {"volume", 135},
        {"VOLUME", 135},
        {"panorama", 136},
        {"pitch", 137},
        {"output vu meter", 128},
        {"Output VU Meter Left", 138},
        {"output vu meter right", 139},
        {"ahdsr value", 134},
        {"attack fader", 129},
        {"hold fader", 130},
        {"decay fader", 131},
        {"sustain fader", 132},
        {"release fader", 133},
        {"volume ", -1},
        {"", -1},
        {"keyswitch active/C3", -1},
    };
    for (const row& r : rows) EXPECT_EQ(parse_target(r.id), r.target) << '"' << r.id << '"';
}

TEST(PanelValues, BoundItemsCarryTheFifteenValues) {
    struct row {
        int32_t target;
        int32_t kind;
        int32_t number;
        float curve;
    };
    const row rows[] = {
        {0, 10, 0, 0.0f},    {127, 10, 127, 0.0f}, {128, 9, 30, 0.0f}, {129, 9, 14, -2.0f}, {130, 9, 15, 1.0f},
        {131, 9, 16, -2.0f}, {132, 9, 17, 1.0f},   {133, 9, 18, -2.0f}, {135, 9, 0, 2.0f},  {136, 9, 1, 0.0f},
        {137, 9, 2, 0.0f},   {138, 9, 28, 0.0f},   {139, 9, 29, 0.0f},
    };
    for (const row& r : rows) {
        const dsp::sampler::automation_item item = quendel::bound_item(r.target, 3, 44, 60);
        EXPECT_EQ(item.target_type, r.kind) << r.target;
        EXPECT_EQ(item.parameter, r.number) << r.target;
        EXPECT_EQ(item.curve, r.curve) << r.target;
        EXPECT_EQ(item.set_index, 3);
        EXPECT_EQ(item.layer_id, 44);
        EXPECT_EQ(item.address, 60);
        EXPECT_EQ(item.minimum, 0.0f);
        EXPECT_EQ(item.maximum, 1.0f);
        EXPECT_EQ(item.source_number + item.id + item.kind + item.section_id + item.group_id, 0);
    }
    // Unbound: fifteen zeros; the buttons' unbound item has only its twelfth value.
    for (int32_t unbound : {-1, 134, 140, 1000}) {
        const dsp::sampler::automation_item item = quendel::bound_item(unbound, 3, 44, 60);
        EXPECT_EQ(item.target_type, 0);
        EXPECT_EQ(item.layer_id, 0);
        EXPECT_EQ(item.address, 0);
        EXPECT_EQ(item.maximum, 0.0f);
    }
    const dsp::sampler::automation_item button = quendel::unbound_button_item();
    EXPECT_EQ(button.target_type, 0);
    EXPECT_EQ(button.maximum, 1.0f);
}

TEST(PanelValues, PointsColoursAndIntegersHoldToTheirBounds) {
    EXPECT_EQ(quendel::parse_point(""), CPoint(0, 0));
    EXPECT_EQ(quendel::parse_point("3,4"), CPoint(3, 4));
    EXPECT_EQ(quendel::parse_point(" 7 , -2"), CPoint(7, -2));
    EXPECT_EQ(quendel::parse_point("9"), CPoint(9, 0));
    EXPECT_EQ(quendel::parse_point("99999999999,-99999999999"), CPoint(32767, -32768));
    EXPECT_EQ(quendel::leading_int("  -12abc"), -12);
    EXPECT_EQ(quendel::leading_int("99999999999999999999"), INT32_MAX);
    EXPECT_EQ(quendel::leading_int("x"), 0);

    const CColor fallback{1, 2, 3, 4};
    struct row {
        const char* text;
        CColor colour;
    };
    const row rows[] = {
        {"", fallback},
        {"10,20,30", {10, 20, 30, 255}},
        {"10, 20, 30, 40", {10, 20, 30, 40}},
        {"300,-5,255,1000", {255, 0, 255, 255}},
        {"7", {7, 0, 0, 255}},
    };
    for (const row& r : rows) {
        const CColor c = quendel::parse_color(r.text, fallback);
        EXPECT_EQ(c.red, r.colour.red) << r.text;
        EXPECT_EQ(c.green, r.colour.green) << r.text;
        EXPECT_EQ(c.blue, r.colour.blue) << r.text;
        EXPECT_EQ(c.alpha, r.colour.alpha) << r.text;
    }
    EXPECT_EQ(quendel::rect_of_size(10, 20, 100, 40), CRect(10, 20, 110, 60));
    EXPECT_EQ(quendel::rect_of_size(32000, 0, 5000, INT32_MAX), CRect(32000, 0, 32767, 32767));
    EXPECT_EQ(quendel::ordered(CRect(10, 10, 5, 2)), CRect(10, 10, 10, 10));
}

TEST(PanelValues, InitialValuesOfRanges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct row {
        double minimum, maximum, default_value, k;
        double expected;
    };
    const row rows[] = {
        {0, 10, 5, 2, 0.25},   {0, 10, 5, 1, 0.5},   {5, 5, 5, 1, 0.0},  {0, 10, 20, 1, 1.0},
        {0, 10, -4, 1, 0.0},   {10, 0, 5, 1, 0.5},   {0, 10, nan, 1, 0.0}, {-1e9, 1e9, 0, 1, 0.5},
    };
    for (const row& r : rows)
        EXPECT_DOUBLE_EQ(quendel::initial_fraction(r.minimum, r.maximum, r.default_value, r.k), r.expected)
            << r.minimum << " " << r.maximum << " " << r.default_value << " " << r.k;
    EXPECT_EQ(quendel::curve_of(0), 0.001);
    EXPECT_EQ(quendel::curve_of(10), 4.0);
    EXPECT_EQ(quendel::curve_of(nan), 1.0);
    EXPECT_EQ(quendel::held_value(1e300), 1e9);
}

TEST(PanelValues, NoteListsKeepValidNotesInOrder) {
    EXPECT_EQ(quendel::parse_note_list("C3, E3,G3"), (std::vector<int32_t>{60, 64, 67}));
    EXPECT_EQ(quendel::parse_note_list("C3,C3, 61"), (std::vector<int32_t>{60, 60, 61}));
    EXPECT_EQ(quendel::parse_note_list("piano"), std::vector<int32_t>{});
    EXPECT_EQ(quendel::parse_note_list("200, C3,,"), std::vector<int32_t>{60});
    std::string many;
    for (int i = 0; i < 300; ++i) many += "C3,";
    EXPECT_EQ(quendel::parse_note_list(many).size(), quendel::max_notes);
}

TEST(PanelValues, UrlsLoseTheirEmptyElements) {
    EXPECT_EQ(quendel::normalize_url("com.files.base//config/demo/"), "com.files.base/config/demo");
    EXPECT_EQ(quendel::normalize_url("/a"), "a");
    EXPECT_EQ(quendel::normalize_url(""), "");
}

} // namespace panel_values_test
