#include "voice/lua_sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "voice/zone.h"

using dsp::sampler::lua_sample;

namespace {

// A zone over a silent mono sample of the given length.
struct sample_zone {
    explicit sample_zone(int64_t frames) : data(std::size_t(frames), 0.0f) {
        channels[0] = data.data();
        source = std::make_unique<audio::static_buffer_sample_source>(channels, frames, 1, 0, 44100.0f);
        const dsp::sampler::zone_sample part(source.get(), nullptr, "slices");
        z = dsp::sampler::zone_ptr(new dsp::sampler::zone(dsp::sampler::zone_settings{}, part));
        z->sample().slices().set_length(int32_t(frames));
    }
    ~sample_zone() { z = nullptr; }

    // Start and end of every slice in force.
    std::vector<std::pair<int32_t, int32_t>> slices() const {
        std::vector<std::pair<int32_t, int32_t>> out;
        const tools::marker_lookup_ptr lookup = z->sample().slices().get_lookup();
        for (std::size_t i = 0; lookup && i < lookup->size(); ++i) out.push_back({lookup->at(i)->get_start(), lookup->at(i)->get_end()});
        return out;
    }

    std::vector<float> data;
    float* channels[1] = {};
    std::unique_ptr<audio::static_buffer_sample_source> source;
    dsp::sampler::zone_ptr z;
};

using ranges = std::vector<std::pair<int32_t, int32_t>>;

} // namespace

TEST(LuaSample, AnEvenGridNamesItsSlices) {
    sample_zone s(1000);
    lua_sample handle(s.z);
    handle.auto_slice_fix_grid(4.7);
    EXPECT_EQ(s.slices(), (ranges{{0, 250}, {250, 500}, {500, 750}, {750, 1000}}));
    EXPECT_EQ(handle.get_number_of_slices(), 4);
    EXPECT_EQ(handle.get_name_of_slice(0), "Marker1");
    EXPECT_EQ(handle.get_name_of_slice(3.9), "Marker4");
    EXPECT_EQ(handle.get_name_of_slice(4), std::nullopt);
    EXPECT_EQ(handle.get_name_of_slice(-1), std::nullopt);
    EXPECT_EQ(handle.get_slice_by_name("Marker2"), (std::pair<int32_t, int32_t>{250, 500}));
    EXPECT_EQ(handle.get_slice_by_name(""), (std::pair<int32_t, int32_t>{-1, -1}));
    EXPECT_EQ(handle.get_slice_by_name("Marker9"), (std::pair<int32_t, int32_t>{-1, -1}));
    handle.auto_slice_fix_grid(0);
    EXPECT_EQ(handle.get_number_of_slices(), 0);
}

TEST(LuaSample, AForcedRangeBecomesOneSlice) {
    struct row {
        double start, end;
        bool named;
        ranges after;
    };
    const row rows[] = {
        {100, 300, true, {{100, 300}, {300, 1000}}},
        {100, 5000, true, {{100, 1000}}},
        {1000, 2000, false, {}},
        {300, 300, false, {}},
    };
    for (const row& r : rows) {
        sample_zone s(1000);
        lua_sample handle(s.z);
        const std::optional<std::string> name = handle.force_slice_with_range(r.start, r.end);
        EXPECT_EQ(name.has_value(), r.named) << r.start << ".." << r.end;
        EXPECT_EQ(s.slices(), r.after) << r.start << ".." << r.end;
        if (name) {
            EXPECT_EQ(handle.get_slice_by_name(*name).first, int32_t(r.start));
        }
    }
}

// Without a zone every method answers neutrally and changes nothing.
TEST(LuaSample, AHandleWithoutAPartIsNeutral) {
    lua_sample handle(nullptr);
    EXPECT_EQ(handle.get_number_of_slices(), 0);
    EXPECT_EQ(handle.get_slice_by_name("Marker1"), (std::pair<int32_t, int32_t>{-1, -1}));
    EXPECT_EQ(handle.get_name_of_slice(0), std::nullopt);
    EXPECT_EQ(handle.force_slice_with_range(0, 10), std::nullopt);
    handle.auto_slice_fix_grid(4);
}

// The handle keeps its zone: the zone outlives the list that held it.
TEST(LuaSample, TheHandleHoldsItsZone) {
    sample_zone s(1000);
    auto handle = std::make_unique<lua_sample>(s.z);
    const uint64_t before = s.z->get_reference_count();
    EXPECT_GE(before, 2u);
    handle.reset();
    EXPECT_EQ(s.z->get_reference_count(), before - 1);
}

TEST(LuaSample, TheRmsWindowRuns) {
    dsp::sampler::rms_accumulator rms(4);
    for (float v : {1.0f, 1.0f, 1.0f, 1.0f}) rms.add(v);
    EXPECT_FLOAT_EQ(rms.rms(), 1.0f);
    for (float v : {0.0f, 0.0f}) rms.add(v);
    EXPECT_FLOAT_EQ(rms.rms(), std::sqrt(0.5f));
    rms.reset();
    EXPECT_FLOAT_EQ(rms.rms(), 0.0f);
}

// Three decaying tones in silence: the detector finds their starts; sensitivity is held to
// 0..100.
TEST(LuaSample, AutomaticSlicingFindsTheOnsets) {
    const int32_t hits[] = {11025, 22050, 33075};
    const auto starts_of = [&](double sensitivity) {
        sample_zone s(44100);
        for (int32_t h : hits)
            for (int32_t i = 0; i < 4000; ++i)
                s.data[std::size_t(h + i)] = 0.9f * std::exp(-float(i) / 800.0f) * std::sin(float(i) * 0.0627f);
        lua_sample(s.z).auto_slice_detect_marker(sensitivity);
        std::vector<int32_t> starts;
        for (const auto& [start, end] : s.slices()) starts.push_back(start);
        return starts;
    };
    const std::vector<int32_t> found = starts_of(60.0);
    ASSERT_EQ(found.size(), 4u) << "a slice at 0 and one per tone";
    EXPECT_EQ(found[0], 0);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(found[i + 1], hits[i], 300) << "at a zero crossing near the onset";
    }
    EXPECT_EQ(starts_of(0.0).size(), 4u) << "strong onsets count at every sensitivity";
    EXPECT_EQ(starts_of(-3.0), starts_of(0.0));
    EXPECT_EQ(starts_of(250.0), starts_of(100.0));

    sample_zone empty(1000);
    empty.z->sample().set_source(nullptr);
    lua_sample(empty.z).auto_slice_detect_marker(50.0);
    EXPECT_EQ(empty.slices(), (ranges{})) << "without a sample no slices";
}
