#include "voice/zone_sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/pools/pools_test_support.h"
#include "audio/tools/static_buffer_sample_source.h"
#include "base/chunks/chunk_input_stream.h"
#include "base/test_error_text.h"
#include "voice/voice_test_sources.h"

namespace {

using dsp::sampler::zone_sample;

// A payload built word by word, big-endian.
class payload {
public:
    payload& word(uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) bytes_ += char(v >> s);
        return *this;
    }
    payload& real(float v) { return word(std::bit_cast<uint32_t>(v)); }
    payload& zeros(std::size_t n) {
        bytes_.append(n, '\0');
        return *this;
    }
    payload& text(const std::string& t) {
        bytes_ += t;
        return *this;
    }
    payload& sub(const char* tag, const std::string& body) {
        text(tag).word(uint32_t(body.size()));
        return text(body);
    }
    payload& strn(const std::string& t) { return sub("strn", payload().word(0).word(uint32_t(t.size())).text(t).str()); }
    const std::string& str() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    chunks::chunk chunk(const char* tag = "smpl") const {
        chunks::mutable_chunk out(chunks::load_tag(reinterpret_cast<const uint8_t*>(tag)));
        out.append_data(bytes_.data(), bytes_.size());
        return out;
    }

private:
    std::string bytes_;
};

// The 188-byte record: version, range 10..900, volume -3, pan 25, pitch 2, reserved 5 and 6,
// loop forward 100..800 crossfade 50 repeats 4, file loop mode 1, play count 3, tempo 120.
payload record(uint32_t version) {
    payload p;
    p.word(version).word(10).word(900).real(-3.0f).real(25.0f).real(2.0f).word(5).word(6).zeros(48);
    p.word(1).word(100).word(800).word(50).word(4).zeros(76);
    p.word(1).word(3).real(120.0f);
    return p;
}

chunks::chunk chunk_of(const std::string& whole) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(whole.data());
    EXPECT_EQ(chunks::read_be32(bytes + 4), whole.size() - 8);
    chunks::mutable_chunk out(chunks::load_tag(bytes));
    out.append_data(bytes + 8, whole.size() - 8);
    return out;
}

void expect_record_values(const zone_sample& part) {
    EXPECT_EQ(part.get_start_frame(), 10);
    EXPECT_EQ(part.get_end_frame(), 900);
    EXPECT_FLOAT_EQ(part.volume().get_db(), -3.0f);
    EXPECT_FLOAT_EQ(part.pan().get(), 25.0f);
    EXPECT_FLOAT_EQ(part.pitch().get_semitones(), 2.0f);
    EXPECT_EQ(part.get_reserved(0), 5u);
    EXPECT_EQ(part.get_reserved(1), 6u);
    EXPECT_EQ(part.get_loop(), audio::loop_region(1, 100, 800, 50, 4));
    EXPECT_EQ(part.get_file_loop_mode(), 1);
    EXPECT_EQ(part.get_play_count(), 3);
}

TEST(ZoneSampleChunk, RoundTripsWithExactBytes) {
    const std::unique_ptr<zone_sample> part = zone_sample::load_chunk(
        (record(2010).word(0).strn("com.files.audio/kit/kick.wav")).chunk(), nullptr);
    tools::marker_list list(900);
    list.append(-1, 0, 0, "a");
    list.append(-1, 450, 0, "");
    list.update_ends();
    part->slices().create(list);

    std::string out = "prefix";
    const uint64_t written = part->write_chunk(out);
    ASSERT_EQ(out.substr(0, 6), "prefix") << "appended to what the caller has";
    const std::string whole = out.substr(6);
    EXPECT_EQ(written, whole.size());
    const std::string mrkc = list.write_chunk().get_data() ? std::string(reinterpret_cast<const char*>(
                                                                             list.write_chunk().get_bytes()),
                                                                         list.write_chunk().get_size())
                                                           : std::string();
    const std::string expected_payload =
        record(2010).word(0).strn("com.files.audio/kit/kick.wav").sub("mrkc", mrkc).str();
    EXPECT_EQ(whole, payload().text("smpl").word(uint32_t(expected_payload.size())).text(expected_payload).str());

    const std::unique_ptr<zone_sample> back = zone_sample::load_chunk(chunk_of(whole), nullptr);
    expect_record_values(*back);
    EXPECT_FLOAT_EQ(back->tempo().get(), 120.0f);
    EXPECT_EQ(back->get_url(), "com.files.audio/kit/kick.wav");
    ASSERT_NE(back->slices().get_lookup(), nullptr);
    EXPECT_EQ(back->slices().get_lookup()->size(), 2u);
    EXPECT_EQ(back->slices().get_lookup()->find("a")->get_end(), 450);
    std::string again;
    back->write_chunk(again);
    EXPECT_EQ(again, whole);
}

