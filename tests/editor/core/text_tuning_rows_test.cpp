// The text rows on the standard editor: patch texts and whose modified flag they set, web links
// that open only web addresses, the custom-control names by their groups (and -951 by its
// control), the tuning's reset, switch, steps and base key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/platform/launch.h"
#include "controls/buttons.h"
#include "controls/tune_item_edit.h"
#include "editor/core/text_tuning_rows.h"
#include "engine/project/multi.h"
#include "section_text_rows_fixture.h"
#include "voice/tuning.h"

namespace text_tuning_rows_tests {

using namespace section_text_rows_test;

std::vector<std::vector<std::string>>& text_rows_launched() {
    static std::vector<std::vector<std::string>> launched;
    return launched;
}
int text_rows_record(const std::vector<std::string>& argv) {
    text_rows_launched().push_back(argv);
    return 0;
}

class TextTuningRows : public ::testing::Test, public section_text_rows_editor {
protected:
    TextTuningRows() : previous_(platform::set_launcher(&text_rows_record)) { text_rows_launched().clear(); }
    ~TextTuningRows() override { platform::set_launcher(previous_); }
    dsp::sampler::multi& set() { return current().get_selected_multi(); }

private:
    platform::launcher previous_;
};

TEST_F(TextTuningRows, PatchTextsAreStoredAndOnlyTheirRowsSetAModifiedFlag) {
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    const struct {
        int32_t tag;
        const char* object;
        std::size_t id;
        bool layer_modified, set_modified;
    } cases[] = {
        {-384, "layer", 3, false, false},   {-267, "layer", 0, true, false},
        {-822, "layer", 9, false, false},   {-387, "set", 3, false, true},
        {-592, "set", 4, false, false},     {-269, "set", 0, false, true},
        {-271, "project", 0, false, false}, {-824, "project", 9, false, false},
    };
    for (const auto& c : cases) {
        set().clear_modified();
        layer->set_modified(false);
        const std::string text = numbered("text of ", c.tag);
        change_text(c.tag, text);
        const patch_info& info = std::string(c.object) == "layer" ? layer->get_info()
                                 : std::string(c.object) == "set" ? set().get_info()
                                                                  : current().get_info();
        EXPECT_EQ(info.get(c.id), text) << c.tag;
        EXPECT_EQ(layer->is_modified(), c.layer_modified) << c.tag;
        EXPECT_EQ(set().is_set_modified(), c.set_modified) << c.tag;
    }
    EXPECT_EQ(layer->get_name(), "text of -267") << "the layer's name follows its name text";
}

TEST_F(TextTuningRows, WebLinksOpenOnlyWebAddresses) {
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    using argv = std::vector<std::string>;
    const struct {
        const char* text;
        std::vector<argv> opened;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"example.org/a", {{"xdg-open", "http://example.org/a"}}},
        {"https://example.org/b?x=1", {{"xdg-open", "https://example.org/b?x=1"}}},
        {"HTTP://example.org/c", {{"xdg-open", "HTTP://example.org/c"}}},
        {"localhost:8080/d", {{"xdg-open", "http://localhost:8080/d"}}},
        {"file:///etc/passwd", {}},
        {"javascript:alert(1)", {}},
        {"vbscript:msgbox", {}},
        {"x-custom-handler://run", {}},
    };
    for (const auto& c : cases) {
        text_rows_launched().clear();
        layer->get_info().set(3, c.text);
        change(-391, 1.0f);
        change(-391, 0.0f);
        EXPECT_EQ(text_rows_launched(), c.opened) << c.text;
    }
    // The layer set's and the project's own string 3.
    text_rows_launched().clear();
    set().get_info().set(3, "set.example");
    current().get_info().set(3, "project.example");
    change(-392, 1.0f);
    change(-393, 1.0f);
    EXPECT_EQ(text_rows_launched(), (std::vector<argv>{{"xdg-open", "http://set.example"},
                                                       {"xdg-open", "http://project.example"}}));
}

TEST_F(TextTuningRows, CustomControlNamesFollowTheirGroupsAndMarkTheLayerModified) {
    const struct {
        int32_t tag;
        int32_t index;
    } names[] = {{-610, 0},   {-617, 7},   {-626, 8},   {-670, 16}, {-941, 111},
                 {-950, 112}, {-951, 113}, {-974, 120}, {-981, 127}};
    for (const auto& n : names)
        EXPECT_EQ(VST::quendel::dispatch::custom_control_of_name_tag(n.tag), n.index) << n.tag;
    EXPECT_EQ(VST::quendel::dispatch::custom_control_of_name_tag(-618), -1);

    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    for (const auto& n : {names[0], names[7]}) {
        layer->set_modified(false);
        change_text(n.tag, "renamed");
        EXPECT_EQ(layer->get_custom_control(n.index).name, "renamed") << n.tag;
        EXPECT_TRUE(layer->is_modified()) << n.tag;
    }
    // -951 names knob 58 from its text field; the library list's push button of that tag
    // leaves the names alone.
    change_text(-951, "knob 58");
    EXPECT_EQ(layer->get_custom_control(113).name, "knob 58");
    auto* kick = new VST::Controls::CVSTKickButton(CRect(0, 0, 10, 10), nullptr, -951, 10, nullptr, nullptr,
                                                   CPoint(), 0, false);
    kick->setValue(1.0f);
    editor->valueChanged(nullptr, kick);
    kick->forget();
    EXPECT_EQ(layer->get_custom_control(113).name, "knob 58");
}

TEST_F(TextTuningRows, TheTuningResetsOnEveryChangeAndTheStepsAreHeldToTheirRange) {
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    ::tuning& t = layer->get_tuning();
    const struct {
        float v;
        int32_t steps;
    } steps[] = {{0.0f, 1}, {1.0f, 24}, {0.5f, 13}, {-2.0f, 1}, {3.0f, 24}};
    for (const auto& s : steps) {
        layer->set_modified(false);
        t.set_flags(0);
        change(-377, s.v);
        EXPECT_EQ(t.get_steps(), s.steps) << s.v;
        EXPECT_TRUE(layer->is_modified());
        EXPECT_EQ(t.get_flags() & 0x4, 0x4) << "the table changed";
    }
    change(-360, 1.0f);
    EXPECT_EQ(t.get_flags() & 0x1, 0x1);
    change(-360, 0.0f);
    EXPECT_EQ(t.get_flags() & 0x1, 0);

    for (float v : {1.0f, 0.0f}) {
        t.set_name("pythagorean");
        t.set_steps(7);
        layer->set_tuning_url("com.files.home/tunings/pythagorean.qwt");
        if (auto* steps_display = control<platform::gui::CControl>(-377)) steps_display->setValue(0.0f);
        change(-340, v);
        EXPECT_EQ(t.get_name(), "standard") << v;
        EXPECT_EQ(t.get_steps(), 24) << v;
        EXPECT_EQ(layer->get_tuning_url(), "") << v;
        EXPECT_FLOAT_EQ(value(-377), 1.0f) << "the tuning area shows the standard steps";
    }

    t.set_root_key(60);
    change(-375, 0.5f);
    for (int32_t tag : {-380, -381})
        if (auto* keyboard = control<VST::quendel::tune_item_scale>(tag)) {
            EXPECT_TRUE(keyboard->isDirty()) << tag;
        }
}

} // namespace text_tuning_rows_tests
