#include "fx/core/parameter_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dsp::values;

namespace {

const float not_a_number = std::numeric_limits<float>::quiet_NaN();

// One control value and what it must store: the natural value, the derived quantity the
// signal path reads (the value itself where there is none) and the control value read back.
struct conversion {
    float x;
    float value;
    double derived;
    float normalized;
};

template <class V, class Derived>
void expect_conversions(V& v, std::initializer_list<conversion> rows, Derived derived) {
    for (const conversion& row : rows) {
        v.set_normalized(row.x);
        EXPECT_FLOAT_EQ(float(v.get()), row.value) << "x = " << row.x;
        EXPECT_FLOAT_EQ(float(derived(v)), float(row.derived)) << "x = " << row.x;
        EXPECT_FLOAT_EQ(v.get_normalized(), row.normalized) << "x = " << row.x;
    }
}

} // namespace

TEST(parameter_values, clamp_control_counts_nan_and_negative_as_zero) {
    EXPECT_EQ(clamp_control(not_a_number), 0.0f);
    EXPECT_EQ(clamp_control(-0.3f), 0.0f);
    EXPECT_EQ(clamp_control(-std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(clamp_control(1.7f), 1.0f);
    EXPECT_EQ(clamp_control(std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ(clamp_control(0.25f), 0.25f);
}

TEST(parameter_values, straight_float_control_values) {
    auto itself = [](const auto& v) { return v.get(); };
    straight_float<100, 20000, 1> hertz(1000);
    expect_conversions(hertz,
                       {
                           {0.0f, 100, 100, 0.0f},
                           {0.5f, 10050, 10050, 0.5f},
                           {1.0f, 20000, 20000, 1.0f},
                           {1.7f, 20000, 20000, 1.0f},
                           {-0.3f, 100, 100, 0.0f},
                           {not_a_number, 100, 100, 0.0f},
                       },
                       itself);
    // Halves round up: 12.5 steps become 13.
    straight_float<0, 100, 1> percent(0);
    expect_conversions(percent,
                       {
                           {0.125f, 13, 13, 0.13f},
                           {0.375f, 38, 38, 0.38f},
                           {0.12f, 12, 12, 0.12f},
                       },
                       itself);
    straight_float<-100, 100, 1> centred(0);
    expect_conversions(centred, {{0.0625f, -87, -87, 0.065f}, {0.5f, 0, 0, 0.5f}}, itself);
    straight_float<-24, 24, 10> tenths(0);
    expect_conversions(tenths, {{0.5f, 0, 0, 0.5f}, {0.25f, -12, -12, 0.25f}, {0.75f, 12, 12, 0.75f}}, itself);
}

TEST(parameter_values, straight_float_set_clamps_without_rounding) {
    straight_float<-24, 24, 10> v(100);
    EXPECT_EQ(v.get(), 24.0f); // construction clamps too
    v.set(6.05f);
    EXPECT_EQ(v.get(), 6.05f);
    EXPECT_FLOAT_EQ(v.get_normalized(), (6.05f + 24.0f) / 48.0f);
    v.set(99);
    EXPECT_EQ(v.get(), 24.0f);
    v.set(-99);
    EXPECT_EQ(v.get(), -24.0f);
    v.set(not_a_number);
    EXPECT_EQ(v.get(), -24.0f);
}

TEST(parameter_values, volume_control_values_and_the_floor) {
    auto gain = [](const auto& v) { return v.get_gain(); };
    volume<-120, 12, 10> master(0);
    expect_conversions(master,
                       {
                           {0.0f, -120, 0.0, 0.0f},
                           {1.0f, 12, 4.0, 1.0f},
                           {120.0f / 132.0f, 0, 1.0, 120.0f / 132.0f},
                           {0.5f, -54, 0.001953125, 0.5f},
                           {-0.3f, -120, 0.0, 0.0f},
                           {not_a_number, -120, 0.0, 0.0f},
                           {1.7f, 12, 4.0, 1.0f},
                       },
                       gain);
    master.set_normalized(0.0f);
    EXPECT_EQ(master.get_gain(), 0.0f); // exactly silent at the floor
    master.set_normalized(1.0f);
    EXPECT_EQ(master.get_gain(), 4.0f);

    // The floor holds for every instance, whatever its own minimum.
    volume<-132, 132, 10> wide(0);
    expect_conversions(wide, {{0.0f, -132, 0.0, 0.0f}, {0.5f, 0, 1.0, 0.5f}}, gain);
    wide.set(-120);
    EXPECT_EQ(wide.get_gain(), 0.0f);
    wide.set(-119.9f);
    EXPECT_FLOAT_EQ(wide.get_gain(), float(std::pow(2.0, -119.9 / 6.0)));

    // A minimum above the floor never reaches silence.
    volume<-60, 0, 10> trim(0);
    expect_conversions(trim, {{0.0f, -60, 0.0009765625, 0.0f}}, gain);
}

TEST(parameter_values, volume_six_db_per_doubling_and_set) {
    volume<-24, 24, 10> v(0);
    EXPECT_EQ(v.get_gain(), 1.0f);
    v.set(6);
    EXPECT_EQ(v.get_gain(), 2.0f);
    v.set(-30);
    EXPECT_EQ(v.get(), -24.0f);
    EXPECT_EQ(v.get_gain(), 0.0625f);
    v.set(not_a_number);
    EXPECT_EQ(v.get(), -24.0f);
    volume<-24, 24, 10> constructed(-6);
    EXPECT_EQ(constructed.get_gain(), 0.5f);
}

TEST(parameter_values, pitch_control_values) {
    auto ratio = [](const auto& v) { return v.get_ratio(); };
    pitch<-60, 60, 100> p(0);
    expect_conversions(p,
                       {
                           {0.6f, 12, 2.0, 0.6f},
                           {0.5f, 0, 1.0, 0.5f},
                           {0.0f, -60, 0.03125, 0.0f},
                           {1.7f, 60, 32.0, 1.0f},
                           {not_a_number, -60, 0.03125, 0.0f},
                       },
                       ratio);
    pitch<-24, 24, 100> fifth(7);
    EXPECT_FLOAT_EQ(fifth.get_ratio(), float(std::pow(2.0, 7.0 / 12.0)));
    fifth.set(-99);
    EXPECT_EQ(fifth.get(), -24.0f);
    EXPECT_FLOAT_EQ(fifth.get_ratio(), 0.25f);
}

TEST(parameter_values, time_control_values_and_frames) {
    auto frames = [](const auto& v) { return double(v.get_frames()); };
    time_frames<10> t(100, 48000, 10, 500);
    EXPECT_EQ(t.get_frames(), 4800u);
    expect_conversions(t,
                       {
                           {0.0f, 10, 480, 0.0f},
                           {1.0f, 500, 24000, 1.0f},
                           {0.5f, 255, 12240, 0.5f},
                           {-0.3f, 10, 480, 0.0f},
                           {not_a_number, 10, 480, 0.0f},
                       },
                       frames);
    t.set(1000);
    EXPECT_EQ(t.get(), 500.0f);
    EXPECT_EQ(t.get_frames(), 24000u);
    t.set(-5);
    EXPECT_EQ(t.get(), 10.0f);
    EXPECT_EQ(t.get_frames(), 480u);

    // A rate change keeps the time and recomputes the frames.
    t.set_sample_rate(44100);
    EXPECT_EQ(t.get(), 10.0f);
    EXPECT_EQ(t.get_frames(), 441u);
}

TEST(parameter_values, time_frames_round_half_frames_up) {
    struct row {
        float ms, rate;
        uint64_t frames;
    };
    for (const row& r : {row{0.25f, 2000, 1}, row{0.75f, 2000, 2}, row{0.5f, 44100, 22}, row{1, 44100, 44},
                         row{0, 44100, 0}}) {
        time_frames<1000> t(r.ms, r.rate, 0, 10);
        EXPECT_EQ(t.get_frames(), r.frames) << r.ms << " ms at " << r.rate;
    }
    EXPECT_EQ(time_frames_base::frames_of(10, -44100), 0u); // never a wrapped negative count
}

TEST(parameter_values, integer_control_values) {
    auto itself = [](const auto& v) { return double(v.get()); };
    integer<1, 1025> count(1);
    expect_conversions(count,
                       {
                           {1.0f, 1025, 1025, 1.0f},
                           {0.0f, 1, 1, 0.0f},
                           {0.5f, 513, 513, 0.5f},
                           {1.7f, 1025, 1025, 1.0f},
                           {-0.3f, 1, 1, 0.0f},
                           {not_a_number, 1, 1, 0.0f},
                       },
                       itself);
    count.set(513);
    EXPECT_EQ(count.get_normalized(), 0.5f);

    integer<0, 1> toggle(0);
    expect_conversions(toggle, {{0.5f, 1, 1, 1.0f}, {0.49f, 0, 0, 0.0f}}, itself);
    toggle.set(5);
    EXPECT_EQ(toggle.get(), 1);

    integer<-127, 127> signed_value(0);
    expect_conversions(signed_value, {{0.5f, 0, 0, 0.5f}, {0.0f, -127, -127, 0.0f}}, itself);
}

namespace {

// Stores a value past the range directly, as a careless owner could.
struct raw_volume : volume<-24, 24, 10> {
    raw_volume() : volume(0) {}
    void poke(float db) { db_ = db; }
};
struct raw_straight : straight_float<0, 100, 1> {
    raw_straight() : straight_float(0) {}
    void poke(float v) { value_ = v; }
};
struct raw_integer : integer<1, 16> {
    raw_integer() : integer(1) {}
    void poke(int32_t v) { value_ = v; }
};
struct raw_time : time_frames<10> {
    raw_time() : time_frames(10, 44100, 10, 500) {}
    void poke(float ms) { ms_ = ms; }
};

} // namespace

TEST(parameter_values, get_normalized_stays_in_range_for_values_written_past_it) {
    raw_volume v;
    raw_straight s;
    raw_integer i;
    raw_time t;
    for (float outside : {-1000.0f, 1000.0f, not_a_number}) {
        v.poke(outside);
        s.poke(outside);
        t.poke(outside);
        for (float n : {v.get_normalized(), s.get_normalized(), t.get_normalized()}) {
            EXPECT_GE(n, 0.0f) << outside;
            EXPECT_LE(n, 1.0f) << outside;
        }
    }
    i.poke(-50);
    EXPECT_EQ(i.get_normalized(), 0.0f);
    i.poke(500);
    EXPECT_EQ(i.get_normalized(), 1.0f);
}

TEST(parameter_values, virtual_access_through_the_root) {
    volume<-24, 24, 10> v(0);
    pitch<-24, 24, 100> p(0);
    integer<0, 2> i(0);
    dsp_parameter* params[] = {&v, &p, &i};
    for (dsp_parameter* param : params) param->set_normalized(1.0f);
    EXPECT_EQ(v.get(), 24.0f);
    EXPECT_EQ(p.get(), 24.0f);
    EXPECT_EQ(i.get(), 2);
    dsp_parameter_ex& ex = v;
    ex.set(-6);
    EXPECT_EQ(v.get_gain(), 0.5f);
}

TEST(parameter_values, container_entries_and_lookup) {
    volume<-24, 24, 10> level(0);
    integer<0, 2> mode(0);
    dsp_parameter_container table{{"level", &level}, {"mode", &mode}};
    ASSERT_EQ(table.size(), 2u);
    EXPECT_STREQ(table[1].name, "mode");
    EXPECT_EQ(table.find(0)->parameter, &level);
    EXPECT_EQ(table.find(-1), nullptr);
    EXPECT_EQ(table.find(2), nullptr);
}
