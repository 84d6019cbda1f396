#include "editor/browser/audio_browser_info.h"

#include <array>
#include <memory>

#include "audio/files/open_audio_file.h"
#include "audio/url/sample_url.h"
#include "base/files/directory_iterator.h"
#include "base/files/file_access.h"
#include "base/files/hdd_file.h"
#include "base/strings/conversions.h"
#include "editor/browser/browser_kind_support.h"
#include "engine/sampler_engine.h"

namespace quendel {

namespace {

int compare_audio_names(const browser_audio_item& a, const browser_audio_item& b) {
    return strings::compare_no_case_lexical(a.name, b.name);
}

template <class Key>
bool audio_by_key(const browser_audio_item& a, const browser_audio_item& b, Key key) {
    const auto ka = key(a);
    const auto kb = key(b);
    if (ka != kb) return ka < kb;
    return compare_audio_names(a, b) < 0;
}

bool audio_by_name(const browser_audio_item& a, const browser_audio_item& b) { return compare_audio_names(a, b) < 0; }

bool audio_by_date(const browser_audio_item& a, const browser_audio_item& b) {
    const int order = a.modified.compare(b.modified, tools::precision_millisecond);
    return order != 0 ? order < 0 : compare_audio_names(a, b) < 0;
}

bool audio_by_length(const browser_audio_item& a, const browser_audio_item& b) {
    return audio_by_key(a, b, [](const browser_audio_item& i) { return i.length; });
}
bool audio_by_channels(const browser_audio_item& a, const browser_audio_item& b) {
    return audio_by_key(a, b, [](const browser_audio_item& i) { return i.channels; });
}
bool audio_by_bits(const browser_audio_item& a, const browser_audio_item& b) {
    return audio_by_key(a, b, [](const browser_audio_item& i) { return i.bits; });
}
bool audio_by_rate(const browser_audio_item& a, const browser_audio_item& b) {
    return audio_by_key(a, b, [](const browser_audio_item& i) { return i.sample_rate; });
}
bool audio_by_type(const browser_audio_item& a, const browser_audio_item& b) {
    // Ogg Vorbis and unread first, then AIFF, then WAV.
    return audio_by_key(a, b, [](const browser_audio_item& i) {
        return i.format_kind == browser_audio_item::aiff ? 1 : i.format_kind == browser_audio_item::wav ? 2 : 0;
    });
}
bool audio_by_folder(const browser_audio_item& a, const browser_audio_item& b) {
    const int folders = strings::compare_no_case_lexical(browser_sort_folder(a.path), browser_sort_folder(b.path));
    return folders != 0 ? folders < 0 : compare_audio_names(a, b) < 0;
}

// Sort column + 1: -1, 0 "Name", 1 "Last Modified", 2, 3 "Size", 4 "Channels", 5 "Bits",
// 6 "Samplerate", 7 "Type", 8, 9, 10 "Path".
constexpr std::array<audio_browser_info::compare_function, 12> audio_comparators{
    audio_by_name,  audio_by_name, audio_by_date, audio_by_name, audio_by_length, audio_by_channels,
    audio_by_bits, audio_by_rate,  audio_by_type, audio_by_name, audio_by_name,   audio_by_folder,
};

using audio_region_hold = platform::sys::scoped_lock<platform::sys::critical_region>;

bool contains_exactly(const std::string& text, const std::string& word) { return text.find(word) != std::string::npos; }

} // namespace

// ---- the texts ------------------------------------------------------------------------------------

std::string length_text(int64_t length, int32_t sample_rate) {
    if (sample_rate <= 0 || length < 0) return std::string();
    const int64_t s = length / sample_rate;
    std::string text;
    if (s >= 3600) text += std::to_string(s / 3600) + "h";
    const int64_t m = s / 60 - 60 * (s / 3600);
    if (s >= 3600 || m != 0) {
        text += std::to_string(m) + "m" + std::to_string(s - 60 * (s / 60));
    } else {
        strings::append_fixed(text, 1, double(s) + double(length - s * sample_rate) / double(sample_rate));
    }
    return text + "s";
}

std::string channels_text(int32_t channels) { return std::to_string(channels) + " ch."; }

std::string bits_text(int32_t bits) { return std::to_string(bits) + " bit"; }

std::string rate_text(int32_t rate) {
    if (rate < 1000) return std::to_string(rate) + " Hz";
    std::string text = std::to_string(rate / 1000);
    int32_t r = rate % 1000;
    if (r != 0) {
        text += '.';
        for (int32_t unit = 100; r != 0 && unit > 0; unit /= 10) {
            text += char('0' + r / unit);
            r %= unit;
        }
    }
    return text + " kHz";
}

std::string type_text(int32_t format_kind) {
    switch (format_kind) {
    case browser_audio_item::wav: return "wav";
    case browser_audio_item::aiff: return "aiff";
    case browser_audio_item::ogg: return "ogg";
    default: return std::string();
    }
}

std::string audio_info_text(const browser_audio_item& item) {
    std::string length = length_text(item.length, item.sample_rate);
    if (!length.empty()) length.back() = 's';
    return (length.empty() ? length : length + ", ") + std::to_string(item.channels) + " ch. " +
           std::to_string(item.bits) + " bit, " + rate_text(item.sample_rate) + type_text(item.format_kind);
}

std::string audio_root_name(const std::string& name) {
    std::string shown;
    for (char c : name) shown += c == '/' ? std::string("\xE2\x88\x95") : std::string(1, c);
    return shown;
}

// ---- the item -------------------------------------------------------------------------------------

browser_audio_item::browser_audio_item(std::string item_path, std::string item_name, files::filepath item_file,
                                       uint32_t item_flags)
    : basic_browser_item(std::move(item_path), std::move(item_name), std::move(item_file), item_flags) {
    read_info();
}

browser_audio_item::browser_audio_item(std::string item_path, std::string item_name, const files::browser_entry& entry,
                                       uint32_t item_flags)
    : basic_browser_item(std::move(item_path), std::move(item_name), entry, item_flags) {
    read_info();
}

browser_audio_item::~browser_audio_item() = default;

void browser_audio_item::read_info() {
    if (channels != 0 || !file.is_valid() || file.is_folder()) return;
    try {
        // The header only: the reader is made and dropped, no sample data is read.
        const files::file_ptr in(new files::hdd_file(file, files::File_Read_Access));
        const std::unique_ptr<audiofiles::audiofile> reader(audiofiles::open_audio_file(in));
        const audiofiles::audiofile_format& format = reader->get_format();
        // A rate of 0 counts as unread: nothing could divide by it.
        if (format.sample_rate == 0 || format.channels == 0) return;
        channels = int32_t(format.channels);
        sample_rate = int32_t(format.sample_rate);
        bits = int32_t(format.bits_per_sample);
        bytes_per_frame = int32_t(format.bytes_per_frame);
        bytes_per_second = int32_t(format.bytes_per_second);
        length = int64_t(reader->get_length());
        format_kind = reader->get_format_type();
    } catch (...) {
        // No audio file the browser can show.
    }
}

std::shared_ptr<files::basic_browser_item> browser_audio_item::refresh(const files::browser_entry& now) const {
    if (now.modified.compare(modified, tools::precision_millisecond) == 0) return nullptr;
    return std::make_shared<browser_audio_item>(path, disk_name(), now, flags & files::browser_flag_alias);
}

// ---- the information ------------------------------------------------------------------------------

audio_browser_info::audio_browser_info(const files::filepath& root_folder, files::file_access& access,
                                       settings::oberlune_libraries& library_list, sampler_engine& sampler)
    : obl_browser_info(root_folder), file_access(access), libraries(library_list), engine(sampler) {
    update_sort_function();
    reset_home_tree();
}

audio_browser_info::~audio_browser_info() { stop_worker(); }

void audio_browser_info::fill_scan_context(files::browser_scan_context& context) {
    obl_browser_info::fill_scan_context(context);
    fill_library_context(context, engine, libraries);
    context.mount_table = mount_table;
    context.shown_folder = shown_folder_;
    context.walk_clock = walk_clock;
}

bool audio_browser_info::has_no_filter() const {
    return obl_browser_info::has_no_filter() && sample_rate_filter == 0 && bit_depth_filter == 0 &&
           channel_filter == 0 && file_type_filter == 0;
}

void audio_browser_info::set_filters(int32_t rate, int32_t depth, int32_t channel_count, int32_t type) {
    sample_rate_filter = rate;
    bit_depth_filter = depth;
    channel_filter = channel_count;
    file_type_filter = type;
    rebuild_visible_list();
}

bool audio_browser_info::is_within_filters(const browser_audio_item& item) const {
    if (!obl_browser_info::is_within_filters(item)) return false;
    if (sample_rate_filter == 0 && bit_depth_filter == 0 && channel_filter == 0 && file_type_filter == 0) return true;
    // An unread header matches no filter.
    if (item.format_kind == browser_audio_item::not_read) return false;
    return (sample_rate_filter == 0 || item.sample_rate == sample_rate_filter) &&
           (bit_depth_filter == 0 || item.bits == bit_depth_filter) &&
           (channel_filter == 0 || item.channels == channel_filter) &&
           (file_type_filter == 0 || item.format_kind == file_type_filter);
}

std::vector<audio_browser_info::root> audio_browser_info::get_roots(const files::browser_scan_context& context) const {
    std::vector<root> roots = fixed_roots(context);
    for (volume& v : list_volumes(context))
        if (v.local) roots.push_back(std::move(v.where));
    return roots;
}

std::vector<audio_browser_info::root> audio_browser_info::get_search_roots(
    const files::browser_scan_context& context) const {
    std::vector<root> roots = fixed_roots(context);
    const std::vector<volume> volumes = list_volumes(context);
    for (const volume& v : volumes) {
        if (!v.local || v.system) continue;
        roots.push_back(v.where);
        roots.back().bounded = true;
    }
    const files::filepath& shown = context.shown_folder;
    if (!shown.is_valid() || !shown.is_folder()) return roots;
    const std::string path = shown.get_path();
    // The whole of the system's root: one word would read every file of the computer.
    if (path == "/") return roots;
    const auto within = [&](const std::string& folder) {
        return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                                  (folder.back() == '/' || path[folder.size()] == '/'));
    };
    for (const root& r : roots)
        if (within(r.folder.get_path())) return roots;
    // Named after the volume it lies on (the mount point nearest to it), with its path there.
    const volume* on = nullptr;
    for (const volume& v : volumes)
        if (within(v.where.folder.get_path()) &&
            (on == nullptr || v.where.folder.get_path().size() > on->where.folder.get_path().size()))
            on = &v;
    std::string name = audio_root_name(shown.get_name());
    if (on != nullptr) {
        const std::string mount = on->where.folder.get_path();
        std::string inside = path.substr(mount.size());
        if (!inside.empty() && inside.front() != '/') inside.insert(inside.begin(), '/');
        name = on->where.name + inside;
    }
    roots.push_back({shown, name, true});
    return roots;
}

