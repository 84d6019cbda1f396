#include "audio/pools/audio_pools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/cache/direct_from_disk_async.h"
#include "audio/cache/direct_from_mem.h"
#include "audio/cache/qw_direct_from_disk_async.h"
#include "audio/packages/package_test_support.h"
#include "audio/pools/pools_test_support.h"
#include "base/sync/event.h"
#include "base/sync/log_capture.h"
#include "base/test_error_text.h"

namespace {

using namespace testing_support;
using quendel::filez::audio_pools_settings;
using quendel::filez::counted_source;
using quendel::filez::sample_url;

// The frames the source gives match the generated file at a few places.
void expect_stream_frames(::audio::audio_sample_source& source, uint64_t frames) {
    ASSERT_EQ(uint64_t(source.get_length()), frames);
    for (uint64_t f : {uint64_t(0), frames / 2, frames - 1}) {
        const auto page = source.get(int64_t(f));
        EXPECT_EQ(page.get_buffer(0)[f - page.get_first()], stream_sample(f)) << "frame " << f;
    }
}

class AudioPools : public ::testing::Test, public content_tree {};

TEST_F(AudioPools, ResolvesUrlsToPackageItemsOrFiles) {
    qwsi_package("base/image files/base.qwsi", {{"Piano/C4.wav", 100}});
    qwif_image("lib/image files", "strings.qwif", {{"Strings/A3.wav", 200}});
    qwsi_package("home/image files/nested/home.qwsi", {{"Pad/pad.wav", 300}});
    audio_file("Drums/kick.wav", 400);
    file("base/samples/x.wav", stream_wav_bytes(500));
    file("lib/audio/y.wav", stream_wav_bytes(600));
    auto& pools = make_pools();
    EXPECT_EQ(pools.get_pool_count(), 3u);

    struct row {
        const char* url;
        uint64_t frames; // 0: not found
        bool in_package;
    };
    const row rows[] = {
        {"com.package.root/Piano/C4.wav", 100, true},
        {"package:/strings/a3.WAV", 200, true}, // item names and folders ignore letter case
        {"com.package.root/Pad/pad.wav", 300, true},
        {"/Piano/C4.wav", 100, true}, // kind 0 asks every package first
        {"com.files.audio/Drums/kick.wav", 400, false},
        {"com.files.base/samples/x.wav", 500, false},
        {"lib-guid/audio/y.wav", 600, false},
        {"com.package.root/Drums/kick.wav", 0, false},   // not in any package
        {"com.files.audio/Piano/C4.wav", 0, false},      // a file URL is never looked up in packages
        {"com.files.audio/Drums/missing.wav", 0, false}, // no such file
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.url);
        const sample_url url(r.url);
        if (r.frames == 0) {
            EXPECT_EQ(error_text([&] { pools.get_source(url, false); }),
                      "Cannot find file: \"" + url.to_string() + "\"");
            EXPECT_EQ(error_text([&] { pools.open_file_for_url(url); }),
                      "Cannot find file: \"" + url.to_string() + "\"");
            continue;
        }
        const counted_source source = pools.get_source(url, false);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->get_reference_count(), 1) << "handed over with the caller's count";
        expect_stream_frames(*source, r.frames);
        EXPECT_EQ(read_item(pools.open_file_for_url(url)), stream_wav_bytes(r.frames));
    }
    EXPECT_EQ(pools.get_cached_file_count(), 3u);
}

