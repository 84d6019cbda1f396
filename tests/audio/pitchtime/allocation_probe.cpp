// The kit tests' allocation probe, built into this executable too: it replaces the global
// operator new, so it must be linked once per test program.
#include "platform/pitchtime/allocation_probe.cpp"
