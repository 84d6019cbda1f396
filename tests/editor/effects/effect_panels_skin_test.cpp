// The pictures the first effect panels read: each lies inside a region drawn for it in the
// catalogue, with the frames the control draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <typeinfo>

#include "controls/buttons.h"
#include "controls/difference_meter.h"
#include "controls/option_menu_control.h"
#include "controls/param_display_deluxe.h"
#include "controls/text_edit.h"
#include "controls/vu_meter.h"
#include "editor/core/page_skin_check.h"
#include "editor/effects/fx_edit_view_list.h"
#include "effect_view_fixture.h"
#include "every_effect_panel.h"

namespace {

using platform::gui::CRect;

TEST(EffectPanelsSkin, EveryPictureTheyReadIsDrawn) {
    construction_test::skin_regions skin;
    struct part {
        const char* what;
        CRect rect;
    };
    // The header sheet (44): its origin, the control's size and the frames it steps through.
    const part header[] = {
        {"panorama and clipper sync button", CRect(349, 1568, 405, 1596)},
        {"phase invert left", CRect(258, 1, 329, 29)},
        {"phase invert right", CRect(115, 1, 186, 29)},
        {"phase invert mono", CRect(187, 1, 257, 29)},
        {"bit reduction option", CRect(355, 172, 411, 200)},
        {"XY difference meter, unlit", CRect(238, 833, 412, 845)},
        {"XY difference meter, lit", CRect(238, 845, 412, 857)},
        {"positioner handle", CRect(402, 1, 430, 22)},
        {"phase invert selection frame", CRect(1, 240, 307, 283)},
    };
    for (const part& p : header) skin.expect_inside(p.what, 44, p.rect);
    // The backgrounds by the type table's slots: open, then folded 18 rows below.
    const struct {
        int32_t type;
        int32_t open_height;
    } views[] = {{2, 100}, {3, 97}, {16, 97}, {22, 97}, {27, 43}, {28, 65}, {29, 97},
                 {33, 97}, {35, 50}, {59, 65}, {60, 65}, {62, 65}};
    for (const auto& v : views) {
        const VST::quendel::fx_view_type_row& row = VST::quendel::fx_view_types[std::size_t(v.type - 1)];
        const uint32_t bitmap = VST::quendel::fx_view_bitmap_numbers[std::size_t(row.slot)];
        const std::string what = "type " + std::to_string(v.type);
        skin.expect_inside(what + " open", bitmap, CRect(0, 0, 306, v.open_height), true);
        skin.expect_inside(what + " folded", bitmap, CRect(0, v.open_height, 306, v.open_height + 18), true);
    }
    // The phase invert's second look, and the positioner's slot that holds none.
    skin.expect_inside("phase invert second look", 99, CRect(0, 0, 306, 43), true);
    skin.expect_inside("phase invert second look folded", 99, CRect(0, 43, 306, 61), true);
    EXPECT_EQ(VST::quendel::fx_view_bitmap_numbers[std::size_t(VST::quendel::fx_view_types[36].slot)], 0u);
}

// The modulation panels: their pictures in the header sheet, and each background open and
// folded below it.
TEST(EffectPanelsSkin, EveryPictureTheModulationPanelsReadIsDrawn) {
    construction_test::skin_regions skin;
    struct part {
        const char* what;
        CRect rect;
    };
    const part header[] = {
        {"sync button", CRect(349, 1568, 405, 1596)},
        {"doubler's dry/wet bar, unlit and lit", CRect(1, 505, 177, 533)},
        {"doubler's polarity button", CRect(187, 1, 257, 29)},
        {"auto filter's slope menu", CRect(348, 86, 402, 98)},
        {"auto filter's slope menu pressed", CRect(348, 98, 402, 110)},
        {"note-value menus", CRect(335, 30, 389, 41)},
        {"note-value menus pressed", CRect(335, 41, 389, 52)},
        {"wah wah's mode menu", CRect(1, 1290, 117, 1304)},
        {"wah wah's mode menu pressed", CRect(1, 1304, 117, 1318)},
    };
    for (const part& p : header) skin.expect_inside(p.what, 44, p.rect);
    const struct {
        int32_t type;
        int32_t open_height;
    } views[] = {{17, 122}, {18, 122}, {19, 65}, {20, 122}, {21, 177},
                 {40, 122}, {58, 117}, {63, 97}, {64, 97},  {65, 154}};
    for (const auto& v : views) {
        const VST::quendel::fx_view_type_row& row = VST::quendel::fx_view_types[std::size_t(v.type - 1)];
        const uint32_t bitmap = VST::quendel::fx_view_bitmap_numbers[std::size_t(row.slot)];
        const std::string what = std::string("type ").append(std::to_string(v.type));
        skin.expect_inside(what + " open", bitmap, CRect(0, 0, 306, v.open_height), true);
        skin.expect_inside(what + " folded", bitmap, CRect(0, v.open_height, 306, v.open_height + 18), true);
    }
}

} // namespace

