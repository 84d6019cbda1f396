#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <set>
#include <string>

#include "base/err/exception.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/zone_clipboard.h"
#include "layer_fixtures.h"
#include "playing_layer.h"
#include "modulation/arranger_dsp_module.h"
#include "modulation/dsp_modifier.h"
#include "modulation/lfo_dsp_module.h"
#include "modulation/lfo_waveforms.h"
#include "ui/scripted_back_end.h"

namespace {

using dsp::sampler::alternate;
using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using dsp::sampler::legato;

TEST(LayerStructure, IdsAreUniqueOverEveryKind) {
    testing_support::paged_test_source sample(1000, 1, 256);
    layer_audio layer("layer", 0);
    std::set<int32_t> ids;
    for (int i = 0; i < 3; ++i) {
        ids.insert(layer.add_keygroup(test_support::section(0)));
        ids.insert(layer.add_alternate(alternate("alt", 0, 0)));
        ids.insert(layer.add_legato(legato("legato", 0)));
        ids.insert(layer.add_zone(test_support::audio_zone(&sample, 0, 60, 60)));
    }
    EXPECT_EQ(ids.size(), 12u);
    EXPECT_EQ(ids.count(0), 0u);
    EXPECT_EQ(layer.add_keygroup(nullptr), 0);
    EXPECT_EQ(layer.add_keygroup_keeping_id(test_support::section(777)), 777);
    EXPECT_NE(layer.find_section(777), nullptr);
}

TEST(LayerStructure, RemovingAnUnknownSectionOrAlternateThrowsAndChangesNothing) {
    layer_audio layer("layer", 0);
    const int32_t s = layer.add_keygroup(test_support::section(0));
    layer.set_modified(false);
    const auto sections = layer.get_sections().size();
    for (auto remove : {&layer_audio::remove_keygroup, &layer_audio::remove_alternate}) {
        try {
            (layer.*remove)(s + 100);
            ADD_FAILURE() << "no error";
        } catch (const err::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("cannot remove a section that doesn`t exist"), std::string::npos);
        }
        EXPECT_FALSE(layer.get_automation_lock().is_locked());
    }
    EXPECT_EQ(layer.get_sections().size(), sections);
    EXPECT_FALSE(layer.is_modified());
    layer.remove_legato(s + 100); // a legato id nobody has: nothing
    EXPECT_FALSE(layer.is_modified());
    layer.remove_keygroup(s);
    EXPECT_EQ(layer.find_section(s), nullptr);
}

TEST(LayerStructure, AnAlternateTakesItsOwnSectionAlongAndLeavesItsMembers) {
    layer_audio layer("layer", 0);
    const int32_t member = layer.add_keygroup(test_support::section(0, "member"));
    const int32_t own = layer.add_keygroup(test_support::section(0, "own"));
    alternate a("alt", 0, own);
    a.main_slots[0].section_id = member;
    const int32_t id = layer.add_alternate(a);
    layer.find_section(own)->set_owner_alternate(id);
    layer.refresh_sections();
    ASSERT_EQ(layer.get_alternate_sections().size(), 1u);
    EXPECT_TRUE(layer.find_alternate(id)->contains_section(member));
    EXPECT_FALSE(layer.find_alternate(id)->contains_section(0)) << "empty slots name no section";

    for (keygroup& s : layer.get_sections()) s.set_flag(keygroup::flag_edit_selected, false);
    layer.remove_alternate(id);
    EXPECT_EQ(layer.find_alternate(id), nullptr);
    EXPECT_EQ(layer.find_section(own), nullptr);
    EXPECT_NE(layer.find_section(member), nullptr);
    EXPECT_TRUE(layer.get_default_section()->has_flag(keygroup::flag_edit_selected));
}

TEST(LayerStructure, RemovingALegatoEntryUnhooksItsSection) {
    layer_audio layer("layer", 0);
    const int32_t s = layer.add_keygroup(test_support::section(0));
    legato l("legato", 0);
    l.attached_id = s;
    const int32_t id = layer.add_legato(l);
    EXPECT_EQ(layer.find_section(s)->legato_definition, layer.find_legato_entry(id));
    layer.remove_legato(id);
    EXPECT_EQ(layer.find_legato_entry(id), nullptr);
    EXPECT_EQ(layer.find_section(s)->legato_definition, nullptr);
    layer.add_legato(l);
    layer.add_legato(l);
    layer.remove_all_legatos();
    EXPECT_EQ(layer.get_legatos().size(), 0u);
}

