#include "engine/import/audio_import_load.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "import_fixture.h"

namespace {

using import_test::import_rig;
using quendel::filez::sample_url;

// Holds the loading thread before one file until the test lets it go.
class gate {
public:
    void hold_at(std::size_t index) { held_at_ = index; }
    void arrive(std::size_t index) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (index != held_at_) return;
        arrived_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    void wait_for_arrival() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return arrived_; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t held_at_ = SIZE_MAX;
    bool arrived_ = false;
    bool open_ = false;
};

TEST(AudioImportLoad, LoadsInOrderAndKeepsEachRefusalWithItsReason) {
    import_rig rig;
    const std::vector<sample_url> urls = {rig.wav("b.wav"), rig.file("bad.wav", "no audio"), rig.wav("a.wav"),
                                          sample_url()};
    audio_import_load load(*rig.pools, urls, false);
    EXPECT_EQ(load.get_total(), 4u);
    load.run();
    EXPECT_TRUE(load.is_done());
    EXPECT_EQ(load.get_handled(), 4u);
    EXPECT_EQ(load.get_current_name(), "");
    ASSERT_EQ(load.get_loaded().size(), 2u);
    EXPECT_EQ(load.get_loaded()[0].url.get_file_name(), "b.wav") << "URL order, not name order";
    EXPECT_EQ(load.get_loaded()[0].audio->get_length(), 64);
    ASSERT_EQ(load.get_refusals().size(), 2u);
    EXPECT_EQ(load.get_refusals()[0].file_name, "bad.wav");
    EXPECT_EQ(load.get_refusals()[0].reason,
              "Cannot load a selected audio file! File is Corrupt or File Format unknown.");
    EXPECT_TRUE(load.get_refusals()[0].while_loading);
    EXPECT_EQ(load.get_refusals()[1].reason, "no sample file");
    EXPECT_TRUE(rig.alerts().empty()) << "a load shows no dialog";
}

TEST(AudioImportLoad, AnotherThreadSeesTheProgressAndCancelsBeforeTheNextFile) {
    import_rig rig;
    std::vector<sample_url> urls;
    for (int i = 0; i < 6; ++i) urls.push_back(rig.wav("f" + std::to_string(i) + ".wav"));
    const std::size_t sources = rig.pools->get_source_count();
    audio_import_load load(*rig.pools, urls, false);
    gate g;
    g.hold_at(3);
    load.before_file = [&](std::size_t index) { g.arrive(index); };
    std::thread worker([&] { load.run(); });
    g.wait_for_arrival();
    EXPECT_EQ(load.get_handled(), 3u);
    EXPECT_EQ(load.get_current_name(), "f3.wav");
    EXPECT_FALSE(load.is_done());
    load.cancel();
    g.open();
    worker.join();
    EXPECT_TRUE(load.is_done());
    EXPECT_TRUE(load.is_cancelled());
    EXPECT_EQ(load.get_loaded().size(), 3u) << "the held file was not loaded";
    EXPECT_EQ(load.get_handled(), 3u);
    // What the load held goes back, and the pools purge it.
    load.release();
    rig.pools->purge_unused();
    EXPECT_EQ(rig.pools->get_source_count(), sources);
}

} // namespace
