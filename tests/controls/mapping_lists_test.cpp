// The mapping list classes: what goes when a frame goes, and in which order; the rename field
// with Escape and its commit through the project; the scroll bar's way to its frame.
#include "controls/mapping_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "gui/fonts.h"
#include "gui/frame.h"
#include "gui_driver.h"

namespace {

using namespace VST::quendel;
using platform::gui::CFrame;
using platform::gui::headless_port;
using platform::gui::kLButton;

std::vector<std::string> g_gone;

class counted_menu : public platform::option_menu::menu {
public:
    ~counted_menu() override { g_gone.push_back("menu"); }
};

// Notes its end, and how many holders the menu has at that moment.
class counted_part : public mapping_list_part {
public:
    counted_part(std::string n, const platform::option_menu::menu* m) : name(std::move(n)), menu(m) {}
    ~counted_part() override {
        g_gone.push_back(name + " (menu held " + std::to_string(menu->get_reference_count()) + ")");
    }
    std::string name;
    const platform::option_menu::menu* menu;
};

name_edit_look test_look() {
    name_edit_look look;
    look.font_name = platform::gui::test_font_name;
    return look;
}

scroll_bar_setup test_bar() {
    scroll_bar_setup bar;
    bar.rect = CRect(290, 0, 300, 200);
    bar.cap_width = 10;
    bar.cap_height = 4;
    return bar;
}

TEST(MappingLists, AFrameTakesItsListContentAndScrollerWithItButNotTheSharedMenu) {
    g_gone.clear();
    auto* menu = new counted_menu;
    menu->add_reference();  // another holder: the editor's menu table
    auto* list = new alternates_content_display(CRect(0, 0, 290, 200), nullptr, "list font", menu,
                                  std::make_unique<counted_part>("content", menu), nullptr, test_look());
    EXPECT_EQ(menu->get_reference_count(), 2);
    auto* frame = new mapping_sections_display_edit(CRect(0, 0, 300, 200), nullptr, CPoint(), 0, test_bar(), list);
    frame->scroller = std::make_unique<counted_part>("scroller", menu);
    EXPECT_EQ(frame->scroll_bar.getTag(), mapping_sections_display_edit::scroll_bar_tag);
    EXPECT_EQ(frame->scroll_bar.getListener(), &frame->scroll_listener);
    EXPECT_EQ(list->name_edit.getParentView(), list);
    EXPECT_FALSE(list->name_edit.isVisible());
    frame->forget();
    // The content goes while the list still holds the menu; the scroller after the list let go of it.
    EXPECT_EQ(g_gone, (std::vector<std::string>{"content (menu held 2)", "scroller (menu held 1)"}));
    EXPECT_EQ(menu->get_reference_count(), 1);
    if (menu->remove_reference() == 0) delete menu;
    EXPECT_EQ(g_gone.back(), "menu");
}

TEST(MappingLists, AListHeldByNoOtherTakesTheMenuWithIt) {
    g_gone.clear();
    auto* menu = new counted_menu;
    auto* list = new mapping_sections_display(CRect(0, 0, 290, 200), nullptr, "f", menu, nullptr, nullptr,
                                              test_look());
    list->forget();
    EXPECT_EQ(g_gone, (std::vector<std::string>{"menu"}));
}

TEST(MappingLists, AListHoldsTheSharedAutomationMenuOnceAndLetsItGo) {
    g_gone.clear();
    auto* automation = new counted_menu;
    automation->add_reference();  // the editor's own
    auto* list = new mapping_sections_display(CRect(0, 0, 290, 200), nullptr, "f", nullptr, nullptr, nullptr,
                                              test_look(), automation);
    EXPECT_EQ(list->automation_menu.get(), automation);
    EXPECT_EQ(automation->get_reference_count(), 2);
    auto* frame = new mapping_sections_display_edit(CRect(0, 0, 300, 200), nullptr, CPoint(), 0, test_bar(), list);
    frame->forget();
    EXPECT_EQ(automation->get_reference_count(), 1);
    EXPECT_TRUE(g_gone.empty());
    if (automation->remove_reference() == 0) delete automation;
    EXPECT_EQ(g_gone, (std::vector<std::string>{"menu"}));
}

sampler_engine_settings one_output() {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 0;
    settings.cpu_cores_to_use = 1;
    return settings;
}

struct rename_fixture {
    rename_fixture() {
        driver.attach(frame);
        dsp::sampler::keygroup_settings s;
        s.name = "Strings";
        section_id = layer->add_keygroup(std::make_unique<dsp::sampler::keygroup>(s));
        list = new mapping_sections_display(CRect(0, 0, 200, 100), nullptr, "f", nullptr, nullptr, &engine,
                                            test_look());
        frame->addView(list);
    }
    ~rename_fixture() { frame->forget(); }

