#include "vsthost/vst_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "base/test_environment.h"
#include "base/test_wait.h"
#include "vsthost/test_plugins.h"

namespace {

using namespace std::chrono_literals;

// Each plug-in is asked in the helper program; a plug-in that crashes or hangs costs the
// helper, never this (multithreaded) process.
TEST(vst_probe, the_helper_answers_for_a_working_plugin_only) {
    struct probe_case {
        const char* name;
        std::string program;
        std::string plugin;
        bool answers;
    };
    const std::string helper = OBERLUNE_VST_PROBE_PROGRAM;
    const probe_case cases[] = {
        {"working", helper, test_plugins::sine, true},
        {"crashes when opened", helper, test_plugins::crash, false},
        {"never returns", helper, test_plugins::hang, false},
        {"no entry", helper, test_plugins::no_entry, false},
        {"no instance", helper, test_plugins::null_instance, false},
        {"no helper", "/nonexistent/oberlune-vst-probe", test_plugins::sine, false},
    };
    for (const probe_case& c : cases) {
        SCOPED_TRACE(c.name);
        vst::probe_result result;
        // Only the plug-in that never returns meets the short limit: the others end by themselves,
        // however slowly the sanitized helper starts on a busy machine.
        const std::chrono::milliseconds limit = c.plugin == test_plugins::hang ? 1000ms : testing_support::hang_limit;
        EXPECT_EQ(vst::probe_in_child(c.program, files::filepath(c.plugin), limit, result), c.answers);
        if (!c.answers) continue;
        EXPECT_EQ(result.unique_id, test_plugins::sine_id);
        EXPECT_EQ(result.vendor, "Holvo Test");
        EXPECT_EQ(result.category, kPlugCategSynth);
    }
}

TEST(vst_probe, the_helper_is_found_by_the_environment_or_beside_the_loaded_code) {
    testing_support::scoped_environment env;
    env.set(vst::probe_program_variable, "/opt/somewhere/probe");
    EXPECT_EQ(vst::find_probe_program(), "/opt/somewhere/probe");
    env.set(vst::probe_program_variable, "");
    // Linked into this test program, the code was loaded from the program's own file.
    const std::string found = vst::find_probe_program();
    EXPECT_EQ(found.substr(found.rfind('/') + 1), vst::probe_program_name);
    EXPECT_NE(found.find("/tests/"), std::string::npos) << found;
}

} // namespace
