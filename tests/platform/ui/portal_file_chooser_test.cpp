// The desktop portal's file chooser against the tests' fake portal on a private session bus:
// what the request asks, the answer's URIs decoded into paths, a cancel, a portal that hangs
// or dies, no portal at all, and no connection or descriptor left behind.
#include "ui/portal_file_chooser.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "base/test_wait.h"
#include "platform/ui/private_bus.h"
#include "ui/file_uri.h"

namespace {

using namespace platform::ui;

int portal_open_descriptors() {
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++count;
        closedir(d);
    }
    return count;
}

// Waits with a window id of its own. Given the portal's log, the editor goes at the wait that
// ends the given number of waits after the portal logged the request (0: the request's reply is
// still unread then), whatever time that takes.
class portal_owner : public plain_chooser_owner {
public:
    portal_owner() = default;
    portal_owner(std::string log, int waits_after_request)
        : log_(std::move(log)), waits_after_request_(waits_after_request) {}
    unsigned long transient_for() const override { return 0x2a00007; }
    bool wait(std::vector<pollfd>& fds, int timeout_ms) override {
        if (gone) {
            ++waits_after_gone;
            return false;
        }
        const bool waited = plain_chooser_owner::wait(fds, std::min(timeout_ms, 20));
        if (!log_.empty() && (requested_ || (requested_ = request_logged())) && waits_after_request_-- <= 0)
            return gone = true, false;
        return waited;
    }
    bool gone = false;
    int waits_after_gone = 0;

private:
    bool request_logged() const {
        for (const std::string& line : testing_support::private_bus::log_lines(log_))
            if (line.rfind("method ", 0) == 0) return true;
        return false;
    }
    std::string log_;
    int waits_after_request_ = 0;
    bool requested_ = false;
};

class PortalFileChooser : public ::testing::Test {
protected:
    void SetUp() override {
        env_.clear("DBUS_SESSION_BUS_ADDRESS");
        bus_ = std::make_unique<testing_support::private_bus>(tmp_.path());
        if (!bus_->why_not().empty()) GTEST_SKIP() << bus_->why_not();
        log_ = tmp_ / "portal.log";
    }
    void TearDown() override { bus_.reset(); }

