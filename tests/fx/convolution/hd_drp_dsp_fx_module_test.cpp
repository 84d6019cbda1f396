#include "fx/convolution/hd_drp_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/chunks/byte_order.h"
#include "fx/convolution/impulse_test_support.h"
#include "fx/core/chunk_bytes.h"
#include "fx/core/fx_factory.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::sampler;
using impulse_test::channels_t;
using set_description = hd_drp_dsp_fx_module::set_description;

namespace {

std::string item_xml(const std::string& file, const std::string& volume, const std::string& active_from) {
    return "<item><file>" + file + "</file><volume>" + volume + "</volume><active_from>" + active_from +
           "</active_from></item>";
}

std::string set_xml(const std::string& items, const std::string& release = "<release>300</release>") {
    return "<?xml version=\"1.0\"?><root><dynamic_ir_config><name>test</name>" + release + "<data>" + items +
           "</data></dynamic_ir_config></root>";
}

class hd_drp_test : public ::testing::Test {
protected:
    std::unique_ptr<hd_drp_dsp_fx_module> make(const std::string& set_name, uint32_t channels = 1,
                                               float set_gain = 0.0f) {
        hd_drp_dsp_fx_module::settings s;
        s.set_name = set_name;
        s.set_gain = set_gain;
        auto m = std::make_unique<hd_drp_dsp_fx_module>("", 1, 0, s, &content.pools, content.tree.access.get());
        m->set_channel_info(audio_channel_info::from_channel_count(int32_t(channels)));
        return m;
    }
    void set_file(const std::string& name, const std::string& xml) {
        content.tree.file("home/HD-drp/" + name + ".xml", xml);
    }

    impulse_test::content content;
};

} // namespace

// ---- the set file ----

TEST(hd_drp_set_file, reads_the_elements_it_knows_and_skips_the_rest) {
    struct expected_item {
        std::string file;
        float volume, active_from;
    };
    struct row {
        const char* what;
        std::string text;
        bool has_release;
        float release;
        std::vector<expected_item> items;
    };
    const row rows[] = {
        {"plain", set_xml(item_xml("a.wav", "-3", "-12") + item_xml("b.wav", "0", "-6")), true, 300.0f,
         {{"a.wav", -3.0f, -12.0f}, {"b.wav", 0.0f, -6.0f}}},
        {"decimal comma", set_xml(item_xml("a.wav", "-4,5", "-7,25"), "<release>12,5</release>"), true, 12.5f,
         {{"a.wav", -4.5f, -7.25f}}},
        {"empty release gives 0", set_xml(item_xml("a.wav", "0", "0"), "<release></release>"), true, 0.0f,
         {{"a.wav", 0.0f, 0.0f}}},
        {"no release", set_xml(item_xml("a.wav", "0", "0"), ""), false, 0.0f, {{"a.wav", 0.0f, 0.0f}}},
        {"item without file dropped",
         set_xml("<item><volume>3</volume></item><item><file></file></item>" + item_xml("c.wav", "x", "")), true,
         300.0f, {{"c.wav", 0.0f, 0.0f}}},
        {"skipped elements with items inside",
         "<root><other><dynamic_ir_config><data>" + item_xml("no.wav", "0", "0") +
             "</data></dynamic_ir_config></other><dynamic_ir_config><extra><data>" + item_xml("no2.wav", "0", "0") +
             "</data></extra><data><junk/>" + item_xml("yes.wav", "1", "2") + "</data></dynamic_ir_config></root>",
         false, 0.0f, {{"yes.wav", 1.0f, 2.0f}}},
        {"tags before root and a second config adding to the set",
         "<data><item><file>early.wav</file></item></data><root><dynamic_ir_config><data>" +
             item_xml("one.wav", "0", "-1") + "</data></dynamic_ir_config><!-- between --><dynamic_ir_config>"
             "<release>5</release><data>" + item_xml("two.wav", "0", "-2") + "</data></dynamic_ir_config></root>",
         true, 5.0f, {{"one.wav", 0.0f, -1.0f}, {"two.wav", 0.0f, -2.0f}}},
        {"an item cut off by the end of the text",
         "<root><dynamic_ir_config><data><item><file>cut.wav</file><volume>2", false, 0.0f, {{"cut.wav", 2.0f, 0.0f}}},
        {"no root", "<dynamic_ir_config><data>" + item_xml("a.wav", "0", "0") + "</data></dynamic_ir_config>", false,
         0.0f, {}},
        {"empty", "", false, 0.0f, {}},
        {"not finite numbers count as 0", set_xml(item_xml("a.wav", "1e999", "nan")), true, 300.0f,
         {{"a.wav", 0.0f, 0.0f}}},
    };
    for (const row& r : rows) {
        const set_description d = hd_drp_dsp_fx_module::parse_set(r.text);
        EXPECT_EQ(d.has_release, r.has_release) << r.what;
        if (r.has_release) {
            EXPECT_FLOAT_EQ(d.release_ms, r.release) << r.what;
        }
        ASSERT_EQ(d.items.size(), r.items.size()) << r.what;
        for (std::size_t i = 0; i < r.items.size(); ++i) {
            EXPECT_EQ(d.items[i].file, r.items[i].file) << r.what;
            EXPECT_FLOAT_EQ(d.items[i].volume_db, r.items[i].volume) << r.what;
            EXPECT_FLOAT_EQ(d.items[i].active_from_db, r.items[i].active_from) << r.what;
        }
    }
}

