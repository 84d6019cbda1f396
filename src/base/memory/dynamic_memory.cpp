#include "base/memory/dynamic_memory.h"

#include "base/memory/never_destroyed.h"

namespace memory {

// Buffers default to it, and process-wide objects free theirs at exit (the convolution's
// request service its FFT buffers): it must outlive every one of them.
dynamic_memory_ex<std::allocator<char>>& dynamic_memory_ex<std::allocator<char>>::instance() {
    static never_destroyed<dynamic_memory_ex> heap;
    return heap.get();
}

} // namespace memory
