#pragma once
// Collects what base code logs through the error hook, from any thread, for one test.
#include <mutex>
#include <string>
#include <vector>

#include "base/err/exception.h"

namespace test_support {

struct log_entry {
    std::string message;
    int level;
    int targets;
    bool operator==(const log_entry&) const = default;
};

class log_capture {
public:
    log_capture() : previous_(err::get_log_hook()) {
        std::lock_guard<std::mutex> hold(mutex());
        entries().clear();
        err::set_log_hook(&record);
    }
    ~log_capture() { err::set_log_hook(previous_); }
    log_capture(const log_capture&) = delete;
    log_capture& operator=(const log_capture&) = delete;

    std::vector<log_entry> at_level(int level) const {
        std::lock_guard<std::mutex> hold(mutex());
        std::vector<log_entry> out;
        for (const log_entry& e : entries())
            if (e.level == level) out.push_back(e);
        return out;
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<log_entry>& entries() {
        static std::vector<log_entry> e;
        return e;
    }
    static void record(const std::string& message, int level, int targets) {
        std::lock_guard<std::mutex> hold(mutex());
        entries().push_back({message, level, targets});
    }

    err::log_hook previous_;
};

} // namespace test_support