// ---- choosing the responses ----

TEST(hd_drp_choice, upper_lower_and_the_blend_weights) {
    struct row {
        const char* what;
        std::vector<float> thresholds;
        float u;
        std::size_t upper, lower;
        float upper_weight, lower_weight;
    };
    const row rows[] = {
        {"one item, silence", {0.5f}, 0.0f, 0, 0, 0.0f, 1.0f},
        {"one item, loud", {0.5f}, 0.9f, 0, 0, 1.0f, 0.0f},
        {"below all: the lowest alone", {0.25f, 0.5f, 1.0f}, 0.1f, 0, 0, 0.0f, 1.0f},
        {"above all: the highest alone", {0.25f, 0.5f}, 0.9f, 1, 0, 1.0f, 0.0f},
        {"halfway between -12 and -6 dB", {0.25f, 0.5f}, 0.375f, 1, 0, 0.5f, 0.5f},
        {"unsorted", {1.0f, 0.25f, 0.5f}, 0.375f, 2, 1, 0.5f, 0.5f},
        {"a quarter of the way", {0.25f, 0.5f}, 0.3125f, 1, 0, 0.25f, 0.75f},
        {"equal thresholds: the first wins", {0.5f, 0.25f, 0.5f, 0.25f}, 0.375f, 0, 1, 0.5f, 0.5f},
        {"exactly at a threshold", {0.25f, 0.5f}, 0.5f, 1, 0, 1.0f, 0.0f},
        {"thresholds of 1000 and more never qualify as upper", {2000.0f, 3000.0f}, 0.4f, 1, 0, 0.0f, 1.0f},
        {"none qualifies: the largest", {0.5f, 2000.0f}, 2500.0f, 1, 0, 1.0f, 0.0f},
    };
    for (const row& r : rows) {
        const auto c = hd_drp_dsp_fx_module::choose_blend(r.thresholds, r.u);
        EXPECT_EQ(c.upper, r.upper) << r.what;
        EXPECT_EQ(c.lower, r.lower) << r.what;
        EXPECT_FLOAT_EQ(c.upper_weight, r.upper_weight) << r.what;
        EXPECT_FLOAT_EQ(c.lower_weight, r.lower_weight) << r.what;
    }
    EXPECT_EQ(hd_drp_dsp_fx_module::find_upper_item({0.5f, 0.5f}, 0.1f), 0u);
    EXPECT_EQ(hd_drp_dsp_fx_module::find_upper_item({0.5f, 0.7f, 0.7f}, 0.9f), 1u);
    EXPECT_EQ(hd_drp_dsp_fx_module::find_lower_item({0.5f, 0.3f, 0.3f}, 0.1f), 1u);
    EXPECT_EQ(hd_drp_dsp_fx_module::find_lower_item({0.5f, 0.3f, 0.3f}, 0.9f), 0u);
}

