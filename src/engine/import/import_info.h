#pragma once
// The context of one audio-file import into a layer: the loaded files in name order, the X-Y-Z
// groups counted from their names, the layout chosen, and every file that is not imported
// with its reason. The caller makes it for the layer, the loads add the files, and the layout
// step turns them into sections, alternates and zones of the layer (import_layouts.cpp).
//
// GUI thread, like the layer edits it makes. The loading itself may run elsewhere
// (audio_import_load): its files are added here once it is done.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/pools/audio_pool.h"
#include "audio/url/sample_url.h"
#include "engine/import/file_import_info.h"
#include "engine/import/import_mode.h"

class sampler_engine;

namespace quendel::filez {
class audio_pools;
}

namespace dsp::sampler {
class layer_audio;
}

// A file that is not imported and why.
struct import_refusal {
    std::string file_name;
    std::string reason;
    // The file's audio could not be had (else its name or the layout refused it).
    bool while_loading = true;
};

class import_info {
public:
    // At most this many refusals are listed in the alert; the rest are counted.
    static constexpr std::size_t summary_lines = 20;
    // A line of the alert is cut (between characters) past this many bytes.
    static constexpr std::size_t summary_line_bytes = 160;
    static constexpr const char* load_header = "One or more of the selected audio file(s) cannot be imported!";
    static constexpr const char* layout_header = "Not all files have been imported! Please check your imported files.";
    // Velocity layers one key can be split into.
    static constexpr int32_t most_layers = 128;
    // The steps of an alternate's table.
    static constexpr int32_t most_alternates = 16;

    struct file_entry {
        quendel::filez::sample_url url;
        quendel::filez::counted_source audio;
        // The name as the layout reads it.
        file_name_parse name;
    };

    // Throws err::runtime_error "import_info class got NULL as layer pointer!" without a layer.
    // The engine may be null (tests of the layouts alone).
    import_info(dsp::sampler::layer_audio* layer, sampler_engine* engine, int32_t key_offset);
    ~import_info();
    import_info(const import_info&) = delete;
    import_info& operator=(const import_info&) = delete;

    // The name read for the layout of the mode: the multi-key form for multi key, the X-Y-Z
    // form for every other layout.
    file_name_parse parse_file_name(std::string_view name) const;
    // The group of that base name (letter case ignored), inserted in name order when new.
    file_import_info& get_file_import_info(const std::string& base);
    // Reads the name, counts an X-Y-Z name in its group, and lists the file with one more
    // count of its audio at its place in name order (before the first file whose name is not
    // less, so of two equal names the later comes first). A name the layout of the mode cannot
    // place (no key, a key off the keyboard after the offset, a Y below 1 or above 128, a Z
    // below 1 or above 16) is refused instead: false.
    bool add_file(const quendel::filez::sample_url& url, const quendel::filez::counted_source& audio);
    // Notes the file as not imported, with one log line.
    void refuse(const std::string& file_name, const std::string& reason, bool while_loading);

    // The layout step: sections, alternates and zones of the layer in the mode's layout, then
    // the pools topped up. Each file is placed under a guard: an error refuses that file and
    // the next one follows. Throws only what the layer's own edits throw outside a file.
    void build_sections_and_zones(quendel::filez::audio_pools& pools);
    // The same without the top-up, for a caller whose load topped the pools up already.
    void place_files(quendel::filez::audio_pools& pools);

    // The one alert of the import: the headers that apply, a line "name: reason" per refusal up
    // to summary_lines, then "and N more (see the log)". Empty when nothing was refused.
    std::string get_summary() const;
    // Drops every file's audio (the import will place nothing).
    void release_files() noexcept;

    std::vector<std::unique_ptr<file_import_info>> groups;
    dsp::sampler::layer_audio* layer;
    std::vector<file_entry> files;
    sampler_engine* engine;
    import_mode mode;
    int32_t key_offset;
    std::vector<import_refusal> refusals;

private:
    // Why the layout of the mode cannot place a name; empty when it can.
    std::string check_name(const file_name_parse& name) const;
    void build_xyz(quendel::filez::audio_pools& pools);
    void build_multi_key(quendel::filez::audio_pools& pools);
    void build_chromatic(quendel::filez::audio_pools& pools);
    void build_one_key(quendel::filez::audio_pools& pools);
    void build_quick(quendel::filez::audio_pools& pools);
};

// The longest start of text of at most max_bytes bytes that ends between two UTF-8
// characters.
std::string_view cut_between_characters(std::string_view text, std::size_t max_bytes) noexcept;
