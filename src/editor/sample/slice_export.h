#pragma once
// The sample page's slices as zones and as a Standard MIDI File: the slices cut at the shown
// sample's markers, the checks that keep every note, tempo and delta inside what a MIDI file
// can carry, the file's bytes, and writing it beside its place so a failure leaves no
// half-written file. The page's two export actions (audio_edit_view) use these. GUI thread.
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/modal_dialogs.h"

namespace files {
class filepath;
}

namespace tools {
class marker_list;
}

namespace VST::quendel {

struct slice_range {
    int32_t first = 0;
    int32_t end = 0;
    bool operator==(const slice_range&) const = default;
};

// [start, end) cut at every switched-on marker that starts after start, in list order; without
// markers (or none inside) one slice of the whole range. Nothing for an empty range.
std::vector<slice_range> cut_slices(const tools::marker_list* markers, int32_t start, int32_t end);

// What the file and the zones are made from.
struct slice_midi_facts {
    std::string file_name;  // the sample's name or URL; its part after the last "/" names the track
    double rate = 1.0;      // the source's frames per second, 1 without a source
    int32_t start = 0;      // the sample's start and end frame
    int32_t end = 0;
    std::vector<slice_range> slices;
};

// Empty when the settings make a valid file of the slices, else the reason for the person:
// notes beyond 127 ("The slices from C1 do not fit below G8: 130 slices."), bars, numerator or
// length of 0 or less, a denominator that is no power of two, a tempo beyond 24 bits and deltas
// beyond what a variable-length number holds. Checked before anything divides by them.
std::string check_slice_export(const export_mode& mode, const slice_midi_facts& facts);

// Format 0, 960 ticks per quarter: the "lalala" text, the track name (at most 31 characters,
// none for an empty name), tempo, time signature, then one note per slice from the start note
// at velocity 127, each off where the next starts, end of track. For settings that
// check_slice_export accepts.
std::string compose_slice_midi(const export_mode& mode, const slice_midi_facts& facts);

// The name of the zone of one slice: "kick.wav C3".
std::string slice_zone_name(const std::string& file_name, int32_t note);

// The bytes as the file name in the folder (".mid" added unless it ends so, any case), through a
// new file beside it that takes the name once whole. err::exception when it cannot be written;
// an old file of that name is then left as it was.
void write_midi_export_file(const files::filepath& folder, const std::string& name, const std::string& bytes);

// The name the save dialog proposes.
inline constexpr const char* midi_export_proposed_name = "midi export.mid";

} // namespace VST::quendel