TEST(ZoneSampleChunk, ReadsTheOlderLayouts) {
    const std::string url = "com.files.audio/old.wav";
    struct row {
        uint32_t version;
        float tempo;
    };
    for (const row r : {row{1000, 0.0f}, row{1001, 120.0f}, row{1999, 120.0f}}) {
        payload p = record(r.version);
        p.zeros(216 - p.size()).word(uint32_t(url.size())).text(url);
        const std::unique_ptr<zone_sample> part = zone_sample::load_chunk(p.chunk(), nullptr);
        expect_record_values(*part);
        EXPECT_FLOAT_EQ(part->tempo().get(), r.tempo) << r.version;
        EXPECT_EQ(part->get_url(), url);
        EXPECT_EQ(part->get_elastique_mode(), 0);
    }
    // 2005: sub-chunks right after the record, no Elastique word.
    const std::unique_ptr<zone_sample> part =
        zone_sample::load_chunk(record(2005).strn(url).sub("xtra", "1234").chunk(), nullptr);
    expect_record_values(*part);
    EXPECT_EQ(part->get_url(), url);
    EXPECT_EQ(part->get_elastique_mode(), 0);
}

TEST(ZoneSampleChunk, RefusesBadChunksWithTheirErrors) {
    const std::string stream = "basic_chunk_input_stream: chunk not valid or no chunk at all!";
    const std::string strn = "string_chunk initialized with wrong chunk data!";
    const std::string bad_list = "not a valid slice marker position chunk!";
    const payload old = record(1001).zeros(216 - 188);
    struct row {
        const char* what;
        chunks::chunk chunk;
        std::string error;
    };
    const row rows[] = {
        {"other tag", record(2010).word(0).strn("x").chunk("smpx"), "not a valid sample chunk!"},
        {"newer version", record(2011).word(0).strn("x").chunk(), "cannot load sample chunk! newer version needed!"},
        {"newer version, short", payload().word(3000).chunk(), "cannot load sample chunk! newer version needed!"},
        {"empty payload", payload().chunk(), stream},
        {"record cut short", payload().text(record(2010).str().substr(0, 187)).chunk(), stream},
        {"no Elastique word", record(2010).chunk(), stream},
        {"no URL chunk", record(2010).word(0).chunk(), stream},
        {"URL chunk not first", record(2010).word(0).sub("mrkc", "").strn("x").chunk(), strn},
        {"sub-chunk past the end", record(2010).word(0).strn("x").text("mrkc").word(100).chunk(), stream},
        {"broken marker list", record(2010).word(0).strn("x").sub("mrkc", payload().word(1000).word(1).word(9).sub("abcd", "1234").str()).chunk(), bad_list},
        {"old layout without the URL length", payload().text(old.str().substr(0, 218)).chunk(), stream},
        {"old URL past the end", payload(old).word(10).text("short").chunk(), stream},
        {"old URL length near 4 GB", payload(old).word(0xFFFFFFFF).text("x").chunk(), stream},
    };
    for (const row& r : rows)
        EXPECT_EQ(testing_support::error_text([&] { zone_sample::load_chunk(r.chunk, nullptr); }), r.error) << r.what;
}