    // What the mapping editor does: the field over the row, with the focus.
    void begin(int32_t index, const std::string& name) {
        list->name_edit.start_rename(index, name);
        list->name_edit.setVisible(true);
        list->name_edit.takeFocus();
    }
    void type(const std::string& text) {
        for (char c : text) driver.key(c);
    }
    std::string name() const { return layer->find_section(section_id)->get_name(); }

    sampler_engine engine{one_output(), 44100.0f, {}};
    dsp::sampler::layer_audio* layer = engine.new_layer();
    int32_t section_id = 0;
    gui_test::gui_driver driver;
    CFrame* frame = new CFrame(CRect(0, 0, 200, 100), std::make_unique<headless_port>(200, 100));
    mapping_sections_display* list = nullptr;
};

TEST(MappingSectionNameEdit, EscapeRestoresTheNameGivenAndRenamesNothing) {
    rename_fixture f;
    f.begin(f.section_id, "Strings");
    EXPECT_EQ(f.list->name_edit.section_index, f.section_id);
    EXPECT_TRUE(f.list->name_edit.editing);
    f.type("Brass");
    f.driver.key(27, VKEY_ESCAPE);
    EXPECT_EQ(f.list->name_edit.get_text(), "Strings");
    EXPECT_FALSE(f.list->name_edit.editing);
    EXPECT_EQ(f.name(), "Strings");
}

TEST(MappingSectionNameEdit, TheCommitRenamesTheEntryThroughTheProjectWhileItExists) {
    const struct {
        const char* name;
        bool remove_first;
        bool deselect_layer;
        const char* expected;  // the section's name after; null: the section is gone
    } rows[] = {
        {"the entry is renamed", false, false, "Brass"},
        {"an entry removed meanwhile: nothing", true, false, nullptr},
        {"no selected layer: nothing", false, true, "Strings"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        rename_fixture f;
        f.begin(f.section_id, "Strings");
        f.driver.key(8, VKEY_BACK);  // the whole name is selected: gone
        f.type("Brass");
        if (r.remove_first) f.layer->remove_keygroup(f.section_id);
        if (r.deselect_layer) f.layer->set_selected(false);
        const size_t sections = f.layer->get_sections().size();
        f.driver.key(13, VKEY_RETURN);
        EXPECT_FALSE(f.list->name_edit.editing);
        EXPECT_EQ(f.layer->get_sections().size(), sections);
        if (r.expected)
            EXPECT_EQ(f.name(), r.expected);
        else
            EXPECT_EQ(f.layer->find_section(f.section_id), nullptr);
    }
}

TEST(MappingLists, AScrollBarChangeReachesTheFrame) {
    auto* list = new mapping_sections_display(CRect(0, 0, 290, 200), nullptr, "f", nullptr, nullptr, nullptr,
                                              test_look());
    auto* frame = new mapping_sections_display_edit(CRect(0, 0, 300, 200), nullptr, CPoint(), 0, test_bar(), list);
    frame->scroll_bar.info.set_end(100);
    list->setDirty(false);
    // A press below the handle pages down by one position.
    CPoint below(295, 190);
    frame->scroll_bar.onMouseDown(below, kLButton);
    frame->scroll_bar.onMouseUp(below, kLButton);
    EXPECT_EQ(frame->scroll_position, frame->scroll_bar.info.position);
    EXPECT_GT(frame->scroll_position, 0);
    EXPECT_TRUE(list->isDirty());
    mapping_sections_display_listener unbound;
    unbound.valueChanged(nullptr, &frame->scroll_bar);  // no target: nothing to tell
    frame->forget();
}

} // namespace
