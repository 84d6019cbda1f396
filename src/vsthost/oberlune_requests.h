#pragma once
// The vendor-specific dispatcher requests (effVendorSpecific) that hosts send to the Oberlune
// plug-in: the offline render host loads instruments through them, and any host may ask the
// save question before it drops the plug-in. index is the vendor word, value the request; the
// answer is 1 for done, 0 for failed, unless the request says otherwise.
#include <cstddef>
#include <cstdint>

#include "vst/vst_interface.h"

namespace vst::oberlune_request {

inline constexpr int32_t vendor = VST_FOUR_CC('O', 'b', 'l', 'u');
// ptr: a NUL-terminated path. A project (".qwip"), layer set (".qwis") or layer (".qwil")
// file, told apart by its first tag, or a folder of WAV files that becomes one layer.
inline constexpr intptr_t load_file = VST_FOUR_CC('l', 'o', 'a', 'd');
// ptr: unused. The project becomes a new empty one, as a new instance starts without an
// autoload project: the render tool's instrument then plays alone, whatever the user's
// autoload project holds.
inline constexpr intptr_t start_empty = VST_FOUR_CC('e', 'm', 'p', 't');
// ptr: a folder_parts. The folder of WAV files as one layer for each MIDI channel asked for,
// each hearing only its own channel, as a General MIDI player's parts do (the render tool's
// folder instrument).
inline constexpr intptr_t load_folder_parts = VST_FOUR_CC('p', 'r', 't', 's');
struct folder_parts {
    // NUL-terminated.
    const char* path = nullptr;
    // Bit c: a part for MIDI channel c + 1; at least one of the low 16 bits.
    uint32_t channels = 0;
};
// ptr: a uint32_t that receives bit c set for every MIDI channel c + 1 on which a layer of the
// project hears the host's MIDI.
inline constexpr intptr_t get_heard_channels = VST_FOUR_CC('h', 'e', 'a', 'r');
// ptr: a uint64_t that receives how many voices of notes were not started since the plug-in
// was made, for want of room in the voice pools (counted in the whole process).
inline constexpr intptr_t get_refused_voices = VST_FOUR_CC('r', 'f', 's', 'd');
// ptr: a buffer of missing_samples_text_size bytes; receives the samples that the last load
// request did not find, one a line (a path, or the sample's URL where it names no path), as
// many whole lines as fit. The answer is their count, 0 for none.
inline constexpr intptr_t get_missing_samples = VST_FOUR_CC('m', 'i', 's', 's');
inline constexpr std::size_t missing_samples_text_size = 16384;
// ptr: a buffer of missing_samples_text_size bytes; receives what the last load request found
// wrong with samples it plays anyway (a sample cut short, whose notes play the part that is
// there), one a line, as many whole lines as fit. The answer is their count, 0 for none.
inline constexpr intptr_t get_load_notes = VST_FOUR_CC('n', 'o', 't', 'e');
// ptr: a buffer of error_text_size bytes; receives the last failed request's message.
inline constexpr intptr_t get_error_text = VST_FOUR_CC('e', 'r', 'r', 't');
inline constexpr std::size_t error_text_size = 1024;
// ptr: unused. From the host's GUI thread before it drops the plug-in or its project: when the
// project holds edits since it was last loaded or saved, the musician is asked "Do you want to
// save this Project?". 1: the project was written to the file the musician chose; 2: nothing
// written ("Don't Save", or no edits to lose: then nothing is asked); 0: refused ("Cancel", or
// the file dialog cancelled or the write failed: get_error_text says which), keep the plug-in.
inline constexpr intptr_t ask_save_project = VST_FOUR_CC('a', 's', 'k', 's');

} // namespace vst::oberlune_request