TEST(ZoneSampleChunk, ValuesAreClampedAndTheLoopValidated) {
    payload p;
    p.word(2010).word(0).word(100).real(50.0f).real(-1000.0f).real(std::nanf("")).word(0).word(0).zeros(48);
    p.word(1).word(500).word(400).word(9999).word(0).zeros(76); // start not below the end
    p.word(0).word(0).real(5000.0f).word(0).strn("");
    const std::unique_ptr<zone_sample> part = zone_sample::load_chunk(p.chunk(), nullptr);
    EXPECT_FLOAT_EQ(part->volume().get_db(), 12.0f);
    EXPECT_FLOAT_EQ(part->pan().get(), -100.0f);
    EXPECT_FLOAT_EQ(part->pitch().get_semitones(), -60.0f) << "not-a-number takes the bottom";
    EXPECT_FLOAT_EQ(part->tempo().get(), 999.0f);
    EXPECT_EQ(part->get_loop().get_start(), 0);
    EXPECT_EQ(part->get_loop().get_end(), 400);
    EXPECT_EQ(part->get_loop().get_crossfade(), 0) << "no crossfade longer than the loop start";
}

// --- the part and its source -------------------------------------------------------------

TEST(ZoneSample, NormalizeSetsMinusSixTimesLog2OfThePeak) {
    struct row {
        float peak;
        float db;
    };
    for (const row r : {row{0.5f, 6.0f}, row{0.25f, 12.0f}, row{0.0f, 12.0f}, row{1.0f, 0.0f}, row{1.2f, 0.0f},
                        row{0.8f, float(-6.0 * std::log2(0.8))}}) {
        std::vector<float> left(1000, 0.0f), right(1000, 0.0f);
        right[777] = -r.peak; // the peak is absolute and found in any channel
        left[3] = r.peak / 2;
        float* channels[] = {left.data(), right.data()};
        audio::static_buffer_sample_source inner(channels, 1000, 2, 0, 44100.0f);
        zone_sample part(&inner, nullptr, "");
        part.normalize();
        EXPECT_NEAR(part.volume().get_db(), r.db, 1e-5) << r.peak;
    }
    zone_sample empty(nullptr);
    empty.volume().set(-3.0f);
    empty.normalize();
    EXPECT_FLOAT_EQ(empty.volume().get_db(), -3.0f) << "no source: nothing happens";
}

TEST(ZoneSample, ResetTakesLengthLoopAndMarkersFromTheSource) {
    testing_support::paged_test_source inner(5000, 1, 1024);
    inner.markers.insert({1, 3000, "late"});
    inner.markers.insert({2, 1000, ""});
    {
        zone_sample part(&inner, nullptr, "x");
        EXPECT_EQ(part.get_end_frame(), 5000);
        EXPECT_EQ(part.get_loop().get_mode(), 0);
        EXPECT_EQ(part.get_loop().get_start(), 0);
        EXPECT_EQ(part.get_loop().get_end(), 5000) << "no loop in the file: the whole sample";
        const auto lookup = part.slices().get_lookup();
        ASSERT_NE(lookup, nullptr);
        ASSERT_EQ(lookup->size(), 2u);
        EXPECT_EQ(lookup->at(0)->get_start(), 1000);
        EXPECT_EQ(lookup->at(0)->get_end(), 3000);
        EXPECT_EQ(lookup->at(0)->get_name(), "Marker2");
        EXPECT_EQ(lookup->at(1)->get_name(), "late");
        EXPECT_EQ(lookup->at(1)->get_end(), 5000);
        EXPECT_EQ(part.slices().get_length(), 5000);
    }
    inner.loop = {1000, 4000, 2};
    zone_sample looped(&inner, nullptr, "x");
    EXPECT_EQ(looped.get_loop(), audio::loop_region(2, 1000, 4000, 0, 0));
    EXPECT_EQ(looped.get_file_loop_mode(), 2);
    EXPECT_EQ(looped.get_source().get_loop_region().get_mode(), 2);
}

