#pragma once
// What dropping or choosing whole files writes into the engine, with no editor in it: a layer
// read from a layer file in place of a layer, and MIDI files as MIDI-file zones on
// consecutive keys. Sections from section files are merged by the patch files' own
// import_sections. And how every view that takes dropped files reads them. GUI thread, like
// the layer edits they make.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/files/filepath.h"
#include "modulation/midi_region.h"

class sampler_engine;

namespace dsp::sampler {

class layer_audio;

// The files of a dropped folder and of its folders down to `levels` (its own files are level 1),
// hidden items left out; a folder that cannot be read adds nothing, the others still count.
void collect_dropped_folder(std::vector<files::filepath>& out, const files::filepath& folder, int32_t levels);
// A dropped file's kind by its first bytes (files::file_kind_*): unknown for anything but a
// regular file (a FIFO or a device would hold the GUI thread) and for a file that cannot be
// read, whose error is logged after the prefix.
int32_t dropped_file_kind(const files::filepath& file, const char* log_prefix);

// The layer flags a layer read from a file takes over from the layer it replaces: selected,
// and ignoring program changes.
inline constexpr uint32_t replaced_layer_carried_flags = 0x100 | 0x100000;

// The loaded layer in place of the layer with that id: it takes that layer's MIDI input and
// carried flags, the file's URL, and leaves unmodified. The engine deletes the replaced layer
// on its job task, so no view or block can still hold it when it goes. The id the layer took;
// 0, with the loaded layer handed to the job task, when no layer has the id any more.
int32_t replace_layer_with_loaded(sampler_engine& engine, int32_t replaced_id, std::unique_ptr<layer_audio> loaded,
                                  const std::string& file_url);

// A MIDI-file zone for the region on one key (root, lowest and highest key), velocities 0 to
// 127, gain 0 dB, selected and with its pitch fixed, named as given; added to the layer under
// its lock, then the sections refreshed. The new zone's id.
int32_t add_midi_file_zone(layer_audio& layer, const midi::midi_region& region, const std::string& name, int32_t key);

} // namespace dsp::sampler
