#include "plugin/patch_files.h"

#include <sys/stat.h>

#include <vector>

#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "base/err/exception.h"
#include "base/files/file_error.h"
#include "base/files/hdd_file.h"
#include "base/files/whole_file.h"
#include "engine/import/dropped_files.h"
#include "engine/layer/layer_audio.h"
#include "plugin/global_settings.h"
#include "plugin/layer_patch.h"
#include "plugin/patch_chunk_format.h"

namespace patch_files {

namespace {

// The info chunk is near the start; a size past this is not one we wrote.
constexpr uint64_t info_limit = 1 << 20;

// Reads exactly count bytes at position of the file, unscrambled for a layer; false at the end.
// False for bytes past the end of the file: the file's read throws when nothing is left.
bool read_at(files::file& f, uint64_t position, uint8_t* out, uint64_t count, bool scrambled) {
    const uint64_t size = f.size();
    if (position > size || count > size - position) return false;
    if (count == 0) return true;
    f.seek(int64_t(position), files::seek_from_start);
    uint64_t got = 0;
    f.read(out, count, got);
    if (got != count) return false;
    if (scrambled) scramble_layer_bytes(out, std::size_t(count), std::size_t(position - 8));
    return true;
}

} // namespace

std::string read_whole_file_within(const files::filepath& path, uint64_t limit) {
    struct stat info {};
    if (::stat(path.get_path().c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        throw files::error::file("read_whole_file_within() this is no file!", path.get_path(), path.get_name());
    files::hdd_file in(path, files::File_Read_Access);
    const uint64_t size = in.size();
    if (size > limit)
        throw files::error::file("read_whole_file_within() the file is larger than " + std::to_string(limit) +
                                     " bytes and is not read!",
                                 path.get_path(), path.get_name());
    std::string bytes(std::size_t(size), '\0');
    uint64_t done = 0;
    while (done < size) {
        uint64_t got = 0;
        in.read(bytes.data() + done, size - done, got);
        if (got == 0) break;
        done += got;
    }
    // The reader sees the whole file or nothing: one that changed meanwhile is read again later.
    if (done != size || in.size() != size)
        throw files::error::file("read_whole_file_within() the file changed while it was read!", path.get_path(),
                                 path.get_name());
    return bytes;
}

std::string read_patch_file(const files::filepath& path) {
    uint64_t bound = max_patch_file_bytes;
    {
        files::hdd_file in(path, files::File_Read_Access);
        uint8_t head[8];
        if (in.size() >= 8 && read_at(in, 0, head, 8, false)) bound = 8 + uint64_t(chunks::read_be32(head + 4));
        if (in.size() > bound)
            throw files::error::file("read_patch_file() the file is larger than its header says (" +
                                         std::to_string(bound) + " bytes) and is not read!",
                                     path.get_path(), path.get_name());
    }
    return read_whole_file_within(path, bound);
}

void write_patch_file(const std::string& target, const std::string& bytes) {
    // An existing file keeps its mode and the link that may name it; a missing one is made.
    files::write_data_to_file(target, bytes.data(), bytes.size());
}

bool read_patch_file_info(const files::filepath& path, uint32_t tag, patch_info& out) {
    files::hdd_file in(path, files::File_Read_Access);
    const uint64_t file_size = in.size();
    uint8_t head[12];
    if (!read_at(in, 0, head, 8, false) || chunks::load_tag(head) != tag) return false;
    const bool scrambled = tag == layer_tag;
    const uint64_t end = std::min<uint64_t>(file_size, 8 + uint64_t(chunks::read_be32(head + 4)));
    // Behind the version word, the top-level sub-chunks one after another.
    uint64_t at = 12;
    while (at + 8 <= end) {
        if (!read_at(in, at, head, 8, scrambled)) break;
        const uint64_t size = chunks::read_be32(head + 4);
        if (size > end - at - 8) break;
        if (chunks::load_tag(head) == patch_info::tag) {
            if (size > info_limit) break;
            std::vector<uint8_t> bytes(std::size_t(size) + 8);
            std::copy(head, head + 8, bytes.begin());
            if (size != 0 && !read_at(in, at + 8, bytes.data() + 8, size, scrambled)) break;
            out.read_raw(bytes.data(), bytes.size());
            break;
        }
        at += 8 + size;
    }
    return true;
}

patch_info new_patch_info(const std::string& name, const quendel::settings::global_settings& settings) {
    patch_info info(name);
    info.set(patch_info::author_name, settings.default_author_name);
    info.set(patch_info::author_weblink, settings.default_author_weblink);
    return info;
}

std::unique_ptr<dsp::sampler::layer_audio> read_layer_file(sampler_engine& engine, const std::string& bytes,
                                                           quendel::filez::audio_load_context* context,
                                                           bool skip_missing) {
    layer_patch_reader reader(bytes, engine.get_services().host, layer_patch_reader::layer_chunk, skip_missing, context);
    if (reader.failed()) throw err::runtime_error(reader.get_error());
    if (context && context->aborted) return nullptr;
    return reader.release_layer();
}

int32_t load_layer_file(sampler_engine& engine, int32_t replace_id, const std::string& bytes, const std::string& url,
                        const std::string& name, quendel::filez::audio_load_context* context,
                        const std::function<void()>& before_insert) {
    std::unique_ptr<dsp::sampler::layer_audio> layer = read_layer_file(engine, bytes, context);
    // A dialog of the load may have let the layer to replace go.
    if (!layer || (replace_id != 0 && !engine.get_layer(replace_id))) return 0;
    if (!name.empty()) layer->set_name(name);
    if (before_insert) before_insert();
    return dsp::sampler::replace_layer_with_loaded(engine, replace_id, std::move(layer), url);
}

void release_sample_data(sampler_engine& engine, quendel::filez::audio_pools& pools) {
    project& p = engine.get_project();
    for (std::size_t i = 0; i < p.get_multi_count(); ++i) {
        p.get_multi(i).release_sample_data();
        p.get_multi(i).release_effect_data();
    }
    pools.purge_unused();
}

void reload_sample_data(sampler_engine& engine, quendel::filez::audio_load_context& context) {
    project& p = engine.get_project();
    for (std::size_t i = 0; i < p.get_multi_count(); ++i) {
        p.get_multi(i).reload_sample_data(context);
        p.get_multi(i).reload_effect_data(&context);
    }
}

} // namespace patch_files
