#pragma once
// Layer files (".qwil": one scrambled "lyrc" chunk) and section files (".qwis": one "sctf"
// chunk): their writers, and the reader that builds a new layer from either. The reader builds
// the layer aside; nothing of the engine is touched until the caller takes the whole layer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"

namespace quendel::filez {
class audio_load_context;
}

namespace patch_files {

// How a layer chunk's payload is stored: scrambled, as this program writes layers, or as in
// the Saro form, which the reader converts (patch_chunk_format.h).
enum class layer_form { scrambled, saro };

// Append the chunk to out; return the bytes appended. Errors (a chunk too large for its size
// word) leave out as it was.
std::size_t create_layer_chunk(std::string& out, dsp::sampler::layer_audio& layer,
                               layer_form form = layer_form::scrambled);
// One section with its zones, the modules its assignments use and its automation items.
std::size_t create_section_file_chunk(std::string& out, dsp::sampler::layer_audio& layer, int32_t section_id);
// The ordinary sections selected in the mapping view's list (the layer section never), likewise.
std::size_t create_section_file_chunk_mapping_selected(std::string& out, dsp::sampler::layer_audio& layer);

// Moves the sections, zones, modules and automation items of a layer read from a section file
// into the target layer, with new ids there; assignments follow their modules' new ids unless
// locked. The added sections are shown and not edit-selected; their zones, assignments and
// modules are selected. With unique_names a section whose name the target has already takes
// the name with the next free number ("Strings 1"). The caller holds the target's layer lock.
// The id of the last section added, 0 when none.
int32_t import_sections(dsp::sampler::layer_audio& target, dsp::sampler::layer_audio& sections,
                        const dsp::sampler::fx_load_context& context, bool unique_names = false);

} // namespace patch_files

class layer_patch_reader {
public:
    enum mode : int32_t { layer_chunk = 0, section_file_chunk = 1 };

    // Reads the chunk into a new layer made with the host objects. Samples are looked up
    // through the loading context; without one (readers that only inspect) zones keep no
    // audio. skip_missing loads zones without looking their samples up at all. Never throws:
    // see failed() and get_error().
    // Once a layer is read: the effect items of a file from before the taper change are
    // converted, a layer in the Saro form is converted to its custom panel, and a converted
    // layer gets its distortion when it has none yet.
    layer_patch_reader(std::string_view bytes, const dsp::sampler::multi_host_objects& host, int32_t read_mode,
                       bool skip_missing, quendel::filez::audio_load_context* context);

    bool failed() const noexcept { return layer_ == nullptr; }
    const std::string& get_error() const noexcept { return error_; }
    // A zone could not be read and was left out: the layer "loaded incompletely".
    bool is_incomplete() const noexcept { return incomplete_; }
    uint32_t get_version() const noexcept { return version_; }
    // The chunk's payload was in the Saro form (and the layer was converted).
    bool is_saro_form() const noexcept { return saro_form_; }

    // The layer, its lookups rebuilt; null after a failure or a second call.
    std::unique_ptr<dsp::sampler::layer_audio> release_layer();

private:
    // Builds the layer in layer_ and hands it back.
    std::unique_ptr<dsp::sampler::layer_audio> read(std::string_view bytes, int32_t read_mode);
    void read_layer(const chunks::chunk& payload);
    // The steps that follow the chunks of a layer.
    void convert_layer();
    void read_section_file(const chunks::chunk& payload);
    // One sub-chunk of either kind; false for a tag neither knows.
    bool read_part(const chunks::chunk& sub);
    // "lypu": the layer's product tag and update version.
    void read_product(const chunks::chunk& sub);
    void read_info(const chunks::chunk& sub);
    void read_view(const chunks::chunk& sub);
    // A "dfxm" of the layer's filter, convolution reverb or plug-in slot.
    void read_builtin_effect(const chunks::chunk& sub);

    dsp::sampler::multi_host_objects host_;
    quendel::filez::audio_load_context* context_;
    bool skip_missing_;
    std::unique_ptr<dsp::sampler::layer_audio> layer_;
    std::string error_;
    bool incomplete_ = false;
    bool saro_form_ = false;
    uint32_t version_ = 0;
};
