#include "fx/core/dsp_fx_chain.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>
#include <vector>

#include "base/err/exception.h"
#include "chunk_bytes.h"
#include "test_fx_modules.h"

using namespace dsp::sampler;
using namespace fx_test;

namespace {

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// An 'mfxc' chunk around the given module chunks.
bytes mfxc_bytes(const std::vector<bytes>& modules, int32_t counter, const std::string& name,
                 uint32_t version = 1000) {
    writer w;
    std::size_t size = 64 + 16 + name.size();
    for (const bytes& m : modules) size += m.size();
    w.tag("mfxc").word(uint32_t(size - 8)).word(version).word(uint32_t(modules.size())).word(uint32_t(counter));
    w.zeros(44);
    for (const bytes& m : modules) w.raw(m);
    w.strn(name);
    return w.out;
}

std::vector<std::string> listing(dsp_fx_chain& chain) {
    std::vector<std::string> out;
    chain.for_each_module([&](dsp_fx_module& m) { out.push_back(m.get_display_name() + " #" + std::to_string(m.get_id())); });
    return out;
}

// Collects what the chain logs while it lives.
struct log_capture {
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    log_capture() {
        lines().clear();
        previous_ = err::get_log_hook();
        err::set_log_hook([](const std::string& text, int, int) { lines().push_back(text); });
    }
    ~log_capture() { err::set_log_hook(previous_); }
    err::log_hook previous_;
};

} // namespace

TEST(mfxc_chunk, exact_bytes_of_a_saved_chain) {
    dsp_fx_chain chain;
    chain.set_name("Lead");
    chain.add_module(std::make_unique<gain_module>(1, 6.0f));
    chain.add_module(std::make_unique<gain_module>(4, -3.0f));
    const bytes first = dfxm_bytes(1, 1001, 1, " 1", fx_open, {bits(6.0f)});
    const bytes second = dfxm_bytes(4, 1001, 2, " 1", fx_open, {bits(-3.0f)});
    const bytes expected = mfxc_bytes({first, second}, 2, "Lead");
    EXPECT_EQ(chain.get_chunk_size(), 64u + 176 + 176 + 16 + 4);
    EXPECT_EQ(saved(chain), expected);
    EXPECT_EQ(std::string(expected.begin(), expected.begin() + 4), "mfxc");
    EXPECT_EQ(word_at(expected, 4), uint32_t(expected.size() - 8));
    EXPECT_EQ(word_at(expected, 8), 1000u);
    EXPECT_EQ(word_at(expected, 12), 2u);
    EXPECT_EQ(word_at(expected, 16), 2u);
    EXPECT_EQ(bytes(expected.begin() + 20, expected.begin() + 64), bytes(44, 0));
}

TEST(mfxc_chunk, a_buffer_too_small_gets_nothing) {
    dsp_fx_chain chain;
    chain.add_module(std::make_unique<gain_module>(1));
    const uint32_t size = chain.get_chunk_size();
    bytes b(size - 1, 0x5A);
    EXPECT_FALSE(chain.save_chunk(b.data(), size - 1));
    EXPECT_EQ(b, bytes(size - 1, 0x5A));
}

TEST(mfxc_chunk, load_renames_keeps_ids_and_takes_counter_and_name) {
    // Two modules of a type kept as placeholders, stored as " 5" and " 7" with ids 5 and 7.
    const bytes stored = mfxc_bytes({dfxm_bytes(37, 1001, 5, " 5", 0, {bits(1.0f)}),
                                     dfxm_bytes(37, 1001, 7, " 7", fx_bypassed, {bits(2.0f)})},
                                    9, "Pad");
    dsp_fx_chain chain;
    chain.set_sample_rate(48000);
    chain.load_chunk(chunk_of(stored), fx_load_context{});
    EXPECT_EQ(listing(chain), (std::vector<std::string>{"positioner 1 #5", "positioner 2 #7"}));
    EXPECT_EQ(chain.get_id_counter(), 9);
    EXPECT_EQ(chain.get_name(), "Pad");
    EXPECT_TRUE(chain.find_by_id(7, [](dsp_fx_module& m) { EXPECT_EQ(m.get_sample_rate(), 48000.0f); }));
    EXPECT_EQ(chain.get_module_parameter(7, -1), 1.0f);
    // Saved back, the modules carry their new names; everything else is as stored.
    const bytes expected = mfxc_bytes({dfxm_bytes(37, 1001, 5, " 1", 0, {bits(1.0f)}),
                                       dfxm_bytes(37, 1001, 7, " 2", fx_bypassed, {bits(2.0f)})},
                                      9, "Pad");
    EXPECT_EQ(saved(chain), expected);
}

