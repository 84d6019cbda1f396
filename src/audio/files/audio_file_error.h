#pragma once
// The errors of the audio file readers. All are run-time errors, so each failure is logged
// when it is raised.
#include <string>

#include "base/err/exception.h"

namespace audiofiles::error {

// Any failure to read a header or sample data.
class audio_file_error : public err::runtime_error {
public:
    using err::runtime_error::runtime_error;
    ~audio_file_error() override;
};

// A file of no audio kind.
class format_unknown_or_file_corrupt_error : public audio_file_error {
public:
    using audio_file_error::audio_file_error;
    ~format_unknown_or_file_corrupt_error() override;
};

// A read at the end of the sample data.
class data_not_avail : public audio_file_error {
public:
    using audio_file_error::audio_file_error;
    ~data_not_avail() override;
};

// A WAV format tag other than integer PCM or IEEE float.
class error_wrong_wave_format : public audio_file_error {
public:
    using audio_file_error::audio_file_error;
    ~error_wrong_wave_format() override;
};

} // namespace audiofiles::error
