#include "xvfb_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/test_wait.h"

namespace x11_test {

namespace {

pid_t g_server = 0;

void stop_server() {
    if (g_server > 0) {
        kill(g_server, SIGTERM);
        waitpid(g_server, nullptr, 0);
        g_server = 0;
    }
}

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) break;
        rest = rest.substr(colon + 1);
    }
    return false;
}

// One try: empty on success, else why not.
std::string start_once() {
    int fds[2];
    if (pipe(fds) != 0) return "cannot make a pipe for Xvfb";
    const pid_t pid = fork();
    if (pid < 0) return "cannot start Xvfb";
    if (pid == 0) {
        // A test that crashes takes its server with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        // Quiet: the server's own notices are not the test's output. No reset when the last
        // client goes, or the next test's connection may meet a server in the middle of one.
        if (freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    g_server = pid;
    std::atexit(&stop_server);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + testing_support::hang_limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (poll(&p, 1, 200) <= 0) continue;
        char c;
        const ssize_t got = read(fds[0], &c, 1);
        if (got <= 0 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        stop_server();
        return "Xvfb did not start";
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return {};
}

// A busy machine may lose a start (parallel servers probing the same display numbers): try
// again before calling it a failure.
xvfb_status start() {
    if (!on_path("Xvfb"))
        return {false, "Xvfb is not installed (Debian package xvfb, see scripts/deps): X11 test skipped"};
    std::string why;
    for (int attempt = 0; attempt < 3; ++attempt)
        if ((why = start_once()).empty()) return {true, {}};
    return {true, why + " in three tries"};
}

} // namespace

const xvfb_status& start_xvfb() {
    static const xvfb_status status = start();
    return status;
}

window_manager::window_manager() {
    if (!on_path("openbox")) {
        why_not_ = "openbox is not installed (Debian package openbox, see scripts/deps): test with a window manager skipped";
        return;
    }
    installed_ = true;
    // No configuration of the user's (the defaults, the same on every machine), and its log in a
    // folder of its own rather than the user's cache.
    std::string folder = (std::filesystem::temp_directory_path() / "oberlune-openbox-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        why_not_ = "cannot make a folder for openbox";
        return;
    }
    folder_ = folder;
    std::vector<std::string> variables = {"XDG_CONFIG_HOME=" + folder_, "XDG_CACHE_HOME=" + folder_};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0 && std::strncmp(*e, "XDG_CACHE_HOME=", 15) != 0)
            variables.push_back(*e);
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    char name[] = "openbox", sm[] = "--sm-disable";
    char* argv[] = {name, sm, nullptr};
    const pid_t pid = fork();
    if (pid < 0) {
        why_not_ = "cannot start openbox";
        return;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (freopen("/dev/null", "w", stderr) == nullptr || freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
        execvpe("openbox", argv, envp.data());
        _exit(127);
    }
    pid_ = pid;
    // Running once it names itself on the root (_NET_SUPPORTING_WM_CHECK).
    client c;
    const Atom check = c.atom("_NET_SUPPORTING_WM_CHECK");
    const auto deadline = std::chrono::steady_clock::now() + testing_support::hang_limit;
    while (std::chrono::steady_clock::now() < deadline) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(c.display(), c.root(), check, 0, 1, False, AnyPropertyType, &type, &format, &items, &left,
                           &data);
        if (data) XFree(data);
        if (items == 1) return;
        usleep(20000);
    }
    why_not_ = "openbox did not start";
}

window_manager::~window_manager() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        // Until its windows' frames are gone again, so the next test meets a bare screen.
        client c;
        XSync(c.display(), False);
    }
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

client::client() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) throw std::runtime_error("cannot open the test display");
}

client::~client() { XCloseDisplay(display_); }

Window client::make_window(int width, int height) {
    XSetWindowAttributes set{};
    set.background_pixel = 0x808080;
    set.event_mask = StructureNotifyMask;
    const Window w = XCreateWindow(display_, root(), 0, 0, unsigned(width), unsigned(height), 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &set);
    XMapWindow(display_, w);
    XSync(display_, False);
    return w;
}

std::vector<Window> client::children(Window window) const { return children_of(display_, window); }

std::vector<Window> children_of(Display* display, Window window) {
    Window root = 0, parent = 0, *list = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    if (XQueryTree(display, window, &root, &parent, &list, &count)) out.assign(list, list + count);
    if (list) XFree(list);
    return out;
}

bool wait_for_event(Display* display, XEvent& event, bool (*match)(const XEvent&, void*), void* user) {
    const auto deadline = std::chrono::steady_clock::now() + testing_support::hang_limit;
    for (;;) {
        while (XPending(display)) {
            XNextEvent(display, &event);
            if (match(event, user)) return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, int(std::min<long long>(left.count(), 50)));
    }
}

} // namespace x11_test