TEST(hd_drp_level, rises_at_once_clamps_at_one_and_falls_linearly) {
    struct step {
        float x;
        float peak, block_maximum;
    };
    struct row {
        const char* what;
        float fall; // per frame
        std::vector<step> steps;
    };
    const row rows[] = {
        {"instant rise and linear fall", 0.25f, {{0.5f, 0.5f, 0.5f}, {0.0f, 0.25f, 0.5f}, {0.1f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.5f}}},
        {"clamped at 1.0", 0.1f, {{-3.0f, 1.0f, 1.0f}, {2.0f, 1.0f, 1.0f}, {0.95f, 0.9f, 1.0f}, {0.92f, 0.92f, 1.0f}}},
        {"release 0 drops at once", std::numeric_limits<float>::infinity(),
         {{0.8f, 0.8f, 0.8f}, {0.7f, 0.0f, 0.8f}, {0.3f, 0.3f, 0.8f}}},
    };
    for (const row& r : rows) {
        hd_drp_dsp_fx_module::level_tracker t;
        for (std::size_t i = 0; i < r.steps.size(); ++i) {
            hd_drp_dsp_fx_module::track_level(t, r.steps[i].x, r.fall);
            EXPECT_FLOAT_EQ(t.peak, r.steps[i].peak) << r.what << " step " << i;
            EXPECT_FLOAT_EQ(t.block_maximum, r.steps[i].block_maximum) << r.what << " step " << i;
        }
    }
}

// ---- loading and processing ----

// With one item every blend is that item, so the whole output, level changes included, is the
// plain convolution x 0.115 x set gain, 128 frames late, over all partitions.
TEST_F(hd_drp_test, one_item_convolves_with_every_partition) {
    const std::vector<float> h = impulse_test::filtered_impulse(1000, 4);
    content.impulse("one.wav", {h, impulse_test::filtered_impulse(1000, 5)});
    set_file("one", set_xml(item_xml("com.files.audio/one.wav", "0", "-6")));
    auto m = make("one", 2, -6.0f);
    ASSERT_TRUE(m->is_loaded());
    ASSERT_EQ(m->get_item_count(), 1u);
    channels_t x = {convolution_test::noise(4000, 1), std::vector<float>(4000, 0.3f)};
    for (std::size_t i = 2000; i < 4000; ++i) x[0][i] *= 0.1f; // the level changes
    const channels_t y = impulse_test::render(*m, x, 100);
    for (std::size_t c = 0; c < 2; ++c) {
        std::vector<double> reference = convolution_test::direct_convolution(x[c], h, 4000);
        for (double& v : reference) v *= 0.115 * 0.5;
        EXPECT_LT(convolution_test::max_error(y[c], reference, 128), 1e-5 * convolution_test::peak(reference)) << c;
    }
    EXPECT_EQ(m->get_missed_blends(), 0u);
}

