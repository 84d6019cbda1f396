#include "base/log/crash_handler.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <mutex>

#include "base/strings/conversions.h"

namespace corvath::crash_log {

namespace {

constexpr int crash_signals[] = {SIGABRT, SIGFPE, SIGILL, SIGSEGV};
constexpr std::size_t signal_count = sizeof(crash_signals) / sizeof(crash_signals[0]);
constexpr uint32_t crash_level = 3;
constexpr char crash_text[] = "crash!";

// A text that the handler builds without allocating; what does not fit is cut.
template <std::size_t Capacity> struct fixed_text {
    char bytes[Capacity];
    std::size_t length = 0;

    void add(const char* text, std::size_t count) noexcept {
        for (std::size_t i = 0; i < count && length < Capacity; ++i)
            bytes[length++] = text[i];
    }
    void add(const char* text) noexcept { add(text, std::strlen(text)); }
    void add_number(long value, int min_digits) noexcept {
        char digits[24];
        int n = 0;
        unsigned long v = value < 0 ? 0ul - (unsigned long)value : (unsigned long)value;
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v != 0 && n < 24);
        while (n < min_digits && n < 24)
            digits[n++] = '0';
        if (value < 0) add("-", 1);
        while (n > 0)
            add(&digits[--n], 1);
    }
    // The numbers with the separator between them.
    void add_joined(std::initializer_list<long> values, const char* separator, int min_digits) noexcept {
        bool first = true;
        for (long v : values) {
            if (!first) add(separator);
            add_number(v, min_digits);
            first = false;
        }
    }
    // Terminated for open(); false when the text was cut.
    bool terminate() noexcept {
        if (length >= Capacity) return false;
        bytes[length] = '\0';
        return true;
    }
};

// Prepared outside the handler. The flags say when a buffer holds a complete text.
struct prepared_state {
    std::atomic<int> descriptor{-1};
    std::atomic<bool> folder_ready{false};
    char folder[PATH_MAX];
    std::atomic<bool> header_ready{false};
    char header[1024];
    std::size_t header_length = 0;
    char digits[17];
    std::atomic<long> utc_offset{0};
    std::atomic<uint32_t> thresholds{0};
    std::atomic<bool> crashed{false};
    struct sigaction previous[signal_count];
    // Set while the signal is passed on: a handler that chains back to us must not loop.
    std::atomic<bool> passing_on[signal_count];
};

prepared_state state;
std::mutex install_mutex;
// Mapped, not part of the library's image: a thread that still has it as its alternate
// stack after the library is unloaded points at memory that stays valid.
constexpr std::size_t alternate_stack_size = 64 * 1024;
void* alternate_stack = nullptr;
bool alternate_stack_used = false;

void write_all(int fd, const char* bytes, std::size_t count) noexcept {
    while (count > 0) {
        const ssize_t put = ::write(fd, bytes, count);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        bytes += put;
        count -= std::size_t(put);
    }
}

struct civil_time {
    long year, month, day, hours, minutes, seconds, milliseconds;
};

// Local time from the clock and the remembered offset: localtime_r may lock, this only counts.
civil_time local_now() noexcept {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long local = (long long)now.tv_sec + state.utc_offset.load(std::memory_order_relaxed);
    long long days = local / 86400;
    long long rest = local % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    civil_time t{};
    t.hours = long(rest / 3600);
    t.minutes = long(rest / 60 % 60);
    t.seconds = long(rest % 60);
    t.milliseconds = long(now.tv_nsec / 1000000);
    // Days since 1970-01-01 to a Gregorian date.
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    t.day = long(doy - (153 * mp + 2) / 5 + 1);
    t.month = long(mp < 10 ? mp + 3 : mp - 9);
    t.year = long(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    return t;
}

// A log file made by the crash itself, named as the logbook names its files; -1 when none.
int create_crash_log_file(const civil_time& t) noexcept {
    if (!state.folder_ready.load(std::memory_order_acquire)) return -1;
    for (int attempt = 0; attempt < 10; ++attempt) {
        fixed_text<PATH_MAX> path;
        path.add(state.folder);
        if (path.length == 0 || path.bytes[path.length - 1] != '/') path.add("/");
        path.add("Log_");
        path.add_number(t.year, 4);
        path.add("-");
        path.add_joined({t.month, t.day}, "-", 2);
        path.add("_");
        path.add_joined({t.hours, t.minutes, t.seconds}, "-", 2);
        path.add("_");
        path.add(state.digits, 15);
        path.add_number(attempt, 1); // a name taken by another process gets another last digit
        path.add(".log");
        if (!path.terminate()) return -1;
        const int fd = ::open(path.bytes, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (state.header_ready.load(std::memory_order_acquire))
                write_all(fd, state.header, state.header_length);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

void write_crash_entry() noexcept {
    const uint32_t thresholds = state.thresholds.load(std::memory_order_relaxed);
    const bool to_file = (thresholds & 0xff) >= crash_level;
    const bool to_console = ((thresholds >> 8) & 0xff) >= crash_level;
    if (!to_file && !to_console) return;
    const civil_time t = local_now();
    if (to_file) {
        int fd = state.descriptor.load(std::memory_order_acquire);
        const bool made_here = fd < 0;
        if (made_here) fd = create_crash_log_file(t);
        if (fd >= 0) {
            fixed_text<64> line;
            line.add_joined({t.hours, t.minutes, t.seconds}, ":", 2);
            line.add(":");
            line.add_number(t.milliseconds, 3);
            line.add(" (critical)\t");
            line.add(crash_text);
            line.add("\r\n");
            write_all(fd, line.bytes, line.length);
            if (made_here) ::close(fd);
        }
    }
    if (to_console) write_all(STDERR_FILENO, "crash!\n", 7);
}

std::size_t signal_index(int signal_number) noexcept {
    for (std::size_t i = 0; i < signal_count; ++i)
        if (crash_signals[i] == signal_number) return i;
    return signal_count;
}

void log_crash_once() noexcept {
    if (!state.crashed.exchange(true)) write_crash_entry();
}

// abort() ends the process whatever a handler does (one that returns is followed by the
// default action), so its signal is a crash before any handler runs.
bool is_abort(int signal_number, const siginfo_t* info) noexcept {
    return signal_number == SIGABRT && info != nullptr && info->si_code <= 0 && info->si_pid == getpid();
}

// After the host's handler came back: the process is about to die of the signal when the
// handler gave it back to the default action and it comes again, either raised (pending)
// or as a fault that repeats once the faulting instruction runs again.
bool death_ahead(int signal_number, bool fault) noexcept {
    struct sigaction now;
    if (sigaction(signal_number, nullptr, &now) != 0) return false;
    if ((now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) return false;
    if (fault) return true;
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, signal_number) == 1;
}

void on_crash_signal(int signal_number, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    const std::size_t index = signal_index(signal_number);
    if (index == signal_count) return;
    const struct sigaction& previous = state.previous[index];
    // Sent by kill() or raise() rather than by a fault of this process.
    const bool sent = info != nullptr && info->si_code <= 0;
    if (previous.sa_handler == SIG_IGN && sent) {
        errno = saved_errno;
        return; // the host chose to ignore it: no crash
    }

    const bool host_handles = (previous.sa_flags & SA_SIGINFO) ||
                              (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN);
    if (host_handles && !state.passing_on[index].exchange(true)) {
        // The host's own handler decides first: a host that recovers from the fault (jumps
        // out of the handler, or mends the cause and returns) has had no crash. Only when it
        // comes back with the process about to die is the crash logged.
        if (is_abort(signal_number, info)) log_crash_once();
        if (previous.sa_flags & SA_SIGINFO)
            previous.sa_sigaction(signal_number, info, context);
        else
            previous.sa_handler(signal_number);
        state.passing_on[index].store(false);
        if (death_ahead(signal_number, !sent)) log_crash_once();
        errno = saved_errno;
        return;
    }

    // No handler of the host, or it passed the signal back to us: the process dies of it.
    log_crash_once();

    // Die of the signal itself, so the host, a debugger and core dumps see what happened.
    struct sigaction default_action;
    std::memset(&default_action, 0, sizeof default_action);
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal_number);
    _exit(signal_number);
}

bool is_ours(const struct sigaction& action) noexcept {
    return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == &on_crash_signal;
}

void ensure_alternate_stack() noexcept {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
    // One thread may use the buffer; a stack shared by two crashing threads would be trampled.
    if (alternate_stack_used) return;
    if (alternate_stack == nullptr) {
        void* mapped = mmap(nullptr, alternate_stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return;
        alternate_stack = mapped;
    }
    stack_t ours{};
    ours.ss_sp = alternate_stack;
    ours.ss_size = alternate_stack_size;
    ours.ss_flags = 0;
    if (sigaltstack(&ours, nullptr) == 0) alternate_stack_used = true;
}

// The calling thread gives the stack back when it is ours; another thread's registration
// cannot be undone from here, so the mapping then stays.
void release_alternate_stack() noexcept {
    if (!alternate_stack_used) return;
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || current.ss_sp != alternate_stack || (current.ss_flags & SS_ONSTACK))
        return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    if (sigaltstack(&off, nullptr) != 0) return;
    munmap(alternate_stack, alternate_stack_size);
    alternate_stack = nullptr;
    alternate_stack_used = false;
}

// When the library goes (dlclose, or the end of the process), the host must not be left
// with a handler whose code is gone.
struct removed_at_unload {
    ~removed_at_unload() { uninstall(); }
} g_removed_at_unload;

} // namespace

void set_folder(const std::string& posix_folder) {
    state.folder_ready.store(false, std::memory_order_release);
    if (posix_folder.empty() || posix_folder.size() >= sizeof state.folder) return;
    std::memcpy(state.folder, posix_folder.c_str(), posix_folder.size() + 1);
    const std::string digits = strings::random_digits();
    std::memcpy(state.digits, digits.c_str(), 16);
    state.digits[16] = '\0';
    refresh_time_zone();
    state.folder_ready.store(true, std::memory_order_release);
}

void set_header(const std::string& header) {
    state.header_ready.store(false, std::memory_order_release);
    state.header_length = header.size() < sizeof state.header ? header.size() : sizeof state.header;
    std::memcpy(state.header, header.data(), state.header_length);
    state.header_ready.store(true, std::memory_order_release);
}

void set_log_file(const std::string& posix_path) {
    int fd = -1;
    if (!posix_path.empty()) {
        do {
            fd = ::open(posix_path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
    }
    const int old = state.descriptor.exchange(fd, std::memory_order_acq_rel);
    if (old >= 0) ::close(old);
    refresh_time_zone();
}

void set_thresholds(uint32_t thresholds) noexcept {
    state.thresholds.store(thresholds, std::memory_order_relaxed);
}

void refresh_time_zone() noexcept {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) state.utc_offset.store(local.tm_gmtoff, std::memory_order_relaxed);
}

void install() {
    std::lock_guard<std::mutex> hold(install_mutex);
    for (std::size_t i = 0; i < signal_count; ++i) {
        struct sigaction current;
        if (sigaction(crash_signals[i], nullptr, &current) != 0 || is_ours(current)) continue;
        // Someone replaced us since (or this is the first time): chain to what is there now.
        state.previous[i] = current;
        struct sigaction ours;
        std::memset(&ours, 0, sizeof ours);
        ours.sa_sigaction = &on_crash_signal;
        ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&ours.sa_mask);
        sigaction(crash_signals[i], &ours, nullptr);
    }
    ensure_alternate_stack();
}

void uninstall() noexcept {
    std::lock_guard<std::mutex> hold(install_mutex);
    for (std::size_t i = 0; i < signal_count; ++i) {
        struct sigaction current;
        // A handler installed over ours may chain to us: ours then stays in its chain (a
        // plug-in that must survive that is linked with -z nodelete).
        if (sigaction(crash_signals[i], nullptr, &current) != 0 || !is_ours(current)) continue;
        sigaction(crash_signals[i], &state.previous[i], nullptr);
    }
    release_alternate_stack();
}

} // namespace corvath::crash_log
