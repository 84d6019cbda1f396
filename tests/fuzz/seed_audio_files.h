#pragma once
// Seeds of the audio file readers, written apart: the WAV and AIFF writers of the tests
// share helper names with the package writers.
#include <string>
#include <utility>
#include <vector>

#include "base/files/file.h"

namespace fuzz_seeds {

std::string bytes_of(files::file& file);
std::string wav_seed();
// WAVs whose "smpl" loops lie in, past and across their frames, or whose chunk is cut short.
std::vector<std::pair<std::string, std::string>> looped_wav_seeds();
std::string aiff_seed();
std::string ogg_seed();
// (name, bytes) of files the readers refuse: a 12-bit and a 10-channel WAV, one of rate 0, one
// without data, an AIFF-C of another compression.
std::vector<std::pair<std::string, std::string>> refused_audio_seeds();

} // namespace fuzz_seeds
