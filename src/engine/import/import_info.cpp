#include "engine/import/import_info.h"

#include <algorithm>

#include "base/err/exception.h"

namespace {

constexpr int refusal_log_level = err::log_level_warning;

bool is_utf8_continuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string off_keyboard_reason(int64_t key) {
    return "key " + std::to_string(key) + " is not on the keyboard (0 to 127)";
}

} // namespace

std::string_view cut_between_characters(std::string_view text, std::size_t max_bytes) noexcept {
    if (text.size() <= max_bytes) return text;
    std::size_t end = max_bytes;
    while (end > 0 && is_utf8_continuation(text[end])) --end;
    return text.substr(0, end);
}

import_info::import_info(dsp::sampler::layer_audio* target, sampler_engine* owner, int32_t offset)
    : layer(target), engine(owner), key_offset(offset) {
    if (layer == nullptr) throw err::runtime_error("import_info class got NULL as layer pointer!");
}

import_info::~import_info() = default;

file_name_parse import_info::parse_file_name(std::string_view name) const {
    return mode.mode == import_layout::multi_key ? import_names::parse_multi_key(name) : import_names::parse_xyz(name);
}

file_import_info& import_info::get_file_import_info(const std::string& base) {
    for (const std::unique_ptr<file_import_info>& group : groups)
        if (import_names::equal(group->name, base)) return *group;
    const auto place = std::lower_bound(groups.begin(), groups.end(), base,
                                        [](const std::unique_ptr<file_import_info>& group, const std::string& name) {
                                            return import_names::less(group->name, name);
                                        });
    return **groups.insert(place, std::make_unique<file_import_info>(base));
}

std::string import_info::check_name(const file_name_parse& name) const {
    if (mode.mode == import_layout::multi_key) {
        if (!name.ok) return "no key in the file name";
        if (const int64_t key = int64_t(name.key) + key_offset; key < 0 || key > 127) return off_keyboard_reason(key);
        return {};
    }
    if (mode.mode != import_layout::xyz) return {};
    if (!name.ok) return "no X key in the file name";
    if (name.y < 0) return "velocity layer below 1";
    if (name.y >= most_layers) return "velocity layer above 128";
    if (name.has_z && name.z < 0) return "alternate below 1";
    if (name.z >= file_import_info::z_cell_count) return "alternate above 128";
    if (name.z >= most_alternates) return "alternate above 16 (an alternate has 16 steps)";
    if (const int64_t key = int64_t(name.key) + key_offset; key < 0 || key > 127) return off_keyboard_reason(key);
    return {};
}

bool import_info::add_file(const quendel::filez::sample_url& url, const quendel::filez::counted_source& audio) {
    file_entry entry{url, audio, parse_file_name(url.get_file_name())};
    if (const std::string problem = check_name(entry.name); !problem.empty()) {
        refuse(url.get_file_name(), problem, false);
        return false;
    }
    // Only the X-Y-Z layout reads the counts.
    if (mode.mode == import_layout::xyz)
        get_file_import_info(entry.name.base).count_file(entry.name.key, entry.name.y, entry.name.z);
    const auto place = std::lower_bound(files.begin(), files.end(), url.get_file_name(),
                                        [](const file_entry& listed, const std::string& name) {
                                            return import_names::less(listed.url.get_file_name(), name);
                                        });
    files.insert(place, std::move(entry));
    return true;
}

void import_info::refuse(const std::string& file_name, const std::string& reason, bool while_loading) {
    refusals.push_back({file_name, reason, while_loading});
    err::log("audio import: " + file_name + " not imported: " + reason, refusal_log_level, err::log_file_and_console);
}

std::string import_info::get_summary() const {
    if (refusals.empty()) return {};
    const bool loading = std::any_of(refusals.begin(), refusals.end(), [](const import_refusal& r) { return r.while_loading; });
    const bool placing = std::any_of(refusals.begin(), refusals.end(), [](const import_refusal& r) { return !r.while_loading; });
    std::string text;
    if (loading) text += std::string(load_header) + "\n";
    if (placing) text += std::string(layout_header) + "\n";
    text += "\n";
    const std::size_t shown = std::min(refusals.size(), summary_lines);
    for (std::size_t i = 0; i < shown; ++i) {
        const std::string line = refusals[i].file_name + ": " + refusals[i].reason;
        const std::string_view cut = cut_between_characters(line, summary_line_bytes);
        text += std::string(cut) + (cut.size() < line.size() ? "...\n" : "\n");
    }
    if (refusals.size() > shown) text += "and " + std::to_string(refusals.size() - shown) + " more (see the log)\n";
    text.pop_back();
    return text;
}

void import_info::release_files() noexcept {
    for (file_entry& entry : files) entry.audio.reset();
    files.clear();
}
