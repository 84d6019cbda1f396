#include "voice/tuning.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/err/exception.h"
#include "fx/core/chunk_bytes.h"
#include "modulation/chunk_sweep.h"

namespace {

using fx_test::bytes;
using fx_test::word_at;

bytes written(const tuning& t) {
    bytes out(t.chunk_size());
    EXPECT_TRUE(t.write_chunk(out.data(), uint32_t(out.size())));
    return out;
}

std::string error_of(const bytes& b) {
    try {
        tuning t(fx_test::chunk_of(b));
    } catch (const err::runtime_error& e) {
        return e.what();
    }
    return {};
}

// A twelve-step scale in equal temperament apart from the texts given.
tuning twelve_steps(int32_t root) {
    tuning t;
    t.set_steps(12);
    t.set_root_key(root);
    t.update_table();
    return t;
}

TEST(Tuning, DefaultStateIsEqualTemperamentWithTheDefaultTexts) {
    const tuning t;
    EXPECT_EQ(t.get_steps(), 24);
    EXPECT_EQ(t.get_name(), "standard");
    EXPECT_EQ(t.first_steps()[0].view(), "0.0");
    EXPECT_EQ(t.first_steps()[7].view(), "700.0");
    EXPECT_EQ(t.first_steps()[12].view(), "2/1");
    EXPECT_EQ(t.second_steps()[24].view(), "4/1");
    EXPECT_EQ(t.first_steps()[128].view(), "12800.0");
    tuning computed = t;
    computed.update_table();
    for (int k = 0; k < 129; ++k) {
        EXPECT_EQ(computed.table_a()[std::size_t(k)], 0.0f) << k;
        EXPECT_EQ(computed.table_b()[std::size_t(k)], 0.0f) << k;
    }
}

TEST(Tuning, ParseCents) {
    const struct {
        const char* text;
        double cents;
    } cases[] = {
        {"", -1.0},        {"700.0", 700.0},   {"12.5abc", 12.5}, {"abc", 0.0},
        {"2/1", 1200.0},   {"4/1", 2400.0},    {"3/0", 0.0},      {"3/", 0.0},
        {"/2", 0.0},       {"0/5", 0.0},       {"-3/2", 0.0},     {"1/2", -1200.0},
        {"nan", 0.0},      {"1e999", 0.0},
    };
    for (const auto& c : cases) EXPECT_NEAR(tuning::parse_cents(c.text), c.cents, 1e-9) << c.text;
    EXPECT_NEAR(tuning::parse_cents("3/2"), 701.955000865, 1e-6);
}

TEST(Tuning, FilterStepTextKeepsDigitsPointsAndSlashesAndStopsAt31Characters) {
    tuning::step_text text;
    tuning::filter_step_text("3a/ 2,5x.", text);
    EXPECT_EQ(text.view(), "3/2.5.");
    tuning::step_text full;
    tuning::filter_step_text(std::string(40, '7'), full);
    EXPECT_EQ(full.length(), 31u);
    EXPECT_EQ(full.c_str()[31], '\0');
}

TEST(Tuning, TwelveStepScaleWithAFifthOfThreeToTwo) {
    tuning t = twelve_steps(60);
    t.first_steps()[7].assign("3/2");
    t.update_table();
    const float offset = float((1200.0 * std::log2(1.5) - 700.0) / 100.0);
    EXPECT_NEAR(t.table_a()[67], 0.01955f, 1e-5f);
    EXPECT_FLOAT_EQ(t.table_a()[67], offset);
    EXPECT_FLOAT_EQ(t.table_a()[55], offset);
    EXPECT_FLOAT_EQ(t.table_a()[79], offset); // one period up
    EXPECT_EQ(t.table_a()[60], 0.0f);
    EXPECT_EQ(t.table_a()[66], 0.0f);
    EXPECT_EQ(t.table_b()[67], t.table_a()[67]); // one table unless flag bit 0 is set
}

TEST(Tuning, RootKeyZeroStepsAndPeriods) {
    // Step 0 of period 1 is key 12: a period of 1300 cents moves it up one semitone.
    tuning t = twelve_steps(0);
    t.first_steps()[12].assign("1300");
    t.first_steps()[3].assign("310");
    t.update_table();
    EXPECT_FLOAT_EQ(t.table_a()[3], 0.1f);
    EXPECT_FLOAT_EQ(t.table_a()[11], 0.0f);
    EXPECT_FLOAT_EQ(t.table_a()[12], 1.0f);
    EXPECT_FLOAT_EQ(t.table_a()[15], 1.1f);
    EXPECT_FLOAT_EQ(t.table_a()[24], 2.0f);
    EXPECT_EQ(t.table_a()[0], 0.0f);
}

TEST(Tuning, TwoTablesFollowTheMode) {
    const struct {
        int32_t flags, mode;
        float a, b; // offsets of key 1 with 10 cents in the first table and 20 in the second
    } cases[] = {
        {0, 0, 0.1f, 0.1f}, {1, 0, 0.2f, 0.1f}, {1, 1, 0.1f, 0.2f}, {1, 2, 0.1f, 0.1f}, {0, 1, 0.1f, 0.1f},
    };
    for (const auto& c : cases) {
        tuning t = twelve_steps(0);
        t.first_steps()[1].assign("110");
        t.second_steps()[1].assign("120");
        t.set_flags(c.flags);
        t.set_mode(c.mode);
        t.update_table();
        EXPECT_FLOAT_EQ(t.table_a()[1], c.a) << c.flags << " " << c.mode;
        EXPECT_FLOAT_EQ(t.table_b()[1], c.b) << c.flags << " " << c.mode;
    }
}

TEST(Tuning, ChunkLayoutWithATenByteDescription) {
    tuning t = twelve_steps(60);
    t.set_name("a name longer than thirty-one characters");
    t.set_description("ten bytes!");
    t.set_flags(1);
    t.set_mode(2);
    t.first_steps()[7].assign("3/2");
    const bytes b = written(t);
    ASSERT_EQ(b.size(), 8398u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "turc");
    EXPECT_EQ(word_at(b, 4), 8390u);
    EXPECT_EQ(word_at(b, 8), 1101u);
    EXPECT_EQ(word_at(b, 12), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 16)), "a name longer than thirty-one c");
    EXPECT_EQ(word_at(b, 80), 60u);
    EXPECT_EQ(word_at(b, 84), 2u);
    EXPECT_EQ(word_at(b, 88), 12u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 128 + 7 * 32)), "3/2");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 4256 + 12 * 32)), "2/1");
    EXPECT_EQ(word_at(b, 8384), 10u);
    EXPECT_EQ(std::string(b.begin() + 8388, b.end()), "ten bytes!");

    bytes small(b.size() - 1);
    EXPECT_FALSE(t.write_chunk(small.data(), uint32_t(small.size())));
}

