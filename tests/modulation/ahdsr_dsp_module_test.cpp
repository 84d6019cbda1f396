#include "modulation/ahdsr_dsp_module.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "fx/core/chunk_bytes.h"
#include "modulation/chunk_sweep.h"
#include "modulation/dsp_module_list.h"
#include "modulation/glide_dsp_module.h"
#include "modulation/media_synchronization.h"
#include "modulation/note_off_dsp_module.h"

using namespace dsp::sampler;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;
using fx_test::word_at;

namespace {

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

struct unah_values {
    float attack = 0, attack_curve = 0, hold_level = 100, hold = 200, decay = 400, decay_curve = 0;
    float sustain_level = 20, sustain = 0, release = 100, release_curve = 0;
    int32_t flags = 0;
};

// A whole type-1 'dsmd', spelled out.
bytes ahdsr_bytes(const unah_values& u, int32_t version = 1001, int32_t reserved = 0, const std::string& preset = "",
                  const std::string& name = "AHDSR # 1", uint32_t flags = 10, int32_t id = 4) {
    fx_test::writer w;
    w.tag("dsmd").word(uint32_t(240 + preset.size() - 8)).word(1000).word(1).word(uint32_t(version)).word(uint32_t(id));
    w.word(uint32_t(name.size())).text(name).zeros(64 - name.size()).word(flags);
    w.tag("unah").word(88).word(1000);
    for (float f : {u.attack, u.attack_curve, u.hold_level, u.hold, u.decay, u.decay_curve, u.sustain_level, u.sustain,
                    u.release, u.release_curve})
        w.word(bits(f));
    w.word(uint32_t(u.flags)).zeros(40);
    w.word(uint32_t(reserved)).zeros(28).strn(preset);
    return w.out;
}

ahdsr_dsp_module menu_module() {
    return ahdsr_dsp_module("AHDSR # 1", 4, module_open | module_restart_per_note, ahdsr_settings::menu_defaults(), 0,
                            nullptr);
}

} // namespace

TEST(ahdsr_dsp_module, menu_defaults_and_their_exact_chunk) {
    ahdsr_dsp_module m = menu_module();
    const ahdsr_settings& s = m.settings();
    EXPECT_EQ(s.attack.get_ms(), 0.0f);
    EXPECT_EQ(s.hold_level.get(), 100.0f);
    EXPECT_EQ(s.hold.get_ms(), 200.0f);
    EXPECT_EQ(s.decay.get_ms(), 400.0f);
    EXPECT_EQ(s.sustain_level.get(), 20.0f);
    EXPECT_EQ(s.sustain.get_ms(), 0.0f);
    EXPECT_EQ(s.release.get_ms(), 100.0f);
    EXPECT_EQ(s.hold.get_frames(), 8820u) << "200 ms at the default 44100 Hz";
    EXPECT_EQ(m.get_type_id(), 1);
    EXPECT_STREQ(m.get_type_name(), "AHDSR");

    m.set_preset_url("pluck");
    EXPECT_EQ(m.get_chunk_size(), 245u);
    const bytes b = saved(m);
    EXPECT_EQ(b, ahdsr_bytes(unah_values{}, 1001, 0, "pluck"));
    EXPECT_EQ(std::string(b.begin() + 96, b.begin() + 100), "unah");
    EXPECT_EQ(word_at(b, 100), 88u);
    EXPECT_EQ(std::string(b.begin() + 224, b.begin() + 228), "strn");

    bytes small(b.size() - 1, 0xAB);
    EXPECT_FALSE(m.save_chunk(small.data(), uint32_t(small.size())));
    EXPECT_EQ(small, bytes(small.size(), 0xAB));
}

