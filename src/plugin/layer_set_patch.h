#pragma once
// Layer-set files (".qwis": one "mltc" chunk): the writers, and the reader that builds a new
// layer set aside from one.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/project/multi.h"

namespace quendel::filez {
class audio_load_context;
}

namespace patch_files {

// Append the set's chunk (all layers, or its selected ones); return the bytes appended.
std::size_t create_layer_set_chunk(std::string& out, dsp::sampler::multi& set);
std::size_t create_layer_set_chunk_selected(std::string& out, dsp::sampler::multi& set);

} // namespace patch_files

class layer_set_patch_reader {
public:
    // Never throws: see failed() and get_error(). Any layer that cannot be read refuses the
    // whole set; a zone left out only marks it incomplete.
    layer_set_patch_reader(std::string_view bytes, const dsp::sampler::multi_host_objects& host, bool skip_missing,
                           quendel::filez::audio_load_context* context);

    bool failed() const noexcept { return set_ == nullptr; }
    const std::string& get_error() const noexcept { return error_; }
    bool is_incomplete() const noexcept { return incomplete_; }

    // The set; null after a failure or a second call.
    std::unique_ptr<dsp::sampler::multi> release_multi() { return std::move(set_); }

    // The set read from a "mltc" chunk inside a project: errors pass to the caller.
    static std::unique_ptr<dsp::sampler::multi> read(const chunks::chunk& payload, const dsp::sampler::multi_host_objects& host,
                                                     bool skip_missing, quendel::filez::audio_load_context* context,
                                                     bool* incomplete);

private:
    std::unique_ptr<dsp::sampler::multi> set_;
    std::string error_;
    bool incomplete_ = false;
};
