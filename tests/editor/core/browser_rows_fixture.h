#pragma once
// What the browser page's and the mapping browser's tests share: the standard editor opened
// over a project made in the test, whose events are written down before its own handler
// takes them, and changes made as a user's (the value set, then reported).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controls/text_edit.h"
#include "editor/browser/global_obl_browser_info.h"
#include "update_fixture.h"

namespace browser_rows_test {

using namespace update_test;

class recording_editor : public CVSTEffectEditor {
public:
    using CVSTEffectEditor::CVSTEffectEditor;
    int32_t message(int32_t id, void* data) override {
        events.push_back(id);
        return CVSTEffectEditor::message(id, data);
    }
    std::vector<int32_t> events;
};

class recording_factory : public App::editor_factory {
public:
    std::unique_ptr<platform::vst::effect_editor> make_editor(App::CVSTEffect& effect) override {
        return std::make_unique<recording_editor>(&effect);
    }
};

inline recording_factory& events_factory() {
    static recording_factory factory;
    return factory;
}

class browser_rows_editor : public update_editor {
public:
    browser_rows_editor() : update_editor(&events_factory()) {}

    std::vector<int32_t>& events() { return static_cast<recording_editor&>(*editor).events; }
    quendel::global_obl_browser_info& browser() { return *editor->global_browser_info; }
    // The control of the tag takes the value and reports it, as a user's change does.
    void change(int32_t tag, float v) {
        auto* c = control<platform::gui::CControl>(tag);
        ASSERT_NE(c, nullptr) << tag;
        c->setValue(v);
        editor->valueChanged(nullptr, c);
    }
    void press(int32_t tag) { change(tag, 1.0f); }
    std::size_t alert_count() { return ui.alerts_asked().size(); }
};

} // namespace browser_rows_test
