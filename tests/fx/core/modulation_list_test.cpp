#include "fx/core/modulation_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "fx/core/render_buffers.h"
#include "fx/core/test_modifiers.h"

using namespace dsp::modifier;
using dsp::sampler::render_buffers;

namespace {

constexpr float untouched = -12345.0f;

struct list_fixture : ::testing::Test {
    line_modifier::record a, b; // before the list: its modulators report into them
    render_buffers ctx{256};
    value_modifier_list list;
    std::vector<float> buffer = std::vector<float>(256, untouched);

    line_modifier& add(int status, float a, float b = 0.0f, line_modifier::record* log = nullptr,
                       bool log_valued = false) {
        auto m = std::make_unique<line_modifier>(status, a, b, log, log_valued);
        line_modifier& ref = *m;
        list.add(std::move(m));
        return ref;
    }
};

using list_ops = list_fixture;
using modulate = list_fixture;

} // namespace

TEST_F(list_ops, empty_list_keeps_the_base_and_writes_nothing) {
    EXPECT_EQ(list.combined_status(64), status_none);
    float base = 0.7f;
    EXPECT_FALSE(modulate_adding(list, buffer.data(), base, 64, ctx));
    EXPECT_FALSE(modulate_multiply_exp(list, buffer.data(), base, 64, ctx));
    EXPECT_EQ(base, 0.7f);
    EXPECT_EQ(buffer[0], untouched);
    EXPECT_TRUE(list.all_sounding());
    EXPECT_EQ(list.product_of_values(3.0f), 3.0f);
}

TEST_F(list_ops, combined_status_is_the_highest_member_status) {
    add(status_none, 0);
    EXPECT_EQ(list.combined_status(8), status_none);
    add(status_constant, 0);
    EXPECT_EQ(list.combined_status(8), status_constant);
    add(status_dynamic, 0);
    add(status_none, 0);
    EXPECT_EQ(list.combined_status(8), status_dynamic);
}

TEST_F(list_ops, broadcasts_reach_every_member_in_order) {
    line_modifier& first = add(status_dynamic, 0, 1, &a);
    line_modifier& second = add(status_none, 0, 1, &b);
    list.advance_all(40, ctx);
    EXPECT_EQ(first.position(), 40u);
    EXPECT_EQ(second.position(), 40u);
    list.release_all(17);
    EXPECT_EQ(a.last_note_off, 17);
    EXPECT_EQ(b.last_note_off, 17);
    list.release_all_ex(5, 6, 7);
    for (const auto* r : {&a, &b}) {
        EXPECT_EQ(r->next_note_ons, 1);
        EXPECT_EQ(r->last_words[0], 5);
        EXPECT_EQ(r->last_words[1], 6);
        EXPECT_EQ(r->last_words[2], 7);
    }
}

TEST_F(list_ops, sounding_test_fails_only_for_a_stopped_modulator_at_silence) {
    struct row {
        bool stopped;
        float value;
        bool sounding;
    };
    for (const row& r : {row{true, 0.0f, false}, row{true, 0.5f, true}, row{false, 0.0f, true},
                         row{true, value_modifier_list::silence_threshold, true},
                         row{true, value_modifier_list::silence_threshold * 0.99f, false}}) {
        value_modifier_list l;
        auto loud = std::make_unique<line_modifier>(status_constant, 1.0f);
        auto m = std::make_unique<line_modifier>(status_constant, r.value);
        if (r.stopped) m->finish();
        l.add(std::move(loud));
        l.add(std::move(m));
        EXPECT_EQ(l.all_sounding(), r.sounding) << r.stopped << " " << r.value;
    }
}

TEST_F(list_ops, product_of_values_and_destruction) {
    add(status_constant, 0.5f, 0, &a);
    add(status_dynamic, 3.0f, 0, &b);
    EXPECT_EQ(list.product_of_values(2.0f), 3.0f);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(a.destroyed, 1);
    EXPECT_EQ(b.destroyed, 1);
}

