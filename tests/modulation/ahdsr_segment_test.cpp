#include "modulation/ahdsr_segment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using dsp::ahdsr_segment;
using dsp::block_op;

namespace {

// The curve written out independently: p = 9|s| + 1.
double expected(uint64_t length, double start, double end, double s, uint64_t i) {
    const double delta = end - start;
    const double p = 9.0 * std::fabs(s) + 1.0;
    if (s > 0) return end - delta * std::pow(double(length - i) / double(length), p);
    if (s < 0) return start + delta * std::pow(double(i) / double(length), p);
    return start + delta * double(i) / double(length);
}

} // namespace

// Exact at the segment's own frames 0, 32, 64 ... whatever frame a call starts from, and the
// last piece lies on the line to the end level.
TEST(ahdsr_segment, exact_every_32_frames_of_the_segment_for_every_shape) {
    const float shapes[] = {-1.0f, -0.3f, 0.0f, 0.3f, 1.0f};
    const uint64_t lengths[] = {100, 1007, 45};
    for (float s : shapes) {
        for (uint64_t length : lengths) {
            for (uint64_t from : {uint64_t(0), uint64_t(5)}) {
                SCOPED_TRACE(testing::Message() << "s " << s << " length " << length << " from " << from);
                const ahdsr_segment seg(length, 0.25f, -0.75f, s);
                std::vector<float> buf(length + 40, 9.0f);
                const uint64_t n = seg.process_replacing_add(buf.data(), from, length + 40, 0.0f);
                ASSERT_EQ(n, length - from);
                for (uint64_t i = (from + 31) / 32 * 32; i < length; i += 32)
                    EXPECT_NEAR(buf[i - from], expected(length, 0.25, -0.75, s, i), 1e-6) << "frame " << i;
                EXPECT_EQ(buf[n], 9.0f) << "nothing past the segment's end";
                const uint64_t last_chunk_start = (length - 1) / 32 * 32;
                const double a = expected(length, 0.25, -0.75, s, last_chunk_start);
                const double step = (-0.75 - a) / double(length - last_chunk_start);
                EXPECT_NEAR(buf[n - 1], a + double(length - 1 - last_chunk_start) * step, 1e-5);
            }
        }
    }
}

// However the calls cut a segment, every frame is the one the segment gives rendered whole, to
// the bit, in every form: a block boundary changes nothing.
TEST(ahdsr_segment, calls_cut_anywhere_render_the_segment_whole) {
    const block_op forms[] = {block_op::add,      block_op::replacing_add, block_op::multiply,
                              block_op::replacing_multiply, block_op::multiply_exp, block_op::replacing_multiply_exp};
    const std::vector<uint64_t> cuts[] = {{1}, {17}, {5, 27, 64, 3}, {31, 1, 32, 33}, {200}};
    for (const float s : {0.0f, 0.6f, -0.4f}) {
        const ahdsr_segment seg(200, 0.1f, 0.9f, s);
        for (const block_op op : forms) {
            std::vector<float> whole(200, 1.5f);
            ASSERT_EQ(seg.process(op, whole.data(), 0, 200, 0.5f), 200u);
            for (const std::vector<uint64_t>& pieces : cuts) {
                std::vector<float> cut(200, 1.5f);
                for (uint64_t at = 0, turn = 0; at < 200; ++turn)
                    at += seg.process(op, cut.data() + at, at, pieces[turn % pieces.size()], 0.5f);
                for (uint64_t k = 0; k < 200; ++k)
                    ASSERT_EQ(cut[k], whole[k]) << "curve " << s << ", form " << int(op) << ", pieces of "
                                                << pieces.front() << ", frame " << k;
            }
        }
    }
}

TEST(ahdsr_segment, every_form_combines_like_its_name) {
    // One table: the same segment in all six forms over a buffer of 2s with x = 3.
    const ahdsr_segment seg(70, 0.5f, 1.5f, 0.3f);
    struct form {
        block_op op;
        double (*combine)(double buf, double v, double x);
    } forms[] = {
        {block_op::add, [](double b, double v, double) { return b + v; }},
        {block_op::replacing_add, [](double, double v, double x) { return v + x; }},
        {block_op::multiply, [](double b, double v, double) { return b * v; }},
        {block_op::replacing_multiply, [](double, double v, double x) { return v * x; }},
        {block_op::multiply_exp, [](double b, double v, double) { return b * std::exp(v); }},
        {block_op::replacing_multiply_exp, [](double, double v, double x) { return x * std::exp(v); }},
    };
    for (const form& f : forms) {
        std::vector<float> buf(70, 2.0f);
        EXPECT_EQ(seg.process(f.op, buf.data(), 0, 70, 3.0f), 70u);
        for (uint64_t k : {0u, 32u, 64u})
            EXPECT_NEAR(buf[k], f.combine(2.0, expected(70, 0.5, 1.5, 0.3, k), 3.0), 2e-5) << int(f.op) << " " << k;
    }
}

