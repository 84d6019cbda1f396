// The pictures: the skin the build drew (loaded through the toolkit as the editor loads it)
// holds what the editor reads from it, and the painter draws each kind as the catalogue says.
// Text is never compared pixel by pixel: the alias font may differ between machines.
#include "controls/skin/skin_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "controls/skin/octave_keyboard_layout.h"
#include "controls/skin/skin_catalogue.h"
#include "gui/bitmap.h"
#include "gui/draw_context.h"
#include "probe_bitmap.h"

namespace {

namespace fs = std::filesystem;
using namespace quendel::skin;
using platform::gui::CBitmap;
using platform::gui::COffscreenContext;
using platform::gui::CPoint;

const catalogue& skin() {
    static const catalogue loaded = catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    return loaded;
}

// A bitmap as the editor's cache makes it: resource N + 127 from the resources folder.
class loaded_bitmap {
public:
    explicit loaded_bitmap(int32_t number) {
        CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        bitmap_ = new CBitmap(number + 127);
        CBitmap::setResourcesFolder("");
    }
    ~loaded_bitmap() { bitmap_->forget(); }
    loaded_bitmap(const loaded_bitmap&) = delete;
    loaded_bitmap& operator=(const loaded_bitmap&) = delete;
    CBitmap* operator->() const { return bitmap_; }
    CBitmap* get() const { return bitmap_; }

private:
    CBitmap* bitmap_;
};

std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct temp_folder {
    fs::path path;
    explicit temp_folder(const std::string& name) : path(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~temp_folder() { fs::remove_all(path); }
};

bool inside(const CRect& r, CCoord x, CCoord y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

TEST(SkinPictures, EveryCatalogueBitmapLoadsAsItsResourceWithItsSize) {
    ASSERT_FALSE(skin().bitmaps().empty());
    for (const bitmap_entry& b : skin().bitmaps()) {
        SCOPED_TRACE("bitmap " + std::to_string(b.number));
        loaded_bitmap bitmap(b.number);
        ASSERT_TRUE(bitmap->isLoaded());
        EXPECT_EQ(bitmap->getWidth(), b.width);
        EXPECT_EQ(bitmap->getHeight(), b.height);
        for (const region& r : b.regions) {
            const CRect f = r.footprint();
            EXPECT_TRUE(f.left >= 0 && f.top >= 0 && f.right <= b.width && f.bottom <= b.height) << "line " << r.line;
        }
    }
}

TEST(SkinPictures, TheEditorFindsEveryBitmapItTouchesAtOpening) {
    // The frame, the containers of the construction frame, the palette and every bitmap whose
    // transparency or alpha the opening prepares. Some keep picture parts beyond their
    // container's area: the tuning page and the busy cover below their 592 rows, the lower
    // strip its key image, the settings page its tabs' grounds (4) and its sheet with tab E's
    // ground (5), page 4 the VST slot's panel (29); the mixer's picture is as wide as the window
    // for the top bar of the wide layout (31).
    const struct {
        int32_t number;
        CCoord width, height;  // 0: any size
        bool larger = false;   // at least this size
    } needed[] = {{1, 898, 765},   {2, 0, 0},       {3, 573, 592},   {4, 573, 2005, true}, {5, 573, 711, true}, {6, 573, 592},
                  {7, 573, 592},   {9, 573, 592},   {10, 0, 0},      {11, 125, 15},   {12, 573, 592},  {14, 0, 0},
                  {18, 573, 592},  {21, 0, 0},      {25, 320, 646},  {26, 320, 646},  {28, 573, 592},
                  {29, 573, 592, true},  {30, 900, 119, true}, {31, 898, 646}, {34, 0, 0}, {36, 573, 592},
                  {37, 0, 0},      {38, 573, 592},  {39, 573, 592, true},  {40, 0, 0},      {41, 573, 592, true},
                  {44, 0, 0},      {48, 0, 0},      {85, 0, 0},      {86, 320, 568},  {107, 573, 592}};
    for (const auto& n : needed) {
        SCOPED_TRACE("bitmap " + std::to_string(n.number));
        const bitmap_entry* b = skin().find(n.number);
        ASSERT_NE(b, nullptr);
        if (n.width == 0) continue;
        EXPECT_GE(b->width, n.width);
        EXPECT_GE(b->height, n.height);
        if (!n.larger) {
            EXPECT_EQ(b->width, n.width);
            EXPECT_EQ(b->height, n.height);
        }
    }
}

// The colour the catalogue gives the palette pixel: the swatch centred on it.
CColor swatch_colour(const bitmap_entry& b, CPoint pixel) {
    for (const region& r : b.regions)
        if (r.kind == region_kind::swatch && r.rect.left + 2 == pixel.x && r.rect.top + 2 == pixel.y) return r.colour;
    ADD_FAILURE() << "no swatch at (" << pixel.x << ", " << pixel.y << ")";
    return {};
}

TEST(SkinPictures, ThePaletteReadGivesTheCatalogueColoursInTheEditorsOrder) {
    // The pixels the editor's opening reads, in its order: the palette variables, then the
    // skin colour entries that come from the palette.
    const CPoint palette_reads[] = {
        {7, 2},   {7, 2},   {12, 2},  {17, 2},  {22, 2},  {27, 2},  {32, 2},  {37, 2},  {42, 2},  {47, 2},  {52, 2},
        {57, 2},  {62, 2},  {67, 2},  {72, 2},  {77, 2},  {82, 2},  {87, 2},  {92, 2},  {27, 7},  {37, 7},  {102, 2},
        {2, 7},   {7, 7},   {2, 7},   {12, 7},  {17, 7},  {22, 7},  {32, 7},  {107, 2}, {62, 7},  {67, 7},  {72, 7},
        {112, 2}, {117, 2}, {122, 2}, {122, 7}, {2, 12},  {7, 12},  {22, 12}, {27, 12},
        // skin colours 0, 1, 2, 7, 8, 4, 5, 13, 9 .. 30, 34, 35, 41, 42, 43
        {47, 7},  {42, 7},  {42, 7},  {107, 2}, {22, 2},  {42, 7},  {42, 7},  {57, 7},  {107, 2}, {22, 2},  {27, 7},
        {72, 7},  {2, 7},   {17, 2},  {77, 7},  {17, 7},  {17, 2},  {7, 7},   {7, 7},   {22, 2},  {82, 7},  {87, 7},
        {92, 7},  {97, 7},  {102, 7}, {107, 7}, {112, 7}, {117, 7}, {27, 2},  {22, 2},  {22, 2},  {117, 2}, {32, 2},
        {112, 2},
    };
    const bitmap_entry* palette = skin().find(11);
    ASSERT_NE(palette, nullptr);
    loaded_bitmap bitmap(11);
    ASSERT_TRUE(bitmap->isLoaded());
    COffscreenContext offscreen(bitmap->getWidth(), bitmap->getHeight(), platform::gui::kBlackCColor);
    bitmap->draw(&offscreen, CRect(0, 0, bitmap->getWidth(), bitmap->getHeight()));
    for (const CPoint& p : palette_reads) {
        SCOPED_TRACE("(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
        EXPECT_EQ(offscreen.getPixel(p.x, p.y), swatch_colour(*palette, p));
    }

    // The corner of bitmap 4, read the same way, is the colour the catalogue names for it.
    loaded_bitmap settings(4);
    settings->draw(&offscreen, CRect(0, 0, bitmap->getWidth(), bitmap->getHeight()));
    EXPECT_EQ(offscreen.getPixel(0, 0), swatch_colour(*skin().find(4), {2, 2}));
}

TEST(SkinPictures, KeyColoursAreTheCornerOrPureRedAndTheirAreasLetTheBackgroundThrough) {
    const struct {
        int32_t number;
        bool corner;  // the key is read from the corner; else the editor sets pure red
        bool alpha;   // drawn with its alpha channel
    } keyed[] = {{2, true, true},   {14, true, false}, {21, true, false}, {34, true, false}, {40, true, false},
                 {44, true, true},  {85, true, true},  {38, false, false}, {48, false, false}};
    for (const auto& k : keyed) {
        SCOPED_TRACE("bitmap " + std::to_string(k.number));
        const bitmap_entry* b = skin().find(k.number);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->key_colour().has_value());
        const CColor key = *b->key_colour();
        loaded_bitmap bitmap(k.number);
        ASSERT_TRUE(bitmap->isLoaded());

        // The corner as the opening reads it: drawn plain over opaque black.
        COffscreenContext corner(b->width, b->height, platform::gui::kBlackCColor);
        bitmap->draw(&corner, CRect(0, 0, b->width, b->height));
        if (k.corner) {
            EXPECT_EQ(corner.getPixel(0, 0), key);
        } else {
            EXPECT_EQ(key, (CColor{255, 0, 0, 255}));
        }

        // Drawn with its key over a probe background, every key pixel leaves the background.
        CBitmap* probe = gui_test::make_probe_bitmap(b->width, b->height);
        COffscreenContext scene(b->width, b->height);
        probe->draw(&scene, CRect(0, 0, b->width, b->height));
        probe->forget();
        bitmap->setNoAlpha(!k.alpha);
        bitmap->setTransparentColor(key);
        bitmap->drawTransparent(&scene, CRect(0, 0, b->width, b->height));
        int32_t key_pixels = 0, not_key = 0, covered = 0;
        for (const region& r : b->regions) {
            if (r.kind != region_kind::key) continue;
            for (CCoord y = r.rect.top; y < r.rect.bottom; ++y)
                for (CCoord x = r.rect.left; x < r.rect.right; ++x) {
                    if (!(bitmap->getPixel(x, y) == key)) ++not_key;
                    if (!(scene.getPixel(x, y) == gui_test::probe_colour(x, y))) ++covered;
                    ++key_pixels;
                }
        }
        EXPECT_GT(key_pixels, 0);
        EXPECT_EQ(not_key, 0);
        EXPECT_EQ(covered, 0);
    }
}

TEST(SkinPictures, AlphaIsBelowOpaqueExactlyInTheAlphaAreasOfTheAlphaBitmaps) {
    // The bitmaps the editor draws with their alpha channel; all others are opaque.
    const std::set<int32_t> drawn_with_alpha{2, 30, 37, 44, 85};
    std::set<int32_t> with_alpha_areas;
    for (const bitmap_entry& b : skin().bitmaps()) {
        SCOPED_TRACE("bitmap " + std::to_string(b.number));
        loaded_bitmap bitmap(b.number);
        ASSERT_TRUE(bitmap->isLoaded());
        std::vector<const region*> areas;
        for (const region& r : b.regions)
            if (r.kind == region_kind::alpha) areas.push_back(&r);
        if (!areas.empty()) with_alpha_areas.insert(b.number);
        int64_t wrong = 0;
        CPoint first_wrong;
        for (CCoord y = 0; y < b.height; ++y)
            for (CCoord x = 0; x < b.width; ++x) {
                uint8_t expected = 255;
                for (const region* a : areas)
                    if (inside(a->rect, x, y)) expected = a->alpha;
                if (bitmap->getPixel(x, y).alpha != expected && wrong++ == 0) first_wrong = {x, y};
            }
        EXPECT_EQ(wrong, 0) << "first at (" << first_wrong.x << ", " << first_wrong.y << ")";
    }
    EXPECT_EQ(with_alpha_areas, drawn_with_alpha);
}

TEST(SkinPictures, FramesOfTheCatalogueStripsDifferAndKnobPointersPointAtTheirAngle) {
    int32_t framed = 0;
    for (const bitmap_entry& b : skin().bitmaps()) {
        loaded_bitmap bitmap(b.number);
        for (const region& r : b.regions) {
            if (r.kind != region_kind::strip && r.kind != region_kind::knob && r.kind != region_kind::buttons) continue;
            SCOPED_TRACE("line " + std::to_string(r.line));
            ++framed;
            EXPECT_EQ(r.rect.height(), r.frames * r.frame_height);
            const auto frame_pixels = [&](int32_t i) {
                std::vector<CColor> pixels;
                const CRect f = r.frame_rect(i);
                for (CCoord y = f.top; y < f.bottom; ++y)
                    for (CCoord x = f.left; x < f.right; ++x) pixels.push_back(bitmap->getPixel(x, y));
                return pixels;
            };
            for (int32_t i = 0; i + 1 < r.frames; ++i) EXPECT_NE(frame_pixels(i), frame_pixels(i + 1)) << "frame " << i;
            if (r.kind != region_kind::knob) continue;
            for (int32_t i : {0, r.frames / 2, r.frames - 1}) {
                EXPECT_EQ(bitmap->getPixel(r.knob_tip(i).x, r.knob_tip(i).y), r.pointer) << "frame " << i;
            }
        }
    }
    EXPECT_GT(framed, 0);
}

// The looks of one picture that stand for the states of a control: a buttons region's frames,
// or the looks a states line declares.
struct state_strip {
    std::string name;
    std::vector<CRect> frames;
    std::vector<std::string> states;
    int32_t disabled = -1;
};

std::vector<state_strip> state_strips(const bitmap_entry& b) {
    std::vector<state_strip> strips;
    for (const region& r : b.regions) {
        if (r.kind != region_kind::buttons || r.frames < 2) continue;
        state_strip s{"bitmap " + std::to_string(b.number) + " line " + std::to_string(r.line), {}, {}, r.disabled};
        for (int32_t i = 0; i < r.frames; ++i) {
            s.frames.push_back(r.frame_rect(i));
            s.states.push_back(i == r.disabled ? "disabled" : "frame " + std::to_string(i));
        }
        strips.push_back(s);
    }
    if (!b.states.empty()) {
        state_strip s{"bitmap " + std::to_string(b.number) + " (states line " + std::to_string(b.states_line) + ")",
                      {}, b.states, -1};
        for (size_t i = 0; i < b.states.size(); ++i) {
            const CCoord top = CCoord(i) * b.state_height;
            s.frames.push_back(CRect(0, top, b.width, top + b.state_height));
            if (b.states[i] == "disabled") s.disabled = int32_t(i);
        }
        strips.push_back(s);
    }
    return strips;
}

double luma(const CColor& c) { return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue; }

// The average distance between the colours of two looks, pixel by pixel (0..441).
double look_distance(const picture& p, const CRect& a, const CRect& b) {
    double sum = 0;
    for (CCoord y = 0; y < a.height(); ++y)
        for (CCoord x = 0; x < a.width(); ++x) {
            const CColor u = p.at(a.left + x, a.top + y), v = p.at(b.left + x, b.top + y);
            const double dr = u.red - v.red, dg = u.green - v.green, db = u.blue - v.blue;
            sum += std::sqrt(dr * dr + dg * dg + db * db);
        }
    return sum / double(a.width() * a.height());
}

// How far the strongest ink of a look (label, outline, bevel) stands out from its ground, the
// colour most of its pixels have, in luma.
double ink_contrast(const picture& p, const CRect& look) {
    std::map<uint32_t, int> counts;
    for (CCoord y = look.top; y < look.bottom; ++y)
        for (CCoord x = look.left; x < look.right; ++x) {
            const CColor c = p.at(x, y);
            ++counts[uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue];
        }
    const auto ground = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; });
    const CColor g{uint8_t(ground->first >> 16), uint8_t(ground->first >> 8), uint8_t(ground->first), 255};
    double most = 0;
    for (CCoord y = look.top; y < look.bottom; ++y)
        for (CCoord x = look.left; x < look.right; ++x) most = std::max(most, std::abs(luma(p.at(x, y)) - luma(g)));
    return most;
}

// Every state of every picture in both catalogues (the editor's skin and the gallery's) reads
// apart from every other at a glance, and a disabled look is clearly dimmed: its ink stands out
// at most half as much as the normal look's.
TEST(SkinPictures, EveryStateOfEveryPictureReadsApartAndDisabledLooksAreDimmed) {
    constexpr double apart = 16.0;  // average colour distance between two states
    int32_t strips = 0, disabled = 0;
    for (const char* file : {OBERLUNE_SKIN_CATALOGUE, OBERLUNE_SKIN_FOLDER "/gallery.txt"}) {
        const catalogue c = catalogue::load(file);
        for (const bitmap_entry& b : c.bitmaps()) {
            const std::vector<state_strip> found = state_strips(b);
            if (found.empty()) continue;
            const picture p = paint_bitmap(b, file);
            for (const state_strip& s : found) {
                SCOPED_TRACE(s.name);
                ++strips;
                for (size_t i = 0; i < s.frames.size(); ++i)
                    for (size_t j = i + 1; j < s.frames.size(); ++j)
                        EXPECT_GE(look_distance(p, s.frames[i], s.frames[j]), apart)
                            << s.states[i] << " and " << s.states[j] << " look alike";
                if (s.disabled < 0) continue;
                ++disabled;
                const CRect& normal = s.frames[0];
                const CRect& off = s.frames[size_t(s.disabled)];
                EXPECT_LE(ink_contrast(p, off), 0.5 * ink_contrast(p, normal)) << "the disabled look's ink";
            }
        }
    }
    EXPECT_GT(strips, 20);
    EXPECT_GT(disabled, 8);
}

// A buttons strip with a label per state paints each state's own label: the ink of "off" and
// "on" differ, while a single label is the same on every frame.
TEST(SkinPainter, EachButtonFrameCarriesItsOwnStatesLabel) {
    const catalogue fixture = catalogue::parse(
        "1 0 0 40 60 buttons frames=3 height=20 shades=#303030,#305030,#202020 disabled=2 text=#f0f0f0 "
        "\"off\" \"on\" \"off\"\n"
        "1 40 0 40 60 buttons frames=3 height=20 shades=#303030,#305030,#202020 text=#f0f0f0 \"Kick\"\n",
        "f");
    const picture p = paint_bitmap(fixture.bitmaps()[0], "f");
    // Where a frame's label is: the pixels brighter than its shade by far.
    const auto ink = [&](CCoord left, int32_t frame) {
        std::vector<bool> mask;
        for (CCoord y = frame * 20 + 2; y < frame * 20 + 18; ++y)
            for (CCoord x = left + 2; x < left + 38; ++x) mask.push_back(luma(p.at(x, y)) > 120);
        return mask;
    };
    const auto differing = [](const std::vector<bool>& a, const std::vector<bool>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    };
    EXPECT_GT(differing(ink(0, 0), ink(0, 1)), 20) << "off and on read differently";
    EXPECT_LT(differing(ink(40, 0), ink(40, 1)), 5) << "the one label of a kick button on both frames";
    const region& strip = fixture.bitmaps()[0].regions[0];
    EXPECT_EQ(strip.frame_label(0), "off");
    EXPECT_EQ(strip.frame_label(1), "on");
    // The disabled frame is flat: no bevel's light edge on its top row.
    EXPECT_EQ(p.at(10, 40), (CColor{0x20, 0x20, 0x20, 255}));
    EXPECT_NE(p.at(10, 0), (CColor{0x30, 0x30, 0x30, 255}));
}

// A skin made by the test, one region of each drawn kind.
const char* const kinds_fixture = R"(size 1 160 120
1 0 0 160 120 panel fill=#202020
1 4 4 20 60 strip frames=6 height=10 fill=#101010 mark=#00ff00
1 30 4 40 80 knob frames=2 height=40
)";

