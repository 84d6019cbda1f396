// The host's parameters of an instance with its editor, read as a host reads them through the
// plug-in's entry (getParameter, effGetParamDisplay): every parameter an assignment drives reads
// its target's value from the moment it is assigned and after every load, whichever way the
// assignment or the load came, and the host is told of the new value.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "editor/core/editor_fixture.h"
#include "editor/mapping/layer_options.h"
#include "engine/automation/automation_item.h"
#include "engine/fake_layers.h"
#include "engine/layer/layer_fixtures.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/core/parameter_values.h"
#include "fx/distortion/tube_distortion_dsp_fx_module.h"
#include "gui_support/menu_responder.h"
#include "engine/selected_layer.h"
#include "plugin/layer_patch.h"
#include "plugin/project_patch.h"

namespace {

using dsp::sampler::automation_item;
using dsp::sampler::layer_audio;

// What the plug-in told the host of its parameters, next to everything the recording host keeps.
struct automate_record {
    std::mutex lock;
    std::vector<std::pair<int32_t, float>> values;
};
automate_record& automated() {
    static automate_record record;
    return record;
}
// Set while the host names itself Ardour, which takes edits on its audio thread only.
bool named_ardour = false;
intptr_t host(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    if (opcode == audioMasterAutomate) {
        std::lock_guard<std::mutex> hold(automated().lock);
        automated().values.emplace_back(index, opt);
    }
    if (opcode == audioMasterGetProductString && named_ardour) {
        std::strcpy(static_cast<char*>(ptr), "Ardour");
        return 1;
    }
    return gui_test::recording_host(effect, opcode, index, value, ptr, opt);
}
std::vector<std::pair<int32_t, float>> take_automated() {
    std::lock_guard<std::mutex> hold(automated().lock);
    return std::exchange(automated().values, {});
}

// The layer's section and its insert effect, and the three targets of the table with the values
// the layer holds: the layer's volume at -21.8 dB, the section's filter cutoff and the tube
// distortion's low cut (its parameter 1, named and read as the effect has it: 320 Hz).
constexpr int32_t section_id = 100;
constexpr int32_t tube_id = 130;
struct target_row {
    const char* what;
    int32_t parameter; // the host parameter assigned to it
    automation_item target;
    float value; // the target's value, 0..1
    const char* name;
    const char* display;
};
float volume_of(float db) { return dsp::values::volume<-120, 12, 10>(db).get_normalized(); }
automation_item target(int32_t type, int32_t section, int32_t group, int32_t parameter) {
    return {.target_type = type, .section_id = section, .group_id = group, .parameter = parameter};
}
const target_row targets[] = {
    {"the layer's volume", 7, target(automation_item::target_layer_value, 0, 0, 0), volume_of(-21.8f), "Volume", "-21.8"},
    {"a filter cutoff", 8, target(automation_item::target_section_parameter, section_id, 0, 0), 0.25f, "Cutoff", "0.250"},
    {"an effect parameter", 9, target(automation_item::target_section_insert, section_id, tube_id, 1), 0.625f, "low cut",
     "320.0"},
};

// The layer "Keys" with its targets at their values; with the three host assignments when asked.
std::unique_ptr<layer_audio> keys_layer(bool assigned) {
    auto layer = std::make_unique<layer_audio>("Keys", 0);
    auto section = test_support::section(section_id, "body");
    section->effects().append_module(std::make_unique<dsp::sampler::tube_distortion_dsp_fx_module>("tube", tube_id));
    layer->get_sections().push_back(std::move(section));
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
        layer->rebuild_structure();
    }
    for (const target_row& t : targets) layer->set_automation_value(t.target, t.value);
    if (assigned) {
        dsp::sampler::automation_container items;
        for (const target_row& t : targets) {
            automation_item item = t.target;
            item.kind = automation_item::kind_host;
            item.source_number = t.parameter;
            items.add(item);
        }
        layer->set_automation(items);
    }
    return layer;
}

std::string layer_file_bytes() {
    std::string out;
    patch_files::create_layer_chunk(out, *keys_layer(true));
    return out;
}

// A project of one layer set: with the layer "Keys", or empty.
std::string project_file_bytes(bool keys) {
    project::values start;
    start.name = "Keys project";
    project made(start, sampler_engine_settings{}, dsp::sampler::multi_host_objects{});
    auto set = std::make_unique<dsp::sampler::multi>(made.get_host_objects());
    if (keys) {
        auto layer = keys_layer(true);
        layer->set_selected(true);
        set->append_layer(std::move(layer));
    }
    made.append_multi(std::move(set));
    std::string out;
    patch_files::create_project_chunk(out, made);
    return out;
}

