#include "plugin/project_patch.h"

#include <bit>
#include <cmath>
#include <vector>

#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "base/chunks/chunk_input_stream.h"
#include "base/err/exception.h"
#include "engine/sampler_engine.h"
#include "fx/core/fx_factory.h"
#include "plugin/layer_set_patch.h"
#include "plugin/patch_chunk_format.h"
#include "plugin/patch_chunk_io.h"

namespace patch_files {

namespace {

constexpr uint32_t project_info_fixed = 64;

void append_text(std::string& out, uint32_t index, const std::string& text) {
    const std::size_t size = chunks::string_chunk::framed_size(text);
    out.resize(out.size() + size);
    chunks::string_chunk::write_framed(reinterpret_cast<uint8_t*>(out.data()) + out.size() - size, index, text);
}

} // namespace

std::size_t create_project_chunk(std::string& out, project& source) {
    std::string body;
    open_chunk c(body, project_tag, project_version);
    {
        open_chunk info(body, project_info_tag, project_info_version);
        append_word(body, source.get_flags());
        append_word(body, uint32_t(source.get_selected_multi_position()));
        append_float(body, source.get_volume());
        append_float(body, source.get_transpose());
        append_float(body, source.get_reference_pitch());
        append_float(body, source.get_tempo());
        append_word(body, uint32_t(source.get_multi_count()));
        body.resize(info.start() + project_info_fixed, '\0');
        append_text(body, 0, source.get_info_name());
        append_text(body, 1, source.get_library_filter());
        info.close();
    }
    patch_info texts = source.get_info();
    texts.set_name(source.get_name());
    texts.save(body);
    for (std::size_t i = 0; i < source.get_multi_count(); ++i) create_layer_set_chunk(body, source.get_multi(i));
    dsp::mixer::mixer& mixer = source.get_mixer();
    append_written(body, mixer.get_chunk_size(), "the mixer", [&](uint8_t* p, std::size_t n) { return mixer.write_chunk(p, uint32_t(n)); });
    source.copy_automation().write_chunk(body);
    c.close();
    out += body;
    return body.size();
}

std::size_t project_flags_offset(std::string_view bytes) noexcept {
    // The info chunk comes first in the project's payload, the flags first in the info's:
    // each after its chunk's header and version word.
    constexpr std::size_t info = chunks::raw_chunk_header::header_size + 4;
    constexpr std::size_t flags = info + chunks::raw_chunk_header::header_size + 4;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.size() < flags + 4 || chunks::load_tag(p) != project_tag || chunks::load_tag(p + info) != project_info_tag)
        return std::string_view::npos;
    return flags;
}

} // namespace patch_files

using namespace patch_files;

project_patch_reader::project_patch_reader(std::string_view bytes, const sampler_engine_settings& settings,
                                           const dsp::sampler::multi_host_objects& host, bool skip_missing,
                                           quendel::filez::audio_load_context* context) {
    project_ = read_aside<project>([&] { return read(bytes, settings, host, skip_missing, context); }, error_, "project",
                                     context);
}

std::unique_ptr<project> project_patch_reader::read(std::string_view bytes, const sampler_engine_settings& settings,
                                                    const dsp::sampler::multi_host_objects& host, bool skip_missing,
                                                    quendel::filez::audio_load_context* context) {
    const chunks::chunk payload = take_framed(bytes, project_tag, "not a valid project chunk!", size_error);
    chunks::chunk_input_stream stream(payload);
    const uint32_t version = read_version(stream, project_version, "project chunk! newer version needed!");
    if (stream.at_end()) throw err::runtime_error("not a valid project info chunk!");
    const chunks::chunk info = stream.next_chunk();
    if (info.get_tag() != project_info_tag) throw err::runtime_error("not a valid project info chunk!");
    chunks::chunk_input_stream fields(info);
    read_version(fields, project_info_version, "project info chunk! newer version needed!");
    if (info.get_size() < project_info_fixed - 8) throw err::runtime_error(size_error);
    auto real = [&fields](float fallback) {
        const float f = std::bit_cast<float>(fields.read_uint32());
        return std::isfinite(f) ? f : fallback;
    };
    project::values start;
    start.name = "unnamed";
    const uint32_t flags = fields.read_uint32();
    start.selected_multi = int32_t(fields.read_uint32());
    start.volume_db = real(0.0f);
    start.transpose = real(0.0f);
    start.reference_pitch = real(440.0f);
    start.tempo = real(120.0f);
    const uint32_t count = fields.read_uint32();
    fields.skip(project_info_fixed - 8 - 32);
    std::string library_filter;
    while (!fields.at_end()) {
        const chunks::chunk sub = fields.next_chunk();
        if (sub.get_tag() != chunks::string_chunk::tag) continue;
        const chunks::string_chunk text(sub);
        if (text.get_leading_word() == 0) start.info_name = text.get_text();
        else if (text.get_leading_word() == 1) library_filter = text.get_text();
    }

    patch_info texts("unnamed");
    std::vector<std::unique_ptr<dsp::sampler::multi>> sets;
    chunks::chunk mixer_chunk;
    dsp::sampler::automation_container automation;
    while (!stream.at_end()) {
        const chunks::chunk sub = stream.next_chunk();
        if (sub.get_tag() == patch_info::tag) {
            texts = patch_info(sub);
        } else if (sub.get_tag() == layer_set_tag) {
            if (sets.size() >= count) throw err::runtime_error(size_error);
            sets.push_back(layer_set_patch_reader::read(sub, host, skip_missing, context, &incomplete_));
        } else if (sub.get_tag() == mixer_tag) {
            mixer_chunk = sub;
        } else if (sub.get_tag() == dsp::sampler::automation_container::chunk_tag) {
            automation.read_chunk(sub);
        }
    }
    if (sets.size() != count) throw err::runtime_error(size_error);
    if (!texts.get_name().empty()) start.name = texts.get_name();

    auto loaded = std::make_unique<project>(start, settings, host);
    loaded->set_flags(flags);
    loaded->set_library_filter(library_filter);
    loaded->get_info() = texts;
    loaded->get_automation() = automation;
    const bool renumber = version <= project_renumber_version;
    for (auto& set : sets) {
        if (renumber) loaded->link_multi_renumbered(std::move(set));
        else loaded->link_multi(std::move(set));
    }
    if (mixer_chunk.get_tag() == mixer_tag) {
        const dsp::sampler::fx_load_context fx = make_fx_context(host, context);
        const std::string framed = framed_bytes(mixer_chunk);
        auto* data = new memory::heap_data(framed.size(), reinterpret_cast<const uint8_t*>(framed.data()), framed.size());
        loaded->get_mixer().clear();
        loaded->get_mixer().read_chunk(memory::data_ptr(data), fx);
    }
    if (renumber) loaded->remap_channel_layer_ids();
    if (has_old_effect_items(version)) loaded->convert_old_effect_items();
    loaded->fit_layer_channel_layouts();
    return loaded;
}

std::unique_ptr<project> project_patch_format::read_project(sampler_engine& engine, std::string_view bytes) {
    project_patch_reader reader(bytes, engine.get_settings(), engine.get_services().host, skip_missing_, context_);
    if (reader.failed()) throw err::runtime_error(reader.get_error());
    return reader.release_project();
}

std::size_t project_patch_format::append_project(project& source, std::string& out) {
    return create_project_chunk(out, source);
}
