#pragma once
// Opening an audio file by its kind, told from its first bytes rather than its name.
#include "audio/files/audiofile.h"
#include "base/files/file.h"

namespace audiofiles {

// A new reader for the file, owned by the caller. A file of no audio kind throws
// error::format_unknown_or_file_corrupt_error; header errors of the chosen reader pass through.
audiofile* open_audio_file(const files::file_ptr& file);

// WAV, AIFF or AIFF-C, or Ogg Vorbis.
bool is_audio_file(const files::file_ptr& file);

} // namespace audiofiles