TEST(SkinPainter, KnobTipsLieAtTheirAnglesAndNotOpposite) {
    const catalogue fixture = catalogue::parse("1 0 0 40 200 knob frames=5 height=40 fill=#000000 face=#404040 "
                                               "pointer=#ffffff from=-90 to=90\n",
                                               "f");
    const region& knob = fixture.bitmaps()[0].regions[0];
    const picture p = paint_bitmap(fixture.bitmaps()[0], "f");
    ASSERT_EQ(p.height, 200);
    // Radius 19, tip 17 pixels out: left, up, right of the centre of each frame.
    const struct {
        int32_t frame;
        CPoint tip, opposite;
    } cases[] = {{0, {3, 20}, {37, 20}}, {2, {20, 83}, {20, 117}}, {4, {37, 180}, {3, 180}}};
    for (const auto& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        EXPECT_EQ(knob.knob_tip(c.frame), c.tip);
        EXPECT_EQ(p.at(c.tip.x, c.tip.y), knob.pointer);
        EXPECT_EQ(p.at(c.opposite.x, c.opposite.y), knob.face);
    }
}

// The lower keyboard's key image: each state column its own white keys and their dark shade for
// black keys, key 36 and the last key pictures beside the octave, held keys darker a keyboard's
// height lower.
TEST(SkinPainter, TheKeyImageLaysOutOneOctavePerStateAtRestAndHeld) {
    const catalogue fixture = catalogue::parse(
        "1 1 150 950 178 keys white=#f0f0f0 black=#101010 line=#808080 zone=#0000f0 midi=#00f000 switch=#f00000 "
        "current=#f0f000 marker=#f000f0 fill=#000000\n",
        "f");
    const picture p = paint_bitmap(fixture.bitmaps()[0], "f");
    const CColor white{0xf0, 0xf0, 0xf0, 255}, black{0x10, 0x10, 0x10, 255}, zone{0, 0, 0xf0, 255};
    const CColor zone_black{0, 0, 0xf0 * 35 / 100, 255}, zone_held{0, 0, 0xf0 * 78 / 100, 255};
    const struct {
        const char* what;
        CCoord x, y;  // inside the image
        CColor colour;
    } rows[] = {
        {"C, plain", 4, 10, white},
        {"C#, plain", 9 + 4, 10, black},
        {"the octave's last white key, lower part", 6 * 15 + 4, 70, white},
        {"key 36's own picture", 135 + 4, 70, white},
        {"the last key's upper part", 108 + 4, 10, white},
        {"C in an audio zone", 160 + 4, 10, zone},
        {"C# in an audio zone", 160 + 9 + 4, 10, zone_black},
        {"C in an audio zone, held", 160 + 4, 89 + 70, zone_held},
        {"a key's separation line", 160 + 9, 10, CColor{0x80, 0x80, 0x80, 255}},
        {"a marked C", 640 + 4, 70, CColor{0xf0, 0, 0xf0, 255}},
        {"C on the current keyswitch", 800 + 4, 10, CColor{0xf0, 0xf0, 0, 255}},
    };
    for (const auto& r : rows) EXPECT_EQ(p.at(1 + r.x, 150 + r.y), r.colour) << r.what;
}