TEST(ahdsr_segment, exp_forms_interpolate_geometrically) {
    const ahdsr_segment seg(64, 0.0f, 2.0f, 0.0f);
    std::vector<float> buf(64, 1.0f);
    seg.process_multiply_exp(buf.data(), 0, 64);
    const double r = std::exp(2.0 / 64.0);
    for (int k = 1; k < 64; ++k) EXPECT_NEAR(buf[k] / buf[k - 1], r, 1e-5) << k;
    EXPECT_FLOAT_EQ(buf[32], float(std::exp(1.0)));
}

// An exp line is a chain of products from its first frame, each frame the one before times the
// ratio: its frames come out as that chain gives them, to the bit, in whatever parts it is asked
// for, where the chain steps evenly by its last places (the usual bend), crosses a power of two,
// falls, stands still, or starts from a negative or tiny level.
TEST(ahdsr_segment, an_exp_line_gives_its_chain_of_products_to_the_bit_in_any_part) {
    struct row {
        const char* name;
        float x, a, b;
        uint32_t length;
    };
    const row rows[] = {
        {"a bend's rise", 1.0f, 0.0102f, 0.0109f, 32},
        {"a bend's fall, a key's ratio", 1.1892071f, -0.0131f, -0.0177f, 32},
        {"crossing 1", 1.0f, -0.004f, 0.004f, 32},
        {"crossing 2 from below", 1.9999f, 0.0f, 0.01f, 32},
        {"falling through 1", 1.0f, 0.003f, -0.003f, 32},
        {"standing still", 1.3f, 0.02f, 0.02f, 32},
        {"a ratio one place from 1", 1.0f, 0.0f, 32.0f * 5.9604645e-8f, 32},
        {"steep", 0.75f, -1.0f, 2.0f, 32},
        {"long", 1.0f, 0.0f, 0.0005f, 500},
        {"a negative level", -1.5f, 0.0f, 0.01f, 32},
        {"a level below the normal floats", 1e-39f, 0.0f, 0.01f, 32},
        {"zero", 0.0f, 0.0f, 0.01f, 32},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const float ratio = std::exp((r.b - r.a) / float(r.length));
        for (const block_op op : {block_op::replacing_multiply_exp, block_op::multiply_exp}) {
            const bool replacing = op == block_op::replacing_multiply_exp;
            std::vector<float> chain(r.length);
            float e = replacing ? r.x * std::exp(r.a) : std::exp(r.a);
            for (float& c : chain) {
                c = replacing ? e : 2.0f * e;
                e *= ratio;
            }
            // Whole, and cut at a frame that splits an eight-frame group and at one that does not.
            for (const uint32_t cut : {0u, 5u, 16u, r.length - 1}) {
                std::vector<float> buf(r.length, 2.0f);
                if (cut > 0) dsp::apply_line_part(op, buf.data(), cut, r.a, r.b, r.x, r.length, 0);
                dsp::apply_line_part(op, buf.data() + cut, r.length - cut, r.a, r.b, r.x, r.length, cut);
                for (uint32_t i = 0; i < r.length; ++i)
                    ASSERT_EQ(buf[i], chain[i]) << "frame " << i << ", cut at " << cut << (replacing ? "" : ", multiplying");
            }
        }
    }
}