std::unique_ptr<dsp::sampler::lfo_dsp_module> lfo(const std::string& name) {
    return std::make_unique<dsp::sampler::lfo_dsp_module>(name, 0, 0, dsp::waveform_sine, 0, 5.0f, 50.0f, 0.0f, 100.0f,
                                                           21, nullptr);
}

TEST(LayerStructure, ModulesAndAssignmentsShareTheIdCounter) {
    layer_audio layer("layer", 0);
    std::set<int32_t> ids;
    ids.insert(layer.add_keygroup(test_support::section(0)));
    ids.insert(layer.add_alternate(alternate("alt", 0, 0)));
    ids.insert(layer.add_legato(legato("legato", 0)));
    ids.insert(layer.add_dsp_module(lfo("LFO 1")));
    dsp::sampler::dsp_module_list elsewhere;
    elsewhere.add(lfo("LFO 2"));
    ids.insert(layer.add_module(elsewhere, elsewhere.begin()));
    EXPECT_TRUE(elsewhere.empty()) << "the module moved over";
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
        ids.insert(layer.add_section_modifier_unlocked(-1, std::make_unique<dsp::sampler::dsp_modifier>()));
    }
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_EQ(ids.count(0), 0u);
    EXPECT_EQ(layer.get_modules().size(), 2u);
    EXPECT_EQ(layer.add_dsp_module(nullptr), 0);
}

TEST(LayerStructure, DeletingEmptySectionsAsksAndKeepsWhatIsUsedOrOwned) {
    testing_support::paged_test_source sample(1000, 1, 256);
    struct row {
        const char* what;
        int answer; // 0 yes, 1 no
        bool empty_goes;
    };
    for (const row r : {row{"answered no", 1, false}, row{"answered yes", 0, true}}) {
        platform::ui::scripted_back_end script;
        platform::ui::scoped_back_end installed(script);
        script.queue_alert_answer(r.answer);
        layer_audio layer("layer", 0);
        const int32_t used = layer.add_keygroup(test_support::section(0, "used"));
        const int32_t empty = layer.add_keygroup(test_support::section(0, "empty"));
        const int32_t owned = layer.add_keygroup(test_support::section(0, "owned"));
        const int32_t alt = layer.add_alternate(alternate("alt", 0, owned));
        layer.find_section(owned)->set_owner_alternate(alt);
        layer.add_zone(test_support::audio_zone(&sample, used, 60, 60));
        layer.refresh_sections();
        dsp::sampler::automation_item item;
        item.target_type = dsp::sampler::automation_item::target_section_parameter;
        item.section_id = empty;
        item.parameter = 14;
        dsp::sampler::automation_container items;
        items.add(item);
        layer.set_automation(items);

        layer.delete_empty_sections();
        ASSERT_EQ(script.alerts_asked().size(), 1u) << r.what;
        EXPECT_EQ(script.alerts_asked()[0].message, "Are you sure to delete all empty Sections?") << r.what;
        EXPECT_NE(layer.find_section(used), nullptr) << r.what;
        EXPECT_NE(layer.find_section(owned), nullptr) << r.what;
        EXPECT_NE(layer.find_section(-1), nullptr) << r.what;
        EXPECT_EQ(layer.find_section(empty) == nullptr, r.empty_goes) << r.what;
        EXPECT_EQ(layer.get_automation().items().empty(), r.empty_goes) << r.what;
    }
}

TEST(LayerStructure, RemovingAllAlternatesLeavesOnlyOrdinarySectionsAndTheLayerSection) {
    layer_audio layer("layer", 0);
    for (int i = 0; i < 2; ++i) {
        const int32_t own = layer.add_keygroup(test_support::section(0, "own"));
        const int32_t alt = layer.add_alternate(alternate("alt", 0, own));
        layer.find_section(own)->set_owner_alternate(alt);
    }
    const int32_t plain = layer.add_keygroup(test_support::section(0, "plain"));
    layer.remove_all_alternates();
    for (const keygroup& s : layer.get_sections())
        EXPECT_TRUE(s.get_owner_alternate() == 0 || s.is_layer_section()) << s.get_name();
    EXPECT_NE(layer.find_section(plain), nullptr);
}

