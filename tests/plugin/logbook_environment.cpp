// The plug-in entry makes the logbook before anything else, and so do these tests: made later,
// inside a test, it would take the log hook from that test's log capture.
#include <gtest/gtest.h>

#include "base/log/logbook.h"

namespace {

class plugin_logbook_environment : public ::testing::Environment {
public:
    void SetUp() override { corvath::logbook::instance(); }
};

::testing::Environment* const plugin_logbook = ::testing::AddGlobalTestEnvironment(new plugin_logbook_environment);

} // namespace
