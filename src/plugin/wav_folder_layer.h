#pragma once
// An instrument made from a folder of WAV files, one zone per file: each file name ends with its
// root key as a note name or number ("piano_C3.wav", "pad 60.wav"), and the zones share
// the keyboard, each reaching halfway to its neighbours' root keys (the lowest down to key
// 0, the highest up to key 127). A file's own loop ("smpl" chunk) loops its zone, and notes
// release over wav_folder_release_ms. Loaded in the plug-in, the folder is one layer that
// listens on every MIDI channel; the render tool asks for one part a channel instead.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/files/filepath.h"
#include "engine/layer/layer_audio.h"

namespace quendel::filez {
class audio_load_context;
}

namespace oberlune {

// Short enough to keep the notes' ends where the file puts them, long enough not to click.
inline constexpr float wav_folder_release_ms = 30.0f;
// A General MIDI player's parts sound this far below their samples at full velocity, volume
// 100 and pan centre, so that a mix of many parts stays below full scale (where a player at
// its default gain plays the same samples).
inline constexpr float general_midi_part_headroom_db = 20.0f;

// A General MIDI player's bend and controllers reach the sounding notes within a few
// milliseconds; a musician's layer glides into them over its default ramp.
inline constexpr float general_midi_controller_ramp_ms = 5.0f;

struct wav_folder_sample {
    files::filepath file;
    int32_t root_key = -1;
    int32_t key_low = 0;
    int32_t key_high = 127;
};

// The root key a file name ends with: the last word of its stem (after "_", "-", " " or ".")
// when it is a note name with octave, C3 being key 60, with "#" or "b" for a sharp or flat
// ("piano_Db3.wav", "Piano-F#2.wav", "bass A#-1.wav"), or a number 0..127; -1 otherwise.
int32_t root_key_of_file_name(const std::string& file_name);

// The WAV files of the folder (by name, ".wav" in any case) with their key ranges, ordered by
// root key. Throws err::runtime_error naming the folder or the file for a folder that cannot
// be read or holds no WAV file, a file name without a root key, or two files on one key.
std::vector<wav_folder_sample> plan_wav_folder(const files::filepath& folder);

// A layer named after the folder with a zone for each planned sample, read through the context's
// pools, looped where the file has a loop, that follows velocity, channel volume, expression,
// pan, sustain and pitch bend as a General MIDI part does. Throws err::runtime_error naming the
// file the pools cannot read, and why.
std::unique_ptr<dsp::sampler::layer_audio> build_wav_folder_layer(const files::filepath& folder,
                                                                  const dsp::sampler::multi_host_objects& host,
                                                                  quendel::filez::audio_load_context& context);

// The folder as the parts of a General MIDI player: one layer for each MIDI channel whose bit
// is set in channels (bit c: channel c + 1), in channel order, named after the folder and the
// channel ("piano 2"), each as build_wav_folder_layer makes it but hearing its own channel
// only, so that it follows that channel's controllers alone, and with a player's headroom
// (its zones general_midi_part_headroom_db down). The folder is read once and every
// part's zones hold the same sources of the pools, one a file. Throws err::runtime_error as
// build_wav_folder_layer does, and for channels without a bit set.
// notes, when given, receives a line for each sample cut short (its data chunk claims more
// than the file holds), whose notes play the part that is there.
std::vector<std::unique_ptr<dsp::sampler::layer_audio>> build_wav_folder_parts(
    const files::filepath& folder, uint32_t channels, const dsp::sampler::multi_host_objects& host,
    quendel::filez::audio_load_context& context, std::vector<std::string>* notes = nullptr);

} // namespace oberlune