TEST(mfxc_chunk, round_trip_is_byte_identical) {
    dsp_fx_chain original;
    original.set_name("Drums");
    original.add_module(std::make_unique<gain_module>(37, 6.0f));
    original.add_module(std::make_unique<gain_module>(16, -1.5f));
    original.add_module(std::make_unique<gain_module>(37, 0.5f));
    EXPECT_TRUE(original.find_by_id(3, [](dsp_fx_module& m) { m.set_preset_url("vfs://presets/x"); }));
    original.set_module_parameter(2, -1, 1.0f); // bypass through parameter -1
    const bytes first = saved(original);
    EXPECT_EQ(word_at(first, 64 + 176 + 92), uint32_t(fx_open | fx_bypassed));

    dsp_fx_chain copy;
    copy.load_chunk(chunk_of(first), fx_load_context{});
    EXPECT_EQ(listing(copy), (std::vector<std::string>{"positioner 1 #1", "analog clipper 1 #2", "positioner 2 #3"}));
    EXPECT_EQ(copy.get_module_parameter(2, -1), 1.0f);
    EXPECT_EQ(saved(copy), first);
}

TEST(mfxc_chunk, unknown_type_ids_are_kept_and_saved_back_identically) {
    // Type 10 (no type has it), a future type 90, and a type kept as a placeholder.
    const bytes stored = mfxc_bytes({dfxm_bytes(10, 1001, 1, " 1", 0, {1, 2, 3}),
                                     dfxm_bytes(90, 2000, 2, " 1", fx_open, {4}, "vfs://future", 212),
                                     dfxm_bytes(37, 1001, 3, " 1", 0, {bits(0.0f)})},
                                    3, "Keys");
    dsp_fx_chain chain;
    chain.load_chunk(chunk_of(stored), fx_load_context{});
    EXPECT_EQ(listing(chain),
              (std::vector<std::string>{"unknown effect 1 #1", "unknown effect 1 #2", "positioner 1 #3"}));
    EXPECT_EQ(saved(chain), stored);
}

TEST(mfxc_chunk, selected_only_saves) {
    dsp_fx_chain chain;
    chain.set_name("S");
    chain.add_module(std::make_unique<gain_module>(1));
    chain.add_module(std::make_unique<gain_module>(4));
    // None selected: the 64-byte header with count 0 and the name.
    EXPECT_EQ(chain.get_selected_chunk_size(), 64u + 16 + 1);
    bytes none(chain.get_selected_chunk_size());
    ASSERT_TRUE(chain.save_selected_chunk(none.data(), uint32_t(none.size())));
    EXPECT_EQ(none, mfxc_bytes({}, 2, "S"));

    EXPECT_TRUE(chain.find_by_id(2, [](dsp_fx_module& m) { m.set_flag(fx_selected, true); }));
    bytes one(chain.get_selected_chunk_size());
    ASSERT_TRUE(chain.save_selected_chunk(one.data(), uint32_t(one.size())));
    EXPECT_EQ(one, mfxc_bytes({dfxm_bytes(4, 1001, 2, " 1", fx_open | fx_selected, {0})}, 2, "S"));
    EXPECT_FALSE(chain.save_selected_chunk(one.data(), uint32_t(one.size() - 1)));
}

TEST(mfxc_chunk, loading_appends_to_what_is_there) {
    dsp_fx_chain chain;
    chain.add_module(std::make_unique<gain_module>(1));
    chain.load_chunk(chunk_of(mfxc_bytes({dfxm_bytes(1, 1001, 8, " 1", 0, {0})}, 8, "")), fx_load_context{});
    EXPECT_EQ(listing(chain), (std::vector<std::string>{"x filter 1 #1", "x filter 2 #8"}));
    EXPECT_EQ(chain.get_name(), ""); // an empty stored name leaves the name alone
    chain.add_module(std::make_unique<gain_module>(4));
    EXPECT_TRUE(chain.find_by_display_name("compressor 1", [](dsp_fx_module& m) { EXPECT_EQ(m.get_id(), 9); }));
}

