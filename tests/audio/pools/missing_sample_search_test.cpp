#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "audio/files/ogg_encoder.h"
#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "audio/pools/pools_test_support.h"
#include "ui/back_end.h"

namespace {

using namespace testing_support;
using quendel::filez::audio_load_context;
using quendel::filez::counted_source;
using quendel::filez::sample_url;

constexpr const char* not_found_title = "Holvo Oberlune - File Not Found";
constexpr const char* corrupt_reason = "The file format cannot be recognized or the file might be corrupt!";

std::vector<std::string> titles_of(const std::vector<platform::ui::alert>& alerts) {
    std::vector<std::string> titles;
    for (const auto& alert : alerts)
        titles.push_back(alert.title);
    return titles;
}

class MissingSampleSearch : public ::testing::Test, public content_tree {
protected:
    // get_audio with a URL text; the URL as it is afterwards goes to after.
    counted_source get(audio_load_context& context, const std::string& text, std::string* after = nullptr) {
        sample_url url(text);
        counted_source source = context.get_pools().get_audio(context, url, false);
        if (after) *after = url.to_string();
        return source;
    }
    void ogg_file(const std::string& folder, const std::string& name, uint64_t frames) {
        tmp.folder(folder);
        audiofiles::ogg_file_writer writer(files::filepath(tmp / folder), name, 44100, 1,
                                           audiofiles::audiofile_loop{});
        std::vector<float> samples(frames);
        for (uint64_t f = 0; f < frames; ++f)
            samples[f] = 0.5f * stream_sample(f);
        const float* channels[1] = {samples.data()};
        uint64_t taken = 0;
        writer.get_encoder().write(channels, 1, 0, frames, taken);
        writer.commit();
    }
};

TEST_F(MissingSampleSearch, AMovedFolderIsFoundOnceAndRememberedForTheRestOfTheLoad) {
    audio_file("New/kick.wav", 100);
    audio_file("New/snare.wav", 200);
    audio_file("Other/snare.wav", 300);
    auto& pools = make_pools();

    audio_load_context load(pools, false);
    std::string after;
    const counted_source kick = get(load, "com.files.audio/Old/kick.wav", &after);
    ASSERT_TRUE(kick);
    EXPECT_EQ(kick->get_length(), 100);
    EXPECT_EQ(after, "com.files.audio/New/kick.wav");
    EXPECT_TRUE(load.url_changed);
    EXPECT_TRUE(load.pools_rescanned);
    ASSERT_EQ(load.remembered_moves.size(), 1u);
    EXPECT_EQ(load.remembered_moves[0].first.to_string(), "com.files.audio/Old/kick.wav");

    // The search alone would find two snares; the remembered move knows which one.
    const counted_source snare = get(load, "com.files.audio/Old/snare.wav", &after);
    ASSERT_TRUE(snare);
    EXPECT_EQ(snare->get_length(), 200);
    EXPECT_EQ(after, "com.files.audio/New/snare.wav");
    EXPECT_EQ(load.remembered_moves.size(), 2u);

    audio_load_context fresh(pools, false);
    EXPECT_FALSE(get(fresh, "com.files.audio/Old/snare.wav", &after)) << "two hits and nobody to ask";
    EXPECT_EQ(after, "com.files.audio/Old/snare.wav") << "the caller's URL stays as it was";
    EXPECT_FALSE(fresh.url_changed);
    EXPECT_TRUE(back_end.alerts_asked().empty());
}

TEST_F(MissingSampleSearch, AnAudioFolderSampleMovedIntoANewPackageBecomesAPackageUrl) {
    auto& pools = make_pools();
    qwsi_package("lib/image files/piano.qwsi", {{"Piano/C4.wav", 100}});
    audio_load_context load(pools, true);
    std::string after;
    const counted_source source = get(load, "com.files.audio/Piano/C4.wav", &after);
    ASSERT_TRUE(source);
    EXPECT_EQ(after, "com.package.root/Piano/C4.wav");
    EXPECT_TRUE(load.url_changed);
    EXPECT_TRUE(back_end.alerts_asked().empty()) << "found without asking";
}

TEST_F(MissingSampleSearch, TriesTheOggFormBeforeSearchingAndThenSearchesForBothNames) {
    ogg_file("home/audio files/Loops", "beat.ogg", 3000);
    ogg_file("home/audio files/Elsewhere", "hit.ogg", 2000);
    audio_file("Elsewhere/both.wav", 1000);
    ogg_file("home/audio files/Elsewhere", "both.ogg", 1000);
    auto& pools = make_pools();
    struct row {
        const char* url;
        bool try_ogg;
        const char* found; // empty: none
    };
    const row rows[] = {
        {"com.files.audio/Loops/beat.wav", true, "com.files.audio/Loops/beat.ogg"},
        {"com.files.audio/Loops/hit.wav", true, "com.files.audio/Elsewhere/hit.ogg"},
        {"com.files.audio/Loops/beat", true, "com.files.audio/Loops/beat.ogg"},
        {"com.files.audio/Loops/beat.wav", false, ""},
        {"com.files.audio/Loops/both.wav", true, ""}, // x.ogg and x.wav found: two hits, nobody to ask
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.url);
        audio_load_context load(pools, false);
        load.try_ogg = r.try_ogg;
        std::string after;
        const counted_source source = get(load, r.url, &after);
        EXPECT_EQ(bool(source), *r.found != '\0');
        EXPECT_EQ(after, *r.found ? r.found : r.url);
        EXPECT_EQ(load.url_changed, *r.found != '\0');
    }
}

