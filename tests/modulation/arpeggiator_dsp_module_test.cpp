// The arpeggiator module: its 'dsmd' chunk byte for byte, refusals and copies, the eleven
// automation parameters through their positions, and the MIDI-file mode's step list made from
// the imported pattern.
#include "modulation/arpeggiator_dsp_module.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "fx/core/chunk_bytes.h"
#include "fx/core/tempo_sync.h"

using namespace dsp::sampler;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;
using fx_test::word_at;

namespace {

using arp = arpeggiator_dsp_module;

// Notes {start, length, key} at 960 ticks per beat.
midi::midi_region notes(std::initializer_list<std::array<int32_t, 3>> list, int32_t resolution = 960) {
    midi::midi_region r(resolution);
    for (const auto& n : list) r.add_event(midi::region_event::kind_note, n[0], n[0] + n[1], 0, uint8_t(n[2]), 100);
    return r;
}

std::unique_ptr<arp> make(const midi::midi_region& pattern = midi::midi_region(960), const std::string& file = "") {
    return std::make_unique<arp>("ARPEGGIATOR 1", 4, module_open, nullptr, -1, 0, arp::loop_forward, 0.0f, 0, 1,
                                 arp::mode_up, pattern, file, 0);
}

// Every field set, and a pattern with a controller that the module drops.
std::unique_ptr<arp> full() {
    midi::midi_region pattern = notes({{0, 240, 60}, {960, 240, 64}});
    pattern.add_event(midi::region_event::kind_control, 480, 0, 0, 7, 100);
    auto m = std::make_unique<arp>("ARPEGGIATOR 1", 4, module_open, nullptr, 15,
                                   arp::option_sync | arp::option_midi_out, arp::no_loop, 37.5f, 3, 4, 11, pattern,
                                   "groove.mid", -20);
    m->set_preset_url("Arp Preset");
    return m;
}

bytes region_bytes(const midi::midi_region& r) {
    bytes out(r.chunk_size());
    EXPECT_TRUE(r.write_chunk(out.data(), out.size()));
    return out;
}

TEST(arpeggiator_dsp_module, chunk_bytes) {
    auto m = full();
    const bytes region = region_bytes(notes({{0, 240, 60}, {960, 240, 64}}));
    const bytes b = saved(*m);
    ASSERT_EQ(b.size(), 240 + region.size() + std::string("Arp Preset").size());
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "dsmd");
    EXPECT_EQ(word_at(b, 4), b.size() - 8);
    EXPECT_EQ(word_at(b, 8), 1000u);
    EXPECT_EQ(word_at(b, 12), 6u);
    EXPECT_EQ(word_at(b, 16), 1001u);
    EXPECT_EQ(word_at(b, 20), 4u);
    const uint32_t fixed[][2] = {{96, 15},  {100, 9}, {104, 2},  {108, std::bit_cast<uint32_t>(37.5f)},
                                 {112, 3},  {116, 4}, {120, 11}, {188, uint32_t(-20)}};
    for (const auto& f : fixed) EXPECT_EQ(word_at(b, f[0]), f[1]) << "offset " << f[0];
    EXPECT_EQ(std::string(b.begin() + 124, b.begin() + 156), std::string("groove.mid") + std::string(22, '\0'));
    for (std::size_t i = 156; i < 188; ++i) ASSERT_EQ(b[i], 0) << i;
    for (std::size_t i = 192; i < 224; ++i) ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(bytes(b.begin() + 224, b.begin() + std::ptrdiff_t(224 + region.size())), region)
        << "the pattern keeps only its notes";
    EXPECT_EQ(std::string(b.begin() + std::ptrdiff_t(224 + region.size()), b.begin() + std::ptrdiff_t(228 + region.size())),
              "strn");
}