TEST_F(modulate, constants_fold_and_leave_the_buffer_alone) {
    struct row {
        const char* rule;
        std::function<bool(value_modifier_list&, float*, float&, uint32_t, render_buffers&)> routine;
        float constant, base, expected;
    };
    const float ln2 = std::log(2.0f);
    const row rows[] = {
        {"adding", modulate_adding, 0.25f, 0.0f, 0.25f},
        {"multiply", modulate_multiply, 0.5f, 2.0f, 1.0f},
        {"multiply_exp", modulate_multiply_exp, ln2, 3.0f, 6.0f},
        {"multiply_factor", modulate_multiply_factor, 0.5f, 3.0f, 1.5f},
    };
    for (const row& r : rows) {
        line_modifier::record log; // outlives the list, whose modifiers count into it
        value_modifier_list l;
        l.add(std::make_unique<line_modifier>(status_constant, r.constant, 0.0f, &log));
        float base = r.base;
        std::fill(buffer.begin(), buffer.end(), untouched);
        EXPECT_FALSE(r.routine(l, buffer.data(), base, 33, ctx)) << r.rule;
        EXPECT_FLOAT_EQ(base, r.expected) << r.rule;
        EXPECT_EQ(buffer[0], untouched) << r.rule;
        EXPECT_EQ(log.status_calls, 1) << r.rule; // asked once a block
        EXPECT_EQ(log.skips, 1) << r.rule;        // and advanced without rendering
    }
}

// Every routine against its direct formula, over block sizes that are not multiples of 32 and
// over two blocks in a row, with constant, idle and dynamic members mixed.
TEST_F(modulate, routines_match_the_direct_formulas) {
    enum class rule { adding, multiply, multiply_exp, multiply_factor };
    struct routine_row {
        rule r;
        bool (*routine)(value_modifier_list&, float*, float&, uint32_t, render_buffers&);
    };
    const routine_row routines[] = {
        {rule::adding, modulate_adding},
        {rule::multiply, modulate_multiply},
        {rule::multiply_exp, modulate_multiply_exp},
        {rule::multiply_factor, modulate_multiply_factor},
    };
    for (const routine_row& rr : routines) {
        for (uint32_t n : {1u, 7u, 31u, 33u, 70u, 100u}) {
            line_modifier::record idle_log;
            value_modifier_list l;
            const bool log_valued = rr.r == rule::multiply_factor; // factor = exp(value)
            auto* d1 = new line_modifier(status_dynamic, 0.5f, 0.01f, nullptr, log_valued);
            auto* c1 = new line_modifier(status_constant, 0.8f, 0.0f, nullptr, log_valued);
            auto* idle = new line_modifier(status_none, 9.0f, 0.0f, &idle_log);
            auto* d2 = new line_modifier(status_dynamic, -0.25f, 0.003f);
            auto* c2 = new line_modifier(status_constant, 1.5f);
            for (value_modifier* m : std::initializer_list<value_modifier*>{d1, c1, idle, d2, c2})
                l.add(std::unique_ptr<value_modifier>(m));

            for (int block = 0; block < 2; ++block) {
                std::vector<double> v1(n), v2(n);
                for (uint32_t i = 0; i < n; ++i) {
                    v1[i] = d1->at(i);
                    v2[i] = d2->at(i);
                }
                const double k1 = c1->get_value(), k2 = c2->get_value();
                const double base_in = 1.25;
                double base_out = 0;
                std::vector<double> expected(n);
                switch (rr.r) {
                case rule::adding:
                    base_out = base_in + k1 + k2;
                    for (uint32_t i = 0; i < n; ++i) expected[i] = base_out + v1[i] + v2[i];
                    break;
                case rule::multiply:
                    base_out = base_in * k1 * k2;
                    for (uint32_t i = 0; i < n; ++i) expected[i] = base_out * v1[i] * v2[i];
                    break;
                case rule::multiply_exp:
                    base_out = base_in * std::exp(k1) * std::exp(k2);
                    for (uint32_t i = 0; i < n; ++i) expected[i] = base_out * std::exp(v1[i]) * std::exp(v2[i]);
                    break;
                case rule::multiply_factor:
                    // c1 and d1 are log-valued (factor e^v); c2 and d2 plain.
                    base_out = base_in * std::exp(k1) * k2;
                    for (uint32_t i = 0; i < n; ++i) expected[i] = base_out * std::exp(v1[i]) * v2[i];
                    break;
                }
                float base = float(base_in);
                std::fill(buffer.begin(), buffer.end(), untouched);
                ASSERT_TRUE(rr.routine(l, buffer.data(), base, n, ctx));
                EXPECT_NEAR(base, base_out, 1e-5 * std::fabs(base_out)) << int(rr.r) << " n=" << n;
                for (uint32_t i = 0; i < n; ++i)
                    ASSERT_NEAR(buffer[i], expected[i], 2e-5 * std::fabs(expected[i]) + 1e-6)
                        << int(rr.r) << " n=" << n << " block " << block << " i=" << i;
                EXPECT_EQ(buffer[n], untouched);
                for (line_modifier* m : {d1, c1, idle, d2, c2}) EXPECT_EQ(m->position(), uint64_t(n) * (block + 1));
            }
            EXPECT_EQ(idle_log.processes, 0);
            EXPECT_EQ(idle_log.skips, 2);
        }
    }
}

