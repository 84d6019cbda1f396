#include "base/containers/fifo_stack.h"

namespace Container::error {

fifo_stack_overflow::~fifo_stack_overflow() = default;
fifo_stack_underflow::~fifo_stack_underflow() = default;

} // namespace Container::error
