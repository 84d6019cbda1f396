#include "fx/convolution/pleatra_request_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/test_program_run.h"
#include "base/test_temp_folder.h"

namespace {

// A program that used a reverb whose preparation the service ran on its shared worker ends
// cleanly, whichever of the process-wide objects it made first: each goes at the exit after
// everything that may still call it, the service's freeing of its worker and FFT buffers too.
TEST(PleatraRequestService, AProgramThatUsedTheServiceExitsCleanlyInAnyOrderOfFirstUse) {
    const std::vector<std::vector<std::string>> orders = {
        {},
        {"service"},
        {"service", "heap"},
        {"service", "context", "heap"},
        {"heap", "service"},
        {"context", "service"},
        {"log", "service", "heap"},
        {"service", "log", "keep"},
        {"service", "context", "heap", "keep"},
    };
    testing_support::temp_folder tmp;
    for (const std::vector<std::string>& order : orders) {
        std::vector<std::string> args = {OBERLUNE_REVERB_EXIT_HOST};
        std::string named;
        for (const std::string& what : order) {
            args.push_back(what);
            named += what + " ";
        }
        SCOPED_TRACE("first: " + named);
        const testing_support::program_run run = testing_support::run_program(args, tmp / "run.txt");
        EXPECT_TRUE(run.exited_with(0)) << run.told();
    }
}

} // namespace
