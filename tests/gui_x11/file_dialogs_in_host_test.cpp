// Oberlune's file dialogs and forms in a host's window under Xvfb, as a person meets them: the
// built shared object loaded as a host loads it, its editor opened in a window of the test's,
// and another thread clicking and typing through the X server's test extension (XTest) into
// the layer menu, the drawn file dialog and the forms. The desktop's choosers are kept away
// (no session bus, nothing on PATH) except in the tests of the portal and of zenity, which
// bring a fake portal on a bus of their own and a stub zenity.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/platform/dialogs.h"
#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "gui/drawn_dialog.h"
#include "base/test_wait.h"
#include "gui/drawn_file_dialog.h"
#include "gui/drawn_form.h"
#include "hosted_effect.h"
#include "import_form.h"
#include "person.h"
#include "plugin/host_events.h"
#include "platform/ui/private_bus.h"
#include "plugin/layer_patch.h"
#include "ui/file_uri.h"
#include "vst/vst_interface.h"
#include "vsthost/oberlune_requests.h"
#include "xvfb_server.h"

namespace {

namespace gui = platform::gui;
namespace ui = platform::ui;
using x11_test::person;
using namespace std::chrono_literals;
using testing_support::hang_limit;

// What the host answers to audioMasterGetCurrentProcessLevel (0: it does not say).
std::atomic<intptr_t> g_process_level{kVstProcessLevelUnknown};

intptr_t dialogs_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterGetCurrentProcessLevel) return g_process_level.load();
    return opcode == audioMasterSizeWindow ? 1 : 0;
}

// A 16-bit mono WAV file at 44.1 kHz of the samples.
void dialogs_write_samples(const std::string& path, const std::vector<int16_t>& samples) {
    const uint32_t rate = 44100, frames = uint32_t(samples.size());
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(frames * 2);
    for (int16_t sample : samples) u16(uint16_t(sample));
}

// A tenth of a second of a sine at the frequency.
void dialogs_write_wav(const std::string& path, double hertz) {
    std::vector<int16_t> samples(4410);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(8000.0 * std::sin(double(i) * 2 * M_PI * hertz / 44100.0));
    dialogs_write_samples(path, samples);
}

// Turns a host's call that never returns into a failure: armed around the call, it ends the
// run once a minute passes without the call's return. No verdict is drawn from how long a call
// takes; the minute only keeps a hang from holding the run for ever.
class hang_watch {
public:
    explicit hang_watch(std::string what)
        : what_(std::move(what)), thread_([this] {
              std::unique_lock<std::mutex> hold(lock_);
              if (!changed_.wait_for(hold, std::chrono::minutes(1), [this] { return returned_; })) {
                  std::cerr << what_ << " never returned: the host hangs" << std::endl;
                  std::_Exit(1);
              }
          }) {}
    ~hang_watch() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            returned_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    hang_watch(const hang_watch&) = delete;
    hang_watch& operator=(const hang_watch&) = delete;

private:
    std::string what_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool returned_ = false;
    std::thread thread_;
};

// The layer slot's name in the editor: a press opens the layer menu.
constexpr int layer_name_x = 200, layer_name_y = 168;
// The rows of the layer menu counted by the down key from the top (separators and disabled
// rows are skipped), and by the up key from the bottom.
[[maybe_unused]] constexpr int menu_load = 1, menu_save_as = 3, menu_save_as_program = 5, menu_clear = 6;
[[maybe_unused]] constexpr int menu_options_from_bottom = 5;

