#pragma once
// Seeds of the patch file readers: a layer, a section file, a layer set and a project written
// by the patch writers.
#include <string>
#include <tuple>
#include <vector>

namespace fuzz_seeds {

// (fuzz target, seed name, bytes)
std::vector<std::tuple<std::string, std::string, std::string>> patch_file_seeds();

} // namespace fuzz_seeds
