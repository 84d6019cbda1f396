#pragma once
// Writing a sample library into one "qwif" image package: each sample copied, or encoded to
// Ogg Vorbis on the way, at an aligned place of the data area, then the index. The image is
// written to a temporary file beside the target, which takes the target's name only when it
// is whole.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/url/sample_url.h"
#include "base/files/file.h"
#include "base/files/filepath.h"

namespace quendel::filez {

struct qwif_write_settings {
    std::string package_name;
    std::string second_text;
    int32_t mode = 0;      // 0: items are plain windows of the data area
    int64_t page_size = 0; // stored as a 32-bit word
    uint32_t setting_words[3] = {0, 0, 0}; // stored for the reader, not interpreted
    void* context = nullptr;               // the creator's; the writer does not use it
    bool encode_audio = false;             // audio files become Ogg Vorbis streams
    bool keep_names = false;               // encoded items keep their names' extensions
    double ogg_quality = 0.6;
    int64_t alignment = 4096; // a power of two, at least 32
};

// What the writer needs of the audio pools: a sample found, the missing-sample search
// included, and its file opened.
class qwif_source_provider {
public:
    virtual ~qwif_source_provider() = default;
    // Finds the sample, rewriting url where it was found elsewhere; false when it is nowhere.
    virtual bool resolve(sample_url& url) = 0;
    // The sample's bytes; null when the file cannot be opened.
    virtual files::file_ptr open_file_for_url(const sample_url& url) = 0;
};

struct qwif_write_result {
    struct skipped_source {
        std::string url;    // the source text as given
        std::string reason; // why it is not in the image
    };
    uint32_t items_written = 0;
    std::vector<skipped_source> skipped; // in list order; each is also logged
};

// Writes the image file name in folder from the sample URL texts of sources, in list order;
// each text is replaced by the normalised text of the sample found. A source that cannot be
// found or opened (or, to be encoded, read as audio) is left out and reported in the result. The listing, when given, gets "/",
// the item's path and CR LF for every item written. Write and read errors throw
// err::runtime_error, and so does an image with no item at all; the target is then left as it
// was.
qwif_write_result write_qwif_image(const qwif_write_settings& settings, const files::filepath& folder,
                                   const std::string& file_name, std::vector<std::string>& sources,
                                   files::file* listing, qwif_source_provider& pools);

} // namespace quendel::filez
