#include "voice/volume_ahdsr.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "modulation/chunk_sweep.h"

namespace {

using dsp::sampler::volume_ahdsr;
using fx_test::bytes;

bytes saved(const volume_ahdsr& v) {
    bytes out(v.get_chunk_size());
    EXPECT_TRUE(v.save_chunk(out.data(), uint32_t(out.size())));
    return out;
}

uint32_t word_at(const bytes& b, std::size_t offset) { return chunks::read_be32(b.data() + offset); }
void put_float(bytes& b, std::size_t offset, float v) { chunks::write_be32(b.data() + offset, std::bit_cast<uint32_t>(v)); }

TEST(VolumeAhdsr, DefaultsAndARoundTripWithAThreeCharacterName) {
    volume_ahdsr v;
    EXPECT_EQ(v.options, 4);
    EXPECT_EQ(v.hold_level.get_gain(), 1.0f);
    EXPECT_EQ(v.attack_time.get_frames(), 0u);
    v.attack_time.set(250.0f);
    v.attack_curve.set(-40.0f);
    v.hold_level.set(-6.0f);
    v.hold_time.set(10.0f);
    v.decay_time.set(1500.0f);
    v.decay_curve.set(55.5f);
    v.sustain_level.set(-24.0f);
    v.sustain_time.set(3.0f);
    v.release_time.set(99000.0f);
    v.release_curve.set(100.0f);
    v.options = 3;
    v.set_name("pad");
    const bytes b = saved(v);
    ASSERT_EQ(b.size(), 115u);
    EXPECT_EQ(chunks::load_tag(b.data()), volume_ahdsr::chunk_tag);
    EXPECT_EQ(word_at(b, 4), 107u);
    EXPECT_EQ(word_at(b, 8), 1001u);
    EXPECT_EQ(word_at(b, 52), 3u);
    for (std::size_t o = 56; o < 96; o += 4) EXPECT_EQ(word_at(b, o), 0u) << o;
    EXPECT_EQ(word_at(b, 100), 11u); // "strn" size n + 8
    EXPECT_EQ(std::string(b.begin() + 112, b.end()), "pad");

    volume_ahdsr back;
    back.load_chunk(fx_test::chunk_of(b));
    EXPECT_EQ(saved(back), b);
    EXPECT_EQ(back.get_name(), "pad");
    EXPECT_EQ(back.attack_time.get_frames(), uint64_t(250.0 * 44.1 + 0.5));
    EXPECT_EQ(back.options, 3);

    volume_ahdsr copied;
    copied.copy(v);
    EXPECT_EQ(saved(copied), b);
    bytes small(114);
    EXPECT_FALSE(v.save_chunk(small.data(), uint32_t(small.size())));
}

// The chunk holds milliseconds whatever the rate: an envelope at 96 kHz writes the bytes one
// at 44.1 kHz writes, and a chunk read (a preset, a section file) or settings assigned into an
// envelope play at that envelope's rate; a copy plays at the rate of what it copies.
TEST(VolumeAhdsr, ChunksKeepMillisecondsAndEveryEnvelopePlaysThemAtItsOwnRate) {
    volume_ahdsr at_44;
    at_44.attack_time.set(100.0f);
    at_44.hold_time.set(50.0f);
    at_44.decay_time.set(200.0f);
    at_44.sustain_time.set(10.0f);
    at_44.release_time.set(30.0f);
    volume_ahdsr at_96 = at_44;
    at_96.set_sample_rate(96000.0f);
    EXPECT_EQ(saved(at_96), saved(at_44));

    const auto frames = [](const volume_ahdsr& v) {
        return std::vector<uint64_t>{v.attack_time.get_frames(), v.hold_time.get_frames(), v.decay_time.get_frames(),
                                     v.sustain_time.get_frames(), v.release_time.get_frames()};
    };
    const std::vector<uint64_t> at_96_frames{9600, 4800, 19200, 960, 2880};
    EXPECT_EQ(frames(at_44), (std::vector<uint64_t>{4410, 2205, 8820, 441, 1323}));
    EXPECT_EQ(frames(at_96), at_96_frames);

    volume_ahdsr read;
    read.set_sample_rate(96000.0f);
    read.load_chunk(fx_test::chunk_of(saved(at_44)));
    EXPECT_EQ(frames(read), at_96_frames);
    volume_ahdsr assigned;
    assigned.set_sample_rate(96000.0f);
    assigned = at_44;
    EXPECT_EQ(frames(assigned), at_96_frames);
    EXPECT_EQ(assigned.get_sample_rate(), 96000.0f);
    const volume_ahdsr copied(at_96);
    EXPECT_EQ(frames(copied), at_96_frames);
}

TEST(VolumeAhdsr, ReadingHoldsValuesToTheirRanges) {
    volume_ahdsr v;
    bytes b = saved(v);
    put_float(b, 20, -130.0f); // hold level
    put_float(b, 36, 20.0f);   // sustain level
    put_float(b, 12, 120000.0f);
    put_float(b, 16, -300.0f);
    put_float(b, 44, -5.0f);
    volume_ahdsr r;
    r.load_chunk(fx_test::chunk_of(b));
    EXPECT_EQ(r.hold_level.get_db(), -120.0f);
    EXPECT_EQ(r.hold_level.get_gain(), 0.0f);
    EXPECT_EQ(r.sustain_level.get_db(), 12.0f);
    EXPECT_EQ(r.attack_time.get_ms(), 99000.0f);
    EXPECT_EQ(r.attack_curve.get(), -100.0f);
    EXPECT_EQ(r.release_time.get_ms(), 0.0f);
}

TEST(VolumeAhdsr, OldVersionsOtherTagsAndShortChunks) {
    volume_ahdsr named;
    named.set_name("keep");
    named.decay_time.set(500.0f);
    bytes b = saved(named);
    chunks::write_be32(b.data() + 8, 1000);
    volume_ahdsr r;
    r.set_name("mine");
    r.load_chunk(fx_test::chunk_of(b));
    EXPECT_EQ(r.get_name(), "mine"); // version 1000: no name read
    EXPECT_EQ(r.decay_time.get_ms(), 500.0f);

    bytes other = saved(named);
    chunks::store_tag(other.data(), chunks::make_tag("vfah"));
    volume_ahdsr untouched;
    untouched.load_chunk(fx_test::chunk_of(other));
    EXPECT_EQ(untouched.decay_time.get_ms(), 0.0f);
    EXPECT_EQ(untouched.get_name(), "");

    // Short chunks are ignored; a name running past the chunk is not read.
    const bytes good = saved(named);
    const int taken = module_test::sweep_chunk(good, [](const chunks::chunk& c) {
        volume_ahdsr x;
        x.load_chunk(c);
        return x.decay_time.get_ms() == 500.0f;
    });
    EXPECT_GT(taken, 0);
    volume_ahdsr cut;
    cut.load_chunk(fx_test::chunk_of(bytes(good.begin(), good.begin() + 95)));
    EXPECT_EQ(cut.decay_time.get_ms(), 0.0f);
    volume_ahdsr no_name;
    no_name.load_chunk(fx_test::chunk_of(bytes(good.begin(), good.end() - 1)));
    EXPECT_EQ(no_name.decay_time.get_ms(), 500.0f);
    EXPECT_EQ(no_name.get_name(), "");
}

TEST(VolumeAhdsr, LongNamesAreBounded) {
    volume_ahdsr v;
    v.set_name(std::string(100000, 'n'));
    EXPECT_EQ(v.get_name().size(), volume_ahdsr::name_limit);
    EXPECT_EQ(v.get_chunk_size(), 112u + volume_ahdsr::name_limit);
    // A stored name longer than the limit reads cut.
    bytes b = saved(volume_ahdsr());
    const std::string text(1000, 'x');
    b.resize(96);
    b.resize(96 + 16 + text.size());
    chunks::store_tag(b.data() + 96, chunks::make_tag("strn"));
    chunks::write_be32(b.data() + 100, uint32_t(text.size() + 8));
    chunks::write_be32(b.data() + 108, uint32_t(text.size()));
    std::copy(text.begin(), text.end(), b.begin() + 112);
    chunks::write_be32(b.data() + 4, uint32_t(b.size() - 8));
    volume_ahdsr r;
    r.load_chunk(fx_test::chunk_of(b));
    EXPECT_EQ(r.get_name(), std::string(volume_ahdsr::name_limit, 'x'));
}

} // namespace
