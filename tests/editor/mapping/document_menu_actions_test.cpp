// The document steps the layer-set and project menus share: a load between its numbered
// messages that always ends, one alert naming the file for whatever fails, the save targets,
// and a save that writes the whole new file or leaves the old one as it was.
#include "editor/mapping/document_menu_actions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/test_temp_folder.h"
#include "controls/vst_control.h"
#include "file_size_limit.h"
#include "menu_responder.h"
#include "ui/scripted_back_end.h"

namespace document_actions_test {

using namespace VST::quendel;
using ids = std::vector<int32_t>;

constexpr int32_t begins = 0x10023, ends = 0x10024, slots = 0x10019, full = 0x1000F, panel = 0x10052;

class recorder : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void*) override {
        heard.push_back(id);
        return 0;
    }
    ids heard;
};

struct fixture {
    fixture() {
        tmp.folder("base");
        tmp.folder("home/layer sets");
        files = std::make_unique<files::file_access>(files::filepath(tmp / "base"), files::filepath(tmp / "home"),
                                                      files::filepath(), files::filepath(), files::filepath(),
                                                      files::filepath(), nullptr);
    }
    document_access access() { return {files.get(), &listener}; }
    std::vector<std::string> alerts() {
        std::vector<std::string> out;
        for (const auto& a : responder.alerts_asked()) out.push_back(a.message);
        return out;
    }
    testing_support::temp_folder tmp;
    std::unique_ptr<files::file_access> files;
    recorder listener;
    gui_test::menu_responder responder;
    platform::ui::scoped_back_end installed{responder};
};

// What the install adds to the messages heard, where it ran.
constexpr int32_t installed_mark = 1;

TEST(DocumentMenuActions, ALoadEndsItsLoadingStateOnEveryPathAndNamesTheFileOnce) {
    const struct {
        const char* what;
        const char* url;
        std::string bytes;  // written to home/layer sets/Set.qwis unless "-"
        const char* thrown; // by the install; null: it succeeds
        bool loaded;
        ids heard;
        std::string alert;  // "": none; the file's path follows the text on its own line
    } rows[] = {
        {"a file read and installed", "com.files.home/layer sets/Set.qwis", "mltc", nullptr, true,
         {begins, installed_mark, ends, slots, full}, ""},
        {"the reader refuses the file", "com.files.home/layer sets/Set.qwis", "sect", "not a valid layer set chunk!",
         false, {begins, installed_mark, ends, slots, full}, "not a valid layer set chunk!\n"},
        {"an empty file", "com.files.home/layer sets/Set.qwis", "", nullptr, false, {ends, slots, full}, ""},
        {"a root that names nothing", "com.files.nowhere/Set.qwis", "-", nullptr, false, {}, ""},
        {"folders that are missing", "com.files.home/gone/Set.qwis", "-", nullptr, false, {},
         "file_access::get_file_reference_for_url() failed!"},
        // Chosen from a tree built before it went: told, as the layer menu tells it.
        {"a file that went", "com.files.home/layer sets/Set.qwis", "-", nullptr, false, {},
         "file_access::get_file_reference_for_url() failed!"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fixture f;
        const std::string path = f.tmp / "home/layer sets/Set.qwis";
        if (r.bytes != "-") f.tmp.file("home/layer sets/Set.qwis", r.bytes);
        std::string seen;
        const bool loaded = load_document_url(f.access(), r.url, nullptr, [&](const std::string& bytes, const files::filepath& file) {
            seen = bytes;
            EXPECT_EQ(file.get_path(), path);
            f.listener.heard.push_back(installed_mark);
            if (r.thrown) throw err::runtime_error(r.thrown);
        });
        EXPECT_EQ(loaded, r.loaded);
        EXPECT_EQ(f.listener.heard, r.heard);
        const std::vector<std::string> alerts = f.alerts();
        if (std::string(r.alert).empty()) {
            EXPECT_TRUE(alerts.empty());
        } else {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].rfind(r.alert, 0), 0u) << alerts[0];
            if (r.thrown) {
                EXPECT_EQ(alerts[0], r.alert + path);
            }
        }
        if (r.loaded) {
            EXPECT_EQ(seen, r.bytes);
        }
    }
}

