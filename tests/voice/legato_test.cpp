#include "voice/legato.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/err/exception.h"
#include "fx/core/chunk_bytes.h"
#include "modulation/chunk_sweep.h"

namespace {

using dsp::sampler::legato;
using dsp::sampler::legato_list;
using fx_test::bytes;
using fx_test::word_at;

bytes raw(const legato& l) {
    bytes out(legato::raw_size);
    EXPECT_TRUE(l.write_raw(out.data(), out.size()));
    return out;
}

float float_at(const bytes& b, std::size_t offset) { return std::bit_cast<float>(word_at(b, offset)); }

std::string error_of(const bytes& record) {
    try {
        legato l(record.data(), record.size());
    } catch (const err::runtime_error& e) {
        return e.what();
    }
    return {};
}

legato filled() {
    legato l("glide up", 7);
    l.lowest_key = 36;
    l.highest_key = 96;
    l.transpose.set(-12);
    l.start_offset.set(120.0f);
    l.random_start_range.set(-30.0f);
    l.fade_in_time.set(80.0f);
    l.fade_in_curve.set(-25.0f);
    l.fade_time.set(60.0f);
    l.fade_level.set(-50.0f);
    l.delay.set(15.0f);
    l.second_up_id = 11;
    l.fade_out_time.set(9.0f);
    l.ghost_key = 24;
    l.flags = 1;
    l.chance.set(33.3f);
    l.second_down_id = 12;
    l.up_id = 13;
    l.down_id = 14;
    l.attached_id = 15;
    return l;
}

TEST(Legato, Defaults) {
    const legato l("new", 3);
    EXPECT_EQ(l.lowest_key, 0);
    EXPECT_EQ(l.highest_key, 127);
    EXPECT_EQ(l.ghost_key, -1);
    EXPECT_EQ(l.start_offset.get_frames(), 2205u);
    EXPECT_EQ(l.fade_in_time.get_frames(), uint64_t(35 * 44.1 + 0.5));
    EXPECT_EQ(l.fade_time.get_ms(), 40.0f);
    EXPECT_EQ(l.fade_out_time.get_ms(), 2.0f);
    EXPECT_EQ(l.get_id(), 3);
    EXPECT_EQ(l.raw_version(), 1000u);
    for (std::size_t t = 0; t < legato::target_count; ++t) EXPECT_EQ(l.get_target(legato::target(t)), nullptr);
}

TEST(Legato, RawRecordLayout) {
    const bytes b = raw(filled());
    ASSERT_EQ(b.size(), 192u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "lgto");
    EXPECT_EQ(word_at(b, 4), 184u);
    EXPECT_EQ(word_at(b, 8), 1000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 12)), "glide up");
    EXPECT_EQ(b[76], 36);
    EXPECT_EQ(b[77], 96);
    EXPECT_EQ(b[78], 0xF4);
    EXPECT_EQ(b[79], 24);
    const struct {
        std::size_t offset;
        float value;
    } floats[] = {{80, 120.0f}, {84, -30.0f}, {88, 80.0f}, {92, -25.0f}, {96, 60.0f}, {100, -50.0f},
                  {104, 15.0f}, {112, 9.0f},  {120, 33.3f}, {148, 0.0f}};
    for (const auto& f : floats) EXPECT_EQ(float_at(b, f.offset), f.value) << f.offset;
    const struct {
        std::size_t offset;
        uint32_t value;
    } words[] = {{108, 11}, {116, 1}, {124, 12}, {128, 13}, {132, 14}, {136, 15}, {140, 7}, {144, 0}};
    for (const auto& w : words) EXPECT_EQ(word_at(b, w.offset), w.value) << w.offset;
    for (std::size_t o = 152; o < 192; ++o) EXPECT_EQ(b[o], 0) << o;

    bytes small(191);
    EXPECT_FALSE(filled().write_raw(small.data(), small.size()));
}

TEST(Legato, VersionAndRoundTripOfEveryVersion) {
    const struct {
        int32_t extra;
        float chance_2;
        uint32_t version;
    } cases[] = {{0, 0.0f, 1000}, {9, 0.0f, 1010}, {0, 12.5f, 1010}, {9, 100.0f, 1010}};
    for (const auto& c : cases) {
        legato l = filled();
        l.extra_id = c.extra;
        l.chance_2.set(c.chance_2);
        const bytes b = raw(l);
        EXPECT_EQ(word_at(b, 8), c.version) << c.extra << " " << c.chance_2;
        const legato back(b.data(), b.size());
        EXPECT_EQ(raw(back), b);
        EXPECT_EQ(back.extra_id, c.extra);
        EXPECT_EQ(back.chance_2.get(), c.chance_2);
        EXPECT_EQ(back.get_name(), "glide up");
        EXPECT_EQ(back.get_id(), 7);
        EXPECT_EQ(back.fade_time.get_frames(), uint64_t(60 * 44.1 + 0.5));
    }
    // A version-1000 record leaves the later fields at 0 even when its bytes are not.
    bytes old = raw(filled());
    chunks::write_be32(old.data() + 144, 99);
    chunks::write_be32(old.data() + 148, std::bit_cast<uint32_t>(50.0f));
    const legato back(old.data(), old.size());
    EXPECT_EQ(back.extra_id, 0);
    EXPECT_EQ(back.chance_2.get(), 0.0f);
}