class FileDialogsInHost : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_XVFB();
        env_.set_program_folders(tmp_);
        env_.set("HOME", tmp_.folder("home"));
        // No desktop chooser: the drawn dialog serves.
        env_.clear("DBUS_SESSION_BUS_ADDRESS");
        env_.set("XDG_RUNTIME_DIR", tmp_.folder("runtime"));
        env_.set("PATH", tmp_.folder("bin"));
        host_ = std::make_unique<x11_test::client>();
        samples_ = tmp_.folder("samples");
        dialogs_write_wav(samples_ + "/tone_C3.wav", 440);
        start_plugin();
        ASSERT_TRUE(person().can_act()) << "the X server has no XTest";
    }
    // The plug-in as a host starts it: loaded, the sample folder's layer in it (the one given,
    // or the sine's), running, its editor open in a window of the host's.
    void start_plugin(const std::string& folder = {}) {
        ASSERT_EQ(plugin_.load(OBERLUNE_PLUGIN_FILE, &dialogs_host), "");
        effect_ = plugin_.effect();
        load_folder(folder.empty() ? samples_ : folder);
        plugin_.call(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        plugin_.call(effSetBlockSize, 0, block);
        plugin_.call(effMainsChanged, 0, 1);
        parent_ = host_->make_window(898, 765);
        ASSERT_EQ(plugin_.open_editor(parent_), 1);
        plugin_.idle(host_->display());
    }
    void TearDown() override {
        if (plugin_.effect()) plugin_.call(effEditClose);
    }
    // A folder of samples as a layer of the project's, as the host's load request adds it.
    void load_folder(std::string path) {
        ASSERT_EQ(plugin_.call(effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::load_file,
                               path.data()),
                  1)
            << path;
    }

    // Runs what the person does on a thread of their own while the host's GUI thread idles the
    // editor (and sits in its modal loops meanwhile), until they are done.
    void act(const std::function<void(person&)>& steps) {
        std::atomic<bool> done{false};
        std::thread other([&] {
            person p;
            p.note_present();
            steps(p);
            done = true;
        });
        testing_support::wait_until([&] { return done.load(); },
                                    [&] {
                                        plugin_.call(effEditIdle);
                                        std::this_thread::sleep_for(5ms);
                                    });
        other.join();
        plugin_.idle(host_->display());
    }

    // zenity on PATH as a chooser that never answers: it starts a child and waits for it, and
    // writes the child's pid into the file; installed false, no zenity at all.
    void hanging_zenity(bool installed, const std::string& child) {
        const std::string path = tmp_ / "bin/zenity";
        std::remove(path.c_str());
        std::remove(child.c_str());
        if (!installed) return;
        tmp_.file("bin/zenity", "#!/bin/sh\nPATH=/usr/bin:/bin\nsleep 1000 & echo $! > '" + child + "'\nwait\n");
        ::chmod(path.c_str(), 0755);
    }
    // The hanging zenity's child once it has started (0 when it does not come within the time).
    static pid_t hanging_child(const std::string& child) {
        const auto deadline = std::chrono::steady_clock::now() + hang_limit;
        while (!std::filesystem::exists(child) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        pid_t pid = 0;
        while (pid == 0 && std::filesystem::exists(child) && std::chrono::steady_clock::now() < deadline) {
            pid = pid_t(std::stol("0" + testing_support::temp_folder::read(child)));
            if (pid == 0) std::this_thread::sleep_for(10ms);
        }
        return pid;
    }
    // The fake portal on the test's bus, answering no request; false (said why) without a bus.
    static bool hanging_portal(testing_support::private_bus& bus, const std::string& log) {
        if (!bus.why_not().empty()) {
            std::cout << "no portal row: " << bus.why_not() << "\n";
            return false;
        }
        std::remove(log.c_str());
        return bus.start_portal(OBERLUNE_FAKE_PORTAL, "hang", log);
    }

    // Whether the process has ended (gone, or a zombie nobody collects), waited for.
    static bool process_gone(pid_t pid, std::chrono::milliseconds limit = hang_limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            const std::size_t close = text.rfind(')');
            if (text.empty() || (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z'))
                return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(10ms);
        }
    }

    // The host idles the editor until the condition holds (true), or the time is up (false).
    bool idle_until(const std::function<bool()>& done, std::chrono::milliseconds limit = hang_limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            plugin_.call(effEditIdle);
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // Whether the fake portal logs a line that starts so within the time (returns once it does).
    static bool logged_within(const std::string& log, const std::string& start, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            for (const std::string& line : testing_support::private_bus::log_lines(log))
                if (line.rfind(start, 0) == 0) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(10ms);
        }
    }

    // One block of the host's: its left output.
    std::vector<float> render_block() {
        std::vector<std::vector<float>> channels(std::size_t(effect_->numOutputs), std::vector<float>(block));
        std::vector<float*> outputs;
        for (auto& c : channels) outputs.push_back(c.data());
        effect_->processReplacing(effect_, nullptr, outputs.data(), block);
        return channels[0];
    }
    // The first frames of the left output while a note plays from silence.
    std::vector<float> play(int key = 60, int blocks = 8) {
        send_note(0x90, key, 100);
        std::vector<float> left;
        for (int b = 0; b < blocks; ++b) {
            const std::vector<float> heard = render_block();
            left.insert(left.end(), heard.begin(), heard.end());
        }
        send_note(0x80, key, 0);
        // The release dies away before the next note.
        for (int b = 0; b < 40; ++b) render_block();
        return left;
    }
    void send_note(int status, int key, int velocity) {
        VstMidiEvent e{};
        e.type = kVstMidiType;
        e.byteSize = int32_t(sizeof e);
        e.midiData[0] = char(status);
        e.midiData[1] = char(key);
        e.midiData[2] = char(velocity);
        VstEvents events{};
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<VstEvent*>(&e);
        plugin_.call(effProcessEvents, 0, 0, &events);
    }
    static float loudest(const std::vector<float>& frames) {
        float most = 0;
        for (float f : frames) most = std::max(most, std::fabs(f));
        return most;
    }
    // The zones of a layer file.
    static std::size_t zones_in(const std::string& path) {
        layer_patch_reader reader(testing_support::temp_folder::read(path), {}, layer_patch_reader::layer_chunk, true,
                                  nullptr);
        const std::unique_ptr<dsp::sampler::layer_audio> layer = reader.release_layer();
        return layer ? layer->get_zones().size() : 0;
    }

    // A click on the layer's name: the layer menu's window, or 0 when none opened.
    Window open_layer_menu(person& p) {
        // Where the host's window stands (a window manager frames and places it).
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(p.display(), parent_, DefaultRootWindow(p.display()), 0, 0, &x, &y, &child);
        p.click(x + layer_name_x, y + layer_name_y);
        return p.wait_window();
    }
    // The same in the host's window given, within the time, for a person who tries again when
    // the editor went meanwhile.
    Window open_layer_menu_within(person& p, Window parent, int timeout_ms) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(p.display(), parent, DefaultRootWindow(p.display()), 0, 0, &x, &y, &child);
        p.click(x + layer_name_x, y + layer_name_y);
        return p.wait_window(timeout_ms);
    }
    // Opens the layer menu and chooses the row the down key reaches after `downs` presses.
    void choose_in_layer_menu(person& p, int downs) {
        const Window menu = open_layer_menu(p);
        ASSERT_NE(menu, 0u) << "the layer menu opened";
        p.keys(XK_Down, downs);
        p.key(XK_Return);
        p.wait_gone(menu);
    }
    // The drawn file dialog's next window, checked to stand over the editor, owned by the host's
    // window.
    Window file_dialog(person& p) {
        const Window dialog = p.wait_window();
        if (!dialog) return 0;
        const gui::CRect at = p.where(dialog);
        EXPECT_EQ(at.width(), gui::drawn_file_dialog::width);
        EXPECT_EQ(at.left, (898 - gui::drawn_file_dialog::width) / 2);
        EXPECT_EQ(at.top, (765 - gui::drawn_file_dialog::height) / 2);
        EXPECT_EQ(p.owner_of(dialog), parent_);
        return dialog;
    }
    // Loads the layer file through the layer menu while its sample is gone: the alert of the
    // sample not found (the load's question whether to replace a changed layer, should it come
    // first, answered OK), or 0 when none came.
    Window alert_of_a_lost_sample(person& p, const std::string& layer_file) {
        ui::alert changed_question;
        changed_question.title = platform::alert_title;
        changed_question.message = "The current Layer has been modified! Are you sure to load the new Layer?";
        changed_question.buttons = {"OK", "Cancel"};
        const int changed_height = int(gui::drawn_dialog(changed_question).size().height());
        choose_in_layer_menu(p, menu_load);
        const Window files = file_dialog(p);
        EXPECT_NE(files, 0u);
        go_to_path(p, layer_file);
        p.wait_gone(files);
        Window window = p.wait_window();
        if (window && int(p.where(window).height()) == changed_height) {
            p.key(XK_Return);
            p.wait_gone(window);
            window = p.wait_window();
        }
        return window;
    }
    // Types a path into the dialog's path line (open dialogs) and goes there.
    static void go_to_path(person& p, const std::string& path) {
        p.key(XK_Tab, {XK_Shift_L});
        p.key(XK_a, {XK_Control_L});
        p.type(path);
        p.key(XK_Return);
    }

    // Empties the layer through its menu ("clear", confirmed).
    void clear_layer() {
        act([&](person& p) {
            choose_in_layer_menu(p, menu_clear);
            const Window question = p.wait_window();
            ASSERT_NE(question, 0u);
            p.key(XK_Return);
            p.wait_gone(question);
        });
    }
    // Saves the layer through "save as..." into the file (a path typed as the name).
    void save_layer_as(const std::string& path_without_type) {
        act([&](person& p) {
            choose_in_layer_menu(p, menu_save_as);
            const Window dialog = file_dialog(p);
            ASSERT_NE(dialog, 0u);
            p.key(XK_a, {XK_Control_L});
            p.type(path_without_type);
            p.key(XK_Return);
            EXPECT_TRUE(p.wait_gone(dialog));
        });
    }
    // The layer menu's "options", then its first row, "import audio files".
    void choose_import_audio(person& p) {
        p.click(layer_name_x, layer_name_y);
        const Window menu = p.wait_window();
        ASSERT_NE(menu, 0u);
        p.keys(XK_Up, menu_options_from_bottom);
        p.key(XK_Right);
        p.key(XK_Return);
        p.wait_gone(menu);
    }

    static constexpr int block = 512;
    testing_support::temp_folder tmp_;
    testing_support::scoped_environment env_;
    x11_test::hosted_effect plugin_;
    AEffect* effect_ = nullptr;
    std::unique_ptr<x11_test::client> host_;
    Window parent_ = 0;
    std::string samples_;
};

TEST_F(FileDialogsInHost, SaveAsByTypingANameWritesTheLayerThatLoadOpensAgainAndPlaysTheSame) {
    const std::vector<float> before = play();
    ASSERT_GT(loudest(before), 0.01f);
    const std::string folder = tmp_.folder("saved");
    const std::string saved = folder + "/Layer One.qwil";
    float heard_while_waiting = 0;

    // Escape in the save dialog: nothing is written.
    act([&](person& p) {
        choose_in_layer_menu(p, menu_save_as);
        const Window dialog = file_dialog(p);
        ASSERT_NE(dialog, 0u);
        // The engine is not locked while the dialog waits: the host's audio thread still plays.
        heard_while_waiting = loudest(play());
        p.key(XK_Escape);
        EXPECT_TRUE(p.wait_gone(dialog));
    });
    EXPECT_GT(heard_while_waiting, 0.01f);
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    act([&](person& p) {
        choose_in_layer_menu(p, menu_save_as);
        const Window dialog = file_dialog(p);
        ASSERT_NE(dialog, 0u);
        // The name field has the typing: the whole name replaced by a path.
        p.key(XK_a, {XK_Control_L});
        p.type(folder + "/Layer One");
        p.key(XK_Return);
        EXPECT_TRUE(p.wait_gone(dialog));
    });
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(zones_in(saved), 1u);

    // Another layer in its place, then "load" with the saved one; Escape first leaves it.
    act([&](person& p) {
        choose_in_layer_menu(p, menu_clear);
        const Window question = p.wait_window();
        ASSERT_NE(question, 0u);
        p.key(XK_Return);
        p.wait_gone(question);
    });
    EXPECT_LT(loudest(play()), 1e-6f);
    act([&](person& p) {
        choose_in_layer_menu(p, menu_load);
        const Window dialog = file_dialog(p);
        ASSERT_NE(dialog, 0u);
        p.key(XK_Escape);
        EXPECT_TRUE(p.wait_gone(dialog));
    });
    EXPECT_LT(loudest(play()), 1e-6f);
    act([&](person& p) {
        choose_in_layer_menu(p, menu_load);
        const Window dialog = file_dialog(p);
        ASSERT_NE(dialog, 0u);
        go_to_path(p, saved);
        EXPECT_TRUE(p.wait_gone(dialog));
        // The cleared layer counts as changed: "Are you sure to load the new Layer?", over the
        // editor as well.
        const Window question = p.wait_window();
        ASSERT_NE(question, 0u);
        const gui::CRect at = p.where(question);
        EXPECT_EQ((at.left + at.right) / 2, 898 / 2);
        EXPECT_EQ(p.owner_of(question), parent_);
        p.key(XK_Return);
        p.wait_gone(question);
    });
    const std::vector<float> after = play();
    ASSERT_EQ(after.size(), before.size());
    float difference = 0;
    for (std::size_t i = 0; i < after.size(); ++i) difference = std::max(difference, std::fabs(after[i] - before[i]));
    EXPECT_LT(difference, 1e-4f) << "the loaded layer plays as the saved one did";
}

using x11_test::audio_import_form;

TEST_F(FileDialogsInHost, ImportAudioFilesWithThreeChosenByShiftClickMakesThreeZones) {
    const std::string folder = tmp_.folder("takes");
    const std::vector<std::pair<const char*, double>> takes = {{"take_C3.wav", 262}, {"take_D3.wav", 294},
                                                               {"take_E3.wav", 330}};
    for (const auto& [name, hertz] : takes) dialogs_write_wav(folder + "/" + name, hertz);
    clear_layer();
    ui::file_dialog question;
    question.kind = ui::dialog_kind::open_files;
    question.start_folder = folder;
    const gui::drawn_file_dialog rows(question, {}, tmp_ / "home");
    ASSERT_EQ(rows.shown_count(), 3u);

    // Escape in the file dialog, then in the import's form: nothing comes in.
    act([&](person& p) {
        choose_import_audio(p);
        const Window dialog = file_dialog(p);
        ASSERT_NE(dialog, 0u);
        p.key(XK_Escape);
        EXPECT_TRUE(p.wait_gone(dialog));
    });
    act([&](person& p) {
        choose_import_audio(p);
        const Window dialog = file_dialog(p);
        ASSERT_NE(dialog, 0u);
        go_to_path(p, folder);
        p.click_in(dialog, rows.row_rect(0));
        p.click_in(dialog, rows.row_rect(2), {XK_Shift_L});
        p.key(XK_Return);
        EXPECT_TRUE(p.wait_gone(dialog));
        const Window form = p.wait_window();
        ASSERT_NE(form, 0u);
        p.key(XK_Escape);
        p.wait_gone(form);
    });
    EXPECT_LT(loudest(play()), 1e-6f);

    act([&](person& p) {
        choose_import_audio(p);
        const Window dialog = file_dialog(p);
        ASSERT_NE(dialog, 0u);
        go_to_path(p, folder);
        p.click_in(dialog, rows.row_rect(0));
        p.click_in(dialog, rows.row_rect(2), {XK_Shift_L});
        p.key(XK_Return);
        EXPECT_TRUE(p.wait_gone(dialog));
        // The import asks how to map them: "Multi Key".
        const Window form = p.wait_window();
        ASSERT_NE(form, 0u);
        EXPECT_EQ(p.owner_of(form), parent_);
        p.click_in(form, audio_import_form().button_rect(1));
        p.wait_gone(form);
    });
    // The import finishes on its worker; the editor's idle takes its result.
    for (int i = 0; i < 200 && loudest(play(52, 2)) < 0.01f; ++i) plugin_.idle(host_->display(), 1);
    const std::string saved = tmp_.folder("saved") + "/Imported";
    save_layer_as(saved);
    ASSERT_TRUE(std::filesystem::exists(saved + ".qwil"));
    EXPECT_EQ(zones_in(saved + ".qwil"), 3u);
}

TEST_F(FileDialogsInHost, SaveAsMidiProgramAnsweredByTypingBankAndProgramWritesTheBankFile) {
    const std::string programs = tmp_ / "docs";
    const auto bank_files = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(programs))
            if (entry.path().parent_path().filename() == "Bank 003") found.push_back(entry.path().filename().string());
        return found;
    };
    // Escape leaves everything as it was.
    act([&](person& p) {
        choose_in_layer_menu(p, menu_save_as_program);
        const Window form = p.wait_window();
        ASSERT_NE(form, 0u);
        const gui::CRect at = p.where(form);
        EXPECT_EQ((at.left + at.right) / 2, 898 / 2);
        EXPECT_EQ(p.owner_of(form), parent_);
        p.key(XK_Tab);
        p.type("3");
        p.key(XK_Escape);
        p.wait_gone(form);
    });
    EXPECT_TRUE(bank_files().empty());
    act([&](person& p) {
        choose_in_layer_menu(p, menu_save_as_program);
        const Window form = p.wait_window();
        ASSERT_NE(form, 0u);
        // The name first, then the bank and the program, each chosen whole when Tab reaches it.
        p.key(XK_Tab);
        p.type("3");
        p.key(XK_Tab);
        p.type("7");
        p.key(XK_Return);
        p.wait_gone(form);
    });
    // "PPP name.qwil" in the bank's folder; the layer is named after the folder it came from.
    EXPECT_EQ(bank_files(), std::vector<std::string>{"007 samples.qwil"});
}

