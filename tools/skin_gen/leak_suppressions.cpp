// fontconfig keeps a few bytes of its configuration parse until exit; the leak checker of the
// sanitizer build is told to ignore allocations made inside fontconfig only.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// The build log needs no note of the suppression each time the skin is drawn.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