TEST_F(MissingSampleSearch, SearchListsPackagesThenTheAudioFolderThenTheLibraries) {
    qwsi_package("home/image files/z.qwsi", {{"Z/z.wav", 10}});
    audio_file("Z/z.wav", 10);
    file("lib/audio/sub/Z.WAV", stream_wav_bytes(10)); // another name: not listed
    file("lib/audio/sub/z.wav", stream_wav_bytes(10));
    file("lib/audio files/z.wav", stream_wav_bytes(10));
    auto& pools = make_pools();
    std::vector<sample_url> found;
    pools.search("z.wav", found);
    pools.search("z.wav", found);
    std::vector<std::string> texts;
    for (const sample_url& url : found)
        texts.push_back(url.to_string());
    EXPECT_EQ(texts, (std::vector<std::string>{"com.package.root/Z/z.wav", "com.files.audio/Z/z.wav",
                                               "lib-guid/audio/sub/z.wav", "lib-guid/audio files/z.wav"}));

    file("lib/audio/q.wav", stream_wav_bytes(10));
    audio_load_context load(pools, false);
    std::string after;
    EXPECT_TRUE(get(load, "com.files.audio/Q/q.wav", &after));
    EXPECT_EQ(after, "lib-guid/audio/q.wav") << "a single hit in a library";
}

