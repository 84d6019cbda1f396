#pragma once
// A session bus of the test's own (dbus-daemon with a configuration that activates nothing),
// pointed at by DBUS_SESSION_BUS_ADDRESS while the object lives, and the tests' fake portal on
// it. Where dbus-daemon is not installed the tests skip with a message saying so.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/test_wait.h"
#include "sys/child_process.h"

namespace testing_support {

class private_bus {
public:
    // folder: where the bus keeps its socket and configuration (a test's temporary folder).
    explicit private_bus(const std::string& folder) {
        // Tests may have emptied PATH (to keep the desktop's choosers away): the usual places too.
        std::string program = platform::sys::find_on_path("dbus-daemon");
        for (const char* place : {"/usr/bin/dbus-daemon", "/bin/dbus-daemon", "/usr/local/bin/dbus-daemon"})
            if (program.empty()) program = platform::sys::find_on_path(place);
        if (program.empty()) {
            why_not_ = "dbus-daemon is not installed (apt-get install dbus-daemon)";
            return;
        }
        const std::string config = folder + "/bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                 "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:dir="
                              << folder
                              << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                 "<allow own=\"*\"/></policy></busconfig>\n";
        if (daemon_.start(ended_with_this_thread({program, "--config-file=" + config, "--nofork", "--print-address=1"})) != 0) {
            why_not_ = "dbus-daemon does not start";
            return;
        }
        std::string line;
        if (!read_line(daemon_, line) || line.empty()) {
            why_not_ = "dbus-daemon printed no address";
            return;
        }
        address_ = line;
        const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        had_old_ = old != nullptr;
        if (old) old_ = old;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~private_bus() {
        portal_.end();
        daemon_.end();
        if (address_.empty()) return;
        if (had_old_)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", old_.c_str(), 1);
        else
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    private_bus(const private_bus&) = delete;
    private_bus& operator=(const private_bus&) = delete;

    // Empty when the bus runs.
    const std::string& why_not() const { return why_not_; }
    const std::string& address() const { return address_; }

    // Starts the fake portal (fake_portal MODE LOG URI...) and waits until it owns its name.
    bool start_portal(const std::string& program, const std::string& mode, const std::string& log,
                      const std::vector<std::string>& uris = {}) {
        portal_.end();
        std::vector<std::string> argv{program, mode, log};
        argv.insert(argv.end(), uris.begin(), uris.end());
        if (portal_.start(ended_with_this_thread(argv)) != 0) return false;
        std::string line;
        return read_line(portal_, line) && line == "ready";
    }
    void stop_portal() { portal_.end(); }
    bool portal_running() {
        int status = 0;
        return portal_.running() && !portal_.ended(status);
    }

    // What the fake portal wrote, one entry a line.
    static std::vector<std::string> log_lines(const std::string& log) {
        std::vector<std::string> lines;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    // The program started so that it ends with the thread that starts it (a test killed before
    // it could end its bus leaves no daemon behind), where setpriv can see to that.
    static std::vector<std::string> ended_with_this_thread(std::vector<std::string> argv) {
        const char* setpriv = "/usr/bin/setpriv";
        if (::access(setpriv, X_OK) != 0) return argv;
        argv.insert(argv.begin(), {setpriv, "--pdeathsig", "TERM", "--"});
        return argv;
    }

    // The child's first line, once it writes it; false when it ends first or at the hang limit.
    static bool read_line(platform::sys::watched_child& child, std::string& line) {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + hang_limit;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::size_t end = text.find('\n');
            if (end != std::string::npos) {
                line = text.substr(0, end);
                return true;
            }
            pollfd p{child.output_fd(), POLLIN, 0};
            if (p.fd < 0) return false;
            ::poll(&p, 1, 50);
            if (!child.read_available(text, 4096) && text.find('\n') == std::string::npos) return false;
        }
        return false;
    }

    platform::sys::watched_child daemon_;
    platform::sys::watched_child portal_;
    std::string address_;
    std::string why_not_;
    bool had_old_ = false;
    std::string old_;
};

} // namespace testing_support