TEST(SkinPainter, StripFramesCarryTheirIndexInBinaryOnTheLastRow) {
    const catalogue fixture = catalogue::parse("1 0 0 20 60 strip frames=6 height=10 fill=#101010 mark=#00ff00\n", "f");
    const picture p = paint_bitmap(fixture.bitmaps()[0], "f");
    const CColor mark{0, 255, 0, 255}, fill{16, 16, 16, 255};
    for (int32_t i = 0; i < 6; ++i)
        for (int bit = 0; bit < 3; ++bit)
            EXPECT_EQ(p.at(bit, i * 10 + 9), (i >> bit) & 1 ? mark : fill) << "frame " << i << " bit " << bit;
}

TEST(SkinPainter, ButtonStatesHaveTheirShadesAndMetersTheirImagesLitOffsetApart) {
    const catalogue fixture = catalogue::parse("1 0 0 30 24 buttons frames=3 height=8 shades=#300000,#003000,#000030\n"
                                               "1 0 30 24 4 meter offset=6 images=4 segment=4 fill=#000000 unlit=#111111 "
                                               "lit=#22ee22 diff=#eeaa00\n",
                                               "f");
    const picture p = paint_bitmap(fixture.bitmaps()[0], "f");
    ASSERT_EQ(p.height, 30 + 3 * 6 + 4);
    EXPECT_EQ(p.at(1, 1), (CColor{0x30, 0, 0, 255}));
    EXPECT_EQ(p.at(1, 9), (CColor{0, 0x30, 0, 255}));
    EXPECT_EQ(p.at(1, 17), (CColor{0, 0, 0x30, 255}));
    // Segments of 3 pixels and a gap, in each image's colour.
    const CColor images[] = {{0x11, 0x11, 0x11, 255}, {0x22, 0xee, 0x22, 255}, {0xee, 0xaa, 0x00, 255}, {0xa6, 0x77, 0, 255}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE("image " + std::to_string(k));
        const CCoord top = 30 + 6 * k;
        EXPECT_EQ(p.at(0, top), images[k]);
        EXPECT_EQ(p.at(2, top + 3), images[k]);
        EXPECT_EQ(p.at(3, top), (CColor{0, 0, 0, 255}));
        if (k < 3) {
            EXPECT_EQ(p.at(0, top + 5), (CColor{0, 0, 0, 255}));  // between the images
        }
    }
}

