// The editor's audio import: the load on the run's worker while the idle passes show its
// progress on the busy cover, Cancel, a layer that goes meanwhile, the editor closing during a
// load, and the 250 ms rule on the fake clock. Files are written by the tests.
#include "editor/mapping/audio_import_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "audio/pools/audio_pools.h"
#include "audio/url/sample_url.h"
#include "base/test_wait.h"
#include "controls/buttons.h"
#include "editor/core/editor_fixture.h"
#include "editor/mapping/import_progress_view.h"
#include "gui/draw_context.h"
#include "gui/drawn_dialog.h"
#include "plugin/global_data.h"

namespace {

using namespace editor_test;
using quendel::filez::sample_url;
using VST::quendel::audio_import_run;
using VST::quendel::import_progress_view;

// Lets the worker load up to a given file, then holds it there until allowed on.
class worker_gate {
public:
    void arrive(std::size_t index) {
        std::unique_lock<std::mutex> lock(mutex_);
        at_ = index;
        changed_.notify_all();
        changed_.wait(lock, [&] { return index < allowed_; });
    }
    void allow(std::size_t up_to) {
        std::lock_guard<std::mutex> lock(mutex_);
        allowed_ = up_to;
        changed_.notify_all();
    }
    // Until the worker waits before file `index`.
    void wait_at(std::size_t index) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return at_ == index && allowed_ <= index; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t at_ = SIZE_MAX;
    std::size_t allowed_ = 0;
};

std::string wav_bytes(uint32_t bits = 16) {
    auto le16 = [](uint32_t v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; };
    auto le32 = [&](uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); };
    std::string data;
    for (int f = 0; f < 64; ++f) data += le16(uint32_t(f * 300));
    const std::string fmt = le16(1) + le16(1) + le32(44100) + le32(88200) + le16(2) + le16(bits);
    const std::string chunks = "fmt " + le32(uint32_t(fmt.size())) + fmt + "data" + le32(uint32_t(data.size())) + data;
    return "RIFF" + le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

class AudioImportRun : public ::testing::Test, public editor_fixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(open());
        layer = add_layer();
        driver.idle();
        run = editor->audio_import.get();
        run->before_file = [this](std::size_t index) { gate.arrive(index); };
    }
    void TearDown() override {
        gate.allow(SIZE_MAX);
        if (run) run->before_file = nullptr;
    }
    std::vector<sample_url> files(std::size_t count, const std::string& stem = "f") {
        std::vector<sample_url> urls;
        const std::string bytes = wav_bytes();
        for (std::size_t i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%03zu.wav", stem.c_str(), i);
            urls.push_back(url_of(tmp.file("drop/" + std::string(name), bytes)));
        }
        return urls;
    }
    sample_url url_of(const std::string& path) {
        return sample_url(files::filepath(path), plugin->get_global_data().get_file_access());
    }
    quendel::filez::audio_pools& pools() { return plugin->get_global_data().get_audio_pools(); }
    import_progress_view* progress() const {
        auto* cover = dynamic_cast<platform::gui::CViewContainer*>(editor->main_view->get_slot(24));
        for (int32_t i = 0; cover && i < cover->getNbViews(); ++i)
            if (auto* view = dynamic_cast<import_progress_view*>(cover->getView(i))) return view;
        return nullptr;
    }
    bool cover_shown() const { return editor->main_view->is_busy_cover_shown(); }
    // Idle passes (50 ms apart on the fake clock) until the run is done.
    void idle_until_done() {
        testing_support::wait_until([&] { return !run->is_running(); },
                                    [&] {
                                        driver.advance_ms(50);
                                        driver.idle();
                                        if (run->is_running()) std::this_thread::sleep_for(std::chrono::microseconds(200));
                                    });
        ASSERT_FALSE(run->is_running());
        driver.idle();
    }
    // Zones, sections, alternates and flags of the layer, as text.
    std::string layer_state() const {
        std::string s = "flags " + std::to_string(layer->get_flags()) + "; zones";
        for (const auto& z : layer->get_zones()) s += " " + z->get_name() + "@" + std::to_string(z->get_key_low());
        s += "; sections";
        for (const auto& section : layer->get_sections()) s += " " + section.get_name();
        s += "; alternates " + std::to_string(layer->get_alternates().size());
        return s;
    }

    dsp::sampler::layer_audio* layer = nullptr;
    audio_import_run* run = nullptr;
    worker_gate gate;
};

