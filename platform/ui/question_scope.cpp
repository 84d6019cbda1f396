#include "ui/question_scope.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform::ui {

namespace {

// Held only to add, remove or mark a scope: never while anyone waits.
std::mutex g_lock;
std::vector<question_scope*> g_scopes;
std::vector<const void*> g_ended;

bool is_ended(const void* owner) {
    return owner && std::find(g_ended.begin(), g_ended.end(), owner) != g_ended.end();
}

} // namespace

question_scope::question_scope(const void* owner) : owner_(owner) {
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::lock_guard<std::mutex> hold(g_lock);
    if (is_ended(owner_)) ended_.store(true, std::memory_order_release);
    g_scopes.push_back(this);
}

question_scope::~question_scope() {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_scopes.erase(std::remove(g_scopes.begin(), g_scopes.end(), this), g_scopes.end());
    }
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

void end_questions(const void* owner) noexcept {
    if (!owner) return;
    std::lock_guard<std::mutex> hold(g_lock);
    try {
        if (!is_ended(owner)) g_ended.push_back(owner);
    } catch (...) {
        // Out of memory: the open scopes still end below.
    }
    for (question_scope* scope : g_scopes) {
        if (scope->owner_ != owner) continue;
        scope->ended_.store(true, std::memory_order_release);
        if (scope->wake_fd_ >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(scope->wake_fd_, &one, sizeof one);
        }
    }
}

void allow_questions(const void* owner) noexcept {
    std::lock_guard<std::mutex> hold(g_lock);
    g_ended.erase(std::remove(g_ended.begin(), g_ended.end(), owner), g_ended.end());
    // A scope that lives on (a window's, for all its questions) waits as usual again.
    for (question_scope* scope : g_scopes) {
        if (scope->owner_ != owner) continue;
        scope->ended_.store(false, std::memory_order_release);
        if (scope->wake_fd_ >= 0) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(scope->wake_fd_, &count, sizeof count);
        }
    }
}

} // namespace platform::ui
