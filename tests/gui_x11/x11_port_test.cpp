// The X11 port inside this process, under Xvfb: an editor opened as the child of a window the
// test made, with other X clients made by the test standing for other programs: an XDND
// source, clipboard readers and owners, and a host that destroys its window under a menu.
// GoogleTest before Xlib: Xlib's None macro would break its headers.
#include <gtest/gtest.h>

#include "gui/x11/x11_port.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/drawn_menu.h"
#include "gui/frame.h"
#include "gui/gui_editor.h"
#include "gui_driver.h"
#include "probe_control.h"
#include "ui/back_end.h"
#include "vst/audio_effect.h"
#include "xdnd_source.h"
#include "xvfb_server.h"

namespace {

using namespace platform::gui;
using gui_test::event_log;
using gui_test::probe_control;
using x11_test::client;
using x11_test::answer_request;
using x11_test::other_program;
using x11_test::xdnd_source;

class plugin : public platform::vst::audio_effect {
public:
    plugin() : audio_effect(&gui_test::recording_host, 1, 1) {}
    void processReplacing(float**, float**, int32_t) override {}
};

// The menu each corner button opens.
platform::ui::pop_up_menu corner_menu(int x, int y) {
    platform::ui::pop_up_menu pop;
    for (const char* title : {"Sine", "Saw", "Square", "Triangle", "Noise", "More"}) {
        pop.items.emplace_back();
        pop.items.back().title = title;
    }
    pop.items.back().submenu = true;
    pop.items.back().children.resize(2);
    pop.items.back().children[0].title = "Pulse 25 %";
    pop.items.back().children[1].title = "Pulse 12.5 %";
    pop.x = x;
    pop.y = y;
    return pop;
}

// A drop target at (10, 10, 210, 110), a menu button at (300, 10, 400, 50), a plain probe at
// (10, 200, 110, 300), and in each corner an 8 x 8 button whose menu drops from its lower left
// corner.
class editor : public AEffGUIEditor {
public:
    explicit editor(platform::vst::audio_effect* effect) : AEffGUIEditor(effect) { setRect(CRect(0, 0, 500, 400)); }
    bool open(void* parent) override {
        if (!AEffGUIEditor::open(parent)) return false;
        drop = new probe_control("drop", CRect(10, 10, 210, 110));
        frame_->addView(drop);
        menu = new probe_control("menu", CRect(300, 10, 400, 50));
        menu->on_down = [this](probe_control&) {
            platform::ui::pop_up_menu pop;
            pop.items.resize(2);
            pop.items[0].title = "One";
            pop.items[1].title = "Two";
            pop.x = 300;
            pop.y = 50;
            menu_choice = platform::ui::get_back_end().show_pop_up_menu(pop);
            menu_returned = true;
        };
        frame_->addView(menu);
        probe = new probe_control("probe", CRect(10, 200, 110, 300));
        probe->colour = {200, 30, 30, 255};
        frame_->addView(probe);
        for (const CRect& r : {CRect(0, 0, 8, 8), CRect(492, 0, 500, 8), CRect(0, 392, 8, 400), CRect(492, 392, 500, 400)}) {
            auto* corner = new probe_control("corner", r);
            corner->colour = {30, 160, 60, 255};
            corner->on_down = [this, r](probe_control&) {
                menu_choice = platform::ui::get_back_end().show_pop_up_menu(corner_menu(int(r.left), int(r.bottom)));
                menu_returned = true;
            };
            frame_->addView(corner);
        }
        return true;
    }
    probe_control* drop = nullptr;
    probe_control* menu = nullptr;
    probe_control* probe = nullptr;
    platform::ui::menu_choice menu_choice{-1};
    bool menu_returned = false;
};

class X11Port : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_XVFB();
        event_log().clear();
        host_ = std::make_unique<client>();
        before_ = host_->children(host_->root());
        parent_ = host_->make_window(500, 400);
        x11::use_x11_ports();
        effect_ = new plugin;
        effect_->setEditor(std::unique_ptr<editor>(editor_ = new editor(effect_)));
        ASSERT_TRUE(editor_->open(reinterpret_cast<void*>(uintptr_t(parent_))));
        editor_->idle();
        XSync(host_->display(), False);
        const auto kids = host_->children(parent_);
        ASSERT_EQ(kids.size(), 1u);
        child_ = kids.front();
    }
    void TearDown() override {
        if (effect_) effect_->dispatcher(effClose, 0, 0, nullptr, 0);
        set_window_port_factory(nullptr);
    }

    void send_button(int type, int x, int y, Time time, unsigned int state = 0) {
        XEvent ev{};
        ev.xbutton.type = type;
        ev.xbutton.window = child_;
        ev.xbutton.root = host_->root();
        ev.xbutton.x = x;
        ev.xbutton.y = y;
        ev.xbutton.button = Button1;
        ev.xbutton.time = time;
        ev.xbutton.state = state | (type == ButtonRelease ? Button1Mask : 0);
        ev.xbutton.same_screen = True;
        XSendEvent(host_->display(), child_, False, NoEventMask, &ev);
        XSync(host_->display(), False);
    }

    std::unique_ptr<client> host_;
    std::vector<Window> before_;
    Window parent_ = 0;
    Window child_ = 0;
    plugin* effect_ = nullptr;
    editor* editor_ = nullptr;
};

