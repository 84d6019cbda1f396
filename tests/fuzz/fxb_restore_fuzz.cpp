// FXB banks restored into hosted plug-ins: a chunk bank into the test instrument that keeps its
// state in one chunk, a bank of programs into the one with programs; each saved again.
#include <cstdint>
#include <string>

#include "base/err/exception.h"
#include "vsthost/test_plugins.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Loaded once: a library load per input would measure dlopen, not the reader.
    static test_plugins::hosted chunk_state(test_plugins::sine);
    static test_plugins::hosted program_state(test_plugins::sine_programs);
    for (test_plugins::hosted* hosted : {&chunk_state, &program_state}) {
        try {
            hosted->plugin.set_state(data, size);
            std::string bank;
            hosted->plugin.get_state(bank);
        } catch (const err::exception&) {
        }
    }
    return 0;
}
