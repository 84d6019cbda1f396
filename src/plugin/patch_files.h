#pragma once
// Patch files on disk: reading one whole, writing one safely (a temporary file renamed onto
// the target once whole), the descriptive information of a file without loading it, the
// information a new patch starts with, and the engine's layer-file load with the sample and
// effect data handling around it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/files/filepath.h"
#include "engine/sampler_engine.h"
#include "script/patch_info.h"

namespace quendel::filez {
class audio_load_context;
class audio_pools;
}
namespace quendel::settings {
class global_settings;
}

namespace patch_files {

// What a file of one chunk can hold at most: its header and the largest payload a size word
// can give.
inline constexpr uint64_t max_patch_file_bytes = 8 + 0xFFFFFFFFull;

// The whole file as it is now. A file that is no regular file, or is larger than limit
// (refused by its size, unread), or that changed size while it was read, throws a file error.
std::string read_whole_file_within(const files::filepath& path, uint64_t limit = max_patch_file_bytes);

// The whole patch file (one chunk): a file larger than its chunk's header says it is, which no
// patch file can be, is refused by its size before a byte more is read (a file error); other
// file errors pass to the caller as read_whole_file_within gives them.
std::string read_patch_file(const files::filepath& path);
// The bytes go to a new file beside the target (which need not exist yet) that takes its
// place only once it is whole. Errors throw a files error naming the target.
void write_patch_file(const std::string& target, const std::string& bytes);

// False unless the file has 8 bytes and starts with tag; then the first "pinf" of the file
// (unscrambled for a layer) goes to out, and the result is true even when there is none.
bool read_patch_file_info(const files::filepath& path, uint32_t tag, patch_info& out);

// A new patch's information: the name, and the author and weblink texts from the settings.
patch_info new_patch_info(const std::string& name, const quendel::settings::global_settings& settings);

// The layer a layer file's bytes hold, read with the engine's host objects through the context
// (null: the samples are not looked for). Null when the person stopped the load in the
// missing-sample dialog. Throws err::runtime_error with the reader's words when the bytes do
// not read.
std::unique_ptr<dsp::sampler::layer_audio> read_layer_file(sampler_engine& engine, const std::string& bytes,
                                                           quendel::filez::audio_load_context* context,
                                                           bool skip_missing = false);

// A layer file's bytes, read as read_layer_file, in place of the layer with replace_id, whose
// MIDI input and selected and program-change marks it takes (replace_id 0: a new layer in the
// selected set); the URL becomes its file URL and a name that is not empty its name, and it
// is unmodified. before_insert runs once the layer is read and its place is still there, just
// before it goes in (the editor lets go of what shows the old one). The id the layer took; 0
// when nothing went in: the load was stopped, or the layer to replace went while it read.
// Throws as read_layer_file, with the engine untouched.
int32_t load_layer_file(sampler_engine& engine, int32_t replace_id, const std::string& bytes, const std::string& url,
                        const std::string& name, quendel::filez::audio_load_context* context,
                        const std::function<void()>& before_insert = {});

// Every layer of the project lets go of its samples and effect data, then the pools drop what
// nobody holds any more; reload finds them again through the context.
void release_sample_data(sampler_engine& engine, quendel::filez::audio_pools& pools);
void reload_sample_data(sampler_engine& engine, quendel::filez::audio_load_context& context);

} // namespace patch_files
