// The mapping lists in the opened editor with the build's skin: the section list of the zone
// page with alternates, headers, markers, the mute icon in its four looks and a rename in place;
// the alternates and legato lists of page 3; the modules list of page 1. Review pictures in
// build/review/editor/mapping/.
#include <gtest/gtest.h>

#include <filesystem>

#include "controls/mapping_lists.h"
#include "editor/core/construction_test_support.h"
#include "editor/mapping/mapping_list_frame.h"
#include "editor/mapping/mapping_list_rows.h"
#include "engine/automation/automation_item.h"
#include "engine/layer/layer_audio.h"
#include "voice/alternate.h"
#include "voice/keygroup.h"
#include "voice/legato.h"

namespace mapping_list_review {

using namespace construction_test;
using dsp::sampler::automation_container;
using dsp::sampler::automation_item;
using dsp::sampler::keygroup;
using VST::quendel::mapping_sections_display_edit;

class MappingListReview : public ::testing::Test, public standard_editor {
protected:
    void SetUp() override { editor->update_when_opened = true; }

    int32_t section(const char* name, uint32_t flags = 0, int32_t key = -1) {
        dsp::sampler::keygroup_settings s;
        s.name = name;
        const int32_t id = layer->add_keygroup(std::make_unique<keygroup>(s));
        keygroup* k = layer->find_section(id);
        k->set_flags(k->get_flags() | flags);
        k->keyswitch_key = key;
        return id;
    }
    int32_t alternate(const char* name, std::vector<int32_t> steps) {
        const int32_t own = section(name);
        dsp::sampler::alternate a(name, 0, own);
        for (std::size_t i = 0; i < steps.size(); ++i) a.main_slots[i].section_id = steps[i];
        const int32_t id = layer->add_alternate(a);
        layer->find_section(own)->set_owner_alternate(id);
        layer->refresh_sections();
        return id;
    }
    void mute_automation(int32_t section_id, int32_t command) {
        automation_item request;
        request.kind = command;
        request.source_number = 7 + section_id;
        request.target_type = automation_item::target_section_parameter;
        request.section_id = section_id;
        request.parameter = 21;
        request.maximum = 1.0f;
        layer->apply_automation_item(request);
    }
    void save(const std::string& name) {
        const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/mapping";
        std::filesystem::create_directories(folder);
        dispatch(effEditIdle);
        driver.render();
        EXPECT_TRUE(driver.save_png(folder + "/" + name + ".png"));
    }
    mapping_sections_display_edit* frame(int32_t entry) const {
        return dynamic_cast<mapping_sections_display_edit*>(editor->controls[size_t(entry)]);
    }

    dsp::sampler::layer_audio* layer = add_layer();
};

TEST_F(MappingListReview, TheSectionListAndTheContentLists) {
    const int32_t strings = section("strings", keygroup::flag_shown, 36);
    const int32_t brass = section("brass section with a name far too long to fit", 0, 60);
    const int32_t muted = section("muted pad", keygroup::flag_mute | keygroup::flag_downwards_only);
    const int32_t learned = section("learning", keygroup::flag_right_hand, 127);
    const int32_t bypassed = section("bypassed assignment", keygroup::flag_keyswitch_on);
    section("free one");
    alternate("round robin", {strings, brass});
    alternate("releases", {muted});
    mute_automation(brass, automation_container::assign_midi);
    mute_automation(learned, automation_container::learn_midi);
    mute_automation(bypassed, automation_container::assign_midi);
    mute_automation(bypassed, automation_container::toggle_bypass);
    layer->add_legato(dsp::sampler::legato("slide up", 0));
    layer->add_legato(dsp::sampler::legato("slide down", 0));
    // The left lists of pages 2 and 3 and page 1 take the strip's place.
    layer->set_flags(0x1000 | 0x2000 | 0x4000);
    ASSERT_TRUE(open());

    editor->main_view->set_page(2);
    editor->main_view->update_pages();
    mapping_sections_display_edit* sections = frame(310);
    ASSERT_NE(sections, nullptr);
    EXPECT_EQ(sections->get_layer(), layer);
    save("section_list");

    // The rename in place over the strings row.
    VST::quendel::mapping_list_content* rows = VST::quendel::mapping_list_content_of(*sections);
    ASSERT_NE(rows, nullptr);
    layer->clear_flags(dsp::sampler::layer_audio::flag_show_unsectioned |
                       dsp::sampler::layer_audio::flag_show_midi_file_zones);
    for (keygroup& s : layer->get_sections()) s.set_flag(keygroup::flag_shown, s.get_id() == strings);
    const CRect at = sections->getFrameRect();
    for (const VST::quendel::mapping_row& r : rows->rows(*sections->get_list())) {
        if (r.text != "strings") continue;
        driver.click(at.left + 100, at.top + r.rect.top + 5);
        driver.advance_ms(100);
        driver.click(at.left + 100, at.top + r.rect.top + 5);
    }
    EXPECT_TRUE(sections->get_list()->name_edit.isVisible());
    save("section_list_rename");
    driver.key(27, VKEY_ESCAPE);

    editor->main_view->set_page(3);
    editor->main_view->update_pages();
    layer->set_selected_alternate(layer->get_alternates().begin()->get_id());
    layer->set_selected_legato(layer->get_legatos()[0].get_id());
    save("alternates_and_legato_lists");

    editor->main_view->set_page(1);
    editor->main_view->update_pages();
    save("modules_list");
}

} // namespace mapping_list_review
