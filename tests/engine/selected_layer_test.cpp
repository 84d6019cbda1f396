#include "engine/selected_layer.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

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

} // namespace