class HostParametersInEditor : public ::testing::Test, public editor_test::editor_fixture {
protected:
    HostParametersInEditor() : editor_fixture(nullptr, &host) { take_automated(); }

    static std::string display_of(AEffect* e, int32_t index) {
        char text[64] = {};
        e->dispatcher(e, effGetParamDisplay, index, 0, text, 0.0f);
        return text;
    }
    static std::string name_of(AEffect* e, int32_t index) {
        char text[64] = {};
        e->dispatcher(e, effGetParamName, index, 0, text, 0.0f);
        return text;
    }
    // The open editor, running at 44.1 kHz in blocks of 256, with the layer file in the user's
    // layers and as program 5 of bank 0.
    void start_running() {
        with_standard_areas();
        ASSERT_TRUE(open());
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, 0, 256);
        dispatch(effMainsChanged, 0, 1);
        tmp.file("docs/HOLVO/Oberlune/layers/Keys.qwil", layer_file_bytes());
        tmp.file("docs/HOLVO/Oberlune/layers/midi programs/Bank 000/005 keys.qwil", layer_file_bytes());
    }
    // The host's MIDI of the next block: a program change on channel 1.
    void send_program_change(int program) {
        VstMidiEvent change{};
        change.type = kVstMidiType;
        change.byteSize = int32_t(sizeof change);
        change.midiData[0] = char(0xC0);
        change.midiData[1] = char(program);
        std::vector<intptr_t> list((sizeof(VstEvents) + sizeof(VstEvent*)) / sizeof(intptr_t) + 1, 0);
        auto* events = reinterpret_cast<VstEvents*>(list.data());
        events->numEvents = 1;
        VstEventSlots(events)[0] = reinterpret_cast<VstEvent*>(&change);
        dispatch(effProcessEvents, 0, 0, events);
    }
    // One host block of 256 frames.
    static void block(AEffect* e) {
        std::vector<float> left(256), right(256);
        float* outputs[2] = {left.data(), right.data()};
        e->processReplacing(e, nullptr, outputs, 256);
    }
    // The three parameters read what their targets hold.
    static bool all_follow(AEffect* e) {
        return std::all_of(std::begin(targets), std::end(targets), [&](const target_row& t) {
            return std::fabs(e->getParameter(e, t.parameter) - t.value) < 1e-5f;
        });
    }
};

// {just assigned; a project by effSetChunk; the autoload project; a layer loaded from the layer
// menu; a program change} x {the layer's volume, a filter cutoff, an effect parameter}. Each row
// starts from an instance whose parameters read 0 and brings the targets in its own way.
TEST_F(HostParametersInEditor, EveryParameterReadsItsTargetFromItsAssignmentAndEveryLoad) {
    gui_test::menu_responder answers;
    const platform::ui::scoped_back_end installed{answers};
    ASSERT_NO_FATAL_FAILURE(start_running());
    const std::string project_bytes = project_file_bytes(true);
    const std::string blank_bytes = project_file_bytes(false);
    AEffect* mine = plugin->getAeffect();

    struct load_row {
        const char* how;
        // Brings the targets into the instance it returns; close() lets go of it.
        std::function<AEffect*()> bring;
        // The host hears of the values: an instance that starts with them has them read.
        bool told;
    };
    App::CVSTEffect* autoloaded = nullptr;
    const load_row rows[] = {
        {"just assigned",
         [&] {
             auto layer = keys_layer(false);
             layer->set_selected(true);
             engine().add_layer(std::move(layer));
             for (const target_row& t : targets) {
                 automation_item command = t.target;
                 command.kind = dsp::sampler::automation_container::assign_host;
                 command.source_number = t.parameter;
                 engine().apply_automation_command(command); // what the automation menu sends
             }
             return mine;
         },
         true},
        {"a project loaded by effSetChunk",
         [&] {
             std::string bytes = project_bytes;
             EXPECT_EQ(dispatch(effSetChunk, 0, intptr_t(bytes.size()), bytes.data()), 1);
             return mine;
         },
         true},
        {"the autoload project",
         [&] {
             tmp.file("docs/HOLVO/Oberlune/projects/Autoload.qwip", project_bytes);
             autoloaded = new App::CVSTEffect(&host);
             std::filesystem::remove(tmp / "docs/HOLVO/Oberlune/projects/Autoload.qwip");
             return autoloaded->getAeffect();
         },
         false},
        {"a layer loaded from the layer menu",
         [&] {
             add_layer();
             auto* menu = dynamic_cast<VST::quendel::layer_options_ex*>(editor->shared_menus.get_layer_options());
             EXPECT_NE(menu, nullptr);
             if (menu == nullptr) return mine;
             answers.queue_file_dialog_answer({true, {tmp / "docs/HOLVO/Oberlune/layers/Keys.qwil"}});
             answers.choose("load");
             EXPECT_TRUE(menu->popup(driver.frame(), {}));
             return mine;
         },
         true},
        {"a program change",
         [&] {
             const int32_t shown = add_layer()->get_id();
             send_program_change(5);
             // The host's blocks run while the engine's worker loads and installs the layer.
             EXPECT_TRUE(test_support::eventually([&] {
                 block(mine);
                 return in_engine_section(engine(), [&] { return engine().get_layer(shown); }) == nullptr &&
                        all_follow(mine);
             }));
             return mine;
         },
         true},
    };
    for (const load_row& row : rows) {
        SCOPED_TRACE(row.how);
        // Every parameter of the instance reads 0 before: a project without assignments.
        std::string blank = blank_bytes;
        ASSERT_EQ(dispatch(effSetChunk, 0, intptr_t(blank.size()), blank.data()), 1);
        for (const target_row& t : targets) mine->setParameter(mine, t.parameter, 0.0f);
        // A block takes the host's values: what the load brings afterwards is the parameters'.
        block(mine);
        take_automated();

        AEffect* e = row.bring();
        ASSERT_NE(e, nullptr);
        // The next call of the host's GUI thread hands it what followed.
        e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.0f);
        const auto told = take_automated();
        for (const target_row& t : targets) {
            SCOPED_TRACE(t.what);
            EXPECT_NEAR(e->getParameter(e, t.parameter), t.value, 1e-5f);
            EXPECT_EQ(display_of(e, t.parameter), t.display);
            EXPECT_EQ(name_of(e, t.parameter), t.name);
            const bool heard = std::any_of(told.begin(), told.end(), [&](const std::pair<int32_t, float>& a) {
                return a.first == t.parameter && std::fabs(a.second - t.value) < 1e-5f;
            });
            EXPECT_EQ(heard, row.told) << "audioMasterAutomate with the value";
        }
        if (autoloaded != nullptr) {
            autoloaded->getAeffect()->dispatcher(autoloaded->getAeffect(), effClose, 0, 0, nullptr, 0.0f);
            autoloaded = nullptr;
        }
    }
}

