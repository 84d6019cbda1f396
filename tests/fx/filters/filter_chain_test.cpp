// The filter effects inside an insert chain: built by the factory, processed in order, saved and
// loaded back, and run without touching the heap.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "filter_test_support.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/filters/cut_filter_dsp_fx_module.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "fx/filters/filter_dsp_fx_module.h"
#include "fx/filters/filter_follower_dsp_fx_module.h"
#include "fx/filters/multi_mode_filter_dsp_fx_module.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::sampler;

namespace {

std::vector<std::vector<float>> run_chain(dsp_fx_chain& chain, std::vector<std::vector<float>> x, uint32_t block) {
    render_buffers ctx(block);
    std::vector<float*> p(x.size());
    for (std::size_t at = 0; at < x[0].size(); at += block) {
        for (std::size_t c = 0; c < x.size(); ++c) p[c] = x[c].data() + at;
        chain.process(p.data(), block, ctx);
    }
    return x;
}

} // namespace

TEST(filter_chain, three_filter_effects_in_one_chain) {
    // A band from 300 Hz to 3 kHz: a low cut, a hi cut and a multi-mode low-pass.
    dsp_fx_chain chain;
    chain.add_module(std::make_unique<low_cut_filter_dsp_fx_module>("", 0, 0, 3, 300));
    chain.add_module(std::make_unique<hi_cut_filter_dsp_fx_module>("", 0, 0, 3, 3000));
    chain.add_module(std::make_unique<multi_mode_filter_dsp_fx_module>("", 0, 0, 1, 6000, 0, 0, -120, -120));
    std::vector<float> mix(8192);
    const auto low = filter_test::sine(8192, 40, 44100), mid = filter_test::sine(8192, 1000, 44100),
               high = filter_test::sine(8192, 16000, 44100);
    for (std::size_t i = 0; i < mix.size(); ++i) mix[i] = (low[i] + mid[i] + high[i]) / 3;
    const auto out = run_chain(chain, {mix, mix}, 256);

    // The same modules one after the other give the same result.
    low_cut_filter_dsp_fx_module a("", 0, 0, 3, 300);
    hi_cut_filter_dsp_fx_module b("", 0, 0, 3, 3000);
    multi_mode_filter_dsp_fx_module c("", 0, 0, 1, 6000, 0, 0, -120, -120);
    std::vector<std::vector<float>> x = {mix, mix};
    render_buffers ctx(256);
    for (dsp_fx_module* m : std::initializer_list<dsp_fx_module*>{&a, &b, &c}) filter_test::run(*m, x, 256, ctx);
    EXPECT_EQ(out, x);

    // Of the three tones only the middle one is left: the output is what the middle tone alone
    // gives, up to a few percent.
    dsp_fx_chain alone;
    alone.load_chunk(fx_test::chunk_of(fx_test::saved(chain)), fx_load_context{});
    std::vector<float> third(mid.size());
    for (std::size_t i = 0; i < mid.size(); ++i) third[i] = mid[i] / 3;
    const auto mid_out = run_chain(alone, {third, third}, 256);
    std::vector<float> rest(4096);
    for (std::size_t i = 0; i < rest.size(); ++i) rest[i] = out[0][4096 + i] - mid_out[0][4096 + i];
    EXPECT_LT(filter_test::rms(rest), 0.05 * filter_test::rms(mid_out[0], 4096));
    EXPECT_GT(filter_test::rms(mid_out[0], 4096), 0.5 * filter_test::rms(third));

    // Saved and loaded, the chain holds the same types and filters the same way.
    const fx_test::bytes saved = fx_test::saved(chain);
    dsp_fx_chain copy;
    copy.load_chunk(fx_test::chunk_of(saved), fx_load_context{});
    std::vector<int32_t> types;
    copy.for_each_module([&](dsp_fx_module& m) { types.push_back(m.get_type_id()); });
    EXPECT_EQ(types, (std::vector<int32_t>{7, 8, 9}));
    EXPECT_EQ(run_chain(copy, {mix, mix}, 256), out);
}

TEST(filter_chain, processing_allocates_nothing) {
    dsp_fx_chain chain;
    chain.add_module(std::make_unique<filter_dsp_fx_module>("", 0, 0, 2, 900, 60, 30));
    chain.add_module(std::make_unique<low_cut_filter_dsp_fx_module>("", 0, 0, 1, 80));
    chain.add_module(std::make_unique<hi_cut_filter_dsp_fx_module>("", 0, 0, 1, 9000));
    chain.add_module(std::make_unique<multi_mode_filter_dsp_fx_module>("", 0, 0, 2, 700, 40, 0, -6, -120));
    chain.add_module(std::make_unique<filter_follower_dsp_fx_module>("", 0, 0, 1, 6600, 90, 0, 90, 18, 22, 0));
    chain.add_module(std::make_unique<filter2_dsp_fx_module>("", 0, 0, 15, "", 2000, 20));
    chain.set_sample_rate(48000);
    for (int32_t id = 1; id <= 6; ++id) chain.set_module_parameter(id, 0, 0.3f);
    render_buffers ctx(512);
    std::vector<std::vector<float>> x(2, filter_test::sine(512, 300, 48000));
    float* p[2] = {x[0].data(), x[1].data()};
    pitchtime_fixture::allocation_probe probe;
    for (int block = 0; block < 8; ++block) chain.process(p, 512, ctx);
    EXPECT_EQ(probe.count(), 0u);
}