TEST(arpeggiator_dsp_module, chunk_round_trip_refusals_and_limits) {
    const bytes b = saved(*full());
    auto read = find_module_factory(module_arpeggiator)(chunk_of(b), nullptr);
    ASSERT_NE(read, nullptr);
    auto& r = static_cast<arp&>(*read);
    EXPECT_EQ(r.get_start_delay(), 15);
    EXPECT_EQ(r.get_options(), 9);
    EXPECT_EQ(r.get_loop_mode(), 2);
    EXPECT_FLOAT_EQ(r.get_swing(), 37.5f);
    EXPECT_EQ(r.get_speed(), 3);
    EXPECT_EQ(r.get_octaves(), 4);
    EXPECT_EQ(r.get_mode(), 11);
    EXPECT_EQ(r.get_velocity_offset(), -20);
    EXPECT_EQ(r.get_file_name(), "groove.mid");
    EXPECT_EQ(r.get_preset_url(), "Arp Preset");
    EXPECT_EQ(r.get_display_name(), "ARPEGGIATOR 1");
    EXPECT_TRUE(r.is_changed());
    EXPECT_EQ(saved(r), b);

    // A newer data version, another type, and a chunk cut inside the fixed part: no module.
    bytes newer = b;
    chunks::write_be32(newer.data() + 16, 1002);
    EXPECT_EQ(arp::create(chunk_of(newer), nullptr), nullptr);
    bytes other = b;
    chunks::write_be32(other.data() + 12, 7);
    EXPECT_EQ(arp::create(chunk_of(other), nullptr), nullptr);
    bytes cut(b.begin(), b.begin() + 200);
    chunks::write_be32(cut.data() + 4, 192);
    EXPECT_EQ(arp::create(chunk_of(cut), nullptr), nullptr);

    // Out-of-range values are limited; a name of 32 bytes without a zero is cut at 31; a
    // broken pattern leaves the module without one.
    bytes wild = b;
    dfxm::put_float(wild.data(), 108, 250.0f);
    chunks::write_be32(wild.data() + 116, 9);
    chunks::write_be32(wild.data() + 188, uint32_t(-300));
    for (std::size_t i = 124; i < 156; ++i) wild[i] = 'n';
    chunks::write_be32(wild.data() + 232, 9999); // the region's version
    auto limited = arp::create(chunk_of(wild), nullptr);
    ASSERT_NE(limited, nullptr);
    auto& l = static_cast<arp&>(*limited);
    EXPECT_FLOAT_EQ(l.get_swing(), 100.0f);
    EXPECT_EQ(l.get_octaves(), 5);
    EXPECT_EQ(l.get_velocity_offset(), -127);
    EXPECT_EQ(l.get_file_name(), std::string(31, 'n'));
    midi::midi_region pattern;
    l.take_pattern(pattern);
    EXPECT_TRUE(pattern.get_events().empty());
    EXPECT_FALSE(l.has_pattern_steps());
    EXPECT_EQ(l.get_preset_url(), "Arp Preset");
}

TEST(arpeggiator_dsp_module, preset_load_takes_settings_and_pattern) {
    auto target = make();
    const bytes b = saved(*full());
    target->load_chunk(chunk_of(b));
    EXPECT_EQ(target->get_display_name(), "ARPEGGIATOR 1");
    EXPECT_EQ(target->get_mode(), 11);
    EXPECT_EQ(target->get_file_name(), "groove.mid");
    EXPECT_TRUE(target->has_pattern_steps());
    midi::midi_region pattern;
    EXPECT_TRUE(target->take_pattern(pattern));
    EXPECT_EQ(pattern.get_events().size(), 2u);
    EXPECT_FALSE(target->take_pattern(pattern)) << "the editor's read clears the changed byte";
}

TEST(arpeggiator_dsp_module, parameters_through_their_positions) {
    const int32_t quarter = tempo_index_at_position(15); // position 16 of the start delay
    struct row {
        int32_t index;
        float set;
        double get;
        bool changes; // sets the changed byte
    } rows[] = {
        {0, 1.0f, 1.0, false},   // key velocity: bit 4 cleared
        {0, 0.9f, 0.0, false},   // anything but exactly 1 sets bit 4
        {1, 1.0f, 1.0, true},    // sync
        {1, 0.99f, 0.0, true},
        {2, 1.0f, 1.0, true},    // bypass MIDI file
        {3, 1.0f, 1.0, true},    // MIDI out
        {4, 0.5f, 0.5, true},    // swing 50 %
        {4, 0.1234f, 0.123, true}, // 12.3 %
        {4, 2.0f, 1.0, true},    // limited to 1 first
        {5, 0.6f, 0.5, true},    // octaves int(2.4 + 0.5) + 1 = 3
        {5, 0.0f, 0.0, true},
        {6, 0.0f, 0.0, false},   // velocity offset -127
        {6, 0.75f, 191.0 / 254.0, false},
        {6, -1.0f, 0.0, false},
        {7, 1.0f, 1.0, false},   // module off
        {7, 0.5f, 0.0, false},
        {8, 0.0f, 0.0, false},   // start delay: none
        {8, 16.0f / 39.0f, 16.0 / 39.0, false},
        {8, 1.0f, 1.0, false},
        {9, 0.0f, 0.0, false},   // mode -1, reported as 0
        {9, 1.0f / 15.0f, 1.0 / 15.0, false},
        {9, 1.0f, 1.0, false},
        {10, 0.0f, 0.0, false},  // speed position 0: "1 / 4 x"
        {10, 0.5f, 0.5, false},
        {10, 1.0f, 1.0, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "parameter " << r.index << " set " << r.set);
        auto m = make();
        midi::midi_region ignored;
        m->take_pattern(ignored);
        m->set_parameter(r.index, r.set);
        const tagged_value v = m->get_parameter(r.index);
        EXPECT_EQ(v.tag, tagged_value::tag_normalized);
        EXPECT_NEAR(v.value, r.get, 1e-6);
        EXPECT_EQ(m->is_changed(), r.changes);
    }
    // What the positions store.
    auto m = make();
    const struct {
        int32_t index;
        float set;
        int32_t (arp::*get)() const noexcept;
        int32_t stored;
    } stored[] = {
        {0, 0.5f, &arp::get_options, arp::option_fixed_velocity},
        {5, 1.0f, &arp::get_octaves, 5},
        {6, 0.75f, &arp::get_velocity_offset, 64},
        {8, 0.0f, &arp::get_start_delay, -1},
        {8, 16.0f / 39.0f, &arp::get_start_delay, quarter},
        {9, 0.0f, &arp::get_mode, -1},
        {9, 0.5f, &arp::get_mode, 8},
        {10, 0.0f, &arp::get_speed, 3},
        {10, 0.25f, &arp::get_speed, 1},
        {10, 0.5f, &arp::get_speed, 0},
        {10, 0.75f, &arp::get_speed, 2},
        {10, 1.0f, &arp::get_speed, 4},
    };
    for (const auto& s : stored) {
        m->set_parameter(s.index, s.set);
        EXPECT_EQ(((*m).*(s.get))(), s.stored) << "parameter " << s.index << " set " << s.set;
    }
    EXPECT_FLOAT_EQ(m->get_swing(), 0.0f);
    m->set_parameter(4, 0.1234f);
    EXPECT_NEAR(m->get_swing(), 12.3f, 1e-4);
    EXPECT_TRUE(m->is_off() == false);
    EXPECT_EQ(m->get_parameter(11).tag, tagged_value::tag_none);
    EXPECT_EQ(m->get_parameter(-1).tag, tagged_value::tag_none);
}

