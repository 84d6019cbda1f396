// The plug-in entry makes the logbook before anything else, and so do these tests: made later,
// inside a test, it would take the log hook from that test's log capture. The environment
// also points the plug-in scan at the probe helper built for these tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/log/logbook.h"
#include "vsthost/vst_probe.h"

namespace {

class logbook_environment : public ::testing::Environment {
public:
    void SetUp() override {
        corvath::logbook::instance();
        // The probe helper is built beside the tests, not beside them in one folder.
        setenv(vst::probe_program_variable, OBERLUNE_VST_PROBE_PROGRAM, 1);
    }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new logbook_environment);

} // namespace
