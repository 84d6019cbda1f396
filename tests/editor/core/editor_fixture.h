#pragma once
// An Oberlune instance with its editor, on the headless port: the plug-in object made as the
// host makes it (its editor from the installed factory), the skin the build drew, prefs and
// content in a temporary folder, alerts answered by the scripted back-end. The construction
// builds the frame and an area of the test's own, which puts the test's controls at their
// entries in page 0; with_standard_areas() builds the editor's own areas before it.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/err/exception.h"
#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "controls/bitmap_cache.h"
#include "controls/text_edit.h"
#include "controls/vst_control.h"
#include "editor/core/construction_plan.h"
#include "editor/core/main_view.h"
#include "editor/core/oberlune_editor_factory.h"
#include "editor/core/vst_effect_editor.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "gui/bitmap.h"
#include "gui/frame.h"
#include "gui_driver.h"
#include "plugin/vst_effect.h"
#include "ui/scripted_back_end.h"

namespace editor_test {

using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;

// A control that keeps the value it is given.
class value_control : public VST::Controls::CVSTControl {
public:
    explicit value_control(int32_t tag, const CRect& size = CRect(0, 0, 10, 10)) : CVSTControl(size, nullptr, tag) {
        setValue(initial);
        setDirty(false);
    }
    static constexpr float initial = 0.25f;
};

// A control whose setValue fails, as a view can.
class throwing_control : public VST::Controls::CVSTControl {
public:
    explicit throwing_control(int32_t tag) : CVSTControl(CRect(0, 0, 10, 10), nullptr, tag) {}
    void setValue(float) override { throw err::runtime_error("throwing_control::setValue() refused"); }
};

// A text display of the kind the memory figures go to.
inline VST::Controls::text_edit* make_text_display(int32_t tag, const std::string& text = "") {
    using namespace VST::Controls;
    return new text_edit(CRect(0, 0, 80, 12), nullptr, tag, nullptr, CPoint(), 0, 0, nullptr, CPoint(), nullptr,
                         CPoint(), CColor{255, 255, 255, 255}, CColor{0, 0, 0, 255}, CColor{0, 0, 0, 255},
                         CColor{80, 80, 80, 255}, CColor{}, 0, true, text, 32, "Arial", 8, CPoint(), 0, 0, 0,
                         nullptr, CPoint(), 0, nullptr, "");
}

inline std::string skin_folder() { return OBERLUNE_SKIN_RESOURCES; }

class editor_fixture {
public:
    // The editor comes from the factory given (a test's subclass of the editor), else from the
    // shared object's own; the plug-in's host is the recording callback given.
    explicit editor_fixture(App::editor_factory* factory = nullptr, audioMasterCallback host = &gui_test::recording_host) {
        env.set_program_folders(tmp);
        // No sample memory held in reserve: the memory figures start at 0.
        tmp.file("prefs/settings.cfg", "[Setup]\r\nversion = 1.0.3\r\nminimum mb ram to use = 0\r\n");
        platform::gui::CBitmap::setResourcesFolder(skin_folder());
        App::install_editor_factory(factory ? factory : &VST::quendel::oberlune_editor_factory::instance());
        gui_test::host_calls().clear();
        plugin = new App::CVSTEffect(host);
        editor = static_cast<CVSTEffectEditor*>(plugin->getEditor());
        editor->construction_areas = {[this](VST::quendel::construction_plan& p) { place_controls(p); }};
        // The tests of the construction and the idle pass see the controls as built; the
        // update routines' tests turn the full update at the opening back on.
        editor->update_when_opened = false;
    }
    ~editor_fixture() {
        // The host's effClose: the plug-in deletes itself, its editor first.
        if (plugin) plugin->getAeffect()->dispatcher(plugin->getAeffect(), effClose, 0, 0, nullptr, 0.0f);
        for (auto& [entry, view] : wanted) view->forget();
        App::install_editor_factory(nullptr);
    }
    editor_fixture(const editor_fixture&) = delete;
    editor_fixture& operator=(const editor_fixture&) = delete;

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0) {
        AEffect* e = plugin->getAeffect();
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
    bool open() { return driver.open(*editor); }
    // The editor's own areas, then the test's.
    void with_standard_areas() {
        editor->construction_areas = VST::quendel::standard_construction_areas();
        editor->construction_areas.push_back([this](VST::quendel::construction_plan& p) { place_controls(p); });
    }

    // Controls the construction puts into the page-0 container at these entries (-tag, or the
    // entry of a positive tag); the entries between stay null.
    void put(int32_t entry, platform::gui::CView* view) {
        if (auto it = wanted.find(entry); it != wanted.end()) it->second->forget();
        wanted[entry] = view;
    }
    template <class T>
    T* control(int32_t tag) const {
        return editor->control_as<T>(tag);
    }
    float value(int32_t tag) const {
        auto* c = control<platform::gui::CControl>(tag);
        return c ? c->getValue() : -99.0f;
    }

    sampler_engine& engine() { return plugin->get_engine(); }
    project& current() { return engine().get_project(); }
    // A new layer in the selected set; selected alone when asked.
    dsp::sampler::layer_audio* add_layer(bool selected = true) {
        if (selected) current().get_selected_multi().deselect_all_layers();
        dsp::sampler::layer_audio* layer = engine().new_layer();
        layer->set_selected(selected);
        return layer;
    }

    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    platform::ui::scripted_back_end ui;
    platform::ui::scoped_back_end ui_scope{ui};
    gui_test::gui_driver driver;
    App::CVSTEffect* plugin = nullptr;
    CVSTEffectEditor* editor = nullptr;
    std::map<int32_t, platform::gui::CView*> wanted;
    // Thrown by the construction after the entries put so far, when set.
    bool construction_fails = false;
    bool construction_fails_foreign = false;

private:
    void place_controls(VST::quendel::construction_plan& plan) {
        // The plan owns each view from its placement on.
        while (!wanted.empty()) {
            const auto [entry, view] = *wanted.begin();
            wanted.erase(wanted.begin());
            plan.place(entry, VST::quendel::container_id::page_0, view);
        }
        if (construction_fails) throw err::runtime_error("construction refused");
        if (construction_fails_foreign) throw std::logic_error("not one of ours");
    }
};

} // namespace editor_test