TEST(ahdsr_dsp_module, round_trip_through_the_factory) {
    ahdsr_settings s = ahdsr_settings::menu_defaults();
    s.attack.set(12.5f);
    s.decay_curve.set(-40.0f);
    s.release_curve.set(70.0f);
    s.sustain.set(300.0f);
    s.envelope_flags = envelope_release_on_next_note;
    ahdsr_dsp_module m("AHDSR # 2", 9, module_selected, s, -7, nullptr);
    m.set_preset_url("slow");
    const auto factory = find_module_factory(module_ahdsr);
    ASSERT_NE(factory, nullptr);
    const auto back = factory(chunk_of(saved(m)), nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(saved(*back), saved(m));
    const auto& a = static_cast<const ahdsr_dsp_module&>(*back);
    EXPECT_EQ(a.get_reserved(), -7);
    EXPECT_EQ(a.settings().envelope_flags.load(), envelope_release_on_next_note);
    EXPECT_EQ(a.get_preset_url(), "slow");
}

TEST(ahdsr_dsp_module, reading_clamps_and_refuses) {
    unah_values wild;
    wild.attack_curve = 150.0f;
    wild.decay_curve = -300.0f;
    wild.attack = 1e9f;
    wild.release = -5.0f;
    wild.hold_level = 120.0f;
    const auto m = ahdsr_dsp_module::create(chunk_of(ahdsr_bytes(wild)), nullptr);
    ASSERT_NE(m, nullptr);
    const ahdsr_settings& s = static_cast<const ahdsr_dsp_module&>(*m).settings();
    EXPECT_EQ(s.attack_curve.get(), 100.0f);
    EXPECT_EQ(s.decay_curve.get(), -100.0f);
    EXPECT_EQ(s.attack.get_ms(), 99000.0f);
    EXPECT_EQ(s.release.get_ms(), 0.0f);
    EXPECT_EQ(s.hold_level.get(), 100.0f);

    // A newer version, or a chunk cut before its fixed part ends, is refused.
    EXPECT_EQ(ahdsr_dsp_module::create(chunk_of(ahdsr_bytes(unah_values{}, 1002)), nullptr), nullptr);
    bytes cut = ahdsr_bytes(unah_values{});
    cut.resize(200);
    chunks::write_be32(cut.data() + 4, uint32_t(cut.size() - 8));
    EXPECT_EQ(ahdsr_dsp_module::create(chunk_of(cut), nullptr), nullptr);
}

TEST(ahdsr_dsp_module, a_refused_preset_changes_nothing_and_a_good_one_keeps_the_identity) {
    ahdsr_dsp_module m = menu_module();
    const bytes before = saved(m);
    unah_values other;
    other.attack = 50.0f;
    m.load_chunk(chunk_of(ahdsr_bytes(other, 1002, 0, "newer")));
    EXPECT_EQ(saved(m), before);

    m.load_chunk(chunk_of(ahdsr_bytes(other, 1001, 3, "preset", "other name", module_off, 77)));
    EXPECT_EQ(m.settings().attack.get_ms(), 50.0f);
    EXPECT_EQ(m.get_reserved(), 3);
    EXPECT_EQ(m.get_preset_url(), "preset");
    EXPECT_EQ(m.get_display_name(), "AHDSR # 1");
    EXPECT_EQ(m.get_module_id(), 4);
    EXPECT_FALSE(m.is_off()) << "rack flags stay; only restart per note comes from the preset";
    EXPECT_FALSE(m.has_flag(module_restart_per_note));
}

TEST(ahdsr_dsp_module, parameters) {
    ahdsr_dsp_module m = menu_module();
    struct set_case {
        int32_t index;
        float x;
        float (*read)(const ahdsr_dsp_module&);
        float expected;
    } cases[] = {
        {2, 0.5f, [](const ahdsr_dsp_module& a) { return a.settings().attack_curve.get(); }, 0.0f},
        {2, 1.0f, [](const ahdsr_dsp_module& a) { return a.settings().attack_curve.get(); }, 100.0f},
        {2, 0.0f, [](const ahdsr_dsp_module& a) { return a.settings().attack_curve.get(); }, -100.0f},
        {2, 7.0f, [](const ahdsr_dsp_module& a) { return a.settings().attack_curve.get(); }, 100.0f},
        {3, 0.25f, [](const ahdsr_dsp_module& a) { return a.settings().hold_level.get(); }, 25.0f},
        {7, 0.123f, [](const ahdsr_dsp_module& a) { return a.settings().sustain_level.get(); }, 12.3f},
        {9, 0.5f, [](const ahdsr_dsp_module& a) { return a.settings().release.get_ms(); }, 49500.0f},
        {10, 0.75f, [](const ahdsr_dsp_module& a) { return a.settings().release_curve.get(); }, 50.0f},
    };
    for (const set_case& c : cases) {
        m.set_parameter(c.index, c.x);
        EXPECT_NEAR(c.read(m), c.expected, 1e-4) << c.index << " " << c.x;
    }
    EXPECT_EQ(m.get_parameter(9).tag, tagged_value::tag_normalized);
    EXPECT_NEAR(m.get_parameter(9).value, 0.5, 1e-6);
    EXPECT_NEAR(m.get_parameter(6).value, 0.5, 1e-6);
    // Switches only at exactly 1.
    m.set_parameter(0, 0.999f);
    EXPECT_FALSE(m.has_flag(module_restart_per_note));
    m.set_parameter(11, 1.0f);
    EXPECT_TRUE(m.is_off());
    EXPECT_EQ(m.get_parameter(11).value, 1.0);
    EXPECT_EQ(m.get_parameter(12).tag, tagged_value::tag_none);
    m.set_parameter(-1, 1.0f); // nothing
}

TEST(ahdsr_dsp_module, hostile_chunks_are_refused_or_read_within_their_bytes) {
    ahdsr_dsp_module m = menu_module();
    m.set_preset_url("preset");
    const int taken = module_test::sweep_chunk(saved(m), [](const chunks::chunk& c) {
        return ahdsr_dsp_module::create(c, nullptr) != nullptr;
    });
    EXPECT_GT(taken, 0);
}

TEST(ahdsr_dsp_module, the_rate_reaches_every_time) {
    ahdsr_dsp_module m = menu_module();
    m.set_sample_rate(96000.0f);
    EXPECT_EQ(m.settings().hold.get_frames(), 19200u);
    EXPECT_EQ(m.settings().decay.get_frames(), 38400u);
    EXPECT_EQ(m.settings().release.get_frames(), 9600u);
}

TEST(module_factories, a_rack_of_the_built_types_round_trips_through_its_list_chunk) {
    media_synchronization clock;
    dsp_module_list rack;
    rack.add(std::make_unique<ahdsr_dsp_module>("AHDSR # 1", 1, 10, ahdsr_settings::menu_defaults(), 0, &clock));
    rack.add(glide_dsp_module::create_for_rack("GLIDE # 1", &clock));
    rack.add(note_off_dsp_module::create_for_rack("TIME MOD # 1", &clock));
    bytes b(rack.chunk_size());
    ASSERT_TRUE(rack.write_chunk(b.data(), uint32_t(b.size())));

    dsp_module_list back;
    back.read_chunk(chunk_of(b), &clock);
    ASSERT_EQ(back.size(), 3u);
    auto original = rack.begin();
    for (const dsp_module& m : back) {
        EXPECT_EQ(m.get_type_id(), original->get_type_id());
        EXPECT_EQ(m.get_clock(), &clock);
        EXPECT_EQ(saved(m), saved(*original));
        ++original;
    }
}
