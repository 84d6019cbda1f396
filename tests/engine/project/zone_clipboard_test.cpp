#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/layer/layer_audio.h"
#include "engine/layer/layer_fixtures.h"
#include "engine/project/zone_clipboard.h"
#include "ui/scripted_back_end.h"

namespace {

using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using dsp::sampler::zone;
using dsp::sampler::zone_clipboard;

struct key_range {
    int32_t low;
    int32_t high;
    bool operator==(const key_range&) const = default;
};

std::ostream& operator<<(std::ostream& out, const key_range& r) { return out << r.low << ".." << r.high; }

struct clip_layer {
    int32_t add(int32_t low, int32_t high, bool selected, int32_t section = 0) {
        const int32_t id = layer.add_zone(test_support::audio_zone(&sample, section, low, high));
        layer.get_zones().back()->set_flag(zone::flag_selected, selected);
        return id;
    }
    std::vector<key_range> selected_ranges() const {
        std::vector<key_range> out;
        for (const auto& z : layer.get_zones())
            if (z->is_selected()) out.push_back({z->get_key_low(), z->get_key_high()});
        return out;
    }
    testing_support::paged_test_source sample{1000, 1, 256};
    layer_audio layer{"layer", 0};
};

TEST(ZoneClipboard, PasteShiftsToTheTargetKeyAndAsksWhenZonesWouldLeaveTheKeyboard) {
    struct row {
        const char* what;
        std::vector<key_range> copied;
        int32_t target;
        int answer; // -1 not asked, 0 OK, 1 Cancel
        std::vector<key_range> pasted;
    };
    const row rows[] = {
        {"fits", {{40, 60}}, 100, -1, {{100, 120}}},
        {"partly out, OK", {{40, 45}, {50, 70}, {60, 60}}, 110, 0, {{110, 115}, {120, 127}}},
        {"partly out, cancelled", {{40, 45}, {50, 70}}, 110, 1, {}},
        {"downwards, stopping at 0", {{5, 10}, {8, 20}}, -3, -1, {{0, 2}, {0, 12}}},
    };
    for (const row& r : rows) {
        platform::ui::scripted_back_end script;
        platform::ui::scoped_back_end installed(script);
        if (r.answer >= 0) script.queue_alert_answer(r.answer);
        clip_layer c;
        for (const key_range& k : r.copied) c.add(k.low, k.high, true);
        c.add(0, 127, false);
        zone_clipboard clipboard;
        clipboard.copy(c.layer);
        EXPECT_EQ(c.layer.get_zones().size(), r.copied.size() + 1) << r.what << ": copy changes nothing";
        clipboard.paste(c.layer, r.target);
        ASSERT_EQ(script.alerts_asked().size(), r.answer >= 0 ? 1u : 0u) << r.what;
        if (r.answer >= 0) {
            EXPECT_EQ(script.alerts_asked()[0].message,
                      "Some zones cannot be pasted because they would be out of the key range! do you still want to "
                      "continue?")
                << r.what;
        }
        EXPECT_EQ(c.selected_ranges(), r.pasted) << r.what;
        EXPECT_TRUE(c.layer.has_undo()) << r.what;
    }
}

TEST(ZoneClipboard, PasteOfAZoneWhoseSectionIsGoneShowsUnassignedZones) {
    clip_layer c;
    const int32_t s = c.layer.add_keygroup(test_support::section(0));
    c.add(60, 60, true, s);
    c.layer.add_zone(test_support::midi_zone(70, 70));
    c.layer.get_zones().back()->set_flag(zone::flag_selected, true);
    zone_clipboard clipboard;
    clipboard.copy(c.layer);
    c.layer.remove_keygroup(s);
    c.layer.clear_flags(layer_audio::flag_show_unsectioned);
    clipboard.paste(c.layer, 80);
    const auto zones = c.layer.get_zones();
    ASSERT_EQ(zones.size(), 4u);
    EXPECT_EQ(zones[2]->get_section_id(), 0);
    EXPECT_EQ(zones[2]->get_key_low(), 80);
    EXPECT_TRUE(zones[3]->is_midi_file());
    EXPECT_EQ(zones[3]->get_key_low(), 90);
    EXPECT_NE(c.layer.get_flags() & layer_audio::flag_show_unsectioned, 0u);

    // A section that still exists is shown, so the pasted zone is seen.
    clip_layer d;
    const int32_t shown = d.layer.add_keygroup(test_support::section(0));
    d.add(60, 60, true, shown);
    zone_clipboard second;
    second.copy(d.layer);
    second.paste(d.layer, 61);
    EXPECT_TRUE(d.layer.find_section(shown)->has_flag(keygroup::flag_shown));
}

TEST(ZoneClipboard, CutMovesTheZonesThemselvesIntoAnotherLayer) {
    clip_layer from;
    const int32_t cut_id = from.add(40, 50, true);
    const int32_t stays = from.add(60, 70, false);
    zone_clipboard clipboard;
    clipboard.cut(from.layer);
    ASSERT_EQ(from.layer.get_zones().size(), 1u);
    EXPECT_EQ(from.layer.get_zones()[0]->get_id(), stays);
    EXPECT_EQ(clipboard.get_zones()[0]->get_id(), cut_id);
    EXPECT_EQ(clipboard.get_paste_key(), 40);

    clip_layer to;
    to.add(0, 10, true);
    clipboard.paste(to.layer, clipboard.get_paste_key());
    ASSERT_EQ(to.layer.get_zones().size(), 2u);
    EXPECT_EQ(to.selected_ranges(), (std::vector<key_range>{{40, 50}}));
    EXPECT_NE(to.layer.get_zones()[1]->get_id(), cut_id);
}

TEST(ZoneClipboard, DuplicateCopyAndMoveToSection) {
    clip_layer c;
    const int32_t s = c.layer.add_keygroup(test_support::section(0));
    c.add(40, 50, true);
    c.add(60, 70, true);
    c.add(80, 90, false);
    zone_clipboard::copy_to_section(c.layer, s);
    auto zones = c.layer.get_zones();
    ASSERT_EQ(zones.size(), 5u);
    for (std::size_t i : {3u, 4u}) {
        EXPECT_EQ(zones[i]->get_section_id(), s);
        EXPECT_TRUE(zones[i]->is_selected());
        EXPECT_EQ(zones[i]->get_name().rfind("copy of ", 0), 0u) << zones[i]->get_name();
    }
    EXPECT_FALSE(zones[0]->is_selected());

    zone_clipboard::copy_to_section(c.layer, 4242); // no such section: nothing added
    EXPECT_EQ(c.layer.get_zones().size(), 5u);

    zone_clipboard::duplicate_zones(c.layer);
    zones = c.layer.get_zones();
    ASSERT_EQ(zones.size(), 7u);
    EXPECT_EQ(c.selected_ranges(), (std::vector<key_range>{{40, 50}, {60, 70}}));
    EXPECT_EQ(zones[5]->get_section_id(), s);

    zone_clipboard::move_to_section(c.layer, 0);
    EXPECT_EQ(c.layer.get_zones()[5]->get_section_id(), 0);
    EXPECT_EQ(c.layer.get_default_section()->per_key[45].size(), 2u) << "the moved zone plays from the layer section";
}

TEST(ZoneClipboard, DeleteAndCloneSection) {
    platform::ui::scripted_back_end script;
    platform::ui::scoped_back_end installed(script);
    clip_layer c;
    const int32_t s = c.layer.add_keygroup(test_support::section(0, "strings"));
    c.add(40, 50, true, s);
    c.add(60, 70, false, s);
    c.add(80, 90, false);
    c.layer.save_undo_zones();
    const int32_t clone = zone_clipboard::clone_section(c.layer, s);
    ASSERT_NE(clone, 0);
    EXPECT_FALSE(c.layer.has_undo());
    EXPECT_EQ(c.layer.find_section(clone)->get_name(), "strings 1");
    int32_t in_clone = 0;
    for (const auto& z : c.layer.get_zones()) in_clone += z->get_section_id() == clone ? 1 : 0;
    EXPECT_EQ(in_clone, 2);
    EXPECT_EQ(zone_clipboard::clone_section(c.layer, 4242), 0);

    script.queue_alert_answer(1); // no
    zone_clipboard::delete_section(nullptr, c.layer, s);
    EXPECT_NE(c.layer.find_section(s), nullptr);
    script.queue_alert_answer(0); // yes
    zone_clipboard::delete_section(nullptr, c.layer, s);
    EXPECT_EQ(c.layer.find_section(s), nullptr);
    EXPECT_EQ(c.layer.get_zones()[0]->get_section_id(), 0);
    EXPECT_EQ(c.layer.get_zones()[1]->get_section_id(), 0);
    EXPECT_EQ(script.alerts_asked().size(), 2u);
}

TEST(ZoneClipboard, BoundsDragCopiesAndAlternateNames) {
    clip_layer c;
    const auto none = zone_clipboard::get_selected_bounds(c.layer);
    EXPECT_EQ((std::vector<int32_t>{none.key_low, none.velocity_high, none.key_high, none.velocity_low}),
              (std::vector<int32_t>{127, 0, 0, 127}));
    const int32_t id = c.add(40, 50, true);
    c.add(60, 70, true);
    const auto b = zone_clipboard::get_selected_bounds(c.layer);
    EXPECT_EQ(b.key_low, 40);
    EXPECT_EQ(b.key_high, 70);

    zone_clipboard clipboard;
    clipboard.set_drag_zones(c.layer);
    const zone* drag = clipboard.find_drag_zone(id);
    ASSERT_NE(drag, nullptr);
    EXPECT_FALSE(drag->sample().has_source());
    EXPECT_TRUE(c.layer.get_zones()[0]->sample().has_source()) << "the layer's zone keeps its sample";
    EXPECT_EQ(clipboard.find_drag_zone(4242), nullptr);

    // The walk's lookup matches the id wherever the search starts, and wraps.
    const int32_t third = c.add(80, 90, true);
    clipboard.set_drag_zones(c.layer);
    std::size_t next = 0;
    for (const int32_t wanted : {third, id, third, third}) {
        const zone* found = clipboard.find_drag_zone(wanted, next);
        ASSERT_NE(found, nullptr) << wanted;
        EXPECT_EQ(found->get_id(), wanted);
    }
    const std::size_t before = next;
    EXPECT_EQ(clipboard.find_drag_zone(4242, next), nullptr);
    EXPECT_EQ(next, before);

    const std::string prefix = "untitled new alternate";
    struct row {
        std::vector<std::string> names;
        std::string expected;
    };
    for (const row& r : {row{{}, prefix + " 1"}, row{{prefix + " 1"}, prefix + " 2"}, row{{prefix + " 10"}, prefix + " 11"},
                         row{{prefix + " 1b"}, prefix + " 2"}}) {
        layer_audio layer("layer", 0);
        for (const std::string& n : r.names) layer.add_alternate(dsp::sampler::alternate(n, 0, 0));
        EXPECT_EQ(dsp::sampler::make_unique_alternate_name(layer, prefix), r.expected);
    }
}

} // namespace