TEST_F(AudioImportRun, FiveHundredFilesShowARisingCountAndEndAsZones) {
    gate.allow(SIZE_MAX);
    gate.allow(0);
    ASSERT_NE(progress(), nullptr) << "made on the busy cover at the opening";
    ASSERT_TRUE(run->start(layer->get_id(), files(500), 0x501, 0));
    std::vector<std::string> texts;
    for (std::size_t step : {0, 100, 250, 499}) {
        gate.allow(step);
        gate.wait_at(step);
        driver.advance_ms(300);
        driver.idle();
        EXPECT_TRUE(cover_shown()) << step;
        EXPECT_TRUE(progress()->isVisible());
        texts.push_back(progress()->get_text());
        EXPECT_EQ(progress()->get_file_name(), "f" + std::string(step < 10 ? "00" : step < 100 ? "0" : "") +
                                                   std::to_string(step) + ".wav");
        if (step == 250) {
            driver.render();
            std::filesystem::create_directories(std::string(OBERLUNE_REVIEW_DIR) + "/mapping");
            EXPECT_TRUE(driver.save_png(std::string(OBERLUNE_REVIEW_DIR) + "/mapping/import_progress.png"));
        }
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"importing 1 of 500 audio files", "importing 101 of 500 audio files",
                                                "importing 251 of 500 audio files", "importing 500 of 500 audio files"}));
    EXPECT_EQ(layer->get_zone_count(), 0u) << "the worker never touches the layer";
    gate.allow(SIZE_MAX);
    idle_until_done();
    EXPECT_EQ(layer->get_zone_count(), 500u);
    EXPECT_FALSE(cover_shown());
    EXPECT_FALSE(progress()->isVisible());
    EXPECT_TRUE(ui.alerts_asked().empty());
}

TEST_F(AudioImportRun, CancelLeavesTheLayerAsItWas) {
    gate.allow(SIZE_MAX);
    ASSERT_TRUE(run->start(layer->get_id(), files(2, "c"), 0x202, 0));
    idle_until_done();
    const std::string before = layer_state();
    pools().purge_unused();
    const std::size_t sources = pools().get_source_count();

    gate.allow(100);
    ASSERT_TRUE(run->start(layer->get_id(), files(300), 0x104, 0));
    gate.wait_at(100);
    driver.advance_ms(300);
    driver.idle();
    ASSERT_TRUE(cover_shown());
    // Cancel pressed on the cover.
    const platform::gui::CRect& place = import_progress_view::place;
    driver.click(320 + place.left + import_progress_view::button.left + 10, 49 + place.top + import_progress_view::button.top + 10);
    gate.allow(SIZE_MAX);
    idle_until_done();
    EXPECT_EQ(layer_state(), before);
    EXPECT_FALSE(cover_shown()) << "0x10024 took the cover down";
    EXPECT_EQ(pools().get_source_count(), sources) << "what the load held is purged";
    EXPECT_TRUE(ui.alerts_asked().empty()) << "no summary after Cancel";
}

TEST_F(AudioImportRun, ALayerRemovedDuringTheLoadGetsNothing) {
    const std::size_t sources = pools().get_source_count();
    gate.allow(3);
    ASSERT_TRUE(run->start(layer->get_id(), files(6), 0x501, 0));
    gate.wait_at(3);
    engine().delete_selected_layers();
    layer = nullptr;
    gate.allow(SIZE_MAX);
    idle_until_done();
    const auto alerts = ui.alerts_asked();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, audio_import_run::layer_gone_text);
    EXPECT_EQ(alerts[0].title, "Holvo Oberlune");
    pools().purge_unused();
    EXPECT_EQ(pools().get_source_count(), sources);
}

TEST_F(AudioImportRun, ClosingTheEditorDuringALoadWaitsForTheWorker) {
    gate.allow(5);
    ASSERT_TRUE(run->start(layer->get_id(), files(40), 0x501, 0));
    gate.wait_at(5);
    driver.advance_ms(300);
    driver.idle();
    // The worker is let go while close waits for it.
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.allow(SIZE_MAX);
    });
    dispatch(effEditClose);
    release.join();
    EXPECT_FALSE(run->is_running());
    EXPECT_EQ(layer->get_zone_count(), 0u);
    EXPECT_TRUE(ui.alerts_asked().empty());
}

TEST_F(AudioImportRun, ThePluginDeletedDuringALoadStopsItBeforeThePoolsGo) {
    gate.allow(5);
    ASSERT_TRUE(run->start(layer->get_id(), files(40), 0x501, 0));
    gate.wait_at(5);
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.allow(SIZE_MAX);
    });
    // The host's effClose: the plug-in deletes its editor, then the engine and the pools.
    dispatch(effClose);
    plugin = nullptr;
    run = nullptr;
    release.join();
}

TEST_F(AudioImportRun, AShortImportShowsNoCover) {
    gate.allow(SIZE_MAX);
    ASSERT_TRUE(run->start(layer->get_id(), files(3), 0x201, 0));
    // Passes 20 ms apart on the fake clock never reach 250 ms before the load is done.
    bool cover_seen = false;
    int passes = 0;
    testing_support::wait_until([&] { return !run->is_running(); },
                                [&] {
                                    driver.idle();
                                    cover_seen = cover_seen || cover_shown() || progress()->isVisible();
                                    if (passes++ < 10) driver.advance_ms(20);
                                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                                });
    ASSERT_FALSE(run->is_running());
    EXPECT_FALSE(cover_seen);
    EXPECT_FALSE(cover_shown());
    EXPECT_EQ(layer->get_zone_count(), 3u);
}