// The amplifier, cabinet and microphone panels: the amplifier models' look in the shared panel
// bitmap below the side-chain gate's, the modelers' backgrounds open and folded, their picture
// strips, and the model menus' button in the header sheet.
TEST(EffectPanelsSkin, EveryPictureTheAmpAndModelerPanelsReadIsDrawn) {
    construction_test::skin_regions skin;
    skin.expect_inside("model menu button", 44, CRect(272, 918, 400, 931));
    skin.expect_inside("model menu button pressed", 44, CRect(272, 931, 400, 944));
    for (int32_t type = 66; type <= 72; ++type) {
        const VST::quendel::fx_view_type_row& row = VST::quendel::fx_view_types[std::size_t(type - 1)];
        ASSERT_NE(row.create, nullptr) << type;
        EXPECT_EQ(VST::quendel::fx_view_bitmap_numbers[std::size_t(row.slot)], 67u) << type;
    }
    skin.expect_inside("amplifier models open", 67, CRect(0, 140, 306, 140 + 497), true);
    skin.expect_inside("amplifier models folded", 67, CRect(0, 140 + 497, 306, 140 + 515), true);
    const struct {
        int32_t type;
        int32_t open_height;
        uint32_t background;
        uint32_t strip;
        CRect strip_rect;
    } modelers[] = {{46, 132, 103, 105, CRect(0, 0, 128, 22 * 103)},
                    {47, 99, 104, 106, CRect(0, 0, 128, 15 * 70)},
                    {50, 132, 113, 114, CRect(0, 0, 128, 22 * 103)}};
    for (const auto& m : modelers) {
        const VST::quendel::fx_view_type_row& row = VST::quendel::fx_view_types[std::size_t(m.type - 1)];
        EXPECT_EQ(VST::quendel::fx_view_bitmap_numbers[std::size_t(row.slot)], m.background);
        EXPECT_EQ(VST::quendel::fx_view_bitmap_numbers[std::size_t(row.second_slot)], m.strip);
        const std::string what = "modeler " + std::to_string(m.type);
        skin.expect_inside(what + " open", m.background, CRect(0, 0, 306, m.open_height), true);
        skin.expect_inside(what + " folded", m.background, CRect(0, m.open_height, 306, m.open_height + 18), true);
        skin.expect_inside(what + " pictures", m.strip, m.strip_rect);
    }
}

// Every option menu of every panel reads its looks at its own size: its look and its pressed
// look in the header sheet each lie inside one region drawn there, so no menu shows the edge of
// the look beside its own. Each panel of a new insert on a mono, a stereo and a 5.1 chain (the
// layouts change the rows).
TEST(EffectPanelsSkin, EveryMenusLooksAreDrawnAtTheMenusSize) {
    using namespace effect_test;
    construction_test::skin_regions skin;
    const int32_t before = skin.checked();
    for (const dsp::sampler::audio_channel_info layout :
         {dsp::sampler::audio_channel_info(0), dsp::sampler::audio_channel_info(1),
          dsp::sampler::audio_channel_info::from_channel_count(6)}) {
        SCOPED_TRACE(std::to_string(layout.get_channel_count()) + " ch.");
        // Every panel in one list: the looks do not depend on where a panel stands.
        effect_list_fixture f(true);
        f.chain.set_channel_info(layout);
        for (const int32_t type : panel_types()) {
            std::unique_ptr<dsp::sampler::dsp_fx_module> made = new_panel_module(type, {});
            ASSERT_NE(made, nullptr) << type;
            f.add(std::move(made));
        }
        f.show();
        f.settle();
        ASSERT_EQ(f.views().size(), panel_types().size());
        CBitmap* header = (*f.bitmaps)[44];
        for (module_fx_edit_view* view : f.views()) {
            const CRect origin = view->getViewSize();
            const std::string panel = "type " + std::to_string(view->get_module()->get_type_id()) + ", ";
            for (VST::Controls::CVSTControl* c : view->get_controls()) {
                const CRect r = c->getViewSize();
                if (r.width() <= 0 || r.height() <= 0) continue;
                if (!dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(c)) continue;
                const std::string what = panel + typeid(*c).name() + " tag " + std::to_string(c->getTag()) + " at (" +
                                         std::to_string(int64_t(r.left - origin.left)) + ", " +
                                         std::to_string(int64_t(r.top - origin.top)) + ")";
                const auto look = [&](const char* which, CBitmap* bitmap, CPoint at) {
                    if (bitmap == header) skin.expect_look(what + ", " + which, 44, skin.at(at, r));
                };
                look("its look", c->getBackground(), c->bitmap_offsets[0]);
                look("pressed", c->get_bitmap(3), c->bitmap_offsets[3]);
            }
        }
        f.list->clear_modules();
    }
    EXPECT_GT(skin.checked() - before, 300);
}