void audio_browser_info::on_navigate() {
    obl_browser_info::on_navigate();
    // A search begins from the root, which keeps the folder shown before it; going to the root
    // otherwise shows no folder.
    if (current_path == "/") {
        if (!has_search_words()) shown_folder_ = files::filepath();
        return;
    }
    audio_region_hold hold(region_);
    const node_type* node = find_node(current_path);
    shown_folder_ = node != nullptr && node != &get_root() && node->is_folder() ? node->item->file : files::filepath();
}

std::vector<audio_browser_info::root> audio_browser_info::fixed_roots(
    const files::browser_scan_context& context) const {
    std::vector<root> roots;
    const auto add_url = [&](const std::string& url, const std::string& name) {
        try {
            const files::filepath found = file_access.get_file_reference_for_url(url);
            if (found.is_valid() && found.is_folder()) roots.push_back({found, audio_root_name(name)});
        } catch (...) {
            // Not set or not there: no root.
        }
    };
    add_url("com.files.home/audio files", "AUDIO FILES");
    add_url("com.files.qlink1", "QUICK LINK 1");
    for (const files::browser_library_folders& library : context.libraries) {
        try {
            if (!library.url.empty() && library.content.has_sub_folder("audio"))
                roots.push_back({files::filepath(library.content, "audio"), audio_root_name(library.name + " (Library)")});
        } catch (...) {
        }
    }
    return roots;
}

