#pragma once
// Seeds of the audio file readers, written apart: the WAV and AIFF writers of the tests
// share helper names with the package writers.
#include <string>

#include "base/files/file.h"

namespace fuzz_seeds {

std::string bytes_of(files::file& file);
std::string wav_seed();
std::string aiff_seed();
std::string ogg_seed();

} // namespace fuzz_seeds
