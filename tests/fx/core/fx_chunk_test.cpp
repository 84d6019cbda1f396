#include "fx/core/fx_chunk.h"

#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <string>

#include "chunk_bytes.h"
#include "test_fx_modules.h"

using namespace dsp::sampler;
using namespace fx_test;

namespace {

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

} // namespace

TEST(dfxm_chunk, exact_bytes_of_a_saved_module) {
    gain_module m(" 1", 7, fx_open | fx_selected, 1, 3.5f);
    m.set_preset_url("vfs://fx/a");
    EXPECT_EQ(m.get_chunk_size(), 176u + 10u);
    const bytes expected = dfxm_bytes(1, 1001, 7, " 1", 6, {bits(3.5f)}, "vfs://fx/a");
    EXPECT_EQ(saved(m), expected);
    // The header words, spelled out.
    EXPECT_EQ(std::string(expected.begin(), expected.begin() + 4), "dfxm");
    EXPECT_EQ(word_at(expected, 4), 178u);
    EXPECT_EQ(word_at(expected, 8), 1000u);
    EXPECT_EQ(word_at(expected, 12), 1u);
    EXPECT_EQ(word_at(expected, 16), 1001u);
    EXPECT_EQ(word_at(expected, 20), 7u);
    EXPECT_EQ(word_at(expected, 24), 2u);
    EXPECT_EQ(word_at(expected, 92), 6u);
    EXPECT_EQ(std::string(expected.begin() + 160, expected.begin() + 164), "strn");
}

