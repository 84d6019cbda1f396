#include "base/sync/errors.h"

namespace synchronization::error {

task_runtime_error::task_runtime_error(const std::string& text, long long code)
    : err::runtime_error(err::with_error_id(text, code)) {}
task_runtime_error::~task_runtime_error() = default;

event_runtime_error::event_runtime_error(const std::string& text, long long code)
    : err::runtime_error(err::with_error_id(text, code)) {}
event_runtime_error::~event_runtime_error() = default;

semaphore_runtime_error::semaphore_runtime_error(const std::string& text, long long code)
    : err::runtime_error(err::with_error_id(text, code)) {}
semaphore_runtime_error::~semaphore_runtime_error() = default;

semaphore_signal_error::~semaphore_signal_error() = default;

} // namespace synchronization::error