std::vector<audio_browser_info::volume> audio_browser_info::list_volumes(
    const files::browser_scan_context& context) const {
    std::vector<volume> listed;
    try {
        files::volume_iterator volumes = context.mount_table.empty() ? files::volume_iterator()
                                                                     : files::volume_iterator(context.mount_table);
        for (; !volumes.at_end(); volumes.next()) {
            try {
                if (!volumes.has_path()) continue;
                const files::filepath folder = volumes.get_path();
                // A volume whose folder is not there (unmounted since) is listed for naming only.
                const bool there = folder.is_valid() && folder.is_folder();
                listed.push_back({{folder, audio_root_name(volumes.get_name() + " (Volume)")},
                                  there && volumes.is_local(),
                                  volumes.holds_the_system()});
            } catch (...) {
            }
        }
    } catch (...) {
        // No mount table to read: no volumes.
    }
    return listed;
}

void audio_browser_info::add_root(const std::string& url, const std::string& display_name,
                                  const files::browser_scan_context& context) {
    try {
        const files::filepath folder = file_access.get_file_reference_for_url(url);
        if (!folder.is_valid() || !folder.is_folder()) return;
        const std::string path = "/" + audio_root_name(display_name);
        node_type* existing = nullptr;
        {
            audio_region_hold hold(region_);
            existing = find_node(path);
        }
        if (existing) {
            scan_folder_tree(*existing, folder, alias_budget, context);
            return;
        }
        auto item = std::make_shared<browser_audio_item>(path, audio_root_name(display_name), folder, 0u);
        if (is_superseded(context)) return;
        insert_item(root_, std::move(item));
    } catch (...) {
        // A root that cannot be made is left out.
    }
}