TEST_F(X11Port, DoubleClicksFollowTheEventTimestampsAndCtrlIsTheCommandModifier) {
    // Presses at 1000 and 1200 ms make a double click; one at 9000 ms starts anew.
    for (const Time t : {Time(1000), Time(1200), Time(9000)}) {
        send_button(ButtonPress, 20, 220, t, t == 9000 ? ControlMask : 0);
        send_button(ButtonRelease, 20, 220, t + 50);
    }
    editor_->idle();
    std::vector<std::string> downs;
    for (const std::string& line : event_log())
        if (line.rfind("probe.down", 0) == 0) downs.push_back(line);
    EXPECT_EQ(downs, (std::vector<std::string>{"probe.down 20,220 b=0x2", "probe.down 20,220 b=0x402",
                                               "probe.down 20,220 b=0x22"}));
}

TEST_F(X11Port, OneIdleHandlesABoundedNumberOfEventsAndTheRestWaitForTheNext) {
    editor_->probe->key_result = 1;
    editor_->getFrame()->setFocusView(editor_->probe);
    Display* d = host_->display();
    const KeyCode a = XKeysymToKeycode(d, XK_a);
    constexpr int flood = 600;
    for (int i = 0; i < flood; ++i) {
        XEvent ev{};
        ev.xkey.type = KeyPress;
        ev.xkey.window = child_;
        ev.xkey.root = host_->root();
        ev.xkey.keycode = a;
        ev.xkey.same_screen = True;
        XSendEvent(d, child_, False, NoEventMask, &ev);
    }
    XSync(d, False);
    const auto keys = [] {
        return std::count_if(event_log().begin(), event_log().end(),
                             [](const std::string& line) { return line.rfind("probe.key", 0) == 0; });
    };
    editor_->idle();
    EXPECT_EQ(keys(), x11::x11_port::max_events_per_pump);
    for (int i = 0; i < 4 && keys() < flood; ++i) editor_->idle();
    EXPECT_EQ(keys(), flood);
}

TEST_F(X11Port, MenusAreTranslatedToRootCoordinatesOfTheEditorWindow) {
    XMoveWindow(host_->display(), parent_, 100, 50);
    XSync(host_->display(), False);
    auto* port = static_cast<x11::x11_port*>(editor_->getFrame()->getPort());
    EXPECT_EQ(port->to_root(CPoint(10, 20)), CPoint(110, 70));
    EXPECT_EQ(port->screen(), CRect(0, 0, 1280, 1024));
}