TEST(SkinPainter, OctaveKeyboardKeysSeparationsAndMarkersLieOnTheStripsBounds) {
    namespace kb = octave_keyboard;
    const catalogue fixture = catalogue::parse("1 0 0 965 120 keyboard white=#f0f0e0 black=#101018 line=#808080 "
                                               "marker=#ff8000 fill=#204060\n",
                                               "f");
    const picture p = paint_bitmap(fixture.bitmaps()[0], "f");
    const CColor white{0xf0, 0xf0, 0xe0, 255}, black{0x10, 0x10, 0x18, 255}, line{0x80, 0x80, 0x80, 255},
        marker{0xff, 0x80, 0, 255}, free{0x20, 0x40, 0x60, 255};
    // The first and last row of a part, its separation column and its columns up to the next bound.
    const auto part = [&](CCoord from, CCoord to, CCoord top, CCoord height, const CColor& colour, const std::string& what) {
        for (const CCoord y : {top, top + height - 1}) {
            EXPECT_EQ(p.at(from, y), line) << what << ": the separation at (" << from << ", " << y << ")";
            for (CCoord x = from + 1; x < to; ++x)
                ASSERT_EQ(p.at(x, y), colour) << what << " at (" << x << ", " << y << ")";
        }
    };
    for (int32_t z = 0; z < kb::zoom_count; ++z) {
        const CCoord top = kb::octave_origin[z].y;
        for (int32_t k = 0; k < 12; ++k) {
            const std::string name = "zoom " + std::to_string(z) + " key " + std::to_string(k);
            const int32_t* upper = kb::upper_bounds[z];
            const int32_t* lower = kb::lower_bounds[z];
            part(upper[k], upper[k + 1], top, kb::upper_height, kb::is_black(k) ? black : white, name + " upper");
            part(upper[k], upper[k + 1], kb::upper_marker_row[z], kb::upper_height, marker, name + " upper marker");
            if (kb::is_black(k)) continue;
            part(lower[k], lower[k + 1], top + kb::upper_height, kb::lower_height, white, name + " lower");
            part(lower[k], lower[k + 1], kb::lower_marker_row[z], kb::lower_height, marker, name + " lower marker");
        }
        // Nothing past the octave's last key: the next picture starts there.
        EXPECT_NE(p.at(kb::upper_bounds[z][12], top), white) << "zoom " << z;
    }
    // What the layout leaves free, and the room beyond it.
    EXPECT_EQ(p.at(0, 0), free);
    EXPECT_EQ(p.at(kb::upper_bounds[0][12], 10), free);
    EXPECT_EQ(p.at(5, kb::octave_origin[0].y + kb::upper_height + kb::lower_height), free);
    EXPECT_EQ(p.at(963, 119), free);
}