TEST(Legato, ReadingHoldsValuesAndNames) {
    legato l("", 1);
    l.set_name(std::string(40, 'n'));
    l.ghost_key = -1;
    bytes b = raw(l);
    EXPECT_EQ(b[79], 0xFF);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 12)), std::string(31, 'n'));
    b[78] = 100;                                                      // transpose
    chunks::write_be32(b.data() + 88, std::bit_cast<uint32_t>(0.5f)); // fade-in below 2 ms
    chunks::write_be32(b.data() + 84, std::bit_cast<uint32_t>(-20000.0f));
    chunks::write_be32(b.data() + 100, std::bit_cast<uint32_t>(250.0f));
    chunks::write_be32(b.data() + 120, std::bit_cast<uint32_t>(NAN));
    std::memset(b.data() + 12, 'x', 64); // a name field without its zero
    const legato back(b.data(), b.size());
    EXPECT_EQ(back.ghost_key, -1);
    EXPECT_EQ(back.transpose.get(), 60);
    EXPECT_EQ(back.fade_in_time.get_ms(), 2.0f);
    EXPECT_EQ(back.random_start_range.get_ms(), -9000.0f);
    EXPECT_EQ(back.fade_level.get(), 100.0f);
    EXPECT_EQ(back.chance.get(), 0.0f);
    EXPECT_EQ(back.get_name(), std::string(64, 'x'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw(back).data() + 12)), std::string(31, 'x'));
}

TEST(Legato, RefusedRecords) {
    const bytes good = raw(filled());
    bytes tag = good;
    tag[0] = 'L';
    bytes newer = good;
    chunks::write_be32(newer.data() + 8, 1011);
    const struct {
        const char* what;
        bytes record;
        const char* message;
    } cases[] = {
        {"tag", tag, "legato::legato() not valid raw legato data!"},
        {"version 1011", newer, "legato::legato() unknow raw legato data version!"},
        {"short", bytes(good.begin(), good.begin() + 191), "legato::legato() not valid raw legato data!"},
        {"empty", bytes(), "legato::legato() not valid raw legato data!"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.record), c.message) << c.what;
}

TEST(Legato, CopyKeepsSettingsAndTargetsButNotTheNotes) {
    legato l = filled();
    dsp::sampler::keygroup section{dsp::sampler::keygroup_settings{}};
    dsp::sampler::performance* target = &section;
    l.set_target(legato::target_down, target);
    midi::held_note n;
    n.note = 60;
    l.note_buffer().note_on(n, 1, 0, 0, 100000000);
    const legato copy(l);
    EXPECT_EQ(raw(copy), raw(l));
    EXPECT_EQ(copy.get_target(legato::target_down), target);
    EXPECT_TRUE(copy.note_buffer().get_entries().empty());
}

TEST(Legato, AutomationBypassFromHalf) {
    const struct {
        float value;
        int32_t flags;
    } cases[] = {{0.5f, 1}, {1.0f, 1}, {0.49f, 0}, {0.0f, 0}};
    for (const auto& c : cases) {
        legato l("a", 1);
        l.flags = 4;
        l.set_automation_value(0, c.value);
        EXPECT_EQ(l.flags, 4 | c.flags) << c.value;
        EXPECT_EQ(l.get_automation_value(0).tag, 9);
        EXPECT_EQ(l.get_automation_value(0).value, double(c.flags));
        l.set_automation_value(1, 1.0f);
        EXPECT_EQ(l.flags, 4 | c.flags);
        EXPECT_EQ(l.get_automation_value(1).tag, 0);
    }
}

TEST(Legato, StartOffsetKeepsANegativeRandomPart) {
    legato l("a", 1);
    l.start_offset.set(100.0f);
    l.random_start_range.set(-50.0f);
    EXPECT_EQ(l.start_offset_frames(0.0), 4410);
    EXPECT_EQ(l.start_offset_frames(0.5), 4410 - 1102);
    l.set_sample_rate(48000.0f);
    EXPECT_EQ(l.start_offset_frames(0.5), 4800 - 1200);
}