TEST_F(AudioPools, ChoosesStreamingOrMemoryByLengthFlagAndSettings) {
    qwsi_package("home/image files/p.qwsi", {{"S/short.wav", 44099}, {"S/long.wav", 44100}});
    audio_file("S/short.wav", 44099);
    audio_file("S/long.wav", 44100);
    enum kind { in_memory, streamed, memory_copy };
    struct row {
        bool whole_sample;
        bool stream_allowed;
        bool whole_in_memory;
        const char* name;
        kind made;
    };
    const row rows[] = {
        {false, true, false, "short.wav", in_memory},    {false, true, false, "long.wav", streamed},
        {false, true, true, "long.wav", streamed},       {true, true, true, "long.wav", in_memory},
        {true, true, false, "long.wav", memory_copy},    {false, false, true, "long.wav", in_memory},
        {false, false, false, "short.wav", memory_copy},
    };
    for (const row& r : rows) {
        audio_pools_settings settings;
        settings.stream_allowed = r.stream_allowed;
        settings.whole_in_memory = r.whole_in_memory;
        auto& pools = make_pools(settings);
        for (const char* root : {"com.package.root/S/", "com.files.audio/S/"}) {
            SCOPED_TRACE(std::string(root) + r.name + " whole " + std::to_string(r.whole_sample) +
                         " stream " + std::to_string(r.stream_allowed) + " 32 bit " +
                         std::to_string(r.whole_in_memory));
            const counted_source source =
                pools.get_source(sample_url(std::string(root) + r.name), r.whole_sample);
            auto* memory = dynamic_cast<audiofiles::cache::direct_from_mem*>(source.get());
            auto* stream = dynamic_cast<quendel::filez::qw_direct_from_disk_async*>(source.get());
            // The file's bytes, decoded page by page by the read worker; not streamed from disk.
            auto* paged = dynamic_cast<audiofiles::cache::direct_from_disk_async_ex*>(source.get());
            auto* copy = stream == nullptr ? paged : nullptr;
            EXPECT_EQ(memory != nullptr, r.made == in_memory);
            EXPECT_EQ(stream != nullptr, r.made == streamed);
            ASSERT_EQ(copy != nullptr, r.made == memory_copy);
            if (copy) {
                EXPECT_EQ(copy->get_page_frames(), 24576u);
                EXPECT_EQ(copy->get_page_state(0), audiofiles::cache::direct_from_disk_async_ex::page_state::loaded)
                    << "the first page is decoded when the sample is made";
                EXPECT_EQ(copy->get_page_state(1), audiofiles::cache::direct_from_disk_async_ex::page_state::absent);
                EXPECT_TRUE(copy->keeps_every_page_ready()) << "the pages to come have their memory ready";
            }
            if (stream) {
                EXPECT_EQ(stream->get_page_frames(), 24576u);
            }
            expect_stream_frames(*source, std::string(r.name) == "short.wav" ? 44099 : 44100);
        }
    }
    EXPECT_GT(statistics.bytes_requested.load(), 0u) << "streamed pages count in the process-wide figures";
    EXPECT_GT(statistics.page_requests.load(), 0u);
}

TEST_F(AudioPools, PurgeDeletesUnusedSourcesAndTheCountsReturnToZero) {
    qwsi_package("home/image files/p.qwsi", {{"S/a.wav", 1000}, {"S/b.wav", 50000}});
    audio_file("Drums/Kick.wav", 2000);
    auto& pools = make_pools();
    counted_source held = pools.get_source(sample_url("com.package.root/S/a.wav"), false);
    {
        const counted_source first = pools.get_source(sample_url("com.files.audio/Drums/Kick.wav"), false);
        const counted_source second = pools.get_source(sample_url("com.files.audio/drums/KICK.wav"), false);
        EXPECT_EQ(first.get(), second.get()) << "one plain file, one source, whatever the letter case";
        EXPECT_EQ(first->get_reference_count(), 2);
        expect_stream_frames(*pools.get_source(sample_url("com.package.root/S/b.wav"), false), 50000);
    }
    EXPECT_EQ(pools.get_source_count(), 3u);
    EXPECT_GT(pools.get_page_allocator().get_bytes_in_use(), 0);

    pools.wait_until_idle();
    pools.purge_unused();
    EXPECT_EQ(pools.get_source_count(), 1u) << "the held source stays";
    EXPECT_EQ(pools.get_cached_file_count(), 0u);
    expect_stream_frames(*held, 1000);

    held.reset();
    pools.purge_unused();
    EXPECT_EQ(pools.get_source_count(), 0u);
    EXPECT_EQ(pools.get_page_allocator().get_bytes_in_use(), 0);
    EXPECT_EQ(pools.get_pool_count(), 1u) << "pools stay registered";

    const counted_source again = pools.get_source(sample_url("com.files.audio/Drums/Kick.wav"), false);
    expect_stream_frames(*again, 2000);
    EXPECT_EQ(pools.get_source_count(), 1u) << "made again on the next lookup";
}

