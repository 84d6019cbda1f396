#pragma once
// A process-wide object that is made on first use and never destroyed, for objects that other
// statics' destructors or exit handlers may still call: a static that another static's
// destructor may still call lives until the process ends, whatever order they were first used
// in. Its storage goes with the process (or with the library when a host unloads it), so it
// must own nothing that outlives what it is used for: a holder of threads stops them in an
// exit handler instead (see pleatra_request_service). As a function-local static:
//     static memory::never_destroyed<heap> kept;
//     return kept.get();
#include <new>
#include <utility>

namespace memory {

template <class T>
class never_destroyed {
public:
    template <class... Arguments>
    explicit never_destroyed(Arguments&&... arguments) {
        ::new (static_cast<void*>(room_)) T(std::forward<Arguments>(arguments)...);
    }
    never_destroyed(const never_destroyed&) = delete;
    never_destroyed& operator=(const never_destroyed&) = delete;
    // Trivial: no exit handler is registered for it.
    ~never_destroyed() = default;

    T& get() noexcept { return *std::launder(reinterpret_cast<T*>(room_)); }

private:
    alignas(T) unsigned char room_[sizeof(T)];
};

} // namespace memory