TEST_F(modulate, two_dynamic_members_in_either_order_give_the_same_sum) {
    value_modifier_list reversed;
    add(status_dynamic, 0.1f, 0.02f);
    add(status_dynamic, -0.3f, 0.005f);
    reversed.add(std::make_unique<line_modifier>(status_dynamic, -0.3f, 0.005f));
    reversed.add(std::make_unique<line_modifier>(status_dynamic, 0.1f, 0.02f));
    std::vector<float> other(70);
    float base_a = 2.0f, base_b = 2.0f;
    ASSERT_TRUE(modulate_adding(list, buffer.data(), base_a, 70, ctx));
    ASSERT_TRUE(modulate_adding(reversed, other.data(), base_b, 70, ctx));
    for (uint32_t i = 0; i < 70; ++i) {
        EXPECT_FLOAT_EQ(buffer[i], other[i]) << i;
        EXPECT_FLOAT_EQ(buffer[i], 2.0f + 0.1f + 0.02f * i - 0.3f + 0.005f * i) << i;
    }
}

TEST(split_balance, pan_becomes_left_and_right_gains) {
    struct row {
        float balance, gain, left, right;
    };
    const row rows[] = {
        {-1.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 1.0f, 1.0f},  {0.5f, 1.0f, 0.5f, 1.0f},  {-0.5f, 1.0f, 1.0f, 0.5f},
        {1.0f, 1.0f, 0.0f, 1.0f},  {-2.0f, 1.0f, 1.0f, 0.0f}, {2.0f, 1.0f, 0.0f, 1.0f},  {0.25f, 2.0f, 1.5f, 2.0f},
        {-0.25f, 2.0f, 2.0f, 1.5f},
    };
    const uint32_t n = sizeof rows / sizeof rows[0];
    float p[n], q[n], p2[n], q2[n], g[n];
    for (uint32_t i = 0; i < n; ++i) {
        p[i] = p2[i] = rows[i].balance;
        q[i] = q2[i] = untouched;
        g[i] = rows[i].gain;
    }
    // Constant gain: the rows with gain 1.
    float* pair[2] = {p, q};
    split_balance(pair, 7, 1.0f);
    float* pair2[2] = {p2, q2};
    split_balance_curve(pair2, n, g);
    for (uint32_t i = 0; i < n; ++i) {
        if (i < 7) {
            EXPECT_EQ(p[i], rows[i].left) << rows[i].balance;
            EXPECT_EQ(q[i], rows[i].right) << rows[i].balance;
        }
        EXPECT_EQ(p2[i], rows[i].left) << rows[i].balance << " x " << rows[i].gain;
        EXPECT_EQ(q2[i], rows[i].right) << rows[i].balance << " x " << rows[i].gain;
    }
}