TEST(Tuning, RoundTripsOfVersions1101And1100) {
    tuning t = twelve_steps(57);
    t.set_name("just");
    t.set_description("fifths");
    t.first_steps()[7].assign("3/2");
    t.second_steps()[4].assign("5/4");
    t.set_flags(1);
    t.set_mode(1);
    t.update_table();
    const bytes b = written(t);
    const tuning back(fx_test::chunk_of(b));
    EXPECT_EQ(written(back), b);
    EXPECT_EQ(back.table_a(), t.table_a());
    EXPECT_EQ(back.table_b(), t.table_b());

    // Version 1100 ends before the description length.
    bytes old(b.begin(), b.begin() + 8384);
    chunks::write_be32(old.data() + 4, 8384 - 8);
    chunks::write_be32(old.data() + 8, 1100);
    const tuning undescribed(fx_test::chunk_of(old));
    EXPECT_EQ(undescribed.get_description(), "");
    EXPECT_EQ(undescribed.get_name(), "just");
    EXPECT_EQ(undescribed.table_b(), t.table_b());
}

TEST(Tuning, ReadingHoldsStepsRootAndEntryZero) {
    const struct {
        int32_t stored_steps, steps;
    } cases[] = {{30, 24}, {0, 1}, {-5, 1}, {12, 12}};
    tuning t;
    t.first_steps()[0].assign("50");
    const bytes good = written(t);
    for (const auto& c : cases) {
        bytes b = good;
        chunks::write_be32(b.data() + 88, uint32_t(c.stored_steps));
        chunks::write_be32(b.data() + 80, uint32_t(-1000000)); // a root key far outside the keys
        const tuning back(fx_test::chunk_of(b));
        EXPECT_EQ(back.get_steps(), c.steps) << c.stored_steps;
        EXPECT_EQ(back.get_root_key(), 0);
        EXPECT_EQ(back.first_steps()[0].view(), "0.0");
    }
}

bytes legacy_record(const float (&deviations)[17]) {
    fx_test::writer w;
    w.tag("turc").word(184).word(1000).word(0).text("old").zeros(61).word(0);
    for (float d : deviations) w.word(std::bit_cast<uint32_t>(d));
    w.zeros(40);
    return w.out;
}

