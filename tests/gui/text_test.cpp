// Text: fonts, widths, placement and untrusted bytes.
#include "gui/text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "gui/draw_context.h"
#include "gui/fonts.h"

namespace {

using namespace platform::gui;

constexpr CColor ink{255, 255, 255, 255};

// The columns and rows that hold ink.
CRect ink_bounds(const COffscreenContext& o) {
    CRect r(o.getWidth(), o.getHeight(), -1, -1);
    for (CCoord y = 0; y < o.getHeight(); ++y)
        for (CCoord x = 0; x < o.getWidth(); ++x)
            if (o.getPixel(x, y) != kBlackCColor) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    return r;
}

TEST(TestFontTest, WidthsAreTheGlyphCountTimesHalfTheSize) {
    COffscreenContext o(8, 8);
    struct Case {
        const char* text;
        CCoord size;
        CCoord width;
    };
    const Case cases[] = {
        {"", 8, 0},        {"a", 8, 4},          {"abc", 8, 12},     {"a b", 8, 12},
        {"...", 10, 15},   {"Cutoff", 12, 36},   {"\xC3\xA9t\xC3\xA9", 8, 12},  // three characters
        {"abcd", 9, 20},   {"x", 11, 6},
    };
    for (const Case& k : cases) {
        o.setFont(test_font_name, k.size);
        EXPECT_EQ(o.getStringWidth(k.text), k.width) << k.text << " at " << k.size;
    }
    o.setFont(test_font_name, 8);
    EXPECT_EQ(o.getFontAscent(), 6);
    EXPECT_EQ(o.getFontDescent(), 2);
}

TEST(TestFontTest, AlignmentsAndBaselinePlaceTheString) {
    // "abc" at size 8 is 12 wide; boxes rise from the baseline to the ascent (6).
    struct Case {
        CRect rect;
        CHoriTxtAlign align;
        CCoord left;
        CCoord baseline;
    };
    const Case cases[] = {
        {{10, 0, 50, 20}, kLeftText, 10, 12},     // (20 + 6 - 2) / 2 = 12
        {{10, 0, 50, 20}, kCenterText, 24, 12},   // 10 + (40 - 12) / 2
        {{10, 0, 50, 20}, kRightText, 38, 12},
        {{10, 3, 51, 18}, kCenterText, 24, 12},   // 3 + floor(19 / 2); 10 + floor(29 / 2)
        {{10, 4, 19, 15}, kCenterText, 8, 11},    // narrower than the text: starts left of it, clipped
    };
    for (const Case& k : cases) {
        COffscreenContext o(64, 24);
        o.setFont(test_font_name, 8);
        o.setFontColor(ink);
        o.drawString("abc", k.rect, false, k.align);
        const CRect drawn = ink_bounds(o);
        EXPECT_EQ(drawn.left, std::max(k.left, k.rect.left)) << k.align;
        EXPECT_EQ(drawn.right, std::min(k.left + 12 - 1, k.rect.right)) << k.align;  // last box 3 of 4 wide
        EXPECT_EQ(drawn.bottom, k.baseline) << k.align;
        EXPECT_EQ(drawn.top, std::max(k.baseline - 6, k.rect.top)) << k.align;
    }
}

TEST(TestFontTest, OpaqueStringsFillTheirRectangleFirst) {
    COffscreenContext o(40, 20);
    o.setFont(test_font_name, 8);
    o.setFontColor(ink);
    o.setFillColor({0, 0, 200, 255});
    o.drawString("a", {5, 5, 30, 15}, true, kLeftText);
    EXPECT_EQ(o.getPixel(29, 14), (CColor{0, 0, 200, 255}));
    EXPECT_EQ(o.getPixel(30, 14), kBlackCColor);
    EXPECT_EQ(o.getPixel(5, 10), ink);
}

TEST(Utf8Test, InvalidBytesAreReplacedNeverReadPast) {
    struct Case {
        std::string in, out;
    };
    const std::string r = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xC3", r},                          // cut sequence at the end
        {"a\xE2\x82", "a" + r + r},
        {"\xC0\xAF", r + r},                  // overlong
        {"\xED\xA0\x80", r + r + r},          // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
        {"\xFF" "x", r + "x"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\xF0\x9F\x8E\xB9", "\xF0\x9F\x8E\xB9"},
    };
    for (const Case& k : cases) EXPECT_EQ(valid_utf8(k.in), k.out);
    // A view that ends inside a sequence: the bytes past its end are never looked at.
    const char buffer[] = "ab\xE2\x82\xAC";
    EXPECT_EQ(valid_utf8(std::string_view(buffer, 3)), "ab" + r);

    COffscreenContext o(40, 20);
    o.setFont(test_font_name, 8);
    EXPECT_EQ(o.getStringWidth(std::string_view(buffer, 3)), 12);  // a, b and one replacement
    o.drawString(std::string_view(buffer, 4), {0, 0, 40, 20});
}

TEST(FontTest, BundleFontArialAndUnknownNamesUseTheAliasFont) {
    COffscreenContext o(8, 8);
    const std::string text = "Oberlune 123";
    o.setFont(alias_font_family, 10);
    const CCoord alias = o.getStringWidth(text);
    EXPECT_GT(alias, 30);
    for (const char* name : {bundle_font_name, "Arial", "arial", "No Such Font Family 42"}) {
        o.setFont(name, 10);
        EXPECT_EQ(o.getStringWidth(text), alias) << name;
    }
    o.setFont(bundle_font_name, 10, kBoldFace);
    EXPECT_GT(o.getStringWidth(text), alias);
    o.setFont(bundle_font_name, 12);
    EXPECT_GT(o.getStringWidth(text), alias);
    o.setFont("DejaVu Sans Mono", 10);
    EXPECT_EQ(o.getStringWidth("iiii"), o.getStringWidth("MMMM"));  // an installed family is its own
}

// Each test runs in a process of its own, so the setups here read fontconfig's configuration
// first, on their threads, while this thread's first lookups meet them (ThreadSanitizer sees
// the two); the lookups find what they find without a setup.
TEST(FontTest, TheFirstLookupsMeetSetupsRunningOnOtherThreads) {
    std::vector<std::thread> setups;
    for (int i = 0; i < 3; ++i) setups.emplace_back([] { const font_setup setup; });
    {
        const font_setup here;
        COffscreenContext o(8, 8);
        o.setFont("DejaVu Sans Mono", 10);
        EXPECT_EQ(o.getStringWidth("iiii"), o.getStringWidth("MMMM"));
        o.setFont("No Such Font Family 42", 10);
        const CCoord alias = o.getStringWidth("Oberlune 123");
        o.setFont(alias_font_family, 10);
        EXPECT_EQ(o.getStringWidth("Oberlune 123"), alias);
        EXPECT_GT(alias, 30);
    }
    for (std::thread& t : setups) t.join();
    const font_setup after_all;
}

} // namespace

namespace {

TEST(CutToWidthTest, LongTextsEndInAnEllipsisAtACharacterBoundary) {
    COffscreenContext o(8, 8);
    o.setFont(test_font_name, 10); // 5 pixels a character, "..." 15
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string text;
        CCoord width;
        std::string out;
    };
    const Case cases[] = {
        {"abc", 15, "abc"},                                   // fits exactly: unchanged
        {"abcd", 15, "..."},
        {"abcdef", 20, "a..."},
        {"abcdef", 24, "a..."},
        {"abcdef", 14, ""},                                   // not even the ellipsis
        {"\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC", 25, "\xC3\xBC\xC3\xBC..."}, // never inside a sequence
        {"x\xFFy\xFFz\xFF", 25, "x" + r + "..."},                // broken bytes replaced first
        {"", 0, ""},
        {std::string(100000, 'W'), 40, "WWWWW..."},
    };
    for (const Case& k : cases) EXPECT_EQ(cut_to_width(o, k.text, k.width), k.out) << k.width;
}

} // namespace