TEST_F(hd_drp_test, a_level_halfway_blends_half_of_each) {
    const std::vector<float> a = impulse_test::filtered_impulse(300, 6);
    const std::vector<float> b = impulse_test::filtered_impulse(500, 7);
    content.impulse("a.wav", {a});
    content.impulse("b.wav", {b});
    set_file("two", set_xml(item_xml("com.files.audio/a.wav", "0", "-12") + item_xml("com.files.audio/b.wav", "0", "-6")));
    auto m = make("two");
    // A square wave of 0.375: every block's maximum is 0.375.
    std::vector<float> x(4096);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = (i / 3) % 2 ? 0.375f : -0.375f;
    const channels_t y = impulse_test::render(*m, {x}, 64);
    EXPECT_FLOAT_EQ(m->get_last_level(0), 0.375f);
    std::vector<float> blend(500, 0.0f);
    for (std::size_t i = 0; i < 500; ++i) blend[i] = 0.5f * (i < 300 ? a[i] : 0.0f) + 0.5f * b[i];
    const std::vector<double> reference = convolution_test::direct_convolution(x, blend, x.size());
    // From where every contributing input block was convolved with the blend.
    double error = 0.0, peak = 0.0;
    for (std::size_t t = 128 + 500 + 128; t < x.size(); ++t) {
        error = std::max(error, std::abs(double(y[0][t]) - 0.115 * reference[t - 128]));
        peak = std::max(peak, std::abs(0.115 * reference[t - 128]));
    }
    EXPECT_LT(error, 1e-5 * peak);
}

TEST_F(hd_drp_test, a_48k_impulse_is_resampled_and_scaled_at_load) {
    std::vector<float> h(480, 0.25f);
    content.impulse("r.wav", {h}, 48000);
    set_file("r", set_xml(item_xml("com.files.audio/r.wav", "-6", "0")));
    auto m = make("r");
    ASSERT_EQ(m->get_item_count(), 1u);
    const auto& item = m->get_item(0);
    EXPECT_EQ(item.length, uint64_t(std::floor(480.0 * 44100.0 / 48000.0 + 0.5)));
    EXPECT_FLOAT_EQ(item.threshold, 1.0f);
    EXPECT_NEAR(item.impulse.get(0)[200], 0.25 * (48000.0 / 44100.0) * 0.5, 1e-5);
}

TEST_F(hd_drp_test, sets_that_give_no_items_pass_blocks_unchanged) {
    content.impulse("a.wav", {impulse_test::filtered_impulse(200, 1)});
    set_file("empty", "");
    set_file("norows", set_xml(""));
    set_file("missing", set_xml(item_xml("com.files.audio/not-there.wav", "0", "0")));
    content.tree.file("home/HD-drp/big.xml", std::string((1 << 20) + 1, ' '));
    const channels_t x = {convolution_test::noise(512, 3)};
    for (const char* name : {"empty", "norows", "missing", "big", "nowhere"}) {
        auto m = make(name);
        EXPECT_EQ(m->get_item_count(), 0u) << name;
        EXPECT_EQ(impulse_test::render(*m, x), x) << name;
    }
}

// Names come from chunks: none may lead out of its root.
TEST_F(hd_drp_test, traversing_set_names_are_refused) {
    content.impulse("a.wav", {impulse_test::filtered_impulse(200, 1)});
    const std::string xml = set_xml(item_xml("com.files.audio/a.wav", "0", "0"));
    content.tree.file("home/secret.xml", xml);
    content.tree.file("home/HD-drp/sub/inner.xml", xml);
    set_file("good", xml);
    const channels_t x = {convolution_test::noise(512, 3)};
    for (const char* name : {"../secret", "com.files.home/HD-drp/../secret.xml", "sub/inner", "a/../../secret",
                             "..", "com.files.home/../home/secret.xml"}) {
        auto m = make(name);
        EXPECT_EQ(m->get_item_count(), 0u) << name;
        EXPECT_EQ(impulse_test::render(*m, x), x) << name;
    }
    EXPECT_EQ(make("good")->get_item_count(), 1u);
    EXPECT_EQ(make("com.files.home/HD-drp/good.xml")->get_item_count(), 1u);
}

TEST_F(hd_drp_test, a_loading_set_passes_blocks_unchanged) {
    content.impulse("a.wav", {impulse_test::filtered_impulse(200, 1)});
    set_file("s", set_xml(item_xml("com.files.audio/a.wav", "0", "0")));
    auto m = make("s");
    const channels_t x = {convolution_test::noise(512, 3)};
    m->get_lock().lock();
    EXPECT_EQ(impulse_test::render(*m, x), x);
    m->get_lock().unlock();
    EXPECT_NE(impulse_test::render(*m, x), x);
}

