#pragma once
// The one process-wide log. A message has a level (0 to 9, or 255) and a set of targets; each
// target (the log file, the console, the notification centre) has a threshold and takes only
// messages at or below it. File entries go through a lock-free queue: the thread that pushes
// then drains the queue and appends the lines itself, so there is no writer thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/files/filepath.h"
#include "base/log/atomic_queue.h"
#include "base/tools/date_time.h"
#include "sys/spin_lock.h"

namespace corvath {

enum log_level : uint32_t {
    log_none = 0,
    log_emergency = 1,
    log_alert = 2,
    log_critical = 3,
    log_error = 4,
    log_warning = 5,
    log_notice = 6,
    log_info = 7,
    log_debug = 8,
    log_user = 9,
    log_dev = 255,
};

enum log_target : uint32_t {
    log_to_file = 1,
    log_to_console = 2,
    log_to_notification_center = 4,
};

// The name of the notification that carries log messages (text, level).
inline constexpr const char* log_notification_name = "corvath::logbook::message";

struct log_data {
    std::string text;
    void* user = nullptr;
    uint32_t level = 0;
    tools::date_time time;
};

class log_info_container : public Container::atomic_queue<log_data, std::allocator<log_data>> {};

// The label written between the time and the text of a log-file line.
const char* log_level_label(uint32_t level) noexcept;
// "hh:mm:ss:mmm", the label, the text and CR LF.
std::string format_log_line(const log_data& entry);
// "Log_yyyy-mm-dd_hh-mm-ss_" + digits + ".log", zero-padded: listed by name, logs stand in
// the order they were made.
std::string log_file_name(const tools::date_time& time, const std::string& digits);
// Makes a new log file in folder, never taking over an existing file: a name already in use
// (another process started in the same second) is retried with new digits.
files::filepath create_log_file(const files::filepath& folder, const tools::date_time& time,
                                const std::function<std::string()>& digits);

// The logbook object. The process has one (logbook::instance); tests make their own.
class logbook_impl {
public:
    static constexpr uint8_t initial_file_threshold = 0;
    static constexpr uint8_t initial_console_threshold = 5;
    static constexpr uint8_t initial_notification_threshold = 0;

    logbook_impl();
    logbook_impl(const logbook_impl&) = delete;
    logbook_impl& operator=(const logbook_impl&) = delete;
    // Logs "~logbook", writes what is queued and frees the queue.
    virtual ~logbook_impl();

    // Never throws for a file problem; only running out of memory passes through.
    void message(const std::string& text, uint32_t level, uint32_t targets);
    bool is_logged(uint32_t level, uint32_t targets) const noexcept;

    // Set by the owner while it sets the process up. Until a folder is set, file entries are
    // dropped.
    void set_log_folder(const files::filepath& folder);
    void set_header(const std::string& header);
    // The thresholds change together, so no message sees half a change.
    void set_thresholds(uint8_t file, uint8_t console, uint8_t notification) noexcept;

    uint8_t get_file_threshold() const noexcept { return threshold(0); }
    uint8_t get_console_threshold() const noexcept { return threshold(1); }
    uint8_t get_notification_threshold() const noexcept { return threshold(2); }
    // The file of this process; empty until the first file entry made it.
    files::filepath get_log_file();

    // Writes every queued entry now.
    void drain();

protected:
    // The process-wide logbook also keeps the crash handler's view of its file up to date.
    explicit logbook_impl(bool serves_crash_handler);

private:
    uint8_t threshold(int index) const noexcept {
        return uint8_t(thresholds_.load(std::memory_order_relaxed) >> (8 * index));
    }
    // Under the file lock: makes the file when there is none yet, then appends.
    void write_locked(const std::string& text);

    files::filepath log_folder_;
    files::filepath log_file_;
    std::atomic<uint32_t> thresholds_;
    platform::sys::spin_lock file_lock_;
    std::string header_;
    std::unique_ptr<log_info_container> queue_;
    std::atomic<bool> has_folder_{false};
    bool serves_crash_handler_ = false;
};

// Access to the process-wide logbook.
class logbook {
public:
    // Built on first use; from then on it also takes what err::log and new run-time errors log.
    static logbook_impl& instance();

    static void message(const std::string& text, uint32_t level, uint32_t targets) {
        instance().message(text, level, targets);
    }
    static bool is_logged(uint32_t level, uint32_t targets) { return instance().is_logged(level, targets); }

    // Writes "crash!" when the process dies of SIGABRT, SIGFPE, SIGILL or SIGSEGV, then hands
    // the signal to whatever handled it before. SIGTERM is no crash and stays the host's.
    static void install_crash_handler();
};

} // namespace corvath