TEST(SkinPainter, AKeyColourShowingOutsideTheKeyAreasFailsBeforeAnythingIsWritten) {
    // Bitmap 1 is fine; bitmap 2's panel has the colour of its key.
    const catalogue fixture = catalogue::parse("1 0 0 4 4 panel\n2 0 0 10 10 panel fill=#ff00ff\n2 0 0 2 2 key colour=#ff00ff\n",
                                               "f.txt");
    temp_folder folder("skin-key");
    try {
        write_skin(fixture, folder.path.string());
        ADD_FAILURE() << "written";
    } catch (const catalogue_error& e) {
        EXPECT_EQ(e.line(), 3);
        EXPECT_NE(e.reason().find("key colour of bitmap 2 shows outside its key areas, at (2, 0)"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_empty(folder.path));
}

TEST(SkinPainter, TwoRunsWriteTheSameBytesAsTheBuildAndNothingElse) {
    temp_folder first("skin-first"), second("skin-second");
    write_skin(skin(), first.path.string());
    write_skin(skin(), second.path.string());
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(first.path)) names.insert(entry.path().filename().string());
    std::set<std::string> expected;
    for (const bitmap_entry& b : skin().bitmaps()) expected.insert(resource_file_name(b.number));
    // No temporary file is left beside the pictures.
    EXPECT_EQ(names, expected);
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = file_bytes(first.path / name);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes, file_bytes(second.path / name));
        EXPECT_EQ(bytes, file_bytes(fs::path(OBERLUNE_SKIN_RESOURCES) / name));
    }
    EXPECT_EQ(resource_file_name(1), "128.png");
}