TEST(Tuning, Version1000TakesSharpAndFlatSpellings) {
    const tuning equal(fx_test::chunk_of(legacy_record({})));
    EXPECT_EQ(equal.get_steps(), 12);
    EXPECT_EQ(equal.get_mode(), 1);
    EXPECT_EQ(equal.get_name(), "old");
    EXPECT_EQ(equal.first_steps()[1].view(), "100.00000");
    EXPECT_EQ(equal.first_steps()[12].view(), "2/1");
    for (int k = 0; k < 129; ++k) EXPECT_EQ(equal.table_a()[std::size_t(k)], 0.0f) << k;

    // C C# Db D D# Eb E F F# Gb G G# Ab A A# Bb B
    float d[17] = {};
    d[1] = 0.25f;  // C#
    d[2] = -0.5f;  // Db
    d[16] = 0.1f;  // B
    bytes b = legacy_record(d);
    chunks::write_be32(b.data() + 80, 1); // flags: two tables
    const tuning t(fx_test::chunk_of(b));
    EXPECT_EQ(t.first_steps()[1].view(), "125.00000");
    EXPECT_EQ(t.second_steps()[1].view(), "50.00000");
    EXPECT_EQ(t.first_steps()[11].view(), "1110.00000");
    EXPECT_FLOAT_EQ(t.table_a()[1], 0.25f);
    EXPECT_FLOAT_EQ(t.table_b()[1], -0.5f);
    EXPECT_FLOAT_EQ(t.table_a()[23], 0.1f);
}

TEST(Tuning, RefusedChunks) {
    const bytes good = written(tuning());
    bytes other_tag = good;
    other_tag[0] = 'x';
    bytes newer = good;
    chunks::write_be32(newer.data() + 8, 1102);
    bytes long_description = good;
    chunks::write_be32(long_description.data() + 8384, 1);
    const struct {
        const char* what;
        bytes chunk;
        const char* message;
    } cases[] = {
        {"tag", other_tag, "tuning::tuning() not valid tuning data!"},
        {"version", newer, "tuning::tuning() incompatible tuning data!"},
        {"description past the end", long_description, "tuning::tuning() not valid tuning data!"},
        {"cut inside the tables", bytes(good.begin(), good.begin() + 4000), "tuning::tuning() not valid tuning data!"},
        {"cut before the version", bytes(good.begin(), good.begin() + 10), "tuning::tuning() not valid tuning data!"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.chunk), c.message) << c.what;

    const int taken = module_test::sweep_chunk(legacy_record({}), [](const chunks::chunk& chunk) {
        try {
            tuning t(chunk);
            return true;
        } catch (const err::runtime_error&) {
            return false;
        }
    });
    EXPECT_GT(taken, 0);
}

// How long the two threads of the race below run at least: short in ctest, the full length (5 s)
// with OBERLUNE_TUNING_RACE_SECONDS=5, under ThreadSanitizer. The race goes on until the editor
// has made a few edits however slowly it runs.
double race_seconds() {
    const char* text = std::getenv("OBERLUNE_TUNING_RACE_SECONDS");
    const double seconds = text ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 0.25;
}

// The editor's two ways of changing a tuning, one after the other: the root-key menu (root set,
// tables recomputed) and a typed entry.
void next_edit(tuning& t, int step) {
    switch (step % 4) {
    case 0: t.set_root_key(0); t.update_table(); break;
    case 1: t.set_entry_text(7, "3/2"); break;
    case 2: t.set_root_key(5); t.update_table(); break;
    default: t.set_entry_text(7, "650"); break;
    }
}

// Twelve steps of 103 cents: every key's offset depends on the root.
tuning stretched() {
    tuning t = twelve_steps(0);
    for (int k = 1; k < 12; ++k) EXPECT_TRUE(t.set_entry_text(k, std::to_string(k * 103)));
    return t;
}