// The desktop portal serves: a fake one on a bus of the test's own answers "save as..." with a
// name no shell would pass unharmed, and "load" with the file written; one that hangs is left
// when the host destroys its window, its request closed and no connection kept.
TEST_F(FileDialogsInHost, ThePortalAnswersTheMenusAndAHangingOneIsLeftWhenTheWindowGoes) {
    testing_support::private_bus bus(tmp_.folder("bus"));
    if (!bus.why_not().empty()) GTEST_SKIP() << bus.why_not();
    const std::string log = tmp_ / "portal.log";
    const std::string target = tmp_.folder("via portal") + "/-it's \"mine\" \xc3\xa9.qwil";
    ASSERT_TRUE(bus.start_portal(OBERLUNE_FAKE_PORTAL, "answer", log, {ui::file_uri_from_path(target)}));
    act([&](person& p) { choose_in_layer_menu(p, menu_save_as); });
    // The portal's answer comes to the host's next idles, as the chooser waits on.
    ASSERT_TRUE(idle_until([&] { return std::filesystem::exists(target); }));
    EXPECT_EQ(zones_in(target), 1u);
    const std::vector<std::string> asked = testing_support::private_bus::log_lines(log);
    char parent[32];
    std::snprintf(parent, sizeof parent, "parent_window x11:%lx", parent_);
    for (const std::string& line : {std::string("method SaveFile"), std::string(parent), std::string("option current_name samples.qwil")})
        EXPECT_NE(std::find(asked.begin(), asked.end(), line), asked.end()) << line;

    clear_layer();
    ASSERT_TRUE(bus.start_portal(OBERLUNE_FAKE_PORTAL, "answer", log, {ui::file_uri_from_path(target)}));
    act([&](person& p) {
        choose_in_layer_menu(p, menu_load);
        // The cleared layer counts as changed: the question comes after the chooser.
        if (const Window question = p.wait_window()) {
            p.key(XK_Return);
            p.wait_gone(question);
        }
    });
    EXPECT_GT(loudest(play()), 0.01f);

    std::remove(log.c_str());
    ASSERT_TRUE(bus.start_portal(OBERLUNE_FAKE_PORTAL, "hang", log));
    act([&](person& p) {
        choose_in_layer_menu(p, menu_save_as);
        // The portal has the request (it logged it), its reply read or not yet: the host's
        // window goes.
        EXPECT_TRUE(logged_within(log, "method ", hang_limit)) << "the portal was asked";
        XDestroyWindow(p.display(), parent_);
        XSync(p.display(), False);
    });
    EXPECT_TRUE(logged_within(log, "closed ", hang_limit)) << "the request was closed when the editor's window went";
}

