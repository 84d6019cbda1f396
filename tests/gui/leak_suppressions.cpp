// fontconfig loses a few bytes of its own configuration parse, which it never frees before exit;
// the leak checker is told to ignore allocations made inside fontconfig only.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// cairo takes its font-map and scaled-font locks in either order inside one call; the thread
// checker reports that as a possible deadlock of cairo's own, which our code cannot reach.
extern "C" const char* __tsan_default_suppressions() { return "deadlock:libcairo.so\n"; }
