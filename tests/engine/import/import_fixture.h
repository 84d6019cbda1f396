#pragma once
// The import's test rig: audio pools over a temporary content tree (questions go to a
// scripted back-end), a layer without host objects, and small audio files the tests write
// into a drop folder: WAVs of 64 frames (looped when asked), files the readers refuse, and
// the URLs a drop would give them.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "audio/files/wave_writer.h"
#include "audio/pools/pools_test_support.h"
#include "engine/import/import_audio_files.h"
#include "engine/import/import_info.h"
#include "engine/layer/layer_audio.h"

namespace import_test {

using quendel::filez::sample_url;

// A zone as a test reads it.
struct zone_row {
    std::string name;
    int32_t root, low, high, velocity_low, velocity_high, section;
    bool selected;
    int32_t play_mode;
    friend bool operator==(const zone_row&, const zone_row&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const zone_row& r) {
    return out << "{" << r.name << " root " << r.root << " keys " << r.low << ".." << r.high << " velocities "
               << r.velocity_low << ".." << r.velocity_high << " section " << r.section << (r.selected ? " selected" : "")
               << " mode " << r.play_mode << "}";
}

// A mono 16-bit WAV of `frames` frames, looped over its second half when asked.
inline std::string wav_bytes(uint32_t frames = 64, bool looped = false) {
    std::string data;
    for (uint32_t f = 0; f < frames; ++f) data += testing_support::sample_bytes(uint16_t(int16_t((f % 32) * 500)), 2);
    std::string chunks = testing_support::chunk("fmt ", testing_support::fmt_payload(1, 1, 44100, 16));
    if (looped) chunks += testing_support::chunk("smpl", testing_support::smpl_payload({{0, frames / 2, frames - 1}}));
    return testing_support::riff(chunks + testing_support::chunk("data", data));
}

// One Ogg page (beginning of stream) around the packet, with its checksum.
inline std::string ogg_page(const std::string& packet) {
    std::string page = std::string("OggS") + '\0' + '\x02' + std::string(8, '\0') + "\x4D\x00\x00\x00" +
                       std::string(4, '\0') + std::string(4, '\0') + char(1) + char(packet.size()) + packet;
    uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i) page[22 + std::size_t(i)] = char(crc >> (8 * i) & 0xFF);
    return page;
}

class import_rig {
public:
    import_rig() {
        quendel::filez::audio_pools_settings settings;
        settings.top_up_megabytes = 0;
        pools = &tree.make_pools(settings);
        drop_folder = tree.tmp.folder("drop");
        // A new layer shows its unsectioned zones; cleared, so that a test sees who sets it.
        layer.clear_flags(dsp::sampler::layer_audio::flag_show_unsectioned);
    }

    // Writes the file into the drop folder; the URL a drop of it gives.
    sample_url file(const std::string& name, const std::string& bytes) {
        return url_of(tree.file("drop/" + name, bytes));
    }
    sample_url wav(const std::string& name, bool looped = false) { return file(name, wav_bytes(64, looped)); }
    std::vector<sample_url> wavs(std::initializer_list<const char*> names) {
        std::vector<sample_url> urls;
        for (const char* name : names) urls.push_back(wav(name));
        return urls;
    }
    sample_url url_of(const std::string& path) const { return sample_url(files::filepath(path), *tree.access); }

    // The synchronous import into the layer.
    void import(const std::vector<sample_url>& urls, int32_t word, int32_t key = 0, int32_t key_offset = 0,
                dsp::sampler::import_layout_chooser* chooser = nullptr) {
        import_info context(&layer, nullptr, key_offset);
        dsp::sampler::import_audio_files(context, *pools, urls, word, key, nullptr, chooser);
        refusals = context.refusals;
    }

    std::vector<zone_row> zones() const {
        std::vector<zone_row> rows;
        for (const dsp::sampler::zone_ptr& z : layer.get_zones())
            rows.push_back({z->get_name(), z->get_root_key(), z->get_key_low(), z->get_key_high(),
                            z->get_velocity_low(), z->get_velocity_high(), z->get_section_id(), z->is_selected(),
                            z->get_play_mode()});
        return rows;
    }
    // The ordinary sections (the layer's own left out), in list order.
    std::vector<const dsp::sampler::keygroup*> sections() {
        std::vector<const dsp::sampler::keygroup*> found;
        for (const dsp::sampler::keygroup& s : layer.get_sections())
            if (!s.is_layer_section()) found.push_back(&s);
        return found;
    }
    const dsp::sampler::keygroup* section_named(const std::string& name) {
        for (const dsp::sampler::keygroup* s : sections())
            if (s->get_name() == name) return s;
        return nullptr;
    }
    // The refused files' names and reasons, "name: reason".
    std::vector<std::string> refused() const {
        std::vector<std::string> lines;
        for (const import_refusal& r : refusals) lines.push_back(r.file_name + ": " + r.reason);
        return lines;
    }
    std::vector<platform::ui::alert> alerts() { return tree.back_end.alerts_asked(); }

    testing_support::content_tree tree;
    quendel::filez::audio_pools* pools = nullptr;
    std::string drop_folder;
    dsp::sampler::layer_audio layer{"layer", 0};
    std::vector<import_refusal> refusals;
};

} // namespace import_test
