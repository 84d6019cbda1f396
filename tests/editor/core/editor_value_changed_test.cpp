// The value-changed dispatcher on the standard editor with real projects, layers and zones: its
// frame (which lists run for what is selected, the rows that end the call, the guards and their
// alerts), the rows of the layer sets, pages and the layer list, the project and layer-set
// values and the search field, and what the layer-level rows share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controls/buttons.h"
#include "controls/slider.h"
#include "editor/core/construct_keyboard_strip.h"
#include "editor/core/dispatch_rows.h"
#include "editor/core/engine_keyboard_display.h"
#include "editor/core/main_view.h"
#include "engine/project/zone_clipboard.h"
#include "plugin/global_settings.h"
#include "update_fixture.h"

namespace value_changed_tests {

using namespace update_test;
using VST::quendel::dispatch::dispatch_call;
using VST::quendel::dispatch::dispatch_row;
using VST::quendel::dispatch::dispatch_tables;

constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();

// The editor whose events are written down before its own handler takes them.
class recording_editor : public CVSTEffectEditor {
public:
    using CVSTEffectEditor::CVSTEffectEditor;
    int32_t message(int32_t id, void* data) override {
        events.push_back(id);
        return CVSTEffectEditor::message(id, data);
    }
    std::vector<int32_t> events;
};

class recording_editor_factory : public App::editor_factory {
public:
    std::unique_ptr<platform::vst::effect_editor> make_editor(App::CVSTEffect& effect) override {
        return std::make_unique<recording_editor>(&effect);
    }
};

recording_editor_factory& events_factory() {
    static recording_editor_factory factory;
    return factory;
}

// What the test rows ran, in order.
std::vector<std::string>& rows_ran() {
    static std::vector<std::string> ran;
    return ran;
}
void ran_whole(dispatch_call&) { rows_ran().push_back("whole"); }
void ran_browser(dispatch_call&) { rows_ran().push_back("browser"); }
void ran_layer_1(dispatch_call&) { rows_ran().push_back("layer 1"); }
void ran_layer_1_again(dispatch_call&) { rows_ran().push_back("layer 1 again"); }
void ran_layer_2(dispatch_call&) { rows_ran().push_back("layer 2"); }
void ran_layer_3(dispatch_call&) { rows_ran().push_back("layer 3"); }
void ran_layer_4(dispatch_call&) { rows_ran().push_back("layer 4"); }
void ran_layer_5(dispatch_call&) { rows_ran().push_back("layer 5"); }
void refuses(dispatch_call&) { throw err::runtime_error("test_row::run() refused"); }
void refuses_foreign(dispatch_call&) { throw 42; }
void refuses_in_list_2(dispatch_call&) { throw err::logic_error("list 2 refused"); }

constexpr int32_t probe_tag = -2001;

// The log lines that reach err::log while it lives (GUI thread only here).
class dispatch_log_capture {
public:
    dispatch_log_capture() : previous_(err::get_log_hook()) {
        lines().clear();
        err::set_log_hook(&hook);
    }
    ~dispatch_log_capture() { err::set_log_hook(previous_); }
    dispatch_log_capture(const dispatch_log_capture&) = delete;
    dispatch_log_capture& operator=(const dispatch_log_capture&) = delete;
    static std::vector<std::string>& lines() {
        static std::vector<std::string> seen;
        return seen;
    }

private:
    static void hook(const std::string& message, int, int) { lines().push_back(message); }
    err::log_hook previous_;
};

class ValueChanged : public ::testing::Test, public update_editor {
protected:
    ValueChanged() : update_editor(&events_factory()) { rows_ran().clear(); }