TEST(dfxm_chunk, an_empty_url_still_writes_its_strn) {
    gain_module m;
    EXPECT_EQ(m.get_chunk_size(), 176u);
    const bytes b = saved(m);
    ASSERT_EQ(b.size(), 176u);
    EXPECT_EQ(bytes(b.begin() + 160, b.end()), (bytes{'s', 't', 'r', 'n', 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(dfxm_chunk, a_buffer_too_small_gets_nothing) {
    gain_module m;
    bytes b(175, 0xAB);
    EXPECT_FALSE(m.save_chunk(b.data(), 175));
    EXPECT_EQ(b, bytes(175, 0xAB));
}

TEST(dfxm_chunk, instance_names_are_cut_to_the_types_limit) {
    const std::string forty(40, 'n');
    struct row {
        int32_t type;
        std::size_t kept;
    };
    for (const row& r : {row{1, 31}, row{12, 40}, row{51, 31}}) {
        gain_module m(forty, 1, 0, r.type, 0.0f);
        const bytes b = saved(m);
        EXPECT_EQ(word_at(b, 24), r.kept) << r.type;
        const std::unique_ptr<gain_module> back = gain_module::create_from_chunk(chunk_of(b));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->get_instance_name(), forty.substr(0, r.kept)) << r.type;
    }
}

TEST(dfxm_chunk, round_trip_keeps_identity_values_and_url) {
    gain_module m(" 3", 12, fx_bypassed | fx_kept | 0x100, 1, -7.5f);
    m.set_preset_url("vfs://presets/warm");
    const std::unique_ptr<gain_module> back = gain_module::create_from_chunk(chunk_of(saved(m)));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_instance_name(), " 3");
    EXPECT_EQ(back->get_id(), 12);
    EXPECT_EQ(back->get_flags(), uint32_t(fx_bypassed | fx_kept | 0x100));
    EXPECT_EQ(back->get_parameter(0), m.get_parameter(0));
    EXPECT_EQ(back->get_preset_url(), "vfs://presets/warm");
    EXPECT_EQ(saved(*back), saved(m));
}

TEST(dfxm_chunk, a_newer_state_version_gives_no_module_and_changes_nothing) {
    const bytes newer = dfxm_bytes(1, 1002, 1, " 1", 0, {bits(6.0f)});
    EXPECT_EQ(gain_module::create_from_chunk(chunk_of(newer)), nullptr);
    gain_module m(" 2", 4, fx_open, 1, 0.0f);
    m.load_chunk(chunk_of(newer));
    EXPECT_EQ(m.gain(), 1.0f);
    // 1001 itself loads.
    EXPECT_NE(gain_module::create_from_chunk(chunk_of(dfxm_bytes(1, 1001, 1, " 1", 0, {bits(6.0f)}))), nullptr);
}

TEST(dfxm_chunk, load_chunk_takes_settings_and_keeps_identity) {
    module_log log;
    gain_module target(" 2", 4, fx_open | fx_selected, 1, 0.0f, &log);
    target.set_sample_rate(96000);
    target.set_channel_info(audio_channel_info(0));
    target.clear_changed();
    target.load_chunk(chunk_of(dfxm_bytes(1, 1001, 99, " 8", fx_bypassed, {bits(6.0f)}, "vfs://x")));
    EXPECT_EQ(target.gain(), 2.0f);
    EXPECT_EQ(target.get_preset_url(), "vfs://x");
    EXPECT_EQ(target.get_instance_name(), " 2");
    EXPECT_EQ(target.get_id(), 4);
    EXPECT_EQ(target.get_flags(), uint32_t(fx_open | fx_selected));
    EXPECT_EQ(target.get_sample_rate(), 96000.0f);
    EXPECT_FALSE(target.is_changed());
    EXPECT_EQ(target.get_channel_info().get_layout_id(), 0);
    EXPECT_EQ(log.resets, 1);
}

TEST(dfxm_chunk, load_chunk_ignores_other_types_and_tags) {
    gain_module m(" 1", 1, 0, 1, 0.0f);
    m.load_chunk(chunk_of(dfxm_bytes(4, 1001, 1, " 1", 0, {bits(6.0f)})));
    EXPECT_EQ(m.gain(), 1.0f);
    bytes other = dfxm_bytes(1, 1001, 1, " 1", 0, {bits(6.0f)});
    other[0] = 'x';
    m.load_chunk(chunk_of(other));
    EXPECT_EQ(m.gain(), 1.0f);
}

TEST(fx_chunk_reader, refuses_what_it_cannot_read_whole) {
    using result = fx_chunk_reader::result;
    std::optional<fx_chunk_reader> r;
    const bytes good = dfxm_bytes(1, 1001, 3, " 1", 0, {bits(1.0f)});
    EXPECT_EQ(fx_chunk_reader::read(chunk_of(good), 160, 1001, r), result::ok);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_id(), 3);
    // The fixed record cut short.
    const bytes cut(good.begin(), good.begin() + 150);
    EXPECT_EQ(fx_chunk_reader::read(chunk_of(cut), 160, 1001, r), result::too_short);
    EXPECT_FALSE(r);
    EXPECT_EQ(fx_chunk_reader::read(chunk_of(bytes(good.begin(), good.begin() + 8)), 160, 1001, r), result::too_short);
    bytes tagged = good;
    tagged[3] = 'n';
    EXPECT_EQ(fx_chunk_reader::read(chunk_of(tagged), 160, 1001, r), result::not_dfxm);
    EXPECT_EQ(fx_chunk_reader::read(chunk_of(good), 160, 1000, r), result::newer_version);
}

TEST(fx_chunk_reader, name_length_past_the_field_reads_as_64) {
    bytes b = dfxm_bytes(1, 1001, 3, std::string(64, 'q'), 0, {});
    chunks::write_be32(b.data() + 24, 5000);
    std::optional<fx_chunk_reader> r;
    ASSERT_EQ(fx_chunk_reader::read(chunk_of(b), 160, 1001, r), fx_chunk_reader::result::ok);
    EXPECT_EQ(r->get_name(), std::string(64, 'q'));
}

TEST(fx_chunk_reader, preset_url_from_the_sub_chunks_behind_the_record) {
    struct row {
        const char* what;
        bytes tail;
        std::string url;
    };
    const row rows[] = {
        {"plain", writer().strn("vfs://a").out, "vfs://a"},
        {"other tags skipped", writer().tag("abcd").word(3).text("xyz").strn("vfs://b").out, "vfs://b"},
        {"empty text ignored", writer().strn("").out, ""},
        {"leading word not 0", writer().tag("strn").word(9).word(1).word(1).text("z").out, ""},
        {"length past its chunk", writer().tag("strn").word(9).word(0).word(50).text("z").out, ""},
        {"sub-chunk past the end", writer().tag("strn").word(200).word(0).word(1).text("z").out, ""},
        {"half a header", bytes{'s', 't', 'r'}, ""},
        {"nothing", bytes{}, ""},
    };
    for (const row& r : rows) {
        bytes b = dfxm_bytes(1, 1001, 3, " 1", 0, {});
        b.resize(160);
        b.insert(b.end(), r.tail.begin(), r.tail.end());
        chunks::write_be32(b.data() + 4, uint32_t(b.size() - 8));
        std::optional<fx_chunk_reader> reader;
        ASSERT_EQ(fx_chunk_reader::read(chunk_of(b), 160, 1001, reader), fx_chunk_reader::result::ok) << r.what;
        EXPECT_EQ(reader->get_preset_url(), r.url) << r.what;
    }
}

TEST(fx_chunk_reader, peek_reads_only_what_is_there) {
    const bytes b = dfxm_bytes(21, 1011, 3, " 1", 0, {});
    const fx_chunk_header full = peek_fx_chunk(chunk_of(b));
    EXPECT_TRUE(full.is_dfxm);
    EXPECT_TRUE(full.has_identity);
    EXPECT_EQ(full.container_version, 1000u);
    EXPECT_EQ(full.type_id, 21);
    EXPECT_EQ(full.state_version, 1011);
    const fx_chunk_header part = peek_fx_chunk(chunk_of(bytes(b.begin(), b.begin() + 18)));
    EXPECT_EQ(part.type_id, 21);
    EXPECT_EQ(part.state_version, 0);
    EXPECT_FALSE(part.has_identity);
    const fx_chunk_header none = peek_fx_chunk(chunks::chunk(dfxm_tag, nullptr));
    EXPECT_EQ(none.container_version, 0u);
}

TEST(fx_chunk_reader, sub_chunks_may_start_past_the_record_and_text_is_read_within_bounds) {
    // A record of 160 bytes, then three bytes of inline text, then the 'strn'.
    fx_test::writer w;
    w.tag("dfxm").word(160 + 3 + 16 + 2 - 8).word(1000).word(39).word(1011).word(1).word(0).zeros(64).word(0);
    w.zeros(64).text("abc").strn("xy");
    const chunks::chunk chunk = fx_test::chunk_of(w.out);
    std::optional<fx_chunk_reader> r;
    ASSERT_EQ(fx_chunk_reader::read(chunk, 160, 1011, r, dfxm_tag, 163), fx_chunk_reader::result::ok);
    EXPECT_EQ(r->get_preset_url(), "xy");
    EXPECT_EQ(r->get_chunk_size(), w.out.size());
    EXPECT_EQ(r->text_at(160, 3), "abc");
    EXPECT_EQ(r->text_at(160, 100), "");
    EXPECT_EQ(r->text_at(4, 1), "");
    // From the end of the record the text is not a sub-chunk; past the end there is none.
    ASSERT_EQ(fx_chunk_reader::read(chunk, 160, 1011, r), fx_chunk_reader::result::ok);
    EXPECT_EQ(r->get_preset_url(), "");
    ASSERT_EQ(fx_chunk_reader::read(chunk, 160, 1011, r, dfxm_tag, 5000), fx_chunk_reader::result::ok);
    EXPECT_EQ(r->get_preset_url(), "");
}