TEST(SkinPainter, AFailedWriteLeavesTheOldPictureWhole) {
    temp_folder folder("skin-write");
    const catalogue fixture = catalogue::parse(kinds_fixture, "f");
    write_skin(fixture, folder.path.string());
    const std::vector<uint8_t> before = file_bytes(folder.path / "128.png");
    ASSERT_FALSE(before.empty());
    // A folder that cannot be written to: the error names the file, the old picture stays.
    fs::permissions(folder.path, fs::perms::owner_read | fs::perms::owner_exec);
    const bool writable = ::access(folder.path.c_str(), W_OK) == 0;  // root writes anyway
    if (!writable) {
        try {
            write_skin(catalogue::parse("size 1 8 8\n1 0 0 8 8 panel\n", "g"), folder.path.string());
            ADD_FAILURE() << "written";
        } catch (const err::exception& e) {
            EXPECT_NE(std::string(e.what()).find("128.png"), std::string::npos) << e.what();
        }
        EXPECT_EQ(file_bytes(folder.path / "128.png"), before);
    }
    fs::permissions(folder.path, fs::perms::owner_all);
    EXPECT_THROW(write_skin(fixture, (folder.path / "missing").string()), err::exception);

    // A name that cannot be replaced (a folder holding a file) fails even for root, and the
    // temporary file is gone with the error.
    fs::remove(folder.path / "128.png");
    fs::create_directories(folder.path / "128.png" / "inside");
    try {
        write_skin(fixture, folder.path.string());
        ADD_FAILURE() << "written";
    } catch (const err::exception& e) {
        EXPECT_NE(std::string(e.what()).find("128.png"), std::string::npos) << e.what();
    }
    int32_t entries = 0;
    for (const auto& entry : fs::directory_iterator(folder.path)) {
        EXPECT_EQ(entry.path().filename(), "128.png");
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(SkinFolder, HoldsNoPictures) {
    // Pictures are generated at build time, never stored: no image file, by name or by content.
    const std::set<std::string> image_extensions{".png", ".jpg", ".jpeg", ".gif", ".bmp", ".tif", ".tiff",
                                                 ".webp", ".ico", ".xpm", ".svg", ".psd", ".pict", ".pct"};
    const std::vector<std::string> signatures{"\x89PNG", "\xFF\xD8\xFF", "GIF8", "BM", "II*", std::string("MM\0*", 4), "RIFF"};
    int32_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(OBERLUNE_SKIN_FOLDER)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        EXPECT_EQ(image_extensions.count(extension), 0u) << entry.path();
        const std::vector<uint8_t> bytes = file_bytes(entry.path());
        for (const std::string& s : signatures)
            EXPECT_FALSE(bytes.size() >= s.size() && std::equal(s.begin(), s.end(), bytes.begin(),
                                                                [](char a, uint8_t b) { return uint8_t(a) == b; }))
                << entry.path() << " starts like a picture";
    }
    EXPECT_GE(files, 1);
}

} // namespace