TEST_F(AudioImportRun, RefusedFilesAreNamedInOneAlertAfterThePass) {
    gate.allow(SIZE_MAX);
    std::vector<sample_url> urls = files(2);
    urls.push_back(url_of(tmp.file("drop/loop.mp3", "no audio at all")));
    urls.push_back(url_of(tmp.file("drop/hat.wav", wav_bytes(12))));
    ASSERT_TRUE(run->start(layer->get_id(), urls, 0x501, 0));
    idle_until_done();
    const auto alerts = ui.alerts_asked();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].message.find("loop.mp3: Cannot load a selected audio file! File is Corrupt or File Format unknown."),
              std::string::npos);
    EXPECT_NE(alerts[0].message.find("hat.wav: WAV supports only 8/16/20/24/32 bit!"), std::string::npos);
    EXPECT_EQ(layer->get_zone_count(), 2u);
    // The summary as the drawn back-end shows it.
    platform::gui::drawn_dialog dialog(alerts[0]);
    platform::gui::COffscreenContext picture(dialog.size().width(), dialog.size().height());
    dialog.draw(&picture);
    std::filesystem::create_directories(std::string(OBERLUNE_REVIEW_DIR) + "/mapping");
    EXPECT_TRUE(picture.savePNG(std::string(OBERLUNE_REVIEW_DIR) + "/mapping/import_refusals.png"));
}

TEST_F(AudioImportRun, KeysFromNamesFollowTheDefaultRootKey) {
    gate.allow(SIZE_MAX);
    struct row {
        int32_t root_key; // -1: as the fixture's settings file left it (it names none)
        const char* name;
        int32_t key;
    };
    const row rows[] = {
        {-1, "Tone C3.wav", 60}, // with no root key stored, a name's key is the key it names
        {-1, "saw_C1.wav", 36},
        {-1, "Bell G8.wav", 127}, // the top key is no longer past the keyboard
        {72, "Piano_C4.wav", 60}, // C4: the offset is -12
    };
    for (const row& r : rows) {
        dsp::sampler::layer_audio* target = add_layer();
        driver.idle();
        if (r.root_key >= 0) editor->settings.default_root_key = r.root_key;
        ASSERT_TRUE(run->start(target->get_id(), {url_of(tmp.file(std::string("drop/") + r.name, wav_bytes()))}, 0x201, 0));
        idle_until_done();
        const auto zones = target->get_zones();
        ASSERT_EQ(zones.size(), 1u) << r.name;
        EXPECT_EQ(zones[0]->get_key_low(), r.key) << r.name;
        EXPECT_EQ(zones[0]->get_key_high(), r.key) << r.name;
    }
}

TEST(ImportProgressView, ALongNameIsCutBetweenCharacters) {
    platform::gui::COffscreenContext context(400, 40);
    context.setFont("Arial", 10);
    std::string name;
    for (int i = 0; i < 60; ++i) name += "\xC3\xA9"; // é
    name += ".wav";
    const std::string fitted = import_progress_view::fit_name(&context, name, 120);
    ASSERT_GE(fitted.size(), 3u);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
    const std::string kept = fitted.substr(0, fitted.size() - 3);
    EXPECT_EQ(name.rfind(kept, 0), 0u) << "a start of the name";
    EXPECT_EQ(kept.size() % 2, 0u) << "whole characters";
    EXPECT_LE(context.getStringWidth(fitted), 120);
    EXPECT_EQ(import_progress_view::fit_name(&context, "short.wav", 120), "short.wav");
}

TEST_F(AudioImportRun, NothingStartsWithoutALayoutOrALayer) {
    gate.allow(SIZE_MAX);
    const std::vector<sample_url> urls = files(2);
    EXPECT_FALSE(run->start(layer->get_id(), urls, 0x600, 0));
    EXPECT_FALSE(run->start(layer->get_id(), urls, 0, -1)) << "the dialog unanswered counts as cancelled";
    EXPECT_FALSE(run->start(987654, urls, 0x201, 0));
    EXPECT_FALSE(run->is_running());
    // One at a time.
    gate.allow(0);
    ASSERT_TRUE(run->start(layer->get_id(), urls, 0x501, 0));
    EXPECT_FALSE(run->start(layer->get_id(), urls, 0x501, 0));
    gate.allow(SIZE_MAX);
    idle_until_done();
    EXPECT_EQ(layer->get_zone_count(), 2u);
}

} // namespace