// A curve of exponents: the first eight frames of a call go the eight-wide way (where the
// processor has it), the ninth the one-frame way; both give one answer for every exponent,
// NaN and the infinities among them, and the range's ends hold it.
TEST(ahdsr_segment, an_exp_curve_gives_one_answer_for_every_exponent_in_groups_of_eight_and_alone) {
    const float least = std::exp(-87.3365447505531f), most = std::exp(88.3762626647949f);
    struct row {
        const char* name;
        float exponent;
        float near, tolerance; // the value e^exponent within a relative tolerance
    };
    const row rows[] = {
        {"0", 0.0f, 1.0f, 1e-6f},
        {"1", 1.0f, 2.7182818f, 1e-6f},
        {"-1", -1.0f, 0.36787944f, 1e-6f},
        {"tiny", 1e-30f, 1.0f, 1e-6f},
        {"below the least normal", 1e-40f, 1.0f, 1e-6f},
        {"-0", -0.0f, 1.0f, 1e-6f},
        {"the range's top", 88.3762626647949f, most, 1e-5f},
        {"huge", 1e30f, most, 1e-5f},
        {"+inf", INFINITY, most, 1e-5f},
        {"the range's bottom", -87.3365447505531f, least, 1e-5f},
        {"huge and negative", -1e30f, least, 1e-5f},
        {"-inf", -INFINITY, least, 1e-5f},
        {"NaN", NAN, least, 1e-5f},
        {"-NaN", -NAN, least, 1e-5f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<float> v(9, r.exponent);
        std::vector<float> buf(9, 0.0f);
        dsp::apply_curve(block_op::replacing_multiply_exp, buf.data(), v.data(), 9, 1.0f);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(buf[i], buf[8]) << "frame " << i << " of the group";
        EXPECT_TRUE(std::isfinite(buf[8]));
        EXPECT_NEAR(buf[8] / r.near, 1.0f, r.tolerance) << buf[8];
        // The multiplying form agrees.
        std::vector<float> scaled(9, 0.5f);
        dsp::apply_curve(block_op::multiply_exp, scaled.data(), v.data(), 9, 0.0f);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(scaled[i], 0.5f * buf[8]) << "frame " << i;
    }
}

TEST(ahdsr_segment, a_call_off_the_grid_meets_it_at_the_segments_32nd_frame) {
    const ahdsr_segment seg(500, 0.0f, 1.0f, -0.3f);
    std::vector<float> buf(33, 0.0f);
    EXPECT_EQ(seg.process_add(buf.data(), 10, 33), 33u);
    EXPECT_FLOAT_EQ(buf[22], seg.get_value(32));
    // Frame 10 lies on the line from frame 0 to frame 32.
    EXPECT_FLOAT_EQ(buf[0], seg.get_value(0) + (seg.get_value(32) - seg.get_value(0)) * 10.0f / 32.0f);
}

TEST(ahdsr_segment, set_fills_the_derived_fields) {
    EXPECT_DOUBLE_EQ(ahdsr_segment(10, 0, 1, 0.5f).get_power(), 5.5);
    EXPECT_DOUBLE_EQ(ahdsr_segment(10, 0, 1, -1.0f).get_power(), 10.0);
    EXPECT_DOUBLE_EQ(ahdsr_segment(10, 0, 1, 0.0f).get_power(), 1.0);
    // Length 0: finished at once; the value at 0 is the end for s > 0 and the start otherwise.
    EXPECT_EQ(ahdsr_segment(0, 0.2f, 0.8f, 0.5f).get_value(0), 0.8f);
    EXPECT_EQ(ahdsr_segment(0, 0.2f, 0.8f, -0.5f).get_value(0), 0.2f);
    EXPECT_EQ(ahdsr_segment(0, 0.2f, 0.8f, 0.0f).get_value(0), 0.2f);
    // Both ends are met exactly whatever the shape.
    for (float s : {-1.0f, -0.3f, 0.0f, 0.3f, 1.0f}) {
        const ahdsr_segment seg(1000, -0.5f, 0.75f, s);
        EXPECT_EQ(seg.get_value(0), -0.5f) << s;
        EXPECT_EQ(seg.get_value(1000), 0.75f) << s;
    }
}

TEST(ahdsr_segment, a_held_level_renders_a_constant) {
    const ahdsr_segment seg(ahdsr_segment::hold_length, 0.4f, 0.4f, 0.0f);
    std::vector<float> buf(100, 0.0f);
    EXPECT_EQ(seg.process_replacing_add(buf.data(), 12345, 100, 0.0f), 100u);
    for (float v : buf) EXPECT_FLOAT_EQ(v, 0.4f);
}

TEST(ahdsr_segment_death, rendering_past_the_end_is_a_programming_error) {
    const ahdsr_segment seg(10, 0, 1, 0);
    float buf[4] = {};
    EXPECT_DEATH(seg.process_add(buf, 10, 4), "_start_index < data_size");
}

TEST(ahdsr_curve_table, samples_follow_the_three_shapes) {
    struct row {
        float k;
        float a, b;
        uint32_t n;
    };
    for (const row r : {row{0.0f, 0.0f, 1.0f, 8}, row{-0.5f, 0.2f, 0.9f, 16}, row{0.5f, 1.0f, 0.0f, 10},
                        row{1.0f, 0.0f, 1.0f, 4}, row{-1.0f, 1.0f, 0.25f, 5}}) {
        SCOPED_TRACE(r.k);
        const dsp::ahdsr_curve_table t(r.k, r.a, r.b, r.n);
        ASSERT_EQ(t.size(), r.n);
        EXPECT_FLOAT_EQ(t[0], r.a);
        for (uint32_t i = 0; i < r.n; ++i) {
            const double u = double(i) / r.n;
            EXPECT_NEAR(t[i], dsp::ahdsr_curve_table::level_at(r.k, r.a, r.b, u), 1e-5);
        }
    }
    // a positive amount rises fast then flattens; a negative one the other way round
    EXPECT_GT(dsp::ahdsr_curve_table(0.5f, 0, 1, 2)[1], 0.9f);
    EXPECT_LT(dsp::ahdsr_curve_table(-0.5f, 0, 1, 2)[1], 0.1f);
    EXPECT_FLOAT_EQ(dsp::ahdsr_curve_table::level_at(0.0f, 0, 1, 0.5), 0.5f);
    EXPECT_EQ(dsp::ahdsr_curve_table(0.3f, 0, 1, 0).size(), 0u);
}

TEST(ahdsr_curve_table_death, reading_past_the_end_stops) {
    const dsp::ahdsr_curve_table t(0.0f, 0, 1, 3);
    EXPECT_DEATH((void)t[3], "_iIndex < size");
}
