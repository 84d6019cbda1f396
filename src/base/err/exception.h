#pragma once
// The error family of the whole system. It deliberately does not derive from std::exception:
// boundaries catch err::exception first and everything else second.
#include <string>

namespace err {

class exception {
public:
    explicit exception(const std::string& message);
    exception(const exception&) = default;
    exception& operator=(const exception&) = default;
    virtual ~exception();

    virtual const char* what() const noexcept { return message_.c_str(); }

private:
    std::string message_;
};

class logic_error : public exception {
public:
    using exception::exception;
    ~logic_error() override;
};

class out_of_range : public logic_error {
public:
    using logic_error::logic_error;
    ~out_of_range() override;
};

// Run-time errors log their message the moment they are built, so a failure leaves a trace
// even when a caller swallows it. Copies do not log again.
class runtime_error : public exception {
public:
    explicit runtime_error(const std::string& message);
    runtime_error(const runtime_error&) = default;
    runtime_error& operator=(const runtime_error&) = default;
    ~runtime_error() override;
};

class overflow_error : public runtime_error {
public:
    using runtime_error::runtime_error;
    ~overflow_error() override;
};

class underflow_error : public runtime_error {
public:
    using runtime_error::runtime_error;
    ~underflow_error() override;
};

// "text\n error id: code": the message of an error raised by a failing system call.
std::string with_error_id(const std::string& text, long long code);

// Where run-time errors send their message. The logbook installs itself here; until then
// (and in tests that do not install one) messages go nowhere.
using log_hook = void (*)(const std::string& message, int level, int targets);
void set_log_hook(log_hook hook) noexcept;
log_hook get_log_hook() noexcept;

// Sends one line to the log hook, if one is installed: the way code below the logbook logs.
void log(const std::string& message, int level, int targets) noexcept;

// Levels and targets of log(), numbered as the logbook numbers them.
inline constexpr int log_level_critical = 3;
inline constexpr int log_level_error = 4;
inline constexpr int log_level_warning = 5;
inline constexpr int log_level_debug = 8;
inline constexpr int log_file_and_console = 3; // the log file (1) and the console (2)

// Level and targets that run-time errors log with: debug, on the log file and the console.
inline constexpr int runtime_error_log_level = log_level_debug;
inline constexpr int runtime_error_log_targets = log_file_and_console;

} // namespace err