TEST(ZoneSample, ElastiqueModePlaysAForwardBackwardLoopForwardAndKeepsPitchMarks) {
    testing_support::paged_test_source inner(6000, 1, 1024);
    inner.loop = {1000, 4000, 2};
    zone_sample part(&inner, nullptr, "x");
    EXPECT_EQ(part.get_pitch_marks(), nullptr);
    part.set_elastique_mode(1);
    EXPECT_EQ(part.get_source().get_loop_region().get_mode(), 1);
    EXPECT_EQ(part.get_loop().get_mode(), 2) << "the stored loop keeps its mode";
    ASSERT_NE(part.get_pitch_marks(), nullptr);
    ASSERT_TRUE(part.get_pitch_mark_instance());

    const zone_sample copy(part);
    ASSERT_NE(copy.get_pitch_marks(), nullptr);
    EXPECT_NE(copy.get_pitch_marks(), part.get_pitch_marks()) << "its own marks";
    EXPECT_EQ(copy.get_pitch_mark_instance().get(), part.get_pitch_mark_instance().get()) << "the same instance";

    // Written with "spmd" while Elastique is on, and read back without analysing again.
    std::string bytes;
    part.write_chunk(bytes);
    const std::unique_ptr<zone_sample> back = zone_sample::load_chunk(chunk_of(bytes), nullptr);
    ASSERT_NE(back->get_pitch_marks(), nullptr);
    EXPECT_EQ(back->get_pitch_marks()->get_count(), part.get_pitch_marks()->get_count());

    part.set_elastique_mode(0);
    EXPECT_EQ(part.get_source().get_loop_region().get_mode(), 2);
    EXPECT_EQ(part.get_pitch_marks(), nullptr);
    EXPECT_FALSE(part.get_pitch_mark_instance());
}

TEST(ZoneSample, PlayCountRisesUnderItsLockAndCopiesKeepIt) {
    zone_sample part(nullptr);
    for (int i = 0; i < 5; ++i) part.count_play();
    EXPECT_EQ(part.get_play_count(), 5);
    EXPECT_EQ(zone_sample(part).get_play_count(), 5);
}

// --- through the audio pools -------------------------------------------------------------

class ZoneSamplePools : public ::testing::Test, public testing_support::content_tree {};

std::string chunk_for(const std::string& url, uint32_t play_count) {
    payload p;
    p.word(2010).word(0).word(0).real(0).real(0).real(0).word(0).word(0).zeros(48);
    p.word(0).word(0).word(1).word(0).word(0).zeros(76);
    p.word(0).word(play_count).real(0).word(0).strn(url);
    return payload().text("smpl").word(uint32_t(p.size())).text(p.str()).str();
}

TEST_F(ZoneSamplePools, LoadFindsTheAudioUnlessSkippedOrNeverPlayed) {
    audio_file("hit.wav", 3000);
    quendel::filez::audio_pools& pools = make_pools();
    struct row {
        const char* what;
        uint32_t play_count;
        bool only_played, skip_audio;
        bool has_source;
        int32_t slice_length, play_count_after;
    };
    const row rows[] = {
        {"plain", 0, false, false, true, 3000, 0},
        {"only played, played", 2, true, false, true, 3000, 2},
        {"only played, never played", 0, true, false, false, 0, 0},
        {"skip audio", 4, false, true, false, 0, 0},
    };
    for (const row& r : rows) {
        quendel::filez::audio_load_context context(pools, false);
        const auto part = zone_sample::load_chunk(context, chunk_of(chunk_for("com.files.audio/hit.wav", r.play_count)),
                                                  false, r.only_played, r.skip_audio);
        EXPECT_EQ(part->has_source(), r.has_source) << r.what;
        EXPECT_EQ(part->get_url(), "com.files.audio/hit.wav") << r.what;
        EXPECT_EQ(part->slices().get_length(), r.slice_length) << r.what;
        EXPECT_EQ(part->get_play_count(), r.play_count_after) << r.what;
        if (part->has_source()) {
            EXPECT_EQ(part->get_source().get_length(), 3000) << r.what;
        }
    }
}