void audio_browser_info::build_home_tree(const files::browser_scan_context& context) {
    // The roots only: their contents are scanned when a musician opens them.
    for (const root& r : get_roots(context)) {
        if (is_superseded(context)) return;
        add_root(file_access.get_url_for_file(r.folder), r.name, context);
    }
}

void audio_browser_info::search(int32_t budget, const files::browser_scan_context& context) {
    {
        audio_region_hold hold(region_);
        stopped_short_at_.clear();
    }
    for (const root& r : get_search_roots(context)) {
        if (is_superseded(context)) return;
        files::browser_walk_bound bound(context.walk_clock);
        try {
            search_folder(r.folder, "//" + r.name, budget, context, r.bounded ? &bound : nullptr);
        } catch (...) {
        }
        if (!bound.stopped_short()) continue;
        // The list says so: it changes for the display to draw it again.
        audio_region_hold hold(region_);
        if (is_superseded(context)) return;
        stopped_short_at_.push_back(r.name);
        raise_change_count();
    }
    mark_missing_items(get_root(), context);
}

std::vector<std::string> audio_browser_info::search_stopped_short_at() const {
    if (!has_search_words()) return {};
    audio_region_hold hold(region_);
    return stopped_short_at_;
}

void audio_browser_info::update_sort_function() { set_compare_function(audio_comparator(sort_column)); }

bool audio_browser_info::match_search_word(const browser_audio_item& item, const std::string& word,
                                           int32_t search_type) const {
    const bool all = search_type == -1;
    const bool read = item.format_kind != browser_audio_item::not_read;
    if ((all || search_type == 0) && contains_no_case(item.name, word)) return true;
    if ((all || search_type == 1) && contains_no_case(format_date(item.modified, reference_date), word)) return true;
    if (!read) return false;
    if ((all || search_type == 3) && contains_exactly(length_text(item.length, item.sample_rate), word)) return true;
    if ((all || search_type == 4) && contains_exactly(channels_text(item.channels), word)) return true;
    if ((all || search_type == 5) && contains_exactly(bits_text(item.bits), word)) return true;
    if ((all || search_type == 6) && contains_exactly(rate_text(item.sample_rate), word)) return true;
    if ((all || search_type == 7) && contains_exactly(type_text(item.format_kind), word)) return true;
    return search_type == 10 && contains_no_case(browser_item_folder(item.path), word);
}

bool audio_browser_info::accept_item(browser_audio_item& item, const files::browser_scan_context& context) {
    if (context.words.empty()) return item.format_kind != browser_audio_item::not_read;
    for (const std::string& word : context.words)
        if (!match_search_word(item, word, context.search_type)) return false;
    return true;
}

filez::sample_url audio_browser_info::row_sample_url(int32_t row) {
    std::vector<browser_audio_item_info> rows;
    get_visible_list(rows);
    if (row < 0 || std::size_t(row) >= rows.size()) return filez::sample_url();
    const browser_audio_item& item = *rows[std::size_t(row)].item;
    if (item.is_folder() || !item.file.is_valid()) return filez::sample_url();
    return filez::sample_url(file_access.get_url_for_file(item.file));
}

bool audio_browser_info::collect_selected_urls(std::vector<filez::sample_url>& urls) {
    std::vector<files::filepath> chosen;
    const bool complete = get_selected_files(chosen);
    for (const files::filepath& file : chosen) urls.emplace_back(file_access.get_url_for_file(file));
    return complete;
}

void audio_browser_info::go_to_root() {
    if (current_path == "/") {
        refresh();
        return;
    }
    open_path("/");
}

audio_browser_info::compare_function audio_comparator(int32_t sort_column) {
    const int32_t index = sort_column + 1;
    return index >= 0 && index < int32_t(audio_comparators.size()) ? audio_comparators[std::size_t(index)]
                                                                     : &audio_by_name;
}

} // namespace quendel