// Two lookups of one sample at once (a plain file, a package's item), each making its source
// while the audio task is busy elsewhere, so that neither's first page is read before they put
// their sources in place: both get the source that came first, and the other one, still held by
// the read of its first page, goes only once that read lets go of it, at a later purge, never
// while held.
TEST_F(AudioPools, ASourceMadeTwiceAtOnceGoesOnlyOnceItsFirstReadLetsGoOfIt) {
    qwsi_package("home/image files/p.qwsi", {{"S/long.wav", 44100}});
    audio_file("S/long.wav", 44100);
    class busy_job : public synchronization::async_job {
    public:
        void execute() override { go.wait(uint32_t(std::chrono::milliseconds(hang_limit).count())); }
        synchronization::event go;
    };
    for (const char* text : {"com.files.audio/S/long.wav", "com.package.root/S/long.wav"}) {
        SCOPED_TRACE(text);
        auto& pools = make_pools();
        memory::intrusive_ptr<busy_job> busy(new busy_job);
        audio_task.add_job(busy);
        test_support::log_capture log;
        const auto waits = [&] { return log.at_level(err::log_level_debug).size(); };
        const sample_url url(text);
        counted_source first;
        // Made whole: the file's bytes, whose first page the source asks the audio task for.
        std::thread other([&] { first = pools.get_source(url, true); });
        ASSERT_TRUE(eventually([&] { return waits() >= 1; })) << "the first lookup waits for its first page";
        const counted_source second = pools.get_source(url, true);
        other.join();
        EXPECT_EQ(first.get(), second.get()) << "one sample, one source";
        busy->go.signal();
        pools.wait_until_idle();
        pools.purge_unused();
        EXPECT_EQ(pools.get_source_count(), 1u) << "the held one stays, the other went";
        expect_stream_frames(*first, 44100);
    }
}

// A plain file rewritten since its source was made (another size, another time) is read anew
// by the next lookup; the source made before stays whole with whoever holds it, and a purge
// after it is let go leaves the new one found.
TEST_F(AudioPools, AChangedFileIsReadAnewWhileTheOldSourceStaysWithItsHolder) {
    audio_file("room.wav", 2000);
    auto& pools = make_pools();
    const sample_url url("com.files.audio/room.wav");
    counted_source before = pools.get_source(url, true);
    expect_stream_frames(*before, 2000);
    EXPECT_EQ(pools.get_source(url, true).get(), before.get()) << "unchanged: the same source";

    file("home/audio files/room.wav", stream_wav_bytes(1500));
    const counted_source after = pools.get_source(url, true);
    ASSERT_NE(after.get(), before.get());
    expect_stream_frames(*after, 1500);
    expect_stream_frames(*before, 2000);
    EXPECT_EQ(pools.get_source(url, true).get(), after.get());

    before.reset();
    pools.purge_unused();
    EXPECT_EQ(pools.get_source(url, true).get(), after.get()) << "the purge took only the old one";
    EXPECT_EQ(pools.get_cached_file_count(), 1u);
}

// A source still held when the pools go keeps the sample memory its pages come from.
TEST_F(AudioPools, SourcesHeldPastTheTeardownKeepTheirMemory) {
    audio_file("long.wav", 100000);
    const struct row {
        const char* name;
        bool whole_sample;
    } rows[] = {{"streamed", false}, {"a memory copy read in pages", true}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        auto& pools = make_pools();
        counted_source held = pools.get_source(sample_url("com.files.audio/long.wav"), r.whole_sample);
        pools.wait_until_idle();
        {
            test_support::log_capture log; // "... is still held! it is left to its holders"
            this->pools.reset();
            EXPECT_EQ(log.at_level(4).size(), 1u);
        }
        expect_stream_frames(*held, 100000); // new pages, from the memory the pools made
        if (auto* stream = dynamic_cast<audiofiles::cache::direct_from_disk_async_ex*>(held.get())) {
            ASSERT_TRUE(eventually([&] { return stream->get_reference_count() == 1; }));
        }
        // Left to its holder by the teardown: ours to delete now.
        ::audio::audio_sample_source* source = held.get();
        held.reset();
        delete source;
    }
}