TEST_F(hd_drp_test, level_changes_allocate_nothing_and_leave_no_subnormals) {
    content.impulse("a.wav", {impulse_test::filtered_impulse(2000, 1)});
    content.impulse("b.wav", {impulse_test::filtered_impulse(3000, 2)});
    content.impulse("c.wav", {impulse_test::filtered_impulse(1000, 3)});
    set_file("abc", set_xml(item_xml("com.files.audio/a.wav", "0", "-18") + item_xml("com.files.audio/b.wav", "-2", "-9") +
                            item_xml("com.files.audio/c.wav", "2", "0")));
    auto m = make("abc", 2);
    m->set_parameter(1, 0.7f);
    channels_t x = {convolution_test::noise(44100, 1), convolution_test::noise(44100, 2)};
    for (std::size_t i = 0; i < x[0].size(); ++i) {
        const float level = float((i / 128) % 7) / 6.0f; // a new level every block
        x[0][i] *= level;
        x[1][i] *= 1.0f - level;
    }
    impulse_test::render(*m, x, 64); // warm up
    channels_t work = x;
    render_buffers ctx(64);
    float* p[2];
    {
        pitchtime_fixture::allocation_probe probe;
        for (std::size_t done = 0; done < work[0].size(); done += 64) {
            p[0] = work[0].data() + done;
            p[1] = work[1].data() + done;
            m->process_replacing(p, uint32_t(std::min<std::size_t>(64, work[0].size() - done)), ctx);
        }
        EXPECT_EQ(probe.count(), 0u);
    }
    EXPECT_EQ(m->get_missed_blends(), 0u);
    // A loud burst, then ten seconds of silence.
    channels_t tail = {std::vector<float>(441000, 0.0f), std::vector<float>(441000, 0.0f)};
    const channels_t y = impulse_test::render(*m, tail, 128);
    EXPECT_FALSE(impulse_test::has_subnormal(y[0]));
    EXPECT_FALSE(impulse_test::has_subnormal(y[1]));
    EXPECT_EQ(m->get_tracker(0).peak, 0.0f);
    EXPECT_EQ(m->get_last_level(0), 0.0f);
}

TEST_F(hd_drp_test, a_new_rate_or_layout_reloads_the_set) {
    content.impulse("a.wav", {std::vector<float>(441, 0.5f)});
    set_file("s", set_xml(item_xml("com.files.audio/a.wav", "0", "0")));
    auto m = make("s");
    EXPECT_EQ(m->get_item(0).length, 441u);
    m->set_sample_rate(88200.0f);
    EXPECT_EQ(m->get_item(0).length, 882u);
    EXPECT_EQ(m->get_output_ramp().get_length(), 8820u);
    EXPECT_FLOAT_EQ(m->get_color_band().get_sample_rate(), 88200.0f);
    m->set_channel_info(audio_channel_info::from_channel_count(2));
    EXPECT_TRUE(m->is_loaded());
    EXPECT_NE(m->get_current_spectrum(1), nullptr);
}

// ---- chunks ----

