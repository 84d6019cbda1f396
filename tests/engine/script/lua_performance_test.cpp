// A layer with a performance script, heard: the script shapes its voices in prepare_voice,
// and the layer plays on when the script misbehaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/script/lua_performance.h"
#include "engine/layer/playing_layer.h"

namespace {

using dsp::sampler::lua_performance;
using dsp::sampler::script_folders;

// The loudest left sample of a note played for a few blocks.
float peak_of_note(test_support::playing_project& p, uint8_t key) {
    p.left.clear();
    p.send(0x90, key, 100);
    p.blocks(4, 256);
    p.send(0x80, key, 0);
    p.blocks(40, 256);
    float peak = 0.0f;
    for (float v : p.left) peak = std::max(peak, std::fabs(v));
    return peak;
}

void give_script(dsp::sampler::layer_audio& layer, const std::string& script) {
    layer.set_script(std::make_unique<lua_performance>(&layer, 1, "script", script_folders{}, script));
}

TEST(lua_performance_test, PrepareVoiceChangesOneVoiceAndBypassesAnother) {
    test_support::playing_project plain;
    const float reference = peak_of_note(plain, 60);
    ASSERT_GT(reference, 0.0f);

    test_support::playing_project scripted;
    give_script(scripted.layer(), R"(
        function prepare_voice(v)
            if v:get_note() == 62 then v:set_bypass(true) else v:set_volume(v:get_volume() * 0.5) end
        end
    )");
    EXPECT_NEAR(peak_of_note(scripted, 60), reference * 0.5f, reference * 0.02f);
    EXPECT_EQ(peak_of_note(scripted, 62), 0.0f);
}

TEST(lua_performance_test, NoteOnSeesTheKeyAndVelocity) {
    test_support::playing_project p;
    give_script(p.layer(), "heard = '' function note_on() heard = heard .. NOTE .. '/' .. VELOCITY .. ' ' end");
    peak_of_note(p, 64);
    peak_of_note(p, 65);
    EXPECT_EQ(p.layer().get_script()->get_text("heard"), "64/100 65/100 ");
}

TEST(lua_performance_test, TheLayerPlaysOnWhenTheScriptLoopsForever) {
    test_support::playing_project plain;
    const float reference = peak_of_note(plain, 60);

    test_support::playing_project looping;
    give_script(looping.layer(), "function prepare_voice(v) while true do end end");
    EXPECT_NEAR(peak_of_note(looping, 60), reference, reference * 0.02f);
    EXPECT_EQ(looping.layer().get_script()->get_engine().get_failed_calls(), 1u);
}

TEST(lua_performance_test, ASampleHandleKeptByTheScriptKeepsItsZone) {
    test_support::playing_project p;
    give_script(p.layer(), "function prepare_voice(v) kept = v:get_sample() end");
    peak_of_note(p, 60);
    dsp::sampler::lua_performance& script = *p.layer().get_script();
    script.get_engine().do_string("kept:auto_slice_fix_grid(4) count = kept:get_number_of_slices() name = kept:get_name_of_slice(3)");
    EXPECT_EQ(script.get_text("count"), "4");
    EXPECT_EQ(script.get_text("name"), "Marker4");
    // detection replaces the grid by what it finds in the zone's sample (at least one slice)
    script.get_engine().do_string("kept:auto_slice_detect_marker(250) detected = kept:get_number_of_slices()");
    EXPECT_GE(std::stoi(script.get_text("detected")), 1);
    EXPECT_EQ(script.get_engine().get_failed_calls(), 0u);
    // The handle counts its zone until the script lets it go.
    script.get_engine().do_string("collectgarbage() collectgarbage()"); // the notes' records
    const dsp::sampler::zone_ptr z = p.layer().get_first_audio_zone();
    const uint64_t held = z->get_reference_count();
    script.get_engine().do_string("kept = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(z->get_reference_count(), held - 1);
}

TEST(lua_performance_test, SamplesGivesTheFirstZoneAndScriptsMakeOnlyEmptyHandles) {
    test_support::playing_project p;
    give_script(p.layer(), R"(
        local s = samples:get_first_sample()
        s:auto_slice_fix_grid(3)
        first = s:get_number_of_slices()
        local own = audio_sample(s)
        mine = own:get_number_of_slices() .. ',' .. tostring(own:get_name_of_slice(0))
        made = tostring(audio_samples(1))
    )");
    dsp::sampler::lua_performance& script = *p.layer().get_script();
    EXPECT_EQ(script.get_text("first"), "3");
    EXPECT_EQ(script.get_text("mine"), "0,nil");
    EXPECT_EQ(script.get_text("made"), "nil");
}

} // namespace
