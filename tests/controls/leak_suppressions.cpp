// fontconfig loses a few bytes of its own configuration parse, which it never frees before exit;
// the leak checker is told to ignore allocations made inside fontconfig only.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