// A voice start reads two neighbouring entries while the editor replaces the table: every
// offset read comes from one whole table (one of the tables the edits publish), never from an
// old entry beside a new one.
TEST(Tuning, VoiceStartsReadOneWholeTableWhileTheEditorChangesIt) {
    constexpr double fraction = 0.25;  // unequal weights: a mix of two tables lands elsewhere
    tuning model = stretched();
    std::vector<std::set<double>> whole(128);
    std::vector<tuning::pitch_table> published;
    for (int step = 0; step < 8; ++step) {
        next_edit(model, step);
        published.push_back(model.table_a());
        for (int n = 0; n < 128; ++n) whole[std::size_t(n)].insert(model.offset_at(n + fraction, true));
    }
    // The check sees a mix: an entry of the first table beside one of the third is no whole table's.
    int detectable = 0;
    for (std::size_t n = 0; n < 128; ++n)
        detectable += whole[n].count(fraction * double(published[2][n + 1]) + (1.0 - fraction) * double(published[0][n])) == 0;
    EXPECT_GT(detectable, 64);

    tuning shared = stretched();
    std::atomic<bool> stop{false};
    std::atomic<int64_t> edits{0};
    std::thread editor([&] {
        for (int step = 0; !stop.load(std::memory_order_relaxed); ++step) {
            next_edit(shared, step);
            edits.fetch_add(1, std::memory_order_relaxed);
        }
    });
    int64_t reads = 0, mixed = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(race_seconds());
    while (std::chrono::steady_clock::now() < end || edits.load() <= 4) {
        for (int n = 0; n < 128; ++n, ++reads)
            mixed += whole[std::size_t(n)].count(shared.offset_at(n + fraction, true)) == 0;
    }
    stop = true;
    editor.join();
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
    EXPECT_GT(edits.load(), 4);
    RecordProperty("reads", std::to_string(reads));
    RecordProperty("edits", std::to_string(edits.load()));
}

TEST(Tuning, SwapExchangesEverything) {
    tuning a = twelve_steps(60);
    a.first_steps()[7].assign("3/2");
    a.set_description("a");
    a.update_table();
    tuning b;
    const tuning a_before = a, b_before = b;
    a.swap(b);
    EXPECT_EQ(written(a), written(b_before));
    EXPECT_EQ(written(b), written(a_before));
    EXPECT_EQ(b.table_a(), a_before.table_a());
}

} // namespace

// Typed entries: filtered, refused when nothing or a ratio of nothing is left, otherwise
// stored with the pitch tables recomputed and the tuning marked modified.
TEST(Tuning, TypedEntryTexts) {
    struct row {
        const char* typed;
        bool accepted;
        const char* stored;  // entry 7 afterwards
        double cents;        // of entry 7 afterwards
    } rows[] = {
        {"3/2", true, "3/2", 701.955},
        {"701,955", true, "701.955", 701.955},
        {"-50", true, "50", 50.0},
        {"abc", false, "700.0", 700.0},
        {"", false, "700.0", 700.0},
        {"5/0", true, "5/0", 0.0},
        {"4/", true, "4/", 0.0},
        {"0/3", false, "700.0", 700.0},
        {"/3", false, "700.0", 700.0},
        {"00/3", false, "700.0", 700.0},
        {" 1 2 0 0 ", true, "1200", 1200.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.typed);
        tuning t;
        t.set_steps(12);
        t.update_table();
        EXPECT_FALSE(t.is_modified());
        EXPECT_EQ(t.set_entry_text(7, r.typed), r.accepted);
        EXPECT_EQ(t.is_modified(), r.accepted);
        EXPECT_EQ(std::string(t.first_steps()[7].view()), r.stored);
        EXPECT_EQ(std::string(t.second_steps()[7].view()), "700.0");
        // Key 7 above the root: its offset from equal temperament in semitones.
        EXPECT_NEAR(t.table_a()[7], (r.cents - 700.0) * 0.01, 1e-4);
    }
}

TEST(Tuning, TypedEntriesOfTheSecondTableAndOutOfRange) {
    tuning t;
    t.set_steps(12);
    t.set_flags(tuning::flag_two_tables);
    t.set_mode(1);
    EXPECT_TRUE(t.set_second_entry_text(7, "3/2"));
    EXPECT_EQ(std::string(t.second_steps()[7].view()), "3/2");
    EXPECT_EQ(std::string(t.first_steps()[7].view()), "700.0");
    EXPECT_NEAR(t.table_b()[7], 0.01955, 1e-4);
    EXPECT_NEAR(t.table_a()[7], 0.0, 1e-6);

    tuning u;
    for (const int32_t entry : {-1, 129, 1000}) {
        EXPECT_FALSE(u.set_entry_text(entry, "100")) << entry;
        EXPECT_FALSE(u.set_second_entry_text(entry, "100")) << entry;
    }
    EXPECT_FALSE(u.is_modified());
    EXPECT_TRUE(u.set_entry_text(128, "100"));
}