TEST_F(hd_drp_test, chunks_have_their_exact_layout_and_read_back) {
    content.impulse("a.wav", {impulse_test::filtered_impulse(200, 1)});
    set_file("s", set_xml(item_xml("com.files.audio/a.wav", "0", "0")));
    hd_drp_dsp_fx_module::settings s;
    s.stored_word = 77;
    s.set_name = "s";
    s.output_gain = 1.5f;
    s.set_gain = -2.5f;
    s.color = 33.3f;
    hd_drp_dsp_fx_module m(" 1", 4, fx_open, s, &content.pools, content.tree.access.get());
    m.set_preset_url("pre");
    const fx_test::bytes b = fx_test::saved(m);
    ASSERT_EQ(b.size(), 272u + 1 + 3);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "dfxm");
    EXPECT_EQ(chunks::read_be32(b.data() + 4), b.size() - 8);
    EXPECT_EQ(chunks::read_be32(b.data() + 12), 55u);
    EXPECT_EQ(chunks::read_be32(b.data() + 16), 1012u);
    EXPECT_EQ(chunks::read_be32(b.data() + 20), 4u);
    EXPECT_EQ(chunks::read_be32(b.data() + 96), 77u);
    EXPECT_EQ(chunks::read_be32(b.data() + 100), 0u);
    EXPECT_EQ(chunks::read_be32(b.data() + 248), 1u);
    EXPECT_EQ(b[256], 's');
    EXPECT_EQ(std::string(b.begin() + 257, b.begin() + 261), "strn");
    EXPECT_EQ(chunks::read_be32(b.data() + 261), 11u);
    EXPECT_EQ(chunks::read_be32(b.data() + 265), 0u);
    EXPECT_EQ(chunks::read_be32(b.data() + 269), 3u);
    fx_test::bytes small(b.size() - 1);
    EXPECT_FALSE(m.save_chunk(small.data(), uint32_t(small.size())));

    fx_load_context context;
    context.engine = &content.pools;
    context.engine_member = content.tree.access.get();
    auto back = create_fx_module(fx_test::chunk_of(b), context);
    ASSERT_TRUE(back);
    auto& read = dynamic_cast<hd_drp_dsp_fx_module&>(*back);
    EXPECT_EQ(read.get_set_name(), "s");
    EXPECT_EQ(read.get_item_count(), 1u);
    EXPECT_EQ(read.get_stored_word(), 77);
    EXPECT_FLOAT_EQ(read.get_output_gain_db(), 1.5f);
    EXPECT_FLOAT_EQ(read.get_set_gain_db(), -2.5f);
    EXPECT_FLOAT_EQ(read.get_color(), 33.3f);
    EXPECT_EQ(read.get_preset_url(), "pre");
    EXPECT_EQ(fx_test::saved(read), b);

    fx_test::bytes old = b;
    chunks::write_be32(old.data() + 16, 1010);
    auto from_old = hd_drp_dsp_fx_module::create_from_chunk(fx_test::chunk_of(old), &content.pools,
                                                            content.tree.access.get(), 0, nullptr);
    ASSERT_TRUE(from_old);
    EXPECT_FLOAT_EQ(from_old->get_set_gain_db(), 0.0f);
    EXPECT_EQ(from_old->get_preset_url(), "");

    struct damage {
        const char* what;
        std::size_t at;
        uint32_t word;
    };
    for (const damage d : {damage{"newer", 16, 1013}, damage{"name past the end", 248, 30},
                           damage{"huge name", 248, 0xFFFFFFF0}, damage{"another type", 12, 46}}) {
        fx_test::bytes bad = b;
        chunks::write_be32(bad.data() + d.at, d.word);
        EXPECT_FALSE(hd_drp_dsp_fx_module::create_from_chunk(fx_test::chunk_of(bad), &content.pools,
                                                             content.tree.access.get(), 0, nullptr))
            << d.what;
        hd_drp_dsp_fx_module target("", 1, 0, {}, &content.pools, content.tree.access.get());
        target.load_chunk(fx_test::chunk_of(bad));
        EXPECT_EQ(target.get_set_name(), "") << d.what;
    }

    // load_chunk takes the settings and the set, and keeps identity and rate.
    hd_drp_dsp_fx_module target("mine", 8, 0, {}, &content.pools, content.tree.access.get());
    target.set_sample_rate(48000.0f);
    target.load_chunk(fx_test::chunk_of(b));
    EXPECT_EQ(target.get_instance_name(), "mine");
    EXPECT_EQ(target.get_id(), 8);
    EXPECT_EQ(target.get_set_name(), "s");
    EXPECT_EQ(target.get_item_count(), 1u);
    EXPECT_EQ(target.get_item(0).length, uint64_t(std::floor(200.0 * 48000.0 / 44100.0 + 0.5)));
    EXPECT_FLOAT_EQ(target.get_color_band().get_sample_rate(), 48000.0f);
}
