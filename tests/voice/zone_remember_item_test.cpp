#include "voice/zone_remember_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "voice/voice_test_sources.h"
#include "voice/zone.h"

namespace {

using dsp::sampler::zone;
using dsp::sampler::zone_ptr;
using dsp::sampler::zone_remember_item;
using dsp::sampler::zone_remember_list;
using dsp::sampler::zone_sample;
using dsp::sampler::zone_settings;

constexpr uint64_t sample_length = 200000;

// Records the page-listing pre-reads and pins the first page of each, as a streamed source
// would.
class pinning_source : public testing_support::paged_test_source {
public:
    pinning_source() : paged_test_source(sample_length, 1, 4096) {}
    void pre_read(audio::page_reference_list& pages, int64_t first, int64_t frames, bool forward) override {
        calls.push_back({first, frames, forward});
        pages.push_back(get(first));
    }
    using paged_test_source::pre_read;
};

zone_ptr zone_over(audio::audio_sample_source* source, int32_t root, int32_t high) {
    zone_settings s;
    s.root_key = root;
    s.key_low = 0;
    s.key_high = high;
    const zone_sample part(source, nullptr, "test");
    return zone_ptr(new zone(s, part));
}

TEST(ZoneRememberItem, PreReadFramesFollowTheHighestKey) {
    pinning_source source;
    struct row {
        const char* what;
        int32_t root, high;
        uint64_t first, last;
        bool forward;
        int64_t position, frames;
    };
    const row rows[] = {
        {"highest key at the root", 60, 60, 0, 1000, true, 0, 22050 + 1000},
        {"an octave up reads twice", 60, 72, 0, 1000, true, 0, 44100 + 1000},
        {"an octave down reads half", 72, 60, 500, 500, true, 500, 11025},
        {"backward from the sample end", 60, 60, 100, 1100, false, int64_t(sample_length) - 1 - 100, 22050 + 1000},
        {"extreme mapping held to the sample", -1, 127, 0, 0, true, 0, int64_t(sample_length)},
        {"range past the sample held too", 60, 60, 0, 190000, true, 0, int64_t(sample_length)},
    };
    for (const row& r : rows) {
        source.calls.clear();
        const zone_ptr z = zone_over(&source, r.root, r.high);
        {
            const zone_remember_item item(z.get(), r.first, r.last, r.forward, 0.5);
            ASSERT_EQ(source.calls.size(), 1u) << r.what;
            EXPECT_EQ(source.calls[0], (testing_support::paged_test_source::pre_read_call{r.position, r.frames, r.forward}))
                << r.what;
            EXPECT_EQ(item.get_pages().size(), 1u) << r.what;
            EXPECT_EQ(item.is_forward(), r.forward);
            EXPECT_EQ(item.get_zone(), z.get());
        }
    }
}

TEST(ZoneRememberItem, ReleasingTheLastItemClearsAnUnheldSource) {
    pinning_source source;
    const zone_ptr z = zone_over(&source, 60, 60);
    {
        const zone_remember_item item(z.get(), 0, 10, true, 0.1);
        EXPECT_EQ(source.clears, 0);
    }
    EXPECT_EQ(source.clears, 1);
    // A source still held by a reader keeps its pages.
    z->sample().get_source().add_reference();
    { const zone_remember_item item(z.get(), 0, 10, true, 0.1); }
    EXPECT_EQ(source.clears, 1);
    z->sample().get_source().remove_reference();
}

TEST(ZoneRememberItem, EmptySampleHoldsNothingAndChangesNothing) {
    const zone_ptr z = zone_over(nullptr, 60, 72);
    const zone_remember_item item(z.get(), 0, 1000, false, 1.0);
    EXPECT_TRUE(item.get_pages().empty());
    EXPECT_EQ(zone_remember_item::pre_read_frames(*z, 0, 1000, 1.0), 0);
}

TEST(ZoneRememberItem, ASourceErrorReachesTheCallerWithNoPageKept) {
    pinning_source source;
    source.fail_first = 0;
    source.fail_end = 10;
    const zone_ptr z = zone_over(&source, 60, 60);
    EXPECT_THROW(zone_remember_item(z.get(), 0, 10, true, 0.1), err::runtime_error);
}

TEST(ZoneRememberItem, RemovingTheItemsOfOneZone) {
    pinning_source source;
    const zone_ptr a = zone_over(&source, 60, 60), b = zone_over(&source, 60, 60);
    zone_remember_list items;
    items.push_back(std::make_unique<zone_remember_item>(a.get(), 0, 10, true, 0.01));
    items.push_back(std::make_unique<zone_remember_item>(b.get(), 0, 10, true, 0.01));
    items.push_back(std::make_unique<zone_remember_item>(a.get(), 20, 30, false, 0.01));
    dsp::sampler::remove_zone_remember_items(items, a.get());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.begin()->get_zone(), b.get());
    dsp::sampler::remove_zone_remember_items(items, b.get());
    EXPECT_TRUE(items.empty());
}

} // namespace