// What each answer of the sample-not-found dialog does, for a sample the search cannot find.
TEST(MissingSampleDialog, EachAnswerOfTheNotFoundDialogDoesItsPart) {
    struct row {
        const char* name;
        std::vector<int> alert_answers;
        std::vector<std::string> chosen_files; // open-file answers below the temporary folder; "" cancels
        std::function<void(content_tree&)> while_asked;
        const char* url;
        std::string found; // "{tmp}" stands for the temporary folder; empty: none
        bool aborted;
        bool ignore_all;
        std::vector<std::string> alerts; // titles, in order
    };
    const char* gone = "com.files.audio/Gone/lost.wav";
    const row rows[] = {
        {"ignore", {1}, {}, nullptr, gone, "", false, false, {not_found_title}},
        {"abort", {0}, {}, nullptr, gone, "", true, false, {not_found_title}},
        {"ignore all", {5}, {}, nullptr, gone, "", false, true, {not_found_title}},
        {"closed, then ignore",
         {-1, 1},
         {},
         nullptr,
         gone,
         "",
         false,
         false,
         {not_found_title, not_found_title}},
        {"retry after a package arrived",
         {2},
         {},
         [](content_tree& t) {
             t.qwsi_package("home/image files/late.qwsi", {{"Gone/lost.wav", 500}});
         },
         "com.package.root/Gone/lost.wav",
         "com.package.root/Gone/lost.wav",
         false,
         false,
         {not_found_title}},
        {"find",
         {3},
         {"elsewhere/lost.wav"},
         nullptr,
         gone,
         "com.files.root{tmp}/elsewhere/lost.wav",
         false,
         false,
         {not_found_title}},
        {"find a file that is no audio, then ignore",
         {3, 0, 1},
         {"elsewhere/text/lost.wav"},
         nullptr,
         gone,
         "",
         false,
         false,
         {not_found_title, "Holvo Oberlune", not_found_title}},
        {"find nothing, then ignore",
         {3, 1},
         {""},
         nullptr,
         gone,
         "",
         false,
         false,
         {not_found_title, not_found_title}},
        {"auto find after the file arrived",
         {4},
         {},
         [](content_tree& t) { t.audio_file("Found/lost.wav", 600); },
         gone,
         "com.files.audio/Found/lost.wav",
         false,
         false,
         {not_found_title}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        content_tree tree;
        tree.file("elsewhere/lost.wav", stream_wav_bytes(700));
        tree.file("elsewhere/text/lost.wav", "not audio at all, just text");
        for (int answer : r.alert_answers)
            tree.back_end.queue_alert_answer(answer);
        for (const std::string& chosen : r.chosen_files)
            tree.back_end.queue_file_dialog_answer({!chosen.empty(), {tree.tmp / chosen}});
        if (r.while_asked) tree.back_end.before_alert = [&] { r.while_asked(tree); };
        auto& pools = tree.make_pools();
        audio_load_context load(pools, true);
        sample_url url(r.url);
        const counted_source source = pools.get_audio(load, url, false);

        std::string expected = r.found;
        if (expected.find("{tmp}") != std::string::npos)
            expected.replace(expected.find("{tmp}"), 5, tree.tmp.path());
        EXPECT_EQ(bool(source), !expected.empty());
        EXPECT_EQ(url.to_string(), expected.empty() ? r.url : expected);
        EXPECT_EQ(load.url_changed, !expected.empty() && expected != r.url);
        EXPECT_EQ(load.aborted, r.aborted);
        EXPECT_EQ(load.ignore_all, r.ignore_all);
        const auto alerts = tree.back_end.alerts_asked();
        EXPECT_EQ(titles_of(alerts), r.alerts);
        if (alerts.size() > 1 && alerts[1].title == "Holvo Oberlune") {
            EXPECT_EQ(alerts[1].message, "Cannot load file(s)!");
        }
        EXPECT_EQ(tree.back_end.unanswered(), 0);
        for (const auto& dialog : tree.back_end.dialogs_asked())
            EXPECT_EQ(dialog.title, "Open lost.wav");

        if (r.ignore_all) {
            sample_url other("com.files.audio/Gone/other.wav");
            EXPECT_FALSE(pools.get_audio(load, other, false));
            EXPECT_EQ(tree.back_end.alerts_asked().size(), 1u)
                << "later misses of the load are not asked about";
        }
    }
}

TEST_F(MissingSampleSearch, TheNotFoundDialogNamesTheSampleAndWhereItWasLookedFor) {
    back_end.queue_alert_answer(1);
    back_end.queue_alert_answer(1);
    auto& pools = make_pools();
    audio_load_context load(pools, true);
    EXPECT_FALSE(get(load, "com.files.audio/Gone/lost.wav"));
    EXPECT_FALSE(get(load, "com.package.root/Piano/C4.wav"));
    const auto alerts = back_end.alerts_asked();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].message, "lost.wav\nin audio files folder:\n/Gone");
    EXPECT_EQ(alerts[1].message, "C4.wav\nin image file:\n/Piano");
    EXPECT_EQ(alerts[0].buttons,
              (std::vector<std::string>{"Abort", "Ignore", "Retry", "Find", "Auto Find", "Ignore All"}));
}

