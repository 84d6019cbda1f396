// The automation presets of the quick-edit page: the removals by kind, saving a preset and
// loading it into another layer, presets refused before the layer changes, and no layer.
#include "editor/menus/quick_edit_presets_menu.h"

#include <gtest/gtest.h>

#include "base/chunks/byte_order.h"
#include "preset_menu_fixture.h"

namespace {

using dsp::sampler::automation_container;
using dsp::sampler::automation_item;
using VST::quendel::quick_edit_presets_base_menu;

constexpr const char* quick_folder_url = "com.files.main/presets/Custom Control Automation";
constexpr int32_t quick_event = 0x10045;

// Custom control 0 is knob 1, 8 button 1; a negative target is layer value -1 - target.
automation_item quick_custom(int32_t source, int32_t target_index) {
    automation_item i;
    i.kind = automation_item::kind_custom;
    i.source_number = source;
    i.target_type = target_index < 0 ? automation_item::target_layer_value : automation_item::target_custom_control;
    i.parameter = target_index < 0 ? -1 - target_index : target_index;
    return i;
}

automation_item quick_midi_to(int32_t target_index) {
    automation_item i = quick_custom(7, target_index);
    i.kind = automation_item::kind_midi;
    return i;
}

struct quick_case : preset_test::preset_fixture {
    quick_case() { folder("home/presets/Custom Control Automation"); }
    std::unique_ptr<quick_edit_presets_base_menu> make() {
        return std::make_unique<quick_edit_presets_base_menu>(sources(), engine, &listener, quick_folder_url, nullptr,
                                                              "", "qwp");
    }
    // Knob 1 -> layer, button 1 -> layer, MIDI -> knob 2, MIDI -> button 2, MIDI -> layer.
    void fill(dsp::sampler::layer_audio& l) {
        automation_container items;
        for (const automation_item& i :
             {quick_custom(0, -1), quick_custom(8, -2), quick_midi_to(1), quick_midi_to(9), quick_midi_to(-3)})
            items.add(i);
        l.set_automation(items);
    }
    // "k>L b>L m>k m>b m>L" for what is left.
    static std::string items_of(const dsp::sampler::layer_audio& l) {
        std::string out;
        const automation_container held = l.get_automation();
        for (const automation_item& i : held.items()) {
            if (!out.empty()) out += ' ';
            out += i.kind == automation_item::kind_custom ? ((i.source_number & 8) ? "b" : "k") : "m";
            out += '>';
            out += i.target_type == automation_item::target_custom_control ? ((i.parameter & 8) ? "b" : "k") : "L";
        }
        return out;
    }
    std::string text(platform::option_menu::menu& m) {
        m.update();
        return m.get_text();
    }
};

TEST(QuickEditPresetsMenu, EachRemovalTakesItsKindAndTellsTheEditor) {
    const struct {
        const char* item;
        const char* left;
    } rows[] = {
        {"remove all custom automation", "k>L b>L m>L"},
        {"remove all custom knob automation", "k>L b>L m>b m>L"},
        {"remove all custom button automation", "k>L b>L m>k m>L"},
        {"remove all custom assignments", "m>k m>b m>L"},
        {"remove all custom knob assignments", "b>L m>k m>b m>L"},
        {"remove all custom button assignments", "k>L m>k m>b m>L"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.item);
        quick_case f;
        f.fill(*f.layer);
        auto m = f.make();
        ASSERT_TRUE(f.choose(*m, r.item));
        EXPECT_EQ(quick_case::items_of(*f.layer), r.left);
        EXPECT_EQ(f.listener.messages, std::vector<int32_t>{quick_event});
    }
}

TEST(QuickEditPresetsMenu, AssignmentRemovalsSwitchOffSectionAssignmentsOfTheFirstKnobs) {
    quick_case f;
    for (int32_t controller : {3, 12}) {
        auto a = std::make_unique<dsp::sampler::dsp_modifier>();
        a->set_source_kind(dsp::sampler::source_custom_control);
        a->set_controller(controller);
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(f.layer->get_layer_lock());
        f.layer->add_section_modifier_unlocked(-1, std::move(a));
    }
    auto m = f.make();
    ASSERT_TRUE(f.choose(*m, "remove all custom assignments"));
    std::vector<bool> off;
    for (const auto& a : f.layer->find_section(-1)->modifiers()) off.push_back(a.is_off());
    EXPECT_EQ(off, (std::vector<bool>{true, false}));
}

TEST(QuickEditPresetsMenu, SaveAsNamesTheLayersPresetAndAnotherLayerLoadsIt) {
    quick_case f;
    f.fill(*f.layer);
    f.layer->set_custom_control_name(0, "Cutoff");
    auto m = f.make();
    EXPECT_EQ(f.text(*m), "please select...");
    f.frame.responder.queue_file_dialog_answer(
        {true, {f.tmp / "home/presets/Custom Control Automation/Strings Set"}});
    ASSERT_TRUE(f.choose(*m, "save as..."));
    EXPECT_EQ(f.layer->get_quick_edit_preset_url(), "com.files.home/presets/Custom Control Automation/Strings Set.qwp");
    EXPECT_EQ(f.text(*m), "Strings Set");
    const std::string saved =
        testing_support::temp_folder::read(f.tmp / "home/presets/Custom Control Automation/Strings Set.qwp");
    EXPECT_EQ(saved.substr(0, 4), "qept");

    dsp::sampler::layer_audio* other = f.engine.new_layer();
    f.layer->set_selected(false);
    other->set_selected(true);
    EXPECT_EQ(f.text(*m), "please select...");
    ASSERT_TRUE(f.choose(*m, "automation presets / Strings Set"));
    EXPECT_EQ(f.text(*m), "Strings Set");
    EXPECT_EQ(other->get_custom_control(0).name, "Cutoff");
    EXPECT_EQ(quick_case::items_of(*other), "k>L b>L m>k m>b m>L");
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{quick_event, quick_event}));
}