TEST_F(X11Port, TwoEditorsKeepTheirOwnConnectionsAndShareTheClipboard) {
    auto* second_effect = new plugin;
    auto* second = new editor(second_effect);
    second_effect->setEditor(std::unique_ptr<editor>(second));
    const Window second_parent = host_->make_window(500, 400);
    ASSERT_TRUE(second->open(reinterpret_cast<void*>(uintptr_t(second_parent))));
    second->idle();
    // The second one copies; the first pastes it on the same thread without waiting on itself.
    platform::ui::get_back_end().set_pasteboard({true, "between editors", false, {}});
    auto* first_port = static_cast<x11::x11_port*>(editor_->getFrame()->getPort());
    const platform::ui::pasteboard_content got = first_port->paste_from_clipboard();
    EXPECT_EQ(got.text, "between editors");
    // Closing the second leaves the first working.
    second_effect->dispatcher(effClose, 0, 0, nullptr, 0);
    send_button(ButtonPress, 20, 220, 5000);
    editor_->idle();
    EXPECT_FALSE(event_log().empty());
    EXPECT_EQ(event_log().back(), "probe.down 20,220 b=0x2");
}

TEST_F(X11Port, ExposeRepaintsFromTheBackingSurfaceWithoutDrawingViews) {
    Display* d = host_->display();
    const int draws = editor_->probe->draws;
    // Another program paints over the editor, then the server asks for the area again.
    GC gc = XCreateGC(d, child_, 0, nullptr);
    XSetForeground(d, gc, 0x00ff00);
    XFillRectangle(d, child_, gc, 0, 150, 200, 200);
    XFreeGC(d, gc);
    XEvent ev{};
    ev.xexpose.type = Expose;
    ev.xexpose.window = child_;
    ev.xexpose.x = 0;
    ev.xexpose.y = 150;
    ev.xexpose.width = 200;
    ev.xexpose.height = 200;
    XSendEvent(d, child_, False, ExposureMask, &ev);
    XSync(d, False);
    editor_->idle();
    XSync(d, False);
    XImage* image = XGetImage(d, child_, 50, 250, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 0, 0) & 0xffffff, 0xc81e1eUL);
    XDestroyImage(image);
    EXPECT_EQ(editor_->probe->draws, draws);
}

TEST_F(X11Port, AnXdndDropOfFileUrisReachesTheViewAsPaths) {
    xdnd_source source{parent_,
                       "file:///tmp/take%20one.wav\r\n# a comment\r\nhttp://example.com/x.wav\r\n"
                       "file://localhost/tmp/two.aif\r\n"};
    {
        other_program program([&] { source.run(); });
        EXPECT_TRUE(program.idle_until_done(*editor_));
    }
    EXPECT_EQ(source.status_flags & 1, 1) << "the drop was not accepted";
    EXPECT_EQ(source.finished_flags & 1, 1) << "the drop was not reported taken";
    std::vector<std::string> drops;
    for (const std::string& line : event_log())
        if (line.find("drop.") == 0 && line.find("moved") == std::string::npos) drops.push_back(line);
    EXPECT_EQ(drops, (std::vector<std::string>{"drop.dragEnter 60,40 b=0x0",
                                               "drop.drop 60,40 [0:/tmp/take one.wav] [0:/tmp/two.aif]"}));
}

TEST_F(X11Port, ADropWhoseDataNeverArrivesTimesOutAndIsRefused) {
    xdnd_source source{parent_, "file:///tmp/a.wav\r\n", false};
    {
        other_program program([&] { source.run(); });
        EXPECT_TRUE(program.idle_until_done(*editor_));
    }
    EXPECT_EQ(source.status_flags & 1, 0);
    EXPECT_EQ(source.finished_flags & 1, 0);
    std::vector<std::string> drops;
    for (const std::string& line : event_log())
        if (line.find("drop.") == 0 && line.find("moved") == std::string::npos) drops.push_back(line);
    EXPECT_EQ(drops, (std::vector<std::string>{"drop.dragEnter 60,40 b=0x0", "drop.dragLeave 60,40 b=0x0"}));
}

