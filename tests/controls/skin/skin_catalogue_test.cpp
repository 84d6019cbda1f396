// The catalogue reader: what a valid catalogue gives, and a line number and reason for every
// kind of fault.
#include "controls/skin/skin_catalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace quendel::skin;
using platform::gui::CPoint;

TEST(SkinCatalogue, ReadsSizesRegionsArgumentsAndLabels) {
    const catalogue skin = catalogue::parse(R"(# comment line

size 3 40 30   # size on its own line
3 0 0 40 30 panel fill=#102030 bevel=2 frame=#405060 font=11 "Hello world"
3 2 2 8 8 key colour=#ff00ff
7 4 6 10 20 strip frames=4 height=5 mark=#abcdef
7 0 0 12 3 meter offset=3 images=4 segment=2 lit=#00ff00
11 5 5 5 5 swatch colour=#010203
)",
                                            "fixture.txt");
    ASSERT_EQ(skin.bitmaps().size(), 3u);
    EXPECT_EQ(skin.bitmaps()[0].number, 3);
    EXPECT_EQ(skin.bitmaps()[2].number, 11);

    const bitmap_entry* sized = skin.find(3);
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->width, 40);
    EXPECT_EQ(sized->height, 30);
    EXPECT_EQ(sized->size_line, 3);
    EXPECT_EQ(sized->resource_id(), 130);
    ASSERT_EQ(sized->regions.size(), 2u);
    const region& panel = sized->regions[0];
    EXPECT_EQ(panel.line, 4);
    EXPECT_EQ(panel.kind, region_kind::panel);
    EXPECT_EQ(panel.rect, CRect(0, 0, 40, 30));
    EXPECT_EQ(panel.fill, (CColor{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ(panel.bevel, 2);
    EXPECT_EQ(panel.frame, (CColor{0x40, 0x50, 0x60, 255}));
    EXPECT_EQ(panel.font, 11);
    EXPECT_EQ(panel.label, "Hello world");
    EXPECT_EQ(sized->key_colour(), (CColor{255, 0, 255, 255}));

    // Without a size line the bitmap is the bounding box of its regions from (0, 0); a meter's
    // box reaches down to its last image.
    const bitmap_entry* boxed = skin.find(7);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(boxed->size_line, 0);
    EXPECT_EQ(boxed->width, 14);
    EXPECT_EQ(boxed->height, 26);
    EXPECT_FALSE(boxed->key_colour().has_value());
    EXPECT_EQ(boxed->regions[0].frame_rect(2), CRect(4, 16, 14, 21));
    EXPECT_EQ(boxed->regions[1].footprint(), CRect(0, 0, 12, 12));

    EXPECT_EQ(skin.find(11)->width, 10);
    EXPECT_EQ(skin.find(4), nullptr);
    EXPECT_EQ(skin.find(12), nullptr);
}

TEST(SkinCatalogue, ButtonShadesAreGivenOrDerivedAndAlwaysDistinct) {
    const catalogue skin = catalogue::parse("1 0 0 10 8 buttons frames=2 height=4 shades=#000000,#ffffff\n"
                                            "2 0 0 10 12 buttons frames=4 height=3 fill=#808080\n"
                                            "3 0 0 10 12 buttons frames=4 height=3 fill=#000000\n",
                                            "f");
    EXPECT_EQ(skin.find(1)->regions[0].shades, (std::vector<CColor>{{0, 0, 0, 255}, {255, 255, 255, 255}}));
    for (int32_t number : {2, 3}) {
        const std::vector<CColor>& shades = skin.find(number)->regions[0].shades;
        ASSERT_EQ(shades.size(), 4u);
        for (size_t i = 0; i < shades.size(); ++i)
            for (size_t j = i + 1; j < shades.size(); ++j) EXPECT_FALSE(shades[i] == shades[j]) << number << ": " << i << ", " << j;
    }
}

TEST(SkinCatalogue, ButtonLabelsPerStateTheDisabledFrameAndStatesLines) {
    const catalogue skin = catalogue::parse("1 0 0 10 12 buttons frames=3 height=4 disabled=2 \"off\" \"on\" \"off\"\n"
                                            "2 0 0 10 8 buttons frames=2 height=4 \"Kick\"\n"
                                            "states 3 10 normal pressed disabled\n"
                                            "3 0 0 20 30 panel\n",
                                            "f");
    const region& on_off = skin.find(1)->regions[0];
    EXPECT_EQ(on_off.labels, (std::vector<std::string>{"off", "on", "off"}));
    EXPECT_EQ(on_off.frame_label(1), "on");
    EXPECT_EQ(on_off.disabled, 2);
    const region& kick = skin.find(2)->regions[0];
    EXPECT_EQ(kick.frame_label(0), "Kick");
    EXPECT_EQ(kick.frame_label(1), "Kick");
    EXPECT_EQ(kick.disabled, -1);
    const bitmap_entry& looks = *skin.find(3);
    EXPECT_EQ(looks.states, (std::vector<std::string>{"normal", "pressed", "disabled"}));
    EXPECT_EQ(looks.state_height, 10);
    EXPECT_EQ(looks.states_line, 3);
    EXPECT_TRUE(skin.find(1)->states.empty());
}

TEST(SkinCatalogue, KnobPointersTurnFromTheFirstAngleToTheLast) {
    // 32 x 32 frames: centre (16, 16 + 32 i), radius 15, tip 13 pixels out.
    const catalogue skin = catalogue::parse("1 0 0 32 96 knob frames=3 height=32 from=-135 to=135\n", "f");
    const region& knob = skin.find(1)->regions[0];
    EXPECT_EQ(knob.knob_radius(), 15);
    const struct {
        int32_t frame;
        double angle;
        CPoint centre, tip;
    } cases[] = {
        {0, -135.0, {16, 16}, {7, 25}},
        {1, 0.0, {16, 48}, {16, 35}},
        {2, 135.0, {16, 80}, {25, 89}},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(knob.knob_angle(c.frame), c.angle);
        EXPECT_EQ(knob.knob_centre(c.frame), c.centre) << c.frame;
        EXPECT_EQ(knob.knob_tip(c.frame), c.tip) << c.frame;
    }
}

struct malformed {
    const char* name;
    const char* text;
    int32_t line;
    const char* reason;  // a part of the message
};

// Every fault on the line after a valid one, so the line number is shown to be counted.
const malformed malformed_cases[] = {
    {"bitmap number zero", "1 0 0 4 4 panel\n0 0 0 4 4 panel\n", 2, "bitmap number 0 is outside 1..9999"},
    {"bitmap number not a number", "1 0 0 4 4 panel\nx1 0 0 4 4 panel\n", 2, "bitmap number \"x1\" is not a whole number"},
    {"bitmap number too large", "1 0 0 4 4 panel\n10000 0 0 4 4 panel\n", 2, "outside 1..9999"},
    {"negative x", "1 0 0 4 4 panel\n1 -1 0 4 4 panel\n", 2, "x -1 is outside"},
    {"empty region", "1 0 0 4 4 panel\n1 0 0 0 4 panel\n", 2, "width 0 is outside"},
    {"region outside its bitmap", "size 1 10 10\n1 8 8 4 4 panel\n", 2, "region lies outside bitmap 1 (10 x 10)"},
    {"region outside a later size", "1 0 0 12 4 panel\nsize 1 10 10\n", 1, "region lies outside bitmap 1"},
    {"meter images outside", "size 1 10 10\n1 0 0 10 3 meter offset=4 images=4\n", 2, "region lies outside"},
    {"unknown kind", "1 0 0 4 4 panel\n1 0 0 4 4 gradient\n", 2, "unknown kind \"gradient\""},
    {"short region line", "1 0 0 4 4 panel\n1 0 0 4 4\n", 2, "region line is"},
    {"size above the bound", "1 0 0 4 4 panel\nsize 1 4097 10\n", 2, "width 4097 is outside 1..4096"},
    {"region beyond the bound", "1 0 0 4 4 panel\n1 4000 0 100 4 panel\n", 2, "beyond 4096"},
    {"bitmap sized twice", "size 1 10 10\nsize 1 10 10\n1 0 0 4 4 panel\n", 2, "bitmap 1 is sized twice (first on line 1)"},
    {"bad size line", "1 0 0 4 4 panel\nsize 1 10\n", 2, "size line is"},
    {"size without regions", "1 0 0 4 4 panel\nsize 2 10 10\n", 2, "bitmap 2 has no regions"},
    {"colour too short", "1 0 0 4 4 panel\n1 0 0 4 4 panel fill=#12345\n", 2, "fill \"#12345\" is not a colour"},
    {"colour not hex", "1 0 0 4 4 panel\n1 0 0 4 4 panel fill=#12345g\n", 2, "is not a colour"},
    {"argument of another kind", "1 0 0 4 4 panel\n1 0 0 4 4 panel frames=2\n", 2, "kind \"panel\" takes no argument \"frames\""},
    {"argument twice", "1 0 0 4 4 panel\n1 0 0 4 4 panel fill=#000000 fill=#000000\n", 2, "argument \"fill\" given twice"},
    {"argument without value form", "1 0 0 4 4 panel\n1 0 0 4 4 panel bevel\n", 2, "is not name=value"},
    {"label not last", "1 0 0 4 4 panel\n1 0 0 4 4 panel \"a\" bevel=1\n", 2, "the label comes last"},
    {"label without closing quote", "1 0 0 4 4 panel\n1 0 0 4 4 panel \"open\n", 2, "closing quote"},
    {"label on a key", "1 0 0 4 4 panel\n1 0 0 4 4 key colour=#000000 \"a\"\n", 2, "takes no label"},
    {"bevel wider than the panel", "1 0 0 4 4 panel\n1 0 0 4 4 panel bevel=3\n", 2, "bevel wider"},
    {"frames without height", "1 0 0 4 4 panel\n1 0 0 4 8 strip frames=2\n", 2, "needs frames= and height="},
    {"frames not the height", "1 0 0 4 4 panel\n1 0 0 4 9 strip frames=2 height=4\n", 2, "2 frames of height 4 are not 9 rows"},
    {"strip too narrow for its code", "1 0 0 4 4 panel\n1 0 0 2 40 strip frames=5 height=8\n", 2, "too narrow"},
    {"knob too small", "1 0 0 4 4 panel\n1 0 0 6 12 knob frames=2 height=6\n", 2, "too small"},
    {"knob radius too large", "1 0 0 4 4 panel\n1 0 0 20 40 knob frames=2 height=20 radius=12\n", 2, "radius larger"},
    {"knob angle out of range", "1 0 0 4 4 panel\n1 0 0 20 20 knob frames=1 height=20 to=400\n", 2, "to 400 is outside"},
    {"too few shades", "1 0 0 4 4 panel\n1 0 0 4 8 buttons frames=2 height=4 shades=#000000\n", 2, "1 shades for 2 states"},
    {"shared shade", "1 0 0 4 4 panel\n1 0 0 4 8 buttons frames=2 height=4 shades=#000000,#000000\n", 2, "share a shade"},
    {"shades and fill", "1 0 0 4 4 panel\n1 0 0 4 8 buttons frames=2 height=4 shades=#000000,#ffffff fill=#000000\n", 2,
     "not both"},
    {"derived shades that coincide", "1 0 0 4 4 panel\n1 0 0 4 600 buttons frames=20 height=30 fill=#808080\n", 2,
     "share a shade"},
    {"two labels on a panel", "1 0 0 4 4 panel\n1 0 0 4 4 panel \"a\" \"b\"\n", 2, "a panel takes one label"},
    {"labels neither one nor one per state", "1 0 0 4 4 panel\n1 0 0 4 12 buttons frames=3 height=4 \"a\" \"b\"\n", 2,
     "2 labels for 3 states"},
    {"a disabled frame beyond the frames", "1 0 0 4 4 panel\n1 0 0 4 8 buttons frames=2 height=4 disabled=2\n", 2,
     "disabled frame 2 is not one of the 2 frames"},
    {"states line of one state", "1 0 0 4 4 panel\nstates 1 4 only\n", 2, "states line is"},
    {"states line with a label", "1 0 0 4 4 panel\nstates 1 2 a \"b\"\n", 2, "states line is"},
    {"states taller than the bitmap", "1 0 0 4 4 panel\nstates 1 3 a b\n", 2, "2 states of 3 rows do not fit into bitmap 1 (4 rows)"},
    {"states twice", "states 1 2 a b\nstates 1 2 a b\n1 0 0 4 4 panel\n", 2, "bitmap 1 has its states twice (first on line 1)"},
    {"states without regions", "1 0 0 4 4 panel\nstates 2 2 a b\n", 2, "bitmap 2 has no regions"},
    {"meter without offset", "1 0 0 4 4 panel\n1 0 0 10 3 meter\n", 2, "needs offset="},
    {"meter images overlapping", "1 0 0 4 4 panel\n1 0 0 10 3 meter offset=2\n", 2, "images overlap"},
    {"meter of three images", "1 0 0 4 4 panel\n1 0 0 10 3 meter offset=3 images=5\n", 2, "images 5 is outside 2..4"},
    {"swatch not 5 x 5", "1 0 0 4 4 panel\n1 0 0 4 4 swatch colour=#000000\n", 2, "a swatch is 5 x 5"},
    {"swatch without colour", "1 0 0 4 4 panel\n1 0 0 5 5 swatch\n", 2, "needs colour="},
    {"second key colour", "1 0 0 4 4 key colour=#ff00ff\n1 4 0 4 4 key colour=#00ff00\n", 2, "already has another key colour"},
    {"key painted over", "1 0 0 4 4 key colour=#ff00ff\n1 2 2 4 4 panel\n", 2, "paints over the key area of line 1"},
    {"alpha over a key", "1 0 0 8 8 panel\n1 0 0 4 4 alpha alpha=10\n1 3 3 2 2 key colour=#ff00ff\n", 2,
     "alpha area overlaps the key area of line 3"},
    {"opaque alpha area", "1 0 0 4 4 panel\n1 0 0 4 4 alpha alpha=255\n", 2, "alpha 255 is outside 0..254"},
    {"alpha without value", "1 0 0 4 4 panel\n1 0 0 4 4 alpha\n", 2, "needs alpha="},
    {"line starting with a label", "1 0 0 4 4 panel\n\"1\" 0 0 4 4 panel\n", 2, "starts with a bitmap number"},
    {"octave keyboard narrower than its layout", "1 0 0 4 4 panel\n1 0 0 960 118 keyboard\n", 2,
     "an octave keyboard holds its whole layout, 961 x 118 from (0, 0)"},
    {"octave keyboard lower than its layout", "1 0 0 4 4 panel\n1 0 0 961 117 keyboard\n", 2, "whole layout"},
    {"octave keyboard moved off the origin", "1 0 0 4 4 panel\n1 0 1 961 118 keyboard\n", 2, "whole layout"},
    {"octave keyboard argument of another kind", "1 0 0 4 4 panel\n1 0 0 961 118 keyboard colour=#000000\n", 2,
     "kind \"keyboard\" takes no argument \"colour\""},
    {"key image off its place", "1 0 0 4 4 panel\n1 0 150 950 178 keys\n", 2, "a key image holds 950 x 178 from (1, 150)"},
    {"key image too narrow", "1 0 0 4 4 panel\n1 1 150 949 178 keys\n", 2, "a key image holds"},
};

TEST(SkinCatalogue, MalformedLinesFailWithTheirLineAndReason) {
    for (const malformed& c : malformed_cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)catalogue::parse(c.text, "skin.txt");
            ADD_FAILURE() << "accepted";
        } catch (const catalogue_error& e) {
            EXPECT_EQ(e.file(), "skin.txt");
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()), "skin.txt:" + std::to_string(c.line) + ": " + e.reason());
        }
    }
}

TEST(SkinCatalogue, AMissingFileIsACatalogueError) {
    try {
        (void)catalogue::load("/nonexistent/skin/catalogue.txt");
        ADD_FAILURE() << "loaded";
    } catch (const catalogue_error& e) {
        EXPECT_EQ(e.line(), 0);
        EXPECT_EQ(e.file(), "/nonexistent/skin/catalogue.txt");
    }
}

} // namespace