TEST(QuickEditPresetsMenu, AFileThatIsNoPresetOfThisVersionLeavesTheLayer) {
    quick_case f;
    f.fill(*f.layer);
    std::string preset(f.layer->get_quick_edit_chunk_size(), '\0');
    ASSERT_TRUE(f.layer->write_quick_edit_chunk(preset.data(), preset.size()));
    std::string newer = preset;
    chunks::write_be32(reinterpret_cast<uint8_t*>(newer.data()) + 8, 1101);
    const struct {
        const char* what;
        std::string bytes;
        const char* alert;
    } rows[] = {
        {"version 1101", newer, "version of quick edit presets chunk is not valid!"},
        {"another tag", "turc" + preset.substr(4), "quick edit presets chunk is not valid!"},
        {"cut short", preset.substr(0, preset.size() / 2), "quick edit presets chunk is not valid!"},
    };
    f.layer->set_quick_edit_preset_url("com.files.home/presets/Custom Control Automation/Kept.qwp");
    dsp::sampler::automation_container none;
    f.layer->set_automation(none);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        f.file("base/presets/Custom Control Automation/Bad.qwp", r.bytes);
        auto m = f.make();
        ASSERT_TRUE(f.choose(*m, "automation presets / Bad"));
        ASSERT_FALSE(f.alert_texts().empty());
        EXPECT_EQ(f.alert_texts().back(), std::string("Holvo Oberlune: ") + r.alert);
        EXPECT_EQ(quick_case::items_of(*f.layer), "");
        EXPECT_EQ(f.layer->get_quick_edit_preset_url(), "com.files.home/presets/Custom Control Automation/Kept.qwp");
    }
    EXPECT_TRUE(f.listener.messages.empty());
}

TEST(QuickEditPresetsMenu, WithoutALayerEveryItemDoesNothing) {
    quick_case f;
    f.fill(*f.layer);
    f.layer->set_selected(false);
    auto m = f.make();
    EXPECT_EQ(f.text(*m), "please select...");
    f.frame.responder.queue_file_dialog_answer({true, {f.tmp / "home/presets/Custom Control Automation/X"}});
    for (const char* item : {"remove all custom automation", "remove all custom assignments", "save as..."})
        ASSERT_TRUE(f.choose(*m, item)) << item;
    EXPECT_EQ(quick_case::items_of(*f.layer), "k>L b>L m>k m>b m>L");
    EXPECT_TRUE(f.frame.responder.dialogs_asked().empty());
    EXPECT_TRUE(f.listener.messages.empty());
}

} // namespace