// Reads the CLIPBOARD as another program: the target's bytes, or "(refused)".
std::string read_clipboard(const char* target_name) {
    client c;
    Display* d = c.display();
    const Window w = XCreateSimpleWindow(d, c.root(), 0, 0, 1, 1, 0, 0, 0);
    const Atom target = c.atom(target_name), property = c.atom("TEST_PASTE");
    XConvertSelection(d, c.atom("CLIPBOARD"), target, property, w, CurrentTime);
    XFlush(d);
    XEvent ev;
    const auto is_notify = [](const XEvent& e, void*) { return e.type == SelectionNotify; };
    if (!x11_test::wait_for_event(d, ev, is_notify, nullptr)) return "(timed out)";
    if (ev.xselection.property == None) return "(refused)";
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* bytes = nullptr;
    XGetWindowProperty(d, w, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &items, &after, &bytes);
    std::string text(reinterpret_cast<const char*>(bytes), items);
    XFree(bytes);
    return text;
}

TEST_F(X11Port, TextAndFilesCopiedInTheEditorAreReadByAnotherProgram) {
    auto& ui = platform::ui::get_back_end();
    ui.set_pasteboard({true, "Gr\xc3\xbc\xc3\x9f" "e aus Oberlune", false, {}});
    std::string text, files_while_text;
    {
        other_program program([&] {
            text = read_clipboard("UTF8_STRING");
            files_while_text = read_clipboard("text/uri-list");
        });
        EXPECT_TRUE(program.idle_until_done(*editor_));
    }
    EXPECT_EQ(text, "Gr\xc3\xbc\xc3\x9f" "e aus Oberlune");
    EXPECT_EQ(files_while_text, "(refused)");

    ui.set_pasteboard({false, {}, true, {"/tmp/take one.wav", "/tmp/b.wav"}});
    std::string list;
    {
        other_program program([&] { list = read_clipboard("text/uri-list"); });
        EXPECT_TRUE(program.idle_until_done(*editor_));
    }
    EXPECT_EQ(list, "file:///tmp/take%20one.wav\r\nfile:///tmp/b.wav\r\n");
    // The editor reads its own copy back without asking the server.
    const platform::ui::pasteboard_content own = ui.get_pasteboard();
    EXPECT_EQ(own.files, (std::vector<std::string>{"/tmp/take one.wav", "/tmp/b.wav"}));
}

// Owns the CLIPBOARD as another program and serves it until told to stop.
struct clipboard_owner {
    std::string target_name;
    std::string data;
    std::atomic<bool> owning{false};
    std::atomic<bool> stop{false};

    void run() {
        client c;
        Display* d = c.display();
        const Window w = XCreateSimpleWindow(d, c.root(), 0, 0, 1, 1, 0, 0, 0);
        const Atom offered = c.atom(target_name.c_str());
        XSetSelectionOwner(d, c.atom("CLIPBOARD"), w, CurrentTime);
        XSync(d, False);
        owning = true;
        while (!stop) {
            if (!XPending(d)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type == SelectionRequest) answer_request(d, ev.xselectionrequest, offered, data);
        }
    }
};

TEST_F(X11Port, TextAndFilesCopiedByAnotherProgramArePastedInTheEditor) {
    struct row {
        const char* target;
        std::string data;
        platform::ui::pasteboard_content expected;
    };
    const row rows[] = {
        {"UTF8_STRING", "from outside", {true, "from outside", false, {}}},
        {"text/uri-list", "file:///home/u/a%20b.wav\r\nhttp://example.com/c.wav\r\nfile:///d.wav\r\n",
         {false, {}, true, {"/home/u/a b.wav", "/d.wav"}}},
        // Past the size bound nothing is taken.
        {"UTF8_STRING", std::string(size_t(x11::x11_port::max_transfer_bytes) + 16, 'x'), {}},
    };
    for (const row& r : rows) {
        clipboard_owner owner{r.target, r.data};
        std::thread thread([&] { owner.run(); });
        while (!owner.owning) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const platform::ui::pasteboard_content got = platform::ui::get_back_end().get_pasteboard();
        owner.stop = true;
        thread.join();
        EXPECT_EQ(got.has_text, r.expected.has_text) << r.target;
        EXPECT_EQ(got.text, r.expected.text) << r.target;
        EXPECT_EQ(got.has_files, r.expected.has_files) << r.target;
        EXPECT_EQ(got.files, r.expected.files) << r.target;
    }
}