// Every control of every panel, shown or hidden, against the looks it draws: its ground, its
// pressed look, a display's highlight and typing look, each read at its offset over the
// control's size. A panel look must be drawn at exactly that size; a frame of a button, knob
// or picture strip of its width and height (and a button's frames as far apart as the
// strip's); a meter bar reads rows of the meter's unlit image, its lit twin the meter's
// offset below. A panel's own picture under a control is that panel's ground, checked
// with the panel. Each panel of a new insert on a mono, a stereo and a 5.1 chain.
TEST(EffectPanelsSkin, EveryControlsLooksFitTheControlsSize) {
    using namespace effect_test;
    namespace skin = quendel::skin;
    construction_test::skin_regions regions;
    int32_t checked = 0;
    for (const dsp::sampler::audio_channel_info layout :
         {dsp::sampler::audio_channel_info(0), dsp::sampler::audio_channel_info(1),
          dsp::sampler::audio_channel_info::from_channel_count(6)}) {
        SCOPED_TRACE(std::to_string(layout.get_channel_count()) + " ch.");
        effect_list_fixture f(true);
        std::map<const CBitmap*, int32_t> numbers;
        for (const skin::bitmap_entry& b : regions.catalogue().bitmaps())
            if (CBitmap* p = (*f.bitmaps)[uint32_t(b.number)]) numbers[p] = b.number;
        f.chain.set_channel_info(layout);
        for (const int32_t type : panel_types()) f.add(new_panel_module(type, {}));
        f.show();
        f.settle();
        ASSERT_EQ(f.views().size(), panel_types().size());
        for (module_fx_edit_view* view : f.views()) {
            const CRect origin = view->getViewSize();
            const std::string panel = "type " + std::to_string(view->get_module()->get_type_id()) + ", ";
            for (VST::Controls::CVSTControl* c : view->get_controls()) {
                const CRect r = c->getViewSize();
                if (r.width() <= 0 || r.height() <= 0) continue;
                const std::string what = panel + typeid(*c).name() + " tag " + std::to_string(c->getTag()) + " at (" +
                                         std::to_string(int64_t(r.left - origin.left)) + ", " +
                                         std::to_string(int64_t(r.top - origin.top)) + ") " +
                                         std::to_string(int64_t(r.width())) + " x " + std::to_string(int64_t(r.height()));
                int32_t lit_offset = -1;
                if (auto* m = dynamic_cast<VST::quendel::vu_meter*>(c)) lit_offset = m->lit_offset;
                if (auto* m = dynamic_cast<VST::Controls::difference_meter*>(c)) lit_offset = m->lit_offset;
                // A button steps through frames its own frame height apart.
                int32_t frame_height = -1;
                if (auto* b = dynamic_cast<VST::Controls::strip_button*>(c)) frame_height = b->frame_height;
                const auto look = [&](const char* which, const CBitmap* bitmap, CPoint at) {
                    if (!bitmap || bitmap == view->getBackground()) return;
                    const auto named = numbers.find(bitmap);
                    ASSERT_NE(named, numbers.end()) << what << ", " << which << ": a picture not of the skin";
                    const skin::bitmap_entry* b = regions.catalogue().find(named->second);
                    ASSERT_NE(b, nullptr);
                    const CRect part = construction_test::skin_regions::at(at, r);
                    ++checked;
                    const bool fits = std::any_of(b->regions.begin(), b->regions.end(), [&](const skin::region& g) {
                        const CRect& e = g.rect;
                        switch (g.kind) {
                        case skin::region_kind::panel: return e == part;
                        case skin::region_kind::buttons:
                        case skin::region_kind::knob:
                        case skin::region_kind::strip:
                            return e.left == part.left && e.width() == part.width() &&
                                   g.frame_height == part.height() &&
                                   (frame_height < 0 || frame_height == g.frame_height) && part.top >= e.top &&
                                   part.bottom <= e.bottom &&
                                   int64_t(part.top - e.top) % int64_t(g.frame_height) == 0;
                        case skin::region_kind::meter:
                            return CRect(e).bound(part) == part && (lit_offset < 0 || lit_offset == g.lit_offset);
                        default: return false;
                        }
                    });
                    EXPECT_TRUE(fits) << what << ", " << which << ": bitmap " << named->second << " (" << part.left
                                      << ", " << part.top << ", " << part.right << ", " << part.bottom << ")";
                };
                look("its look", c->getBackground(), c->bitmap_offsets[0]);
                if (dynamic_cast<VST::Controls::CVSTParamDisplayDeluxe*>(c))
                    look("highlighted", c->get_bitmap(0), c->bitmap_offsets[2]);
                look("pressed", c->get_bitmap(3), c->bitmap_offsets[3]);
                if (auto* field = dynamic_cast<VST::Controls::text_edit*>(c))
                    look("typing", field->alt_bitmap, field->alt_offset);
            }
        }
        f.list->clear_modules();
    }
    EXPECT_GT(checked, 1000);
}
