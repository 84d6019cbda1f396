#pragma once
// Every heap call of the program handed to two functions: malloc, calloc, realloc, the aligned
// forms and free, operator new and delete, and the dynamic loader's own. Under a sanitizer they
// come from its allocator's hooks; without one, from the program's own malloc and its kin, put
// in front of the C library's. One pair for the whole program; the functions run inside the
// allocator, so they must not allocate.
namespace testing_support {

using heap_call = void (*)(const volatile void* block);

void install_heap_hooks(heap_call on_allocation, heap_call on_free) noexcept;

} // namespace testing_support
