#include "ui/question_fiber.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <utility>

#include "sys/execution.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OBERLUNE_FIBER_ASAN 1
#endif
#if __has_feature(thread_sanitizer)
#define OBERLUNE_FIBER_TSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define OBERLUNE_FIBER_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__)
#define OBERLUNE_FIBER_TSAN 1
#endif

// The sanitizers follow a switch of stacks only when told.
extern "C" {
#ifdef OBERLUNE_FIBER_ASAN
void __asan_unpoison_memory_region(const volatile void* address, std::size_t size);
void __sanitizer_start_switch_fiber(void** fake_stack_save, const void* bottom, std::size_t size);
void __sanitizer_finish_switch_fiber(void* fake_stack_save, const void** bottom_old, std::size_t* size_old);
#endif
#ifdef OBERLUNE_FIBER_TSAN
void* __tsan_get_current_fiber(void);
void* __tsan_create_fiber(unsigned flags);
void __tsan_destroy_fiber(void* fiber);
void __tsan_switch_to_fiber(void* fiber, unsigned flags);
#endif
}

namespace __cxxabiv1 {
extern "C" void* __cxa_get_globals() noexcept;
}

namespace platform::ui {

namespace {

// The C++ runtime's per-thread record of the exceptions being handled. Work suspended inside
// a catch block keeps its exceptions with it, so the record is the fiber's while it runs.
struct exception_record {
    void* caught = nullptr;
    unsigned int uncaught = 0;
};

// Kept out of line: thread-local addresses must be looked up again after a switch, since the
// fiber may go on on another thread.
[[gnu::noinline]] exception_record& thread_exceptions() {
    return *static_cast<exception_record*>(__cxxabiv1::__cxa_get_globals());
}

// The thread's record of exceptions in flight goes with the stack that threw them: the leaving
// stack's is kept, the entered one's put back. No stack changes in here.
void trade_exceptions(exception_record& leaving, const exception_record& entering) {
    exception_record& now = thread_exceptions();
    leaving = now;
    now = entering;
}

thread_local question_fiber* t_running = nullptr;

[[gnu::noinline]] question_fiber* running() noexcept { return t_running; }
[[gnu::noinline]] void set_running(question_fiber* fiber) noexcept { t_running = fiber; }

} // namespace

struct question_fiber::context {
    ucontext_t fiber{};
    ucontext_t caller{};
    void* mapping = nullptr;
    std::size_t mapped = 0;
    char* stack = nullptr;
    std::size_t size = 0;
    exception_record fiber_exceptions;
    exception_record caller_exceptions;
    // The regions the work enters, and its execution-local values, are its own, on whichever
    // thread it goes on.
    sys::execution work;
#ifdef OBERLUNE_FIBER_ASAN
    void* caller_fake_stack = nullptr;
    void* fiber_fake_stack = nullptr;
    const void* caller_bottom = nullptr;
    std::size_t caller_size = 0;
#endif
#ifdef OBERLUNE_FIBER_TSAN
    void* tsan_fiber = nullptr;
    void* tsan_caller = nullptr;
#endif
};

question_fiber::question_fiber() : context_(new context) {}

question_fiber::~question_fiber() {
    context& c = *context_;
#ifdef OBERLUNE_FIBER_TSAN
    if (c.tsan_fiber) __tsan_destroy_fiber(c.tsan_fiber);
#endif
    // Frames still on a suspended stack are never resumed: what they hold is given up with it.
    if (c.mapping) {
#ifdef OBERLUNE_FIBER_ASAN
        // Whatever is mapped here next finds no marks of this stack's frames.
        __asan_unpoison_memory_region(c.stack, c.size);
#endif
        ::munmap(c.mapping, c.mapped);
    }
    delete context_;
}

bool question_fiber::run(std::function<void()> work) {
    if (!finished_) return suspended_;
    context& c = *context_;
    if (!c.mapping) {
        const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
        const std::size_t mapped = stack_bytes + page;
        void* mapping = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (mapping == MAP_FAILED) throw std::bad_alloc();
        // The lowest page catches a stack that grows past its end.
        ::mprotect(mapping, page, PROT_NONE);
        c.mapping = mapping;
        c.mapped = mapped;
        c.stack = static_cast<char*>(mapping) + page;
        c.size = stack_bytes;
    }
    if (::getcontext(&c.fiber) != 0) throw std::bad_alloc();
    c.fiber.uc_stack.ss_sp = c.stack;
    c.fiber.uc_stack.ss_size = c.size;
    c.fiber.uc_link = nullptr;
    ::makecontext(&c.fiber, &question_fiber::entry, 0);
    c.fiber_exceptions = {};
    c.work = {};
#ifdef OBERLUNE_FIBER_ASAN
    // What earlier work left marked on the stack (the entry's frame never returns, and a stack
    // mapped where another was keeps its marks) is cleared: a larger stack than
    // AddressSanitizer clears at a switch.
    __asan_unpoison_memory_region(c.stack, c.size);
#endif
#ifdef OBERLUNE_FIBER_TSAN
    // A fresh shadow of the calls for each work: the entry's own frame never returns.
    if (c.tsan_fiber) __tsan_destroy_fiber(c.tsan_fiber);
    c.tsan_fiber = __tsan_create_fiber(0);
#endif
    work_ = std::move(work);
    finished_ = false;
    return enter();
}

bool question_fiber::resume() {
    if (!suspended_) return false;
    return enter();
}

bool question_fiber::enter() {
    context& c = *context_;
    question_fiber* outer = running();
    set_running(this);
    c.work.beneath = &sys::current_execution();
    sys::execution* outer_execution = sys::run_as(&c.work);
    suspended_ = false;
    trade_exceptions(c.caller_exceptions, c.fiber_exceptions);
#ifdef OBERLUNE_FIBER_ASAN
    __sanitizer_start_switch_fiber(&c.caller_fake_stack, c.stack, c.size);
#endif
#ifdef OBERLUNE_FIBER_TSAN
    c.tsan_caller = __tsan_get_current_fiber();
    __tsan_switch_to_fiber(c.tsan_fiber, 0);
#endif
    ::swapcontext(&c.caller, &c.fiber);
#ifdef OBERLUNE_FIBER_ASAN
    __sanitizer_finish_switch_fiber(c.caller_fake_stack, nullptr, nullptr);
#endif
    sys::run_as(outer_execution);
    set_running(outer);
    if (finished_) {
        work_ = nullptr;
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
        return false;
    }
    return true;
}

// The switches are written out where the stacks change, never in a function of their own:
// ThreadSanitizer keeps a shadow of the calls per fiber, and a function that switched inside
// would leave on the other fiber's.

void question_fiber::entry() {
    question_fiber* self = running();
    context& c = *self->context_;
#ifdef OBERLUNE_FIBER_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &c.caller_bottom, &c.caller_size);
#endif
    try {
        self->work_();
    } catch (...) {
        self->error_ = std::current_exception();
    }
    self->finished_ = true;
    self->suspended_ = false;
    trade_exceptions(c.fiber_exceptions, c.caller_exceptions);
#ifdef OBERLUNE_FIBER_ASAN
    // Ending: the fiber's frames are gone.
    __sanitizer_start_switch_fiber(nullptr, c.caller_bottom, c.caller_size);
#endif
#ifdef OBERLUNE_FIBER_TSAN
    __tsan_switch_to_fiber(c.tsan_caller, 0);
#endif
    ::setcontext(&c.caller);
    std::abort();  // setcontext does not return
}

bool question_fiber::suspend_current() {
    question_fiber* self = running();
    if (!self) return false;
    context& c = *self->context_;
    self->suspended_ = true;
    trade_exceptions(c.fiber_exceptions, c.caller_exceptions);
#ifdef OBERLUNE_FIBER_ASAN
    __sanitizer_start_switch_fiber(&c.fiber_fake_stack, c.caller_bottom, c.caller_size);
#endif
#ifdef OBERLUNE_FIBER_TSAN
    __tsan_switch_to_fiber(c.tsan_caller, 0);
#endif
    ::swapcontext(&c.fiber, &c.caller);
#ifdef OBERLUNE_FIBER_ASAN
    __sanitizer_finish_switch_fiber(c.fiber_fake_stack, &c.caller_bottom, &c.caller_size);
#endif
    return true;
}

bool question_fiber::on_fiber() noexcept { return running() != nullptr; }

const question_fiber* question_fiber::current() noexcept { return running(); }

} // namespace platform::ui