TEST_F(AudioPools, ScanFollowsFoldersAndAliasesAndRegistersEachPackageOnce) {
    namespace fs = std::filesystem;
    qwsi_package("packages/shared.qwsi", {{"A/a.wav", 10}});
    tmp.folder("home/image files/deep/er/and/deeper/still/more");
    qwsi_package("home/image files/deep/er/and/deeper/still/more/deep.qwsi", {{"D/d.wav", 10}});
    fs::create_symlink(tmp / "packages/shared.qwsi", tmp / "home/image files/one.qwsi");
    fs::create_symlink(tmp / "packages/shared.qwsi", tmp / "home/image files/two.qwsi");
    // A chain of six folder aliases, each leading to the next; the package is behind the last.
    for (int i = 0; i <= 6; ++i)
        tmp.folder("chain/" + std::to_string(i));
    for (int i = 0; i < 6; ++i)
        fs::create_symlink(tmp / ("chain/" + std::to_string(i + 1)),
                           tmp / ("chain/" + std::to_string(i) + "/next"));
    qwsi_package("chain/6/far.qwsi", {{"F/f.wav", 10}});
    qwsi_package("chain/4/near.qwsi", {{"N/n.wav", 10}});
    fs::create_symlink(tmp / "chain/0", tmp / "base/image files");
    file("home/image files/notes.txt", "no package");

    auto& pools = make_pools();
    EXPECT_EQ(pools.get_pool_count(), 3u) << "shared once, deep, near; far lies behind a sixth alias";
    for (const char* url :
         {"com.package.root/A/a.wav", "com.package.root/D/d.wav", "com.package.root/N/n.wav"})
        EXPECT_TRUE(pools.get_source(sample_url(url), false)) << url;
    EXPECT_EQ(error_text([&] { pools.get_source(sample_url("com.package.root/F/f.wav"), false); }),
              "Cannot find file: \"com.package.root/F/f.wav\"");

    qwsi_package("lib/image files/new.qwsi", {{"L/l.wav", 10}});
    pools.reinit();
    EXPECT_EQ(pools.get_pool_count(), 4u) << "a rescan adds only the new package";
    EXPECT_TRUE(pools.get_source(sample_url("com.package.root/L/l.wav"), false));
    EXPECT_TRUE(back_end.alerts_asked().empty());
}

TEST_F(AudioPools, ABadPackageIsShownAndTheScanGoesOn) {
    file("home/image files/a_bad.qwsi", "qwsi" + be32(1000) + be32(99999) + std::string(20, '\0'));
    qwsi_package("home/image files/b_good.qwsi", {{"G/g.wav", 10}});
    auto& pools = make_pools();
    EXPECT_EQ(pools.get_pool_count(), 1u);
    const auto alerts = back_end.alerts_asked();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Holvo Oberlune");
    EXPECT_EQ(alerts[0].message, "qwsi_package::init() Problem with reading the header data!");
}

TEST_F(AudioPools, WaitsReturnOnceQueuedReadsHaveRun) {
    audio_file("long.wav", 200000);
    audio_pools_settings settings;
    settings.top_up_megabytes = 2;
    auto& pools = make_pools(settings);
    const counted_source source = pools.get_source(sample_url("com.files.audio/long.wav"), false);
    auto& stream = dynamic_cast<quendel::filez::qw_direct_from_disk_async&>(*source);
    stream.pre_read(0, 200000, true);
    pools.wait_until_idle();
    for (uint64_t i = 0; i < stream.get_page_count(); ++i)
        EXPECT_NE(stream.get_page_state(i),
                  audiofiles::cache::direct_from_disk_async_ex::page_state::requested);
    pools.wait_for_pending_jobs();
    pools.prefill();
    EXPECT_GT(pools.get_page_allocator().get_bytes_reserved(), pools.get_page_allocator().get_bytes_in_use());
}

TEST_F(AudioPools, WaitsDoNotHangOnTasksThatRunNothing) {
    synchronization::async_task idle_audio(16), idle_convert(16); // never started
    quendel::filez::audio_pools pools(*access, {}, statistics, idle_audio, idle_convert, &libraries);
    pools.wait_until_idle();
    pools.wait_for_pending_jobs();
}

} // namespace
