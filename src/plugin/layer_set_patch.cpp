#include "plugin/layer_set_patch.h"

#include <bit>
#include <cmath>
#include <vector>

#include "base/chunks/chunk_input_stream.h"
#include "base/err/exception.h"
#include "plugin/layer_patch.h"
#include "plugin/patch_chunk_format.h"
#include "plugin/patch_chunk_io.h"

namespace patch_files {

namespace {

constexpr uint32_t set_info_fixed = 64;

std::size_t write_set(std::string& out, dsp::sampler::multi& set, bool selected_only) {
    std::vector<dsp::sampler::layer_audio*> layers;
    set.for_each_layer([&](dsp::sampler::layer_audio& layer) {
        if (!selected_only || layer.is_selected()) layers.push_back(&layer);
    });
    std::string body;
    open_chunk c(body, layer_set_tag, layer_set_version);
    {
        open_chunk info(body, layer_set_info_tag, layer_set_info_version);
        append_word(body, uint32_t(layers.size()));
        append_word(body, uint32_t(set.get_value()));
        append_float(body, set.get_volume());
        append_float(body, set.get_transpose());
        append_float(body, set.get_reference_pitch());
        append_word(body, set.get_flags());
        append_word(body, uint32_t(set.get_index()));
        body.resize(info.start() + set_info_fixed, '\0');
        const std::size_t text_size = chunks::string_chunk::framed_size(set.get_text());
        body.resize(body.size() + text_size);
        chunks::string_chunk::write_framed(reinterpret_cast<uint8_t*>(body.data()) + body.size() - text_size, 1, set.get_text());
        info.close();
    }
    patch_info texts = set.get_info();
    texts.set_name(set.get_name());
    texts.save(body);
    for (dsp::sampler::layer_audio* layer : layers) create_layer_chunk(body, *layer);
    c.close();
    out += body;
    return body.size();
}

} // namespace

std::size_t create_layer_set_chunk(std::string& out, dsp::sampler::multi& set) { return write_set(out, set, false); }
std::size_t create_layer_set_chunk_selected(std::string& out, dsp::sampler::multi& set) { return write_set(out, set, true); }

} // namespace patch_files

using namespace patch_files;

layer_set_patch_reader::layer_set_patch_reader(std::string_view bytes, const dsp::sampler::multi_host_objects& host,
                                               bool skip_missing, quendel::filez::audio_load_context* context) {
    set_ = read_aside<dsp::sampler::multi>(
        [&] {
            const chunks::chunk payload = take_framed(bytes, layer_set_tag, "not a valid layer set chunk!",
                                                      "layer set file size is corrupt! cannot load layer set!");
            return read(payload, host, skip_missing, context, &incomplete_);
        },
        error_, "layer set", context);
}

std::unique_ptr<dsp::sampler::multi> layer_set_patch_reader::read(const chunks::chunk& payload,
                                                                  const dsp::sampler::multi_host_objects& host, bool skip_missing,
                                                                  quendel::filez::audio_load_context* context, bool* incomplete) {
    chunks::chunk_input_stream stream(payload);
    read_version(stream, layer_set_version, "layer set chunk! newer version needed!");
    if (stream.at_end()) throw err::runtime_error("not a valid layer set info chunk!");
    const chunks::chunk info = stream.next_chunk();
    if (info.get_tag() != layer_set_info_tag) throw err::runtime_error("not a valid layer set info chunk!");
    chunks::chunk_input_stream fields(info);
    read_version(fields, layer_set_info_version,
                 "This Layer Set patch is not compatible with your software version. Please update to the newest version and try again.");
    if (info.get_size() < set_info_fixed - 8) throw err::runtime_error("layer set file size is corrupt! cannot load layer set!");
    const uint32_t count = fields.read_uint32();
    const int32_t value = int32_t(fields.read_uint32());
    auto real = [&fields] {
        const float f = std::bit_cast<float>(fields.read_uint32());
        return std::isfinite(f) ? f : 0.0f;
    };
    const float volume = real();
    const float transpose = real();
    float reference = real();
    if (reference == 0.0f) reference = 440.0f;
    const uint32_t flags = fields.read_uint32();
    const int32_t index = int32_t(fields.read_uint32());
    fields.skip(set_info_fixed - 8 - 32);
    std::string text;
    while (!fields.at_end()) {
        const chunks::chunk sub = fields.next_chunk();
        if (sub.get_tag() == chunks::string_chunk::tag) {
            const chunks::string_chunk s(sub);
            if (s.get_leading_word() == 1) text = s.get_text();
        }
    }
    if (text == layer_set_placeholder) text.clear();

    patch_info texts;
    std::vector<std::unique_ptr<dsp::sampler::layer_audio>> layers;
    while (!stream.at_end()) {
        const chunks::chunk sub = stream.next_chunk();
        if (sub.get_tag() == patch_info::tag) {
            texts = patch_info(sub);
        } else if (sub.get_tag() == layer_tag) {
            if (layers.size() >= count) throw err::runtime_error("layer set file size is corrupt! cannot load layer set!");
            const std::string framed = framed_bytes(sub);
            layer_patch_reader reader(framed, host, layer_patch_reader::layer_chunk, skip_missing, context);
            if (reader.failed()) throw err::runtime_error(reader.get_error());
            if (reader.is_incomplete() && incomplete != nullptr) *incomplete = true;
            layers.push_back(reader.release_layer());
        }
    }
    if (layers.size() != count) throw err::runtime_error("layer set file size is corrupt! cannot load layer set!");
    if (texts.get(1) == layer_set_placeholder) texts.set(1, std::string());

    auto set = std::make_unique<dsp::sampler::multi>(texts.get_name(), text, value, volume, transpose, reference, index, host);
    set->set_flags(flags);
    set->get_info() = texts;
    for (auto& layer : layers) set->append_layer(std::move(layer));
    if (set->count_selected_layers() != 1) {
        set->deselect_all_layers();
        set->select_first_layer();
    }
    return set;
}
