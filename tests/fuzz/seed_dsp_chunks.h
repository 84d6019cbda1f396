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
// Legato records ("lgto") of both versions, a legato list block ("ltlc") and tuning chunks
// ("turc") of the three versions the reader takes.
std::map<std::string, std::string> legato_record_seeds();
std::map<std::string, std::string> legato_list_seeds();
std::map<std::string, std::string> tuning_seeds();
// The dynamics target's inputs: a type-picking byte, then a chunk after its tag and size word.
std::map<std::string, std::string> dynamics_dfxm_seeds();
// Seeds of the amplifier models' reader: a type byte, then the chunk after its tag and size.
std::map<std::string, std::string> amp_chunk_seeds();
// The mixer target's inputs: a picking byte ('m' the mixer, 's' the surround configuration),
// then the chunk.
std::map<std::string, std::string> mixer_seeds();
std::map<std::string, std::string> distortion_dfxm_seeds();
// The auto filter, noise reduction, metalizer, chromatic tuner, spread (also with an old
// 'dpms' list behind its record), tremolo, vibrato, wah wah, ring modulator, rotary, analog
// clipper, chorus, flanger and phaser.
std::map<std::string, std::string> modulation_dfxm_seeds();
// Seeds of the delay family's reader: a type byte, then the chunk after its tag and size word.
std::map<std::string, std::string> delay_dfxm_seeds();
// The reverb family's reader: a type byte (43, 31, 30), then the chunk after its tag and size word.
std::map<std::string, std::string> reverb_dfxm_seeds();
// A layer's controller values ("ladc") as the layer writes them.
std::map<std::string, std::string> controller_value_seeds();
// The convolution reverbs, LE then pro, with an impulse URL and the description texts.
std::map<std::string, std::string> convolution_dfxm_seeds();
// The impulse models' and hd-drp's target: a type byte (46, 47, 50, 55), then the chunk.
std::map<std::string, std::string> impulse_model_dfxm_seeds();
// A set file of hd-drp and a scrambled bass preamp model list.
std::map<std::string, std::string> hd_drp_set_seeds();
std::map<std::string, std::string> preamp_model_list_seeds();
// The surround target's inputs: the selector byte picks the type (48, 52, 53, 54, 57) and 5.1,
// then the chunk after its tag and size word. The slot's seeds are empty and plug-in-less.
std::map<std::string, std::string> surround_dfxm_seeds();
// The calibration and metronome target's inputs: a type byte (44, 45), then the chunk.
std::map<std::string, std::string> calibration_metronome_dfxm_seeds();
// The script chunks: "luae" and "luap" with a small script and state, the custom control
// records of a quick-edit chunk (after its head, as the "cccr" target takes them) and "pinf".
std::map<std::string, std::string> script_chunk_seeds(const std::string& target);

// A layer's quick-edit chunk "qept" with named controls and custom-control automation.
std::map<std::string, std::string> quick_edit_seeds();

} // namespace fuzz_seeds