// The host plays its automation into the three parameters, and before the next block a load
// brings targets of its own (a program's layer installed on the engine's worker, a project by
// effSetChunk, a layer loaded from the layer menu). Each parameter keeps the host's value, the
// target takes it with the next block, and the host never hears of another value: a host that
// writes automation (Touch) records what it played, not the loaded targets' older values.
TEST_F(HostParametersInEditor, AHostValueThatWaitsForItsBlockOutlivesEveryLoad) {
    gui_test::menu_responder answers;
    const platform::ui::scoped_back_end installed{answers};
    ASSERT_NO_FATAL_FAILURE(start_running());
    const std::string project_bytes = project_file_bytes(true);
    const std::string blank_bytes = project_file_bytes(false);
    AEffect* e = plugin->getAeffect();
    // The host's lanes, one value for each of the three targets, none of them what the load brings.
    const float played[std::size(targets)] = {0.9f, 0.4f, 0.1f};

    struct load_row {
        const char* how;
        // Before the host plays its values; then the load itself, with no block between.
        std::function<void()> prepare, load;
    };
    int32_t shown = 0;
    const load_row rows[] = {
        {"a program's layer installed on the engine's worker",
         [&] {
             shown = add_layer()->get_id();
             send_program_change(5);
             // The install waits for the editor's region, held here, until the load below.
             editor->link_enter_region();
             EXPECT_TRUE(test_support::eventually([&] {
                 block(e);
                 return engine().get_program_changes().has_finished();
             }));
             // This block asks the worker to install the loaded layer.
             block(e);
         },
         [&] {
             editor->link_leave_region();
             EXPECT_TRUE(test_support::eventually(
                 [&] { return in_engine_section(engine(), [&] { return engine().get_layer(shown); }) == nullptr; }));
         }},
        {"a project by effSetChunk", [] {},
         [&] {
             std::string bytes = project_bytes;
             EXPECT_EQ(dispatch(effSetChunk, 0, intptr_t(bytes.size()), bytes.data()), 1);
         }},
        {"a layer loaded from the layer menu", [&] { add_layer(); },
         [&] {
             auto* menu = dynamic_cast<VST::quendel::layer_options_ex*>(editor->shared_menus.get_layer_options());
             ASSERT_NE(menu, nullptr);
             answers.queue_file_dialog_answer({true, {tmp / "docs/HOLVO/Oberlune/layers/Keys.qwil"}});
             answers.choose("load");
             EXPECT_TRUE(menu->popup(driver.frame(), {}));
         }},
    };
    for (const load_row& row : rows) {
        SCOPED_TRACE(row.how);
        std::string blank = blank_bytes;
        ASSERT_EQ(dispatch(effSetChunk, 0, intptr_t(blank.size()), blank.data()), 1);
        row.prepare();
        take_automated();
        for (std::size_t i = 0; i < std::size(targets); ++i) e->setParameter(e, targets[i].parameter, played[i]);
        row.load();
        dispatch(effEditIdle);
        for (std::size_t i = 0; i < std::size(targets); ++i) {
            SCOPED_TRACE(targets[i].what);
            EXPECT_FLOAT_EQ(e->getParameter(e, targets[i].parameter), played[i]) << "before the block";
            EXPECT_EQ(name_of(e, targets[i].parameter), targets[i].name) << "the load's assignment";
        }
        block(e);
        dispatch(effEditIdle);
        const auto told = take_automated();
        for (std::size_t i = 0; i < std::size(targets); ++i) {
            SCOPED_TRACE(targets[i].what);
            EXPECT_FLOAT_EQ(e->getParameter(e, targets[i].parameter), played[i]) << "after the block";
            float target = -1.0f;
            EXPECT_TRUE(engine().read_host_parameter(targets[i].parameter, target));
            EXPECT_NEAR(target, played[i], 1e-5f) << "the target took the host's value";
            for (const auto& [index, value] : told) {
                if (index == targets[i].parameter) {
                    EXPECT_FLOAT_EQ(value, played[i]) << "the host heard another value";
                }
            }
        }
    }
}