// zenity serves when there is no portal: a stub on PATH that writes a name with a line break,
// a quote, a leading dash and a byte that is not UTF-8; one that fails cancels; one that hangs
// is ended and collected when the host's window goes.
TEST_F(FileDialogsInHost, ZenityAnswersTheMenusAndAStubThatFailsOrHangsCancels) {
    const std::string bin = tmp_ / "bin";
    const std::string args = tmp_ / "zenity.args", pid = tmp_ / "zenity.pid";
    const auto stub = [&](const std::string& body) {
        const std::string path = tmp_.file("bin/zenity", "#!/bin/sh\nPATH=/usr/bin:/bin\necho $$ > '" + pid +
                                                             "'\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                                                             args + "'\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
    };
    const std::string target = tmp_.folder("via zenity") + "/-z 'it'\n\xe9.qwil";
    tmp_.file("answer", target + "\n");
    stub("cat '" + tmp_ / "answer" + "'");
    act([&](person& p) {
        choose_in_layer_menu(p, menu_save_as);
        EXPECT_EQ(p.wait_window(1000), 0u) << "no drawn dialog after zenity";
    });
    ASSERT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(zones_in(target), 1u);
    const std::string given = testing_support::temp_folder::read(args);
    EXPECT_NE(given.find(std::string("--attach=") + std::to_string(parent_)), std::string::npos);
    EXPECT_NE(given.find("--save"), std::string::npos);

    const std::string other = tmp_ / "via zenity/other.qwil";
    tmp_.file("answer", other + "\n");
    stub("cat '" + tmp_ / "answer" + "'; exit 1");
    act([&](person& p) {
        choose_in_layer_menu(p, menu_save_as);
        EXPECT_EQ(p.wait_window(1000), 0u) << "a cancel is no cue for the drawn dialog";
    });
    EXPECT_FALSE(std::filesystem::exists(other));

    std::remove(pid.c_str());
    stub("exec sleep 1000");
    // The stub hangs once its process has become the sleep.
    const auto stub_hangs = [&] {
        const std::string id = testing_support::temp_folder::read(pid);
        if (id.empty() || id.back() != '\n') return false;
        std::ifstream comm("/proc/" + id.substr(0, id.size() - 1) + "/comm");
        std::string name;
        return std::getline(comm, name) && name == "sleep";
    };
    act([&](person& p) {
        choose_in_layer_menu(p, menu_save_as);
        EXPECT_TRUE(testing_support::wait_until(stub_hangs, [] { std::this_thread::sleep_for(10ms); }))
            << "zenity was started";
        XDestroyWindow(p.display(), parent_);
        XSync(p.display(), False);
    });
    const pid_t child = pid_t(std::stol("0" + testing_support::temp_folder::read(pid)));
    ASSERT_GT(child, 0);
    // Ended and collected: not even a zombie is left.
    EXPECT_NE(::kill(child, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(other));
}

// A host that passes no keys on: a click into "search here..." gives the editor's window the
// keyboard, so typed letters reach the field; Return ends the edit and the focus goes back to
// the host's window. Keys that a host does pass (effEditKeyDown) reach the field as well.
TEST_F(FileDialogsInHost, AFieldThatEditsTakesTheKeyboardAndGivesItBack) {
    Display* d = host_->display();
    const std::vector<Window> kids = host_->children(parent_);
    ASSERT_EQ(kids.size(), 1u);
    const Window editor = kids[0];
    XSetInputFocus(d, parent_, RevertToParent, CurrentTime);
    XSync(d, False);
    const auto focus = [&] {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(d, &w, &revert);
        return w;
    };
    const auto field_pixels = [&] {
        XImage* image = XGetImage(d, parent_, 212, 26, 80, 14, AllPlanes, ZPixmap);
        std::vector<unsigned long> out;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 80; ++x) out.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);
        return out;
    };
    const std::vector<unsigned long> hint = field_pixels();
    person p;
    p.click(250, 33);
    plugin_.idle(d, 3);
    EXPECT_EQ(focus(), editor) << "the field took the keyboard";
    const std::vector<unsigned long> empty = field_pixels();
    p.type("ab");
    plugin_.idle(d, 3);
    // A key the host passes on reaches the field too.
    EXPECT_EQ(plugin_.call(effEditKeyDown, 'c', 0, nullptr, 0), 1);
    plugin_.idle(d, 3);
    const std::vector<unsigned long> typed = field_pixels();
    EXPECT_NE(typed, empty) << "the letters are in the field";
    EXPECT_NE(typed, hint);
    p.key(XK_Return);
    plugin_.idle(d, 3);
    EXPECT_EQ(focus(), parent_) << "the focus went back to the host's window";
    // Now keys are the host's again: the field no longer changes.
    p.type("zz");
    plugin_.idle(d, 3);
    EXPECT_EQ(focus(), parent_);
}

// While a question waits for the person (here the sample-not-found question of a load whose
// sample is gone), the engine keeps playing: no lock the audio thread needs is held meanwhile.
TEST_F(FileDialogsInHost, TheEngineKeepsPlayingWhileALoadsQuestionsWait) {
    // A layer file whose one zone names a sample that was never there.
    dsp::sampler::layer_audio lost("lost", 150);
    dsp::sampler::keygroup_settings settings;
    settings.id = 100;
    settings.name = "lost";
    lost.get_sections().push_back(std::make_unique<dsp::sampler::keygroup>(settings));
    dsp::sampler::zone_settings keys;
    keys.section_id = 100;
    keys.key_low = 0;
    keys.key_high = keys.root_key = 127;
    lost.add_zone(dsp::sampler::zone(keys, dsp::sampler::zone_sample(nullptr, nullptr,
                                                                      "com.files.root" + tmp_ / "gone/lost_C3.wav")));
    std::string bytes;
    patch_files::create_layer_chunk(bytes, lost);
    const std::string saved = tmp_.file("saved/Lost.qwil", bytes);
    ASSERT_GT(loudest(play()), 0.01f);

    std::vector<float> heard;
    act([&](person& p) {
        choose_in_layer_menu(p, menu_load);
        const Window dialog = file_dialog(p);
        ASSERT_NE(dialog, 0u);
        go_to_path(p, saved);
        EXPECT_TRUE(p.wait_gone(dialog));
        // Each question that follows (whether to replace the layer, where the sample went) is
        // answered with Escape once the audio thread has played through it; the first may take
        // its time, later ones follow at once.
        for (Window question = p.wait_window(); question != 0; question = p.wait_window(1500)) {
            heard.push_back(loudest(play()));
            p.key(XK_Escape);
            p.wait_gone(question);
        }
    });
    ASSERT_FALSE(heard.empty()) << "the sample-not-found question came";
    for (float level : heard) EXPECT_GT(level, 0.01f);
}

