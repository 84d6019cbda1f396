// Renaming a section in place from the mapping list: the section and its mixer channel take the
// name, an unchanged name renames nothing, a section gone before the commit renames nothing and
// the field hides, and the layer leaving ends an edit without a commit.
#include <gtest/gtest.h>

#include "engine/mixer/mixer.h"
#include "engine/mixer/mixer_channel.h"
#include "engine/project/project.h"
#include "mapping_list_fixture.h"

namespace mapping_list_test {

namespace {

// Double-clicks the single shown section "strings" (alone shown) to open the field.
int32_t open_rename(list_fixture& f) {
    f.layer->clear_flags(layer_audio::flag_show_unsectioned | layer_audio::flag_show_midi_file_zones);
    const int32_t id = f.add_section("strings", true);
    f.click_list(CPoint(60, 500));
    f.driver.advance_ms(100);
    f.click_row("strings");
    EXPECT_TRUE(f.list->name_edit.isVisible());
    return id;
}

void type(list_fixture& f, const std::string& text) {
    for (char c : text) f.driver.key(c);
}

} // namespace

TEST(MappingListRename, TheSectionAndItsMixerChannelTakeTheName) {
    const struct {
        int32_t layer_number;
        const char* channel;
    } rows[] = {{2, "A layer 02 pads"}, {12, "A layer 12 pads"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.channel);
        list_fixture f;
        f.layer->set_id(r.layer_number);
        const int32_t id = open_rename(f);
        project& p = f.engine.get_project();
        p.get_mixer().add_channel(std::make_unique<dsp::mixer::channel>(
            dsp::mixer::channel::kind_layer, dsp::mixer::channel::keys{0, r.layer_number, id}, 0, 0, "old",
            f.layer->get_output_configuration()));
        f.driver.key(8, VKEY_BACK);
        type(f, "pads");
        f.driver.key(13, VKEY_RETURN);
        EXPECT_EQ(f.layer->find_section(id)->get_name(), "pads");
        dsp::mixer::channel* c = p.get_mixer().find_layer_channel(0, r.layer_number, id);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->get_name(), r.channel);
        EXPECT_FALSE(f.list->name_edit.isVisible());
    }
}

TEST(MappingListRename, NothingIsRenamedForAnUnchangedNameAGoneSectionOrALayerThatWent) {
    const struct {
        const char* name;
        int32_t how;  // 0 unchanged name, 1 section removed first, 2 the layer taken from the lists
    } rows[] = {{"an unchanged name", 0}, {"the section gone", 1}, {"the layer gone", 2}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        list_fixture f;
        const int32_t id = open_rename(f);
        if (r.how != 0) type(f, "brass");
        if (r.how == 1) f.layer->remove_keygroup(id);
        if (r.how == 2) f.frame->clear_layer();
        const bool was_modified = f.layer->is_modified();
        f.layer->set_modified(false);
        f.driver.key(13, VKEY_RETURN);
        EXPECT_FALSE(f.list->name_edit.isVisible());
        EXPECT_FALSE(f.list->name_edit.editing);
        if (r.how != 1) {
            EXPECT_EQ(f.layer->find_section(id)->get_name(), "strings");
        }
        EXPECT_FALSE(f.layer->is_modified()) << "no rename call";
        (void)was_modified;
    }
}

} // namespace mapping_list_test