    std::vector<int32_t>& events() { return static_cast<recording_editor&>(*editor).events; }
    // The control of the tag takes the value and reports it, as a user's change does.
    void change(int32_t tag, float v) {
        auto* c = control<platform::gui::CControl>(tag);
        ASSERT_NE(c, nullptr) << tag;
        c->setValue(v);
        editor->valueChanged(nullptr, c);
    }
    // A click: the press, then the release.
    void click(int32_t tag) {
        change(tag, 1.0f);
        change(tag, 0.0f);
    }
    void change_text(int32_t tag, const std::string& text) {
        auto* field = control<VST::Controls::text_edit>(tag);
        ASSERT_NE(field, nullptr) << tag;
        field->set_text(text);
        editor->valueChanged(nullptr, field);
    }
    // A control of the test's own, outside the table.
    void report(int32_t tag, float v) {
        value_control c(tag);
        c.setValue(v);
        editor->valueChanged(nullptr, &c);
    }
    dsp::sampler::multi& set() { return current().get_selected_multi(); }
    int32_t page() const { return editor->main_view ? editor->main_view->get_page() : -99; }
    // One block of the host's.
    void render(int32_t frames) {
        if (!running) {
            dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
            dispatch(effSetBlockSize, 0, frames);
            dispatch(effMainsChanged, 0, 1);
            running = true;
        }
        AEffect* e = plugin->getAeffect();
        std::vector<std::vector<float>> channels(std::size_t(e->numOutputs), std::vector<float>(std::size_t(frames)));
        std::vector<float*> outputs;
        for (std::vector<float>& c : channels) outputs.push_back(c.data());
        e->processReplacing(e, nullptr, outputs.data(), frames);
    }
    bool running = false;
    std::size_t alert_count() { return ui.alerts_asked().size(); }
};

// ---- the frame ----------------------------------------------------------------------------------

TEST_F(ValueChanged, WhichListsRunFollowsTheSelectionAndEachListRunsItsFirstRowOnly) {
    const dispatch_row whole[] = {{probe_tag, ran_whole}};
    const dispatch_row browser[] = {{probe_tag, ran_browser}};
    const dispatch_row list_1[] = {{probe_tag, ran_layer_1}, {probe_tag, ran_layer_1_again}};
    const dispatch_row list_2[] = {{probe_tag, ran_layer_2}};
    const dispatch_row list_3[] = {{probe_tag, ran_layer_3}};
    const dispatch_row list_4[] = {{probe_tag, ran_layer_4}};
    const dispatch_row list_5[] = {{probe_tag, ran_layer_5}};
    layer_audio* first = add_layer();
    layer_audio* second = add_layer(false);
    ASSERT_TRUE(open());
    editor->value_changed_rows = dispatch_tables{whole, browser, {list_1, list_2, list_3, list_4, list_5}};
    using ran = std::vector<std::string>;
    const ran all = {"whole", "browser", "layer 1", "layer 2", "layer 3", "layer 4", "layer 5"};
    const struct {
        const char* what;
        int32_t selected_set;
        int selected_layers;
        int32_t tag;
        float value;
        ran expected;
    } cases[] = {
        {"one layer: every list, the first row of each", 0, 1, probe_tag, 0.5f, all},
        {"two layers: the whole plug-in's and the browser's rows", 0, 2, probe_tag, 0.5f, {"whole", "browser"}},
        {"no layer: the same", 0, 0, probe_tag, 0.5f, {"whole", "browser"}},
        {"no selected layer set: nothing", 99, 1, probe_tag, 0.5f, {}},
        {"a value that is no number: nothing", 0, 1, probe_tag, not_a_number, {}},
        {"a tag no list names: nothing", 0, 1, -2002, 1.0f, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rows_ran().clear();
        current().set_selected_multi(c.selected_set);
        first->set_selected(c.selected_layers >= 1);
        second->set_selected(c.selected_layers >= 2);
        dispatch_log_capture log;
        report(c.tag, c.value);
        EXPECT_EQ(rows_ran(), c.expected);
        EXPECT_FALSE(editor->is_controller_busy());
        const std::string line = "valueChanged tag id: " + std::to_string(c.tag);
        EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), line), 1);
    }
    for (const platform::ui::alert& a : ui.alerts_asked()) ADD_FAILURE() << a.title << ": " << a.message;
}

