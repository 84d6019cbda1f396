#pragma once
// Errors of threads, events and semaphores: each carries the failing call's code as
// "\n error id: <code>".
#include <string>

#include "base/err/exception.h"

namespace synchronization::error {

class task_runtime_error : public err::runtime_error {
public:
    task_runtime_error(const std::string& text, long long code);
    ~task_runtime_error() override;
};

class event_runtime_error : public err::runtime_error {
public:
    event_runtime_error(const std::string& text, long long code);
    ~event_runtime_error() override;
};

class semaphore_runtime_error : public err::runtime_error {
public:
    semaphore_runtime_error(const std::string& text, long long code);
    ~semaphore_runtime_error() override;
};

class semaphore_signal_error : public semaphore_runtime_error {
public:
    using semaphore_runtime_error::semaphore_runtime_error;
    ~semaphore_signal_error() override;
};

} // namespace synchronization::error
