#pragma once
// What the tests of the layer-level rows share: the standard editor whose events are written
// down before its own handler takes them, a change reported as a user's, the host's blocks,
// and a MIDI controller assigned to a layer value so that a report can be read back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "update_fixture.h"

namespace layer_rows_test {

using namespace update_test;

class events_editor : public CVSTEffectEditor {
public:
    using CVSTEffectEditor::CVSTEffectEditor;
    int32_t message(int32_t id, void* data) override {
        events.push_back(id);
        return CVSTEffectEditor::message(id, data);
    }
    std::vector<int32_t> events;
};

class events_editor_factory : public App::editor_factory {
public:
    std::unique_ptr<platform::vst::effect_editor> make_editor(App::CVSTEffect& effect) override {
        return std::make_unique<events_editor>(&effect);
    }
    static events_editor_factory& instance() {
        static events_editor_factory factory;
        return factory;
    }
};

class layer_rows_editor : public update_editor {
public:
    layer_rows_editor() : update_editor(&events_editor_factory::instance()) {}

    std::vector<int32_t>& events() { return static_cast<events_editor&>(*editor).events; }
    // The control of the tag takes the value and reports it, as a user's change does.
    void change(int32_t tag, float v) {
        auto* c = control<platform::gui::CControl>(tag);
        ASSERT_NE(c, nullptr) << tag;
        c->setValue(v);
        editor->valueChanged(nullptr, c);
    }
    // A view of the test's at an entry the standard editor leaves empty reports the value.
    void report(platform::gui::CControl& c, float v) {
        c.setValue(v);
        editor->valueChanged(nullptr, &c);
    }
    // One block of the host's.
    void render(int32_t frames = 64) {
        if (!running) {
            dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
            dispatch(effSetBlockSize, 0, 512);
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

    // Controller `number` assigned to the layer value (group, parameter); returns its position
    // in the layer's items.
    static std::size_t assign(layer_audio* layer, int32_t number, int32_t group, int32_t parameter) {
        automation_item item;
        item.kind = automation_item::kind_midi;
        item.source_number = number;
        item.target_type = automation_item::target_layer_value;
        item.group_id = group;
        item.parameter = parameter;
        dsp::sampler::automation_container items = layer->get_automation();
        items.items().push_back(item);
        layer->set_automation(items);
        return layer->get_automation().items().size() - 1;
    }
    static float item_value(layer_audio* layer, std::size_t n) { return layer->get_automation().items().at(n).value; }
};

} // namespace layer_rows_test