// The host destroys its window while the drawn dialog waits, and then while its confirmation
// waits over it: each ends as cancelled, nothing is written and no window of ours is left.
TEST_F(FileDialogsInHost, AHostThatDestroysItsWindowUnderADialogEndsItCancelled) {
    const std::string folder = tmp_.folder("saved");
    tmp_.file("saved/Old.qwil", "old bytes");
    std::vector<Window> before;
    {
        person p;
        before = p.children_of_root();
        // The host's window goes in the test.
        before.erase(std::remove(before.begin(), before.end(), parent_), before.end());
    }
    act([&](person& p) {
        choose_in_layer_menu(p, menu_save_as);
        const Window dialog = file_dialog(p);
        ASSERT_NE(dialog, 0u);
        p.key(XK_a, {XK_Control_L});
        p.type(folder + "/Old");
        p.key(XK_Return);
        // "Are you sure to replace the existing File?" over the dialog.
        const Window question = p.wait_window();
        ASSERT_NE(question, 0u);
        XDestroyWindow(p.display(), parent_);
        XSync(p.display(), False);
        EXPECT_TRUE(p.wait_gone(question));
        EXPECT_TRUE(p.wait_gone(dialog));
    });
    EXPECT_EQ(testing_support::temp_folder::read(folder + "/Old.qwil"), "old bytes");
    person p;
    EXPECT_EQ(p.children_of_root(), before);
    // The grabs went with the windows: another program can take the keyboard.
    EXPECT_EQ(XGrabKeyboard(p.display(), DefaultRootWindow(p.display()), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    XUngrabKeyboard(p.display(), CurrentTime);
}

// A question is a window of the host's window for the window manager (owned by it, in the
// modal state, with the keyboard focus) and holds no grab: another program takes the pointer
// while it is open. It ends as cancelled when the host hides the editor or
// closes it from another thread, whichever chooser serves it; a chooser program is ended with
// what it started.
TEST_F(FileDialogsInHost, AQuestionEndsCancelledWhenTheHostHidesOrClosesTheEditor) {
    const std::string child = tmp_ / "zenity.child";
    const struct {
        const char* name;
        bool zenity;
        bool unmap;  // else the editor is closed from the person's thread
    } rows[] = {
        {"the drawn dialog, the host unmaps its window", false, true},
        {"the drawn dialog, the host closes the editor from another thread", false, false},
        {"zenity's, the host unmaps its window", true, true},
        {"zenity's, the host closes the editor from another thread", true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        hanging_zenity(r.zenity, child);
        std::atomic<bool> closed{false};
        act([&](person& p) {
            // The host hides its window or closes the editor while the question waits.
            const auto host_ends_the_editor = [&] {
                if (r.unmap) {
                    XUnmapWindow(p.display(), parent_);
                    XSync(p.display(), False);
                } else {
                    plugin_.call(effEditClose);
                    closed = true;
                }
            };
            choose_in_layer_menu(p, menu_save_as);
            if (r.zenity) {
                ASSERT_NE(hanging_child(child), 0) << "zenity was started";
                std::this_thread::sleep_for(50ms);
            } else {
                const Window dialog = file_dialog(p);
                ASSERT_NE(dialog, 0u);
                XWindowAttributes attrs{};
                XGetWindowAttributes(p.display(), dialog, &attrs);
                EXPECT_FALSE(attrs.override_redirect) << "the window manager manages it";
                Atom type = 0;
                int format = 0;
                unsigned long items = 0, left = 0;
                unsigned char* data = nullptr;
                XGetWindowProperty(p.display(), dialog, XInternAtom(p.display(), "_NET_WM_STATE", False), 0, 8, False,
                                   XA_ATOM, &type, &format, &items, &left, &data);
                const Atom modal = XInternAtom(p.display(), "_NET_WM_STATE_MODAL", False);
                EXPECT_TRUE(data && items == 1 && reinterpret_cast<const Atom*>(data)[0] == modal);
                if (data) XFree(data);
                // No grab: another program takes the pointer and the keyboard now.
                EXPECT_EQ(XGrabPointer(p.display(), DefaultRootWindow(p.display()), False, ButtonPressMask,
                                       GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
                          GrabSuccess);
                XUngrabPointer(p.display(), CurrentTime);
                EXPECT_EQ(XGrabKeyboard(p.display(), DefaultRootWindow(p.display()), False, GrabModeAsync,
                                        GrabModeAsync, CurrentTime),
                          GrabSuccess);
                XUngrabKeyboard(p.display(), CurrentTime);
                XSync(p.display(), False);
                host_ends_the_editor();
                EXPECT_TRUE(p.wait_gone(dialog)) << "the dialog went";
                return;
            }
            host_ends_the_editor();
            const pid_t started = pid_t(std::stol("0" + testing_support::temp_folder::read(child)));
            EXPECT_TRUE(process_gone(started)) << "the chooser's own child went with it";
        });
        // Cancelled: nothing was saved anywhere.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp_.path()))
            EXPECT_NE(entry.path().extension(), ".qwil") << entry.path();
        // The editor opens again in a window of its own for the next row.
        if (!closed) plugin_.call(effEditClose);
        parent_ = host_->make_window(898, 765);
        ASSERT_EQ(plugin_.open_editor(parent_), 1);
        plugin_.idle(host_->display());
    }
}

// As Ardour runs an editor: its GUI thread calls effEditIdle holding a lock of the plug-in's;
// removing the plug-in, another thread takes that lock, asks the GUI thread to close the editor
// and destroy its window, and waits for that. With a question open (drawn, a chooser program,
// the portal) the remover gets the lock while the question waits, the question ends cancelled
// with nothing saved, its window or program goes, and no grab is left.
TEST_F(FileDialogsInHost, AHostThatIdlesUnderItsLockRemovesThePluginWhileAQuestionWaits) {
    const std::string child = tmp_ / "zenity.child";
    testing_support::private_bus bus(tmp_.folder("bus"));
    const std::string log = tmp_ / "portal.log";
    const struct {
        const char* name;
        enum { drawn, program, portal } chooser;
    } rows[] = {
        {"the drawn dialog", decltype(rows[0].chooser)::drawn},
        {"a chooser program", decltype(rows[0].chooser)::program},
        {"the portal", decltype(rows[0].chooser)::portal},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        hanging_zenity(r.chooser == r.program, child);
        if (r.chooser == r.portal && !hanging_portal(bus, log)) continue;
        std::mutex host_lock;
        std::condition_variable changed;
        bool destroy = false;
        std::atomic<bool> done{false};
        bool got_the_lock = false;
        Window dialog = 0;
        std::thread remover([&] {
            person p;
            p.note_present();
            choose_in_layer_menu(p, menu_save_as);
            pid_t started = 0;
            if (r.chooser == r.drawn) {
                dialog = file_dialog(p);
            } else if (r.chooser == r.program) {
                started = hanging_child(child);
            } else {
                EXPECT_TRUE(logged_within(log, "method ", hang_limit)) << "the portal was asked";
            }
            std::this_thread::sleep_for(100ms);
            {
                // The host's GUI thread lets its lock go between idles while the question waits;
                // one that kept it until an answer is closed from here at the hang limit, so
                // that the test fails rather than hangs.
                got_the_lock = testing_support::wait_until([&] { return host_lock.try_lock(); });
                if (!got_the_lock) {
                    plugin_.call(effEditClose);
                    host_lock.lock();
                }
                std::unique_lock<std::mutex> hold(host_lock, std::adopt_lock);
                destroy = true;
                EXPECT_TRUE(changed.wait_for(hold, hang_limit, [&] { return !destroy; })) << "the editor closed";
            }
            if (dialog) {
                EXPECT_TRUE(p.wait_gone(dialog)) << "the dialog went";
            }
            if (started) {
                EXPECT_TRUE(process_gone(started)) << "the chooser program's child went";
            }
            if (r.chooser == r.portal) {
                EXPECT_TRUE(logged_within(log, "closed ", hang_limit)) << "the request was closed";
            }
            EXPECT_EQ(XGrabPointer(p.display(), DefaultRootWindow(p.display()), False, ButtonPressMask, GrabModeAsync,
                                   GrabModeAsync, None, None, CurrentTime),
                      GrabSuccess);
            XUngrabPointer(p.display(), CurrentTime);
            XSync(p.display(), False);
            done = true;
        });
        // The host's GUI thread.
        const auto deadline = std::chrono::steady_clock::now() + 2 * hang_limit;
        while (!done && std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard<std::mutex> hold(host_lock);
                if (destroy) {
                    plugin_.call(effEditClose);
                    XDestroyWindow(host_->display(), parent_);
                    XSync(host_->display(), False);
                    destroy = false;
                    changed.notify_all();
                } else {
                    plugin_.call(effEditIdle);
                }
            }
            std::this_thread::sleep_for(5ms);
        }
        remover.join();
        EXPECT_TRUE(got_the_lock) << "the remover waited for the host's lock";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp_.path()))
            EXPECT_NE(entry.path().extension(), ".qwil") << entry.path();
        parent_ = host_->make_window(898, 765);
        ASSERT_EQ(plugin_.open_editor(parent_), 1);
        plugin_.idle(host_->display());
    }
}

// As a host that calls from several threads does: its GUI thread idles the editor under a lock
// of its own, and its main thread takes that lock and calls effEditClose, effClose or
// effSetChunk while a question of the editor waits (a drawn file dialog, the alert of a sample
// not found, a chooser program, the portal's chooser). Each call returns under the lock, the
// question ends as cancelled (nothing saved; the alert answers its cancel button, "Ignore")
// and its window, program or request goes; nothing the question held is left held: the
// editor, open again after the close, and open still after the state, asks its next question
// and it waits for the person as usual.
TEST_F(FileDialogsInHost, AHostsMainThreadCallsUnderTheLockItsGuiThreadIdlesUnderWhileAQuestionWaits) {
    const std::string child = tmp_ / "zenity.child";
    testing_support::private_bus bus(tmp_.folder("bus"));
    const std::string log = tmp_ / "portal.log";
    // A layer file whose sample is gone when it loads: saved here, its sample moved away meanwhile.
    const std::string lost = tmp_.folder("lost") + "/Lost";
    save_layer_as(lost);
    ASSERT_TRUE(std::filesystem::exists(lost + ".qwil"));
    const std::string sample = samples_ + "/tone_C3.wav", moved = tmp_.folder("away") + "/tone_C3.wav";
    enum kind { drawn, alert, program, portal };
    const struct {
        const char* name;
        kind question;
    } kinds[] = {
        {"the drawn file dialog", drawn},
        {"the alert of a sample not found", alert},
        {"a chooser program", program},
        {"the portal", portal},
    };
    const struct {
        const char* name;
        int32_t opcode;
    } calls[] = {{"effEditClose", effEditClose}, {"effClose", effClose}, {"effSetChunk", effSetChunk}};
    for (const auto& k : kinds) {
        for (const auto& c : calls) {
            SCOPED_TRACE(std::string(k.name) + ", " + c.name);
            hanging_zenity(k.question == program, child);
            if (k.question == portal && !hanging_portal(bus, log)) continue;
            // The state the host sets: the one it had before the question.
            std::string state;
            {
                void* data = nullptr;
                const intptr_t size = plugin_.call(effGetChunk, 0, 0, &data);
                ASSERT_GT(size, 0);
                state.assign(static_cast<const char*>(data), std::size_t(size));
            }
            if (k.question == alert) std::filesystem::rename(sample, moved);
            std::mutex host_lock;
            std::atomic<bool> asked{false}, called{false}, done{false};
            intptr_t set_chunk_answer = -1;
            std::thread someone([&] {
                person p;
                p.note_present();
                Window window = 0;
                pid_t started = 0;
                if (k.question == alert) {
                    window = alert_of_a_lost_sample(p, lost + ".qwil");
                    EXPECT_NE(window, 0u) << "the sample's alert";
                } else {
                    choose_in_layer_menu(p, menu_save_as);
                }
                if (k.question == drawn) {
                    window = file_dialog(p);
                    EXPECT_NE(window, 0u);
                } else if (k.question == program) {
                    started = hanging_child(child);
                    EXPECT_NE(started, 0) << "zenity was started";
                } else if (k.question == portal) {
                    EXPECT_TRUE(logged_within(log, "method ", 20s)) << "the portal was asked";
                }
                asked = true;
                while (!called) std::this_thread::sleep_for(5ms);
                if (window) {
                    EXPECT_TRUE(p.wait_gone(window)) << "the question's window went";
                }
                if (started) {
                    EXPECT_TRUE(process_gone(started)) << "the chooser program's child went";
                }
                if (k.question == portal) {
                    EXPECT_TRUE(logged_within(log, "closed ", 5s)) << "the request was closed";
                }
                EXPECT_EQ(XGrabPointer(p.display(), DefaultRootWindow(p.display()), False, ButtonPressMask,
                                       GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
                          GrabSuccess)
                    << "no grab is left";
                XUngrabPointer(p.display(), CurrentTime);
                XSync(p.display(), False);
                done = true;
            });
            // The host's main thread.
            std::thread main_thread([&] {
                while (!asked) std::this_thread::sleep_for(5ms);
                // The state's own sample is back; the question asked for it meanwhile still waits.
                if (k.question == alert) std::filesystem::rename(moved, sample);
                hang_watch watch(std::string(c.name) + " from the host's main thread while " + k.name + " waits");
                std::lock_guard<std::mutex> hold(host_lock);
                if (c.opcode == effClose)
                    plugin_.remove();
                else if (c.opcode == effSetChunk)
                    set_chunk_answer = plugin_.call(effSetChunk, 0, intptr_t(state.size()), state.data());
                else
                    plugin_.call(effEditClose);
                called = true;
            });
            // The host's GUI thread, until the person is done (they give up after their own bounds).
            while (!done) {
                {
                    std::lock_guard<std::mutex> hold(host_lock);
                    if (plugin_.effect()) plugin_.call(effEditIdle);
                }
                std::this_thread::sleep_for(5ms);
            }
            main_thread.join();
            someone.join();
            // Cancelled: nothing was saved but the lost layer's file.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp_.path()))
                if (entry.path().extension() == ".qwil") {
                    EXPECT_EQ(entry.path().string(), lost + ".qwil");
                }
            if (c.opcode == effClose) {
                // Nothing of the instance is left to ask; a new one starts for the next row.
                start_plugin();
                continue;
            }
            if (k.question == alert && c.opcode == effEditClose) {
                EXPECT_LT(loudest(play()), 1e-6f) << "the alert answered \"Ignore\": the layer came without its sample";
            }
            if (c.opcode == effSetChunk) {
                EXPECT_EQ(set_chunk_answer, 1) << "the state was set";
                EXPECT_GT(loudest(play()), 0.01f) << "the state plays";
            } else {
                parent_ = host_->make_window(898, 765);
                ASSERT_EQ(plugin_.open_editor(parent_), 1);
                plugin_.idle(host_->display());
            }
            // The next question (the drawn dialog's, the choosers gone) waits for the person, and
            // ends as they answer.
            hanging_zenity(false, child);
            bus.stop_portal();
            act([&](person& p) {
                choose_in_layer_menu(p, menu_save_as);
                const Window dialog = file_dialog(p);
                ASSERT_NE(dialog, 0u) << "the next dialog waits";
                p.key(XK_Escape);
                EXPECT_TRUE(p.wait_gone(dialog));
            });
        }
    }
}

// A host that renders offline while a question of the editor waits (the drawn save dialog, the
// alert of a sample not found), from a render thread of its own while its GUI thread idles the
// editor, or from its main thread under the lock the GUI thread idles under: the block whose
// events change the program, loading a layer from a "Bank NNN" folder, returns; the question
// ends as cancelled (its window gone, nothing saved) and the program's layer plays from the
// change's frame (the alert's load, finished first, takes nothing from it). A live host's block
// returns at once too, its note on the layer before, but its question waits for the person,
// and the program goes in once they answer. The next question waits as usual.
TEST_F(FileDialogsInHost, AnOfflineBlocksProgramChangeEndsAWaitingQuestionAndIsInPlaceAtItsFrame) {
    // The alert's layer file: the sine's layer saved here, its sample moved away while it loads.
    const std::string lost = tmp_.folder("lost") + "/Lost";
    save_layer_as(lost);
    ASSERT_TRUE(std::filesystem::exists(lost + ".qwil"));
    const std::string sample = samples_ + "/tone_C3.wav", moved = tmp_.folder("away") + "/tone_C3.wav";
    // Program 1 of bank 0: a layer of a constant on every key, saved there as the person would.
    const auto restart = [&](const std::string& folder) {
        plugin_.call(effEditClose);
        plugin_.remove();
        start_plugin(folder);
    };
    const std::string level = tmp_.folder("level");
    dialogs_write_samples(level + "/level_C3.wav", std::vector<int16_t>(2 * 44100, 16384));
    restart(level);
    const std::string program = tmp_.folder("docs/HOLVO/Oberlune/layers/midi programs/Bank 000") + "/001 level";
    save_layer_as(program);
    ASSERT_TRUE(std::filesystem::exists(program + ".qwil"));
    // Whether the frames from the first one on are the program's constant (the sine of the
    // layer before never is).
    const auto the_programs = [](const std::vector<float>& heard, std::size_t from) {
        if (heard.size() <= from || !(heard[from] > 0.01f)) return false;
        for (std::size_t i = from; i < heard.size(); ++i)
            if (std::fabs(heard[i] - heard[from]) > 1e-5f) return false;
        return true;
    };
    struct level_reset {
        ~level_reset() { g_process_level = kVstProcessLevelUnknown; }
    } reset;
    enum kind { drawn, alert };
    const struct {
        const char* name;
        kind question;
        intptr_t level;
        bool from_main_thread;
    } rows[] = {
        {"offline, the drawn file dialog, from a render thread", drawn, kVstProcessLevelOffline, false},
        {"offline, the alert of a sample not found, from a render thread", alert, kVstProcessLevelOffline, false},
        {"offline, the drawn file dialog, from the main thread under the host's lock", drawn, kVstProcessLevelOffline,
         true},
        {"offline, the alert of a sample not found, from the main thread under the host's lock", alert,
         kVstProcessLevelOffline, true},
        {"live, the drawn file dialog", drawn, kVstProcessLevelRealtime, false},
    };
    constexpr int32_t change = 200;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row from the plug-in as the host starts it, the sine's layer alone in it.
        restart({});
        const bool offline = r.level == kVstProcessLevelOffline;
        g_process_level = r.level;
        if (r.question == alert) std::filesystem::rename(sample, moved);
        std::mutex host_lock;
        std::atomic<int> idles{0};
        std::atomic<bool> asked{false}, rendered{false}, done{false};
        std::vector<float> heard;
        std::thread someone([&] {
            person p;
            p.note_present();
            const Window question = r.question == alert ? alert_of_a_lost_sample(p, lost + ".qwil") : [&] {
                choose_in_layer_menu(p, menu_save_as);
                return file_dialog(p);
            }();
            EXPECT_NE(question, 0u) << "the question came";
            asked = true;
            while (!rendered) std::this_thread::sleep_for(5ms);
            if (question && offline) {
                EXPECT_TRUE(p.wait_gone(question)) << "the question ended";
            } else if (question) {
                // Still there after the host has idled the editor for a while: the person answers.
                const int from = idles;
                while (idles < from + 20) std::this_thread::sleep_for(5ms);
                const std::vector<Window> now = p.children_of_root();
                EXPECT_NE(std::find(now.begin(), now.end(), question), now.end()) << "the question waits";
                p.key(XK_Escape);
                EXPECT_TRUE(p.wait_gone(question));
            }
            done = true;
        });
        std::thread host([&] {
            while (!asked) std::this_thread::sleep_for(5ms);
            test_support::host_events events;
            events.add(0xC0, 1, 0, change).add(0x90, 60, 100, change);
            hang_watch watch(std::string("a block while ") + r.name);
            std::unique_lock<std::mutex> hold(host_lock, std::defer_lock);
            if (r.from_main_thread) hold.lock();
            plugin_.call(effProcessEvents, 0, 0, events.list());
            heard = render_block();
            rendered = true;
        });
        // The host's GUI thread, until the person is done.
        while (!done) {
            {
                std::lock_guard<std::mutex> hold(host_lock);
                plugin_.call(effEditIdle);
            }
            ++idles;
            std::this_thread::sleep_for(5ms);
        }
        host.join();
        someone.join();
        send_note(0x80, 60, 0);
        if (r.question == alert) std::filesystem::rename(moved, sample);
        // Cancelled, or answered so: nothing was saved.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp_.path()))
            if (entry.path().extension() == ".qwil") {
                EXPECT_TRUE(entry.path() == program + ".qwil" || entry.path() == lost + ".qwil") << entry.path();
            }
        ASSERT_EQ(heard.size(), std::size_t(block));
        if (offline) {
            EXPECT_EQ(loudest(std::vector<float>(heard.begin(), heard.begin() + change)), 0.0f) << "silent before";
            EXPECT_TRUE(the_programs(heard, change)) << "the program's layer plays from the change's frame";
        } else {
            EXPECT_GT(loudest(std::vector<float>(heard.begin() + change, heard.end())), 0.01f) << "the note sounds";
            EXPECT_FALSE(the_programs(heard, change)) << "the layer before plays the block's note";
            EXPECT_TRUE(testing_support::wait_until([&] { return the_programs(play(), 0); },
                                                    [&] { plugin_.idle(host_->display(), 1); }))
                << "the program went in once the question was answered";
        }
        // The next question waits for the person and does what they answer.
        const std::string next = tmp_.folder("next") + "/Next";
        save_layer_as(next);
        EXPECT_TRUE(std::filesystem::remove(next + ".qwil")) << "the next dialog saved";
    }
}

// A host that saves its state while a question of the editor waits, from its GUI thread (where
// it idles the editor) or from its main thread under the lock the GUI thread idles under: the
// save returns with the state, and the question goes on waiting for the person.
TEST_F(FileDialogsInHost, AHostSavesItsStateWhileAQuestionWaitsAndTheQuestionGoesOn) {
    for (const bool from_main_thread : {false, true}) {
        SCOPED_TRACE(from_main_thread ? "from the host's main thread, under its lock" : "from the host's GUI thread");
        std::mutex host_lock;
        std::atomic<bool> asked{false}, saved{false}, done{false};
        std::atomic<intptr_t> size{0};
        const auto save = [&] {
            hang_watch watch("effGetChunk while the save dialog waits");
            void* data = nullptr;
            size = plugin_.call(effGetChunk, 0, 0, &data);
            saved = true;
        };
        std::thread someone([&] {
            person p;
            p.note_present();
            choose_in_layer_menu(p, menu_save_as);
            const Window dialog = file_dialog(p);
            EXPECT_NE(dialog, 0u);
            asked = true;
            while (!saved) std::this_thread::sleep_for(5ms);
            if (dialog) {
                const std::vector<Window> now = p.children_of_root();
                EXPECT_NE(std::find(now.begin(), now.end(), dialog), now.end()) << "the dialog still waits";
                p.key(XK_Escape);
                EXPECT_TRUE(p.wait_gone(dialog));
            }
            done = true;
        });
        std::thread main_thread([&] {
            if (!from_main_thread) return;
            while (!asked) std::this_thread::sleep_for(5ms);
            std::lock_guard<std::mutex> hold(host_lock);
            save();
        });
        while (!done) {
            {
                std::lock_guard<std::mutex> hold(host_lock);
                if (!from_main_thread && asked && !saved) save();
                plugin_.call(effEditIdle);
            }
            std::this_thread::sleep_for(5ms);
        }
        main_thread.join();
        someone.join();
        EXPECT_GT(size.load(), 0) << "the state was saved";
    }
}

// A host that changes the program, the block size, the activation or the bypass from its GUI
// thread (its own menu or button) while the save dialog is open: the dialog ends, and the open
// editor's next menu and dialog wait for the person as usual, however long the host idles.
TEST_F(FileDialogsInHost, AfterAHostCallEndedAQuestionTheNextMenuAndDialogWaitAsUsual) {
    const struct {
        const char* name;
        int32_t opcode;
        intptr_t value, after;  // the call's value, and the one that puts things back
    } rows[] = {
        {"effSetProgram", effSetProgram, 0, 0},
        {"effSetBlockSize", effSetBlockSize, 256, block},
        {"effMainsChanged", effMainsChanged, 0, 1},
        {"effSetBypass", effSetBypass, 1, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::atomic<int> idles{0};
        std::atomic<bool> call_now{false}, done{false};
        std::thread someone([&] {
            person p;
            p.note_present();
            // Still open, and shown, after the host has idled the editor for a while.
            const auto waits = [&](Window w) {
                const int from = idles;
                while (idles < from + 20) std::this_thread::sleep_for(5ms);
                const std::vector<Window> now = p.children_of_root();
                XWindowAttributes attrs{};
                return std::find(now.begin(), now.end(), w) != now.end() &&
                       XGetWindowAttributes(p.display(), w, &attrs) && attrs.map_state == IsViewable;
            };
            choose_in_layer_menu(p, menu_save_as);
            const Window first = file_dialog(p);
            EXPECT_NE(first, 0u);
            call_now = true;
            EXPECT_TRUE(p.wait_gone(first)) << "the host's call ended the dialog";
            const Window menu = open_layer_menu(p);
            EXPECT_NE(menu, 0u) << "the next menu opened";
            if (menu) {
                EXPECT_TRUE(waits(menu)) << "the menu waits";
                p.keys(XK_Down, menu_save_as);
                p.key(XK_Return);
                p.wait_gone(menu);
                const Window next = file_dialog(p);
                EXPECT_NE(next, 0u) << "the next dialog opened";
                if (next) {
                    EXPECT_TRUE(waits(next)) << "the dialog waits";
                    p.key(XK_Escape);
                    EXPECT_TRUE(p.wait_gone(next));
                }
            }
            done = true;
        });
        // The host's GUI thread; the person gives up after their own bounds.
        while (!done) {
            if (call_now.exchange(false)) plugin_.call(r.opcode, 0, r.value);
            plugin_.call(effEditIdle);
            ++idles;
            std::this_thread::sleep_for(5ms);
        }
        someone.join();
        plugin_.call(r.opcode, 0, r.after);
        // Nothing was saved.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp_.path()))
            EXPECT_NE(entry.path().extension(), ".qwil") << entry.path();
    }
}

// zenity opens its window centred on the screen, larger than the editor and owned by nobody:
// under a window manager the port finds it by the chooser's process group (here a window a
// wrapper script's child opens), makes it a window of the host's top-level and puts it where
// the drawn file dialog opens, over the editor; it goes with the editor.
TEST_F(FileDialogsInHost, AChooserProgramsWindowIsTheHostsAndOpensOverTheEditor) {
    // The manager from the system's PATH, where the fixture's has only the stub choosers.
    for (const char* folder : {"/usr/bin", "/usr/local/bin"})
        if (std::filesystem::exists(std::string(folder) + "/openbox"))
            std::filesystem::create_symlink(std::string(folder) + "/openbox", tmp_ / "bin/openbox");
    x11_test::window_manager manager;
    REQUIRE_WINDOW_MANAGER(manager);
    plugin_.call(effEditClose);
    parent_ = host_->make_window(898, 765);
    ASSERT_EQ(plugin_.open_editor(parent_), 1);
    plugin_.idle(host_->display());
    const std::string id_file = tmp_ / "chooser.window";
    tmp_.file("bin/zenity", std::string("#!/bin/sh\n'") + OBERLUNE_CHOOSER_WINDOW + "' '" + id_file + "' &\nwait\n");
    ::chmod((tmp_ / "bin/zenity").c_str(), 0755);
    act([&](person& p) {
        choose_in_layer_menu(p, menu_save_as);
        Window chooser = 0;
        testing_support::wait_until(
            [&] { return (chooser = Window(std::stoul("0" + testing_support::temp_folder::read(id_file)))) != 0; },
            [] { std::this_thread::sleep_for(10ms); });
        ASSERT_NE(chooser, 0u) << "the chooser showed its window";
        // Placed once the window manager has placed it and the port has made it the host's.
        gui::CRect at;
        Window owner = 0;
        int x = 0, y = 0;
        const auto placed_by = std::chrono::steady_clock::now() + hang_limit;
        for (;;) {
            XWindowAttributes attrs{};
            Window child = 0;
            XGetWindowAttributes(p.display(), chooser, &attrs);
            XTranslateCoordinates(p.display(), chooser, DefaultRootWindow(p.display()), 0, 0, &x, &y, &child);
            at = gui::CRect(x, y, x + attrs.width, y + attrs.height);
            owner = p.owner_of(chooser);
            if ((owner == parent_ && at.width() == gui::drawn_file_dialog::width) ||
                std::chrono::steady_clock::now() >= placed_by)
                break;
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(owner, parent_) << "a window of the host's top-level";
        EXPECT_EQ(at.width(), gui::drawn_file_dialog::width);
        EXPECT_EQ(at.height(), gui::drawn_file_dialog::height);
        // Where the drawn dialog opens: centred over the editor (the manager's frame aside).
        gui::CRect editor;
        {
            XWindowAttributes attrs{};
            Window child = 0;
            XGetWindowAttributes(p.display(), parent_, &attrs);
            XTranslateCoordinates(p.display(), parent_, DefaultRootWindow(p.display()), 0, 0, &x, &y, &child);
            editor = gui::CRect(x, y, x + attrs.width, y + attrs.height);
        }
        EXPECT_NEAR((at.left + at.right) / 2, (editor.left + editor.right) / 2, 10) << "over the editor";
        EXPECT_NEAR((at.top + at.bottom) / 2, (editor.top + editor.bottom) / 2, 40) << "over the editor";
        plugin_.call(effEditClose);
        EXPECT_TRUE(p.wait_gone(chooser)) << "the chooser's window went with the editor";
    });
    parent_ = host_->make_window(898, 765);
    ASSERT_EQ(plugin_.open_editor(parent_), 1);
}

// A folder that nobody can write into (not even root): one alert says why, and nothing else
// happens.
TEST_F(FileDialogsInHost, ASaveIntoAFolderThatCannotBeWrittenShowsOneAlert) {
    int alerts = 0;
    act([&](person& p) {
        choose_in_layer_menu(p, menu_save_as);
        const Window dialog = file_dialog(p);
        ASSERT_NE(dialog, 0u);
        p.key(XK_a, {XK_Control_L});
        p.type("/proc/Layer");
        p.key(XK_Return);
        EXPECT_TRUE(p.wait_gone(dialog));
        for (Window alert = p.wait_window(); alert != 0; alert = p.wait_window(1500)) {
            ++alerts;
            p.key(XK_Return);
            p.wait_gone(alert);
        }
    });
    EXPECT_EQ(alerts, 1);
    EXPECT_FALSE(std::filesystem::exists("/proc/Layer.qwil"));
    EXPECT_GT(loudest(play()), 0.01f);
}

// A badly behaved host, round after round, through its three threads and two loaders: the
// audio thread plays notes in 64-frame blocks; the GUI thread idles the editor (under a lock of
// its own in every other round, which the main thread's calls take too); the main thread
// restores states, changes programs (each loads a layer file), changes the block size, switches
// the plug-in off and on, and closes the editor while a person keeps the layer menu's save-as
// dialog waiting, and the GUI thread opens the editor again; meanwhile two loaders load one new
// sample folder at once. Then effClose with the dialog waiting (effClose during loads has a
// stress test of its own, in the plug-in's tests). Every call returns, and nothing is destroyed
// while it is still held or used after it went (the sanitizer build's checks end the run where
// one is: a sample made by both loaders was destroyed while its first read still held it).
// OBERLUNE_BAD_HOST_ROUNDS sets the rounds (4 unless said; scripts/soak runs 100).
TEST_F(FileDialogsInHost, ABadlyBehavedHostsRoundsEndWithNothingFreedWhileHeld) {
    const char* text = std::getenv("OBERLUNE_BAD_HOST_ROUNDS");
    const int rounds = text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 4;
    std::string state;
    {
        void* data = nullptr;
        const intptr_t size = plugin_.call(effGetChunk, 0, 0, &data);
        ASSERT_GT(size, 0);
        state.assign(static_cast<const char*>(data), std::size_t(size));
    }
    // Programs 0 to 3 of bank 0: the layer, saved through its menu.
    const std::string programs = tmp_.folder("docs/HOLVO/Oberlune/layers/midi programs/Bank 000");
    save_layer_as(programs + "/000 tone");
    ASSERT_TRUE(std::filesystem::exists(programs + "/000 tone.qwil"));
    for (const char* name : {"/001 tone.qwil", "/002 tone.qwil", "/003 tone.qwil"})
        std::filesystem::copy_file(programs + "/000 tone.qwil", programs + name);
    int closes = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::mt19937 random(uint32_t(round) * 7919u + 1u);
        const bool under_host_lock = round % 2 == 1;
        std::mutex host_lock;
        const auto host_call = [&](const std::function<void()>& call) {
            if (!under_host_lock) return call();
            std::lock_guard<std::mutex> hold(host_lock);
            call();
        };
        std::atomic<bool> playing{true}, idling{true}, reopen{false}, asked{false}, ask{false};
        std::atomic<Window> shown_in{parent_};
        // Held by the audio thread over each block and by the main thread while the plug-in is
        // switched off: the host renders nothing then, as the format wants.
        std::mutex switched_on;
        std::thread audio([&] {
            std::vector<std::vector<float>> channels(std::size_t(effect_->numOutputs), std::vector<float>(64));
            std::vector<float*> outputs;
            for (auto& c : channels) outputs.push_back(c.data());
            for (int n = 0; playing; ++n) {
                {
                    std::lock_guard<std::mutex> rendering(switched_on);
                    if (n % 8 == 0) send_note(0x90, 48 + n % 24, 100);
                    if (n % 8 == 4) send_note(0x80, 48 + (n - 4) % 24, 0);
                    effect_->processReplacing(effect_, nullptr, outputs.data(), 64);
                }
                std::this_thread::sleep_for(1ms);
            }
        });
        // The person opens the save-as dialog when the main thread asks for it, and leaves it.
        std::thread someone([&] {
            person p;
            p.note_present();
            while (idling) {
                if (!ask) {
                    std::this_thread::sleep_for(5ms);
                    continue;
                }
                // Window ids come again once their windows went: only those standing now are old.
                p.note_present();
                const Window menu =
                    open_layer_menu_within(p, shown_in, int(std::chrono::milliseconds(hang_limit).count()));
                if (menu) {
                    p.keys(XK_Down, menu_save_as);
                    p.key(XK_Return);
                    p.wait_gone(menu);
                }
                EXPECT_NE(p.wait_window(), 0u) << "the save-as dialog opened";
                ask = false;
                asked = true;
            }
        });
        const auto ask_for_the_dialog = [&] {
            asked = false;
            ask = true;
            testing_support::wait_until([&] { return asked.load(); });
        };
        // A folder of samples no source was made for yet, which two loaders load at once: each
        // lookup of a sample may make its own source, and one of the two is left over.
        const std::string fresh = tmp_.folder("fresh " + std::to_string(round));
        for (int n = 0; n < 8; ++n) dialogs_write_wav(fresh + "/tone " + std::to_string(n) + ".wav", 220.0 + 40.0 * n);
        std::thread loaders[2];
        std::thread main_thread([&] {
            const int calls = 6 + int(random() % 10);
            const int load_at = int(random() % calls);
            for (int call = 0; call < calls; ++call) {
                if (call == load_at)
                    for (std::thread& loader : loaders)
                        loader = std::thread([&] {
                            std::string path = fresh;
                            plugin_.call(effVendorSpecific, vst::oberlune_request::vendor,
                                         vst::oberlune_request::load_file, path.data());
                        });
                switch (random() % 6) {
                case 0: {
                    std::string copy = state;
                    host_call([&] { plugin_.call(effSetChunk, 0, intptr_t(copy.size()), copy.data()); });
                    break;
                }
                case 1: host_call([&] { plugin_.call(effSetProgram, 0, intptr_t(random() % 4)); }); break;
                case 2: {
                    std::lock_guard<std::mutex> off(switched_on);
                    host_call([&] {
                        plugin_.call(effMainsChanged, 0, 0);
                        plugin_.call(effSetBlockSize, 0, random() % 2 ? 256 : 512);
                        plugin_.call(effMainsChanged, 0, 1);
                    });
                    break;
                }
                case 3: {
                    std::lock_guard<std::mutex> off(switched_on);
                    host_call([&] { plugin_.call(effMainsChanged, 0, 0); });
                    host_call([&] { plugin_.call(effMainsChanged, 0, 1); });
                    break;
                }
                default:
                    // The editor closes with the dialog waiting; the GUI thread opens it again.
                    ask_for_the_dialog();
                    host_call([&] { plugin_.call(effEditClose); });
                    ++closes;
                    reopen = true;
                    testing_support::wait_until([&] { return !reopen; });
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % 50));
            }
            for (std::thread& loader : loaders)
                if (loader.joinable()) loader.join();
            ask_for_the_dialog();
            idling = false;
        });
        // The host's GUI thread.
        while (idling) {
            host_call([&] {
                if (reopen) {
                    parent_ = host_->make_window(898, 765);
                    EXPECT_EQ(plugin_.open_editor(parent_), 1);
                    shown_in = parent_;
                    reopen = false;
                }
                plugin_.call(effEditIdle);
            });
            std::this_thread::sleep_for(5ms);
        }
        main_thread.join();
        someone.join();
        // effClose with the dialog waiting, after the host's audio thread stopped.
        playing = false;
        audio.join();
        {
            hang_watch watch("effClose of round " + std::to_string(round));
            host_call([&] { plugin_.remove(); });
        }
        start_plugin();
    }
    std::cout << rounds << " rounds; the editor closed " << closes << " times with the save-as dialog waiting\n";
}

} // namespace
