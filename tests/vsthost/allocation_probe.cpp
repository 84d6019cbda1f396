// The heap-allocation probe of the pitch-time tests, for this test program.
#include "platform/pitchtime/allocation_probe.cpp"
