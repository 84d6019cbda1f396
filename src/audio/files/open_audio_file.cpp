#include "audio/files/open_audio_file.h"

#include "audio/files/aiff.h"
#include "audio/files/audio_file_error.h"
#include "audio/files/ogg.h"
#include "audio/files/wave.h"
#include "base/err/assert.h"
#include "base/files/file_kind.h"

namespace audiofiles {

audiofile* open_audio_file(const files::file_ptr& file) {
    CORVATH_ASSERT(file != nullptr);
    switch (files::get_file_type(*file)) {
    case files::file_kind_wave:
        return new wave(file);
    case files::file_kind_aiff:
        return new aiff(file);
    case files::file_kind_ogg:
        return new ogg(file);
    default:
        throw error::format_unknown_or_file_corrupt_error(
            "Cannot load a selected audio file! File is Corrupt or File Format unknown.");
    }
}

bool is_audio_file(const files::file_ptr& file) {
    CORVATH_ASSERT(file != nullptr);
    const int32_t kind = files::get_file_type(*file);
    return kind == files::file_kind_wave || kind == files::file_kind_aiff || kind == files::file_kind_ogg;
}

} // namespace audiofiles
