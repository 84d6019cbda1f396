#pragma once
// Seeds of the FXB reader: the banks the hosted test plug-ins save, written apart because
// the plug-ins' paths come from the build.
#include <map>
#include <string>

namespace fuzz_seeds {

std::map<std::string, std::string> plugin_state_seeds();

} // namespace fuzz_seeds
