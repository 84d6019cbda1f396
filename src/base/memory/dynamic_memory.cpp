#include "base/memory/dynamic_memory.h"

namespace memory {

dynamic_memory_ex<std::allocator<char>>& dynamic_memory_ex<std::allocator<char>>::instance() {
    static dynamic_memory_ex heap;
    return heap;
}

} // namespace memory