TEST(LayerStructure, ModulesOfASectionAndMidiModuleInfo) {
    layer_audio layer("layer", 0);
    const int32_t a = layer.add_dsp_module(lfo("LFO 1"));
    const int32_t b = layer.add_dsp_module(lfo("LFO 2"));
    const int32_t arranger = layer.add_dsp_module(std::make_unique<dsp::sampler::arranger_dsp_module>(
        "ARRANGER 1", 0, 0, nullptr, 0, dsp::sampler::arranger_settings::for_layer(0.0f, 0.0f, 0.0f, 0.0f, 100.0f),
        dsp::sampler::arranger_dsp_module::mode_medium,
        0, 0));
    const int32_t s = layer.add_keygroup(test_support::section(0));
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
        for (int32_t module : {b, a}) {
            auto m = std::make_unique<dsp::sampler::dsp_modifier>();
            m->set_source_kind(dsp::sampler::source_lfo);
            m->set_source_module_id(module);
            layer.add_section_modifier_unlocked(s, std::move(m));
        }
    }
    std::vector<int32_t> ids{99};
    layer.list_modules_used_by_section(s, ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{99, a, b})) << "appended in module-list order";
    layer.list_modules_used_by_section(4242, ids);
    EXPECT_EQ(ids.size(), 3u);
    (void)arranger;

    struct row {
        const char* path;
        const char* info;
    };
    for (const row r : {row{"midi module/ARRANGER 1/accord", "- -"}, row{"midi module/ARRANGER 1/other", ""},
                        row{"midi module/nobody/accord", ""}, row{"module/ARRANGER 1/accord", ""}, row{"", ""},
                        row{"midi module", ""}})
        EXPECT_EQ(layer.get_midi_module_info(r.path), r.info) << r.path;
}

// The editor's structure and zone edits while another thread renders the layer and plays
// notes through it: run under ThreadSanitizer, this shows the locks and flag words hold.
TEST(LayerStructure, EditsWhileAnotherThreadRenders) {
    test_support::playing_project p;
    layer_audio& layer = p.layer();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        uint8_t key = 40;
        while (!stop.load()) {
            p.send(0x90, key, 100);
            p.block(64);
            p.send(0x80, key, 0);
            key = uint8_t(key == 80 ? 40 : key + 1);
            blocks.fetch_add(1);
        }
    });
    auto wait_blocks = [&](int n) {
        const int before = blocks.load();
        while (blocks.load() < before + n) std::this_thread::yield();
    };
    dsp::sampler::zone_clipboard clipboard;
    for (int i = 0; i < 12; ++i) {
        const int32_t s = layer.add_keygroup(test_support::section(0, "edited"));
        layer.find_section(s)->set_flag(keygroup::flag_shown, true);
        layer.select_visible_zones();
        layer.mute_selected_zones();
        layer.solo_selected_zones();
        layer.root_key_up();
        wait_blocks(1);
        layer.unsolo_selected_zones();
        layer.unmute_selected_zones();
        layer.root_key_center();
        layer.refresh_solo_state();
        dsp::sampler::zone_clipboard::copy_to_section(layer, s);
        clipboard.copy(layer);
        clipboard.paste(layer, 20);
        layer.remove_selected_zones(); // the pasted ones
        layer.select_section_zones(s);
        layer.remove_selected_zones(); // the copies in the section
        const int32_t a = layer.add_alternate(alternate("alt", 0, 0));
        const int32_t l = layer.add_legato(legato("legato", 0));
        auto m = std::make_unique<dsp::sampler::dsp_modifier>();
        m->set_source_kind(dsp::sampler::source_mod_wheel);
        m->set_flag(dsp::sampler::modifier_selected, true);
        {
            dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
            layer.add_section_modifier_unlocked(s, std::move(m));
        }
        wait_blocks(1);
        layer.remove_selected_section_modifiers(s);
        layer.remove_legato(l);
        layer.remove_alternate(a);
        layer.remove_keygroup(s);
        layer.deselect_all_zones();
        layer.remove_legato(4242); // unknown ids harm nothing
        EXPECT_THROW(layer.remove_keygroup(4242), err::runtime_error);
        wait_blocks(1);
    }
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 12);
}

// A section that joins a layer, however it comes, renders its inserts in the layer's layout.
TEST(LayerStructure, SectionsJoiningALayerTakeItsChannelLayout) {
    const dsp::sampler::audio_channel_info surround = dsp::sampler::audio_channel_info::from_channel_count(6);
    layer_audio layer("surround", 0);
    layer.set_output_configuration(surround);
    auto layout_of = [&](int32_t id) { return layer.find_section(id)->effects().get_channel_info(); };

    const int32_t added = layer.add_keygroup(test_support::section(0, "added"));
    EXPECT_EQ(layout_of(added), surround) << "an added section";
    layer_audio loaded("loaded", 1000);
    layer.replace_section_from_layer(added, loaded, dsp::sampler::fx_load_context{});
    EXPECT_EQ(layout_of(added), surround) << "a section replaced from a loaded layer";
    layer_audio other("other", 0);
    layer.copy_layer_settings(other);
    EXPECT_EQ(layout_of(keygroup::layer_section_id), surround) << "the layer section taken from another layer";
}

} // namespace
