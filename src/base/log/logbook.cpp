#include "base/log/logbook.h"

#include <unistd.h>

#include "base/err/exception.h"
#include "base/files/file_error.h"
#include "base/files/folder_operations.h"
#include "base/files/whole_file.h"
#include "base/log/crash_handler.h"
#include "base/memory/data.h"
#include "base/notifications/notification_center.h"
#include "base/platform/console.h"
#include "base/platform/local_time.h"
#include "base/strings/conversions.h"

namespace corvath {

namespace {

using file_lock_holder = platform::sys::scoped_lock<platform::sys::spin_lock>;

// Set while this thread writes a log file. An error built meanwhile (a failing write logs its
// message) is queued but not written from inside: that would take the file lock again.
thread_local bool writing_log_file = false;

class writing_scope {
public:
    writing_scope() noexcept { writing_log_file = true; }
    ~writing_scope() { writing_log_file = false; }
    writing_scope(const writing_scope&) = delete;
    writing_scope& operator=(const writing_scope&) = delete;
};

uint32_t pack_thresholds(uint8_t file, uint8_t console, uint8_t notification) noexcept {
    return uint32_t(file) | uint32_t(console) << 8 | uint32_t(notification) << 16;
}

void append_padded(std::string& text, int32_t value, std::size_t digits) {
    std::string number;
    strings::append_number(number, value);
    if (number.size() < digits) text.append(digits - number.size(), '0');
    text += number;
}

void append_text(const files::filepath& file, const std::string& text) {
    const memory::data bytes(text.data(), text.size());
    files::append_data_to_file(file, bytes);
}

constexpr int max_log_file_attempts = 16;

} // namespace

const char* log_level_label(uint32_t level) noexcept {
    switch (level) {
    case 0:
        return " (none) \t\t";
    case 1:
        return " (emergency)\t";
    case 2:
        return " (alert)\t\t";
    case 3:
        return " (critical)\t";
    case 4:
        return " (error)\t\t";
    case 5:
        return " (warning)\t\t";
    case 6:
        return " (notice)\t\t";
    case 7:
        return " (info)\t\t";
    case 8:
        return " (debug)\t\t";
    case 9:
        return " (user)\t\t";
    case 255:
        return " (dev)\t\t\t";
    default:
        return " (max)\t\t\t";
    }
}

std::string format_log_line(const log_data& entry) {
    const tools::time& t = entry.time.get_time();
    std::string line;
    line.reserve(entry.text.size() + 32);
    append_padded(line, t.get_hours(), 2);
    line += ':';
    append_padded(line, t.get_minutes(), 2);
    line += ':';
    append_padded(line, t.get_seconds(), 2);
    line += ':';
    append_padded(line, t.get_milliseconds(), 3);
    line += log_level_label(entry.level);
    line += entry.text;
    line += "\r\n";
    return line;
}

std::string log_file_name(const tools::date_time& time, const std::string& digits) {
    const tools::date& d = time.get_date();
    const tools::time& t = time.get_time();
    std::string name = "Log_";
    append_padded(name, d.get_year(), 4);
    name += '-';
    append_padded(name, d.get_month(), 2);
    name += '-';
    append_padded(name, d.get_day(), 2);
    name += '_';
    append_padded(name, t.get_hours(), 2);
    name += '-';
    append_padded(name, t.get_minutes(), 2);
    name += '-';
    append_padded(name, t.get_seconds(), 2);
    name += '_';
    name += digits;
    name += ".log";
    return name;
}

files::filepath create_log_file(const files::filepath& folder, const tools::date_time& time,
                                const std::function<std::string()>& digits) {
    std::string name;
    for (int attempt = 0; attempt < max_log_file_attempts; ++attempt) {
        name = log_file_name(time, digits());
        files::filepath made = files::create_new_file(folder, name);
        if (made.is_valid()) return made;
    }
    throw files::error::file_path("cannot create the file! it may be opened by another application?",
                                  folder.get_path() + "/" + name, std::string(), 0);
}

logbook_impl::logbook_impl() : logbook_impl(false) {}

logbook_impl::logbook_impl(bool serves_crash_handler)
    : thresholds_(
          pack_thresholds(initial_file_threshold, initial_console_threshold, initial_notification_threshold)),
      queue_(new log_info_container), serves_crash_handler_(serves_crash_handler) {
    if (serves_crash_handler_) crash_log::set_thresholds(thresholds_.load());
}

logbook_impl::~logbook_impl() {
    message("~logbook", log_debug, log_to_file | log_to_console);
    drain();
    if (serves_crash_handler_) {
        crash_log::set_log_file(std::string());
        crash_log::set_folder(std::string());
    }
}

bool logbook_impl::is_logged(uint32_t level, uint32_t targets) const noexcept {
    return ((targets & log_to_file) && get_file_threshold() >= level) ||
           ((targets & log_to_console) && get_console_threshold() >= level) ||
           ((targets & log_to_notification_center) && get_notification_threshold() >= level);
}

void logbook_impl::message(const std::string& text, uint32_t level, uint32_t targets) {
    if ((targets & log_to_file) && get_file_threshold() >= level &&
        has_folder_.load(std::memory_order_acquire)) {
        queue_->push(log_data{text, nullptr, level, platform::get_current_date_time()});
        drain();
    }
    if ((targets & log_to_console) && get_console_threshold() >= level) platform::console_log(text);
    if ((targets & log_to_notification_center) && get_notification_threshold() >= level)
        post_notification(notification_center::instance(), log_notification_name, nullptr, text, level);
}

void logbook_impl::drain() {
    if (writing_log_file) return; // the entries wait for the next drain
    std::string failure;
    {
        writing_scope writing;
        const log_info_container::value_list entries = queue_->take_all();
        if (entries.empty()) return;
        try {
            std::string text;
            for (const log_data& entry : entries)
                text += format_log_line(entry);
            file_lock_holder hold(file_lock_);
            write_locked(text);
        } catch (const err::exception& e) {
            failure = e.what();
        } catch (...) {
        }
    }
    // After the lock is gone: the console never waits on the log file.
    if (!failure.empty()) platform::console_log(failure);
}

void logbook_impl::write_locked(const std::string& text) {
    if (!log_file_.is_valid() && log_folder_.is_valid()) {
        const files::filepath made = create_log_file(log_folder_, platform::get_current_date_time(), &strings::random_digits);
        // A file that takes not even its first lines (a full disk) goes again: every start
        // would leave an empty one behind, and the next lines try a new file.
        try {
            append_text(made, header_ + text);
        } catch (...) {
            ::unlink(made.get_path().c_str());
            throw;
        }
        log_file_ = made;
        if (serves_crash_handler_) crash_log::set_log_file(log_file_.get_path());
        return;
    }
    if (log_file_.is_valid() && !text.empty()) append_text(log_file_, text);
}

void logbook_impl::set_log_folder(const files::filepath& folder) {
    file_lock_holder hold(file_lock_);
    // A file kept from the old folder would take every later line there (or lose it, if that
    // folder is gone): the next line starts a file in the new one.
    if (!(folder == log_folder_)) {
        log_file_ = files::filepath();
        if (serves_crash_handler_) crash_log::set_log_file(std::string());
    }
    log_folder_ = folder;
    has_folder_.store(folder.is_valid(), std::memory_order_release);
    if (serves_crash_handler_) crash_log::set_folder(folder.get_path());
}

void logbook_impl::set_header(const std::string& header) {
    file_lock_holder hold(file_lock_);
    header_ = header;
    if (serves_crash_handler_) crash_log::set_header(header);
}

void logbook_impl::set_thresholds(uint8_t file, uint8_t console, uint8_t notification) noexcept {
    thresholds_.store(pack_thresholds(file, console, notification), std::memory_order_relaxed);
    if (serves_crash_handler_) crash_log::set_thresholds(pack_thresholds(file, console, notification));
}

files::filepath logbook_impl::get_log_file() {
    file_lock_holder hold(file_lock_);
    return log_file_;
}

namespace {

std::atomic<logbook_impl*> process_logbook{nullptr};

void forward_to_logbook(const std::string& text, int level, int targets) {
    if (logbook_impl* book = process_logbook.load(std::memory_order_acquire))
        book->message(text, uint32_t(level), uint32_t(targets));
}

class process_wide_logbook : public logbook_impl {
public:
    process_wide_logbook() : logbook_impl(true) {
        process_logbook.store(this, std::memory_order_release);
        err::set_log_hook(&forward_to_logbook);
    }
    ~process_wide_logbook() override {
        // Errors built from now on find no logbook rather than a dying one.
        if (err::get_log_hook() == &forward_to_logbook) err::set_log_hook(nullptr);
        process_logbook.store(nullptr, std::memory_order_release);
    }
};

} // namespace

logbook_impl& logbook::instance() {
    static process_wide_logbook book;
    return book;
}

void logbook::install_crash_handler() {
    instance();
    crash_log::install();
}

} // namespace corvath