TEST_F(ZoneSamplePools, AMissingSampleKeepsItsUrlForALaterReload) {
    quendel::filez::audio_pools& pools = make_pools();
    quendel::filez::audio_load_context context(pools, false);
    const auto part = zone_sample::load_chunk(context, chunk_of(chunk_for("com.files.audio/later.wav", 1)), false,
                                              false, false);
    EXPECT_FALSE(part->has_source());
    EXPECT_EQ(part->get_url(), "com.files.audio/later.wav");

    audio_file("later.wav", 2000);
    pools.reinit();
    quendel::filez::audio_load_context again(pools, false);
    part->reload_audio(again, false);
    ASSERT_TRUE(part->has_source());
    EXPECT_EQ(part->get_source().get_length(), 2000);
    EXPECT_EQ(part->slices().get_length(), 2000);

    audio_file("other.wav", 1500);
    part->replace_audio("com.files.audio/other.wav", again, false);
    EXPECT_EQ(part->get_end_frame(), 1500);
    EXPECT_EQ(part->get_loop().get_end(), 1500);
    part->release_audio();
    EXPECT_FALSE(part->has_source());
}

} // namespace

namespace {

// Every cut and every byte of a good chunk turned to 0xFF: read whole or refused with an
// error, never a crash (the sanitizers watch), and what reads writes back.
TEST(ZoneSampleChunk, CutOrCorruptedChunksAreReadOrRefusedNeverCrash) {
    auto part = zone_sample::load_chunk(record(2010).word(0).strn("com.files.audio/a.wav").chunk(), nullptr);
    tools::marker_list list(900);
    list.append(-1, 0, 0, "a");
    list.append(5, 450, 0, "");
    list.update_ends();
    part->slices().create(list);
    std::string whole;
    part->write_chunk(whole);
    const std::string good = whole.substr(8);
    const auto attempt = [](const std::string& bytes) {
        try {
            const auto read = zone_sample::load_chunk(payload().text(bytes).chunk(), nullptr);
            std::string out;
            read->write_chunk(out);
        } catch (const err::exception&) {
        }
    };
    for (std::size_t cut = 0; cut <= good.size(); ++cut) attempt(good.substr(0, cut));
    for (std::size_t at = 0; at < good.size(); ++at) {
        std::string bad = good;
        bad[at] = char(0xFF);
        attempt(bad);
    }
}

} // namespace

TEST(ZoneSample, EditorSettersHoldFramesWithinTheSource) {
    testing_support::paged_test_source inner(5000, 1, 1024);
    inner.loop = {1000, 4000, 2};
    zone_sample part(&inner, nullptr, "x");
    struct row {
        const char* what;
        void (*edit)(zone_sample&);
        int32_t start, end;
    };
    const row rows[] = {
        {"start at the length", [](zone_sample& p) { p.set_start_frame(5000); }, 4999, 5000},
        {"negative start (unsigned)", [](zone_sample& p) { p.set_start_frame(-3); }, 4999, 5000},
        {"start inside", [](zone_sample& p) { p.set_start_frame(10); }, 10, 5000},
        {"end past the length", [](zone_sample& p) { p.set_end_frame(5005); }, 0, 5000},
        {"end inside", [](zone_sample& p) { p.set_end_frame(3000); }, 0, 3000},
    };
    for (const row& r : rows) {
        part.set_range(0, 5000);
        r.edit(part);
        EXPECT_EQ(part.get_start_frame(), r.start) << r.what;
        EXPECT_EQ(part.get_end_frame(), r.end) << r.what;
    }

    part.set_loop_end(9000);
    EXPECT_EQ(part.get_loop().get_end(), 5000) << "past the length: the length";
    part.set_loop_end(0);
    EXPECT_EQ(part.get_loop().get_end(), 1) << "a loop end of 0 stores 1";
    part.set_loop_end(4000);
    part.set_loop_start(2000);
    part.set_loop_crossfade(5000);
    EXPECT_EQ(part.get_loop().get_crossfade(), 2000) << "at most the loop start and the loop length";
    EXPECT_EQ(part.get_source().get_loop_region().get_crossfade(), 2000) << "in force on the source";

    zone_sample empty(nullptr);
    empty.set_start_frame(10);
    empty.set_end_frame(10);
    EXPECT_EQ(empty.get_start_frame(), -1) << "no source: length 0";
    EXPECT_EQ(empty.get_end_frame(), 0);
}
