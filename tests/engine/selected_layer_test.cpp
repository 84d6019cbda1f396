#include "engine/selected_layer.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"

namespace {

sampler_engine_settings one_output_settings() {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 0;
    settings.cpu_cores_to_use = 1;
    return settings;
}

// Another thread can take the section: it was really left, not only marked idle.
bool free_for_others(sampler_engine& engine) {
    return std::async(std::launch::async, [&engine] {
               auto& section = engine.get_critical_section();
               if (!section.try_enter()) return false;
               section.leave();
               return true;
           })
        .get();
}

TEST(SelectedLayer, LooksUpInsideTheSectionAndLeavesIt) {
    sampler_engine engine(one_output_settings(), 44100.0f, {});
    EXPECT_EQ(lookup_selected_layer(engine), nullptr);
    dsp::sampler::layer_audio* layer = engine.new_layer();
    uint8_t busy_inside = 0;
    EXPECT_EQ(in_engine_section(engine,
                                [&] {
                                    busy_inside = engine.get_critical_section().is_busy();
                                    return engine.get_project().get_selected_layer();
                                }),
              layer);
    EXPECT_EQ(busy_inside, 1);
    EXPECT_EQ(lookup_selected_layer(engine), layer);
    EXPECT_EQ(engine.get_critical_section().is_busy(), 0);
    EXPECT_TRUE(free_for_others(engine));
}

TEST(SelectedLayer, ALookupThatThrowsLeavesTheSectionAndClearsTheBusyFlag) {
    sampler_engine engine(one_output_settings(), 44100.0f, {});
    EXPECT_THROW(in_engine_section(engine,
                                   []() -> dsp::sampler::layer_audio* { throw std::runtime_error("lookup failed"); }),
                 std::runtime_error);
    EXPECT_EQ(engine.get_critical_section().is_busy(), 0);
    EXPECT_TRUE(free_for_others(engine));
}

// The section held on another thread until the returned function is called.
std::function<void()> hold_section_elsewhere(sampler_engine& engine) {
    auto held = std::make_shared<std::promise<void>>();
    auto release = std::make_shared<std::promise<void>>();
    std::thread holder([&engine, held, release] {
        engine.get_critical_section().enter();
        held->set_value();
        release->get_future().wait();
        engine.get_critical_section().leave();
    });
    held->get_future().wait();
    auto thread = std::make_shared<std::thread>(std::move(holder));
    return [release, thread] {
        release->set_value();
        thread->join();
    };
}

TEST(SelectedLayer, APassAnswersAgainWithoutTheSectionUntilALayerChanges) {
    sampler_engine engine(one_output_settings(), 44100.0f, {});
    dsp::sampler::layer_audio* layer = engine.new_layer();
    const selected_layer_pass pass(engine);
    EXPECT_EQ(lookup_selected_layer(engine), layer);
    // Held elsewhere, the section would block a lookup that took it.
    const std::function<void()> release = hold_section_elsewhere(engine);
    EXPECT_EQ(lookup_selected_layer(engine), layer);
    EXPECT_EQ(lookup_selected_layer(engine), layer);
    release();
    // Another engine's lookups are not this pass's.
    sampler_engine other(one_output_settings(), 44100.0f, {});
    dsp::sampler::layer_audio* others = other.new_layer();
    EXPECT_EQ(lookup_selected_layer(other), others);
    EXPECT_EQ(lookup_selected_layer(engine), layer);
}

// Every change that can change the answer, or free the layer answered, is seen by the next
// lookup of the pass. A deleted layer is freed at once: a kept answer would be read after it
// was freed (shown under AddressSanitizer by the id read below).
TEST(SelectedLayer, APassNeverAnswersPastAChangeOfTheSelectionTheLayersOrTheProject) {
    using dsp::sampler::layer_audio;
    struct row {
        const char* change;
        // Makes the change after the first lookup answered a; returns what the next one answers.
        std::function<layer_audio*(sampler_engine&, layer_audio* a, layer_audio* b)> make;
    };
    const row rows[] = {
        {"the selected layer deleted and freed",
         [](sampler_engine& e, layer_audio*, layer_audio*) -> layer_audio* {
             e.get_project().get_selected_multi().delete_selected_layers();
             return nullptr;
         }},
        {"the selected layer deleted through the engine",
         [](sampler_engine& e, layer_audio*, layer_audio*) -> layer_audio* {
             e.delete_selected_layers();
             return nullptr;
         }},
        {"another layer selected in its place",
         [](sampler_engine&, layer_audio* a, layer_audio* b) {
             a->set_selected(false);
             b->set_selected(true);
             return b;
         }},
        {"a second layer selected as well",
         [](sampler_engine&, layer_audio*, layer_audio* b) -> layer_audio* {
             b->set_selected(true);
             return nullptr;
         }},
        {"the selection cleared",
         [](sampler_engine& e, layer_audio*, layer_audio*) -> layer_audio* {
             e.get_project().get_selected_multi().deselect_all_layers();
             return nullptr;
         }},
        {"the layer replaced by another",
         [](sampler_engine& e, layer_audio* a, layer_audio*) {
             auto fresh = std::make_unique<layer_audio>("fresh", 0, e.get_project().get_host_objects(), nullptr);
             fresh->set_selected(true);
             layer_audio* made = fresh.get();
             e.insert_layer(a->get_id(), std::move(fresh));
             return made;
         }},
        {"a selected layer added",
         [](sampler_engine& e, layer_audio* a, layer_audio*) -> layer_audio* {
             a->set_selected(false);
             return e.new_layer();
         }},
        {"another project installed",
         [](sampler_engine& e, layer_audio*, layer_audio*) -> layer_audio* {
             e.assign_project(std::make_unique<project>(project::values{}, one_output_settings(),
                                                        dsp::sampler::multi_host_objects{}));
             return nullptr;
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.change);
        sampler_engine engine(one_output_settings(), 44100.0f, {});
        layer_audio* b = engine.new_layer();
        b->set_selected(false);
        layer_audio* a = engine.new_layer();
        const selected_layer_pass pass(engine);
        ASSERT_EQ(lookup_selected_layer(engine), a);
        layer_audio* expected = r.make(engine, a, b);
        layer_audio* found = lookup_selected_layer(engine);
        EXPECT_EQ(found, expected);
        if (found != nullptr) {
            EXPECT_EQ(found->get_id(), expected->get_id());
        }
        EXPECT_EQ(lookup_selected_layer(engine), expected);
    }
}

// A pass opened inside another keeps its own answer, and a change inside the inner one
// reaches the outer one's next lookup too.
TEST(SelectedLayer, PassesNestAndAChangeInsideReachesTheOuterPass) {
    sampler_engine engine(one_output_settings(), 44100.0f, {});
    dsp::sampler::layer_audio* layer = engine.new_layer();
    const selected_layer_pass outer(engine);
    EXPECT_EQ(lookup_selected_layer(engine), layer);
    {
        const selected_layer_pass inner(engine);
        EXPECT_EQ(lookup_selected_layer(engine), layer);
        layer->set_selected(false);
        EXPECT_EQ(lookup_selected_layer(engine), nullptr);
    }
    EXPECT_EQ(lookup_selected_layer(engine), nullptr);
    layer->set_selected(true);
    EXPECT_EQ(lookup_selected_layer(engine), layer);
}

} // namespace