TEST_F(MissingSampleSearch, SeveralHitsAreOfferedInTheSearchResultDialog) {
    using platform::ui::list_dialog_answer;
    qwsi_package("home/image files/b.qwsi", {{"B/lost.wav", 100}});
    audio_file("A/lost.wav", 200);
    struct row {
        const char* name;
        std::vector<list_dialog_answer> list_answers;
        std::vector<int> alert_answers;
        const char* found;
        bool aborted;
        std::size_t lists;
        std::vector<std::string> alerts;
    };
    const row rows[] = {
        {"select the second row", {{2, 1}}, {}, "com.files.audio/A/lost.wav", false, 1, {}},
        {"select the first row", {{2, 0}}, {}, "com.package.root/B/lost.wav", false, 1, {}},
        {"ignore", {{1, -1}}, {}, "", false, 1, {}},
        {"abort", {{3, -1}}, {}, "", true, 1, {}},
        {"back leads to the not-found dialog", {{0, -1}}, {1}, "", false, 1, {not_found_title}},
        {"select without a row is refused, then ignore",
         {{2, -1}, {1, -1}},
         {0},
         "",
         false,
         2,
         {"Holvo Oberlune"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        acting_back_end script;
        platform::ui::scoped_back_end installed(script);
        for (const auto& answer : r.list_answers)
            script.queue_list_answer(answer);
        for (int answer : r.alert_answers)
            script.queue_alert_answer(answer);
        auto& pools = make_pools();
        audio_load_context load(pools, true);
        std::string after;
        const counted_source source = get(load, "com.files.audio/Gone/lost.wav", &after);
        EXPECT_EQ(bool(source), *r.found != '\0');
        EXPECT_EQ(after, *r.found ? r.found : "com.files.audio/Gone/lost.wav");
        EXPECT_EQ(load.aborted, r.aborted);
        const auto lists = script.lists_asked();
        ASSERT_EQ(lists.size(), r.lists);
        EXPECT_EQ(lists[0].rows, (std::vector<std::string>{"/B (image file)", "/A"}));
        EXPECT_EQ(lists[0].buttons, (std::vector<std::string>{"Back", "Ignore", "Select", "Abort"}));
        EXPECT_EQ(titles_of(script.alerts_asked()), r.alerts);
        if (!r.alerts.empty() && r.alerts[0] == "Holvo Oberlune") {
            EXPECT_EQ(script.alerts_asked()[0].message,
                      "Please select a new path before pressing the Select Button!");
        }
        EXPECT_EQ(script.unanswered(), 0);
    }
}

TEST_F(MissingSampleSearch, ACorruptFileIsNotReplacedSilentlyAndTheDialogSaysWhy) {
    file("home/audio files/Bad/bad.wav", "RIFF this is no wave at all, only damage");
    back_end.queue_alert_answer(1);
    auto& pools = make_pools();
    audio_load_context load(pools, true);
    std::string after;
    EXPECT_FALSE(get(load, "com.files.audio/Bad/bad.wav", &after));
    const auto alerts = back_end.alerts_asked();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, not_found_title);
    EXPECT_EQ(alerts[0].message, std::string("bad.wav\nin audio files folder:\n/Bad\n\n") + corrupt_reason);
    EXPECT_EQ(after, "com.files.audio/Bad/bad.wav");
}

TEST_F(MissingSampleSearch, AnUnreadableAudioFileIsShownWithItsError) {
    file("home/audio files/N/nodata.wav", riff(chunk("fmt ", fmt_payload(1, 1, 44100, 16))));
    for (int answer : {0, 0, 0, 0, 1})
        back_end.queue_alert_answer(answer);
    auto& pools = make_pools();
    audio_load_context load(pools, true);
    EXPECT_FALSE(get(load, "com.files.audio/N/nodata.wav"));
    const auto alerts = back_end.alerts_asked();
    EXPECT_EQ(titles_of(alerts),
              (std::vector<std::string>{"Alert!", "Alert!", "Holvo Oberlune", "Alert!", not_found_title}));
    EXPECT_EQ(alerts[0].message, "wave::read_header() no data chunk found!");
    EXPECT_EQ(alerts[2].message, "wave::read_header() no data chunk found!\nthe file "
                                 "\"com.files.audio/N/nodata.wav\" was found but can't be opened!");
    EXPECT_EQ(back_end.unanswered(), 0);
}

TEST_F(MissingSampleSearch, AnEmptyUrlIsNoSampleToSearchFor) {
    auto& pools = make_pools();
    audio_load_context load(pools, true);
    sample_url empty;
    EXPECT_FALSE(pools.get_audio(load, empty, false));
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(back_end.alerts_asked().empty());
}

// The process-wide state's part of a load: told when it begins, and its open-file dialog.
class recording_host : public quendel::filez::audio_load_host {
public:
    void load_begin(bool show_dialogs, const void* parent_window) override {
        begun.push_back({show_dialogs, parent_window});
    }
    files::filepath choose_open_file(const std::string& file_name, const void* parent_window) override {
        asked.push_back(file_name);
        EXPECT_EQ(parent_window, &begun);
        return chosen;
    }
    std::vector<std::pair<bool, const void*>> begun;
    std::vector<std::string> asked;
    files::filepath chosen;
};

TEST_F(MissingSampleSearch, TheLoadHostIsToldOfTheLoadAndRunsTheOpenFileDialog) {
    file("elsewhere/lost.wav", stream_wav_bytes(100));
    recording_host host;
    host.chosen = files::filepath(tmp / "elsewhere/lost.wav");
    back_end.queue_alert_answer(3);
    auto& pools = make_pools();
    audio_load_context load(pools, true, &host.begun, &host);
    ASSERT_EQ(host.begun.size(), 1u);
    EXPECT_TRUE(host.begun[0].first);
    std::string after;
    EXPECT_TRUE(get(load, "com.files.audio/Gone/lost.wav", &after));
    EXPECT_EQ(after, "com.files.root" + tmp.path() + "/elsewhere/lost.wav");
    EXPECT_EQ(host.asked, (std::vector<std::string>{"lost.wav"}));
    EXPECT_TRUE(back_end.dialogs_asked().empty()) << "the host's dialog, not the platform's";
}

TEST_F(MissingSampleSearch, SilentLoadsAskNothing) {
    file("home/audio files/Bad/bad.wav", "RIFF this is no wave at all, only damage");
    audio_file("A/two.wav", 10);
    audio_file("B/two.wav", 10);
    auto& pools = make_pools();
    audio_load_context load(pools, false);
    for (const char* url : {"com.files.audio/Gone/lost.wav", "com.files.audio/Bad/bad.wav",
                            "com.files.audio/C/two.wav", "com.package.root/P/none.wav"})
        EXPECT_FALSE(get(load, url)) << url;
    EXPECT_TRUE(back_end.alerts_asked().empty());
    EXPECT_TRUE(back_end.lists_asked().empty());
    EXPECT_TRUE(back_end.dialogs_asked().empty());
}

// A back-end whose windows are always closed without an answer.
class closing_back_end : public platform::ui::scripted_back_end {
public:
    int show_alert(const platform::ui::alert& question) override {
        scripted_back_end::show_alert(question);
        return -1;
    }
};

TEST_F(MissingSampleSearch, HeadlessLoadsFinishWithIgnore) {
    audio_file("A/two.wav", 10);
    audio_file("B/two.wav", 10);
    auto& pools = make_pools();
    {
        platform::ui::headless_back_end headless(nullptr);
        platform::ui::scoped_back_end installed(headless);
        audio_load_context load(pools, true);
        EXPECT_FALSE(get(load, "com.files.audio/Gone/lost.wav")) << "the not-found dialog answers Ignore";
        EXPECT_FALSE(get(load, "com.files.audio/C/two.wav")) << "the search-result dialog answers Ignore";
        EXPECT_FALSE(load.aborted);
        EXPECT_FALSE(load.ignore_all);
    }
    closing_back_end closing;
    platform::ui::scoped_back_end installed(closing);
    audio_load_context load(pools, true);
    EXPECT_FALSE(get(load, "com.files.audio/Gone/lost.wav")) << "a window closed for ever ends the search";
    EXPECT_GT(closing.alerts_asked().size(), 1u);
    EXPECT_LE(closing.alerts_asked().size(), 100u);
}

TEST_F(MissingSampleSearch, TheImageWriterFindsMovedSamplesThroughThePools) {
    audio_file("New/a.wav", 100);
    auto& pools = make_pools();
    audio_load_context load(pools, false);
    quendel::filez::pools_source_provider provider(load);
    std::vector<std::string> sources = {"com.files.audio/Old/a.wav", "com.files.audio/Old/missing.wav"};
    tmp.folder("out");
    const auto result = quendel::filez::write_qwif_image({}, files::filepath(tmp / "out"), "x.qwif", sources,
                                                         nullptr, provider);
    EXPECT_EQ(result.items_written, 1u);
    EXPECT_EQ(sources[0], "com.files.audio/New/a.wav");
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_EQ(result.skipped[0].url, "com.files.audio/Old/missing.wav");
}

} // namespace