TEST(Legato, ResolvingTargetsToSectionsAndAlternates) {
    dsp::sampler::keygroups sections;
    for (const auto& [id, owner] : {std::pair{-1, -1}, {1, 0}, {2, 0}, {20, 9}}) {
        dsp::sampler::keygroup_settings s;
        s.id = id;
        s.owner_alternate = owner;
        sections.push_back(std::make_unique<dsp::sampler::keygroup>(s));
    }
    std::vector<std::unique_ptr<dsp::sampler::alternate>> alternates;
    alternates.push_back(std::make_unique<dsp::sampler::alternate>("alt", 9, 20));
    legato l("a", 4);
    l.attached_id = 1;
    l.up_id = 20;      // an alternate's own section: the alternate
    l.down_id = 2;
    l.second_up_id = 77; // no such section
    l.second_down_id = -1;
    l.resolve_targets(sections, alternates);
    dsp::sampler::keygroup* one = sections.find_by_id(1);
    EXPECT_EQ(l.get_target(legato::target_attached), one);
    EXPECT_EQ(one->legato_definition, &l);
    EXPECT_EQ(l.get_target(legato::target_up), alternates[0].get());
    EXPECT_EQ(l.get_target(legato::target_down), sections.find_by_id(2));
    EXPECT_EQ(l.get_target(legato::target_second_up), nullptr);
    EXPECT_EQ(l.get_target(legato::target_second_down), sections.find_by_id(-1));
    EXPECT_EQ(l.get_target(legato::target_extra), nullptr); // id 0
    EXPECT_EQ(sections.find_by_id(2)->legato_definition, nullptr);
}

bytes block(const legato_list& list) {
    bytes out(list.raw_size());
    EXPECT_TRUE(list.write_raw(out.data(), out.size()));
    return out;
}

TEST(LegatoList, BlockLayoutAndRoundTrip) {
    legato_list list;
    EXPECT_EQ(block(list).size(), 32u);
    list.add(std::make_unique<legato>(filled()));
    auto second = std::make_unique<legato>("second", 8);
    second->extra_id = 3;
    list.add(std::move(second));
    const bytes b = block(list);
    ASSERT_EQ(b.size(), 32u + 2 * 192);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "ltlc");
    EXPECT_EQ(word_at(b, 4), 24u + 192 * 2);
    EXPECT_EQ(word_at(b, 8), 1000u);
    EXPECT_EQ(word_at(b, 12), 2u);
    for (std::size_t o = 16; o < 32; ++o) EXPECT_EQ(b[o], 0) << o;
    EXPECT_EQ(word_at(b, 32 + 192 + 8), 1010u);

    legato_list back;
    back.add(std::make_unique<legato>("already there", 1));
    back.append_raw(fx_test::chunk_of(b));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].get_name(), "already there");
    EXPECT_EQ(back[1].get_name(), "glide up");
    EXPECT_EQ(back[2].extra_id, 3);
    const bytes again = block(back);
    EXPECT_EQ(bytes(again.begin() + 32 + 192, again.end()), bytes(b.begin() + 32, b.end()));

    bytes small(b.size() - 1);
    EXPECT_FALSE(list.write_raw(small.data(), small.size()));
}

TEST(LegatoList, OtherVersionsTagsAndBadRecords) {
    legato_list list;
    list.add(std::make_unique<legato>(filled()));
    list.add(std::make_unique<legato>("b", 2));
    const bytes good = block(list);

    bytes other_version = good;
    chunks::write_be32(other_version.data() + 8, 1001);
    legato_list none;
    none.append_raw(fx_test::chunk_of(other_version));
    EXPECT_EQ(none.size(), 0u);

    bytes other_tag = good;
    other_tag[3] = 'x';
    try {
        none.append_raw(fx_test::chunk_of(other_tag));
        ADD_FAILURE() << "no error";
    } catch (const err::runtime_error& e) {
        EXPECT_STREQ(e.what(), "legato_list::append_raw() not valid raw legato data!");
    }

    // The second record is refused: the first stays.
    bytes bad_second = good;
    chunks::write_be32(bad_second.data() + 32 + 192 + 8, 2000);
    legato_list partly;
    EXPECT_THROW(partly.append_raw(fx_test::chunk_of(bad_second)), err::runtime_error);
    ASSERT_EQ(partly.size(), 1u);
    EXPECT_EQ(partly[0].get_name(), "glide up");

    // Every truncation and random damage: read or refused, never past the bytes.
    module_test::sweep_chunk(good, [](const chunks::chunk& c) {
        legato_list l;
        try {
            l.append_raw(c);
            return true;
        } catch (const err::runtime_error&) {
            return false;
        }
    });
}

} // namespace
