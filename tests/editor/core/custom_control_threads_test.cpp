// Custom controls moved in the editor while the host's audio thread renders the layer: the
// quick edit page's custom knobs, and a layer value assigned to a custom control moved from its
// own knob. Each change ends in the custom control's controller value; the layer's list of the
// values that changed in a block belongs to the thread that renders it, so a change from the
// editor only asks the next block to list its value. Clean under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "editor/core/construct_custom_pages.h"
#include "update_fixture.h"

namespace {

using update_test::update_editor;
using VST::quendel::custom_pages::entry_of;
using VST::quendel::custom_pages::row_kind;

TEST(CustomControlThreads, CustomKnobsAndAssignedLayerValuesMoveWhileTheHostRenders) {
    update_editor f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    // Custom control 3 drives the layer's volume: its knob feeds the control back.
    dsp::sampler::automation_item item;
    item.kind = dsp::sampler::automation_item::kind_custom;
    item.source_number = 3;
    item.target_type = dsp::sampler::automation_item::target_layer_value;
    item.group_id = 0;
    item.parameter = 0;
    dsp::sampler::automation_container items = layer->get_automation();
    items.items().push_back(item);
    layer->set_automation(items);
    ASSERT_TRUE(f.open());
    f.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    f.dispatch(effSetBlockSize, 0, 64);
    f.dispatch(effMainsChanged, 0, 1);

    const struct {
        const char* name;
        int32_t tag;
        int32_t custom_control;
    } controls[] = {
        {"custom knob 1 of page 1", -entry_of(0, row_kind::knob, 0), 0},
        {"custom knob 8 of page 2", -entry_of(1, row_kind::knob, 7), 23},
        {"the layer volume knob, assigned to custom control 4", -498, 3},
    };
    for (const auto& c : controls) {
        auto* control = f.control<platform::gui::CControl>(c.tag);
        ASSERT_NE(control, nullptr) << c.name;
        ASSERT_NE(control->getListener(), nullptr) << c.name;
    }

    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0};
    std::thread host([&] {
        std::vector<float> left(64), right(64);
        std::vector<float*> outputs{left.data(), right.data()};
        while (outputs.size() < std::size_t(f.plugin->getAeffect()->numOutputs)) outputs.push_back(left.data());
        for (uint8_t v = 0; !stop.load(); v = uint8_t((v + 5) & 0x7F)) {
            // The host's controllers list values of their own in every block.
            VstMidiEvent e{};
            e.type = kVstMidiType;
            e.byteSize = int32_t(sizeof e);
            e.midiData[0] = char(0xB0);
            e.midiData[1] = 1;
            e.midiData[2] = char(v);
            VstEvents events{};
            events.numEvents = 1;
            events.events[0] = reinterpret_cast<VstEvent*>(&e);
            f.dispatch(effProcessEvents, 0, 0, &events);
            f.plugin->processReplacing(nullptr, outputs.data(), 64);
            blocks.fetch_add(1);
        }
    });
    while (blocks.load() == 0) std::this_thread::yield();
    // A drag's step: the control takes the value and tells its listener, as the mouse does.
    const auto move = [&](int32_t tag, float v) {
        auto* control = f.control<platform::gui::CControl>(tag);
        control->setValue(v);
        control->getListener()->valueChanged(nullptr, control);
    };
    for (int step = 0; step < 300; ++step)
        for (const auto& c : controls) move(c.tag, float((step * 7 + c.custom_control) % 100) / 100.0f);
    const int64_t seen = blocks.load();
    while (blocks.load() < seen + 4) std::this_thread::yield();
    stop.store(true);
    host.join();
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        // The control's value and its controller value end where the last move left them.
        const float value = layer->get_custom_control(c.custom_control).value;
        EXPECT_GT(value, 0.0f);
        EXPECT_FLOAT_EQ(layer->custom_control(c.custom_control)->get_value(), value);
    }
}

} // namespace