    bool start(const std::string& mode, const std::vector<std::string>& uris = {}) {
        return bus_->start_portal(OBERLUNE_FAKE_PORTAL, mode, log_, uris);
    }
    std::vector<std::string> logged() const { return testing_support::private_bus::log_lines(log_); }
    bool logged_has(const std::string& line) const {
        const std::vector<std::string> lines = logged();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static file_dialog question(dialog_kind kind, std::string start = "", std::vector<std::string> types = {},
                                std::string name = "") {
        file_dialog q;
        q.kind = kind;
        q.title = "";
        q.start_folder = std::move(start);
        q.file_types = std::move(types);
        q.file_name = std::move(name);
        return q;
    }

    testing_support::temp_folder tmp_;
    testing_support::scoped_environment env_;
    std::unique_ptr<testing_support::private_bus> bus_;
    std::string log_;
};

TEST_F(PortalFileChooser, TheAnswersUrisBecomeTheChosenPathsByteForByte) {
    const std::vector<std::string> paths = {tmp_ / "a b.wav", tmp_ / "quote ' \" .wav", tmp_ / "-dash.wav",
                                            tmp_ / "new\nline.wav", tmp_ / "latin1 \xe9.wav", tmp_ / "100%.wav"};
    std::vector<std::string> uris;
    for (const std::string& p : paths) uris.push_back(file_uri_from_path(p));
    uris.push_back("https://example.org/not-a-file.wav");  // left out
    ASSERT_TRUE(start("answer", uris));
    const int descriptors = portal_open_descriptors();
    portal_file_chooser portal;
    portal_owner owner;
    const chooser_outcome outcome = portal.run(question(dialog_kind::open_files, tmp_.path(), {"wav"}), owner);
    ASSERT_EQ(outcome.kind, chooser_outcome::answered) << outcome.why;
    EXPECT_EQ(outcome.answer.paths, paths);
    EXPECT_EQ(portal_open_descriptors(), descriptors) << "the bus connection is closed";
    // What the portal was asked.
    for (const std::string& line :
         {std::string("method OpenFile"), std::string("parent_window x11:2a00007"), std::string("title Open"),
          std::string("option multiple true"), std::string("option modal true"),
          "option current_folder " + tmp_.path() + "\\x00",
          std::string("option filters a(sa(us)) wav files *.wav *.WAV all files *")})
        EXPECT_TRUE(logged_has(line)) << line;
}

TEST_F(PortalFileChooser, EachKindAsksWhatItNeeds) {
    struct row {
        const char* name;
        file_dialog q;
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    };
    const std::string folder = tmp_.folder("songs");
    const row rows[] = {
        {"a save with its name and type", question(dialog_kind::save_file, folder, {"qwip"}, "my song.qwip"),
         {"method SaveFile", "title Save", "option current_name my song.qwip", "option current_folder " + folder + "\\x00",
          "option current_filter (sa(us)) qwip files *.qwip *.QWIP"},
         {"option multiple true"}},
        {"a folder", question(dialog_kind::choose_folder, folder),
         {"method OpenFile", "option directory true", "title Choose Folder"},
         {"option multiple true"}},
        {"several folders", question(dialog_kind::choose_folders, folder),
         {"option directory true", "option multiple true"},
         {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::remove(log_.c_str());
        ASSERT_TRUE(start("answer", {file_uri_from_path(folder)}));
        portal_file_chooser portal;
        portal_owner owner;
        const chooser_outcome outcome = portal.run(r.q, owner);
        EXPECT_EQ(outcome.kind, chooser_outcome::answered) << outcome.why;
        EXPECT_EQ(outcome.answer.paths, std::vector<std::string>{folder});
        for (const std::string& line : r.lines) EXPECT_TRUE(logged_has(line)) << line;
        for (const std::string& line : r.absent) EXPECT_FALSE(logged_has(line)) << line;
    }
}

// Another client of the bus answers first on the request's path: only the portal's answer counts.
TEST_F(PortalFileChooser, OnlyThePortalThatHoldsTheRequestAnswersIt) {
    const std::string spoof = tmp_.file("planted.wav", "x");
    const std::string chosen = tmp_.file("chosen.wav", "x");
    ASSERT_TRUE(start("spoofed", {file_uri_from_path(spoof), file_uri_from_path(chosen)}));
    portal_file_chooser portal;
    portal_owner owner;
    const chooser_outcome outcome = portal.run(question(dialog_kind::open_file, tmp_.path()), owner);
    ASSERT_EQ(outcome.kind, chooser_outcome::answered) << outcome.why;
    EXPECT_EQ(outcome.answer.paths, std::vector<std::string>{chosen});
}

// Each opens on the caller's folder: a save over a file that is there shows it chosen; a portal
// too old to be told the folder of an open dialog leaves it to a chooser that can.
TEST_F(PortalFileChooser, TheDialogOpensOnTheCallersFolder) {
    const std::string folder = tmp_.folder("takes");
    const std::string there = tmp_.file("takes/take.wav", "x");
    ASSERT_TRUE(start("answer", {file_uri_from_path(there)}));
    {
        portal_file_chooser portal;
        portal_owner owner;
        EXPECT_EQ(portal.run(question(dialog_kind::save_file, folder, {"wav"}, "take.wav"), owner).kind,
                  chooser_outcome::answered);
        EXPECT_TRUE(logged_has("option current_file " + there + "\\x00"));
        EXPECT_TRUE(logged_has("option current_folder " + folder + "\\x00"));
    }
    const struct {
        const char* name;
        file_dialog q;
        chooser_outcome::kind_type kind;
    } rows[] = {
        {"an open dialog with a folder", question(dialog_kind::open_file, folder), chooser_outcome::unavailable},
        {"an open dialog without one", question(dialog_kind::open_file), chooser_outcome::answered},
        {"a save, whose folder every version takes", question(dialog_kind::save_file, folder, {}, "new.wav"),
         chooser_outcome::answered},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(start("version-3", {file_uri_from_path(there)}));
        portal_file_chooser portal;
        portal_owner owner;
        const chooser_outcome outcome = portal.run(r.q, owner);
        EXPECT_EQ(outcome.kind, r.kind) << outcome.why;
    }
}

TEST_F(PortalFileChooser, ACancelOrAPortalThatDiesGivesCancelled) {
    for (const char* mode : {"cancel", "die"}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(start(mode, {file_uri_from_path("/etc/passwd")}));
        portal_file_chooser portal;
        portal_owner owner;
        const chooser_outcome outcome = portal.run(question(dialog_kind::open_file), owner);
        EXPECT_EQ(outcome.kind, chooser_outcome::cancelled);
        EXPECT_FALSE(outcome.answer.confirmed);
    }
}

// The dialog stays open while the editor goes: the request is closed and nothing is chosen,
// also when the editor goes before the portal's reply to the request is read.
TEST_F(PortalFileChooser, AHangingPortalIsLeftWhenTheEditorGoesAndItsRequestClosed) {
    const struct {
        const char* when;
        int waits_after_request;
    } rows[] = {{"the request's reply still unread", 0}, {"the dialog open", 10}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.when);
        std::remove(log_.c_str());
        ASSERT_TRUE(start("hang"));
        const int descriptors = portal_open_descriptors();
        portal_file_chooser portal;
        portal_owner owner(log_, r.waits_after_request);
        const chooser_outcome outcome = portal.run(question(dialog_kind::save_file, "", {}, "take.wav"), owner);
        EXPECT_EQ(outcome.kind, chooser_outcome::cancelled);
        EXPECT_TRUE(owner.gone);
        EXPECT_EQ(owner.waits_after_gone, 0) << "left at once, not at the reply's time-out";
        EXPECT_EQ(portal_open_descriptors(), descriptors);
        // The fake portal logs the Close once it reads it.
        EXPECT_TRUE(testing_support::wait_until(
            [&] {
                for (const std::string& line : logged())
                    if (line.rfind("closed /org/freedesktop/portal/desktop/request/", 0) == 0) return true;
                return false;
            },
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }));
    }
}

TEST_F(PortalFileChooser, WithoutAPortalThatCanServeOthersAreAsked) {
    struct row {
        const char* name;
        const char* mode;  // null: no portal on the bus
        file_dialog q;
    };
    const row rows[] = {
        {"no portal on the bus", nullptr, question(dialog_kind::open_file)},
        {"a portal without a file chooser", "no-chooser", question(dialog_kind::open_file)},
        {"a file chooser too old for folders", "version-2", question(dialog_kind::choose_folder)},
        {"a proposed name that is not UTF-8", "answer", question(dialog_kind::save_file, "", {}, "take \xff.wav")},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        bus_->stop_portal();
        if (r.mode) {
            ASSERT_TRUE(start(r.mode));
        }
        portal_file_chooser portal;
        portal_owner owner;
        const chooser_outcome outcome = portal.run(r.q, owner);
        EXPECT_EQ(outcome.kind, chooser_outcome::unavailable);
        EXPECT_FALSE(outcome.why.empty());
    }
    // An old portal still opens files.
    ASSERT_TRUE(start("version-2", {file_uri_from_path("/etc/hostname")}));
    portal_file_chooser portal;
    portal_owner owner;
    EXPECT_EQ(portal.run(question(dialog_kind::open_file), owner).kind, chooser_outcome::answered);
}

TEST(PortalBusAddress, TheSessionBusIsFoundButNeverLaunched) {
    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/elsewhere");
    EXPECT_EQ(session_bus_address(), "unix:path=/run/elsewhere");
    env.clear("DBUS_SESSION_BUS_ADDRESS");
    // No socket in the runtime folder: no bus, and nothing started to make one.
    env.set("XDG_RUNTIME_DIR", tmp.path());
    EXPECT_EQ(session_bus_address(), "");
    tmp.file("bus", "a file, not a socket");
    EXPECT_EQ(session_bus_address(), "");
    env.clear("XDG_RUNTIME_DIR");
    EXPECT_EQ(session_bus_address(), "");
    portal_file_chooser portal;
    plain_chooser_owner owner;
    file_dialog q;
    EXPECT_EQ(portal.run(q, owner).kind, chooser_outcome::unavailable);
}

} // namespace