TEST(DocumentMenuActions, AForeignErrorStillEndsTheLoadAndSaysSomething) {
    fixture f;
    f.tmp.file("home/layer sets/Set.qwis", "mltc");
    load_document_url(f.access(), "com.files.home/layer sets/Set.qwis", nullptr,
                      [](const std::string&, const files::filepath&) { throw 42; });
    EXPECT_EQ(f.listener.heard, (ids{begins, ends, slots, full}));
    ASSERT_EQ(f.alerts().size(), 1u);
    EXPECT_EQ(f.alerts()[0].rfind("unknown error in Oberlune!\n", 0), 0u);
}

TEST(DocumentMenuActions, SaveTargets) {
    fixture f;
    f.tmp.file("home/layer sets/Kept.qwis", "x");
    f.tmp.folder("home/layer sets/Folder.qwis");
    EXPECT_EQ(existing_document_path(*f.files, "com.files.home/layer sets/Kept.qwis"), f.tmp / "home/layer sets/Kept.qwis");
    for (const char* url : {"", "com.files.home/layer sets/Folder.qwis", "com.files.home/layer sets/Gone.qwis",
                            "com.files.nowhere/x.qwis"})
        EXPECT_EQ(existing_document_path(*f.files, url), "") << url;

    const files::filepath folder(f.tmp / "home/layer sets");
    const struct {
        const char* name;
        const char* file;
        const char* base;
    } names[] = {{"Band", "Band.qwis", "Band"}, {"Band.QWIS", "Band.QWIS", "Band"}, {"Band.txt", "Band.txt.qwis", "Band.txt"}};
    for (const auto& n : names) {
        const document_target t = document_target_in(folder, n.name, "qwis");
        EXPECT_EQ(t.path, f.tmp / (std::string("home/layer sets/") + n.file)) << n.name;
        EXPECT_EQ(t.base_name, n.base) << n.name;
    }
    EXPECT_EQ(document_base_name("com.files.home/layer sets/My.Set.qwis"), "My.Set");
    EXPECT_EQ(document_base_name("Plain"), "Plain");
}

TEST(DocumentMenuActions, ASaveWritesTheWholeFileOrLeavesTheOldOneAndSaysSoOnce) {
    const struct {
        const char* what;
        bool make_fails;
        bool write_fails;
        bool saved;
    } rows[] = {
        {"written", false, false, true},
        {"the serialising fails", true, false, false},
        {"the write fails", false, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fixture f;
        const std::string path = f.tmp.file("home/layer sets/Set.qwis", "old bytes");
        bool saved = false;
        {
            mapping_test::file_size_limit limit(r.write_fails ? 4 : RLIM_INFINITY);
            saved = save_document_chunk(&f.listener, path, nullptr, "The layer set was not saved: ", [&](std::string& bytes) {
                EXPECT_GE(bytes.capacity(), document_chunk_reserve);
                if (r.make_fails) throw err::runtime_error("create_layer_set_chunk() refused");
                bytes = "new bytes";
            });
        }
        EXPECT_EQ(saved, r.saved);
        EXPECT_EQ(f.listener.heard, ids{panel});
        EXPECT_EQ(testing_support::temp_folder::read(path), r.saved ? "new bytes" : "old bytes");
        ASSERT_EQ(f.alerts().size(), r.saved ? 0u : 1u);
        // What was not saved, and the file the person chose, never the hidden one beside it.
        if (!r.saved) {
            EXPECT_EQ(f.alerts()[0].rfind("The layer set was not saved: ", 0), 0u) << f.alerts()[0];
        }
        if (r.write_fails) {
            EXPECT_NE(f.alerts()[0].find(path), std::string::npos) << f.alerts()[0];
            EXPECT_EQ(f.alerts()[0].find("/."), std::string::npos) << f.alerts()[0];
        }
        // No temporary file left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.tmp / "home/layer sets"),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

} // namespace document_actions_test
