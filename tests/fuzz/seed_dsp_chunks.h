#pragma once
// Seeds of the modulation and effect chunk readers, written by the lists' and chains' own
// writers around the tests' module types.
#include <map>
#include <string>

namespace fuzz_seeds {

// File name to bytes, one entry per seed.
std::map<std::string, std::string> modulation_chunk_seeds();
std::map<std::string, std::string> value_markers_seeds();
std::map<std::string, std::string> effect_chunk_seeds();
// Seeds of the amplifier models' reader: a type byte, then the chunk after its tag and size.
std::map<std::string, std::string> amp_chunk_seeds();

} // namespace fuzz_seeds
