#pragma once
// The audio pools as the sample source of the image-file writer: each sample is found with
// the missing-sample search of one load context (rewriting its URL where it went), and its
// file is opened the way a lookup finds it.
#include "audio/packages/qwif_writer.h"
#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"

namespace quendel::filez {

class pools_source_provider : public qwif_source_provider {
public:
    explicit pools_source_provider(audio_load_context& context) noexcept : context_(context) {}

    // The writer copies file bytes, so the sample is never wanted whole here.
    bool resolve(sample_url& url) override {
        return bool(context_.get_pools().get_audio(context_, url, false));
    }
    files::file_ptr open_file_for_url(const sample_url& url) override {
        return context_.get_pools().open_file_for_url(url);
    }

private:
    audio_load_context& context_;
};

} // namespace quendel::filez