// Waits for a new window on the root, as another program would see it: a menu (override-
// redirect) or a dialog (owned by a window, for the window manager).
Window wait_for_popup(client& c, const std::vector<Window>& before) {
    const auto deadline = std::chrono::steady_clock::now() + testing_support::hang_limit;
    while (std::chrono::steady_clock::now() < deadline) {
        for (Window w : c.children(c.root())) {
            XWindowAttributes attrs{};
            Window owner = 0;
            if (std::find(before.begin(), before.end(), w) == before.end() &&
                XGetWindowAttributes(c.display(), w, &attrs) && attrs.map_state == IsViewable &&
                (attrs.override_redirect || XGetTransientForHint(c.display(), w, &owner)))
                return w;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// Until the screen shows the colour at the point, as another program reads it: a window's
// drawing reaches the screen in its own time.
bool wait_for_pixel(client& c, int x, int y, unsigned long colour) {
    const auto deadline = std::chrono::steady_clock::now() + testing_support::hang_limit;
    for (;;) {
        unsigned long shown = ~0UL;
        if (XImage* image = XGetImage(c.display(), c.root(), x, y, 1, 1, AllPlanes, ZPixmap)) {
            shown = XGetPixel(image, 0, 0) & 0xffffff;
            XDestroyImage(image);
        }
        if (shown == colour) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Another program presses a key in a window of the editor's (a menu or a dialog).
void press_key(client& c, Window window, KeySym key) {
    XEvent ev{};
    ev.xkey.type = KeyPress;
    ev.xkey.window = window;
    ev.xkey.root = c.root();
    ev.xkey.keycode = XKeysymToKeycode(c.display(), key);
    ev.xkey.same_screen = True;
    XSendEvent(c.display(), window, False, NoEventMask, &ev);
    XSync(c.display(), False);
}

TEST_F(X11Port, AnAlertOpensCentredOverTheEditorOwnedByTheHostsWindowAndAnswersTheKeyboard) {
    platform::ui::alert question{"Oberlune", "Replace the program?", {"Replace", "Cancel"},
                                 platform::ui::alert_style::critical, 0, 1};
    // The host's window away from the screen's centre.
    XMoveWindow(host_->display(), parent_, 40, 60);
    XSync(host_->display(), False);
    XWindowAttributes seen{};
    Window owner = 0;
    int answer = -1;
    {
        other_program person([&] {
            client c;
            const Window dialog = wait_for_popup(c, before_);
            if (!dialog) return;
            XGetWindowAttributes(c.display(), dialog, &seen);
            XGetTransientForHint(c.display(), dialog, &owner);
            press_key(c, dialog, XK_Return);
        });
        answer = platform::ui::get_back_end().show_alert(question);
    }
    EXPECT_EQ(answer, 0);  // Return presses the default button
    EXPECT_GT(seen.width, 0);
    EXPECT_EQ(seen.x, 40 + (500 - seen.width) / 2);
    EXPECT_EQ(seen.y, 60 + (400 - seen.height) / 2);
    EXPECT_EQ(owner, parent_);
    XSync(host_->display(), False);
    EXPECT_EQ(host_->children(host_->root()).size(), before_.size() + 1);  // the dialog is gone again
}

// A loader's thread asks while the editor is open: only the GUI thread uses the windows, so the
// question is answered as nobody would, at once, and no window opens.
TEST_F(X11Port, AQuestionFromAnotherThreadIsAnsweredUnattendedWithoutAWindow) {
    platform::ui::alert question{"Oberlune", "Sample not found", {"Abort", "Ignore"},
                                 platform::ui::alert_style::critical, 0, 1};
    int answer = -1;
    platform::ui::file_dialog_answer file;
    file.confirmed = true;
    std::thread loader([&] {
        answer = platform::ui::get_back_end().show_alert(question);
        file = platform::ui::get_back_end().show_file_dialog(platform::ui::file_dialog{});
    });
    loader.join();
    EXPECT_EQ(answer, 1);
    EXPECT_FALSE(file.confirmed);
    XSync(host_->display(), False);
    EXPECT_EQ(host_->children(host_->root()).size(), before_.size() + 1);  // the host's window only
}

// The whole screen as another program reads it.
struct screen_shot {
    explicit screen_shot(client& c) : display(c.display()) {
        image = XGetImage(display, c.root(), 0, 0, 1280, 1024, AllPlanes, ZPixmap);
    }
    ~screen_shot() {
        if (image) XDestroyImage(image);
    }
    screen_shot(const screen_shot&) = delete;
    screen_shot& operator=(const screen_shot&) = delete;
    unsigned long pixel(int x, int y) const { return XGetPixel(image, x, y) & 0xffffff; }
    // Pixels that differ from the other shot outside the rectangle.
    long differences_outside(const screen_shot& other, const CRect& except) const {
        long count = 0;
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1280; ++x)
                if (!except.pointInside(CPoint(x, y)) && pixel(x, y) != other.pixel(x, y)) ++count;
        return count;
    }
    Display* display;
    XImage* image = nullptr;
};

// With the editor in each corner of the screen, the menu of its corner button opens whole on the
// screen, in a window no larger than the drawn menu: every other pixel stays the host's (and
// the editor's), and once it is dismissed the screen is as it was.
TEST_F(X11Port, AMenuFromEachCornerCoversOnlyItselfOnTheScreen) {
    struct row {
        const char* name;
        int window_x, window_y;  // the host's window on the 1280 x 1024 screen
        int button_x, button_y;  // a point of the corner button, in the editor
        bool flips_left, flips_up;
    };
    const row rows[] = {
        {"top left", 0, 0, 4, 4, false, false},
        {"top right", 780, 0, 496, 4, true, false},
        {"bottom left", 0, 624, 4, 396, false, true},
        {"bottom right", 780, 624, 496, 396, true, true},
    };
    const CRect drawn_size = platform::gui::drawn_menu(corner_menu(0, 0), CRect(0, 0, 1280, 1024)).panel(0);
    Display* d = host_->display();
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        XMoveWindow(d, parent_, r.window_x, r.window_y);
        XSync(d, False);
        for (int i = 0; i < 3; ++i) {
            editor_->idle();
            XSync(d, False);
        }
        const auto before = std::make_unique<screen_shot>(*host_);
        XWindowAttributes seen{};
        long changed_outside = -1;
        unsigned long corner_pixel = 0;
        editor_->menu_returned = false;
        {
            other_program person([&] {
                client c;
                const Window popup = wait_for_popup(c, before_);
                if (!popup) return;
                XGetWindowAttributes(c.display(), popup, &seen);
                wait_for_pixel(c, seen.x, seen.y, 0x787878);  // drawn: its border is on the screen
                const screen_shot open(c);
                changed_outside = open.differences_outside(*before, CRect(seen.x, seen.y, seen.x + seen.width,
                                                                           seen.y + seen.height));
                corner_pixel = open.pixel(seen.x, seen.y);
                press_key(c, popup, XK_Escape);
            });
            send_button(ButtonPress, r.button_x, r.button_y, CurrentTime);
            editor_->idle();  // the menu runs inside
        }
        ASSERT_TRUE(editor_->menu_returned);
        EXPECT_TRUE(editor_->menu_choice.empty());
        EXPECT_EQ(seen.width, drawn_size.width());
        EXPECT_EQ(seen.height, drawn_size.height());
        EXPECT_TRUE(seen.x >= 0 && seen.y >= 0 && seen.x + seen.width <= 1280 && seen.y + seen.height <= 1024)
            << seen.x << "," << seen.y;
        // Beside the button: right of it or flipped left, below it or flipped above.
        const int button_left = r.window_x + (r.button_x < 250 ? 0 : 492);
        const int button_bottom = r.window_y + (r.button_y < 200 ? 8 : 400);
        EXPECT_EQ(seen.x, r.flips_left ? button_left - seen.width : button_left);
        EXPECT_EQ(seen.y, r.flips_up ? button_bottom - seen.height : button_bottom);
        EXPECT_EQ(changed_outside, 0);
        EXPECT_EQ(corner_pixel, 0x787878UL);  // the menu's border, drawn in its window
        for (int i = 0; i < 3; ++i) {
            XSync(d, False);
            editor_->idle();
        }
        XSync(d, False);
        const screen_shot after(*host_);
        EXPECT_EQ(after.differences_outside(*before, CRect()), 0) << "dismissed: the screen as it was";
    }
}

// A submenu beside the menu: the window spans both panels but shows only them, so the corner
// between them stays the host's.
TEST_F(X11Port, AMenuWithItsSubmenuOpenShowsOnlyItsPanels) {
    Display* d = host_->display();
    XMoveWindow(d, parent_, 200, 100);
    XSync(d, False);
    for (int i = 0; i < 3; ++i) {
        editor_->idle();
        XSync(d, False);
    }
    // Up from nothing takes the last row, "More"; right opens it.
    platform::gui::drawn_menu expected(corner_menu(200, 108), CRect(0, 0, 1280, 1024));
    for (int32_t k : {VKEY_UP, VKEY_RIGHT}) expected.handle({platform::gui::modal_event::key, {}, k, 0, 0});
    ASSERT_EQ(expected.open_levels(), 2u);
    const CRect top = expected.panel(0), sub = expected.panel(1);
    const auto before = std::make_unique<screen_shot>(*host_);
    long changed_outside = -1;
    XWindowAttributes seen{};
    {
        other_program person([&] {
            client c;
            const Window popup = wait_for_popup(c, before_);
            if (!popup) return;
            press_key(c, popup, XK_Up);
            press_key(c, popup, XK_Right);
            wait_for_pixel(c, int(sub.left), int(sub.top), 0x787878);  // the submenu's border is on the screen
            XGetWindowAttributes(c.display(), popup, &seen);
            const screen_shot open(c);
            changed_outside = 0;
            for (int y = 0; y < 1024; ++y)
                for (int x = 0; x < 1280; ++x)
                    if (!top.pointInside(CPoint(x, y)) && !sub.pointInside(CPoint(x, y)) &&
                        open.pixel(x, y) != before->pixel(x, y))
                        ++changed_outside;
            press_key(c, popup, XK_Escape);
        });
        send_button(ButtonPress, 4, 4, CurrentTime);
        editor_->idle();
    }
    ASSERT_TRUE(editor_->menu_returned);
    EXPECT_EQ(CRect(seen.x, seen.y, seen.x + seen.width, seen.y + seen.height),
              CRect(std::min(top.left, sub.left), std::min(top.top, sub.top), std::max(top.right, sub.right),
                    std::max(top.bottom, sub.bottom)));
    EXPECT_EQ(changed_outside, 0);
}

TEST_F(X11Port, AHostThatDestroysItsWindowUnderAMenuEndsTheMenuAndLeavesNothingBehind) {
    std::atomic<bool> saw_menu{false};
    other_program host_side([&] {
        client c;
        saw_menu = wait_for_popup(c, before_) != 0;
        XDestroyWindow(c.display(), parent_);
        XSync(c.display(), False);
    });
    send_button(ButtonPress, 320, 30, CurrentTime);
    // The press opens the menu inside this idle; it returns when the menu has ended.
    editor_->idle();
    EXPECT_TRUE(saw_menu);
    EXPECT_TRUE(editor_->menu_returned);
    EXPECT_TRUE(editor_->menu_choice.empty());
    editor_->close();
    XSync(host_->display(), False);
    EXPECT_EQ(host_->children(host_->root()), before_);
    // The grabs went with the menu: another program can take the pointer.
    EXPECT_EQ(XGrabPointer(host_->display(), host_->root(), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                           None, CurrentTime),
              GrabSuccess);
    XUngrabPointer(host_->display(), CurrentTime);
    // Idle after close dispatches nothing.
    event_log().clear();
    editor_->idle();
    EXPECT_TRUE(event_log().empty());
}

} // namespace
