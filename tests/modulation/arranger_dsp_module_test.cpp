// The arranger module: its 'dsmd' chunk byte for byte (and the older bare region chunks), the
// bank file, parameters and info text, pattern editing, copy assignment and the automatic
// import of MIDI files by their names.
#include "modulation/arranger_dsp_module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "base/files/filepath.h"
#include "fx/core/chunk_bytes.h"
#include "modulation/chunk_sweep.h"
#include "arranger_fixtures.h"
#include "smf_writer.h"

using namespace dsp::sampler;
using arranger_test::beats_from;
using arranger_test::pattern;
using arranger_test::plain_settings;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;

namespace {

uint32_t word_at(const bytes& b, std::size_t offset) { return chunks::read_be32(b.data() + offset); }
std::string tag_at(const bytes& b, std::size_t offset) { return std::string(b.begin() + std::ptrdiff_t(offset), b.begin() + std::ptrdiff_t(offset + 4)); }

std::unique_ptr<arranger_dsp_module> make(int32_t mode = arranger_dsp_module::mode_medium) {
    return std::make_unique<arranger_dsp_module>("ARRANGER 1", 3, module_open, nullptr, 0, plain_settings(), mode, 0, 0);
}

bytes region_chunk(const midi::midi_region& r) {
    bytes out(r.chunk_size());
    EXPECT_TRUE(r.write_chunk(out.data(), out.size()));
    return out;
}

// A module with two banks, one pattern and every fixed field set.
std::unique_ptr<arranger_dsp_module> full() {
    arranger_settings s(12.5f, 20.0f, 30.0f, 40.0f, 80.0f, -5, 7, 10, 120, 20, 110, 15, 2);
    auto m = std::make_unique<arranger_dsp_module>("ARRANGER 1", 3, module_open, nullptr,
                                                   arranger_dsp_module::start_next_beat, s,
                                                   arranger_dsp_module::mode_complex, 4,
                                                   arranger_dsp_module::option_continue |
                                                       arranger_dsp_module::option_latch);
    m->set_bank_source("src");
    m->add_bank(1, 36);
    m->set_track_region(0, 2 * 256 + 7, beats_from(60));
    m->set_preset_url("Groove Set");
    return m;
}

TEST(arranger_dsp_module, chunk_bytes) {
    auto m = full();
    const bytes region = region_chunk(beats_from(60));
    const bytes b = saved(*m);
    const std::size_t trrc = 32 + region.size();
    ASSERT_EQ(b.size(), 1120 + trrc + 2 * 32 + 10);
    EXPECT_EQ(tag_at(b, 0), "dsmd");
    EXPECT_EQ(word_at(b, 12), 7u);
    EXPECT_EQ(word_at(b, 16), 1010u);
    EXPECT_EQ(word_at(b, 96), 2u);
    EXPECT_EQ(word_at(b, 100), 12u);
    EXPECT_EQ(word_at(b, 104), 5u);
    EXPECT_EQ(word_at(b, 108), 4u);
    EXPECT_EQ(word_at(b, 112), std::bit_cast<uint32_t>(12.5f));
    EXPECT_EQ(word_at(b, 128), std::bit_cast<uint32_t>(80.0f));
    EXPECT_EQ(b[132], uint8_t(-5));
    EXPECT_EQ(b[133], 7);
    const uint32_t fixed[][2] = {{134, 10}, {138, 120}, {142, 20}, {146, 110}, {150, 15}, {154, 2},
                                 {158, 3},  {418, 2},   {422, 1},  {426, 0},   {430, 0}};
    for (const auto& f : fixed) EXPECT_EQ(word_at(b, f[0]), f[1]) << "offset " << f[0];
    EXPECT_EQ(std::string(b.begin() + 162, b.begin() + 166), std::string("src\0", 4));
    for (std::size_t i = 434; i < 1104; ++i) ASSERT_EQ(b[i], 0) << i;

    // The track region, then the banks, then the name.
    EXPECT_EQ(tag_at(b, 1104), "trrc");
    EXPECT_EQ(word_at(b, 1108), 24 + region.size());
    EXPECT_EQ(word_at(b, 1112), 1000u);
    EXPECT_EQ(word_at(b, 1116), 0u);
    EXPECT_EQ(word_at(b, 1120), 2u * 256 + 7);
    EXPECT_EQ(bytes(b.begin() + 1136, b.begin() + std::ptrdiff_t(1104 + trrc)), region);
    const std::size_t banks = 1104 + trrc;
    const bytes tbrc0 = fx_test::writer().tag("tbrc").word(24).word(1000).word(0).raw({0xFF}).zeros(15).out;
    const bytes tbrc1 = fx_test::writer().tag("tbrc").word(24).word(1000).word(1).raw({36}).zeros(15).out;
    EXPECT_EQ(bytes(b.begin() + std::ptrdiff_t(banks), b.begin() + std::ptrdiff_t(banks + 32)), tbrc0);
    EXPECT_EQ(bytes(b.begin() + std::ptrdiff_t(banks + 32), b.begin() + std::ptrdiff_t(banks + 64)), tbrc1);
    EXPECT_EQ(tag_at(b, banks + 64), "strn");
}

TEST(arranger_dsp_module, chunk_round_trip_and_refusals) {
    auto m = full();
    m->set_edit_slot(99);
    m->set_edit_bank(1);
    const bytes b = saved(*m);
    auto read = arranger_dsp_module::create(chunk_of(b), nullptr);
    ASSERT_NE(read, nullptr);
    auto& r = static_cast<arranger_dsp_module&>(*read);
    EXPECT_EQ(r.get_mode(), arranger_dsp_module::mode_complex);
    EXPECT_EQ(r.get_key(), 4);
    EXPECT_EQ(r.get_start_mode(), 5);
    EXPECT_EQ(r.get_options(), 12);
    EXPECT_EQ(r.get_settings().transpose.get(), -5);
    EXPECT_EQ(r.get_settings().grid, 15);
    EXPECT_EQ(r.get_bank_source(), "src");
    EXPECT_EQ(r.get_preset_url(), "Groove Set");
    EXPECT_EQ(r.get_edit_slot(), 1);
    EXPECT_EQ(r.get_edit_bank(), 0);
    ASSERT_EQ(r.get_banks().size(), 2u);
    EXPECT_EQ(r.get_banks()[1].keyswitch, 36);
    ASSERT_NE(r.get_track_region(0, 2 * 256 + 7), nullptr);
    EXPECT_EQ(r.get_track_region(0, 2 * 256 + 7)->get_events().size(), 4u);
    EXPECT_EQ(r.get_track_region_name(0, 2 * 256 + 7), "pattern");
    EXPECT_EQ(saved(r), b);
    EXPECT_EQ(find_module_factory(module_arranger), &arranger_dsp_module::create);

    bytes newer = b;
    chunks::write_be32(newer.data() + 16, 1011);
    EXPECT_EQ(arranger_dsp_module::create(chunk_of(newer), nullptr), nullptr);
    bytes other_type = b;
    chunks::write_be32(other_type.data() + 12, 9);
    EXPECT_EQ(arranger_dsp_module::create(chunk_of(other_type), nullptr), nullptr);

    // Newer track-region and bank chunks are passed over; a region that cannot be read too.
    bytes newer_subs = b;
    chunks::write_be32(newer_subs.data() + 1112, 1001);
    const std::size_t banks = b.size() - 26 - 64; // before the banks and the framed name
    chunks::write_be32(newer_subs.data() + banks + 32 + 8, 1001);
    auto partial = arranger_dsp_module::create(chunk_of(newer_subs), nullptr);
    ASSERT_NE(partial, nullptr);
    auto& p = static_cast<arranger_dsp_module&>(*partial);
    EXPECT_EQ(p.get_track_region_count(), 0u);
    EXPECT_EQ(p.get_banks().size(), 1u);
    bytes broken_region = b;
    broken_region[1136] = 'x'; // not a "terc" any more
    auto skipped = arranger_dsp_module::create(chunk_of(broken_region), nullptr);
    ASSERT_NE(skipped, nullptr);
    EXPECT_EQ(static_cast<arranger_dsp_module&>(*skipped).get_track_region_count(), 0u);
    EXPECT_EQ(static_cast<arranger_dsp_module&>(*skipped).get_banks().size(), 2u);
}

TEST(arranger_dsp_module, bank_source_longer_than_255_is_cut) {
    auto m = make();
    m->set_bank_source(std::string(300, 'a'));
    EXPECT_EQ(m->get_bank_source().size(), 255u);
    bytes b = saved(*m);
    chunks::write_be32(b.data() + 158, 4000); // a length no writer stores
    auto r = arranger_dsp_module::create(chunk_of(b), nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(static_cast<arranger_dsp_module&>(*r).get_bank_source(), std::string(255, 'a'));
}

TEST(arranger_dsp_module, older_chunks_with_bare_region_chunks) {
    const bytes fixed = saved(*make());
    const bytes with_events = region_chunk(beats_from(60));
    const bytes without = region_chunk(pattern({}));
    fx_test::writer w;
    w.raw(bytes(fixed.begin(), fixed.begin() + 1104)).raw(with_events).raw(without).raw(with_events);
    w.tag("terc").word(3).raw({1, 2, 3}); // too short to be a region: its slot stays empty
    w.raw(with_events);
    bytes b = w.out;
    chunks::write_be32(b.data() + 4, uint32_t(b.size() - 8));
    auto read = arranger_dsp_module::create(chunk_of(b), nullptr);
    ASSERT_NE(read, nullptr);
    auto& r = static_cast<arranger_dsp_module&>(*read);
    ASSERT_EQ(r.get_track_region_count(), 3u);
    EXPECT_NE(r.get_track_region(0, 0), nullptr);
    EXPECT_EQ(r.get_track_region(0, 1), nullptr); // no events
    EXPECT_NE(r.get_track_region(0, 2), nullptr);
    EXPECT_EQ(r.get_track_region(0, 3), nullptr);
    EXPECT_NE(r.get_track_region(0, 4), nullptr);
    // No bank chunk: one default bank that answers to no keyswitch.
    ASSERT_EQ(r.get_banks().size(), 1u);
    EXPECT_EQ(r.get_banks()[0].id, 0);
    EXPECT_EQ(r.get_banks()[0].keyswitch, -1);
}

TEST(arranger_dsp_module, hostile_chunks_are_refused_or_read_within_their_bytes) {
    const bytes good = saved(*full());
    module_test::sweep_chunk(good, [](const chunks::chunk& c) { return arranger_dsp_module::create(c, nullptr) != nullptr; });
    // A sub-chunk announcing more than the chunk holds ends the walk.
    bytes b = good;
    chunks::write_be32(b.data() + 1108, 0x7FFFFFFF);
    auto r = arranger_dsp_module::create(chunk_of(b), nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(static_cast<arranger_dsp_module&>(*r).get_track_region_count(), 0u);
}

TEST(arranger_dsp_module, bank_file_export_and_import_renumbers) {
    auto source = full();
    source->set_track_region(1, 3, beats_from(48));
    source->set_track_region(1, 6, beats_from(50));
    const std::string file = source->export_bank(1);
    const bytes b(file.begin(), file.end());
    ASSERT_EQ(b.size(), 32 + 32 + 2 * (32 + region_chunk(beats_from(48)).size()));
    EXPECT_EQ(tag_at(b, 0), "dsmd");
    EXPECT_EQ(word_at(b, 4), b.size() - 8);
    EXPECT_EQ(word_at(b, 8), 1000u);
    EXPECT_EQ(tag_at(b, 32), "tbrc");
    EXPECT_EQ(tag_at(b, 64), "trrc");

    auto target = make();
    target->add_bank(1, 40);
    target->set_track_region(1, 3, beats_from(70));
    target->import_bank(chunk_of(b));
    ASSERT_EQ(target->get_banks().size(), 3u);
    EXPECT_EQ(target->get_banks()[2].id, 2);
    EXPECT_EQ(target->get_banks()[2].keyswitch, 36);
    EXPECT_EQ(target->get_edit_bank(), 2);
    ASSERT_NE(target->get_track_region(2, 3), nullptr);
    EXPECT_EQ(target->get_track_region(2, 3)->get_events()[0].data1, 48);
    EXPECT_NE(target->get_track_region(2, 6), nullptr);
    EXPECT_EQ(target->get_track_region(1, 3)->get_events()[0].data1, 70); // its own bank 1 untouched

    bytes newer = b;
    chunks::write_be32(newer.data() + 8, 1001);
    target->import_bank(chunk_of(newer));
    EXPECT_EQ(target->get_banks().size(), 3u);
}

TEST(arranger_dsp_module, bank_file_import_is_whole_or_nothing) {
    auto source = full();
    source->set_track_region(1, 3, beats_from(48));
    const std::string file = source->export_bank(1);
    const bytes good(file.begin(), file.end());
    // The bank entry twice: one bank comes in, numbers stay dense.
    bytes twice(good.begin(), good.begin() + 64);
    twice.insert(twice.end(), good.begin() + 32, good.end());
    chunks::write_be32(twice.data() + 4, uint32_t(twice.size() - 8));
    // No bank entry: the new bank has no keyswitch.
    bytes none(good.begin(), good.begin() + 32);
    none.insert(none.end(), good.begin() + 64, good.end());
    chunks::write_be32(none.data() + 4, uint32_t(none.size() - 8));
    struct row {
        const char* name;
        bytes file;
        std::size_t banks;
        int32_t keyswitch;
    };
    const row rows[] = {{"twice", twice, 2, 36}, {"none", none, 2, -1}};
    for (const row& r : rows) {
        auto target = make();
        target->import_bank(chunk_of(r.file));
        ASSERT_EQ(target->get_banks().size(), r.banks) << r.name;
        EXPECT_EQ(target->get_banks()[1].id, 1) << r.name;
        EXPECT_EQ(target->get_banks()[1].keyswitch, r.keyswitch) << r.name;
        EXPECT_NE(target->get_track_region(1, 3), nullptr) << r.name;
    }
    // A pattern chunk running past the end: an error, and nothing of the file arrives.
    bytes past = good;
    chunks::write_be32(past.data() + 64 + 4, uint32_t(past.size()));
    auto target = make();
    EXPECT_THROW(target->import_bank(chunk_of(past)), err::runtime_error);
    EXPECT_EQ(target->get_banks().size(), 1u);
    EXPECT_EQ(target->get_track_region_count(), 0u);
    EXPECT_EQ(target->get_edit_bank(), 0);
}

TEST(arranger_dsp_module, parameters) {
    struct row {
        int32_t index;
        float set;
        double get;
    };
    const row rows[] = {
        {0, 0.125f, 0.125},    {1, 0.5f, 0.5},      {4, 2.0f, 1.0},  {5, 0.0f, 0.0},   {5, 1.0f, 1.0},
        {6, 0.5f, 0.5},        {7, 1.0f, 1.0},      {10, -1.0f, 0.0}, {11, 1.0f, 1.0},  {11, 0.99f, 0.0},
        {12, 1.0f, 1.0},       {15, 1.0f, 1.0},     {16, 0.0f, 0.0},  {16, 1.0f, 1.0},  {17, 0.5f, 0.5},
        {18, 0.5f, 0.5},       {18, 1.0f, 1.0},
    };
    for (const row& r : rows) {
        auto m = make();
        m->set_parameter(r.index, r.set);
        const tagged_value v = m->get_parameter(r.index);
        EXPECT_EQ(v.tag, tagged_value::tag_normalized) << r.index;
        EXPECT_NEAR(v.value, r.get, 1e-6) << "parameter " << r.index << " set " << r.set;
    }
    auto m = make();
    m->set_parameter(18, 0.5f);
    EXPECT_EQ(m->get_start_mode(), arranger_dsp_module::start_next_beat);
    m->set_parameter(18, 1.0f / 6.0f);
    EXPECT_EQ(m->get_start_mode(), arranger_dsp_module::start_live_1);
    m->set_parameter(16, 0.0f);
    EXPECT_EQ(m->get_settings().grid, -1);
    m->set_parameter(16, 1.0f);
    EXPECT_EQ(m->get_settings().grid, 0); // 32 beats, the longest
    m->set_parameter(17, 0.0f);
    EXPECT_EQ(m->get_settings().speed, 3);
    m->set_parameter(5, 0.0f);
    EXPECT_EQ(m->get_settings().transpose.get(), -127);
    m->set_parameter(15, 1.0f);
    EXPECT_TRUE(m->is_off());
    m->set_parameter(14, 1.0f);
    EXPECT_TRUE(m->has_option(arranger_dsp_module::option_midi_out));
    EXPECT_EQ(m->get_parameter(19).tag, tagged_value::tag_none);
}

TEST(arranger_dsp_module, info_text_accord) {
    struct row {
        int32_t mode;
        std::initializer_list<int32_t> notes;
        const char* text;
    };
    const row rows[] = {
        {arranger_dsp_module::mode_medium, {}, "- -"},
        {arranger_dsp_module::mode_medium, {57, 60, 64}, "A min"},
        {arranger_dsp_module::mode_single, {60}, "C3"},
        {arranger_dsp_module::mode_single, {1}, "C#-2"},
        {arranger_dsp_module::mode_easy, {60, 64, 67}, "C"},
    };
    for (const row& r : rows) {
        auto m = make(r.mode);
        for (int32_t n : r.notes) m->hold_note(n, 100);
        EXPECT_EQ(m->get_info_text("ACCORD"), r.text);
        EXPECT_EQ(m->get_info_text("other"), "");
    }
    auto m = make();
    m->hold_note(57, 100);
    m->hold_note(60, 100);
    m->release_note(57, 0);
    m->release_note(60, 0);
    EXPECT_EQ(m->get_info_text("accord"), "- -");
}

TEST(arranger_dsp_module, patterns_zones_bypass_and_copy_assignment) {
    auto m = make();
    m->set_edit_slot(7);
    m->set_edit_region(beats_from(60));
    ASSERT_NE(m->get_track_region(0, 7), nullptr);
    m->set_track_region(0, 7, beats_from(62)); // replaces: one region per slot
    EXPECT_EQ(m->get_track_region_count(), 1u);
    EXPECT_EQ(m->get_track_region(0, 7)->get_events()[0].data1, 62);

    EXPECT_FALSE(m->is_track_region_bypassed(0, 7));
    m->toggle_track_region_bypass(0, 7);
    EXPECT_TRUE(m->is_track_region_bypassed(0, 7));

    std::string zone;
    ASSERT_TRUE(m->write_track_zone(0, 7, zone));
    EXPECT_FALSE(m->write_track_zone(0, 8, zone));
    m->set_track_region_from_zone(chunk_of(bytes(zone.begin(), zone.end())), 1, 5);
    ASSERT_NE(m->get_track_region(1, 5), nullptr);
    EXPECT_EQ(m->get_track_region(1, 5)->get_events()[0].data1, 62);
    bytes not_a_zone = fx_test::writer().tag("zone").word(4).word(0).out;
    EXPECT_THROW(m->set_track_region_from_zone(chunk_of(not_a_zone), 1, 6), err::exception);

    auto copy = make(arranger_dsp_module::mode_single);
    *copy = *m;
    EXPECT_EQ(copy->get_mode(), arranger_dsp_module::mode_medium);
    EXPECT_EQ(copy->get_edit_slot(), 7);
    EXPECT_EQ(copy->get_track_zone(0, 7).get(), m->get_track_zone(0, 7).get()); // shared
    m->remove_track_region(0, 7);
    EXPECT_EQ(m->get_track_region(0, 7), nullptr);
    EXPECT_NE(copy->get_track_region(0, 7), nullptr);
}

TEST(arranger_dsp_module, read_chunk_takes_an_arranger_preset_but_not_a_step_sequencer_pro) {
    auto preset = full();
    auto m = make();
    m->load_chunk(chunk_of(saved(*preset)));
    EXPECT_EQ(m->get_mode(), arranger_dsp_module::mode_complex);
    EXPECT_EQ(m->get_display_name(), "ARRANGER 1");
    EXPECT_EQ(m->get_banks().size(), 2u);
    auto other = make();
    bytes pro = saved(*preset);
    chunks::write_be32(pro.data() + 12, 9);
    other->load_chunk(chunk_of(pro));
    EXPECT_EQ(other->get_mode(), arranger_dsp_module::mode_medium);
    EXPECT_EQ(other->get_banks().size(), 1u);
}

// ---- automatic import ----

class temp_folder {
public:
    temp_folder() {
        char name[] = "/tmp/arranger_import_XXXXXX";
        path_ = mkdtemp(name);
    }
    ~temp_folder() { std::filesystem::remove_all(path_); }
    files::filepath write(const std::string& name, const std::string& data) const {
        std::ofstream(path_ + "/" + name, std::ios::binary) << data;
        return files::filepath(path_ + "/" + name);
    }

private:
    std::string path_;
};

std::string one_note_file(int key) {
    using namespace smf_writer;
    return header(0, 1, 480) +
           track(event(0, {0x90, key, 100}) + event(480, {0x80, key, 0}) + end_of_track(1440));
}

TEST(arranger_dsp_module, auto_import_assigns_files_by_their_names) {
    struct row {
        const char* name;
        int32_t slot; // -1: not assigned
    };
    const row rows[] = {
        {"Groove X C min.mid", 6},
        {"Groove (C D# G).mid", 7},
        {"Bass X C3.mid", 3072 + 60},
        {"Funk x Y X D.mid", 2 * 256 + 1},
        {"Box x F# min 7 Y4.mid", 6 * 256 + 14},
        {"Pad (A C E).mid", 9 * 256 + 7},
        {"Plain.mid", -1},
        {"Top (G8 C).mid", 7 * 256 + 1}, // C cannot rise above 127: the reading ends after G8
    };
    temp_folder folder;
    for (const row& r : rows) {
        auto m = make();
        m->set_edit_bank(0);
        m->auto_import({folder.write(r.name, one_note_file(60))});
        if (r.slot < 0) {
            EXPECT_LE(m->get_track_region_count(), 1u) << r.name;
            continue;
        }
        ASSERT_NE(m->get_track_region(0, r.slot), nullptr) << r.name;
        EXPECT_EQ(m->get_track_region_count(), 1u) << r.name;
        EXPECT_EQ(m->get_track_region_name(0, r.slot).substr(0, 6), std::string(r.name).substr(0, 6));
        EXPECT_EQ(m->get_track_region(0, r.slot)->get_events().size(), 1u);
    }
    auto single = make(arranger_dsp_module::mode_single);
    EXPECT_EQ(single->slot_from_file_name("Groove (C D# G).mid"), 3072);
}

TEST(arranger_dsp_module, auto_import_ends_with_the_importers_error) {
    temp_folder folder;
    auto m = make();
    m->set_edit_bank(1);
    const std::vector<files::filepath> paths = {folder.write("A X C.mid", one_note_file(60)),
                                                folder.write("B X D.mid", "not a midi file"),
                                                folder.write("C X E.mid", one_note_file(60))};
    try {
        m->auto_import(paths);
        FAIL() << "no error";
    } catch (const err::exception& e) {
        EXPECT_EQ(std::string(e.what()), "midi_file_importer::import() file not valid!");
    }
    EXPECT_NE(m->get_track_region(1, 1), nullptr);           // before the broken file
    EXPECT_EQ(m->get_track_region(1, 4 * 256 + 1), nullptr); // after it
}

} // namespace