TEST(mfxc_chunk, chunks_of_another_tag_or_version_change_nothing) {
    dsp_fx_chain chain;
    const bytes module = dfxm_bytes(1, 1001, 1, " 1", 0, {0});
    chain.load_chunk(chunk_of(mfxc_bytes({module}, 4, "x", 1001)), fx_load_context{});
    bytes other_tag = mfxc_bytes({module}, 4, "x");
    other_tag[0] = 'M';
    chain.load_chunk(chunk_of(other_tag), fx_load_context{});
    EXPECT_EQ(chain.size(), 0u);
    EXPECT_EQ(chain.get_id_counter(), 0);
    EXPECT_EQ(chain.get_name(), "");
}

TEST(mfxc_chunk, a_header_without_room_for_sub_chunks_sets_only_the_counter) {
    dsp_fx_chain chain;
    bytes b = mfxc_bytes({}, 6, "");
    b.resize(71);
    chunks::write_be32(b.data() + 4, 63);
    chain.load_chunk(chunk_of(b), fx_load_context{});
    EXPECT_EQ(chain.get_id_counter(), 6);
    EXPECT_EQ(chain.size(), 0u);
}

TEST(mfxc_chunk, unreadable_module_chunks_are_skipped_with_a_log_line) {
    log_capture log;
    const bytes newer = dfxm_bytes(1, 1002, 1, " 1", 0, {0});
    const bytes good = dfxm_bytes(4, 1001, 2, " 1", 0, {0});
    bytes cut = dfxm_bytes(2, 1001, 3, " 1", 0, {});
    cut.resize(40);
    chunks::write_be32(cut.data() + 4, 32);
    bytes other_container = dfxm_bytes(2, 1001, 4, " 1", 0, {});
    chunks::write_be32(other_container.data() + 8, 999);
    dsp_fx_chain chain;
    chain.load_chunk(chunk_of(mfxc_bytes({newer, cut, other_container, good}, 4, "")), fx_load_context{});
    EXPECT_EQ(listing(chain), (std::vector<std::string>{"compressor 1 #2"}));
    ASSERT_EQ(log_capture::lines().size(), 2u);
    EXPECT_EQ(log_capture::lines()[0],
              "dsp_fx_chain::load_chunk: effect chunk of type id 1 (x filter) skipped: its state version 1002 is "
              "newer than this version reads (1001)");
    EXPECT_EQ(log_capture::lines()[1],
              "dsp_fx_chain::load_chunk: effect chunk of type id 2 (lofi) skipped: it is too short to hold a module");
}

// Every prefix and a bounded set of damaged copies of a real chain chunk load without a fault.
TEST(mfxc_chunk, damaged_chunks_never_crash) {
    log_capture quiet;
    dsp_fx_chain source;
    source.set_name("Damage");
    source.add_module(std::make_unique<gain_module>(1));
    source.add_module(std::make_unique<gain_module>(57));
    const bytes good = saved(source);
    for (std::size_t length = 8; length < good.size(); ++length) {
        bytes cut(good.begin(), good.begin() + length);
        chunks::write_be32(cut.data() + 4, uint32_t(length - 8));
        dsp_fx_chain chain;
        chain.load_chunk(chunk_of(cut), fx_load_context{});
        bytes again(chain.get_chunk_size());
        ASSERT_TRUE(chain.save_chunk(again.data(), uint32_t(again.size())));
    }
    std::mt19937 gen(1234);
    for (int round = 0; round < 300; ++round) {
        bytes damaged = good;
        for (int k = 0; k < 4; ++k) damaged[8 + gen() % (damaged.size() - 8)] = uint8_t(gen());
        dsp_fx_chain chain;
        chain.load_chunk(chunk_of(damaged), fx_load_context{});
        bytes again(chain.get_chunk_size());
        ASSERT_TRUE(chain.save_chunk(again.data(), uint32_t(again.size())));
    }
}
