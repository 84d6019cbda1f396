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

class layer_rows_editor : public recording_rows_editor {
public:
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
