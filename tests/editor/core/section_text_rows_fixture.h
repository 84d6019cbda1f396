#pragma once
// What the tests of the section, alternate and legato, text and tuning rows share: the
// standard editor with its events written down, changes reported as a user's, and the reading
// of a layer's automation items after a report.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/text_edit.h"
#include "editor/core/dispatch_rows.h"
#include "update_fixture.h"

namespace section_text_rows_test {

using namespace update_test;

class section_text_rows_editor : public recording_rows_editor {
public:
    // The control of the tag takes the value and reports it, as a user's change does; a tag
    // the construction has not built yet is reported by a control of the test's own.
    void change(int32_t tag, float v) {
        if (auto* c = control<platform::gui::CControl>(tag)) {
            c->setValue(v);
            editor->valueChanged(nullptr, c);
            return;
        }
        value_control c(tag);
        c.setValue(v);
        editor->valueChanged(nullptr, &c);
    }
    void change_text(int32_t tag, const std::string& text) {
        if (auto* field = control<VST::Controls::text_edit>(tag)) {
            field->set_text(text);
            editor->valueChanged(nullptr, field);
            return;
        }
        auto* field = editor_test::make_text_display(tag, text);
        editor->valueChanged(nullptr, field);
        field->forget();
    }
    // An assignment of MIDI controller `controller` to the target; its index in the layer's
    // items.
    static std::size_t assign(layer_audio* layer, automation_item target, int32_t controller) {
        target.kind = automation_item::kind_midi;
        target.source_number = controller;
        target.maximum = 1.0f;
        dsp::sampler::automation_container items = layer->get_automation();
        items.items().push_back(target);
        layer->set_automation(items);
        return items.items().size() - 1;
    }
    static float item_value(layer_audio* layer, std::size_t n) {
        return layer->get_automation().items().at(n).value;
    }
    std::size_t alert_count() { return ui.alerts_asked().size(); }
};

} // namespace section_text_rows_test
