#pragma once
// The layer strip's list in an open editor on the headless port: the list on top of the
// editor's own views at its window place, its slots' pictures from a probe bitmap (so a drawn
// pixel names the source pixel it came from), the editor's engine with layers the tests make,
// and a listener that records every event the list and its slots send before the editor acts
// on it. A small layer menu of the tests' own stands in for the shared layer options menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "controls/option_menu.h"
#include "editor/core/editor_fixture.h"
#include "editor/mapping/layer_edit.h"
#include "editor/mapping/layer_edit_view.h"
#include "editor/mapping/layer_options_target.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "gui/bitmap.h"
#include "menu_responder.h"
#include "plugin/global_data.h"
#include "probe_bitmap.h"

namespace layer_strip_test {

using dsp::sampler::layer_audio;
using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;
using VST::quendel::layer_edit;
using VST::quendel::layer_edit_view;

// Records the events, then lets the editor act on them (unless told not to).
class event_recorder : public VST::Controls::CVSTControlListener {
public:
    explicit event_recorder(VST::Controls::CVSTControlListener& to) : editor(to) {}
    void valueChanged(platform::gui::CDrawContext* c, platform::gui::CControl* control) override {
        editor.valueChanged(c, control);
    }
    int32_t message(int32_t id, void* data) override {
        ids.push_back(id);
        return forward ? editor.message(id, data) : 0;
    }
    int32_t count(int32_t id) const { return int32_t(std::count(ids.begin(), ids.end(), id)); }
    VST::Controls::CVSTControlListener& editor;
    std::vector<int32_t> ids;
    bool forward = true;
};

// The shared layer menu as the slots see it: the layer its text shows, and what each pop-up
// was pointed at.
class test_layer_menu : public platform::option_menu::menu, public VST::quendel::layer_options_target {
public:
    explicit test_layer_menu(sampler_engine& e) : engine(e) {
        append(nullptr, std::make_unique<platform::option_menu::menu_item>("load", 0));
    }
    void update() override {
        layer_audio* layer = text_layer_id != 0 ? engine.get_layer(text_layer_id) : nullptr;
        text = layer ? layer->get_name() : "click here...";
    }
    std::string get_text() override { return text; }
    void prepare(platform::option_menu::native_view*, const CPoint&) override {
        popped_for.push_back(layer_id);
        popped_to.push_back(listener);
    }
    sampler_engine& engine;
    std::string text;
    std::vector<int32_t> popped_for;
    std::vector<platform::gui::CControlListener*> popped_to;
};

class strip_fixture : public ::testing::Test, public editor_test::editor_fixture {
protected:
    // The list's window place (the strip starts 135 rows down).
    static constexpr CRect list_rect{130, 158, 314, 640};

    void SetUp() override {
        ASSERT_TRUE(open());
        heard = std::make_unique<event_recorder>(*editor);
        probe = gui_test::make_probe_bitmap(610, 540);
        menu = new test_layer_menu(engine());
        menu_hold = menu;
        VST::quendel::layer_strip_setup s;
        s.bitmap = probe;
        for (std::size_t i = 0; i < s.state_colours.size(); ++i) s.state_colours[i] = CColor{uint8_t(10 + i), 0, 0, 255};
        s.alternative_unselected = CColor{1, 2, 3, 255};
        s.alternative_selected = CColor{4, 5, 6, 255};
        s.layer_options = menu;
        s.menu_owner = editor->menu_owner_block.data();
        s.engine = &engine();
        s.pools = &editor->audio_pools;
        s.recent = &plugin->get_global_data().get_hd_access();
        s.settings = &editor->settings;
        s.audio_import = editor->audio_import.get();
        s.alerts = &editor->alerts;
        s.editor = heard.get();
        VST::quendel::layer_list_scroll_setup scroll;
        scroll.background = probe;
        scroll.handle = probe;
        list = new layer_edit_view(list_rect, probe, CPoint(130, 158), s, scroll);
        list->remember();
        driver.frame()->addView(list);
        list->setParentFrame(driver.frame());
        // The editor's events reach this list.
        editor->layer_edit_view = list;
        // The editor's own construction left a first layer set without layers.
        while (current().get_selected_multi().size() > 0) {
            current().get_selected_multi().deselect_all_layers();
            current().get_selected_multi()[0].set_selected(true);
            engine().delete_selected_layers();
        }
    }
    void TearDown() override {
        editor->layer_edit_view = nullptr;
        if (list) {
            list->clear();
            list->forget();
        }
        if (probe) probe->forget();
    }

    dsp::sampler::multi& set() { return current().get_selected_multi(); }
    // A layer at the end of the set, unmodified, selected or not.
    layer_audio* make_layer(const std::string& name, bool selected = false) {
        const bool keep = selected;
        std::vector<int32_t> before;
        set().for_each_layer([&](layer_audio& l) {
            if (l.is_selected()) before.push_back(l.get_id());
        });
        layer_audio* layer = engine().new_layer();
        layer->set_name(name);
        layer->set_modified(false);
        layer->set_selected(keep);
        for (int32_t id : before)
            if (layer_audio* l = set().find_layer(id)) l->set_selected(true);
        return layer;
    }
    void layers(int32_t n, int32_t selected = 0) {
        for (int32_t i = 0; i < n; ++i) make_layer("layer " + std::to_string(i + 1), i == selected);
    }
    void rebuild() {
        list->set_layer_set(&current(), &set());
        heard->ids.clear();
    }
    layer_edit& slot(std::size_t i) { return *list->get_slots().at(i); }
    // A point of slot i in frame coordinates, from its top-left corner (the background by
    // default: right of the mute button, below the name).
    CPoint at_slot(std::size_t i, platform::gui::CCoord x = 80, platform::gui::CCoord y = 30) {
        const CRect& r = slot(i).getViewSize();
        return CPoint(list_rect.left + r.left + x, list_rect.top + r.top + y);
    }
    // The free row below the last slot.
    CPoint at_free() {
        const platform::gui::CCoord top = list->get_slots().empty() ? 0 : list->get_slots().back()->getViewSize().bottom;
        return CPoint(list_rect.left + 60, list_rect.top + top + 20);
    }
    void click(const CPoint& p, int32_t buttons = platform::gui::kLButton) {
        driver.mouse_down(p.x, p.y, buttons);
        driver.mouse_up(p.x, p.y, buttons);
    }
    std::vector<bool> selection() {
        std::vector<bool> out;
        set().for_each_layer([&](layer_audio& l) { out.push_back(l.is_selected()); });
        return out;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        set().for_each_layer([&](layer_audio& l) { out.push_back(l.get_name()); });
        return out;
    }

    gui_test::menu_responder responder;
    platform::ui::scoped_back_end responder_scope{responder};
    std::unique_ptr<event_recorder> heard;
    platform::gui::CBitmap* probe = nullptr;
    test_layer_menu* menu = nullptr;
    memory::intrusive_ptr<platform::option_menu::menu> menu_hold;
    layer_edit_view* list = nullptr;
};

} // namespace layer_strip_test