// The host sets its parameters from a thread of its own while its audio thread plays and a
// loader puts layers in, each bringing the targets at values of its own: once
// the host's last value and the next block are in, every parameter reads what its target
// holds, whichever came last.
TEST_F(HostParametersInEditor, HostValuesFromAnyThreadWhileLayersGoInEndWithEachParameterAtItsTarget) {
    dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(effSetBlockSize, 0, 256);
    dispatch(effMainsChanged, 0, 1);
    AEffect* e = plugin->getAeffect();
    auto first = keys_layer(true);
    first->set_selected(true);
    engine().add_layer(std::move(first));
    std::atomic<bool> loaded{false}, stop{false};
    std::thread audio([&] {
        while (!stop) block(e);
    });
    // Until the last layer is in: its look at the targets meets the host's values on their way.
    std::thread host_thread([&] {
        for (int i = 0; !loaded; ++i) {
            for (const target_row& t : targets) e->setParameter(e, t.parameter, float(i % 10) / 10.0f);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 40; ++i) {
        auto layer = keys_layer(true);
        layer->set_selected(true);
        const int32_t shown = in_engine_section(engine(), [&] { return engine().get_layer(0)->get_id(); });
        engine().insert_layer(shown, std::move(layer));
    }
    loaded = true;
    host_thread.join();
    stop = true;
    audio.join();
    block(e);
    dispatch(effIdle);
    for (const target_row& t : targets) {
        SCOPED_TRACE(t.what);
        float target = -1.0f;
        ASSERT_TRUE(engine().read_host_parameter(t.parameter, target));
        EXPECT_NEAR(e->getParameter(e, t.parameter), target, 1e-5f);
    }
}

// The host names itself before the instance is made.
struct ardour_name {
    ardour_name() { named_ardour = true; }
    ~ardour_name() { named_ardour = false; }
};
class HostParametersInArdour : public ::testing::Test, ardour_name, public editor_test::editor_fixture {
protected:
    HostParametersInArdour() : editor_fixture(nullptr, &host) { take_automated(); }
};

// Ardour hears of the values that followed after the next block, on its audio thread, as it
// hears of every edit; the parameters read them at once.
TEST_F(HostParametersInArdour, TheValuesReachTheHostAfterTheNextBlock) {
    ASSERT_TRUE(open());
    dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(effSetBlockSize, 0, 256);
    dispatch(effMainsChanged, 0, 1);
    AEffect* e = plugin->getAeffect();
    std::string bytes = project_file_bytes(true);
    ASSERT_EQ(dispatch(effSetChunk, 0, intptr_t(bytes.size()), bytes.data()), 1);
    dispatch(effEditIdle);
    for (const target_row& t : targets) EXPECT_NEAR(e->getParameter(e, t.parameter), t.value, 1e-5f) << t.what;
    EXPECT_TRUE(take_automated().empty()) << "nothing from the GUI thread";
    std::vector<float> left(256), right(256);
    float* outputs[2] = {left.data(), right.data()};
    e->processReplacing(e, nullptr, outputs, 256);
    std::vector<std::pair<int32_t, float>> wanted;
    for (const target_row& t : targets) wanted.emplace_back(t.parameter, t.value);
    EXPECT_EQ(take_automated(), wanted);
}

} // namespace