TEST(arpeggiator_dsp_module, speed_factors_by_index) {
    const double expected[] = {1, 2, 0.5, 4, 0.25, 8, 0.125, 16, 0.0625, 32, 0.03125};
    for (int32_t i = 0; i < 11; ++i) EXPECT_EQ(arp::speed_factor(i), expected[i]) << i;
    EXPECT_EQ(arp::speed_factor(11), 1.0);
    EXPECT_EQ(arp::speed_factor(-1), 1.0);
}

TEST(arpeggiator_dsp_module, pattern_steps_from_the_imported_notes) {
    struct row {
        const char* name;
        midi::midi_region region;
        std::vector<std::pair<double, int32_t>> steps;
    } rows[] = {
        {"three quarters of a bar", notes({{0, 480, 60}, {960, 480, 64}, {1920, 480, 67}}),
         {{0, 0}, {1, 4}, {1, 7}, {2, 0}}},
        {"a late first note and a chord", notes({{480, 240, 62}, {960, 240, 55}, {960, 240, 67}}),
         {{0.5, 2}, {0.5, 7}, {3.5, 2}}},
        {"one note closes with a whole bar", notes({{0, 100, 72}}), {{0, 12}, {4, 12}}},
        {"another resolution", notes({{0, 10, 60}, {48, 10, 61}}, 96), {{0, 0}, {0.5, 1}, {3.5, 0}}},
        {"no notes", midi::midi_region(960), {}},
    };
    rows[1].region.add_event(midi::region_event::kind_control, 100, 0, 0, 1, 1); // not a note
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const arpeggiator_pattern_steps steps = arp::make_pattern_steps(r.region);
        ASSERT_EQ(steps.size(), r.steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_DOUBLE_EQ(steps[i].beats, r.steps[i].first) << i;
            EXPECT_EQ(steps[i].offset, r.steps[i].second) << i;
        }
    }
}

std::vector<std::string> g_log;
void capture(const std::string& message, int, int) { g_log.push_back(message); }

TEST(arpeggiator_dsp_module, empty_pattern_in_the_midi_file_mode_is_logged_where_it_is_set) {
    g_log.clear();
    err::set_log_hook(&capture);
    auto m = make();
    m->set_pattern(midi::midi_region(960), "empty.mid");
    EXPECT_TRUE(g_log.empty()) << "the MIDI-file mode is off: nothing to say";
    m->set_option(arp::option_midi_file, true);
    m->set_pattern(notes({{0, 10, 60}}), "one.mid");
    EXPECT_TRUE(g_log.empty());
    EXPECT_TRUE(m->has_pattern_steps());
    m->set_pattern(midi::midi_region(960), "empty.mid");
    err::set_log_hook(nullptr);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_NE(g_log[0].find("cannot play midi arpeggiator with no midi notes in the imported midi file!"),
              std::string::npos);
    EXPECT_FALSE(m->has_pattern_steps());
    EXPECT_EQ(m->get_file_name(), "empty.mid");
}

} // namespace
