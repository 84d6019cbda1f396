#include "seed_plugin_states.h"

#include "vsthost/test_plugins.h"

namespace fuzz_seeds {

std::map<std::string, std::string> plugin_state_seeds() {
    std::map<std::string, std::string> seeds;
    {
        test_plugins::hosted chunk_state(test_plugins::sine);
        chunk_state.plugin.get_state(seeds["chunk_bank.fxb"]);
    }
    {
        test_plugins::hosted program_state(test_plugins::sine_programs);
        program_state.plugin.set_program_name("Warm");
        program_state.plugin.get_state(seeds["program_bank.fxb"]);
    }
    return seeds;
}

} // namespace fuzz_seeds
