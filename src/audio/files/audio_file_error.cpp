#include "audio/files/audio_file_error.h"

namespace audiofiles::error {

// Out of line so that each class has one home for its virtual table.
audio_file_error::~audio_file_error() = default;
format_unknown_or_file_corrupt_error::~format_unknown_or_file_corrupt_error() = default;
data_not_avail::~data_not_avail() = default;
error_wrong_wave_format::~error_wrong_wave_format() = default;

} // namespace audiofiles::error