TEST_F(ValueChanged, EndingRowsAndFailingRowsEndTheCallAndTheNextChangeWorks) {
    using namespace VST::quendel::dispatch;
    const dispatch_row whole[] = {{-659, switch_window_size},
                                  {-306, remove_selected_layers, nullptr, "Are you sure?", asks_remove_selected_layers},
                                  {-2003, refuses},
                                  {-2004, refuses_foreign}};
    const dispatch_row browser[] = {{-659, ran_browser}, {-306, ran_browser}, {-2003, ran_browser}, {-2005, ran_browser}};
    const dispatch_row list_1[] = {{-2005, ran_layer_1}, {-659, ran_layer_1}};
    const dispatch_row list_2[] = {{-2005, refuses_in_list_2}};
    const dispatch_row list_3[] = {{-2005, ran_layer_3}};
    add_layer();
    ASSERT_TRUE(open());
    editor->value_changed_rows = dispatch_tables{whole, browser, {list_1, list_2, list_3, {}, {}}};
    const std::string unknown =
        "Error! Please contact the support team with detailed explanation of what you have done before you got "
        "this alert message...";
    const struct {
        const char* what;
        int32_t tag;
        float value;
        std::vector<std::string> ran;
        std::string alert;
    } cases[] = {
        {"the window-size switch ends the call", -659, 1.0f, {}, ""},
        {"remove layers released ends the call", -306, 0.0f, {}, ""},
        {"remove layers cancelled ends the call after its question", -306, 1.0f, {}, "Are you sure?"},
        {"a program error: its message", -2003, 1.0f, {}, "test_row::run() refused"},
        {"the same error again: shown again", -2003, 1.0f, {}, "test_row::run() refused"},
        {"any other error: the fixed text", -2004, 1.0f, {}, unknown},
        {"an error in list 2 ends the layer level", -2005, 1.0f, {"browser", "layer 1"}, "list 2 refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rows_ran().clear();
        ui.queue_alert_answer(1);
        const std::size_t before = alert_count();
        report(c.tag, c.value);
        EXPECT_EQ(rows_ran(), c.ran);
        EXPECT_FALSE(editor->is_controller_busy());
        const std::vector<platform::ui::alert> alerts = ui.alerts_asked();
        ASSERT_EQ(alerts.size(), before + (c.alert.empty() ? 0u : 1u));
        if (!c.alert.empty()) {
            EXPECT_EQ(alerts.back().title, "Holvo Oberlune");
            EXPECT_EQ(alerts.back().message, c.alert);
        }
    }
}

TEST_F(ValueChanged, TheStandardTablesNameEachTagOnceAndTellTag951ByItsControl) {
    using namespace VST::quendel::dispatch;
    const dispatch_tables tables = standard_dispatch_tables();
    // Within a list a tag stands once; over the five layer lists too. Only -951 stands twice in
    // the whole, once for each of its two controls.
    std::set<int32_t> whole;
    for (const dispatch_row& row : tables.whole_plugin) EXPECT_TRUE(whole.insert(row.tag).second) << row.tag;
    std::set<int32_t> layer;
    for (const auto& list : tables.layer)
        for (const dispatch_row& row : list) EXPECT_TRUE(layer.insert(row.tag).second) << row.tag;
    for (int32_t tag : whole)
        EXPECT_TRUE(tag == -951 || layer.count(tag) == 0) << tag << " stands in the whole plug-in's and a layer list";

    auto* kick = new VST::Controls::CVSTKickButton(CRect(0, 0, 10, 10), nullptr, -951, 10, nullptr, nullptr, CPoint(),
                                                   0, false);
    auto* field = editor_test::make_text_display(-951);
    EXPECT_NE(find_row(tables.whole_plugin, -951, *kick), nullptr);
    EXPECT_EQ(find_row(tables.whole_plugin, -951, *field), nullptr);
    EXPECT_EQ(find_row(tables.layer[4], -951, *kick), nullptr);
    EXPECT_NE(find_row(tables.layer[4], -951, *field), nullptr);
    kick->forget();
    field->forget();
}

// ---- layer sets, pages and the layer list ---------------------------------------------------------

TEST_F(ValueChanged, TheLayerSetSelectorChoosesBy15VPlusATenth) {
    ASSERT_TRUE(open());
    const struct {
        float v;
        int32_t index;
    } cases[] = {{1.0f, 15}, {0.5f, 7}, {0.0f, 0}, {0.2f, 3}, {not_a_number, 3}, {1.5f, 15}, {-0.5f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        change(-300, c.v);
        EXPECT_EQ(current().get_selected_multi_position(), c.index);
    }
}

TEST_F(ValueChanged, ThePageSelectorShowsPagesAndSwitchesTheOptionOfTheEditPage) {
    recording_view views;
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    editor->sample_editor = &views;
    // The mixer's list button comes with the mixer's lists.
    value_control list_button(-315);
    scoped_entry list_button_entry(*editor, 315, &list_button);
    const auto press_page = [&](int32_t p) { change(-302, float(p) * 0.125f); };
    const struct {
        int32_t page;
        uint32_t flag;
        int32_t control;
        bool full_update;
    } options[] = {{1, 0x2000, -312, false}, {3, 0x4000, -313, false}, {6, 0x20, -315, true}};
    for (const auto& o : options) {
        SCOPED_TRACE(o.page);
        press_page(o.page);
        EXPECT_EQ(page(), o.page);
        EXPECT_EQ(layer->get_edit_page(), o.page);
        EXPECT_EQ(layer->get_flags() & o.flag, 0u) << "a page newly chosen opens no option";
        for (const float expected : {1.0f, 0.0f}) {
            events().clear();
            press_page(o.page);
            EXPECT_EQ((layer->get_flags() & o.flag) != 0, expected == 1.0f);
            EXPECT_EQ(value(o.control), expected);
            EXPECT_EQ(events(), o.full_update ? std::vector<int32_t>{0x1000F} : std::vector<int32_t>{});
        }
    }
    // Page 2's option clears its second option and shows in the views' buttons.
    press_page(2);
    layer->set_flags(0x80000);
    press_page(2);
    EXPECT_EQ(layer->get_flags() & (0x1000 | 0x80000), 0x1000u);
    EXPECT_EQ(views.first, 1.0f);
    EXPECT_EQ(views.second, 0.0f);
    press_page(2);
    EXPECT_EQ(layer->get_flags() & 0x1000, 0u);
    EXPECT_EQ(views.first, 0.0f);
    // Another page switches every option off.
    layer->set_flags(0x2000 | 0x1000 | 0x80000 | 0x4000 | 0x20);
    press_page(5);
    EXPECT_EQ(layer->get_flags() & (0x2000 | 0x1000 | 0x80000 | 0x4000 | 0x20), 0u);
    for (int32_t tag : {-312, -313, -315}) EXPECT_EQ(value(tag), 0.0f) << tag;
    // Position 4 is no page: the selector goes back to the edit page, nothing else changes.
    const uint32_t flags = layer->get_flags();
    press_page(4);
    EXPECT_FLOAT_EQ(value(-302), 5 * 0.125f);
    EXPECT_EQ(page(), 5);
    EXPECT_EQ(layer->get_flags(), flags);
    editor->sample_editor = nullptr;
}

TEST_F(ValueChanged, APluginLayerHasNoOptionOfPage1) {
    layer_audio* layer = add_plugin_layer();
    ASSERT_TRUE(layer->is_plugin_layer());
    ASSERT_TRUE(open());
    for (int i = 0; i < 3; ++i) change(-302, 0.125f);
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(layer->get_flags() & 0x2000, 0u);
}

TEST_F(ValueChanged, WithTwoLayersSelectedThePageChangesAndNoOptionDoes) {
    layer_audio* first = add_layer();
    layer_audio* second = add_layer(false);
    second->set_selected(true);
    ASSERT_TRUE(open());
    for (layer_audio* l : {first, second}) l->set_flags(0x4000);
    change(-302, 3 * 0.125f);
    EXPECT_EQ(page(), 3);
    for (layer_audio* l : {first, second}) EXPECT_EQ(l->get_flags() & 0x4000, 0x4000u);
}

TEST_F(ValueChanged, TheSpecialPagesOpenOnPressAndCloseToTheEditPage) {
    add_layer();
    ASSERT_TRUE(open());
    current().get_selected_layer()->set_edit_page(2);
    current().set_edit_page(2);
    for (const auto& [tag, special] : {std::pair{-295, 11}, std::pair{-301, 10}, std::pair{-307, 9}}) {
        SCOPED_TRACE(tag);
        change(tag, 0.0f);
        EXPECT_NE(page(), special) << "a release does nothing";
        click(tag);
        EXPECT_EQ(page(), special);
        click(tag);
        EXPECT_EQ(page(), current().get_edit_page());
    }
    // The layer's own page needs one selected layer.
    current().get_selected_multi().deselect_all_layers();
    click(-307);
    EXPECT_NE(page(), 9);
}

TEST_F(ValueChanged, RemovingLayersAsksFirstAndOnOkRemovesThemAndSelectsTheFirst) {
    layer_audio* a = add_layer();
    layer_audio* b = add_layer(false);
    b->set_selected(true);
    layer_audio* kept = add_layer(false);
    const int32_t kept_id = kept->get_id();
    ASSERT_TRUE(open());
    (void)a;
    // The release asks nothing and changes nothing.
    change(-306, 0.0f);
    EXPECT_EQ(alert_count(), 0u);
    ui.queue_alert_answer(1);
    change(-306, 1.0f);
    ASSERT_EQ(alert_count(), 1u);
    EXPECT_EQ(ui.alerts_asked()[0].message, "Are you sure to remove the selected Layer(s)?");
    EXPECT_EQ(ui.alerts_asked()[0].title, "Holvo Oberlune");
    EXPECT_EQ(set().size(), 3);
    EXPECT_TRUE(events().empty());
    ui.queue_alert_answer(0);
    change(-306, 1.0f);
    ASSERT_EQ(set().size(), 1);
    EXPECT_EQ(set()[0].get_id(), kept_id);
    EXPECT_TRUE(set()[0].is_selected());
    EXPECT_EQ(events(), (std::vector<int32_t>{0x1001F, 0x1003B, 0x10019, 0x1000F}));
    // Nothing selected: nothing to ask about.
    set().deselect_all_layers();
    change(-306, 1.0f);
    EXPECT_EQ(alert_count(), 2u);
}

TEST_F(ValueChanged, ANewLayerIsTheOnlySelectedOneOnTheFirstFreeChannelWithTheDefaultAuthor) {
    editor->settings.default_author_name = "Ada Quill";
    editor->settings.default_author_weblink = "https://example.org/ada";
    layer_audio* before = add_layer();
    before->set_midi_input(0, 0);
    ASSERT_TRUE(open());
    change(-320, 0.0f);
    EXPECT_EQ(set().size(), 1);
    change(-320, 1.0f);
    ASSERT_EQ(set().size(), 2);
    const layer_audio& made = set()[1];
    EXPECT_EQ(made.get_name(), "new layer");
    EXPECT_EQ(made.get_info().get(patch_info::author_name), "Ada Quill");
    EXPECT_EQ(made.get_info().get(patch_info::author_weblink), "https://example.org/ada");
    EXPECT_EQ(made.get_midi_input_port(), 0);
    EXPECT_EQ(made.get_midi_input_channel(), 1);
    EXPECT_TRUE(made.is_selected());
    EXPECT_FALSE(before->is_selected());
    EXPECT_EQ(current().get_selected_layer(), &made);
    EXPECT_EQ(events(), (std::vector<int32_t>{0x10019, 0x1000F}));
}

// The rectangle of a view in the frame's coordinates, where a musician clicks it.
CRect rect_in_frame(const platform::gui::CView* view, const platform::gui::CFrame* frame) {
    CRect r = view->getViewSize();
    for (const platform::gui::CView* p = view->getParentView(); p && p != frame; p = p->getParentView())
        r.offset(p->getViewSize().left, p->getViewSize().top);
    return r;
}

TEST_F(ValueChanged, TheZonesTabOfANewLayerOpensTheSectionListThatOnePressOfTheSampleEditorsListButtonCloses) {
    layer_audio* first = add_layer();
    ASSERT_TRUE(open());
    driver.idle();
    const auto click_at = [&](const CRect& r, double across = 0.5) {
        driver.click(r.left + platform::gui::CCoord(double(r.width()) * across), (r.top + r.bottom) / 2);
        driver.idle();
    };
    const CRect tabs = rect_in_frame(editor->control_by_tag(-302), driver.frame());
    const auto zones_tab = [&] { click_at(tabs, 2.5 / 9.0); };
    // The sample editor's own list button, where the page draws it.
    auto* sample_editor = dynamic_cast<platform::gui::CViewContainer*>(editor->sample_editor);
    ASSERT_NE(sample_editor, nullptr);
    platform::gui::CControl* list_button = nullptr;
    for (int32_t i = 0; i < sample_editor->getNbViews(); ++i)
        if (auto* c = dynamic_cast<VST::Controls::CVSTOnOffButton*>(sample_editor->getView(i)); c && c->getTag() == -311)
            list_button = c;
    ASSERT_NE(list_button, nullptr);
    platform::gui::CView* section_list = editor->main_view->get_slot(18);
    platform::gui::CView* left_strip = editor->main_view->get_slot(17);

    zones_tab();
    ASSERT_EQ(page(), 2);
    EXPECT_FALSE(section_list->isVisible());
    // "layers": a new layer, and the page stays the Zones page.
    click_at(rect_in_frame(editor->control_by_tag(-320), driver.frame()));
    ASSERT_EQ(set().size(), 2);
    layer_audio& made = set()[1];
    ASSERT_TRUE(made.is_selected());
    EXPECT_FALSE(section_list->isVisible());
    // The tab of the page shown opens its list, for the new layer as for any.
    zones_tab();
    EXPECT_NE(made.get_flags() & 0x1000, 0u);
    EXPECT_TRUE(section_list->isVisible());
    EXPECT_FALSE(left_strip->isVisible());
    EXPECT_EQ(list_button->getValue(), 1.0f) << "the sample editor's list button shows the list open";
    EXPECT_EQ(first->get_flags() & 0x1000, 0u);
    // One press of "list" closes it.
    click_at(rect_in_frame(list_button, driver.frame()));
    EXPECT_EQ(made.get_flags() & 0x1000, 0u);
    EXPECT_FALSE(section_list->isVisible());
    EXPECT_TRUE(left_strip->isVisible());
    EXPECT_EQ(list_button->getValue(), 0.0f);
    // Back on the first layer (its list closed), the button follows the layer chosen.
    made.set_flags(0x1000);
    editor->message(0x1000F, nullptr);
    EXPECT_EQ(list_button->getValue(), 1.0f);
    set().deselect_all_layers();
    first->set_selected(true);
    editor->message(0x1000F, nullptr);
    driver.idle();
    EXPECT_EQ(list_button->getValue(), 0.0f);
    EXPECT_FALSE(section_list->isVisible());
}

TEST_F(ValueChanged, ANewLayerPastTheLayerLimitGivesOneAlertAndLeavesTheSetAsItWas) {
    ASSERT_TRUE(open());
    const dsp::sampler::multi_host_objects& host = current().get_host_objects();
    auto full = std::make_unique<project>(project::values{}, engine().get_settings(), host);
    auto big = std::make_unique<dsp::sampler::multi>(host);
    for (std::size_t i = 0; i < dsp::sampler::layer_dispatcher::ring_capacity; ++i)
        big->append_layer(std::make_unique<layer_audio>("light", 0));
    big->operator[](3).set_selected(true);
    // Linked: thousands of channels would only slow the test.
    full->link_multi_renumbered(std::move(big));
    engine().assign_project(std::move(full));
    change(-320, 1.0f);
    ASSERT_EQ(alert_count(), 1u);
    EXPECT_NE(ui.alerts_asked()[0].message.find("too many layers"), std::string::npos) << ui.alerts_asked()[0].message;
    EXPECT_EQ(set().size(), 4096);
    EXPECT_EQ(set().count_selected_layers(), 1u);
    EXPECT_TRUE(set()[3].is_selected());
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(editor->is_controller_busy());
}

TEST_F(ValueChanged, TheWindowSizeSwitchResizesAtTheNextIdlePass) {
    ASSERT_TRUE(open());
    ERect* rect = nullptr;
    change(-659, 0.0f);
    EXPECT_TRUE(editor->resize_pending);
    EXPECT_EQ(editor->getFrame()->getHeight(), 765) << "not inside the call";
    dispatch(effEditIdle);
    EXPECT_FALSE(editor->resize_pending);
    EXPECT_EQ(editor->getFrame()->getHeight(), 646);
    editor->getRect(&rect);
    EXPECT_EQ(rect->bottom - rect->top, 646);
}

TEST_F(ValueChanged, TheKeyboardScrollBarScrollsTheLowerKeyboard) {
    ASSERT_TRUE(open());
    auto* bar = control<VST::Controls::dynamic_slider>(-669);
    ASSERT_NE(bar, nullptr);
    auto* keyboard = dynamic_cast<VST::quendel::engine_keyboard_display*>(
        entry(VST::quendel::keyboard_strip::keyboard_entry));
    ASSERT_NE(keyboard, nullptr);
    bar->info.set_position(300);
    editor->valueChanged(nullptr, bar);
    EXPECT_EQ(keyboard->get_scroll(), 300);
}

// ---- project and layer-set values ---------------------------------------------------------------

TEST_F(ValueChanged, TheTempoDisplayStoresOneTo999BeatsAndFollowingTheHostNeedsItsTempo) {
    ASSERT_TRUE(open());
    const struct {
        float v;
        float tempo;
    } tempos[] = {{0.0f, 1.0f}, {1.0f, 999.0f}, {1.7f, 999.0f}, {0.5f, 500.0f}, {not_a_number, 500.0f}};
    for (const auto& t : tempos) {
        SCOPED_TRACE(t.v);
        change(-333, t.v);
        EXPECT_FLOAT_EQ(current().get_tempo(), t.tempo);
    }
    current().set_flags(current().get_flags() & ~project::flag_host_tempo_seen);
    ASSERT_EQ(current().get_host_tempo(), -1.0);
    change(-332, 1.0f);
    EXPECT_EQ(current().get_flags() & project::flag_host_tempo_seen, 0u);
    EXPECT_EQ(value(-332), 0.0f);
    EXPECT_TRUE(shown(-333));
    EXPECT_FALSE(shown(-334));
    current().set_host_tempo(64, 100.0);
    current().set_flags(current().get_flags() & ~project::flag_host_tempo_seen);
    change(-332, 1.0f);
    EXPECT_NE(current().get_flags() & project::flag_host_tempo_seen, 0u);
    EXPECT_EQ(value(-332), 1.0f);
    EXPECT_FALSE(shown(-333));
    EXPECT_TRUE(shown(-334));
    change(-332, 0.0f);
    EXPECT_NE(current().get_flags() & project::flag_host_tempo_seen, 0u) << "the host's tempo keeps it on";
}

TEST_F(ValueChanged, TuneAndReferencePitchSetTheProjectAndTheSetEachByItsOwnTuningMode) {
    ASSERT_TRUE(open());
    project& p = current();
    dsp::sampler::multi& s = set();
    const float by_tune = std::pow(2.0f, 30.0f / 12.0f);
    p.set_flags(p.get_flags() & ~project::flag_tune_by_reference_pitch);
    change(-322, 0.5f);
    EXPECT_FLOAT_EQ(p.get_reference_pitch(), 440.0f);
    change(-290, 0.75f);
    EXPECT_FLOAT_EQ(p.get_transpose(), 30.0f);
    EXPECT_NEAR(p.get_tuning_factor(), by_tune, 1e-4f);
    change(-322, 0.75f);
    EXPECT_FLOAT_EQ(p.get_reference_pitch(), 470.0f);
    EXPECT_NEAR(p.get_tuning_factor(), by_tune, 1e-4f) << "without the mode the factor stays";
    p.set_flags(p.get_flags() | project::flag_tune_by_reference_pitch);
    change(-322, 1.0f);
    EXPECT_FLOAT_EQ(p.get_reference_pitch(), 500.0f);
    EXPECT_NEAR(p.get_tuning_factor(), 500.0f / 440.0f, 1e-5f);
    change(-321, 1.0f);
    EXPECT_TRUE(shown(-322));
    EXPECT_FALSE(shown(-290));

    s.set_flags(s.get_flags() | dsp::sampler::multi::flag_tune_by_reference_pitch);
    change(-324, 0.25f);
    EXPECT_FLOAT_EQ(s.get_reference_pitch(), 410.0f);
    EXPECT_NEAR(s.get_tuning_factor(), 410.0f / 440.0f, 1e-5f);
    EXPECT_TRUE(s.is_set_modified());
    change(-323, 0.0f);
    EXPECT_TRUE(shown(-324));
    EXPECT_FALSE(shown(-299));
    s.set_flags(s.get_flags() & ~dsp::sampler::multi::flag_tune_by_reference_pitch);
    change(-299, 0.25f);
    EXPECT_FLOAT_EQ(s.get_transpose(), -30.0f);
    EXPECT_NEAR(s.get_tuning_factor(), std::pow(2.0f, -30.0f / 12.0f), 1e-5f);
    change(-323, 0.0f);
    EXPECT_TRUE(shown(-299));
    EXPECT_FALSE(shown(-324));
}

TEST_F(ValueChanged, AVolumeMovedToTheSameGainTwiceStartsOneRamp) {
    // A set renders, and so ramps, while it holds a layer.
    add_layer();
    ASSERT_TRUE(open());
    constexpr int32_t block = 64;
    const struct {
        const char* what;
        int32_t tag;
        std::function<const dsp::sampler::gain_ramp&()> ramp;
    } volumes[] = {
        {"layer set", -298, [&]() -> const dsp::sampler::gain_ramp& { return set().get_volume_ramp(); }},
        {"project", -289, [&]() -> const dsp::sampler::gain_ramp& { return current().get_volume_ramp(); }},
    };
    for (const auto& v : volumes) {
        SCOPED_TRACE(v.what);
        const uint64_t length = v.ramp().get_ramp_length();
        change(v.tag, 0.5f);
        render(block);
        EXPECT_EQ(v.ramp().get_frames_left(), length - block);
        change(v.tag, 0.5f);
        render(block);
        EXPECT_EQ(v.ramp().get_frames_left(), length - 2 * block) << "the ramp runs on";
        change(v.tag, 0.25f);
        render(block);
        EXPECT_EQ(v.ramp().get_frames_left(), length - block) << "a new gain starts a new ramp";
    }
    EXPECT_TRUE(set().is_set_modified());
}

TEST_F(ValueChanged, TheSelectedOnlySwitchAndThePreviewVolume) {
    ASSERT_TRUE(open());
    change(-327, 1.0f);
    EXPECT_NE(set().get_flags() & dsp::sampler::multi::flag_selected_only, 0u);
    EXPECT_TRUE(set().is_set_modified());
    change(-327, 0.0f);
    EXPECT_EQ(set().get_flags() & dsp::sampler::multi::flag_selected_only, 0u);
    change(-565, 1.0f);
    EXPECT_FLOAT_EQ(*current().get_preview_gain_factor(), 1.0f);
    change(-565, 0.0f);
    EXPECT_LT(*current().get_preview_gain_factor(), 1e-5f);
}

TEST_F(ValueChanged, TheSearchFieldSearchesAndAnEmptyTextLeavesTheRecentSearches) {
    ASSERT_TRUE(open());
    change_text(-329, "piano");
    EXPECT_EQ(engine().get_search_text(), "piano");
    ASSERT_FALSE(engine().get_recent_search_texts().empty());
    EXPECT_EQ(engine().get_recent_search_texts().front(), "piano");
    const std::vector<std::string> recent = engine().get_recent_search_texts();
    change_text(-329, "");
    EXPECT_EQ(engine().get_search_text(), "");
    EXPECT_EQ(engine().get_recent_search_texts(), recent);
    change_text(-329, "strings");
    click(-330);
    EXPECT_EQ(text(-329), "");
    EXPECT_EQ(engine().get_search_text(), "");
    engine().set_search_text("brass");
    change(-563, 0.5f);
    EXPECT_EQ(text(-329), "brass");
    click(-331);
    EXPECT_TRUE(shown(-329));
    EXPECT_TRUE(shown(-330));
    EXPECT_FALSE(shown(-331));
}

// ---- what the layer-level rows share ------------------------------------------------------------------

TEST(LayerLevelDispatch, ReportItemsCarryTheTargetOfTheirKind) {
    using VST::quendel::dispatch::report_item;
    const struct {
        automation_item made;
        int32_t type, set_index, layer_id, section_id, group, parameter;
        float value;
    } cases[] = {
        {report_item(9, 2, 7, 0, 3, 4, 0.25f), 9, 2, 7, 0, 3, 4, 0.25f},
        {report_item(12, 2, 7, 0, 5, 1, 0.5f), 12, 2, 7, 0, 5, 1, 0.5f},
        {report_item(13, 0, 7, 0, 6, 2, 1.0f), 13, 0, 7, 0, 6, 2, 1.0f},
        {report_item(8, 0, 0, 11, 0, 14, 0.0f), 8, 0, 0, 11, 0, 14, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(c.made.target_type, c.type);
        EXPECT_EQ(c.made.set_index, c.set_index);
        EXPECT_EQ(c.made.layer_id, c.layer_id);
        EXPECT_EQ(c.made.section_id, c.section_id);
        EXPECT_EQ(c.made.group_id, c.group);
        EXPECT_EQ(c.made.parameter, c.parameter);
        EXPECT_EQ(c.made.address, 0);
        EXPECT_EQ(c.made.kind, 0);
        EXPECT_EQ(c.made.source_number, 0);
        EXPECT_EQ(c.made.maximum, 1.0f);
        EXPECT_EQ(c.made.value, c.value);
    }
}

TEST(LayerLevelDispatch, TheMultiZoneOffsetOf0To127Values) {
    const struct {
        float v;
        int32_t offset;
    } cases[] = {{-0.5f, -127}, {0.0f, -127}, {0.5f, 0}, {0.75f, 64}, {1.0f, 127}, {1.5f, 127}};
    for (const auto& c : cases) EXPECT_EQ(VST::quendel::dispatch::multi_zone_offset_127(c.v), c.offset) << c.v;
}

TEST_F(ValueChanged, TheReportsMoveTheSelectedLayersAssignmentsAndNothingWithoutOne) {
    layer_audio* layer = add_layer_with_sections(2, 1);
    const int32_t first_section = 1;
    automation_item on_volume;
    on_volume.kind = automation_item::kind_midi;
    on_volume.source_number = 7;
    on_volume.target_type = automation_item::target_layer_value;
    automation_item on_section = on_volume;
    on_section.source_number = 8;
    on_section.target_type = automation_item::target_section_parameter;
    on_section.section_id = first_section;
    on_section.parameter = 14;
    dsp::sampler::automation_container items = layer->get_automation();
    items.items().push_back(on_volume);
    items.items().push_back(on_section);
    layer->set_automation(items);
    ASSERT_TRUE(open());
    const auto item_value = [&](std::size_t n) { return layer->get_automation().items().at(n).value; };

    editor->editor_report_layer_parameter(0, 0, 0.6f);
    EXPECT_FLOAT_EQ(item_value(0), 0.6f);
    editor->editor_report_section_parameter(*layer, 14, 0.3f);
    EXPECT_FLOAT_EQ(item_value(1), 0.3f);
    // Two selected sections: no report.
    section(layer, 2)->set_flag(keygroup::flag_edit_selected, true);
    editor->editor_report_section_parameter(*layer, 14, 0.9f);
    EXPECT_FLOAT_EQ(item_value(1), 0.3f);
    // Two selected layers: no layer to report to.
    add_layer(false)->set_selected(true);
    editor->editor_report_layer_parameter(0, 0, 0.1f);
    editor->editor_report_parameter(automation_item::target_layer_value, 0, 0, 0.1f);
    EXPECT_FLOAT_EQ(item_value(0), 0.6f);
}

TEST_F(ValueChanged, ATwinTakesTheStoredValueHeldToItsRange) {
    ASSERT_TRUE(open());
    value_control twin(-315);
    scoped_entry twin_entry(*editor, 315, &twin);  // an entry the mixer's lists fill later
    const struct {
        float stored, shown;
    } cases[] = {{0.3f, 0.3f}, {-1.0f, 0.0f}, {2.0f, 1.0f}, {not_a_number, 0.0f}};
    for (const auto& c : cases) {
        twin.setDirty(false);
        VST::quendel::dispatch::update_twin(*editor, -315, c.stored);
        EXPECT_EQ(twin.getValue(), c.shown) << c.stored;
        EXPECT_TRUE(twin.isDirty());
    }
    // A twin past the table's end is skipped.
    VST::quendel::dispatch::update_twin(*editor, -100000, 0.5f);
}

TEST_F(ValueChanged, SeveralSelectedZonesMoveFromTheirDragCopiesOrTakeTheAgreedValue) {
    using VST::quendel::dispatch::apply_to_selected_zones;
    layer_audio* layer = add_layer();
    std::vector<int32_t> ids;
    for (int32_t velocity : {10, 20, 30}) {
        dsp::sampler::zone z = test_support::midi_zone(36, 48);
        z.set_velocity_low(velocity);
        z.set_flag(dsp::sampler::zone::flag_selected, true);
        ids.push_back(layer->add_zone(z));
        // The third zone came after the press: it has no copy to move from.
        if (ids.size() == 2) editor->zone_clipboard->set_drag_zones(*layer);
    }
    ASSERT_TRUE(open());
    value_control reporter(-2001);
    dispatch_call call{*editor, reporter, -2001, 0.75f, current(), set()};
    call.layer = layer;
    const auto velocities = [&] {
        std::vector<int32_t> v;
        for (const dsp::sampler::zone_ptr& z : layer->get_zones()) v.push_back(z->get_velocity_low());
        return v;
    };
    const int32_t offset = VST::quendel::dispatch::multi_zone_offset_127(call.value);
    const auto absolute = [](dsp::sampler::zone& z) { z.set_velocity_low(100); };
    const auto relative = [&](dsp::sampler::zone& z, const dsp::sampler::zone& copy) {
        z.set_velocity_low(std::clamp(copy.get_velocity_low() + offset, 0, 127));
    };
    EXPECT_EQ(apply_to_selected_zones(call, false, absolute, relative), 2);
    EXPECT_EQ(velocities(), (std::vector<int32_t>{74, 84, 30}));
    EXPECT_EQ(apply_to_selected_zones(call, true, absolute, relative), 2);
    EXPECT_EQ(velocities(), (std::vector<int32_t>{100, 100, 30}));
    // One zone takes the absolute value, copy or not; none changes nothing.
    for (const dsp::sampler::zone_ptr& z : layer->get_zones())
        z->set_flag(dsp::sampler::zone::flag_selected, z->get_id() == ids[2]);
    EXPECT_EQ(apply_to_selected_zones(call, false, absolute, relative), 1);
    EXPECT_EQ(velocities(), (std::vector<int32_t>{100, 100, 100}));
    for (const dsp::sampler::zone_ptr& z : layer->get_zones()) z->set_flag(dsp::sampler::zone::flag_selected, false);
    EXPECT_EQ(apply_to_selected_zones(call, false, absolute, relative), 0);
}

} // namespace value_changed_tests
