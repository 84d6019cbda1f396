#include "vsthost/vst_library_pool.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/config/config_file.h"
#include "base/err/exception.h"
#include "base/files/directory_iterator.h"
#include "base/files/file_access.h"
#include "base/files/file_name.h"
#include "base/files/folder_operations.h"
#include "base/files/hdd_file.h"
#include "base/files/path_checks.h"
#include "base/files/whole_file.h"
#include "base/strings/conversions.h"
#include "vsthost/vst_error.h"
#include "vsthost/vst_probe.h"

namespace vst {

namespace {

// On Linux a plug-in is a shared object.
constexpr const char* plugin_extension = "so";
// The program's own file: hosting itself inside itself is refused.
constexpr const char* own_file_prefix = "Oberlune.";

bool starts_with_no_case(const std::string& text, const std::string& start) {
    return text.size() >= start.size() && strings::compare_no_case_lexical(text.substr(0, start.size()), start) == 0;
}

std::string below(const std::string& relative_path, const std::string& name) {
    return relative_path.empty() ? name : relative_path + "/" + name;
}

bool is_plugin_file_name(const std::string& name) {
    return strings::compare_no_case_lexical(files::file_name(name).get_extension(), plugin_extension) == 0;
}

const files::filepath& refuse_own_file(const files::filepath& file) {
    if (starts_with_no_case(file.get_name(), own_file_prefix))
        throw error::vst_runtime_error("oberlune ist not allowed as vst instrument!");
    return file;
}

} // namespace

vst_library_pool_item::vst_library_pool_item(const files::filepath& file, const std::string& relative_path)
    : file_(refuse_own_file(file)),
      library_(file_),
      name_(files::file_name(file.get_name()).get_base_name()),
      path_(relative_path) {}

vst_library_pool_call_back::~vst_library_pool_call_back() = default;

vst_library_pool::vst_library_pool(vst_library_pool_call_back* owner)
    : owner_(owner), probe_program_(find_probe_program()) {}

void vst_library_pool::load(const files::file_access& access, const std::string& cache_text) {
    read_cache(cache_text);
    files::filepath plugin_folder;
    try {
        plugin_folder = access.get_file_reference_for_url(plugin_folder_url);
    } catch (...) {
        // No plug-in folder: the list is what the cache knew. (Our errors log themselves.)
    }
    load(plugin_folder);
}

void vst_library_pool::refresh(const files::file_access& access, const std::string& cache_text) {
    drop_released();
    load(access, cache_text);
}

void vst_library_pool::load(const files::filepath& plugin_folder) {
    prune_missing();
    try {
        scan(plugin_folder, 2, std::string());
    } catch (...) {
        // The list keeps what could be found.
    }
    ++load_counter_;
}

void vst_library_pool::refresh(const files::filepath& plugin_folder) {
    drop_released();
    load(plugin_folder);
}

vst_library& vst_library_pool::find(int32_t unique_id) {
    for (vst_library_pool_item& item : items_) {
        if (item.unique_id_ != unique_id) continue;
        item.library_.add_reference();
        return item.library_;
    }
    throw err::runtime_error("vst plugin not found/avail!");
}

std::vector<vst_plugin_info> vst_library_pool::get_items() const {
    std::vector<vst_plugin_info> out;
    for (const vst_library_pool_item& item : items_)
        out.push_back({item.file_.get_path(), item.unique_id_, item.name_, item.vendor_, item.path_, item.category_,
                       item.enabled_ != 0});
    return out;
}

void vst_library_pool::scan(const files::filepath& folder, int depth, const std::string& relative_path) {
    if (!folder.is_valid() || !folder.exists()) return;
    // In name order: Linux lists a folder in no particular order.
    for (files::directory_iterator it(folder), end; it != end; ++it) {
        try {
            scan_entry(it.current, depth, relative_path);
        } catch (...) {
            // One entry that cannot be read or added does not stop the scan.
        }
    }
}

void vst_library_pool::scan_entry(const files::filepath& entry, int depth, const std::string& relative_path) {
    const std::string& name = entry.get_name();
    if (name.empty() || name[0] == '.') return;
    const bool alias = entry.is_alias();
    // A link counts as what it points at, under the target's name.
    const files::filepath target = alias ? files::resolve_file_path(entry) : entry;
    const std::string path = below(relative_path, target.get_name());
    if (!target.is_folder()) {
        if (is_plugin_file_name(target.get_name())) add_plugin_file(target, path);
        return;
    }
    if (!alias)
        scan(target, depth, path);
    else if (depth != 0)
        scan(target, depth - 1, path);
}

void vst_library_pool::add_plugin_file(const files::filepath& file, const std::string& relative_path) {
    if (is_listed(file)) return;
    vst_library_pool_item& item = insert_in_order(file, relative_path);
    if (owner_) {
        owner_->item_added(*this, item);
        // Saved before the plug-in is asked, so a list that could not be saved afterwards
        // still knows the file.
        owner_->pool_changed(*this);
    }
    probe(item);
    if (owner_) {
        owner_->item_probed(*this, item);
        owner_->pool_changed(*this);
    }
}

vst_library_pool_item& vst_library_pool::insert_in_order(const files::filepath& file,
                                                         const std::string& relative_path) {
    auto before = items_.begin();
    while (before != items_.end() && strings::compare_no_case_lexical(before->path_, relative_path) <= 0) ++before;
    return *items_.insert(before, file, relative_path);
}

bool vst_library_pool::is_listed(const files::filepath& file) const {
    return std::any_of(items_.begin(), items_.end(),
                       [&](const vst_library_pool_item& item) { return item.file_ == file; });
}

void vst_library_pool::probe(vst_library_pool_item& item) {
    probe_result result;
    if (!probe_in_child(probe_program_, item.file_, probe_timeout_, result)) {
        // Crashed, hung or refused: listed, but not offered until a refresh asks again.
        err::log("vst plugin could not be asked for its identity: " + item.file_.get_path(),
                 err::runtime_error_log_level, err::runtime_error_log_targets);
        return;
    }
    item.unique_id_ = result.unique_id;
    if (!result.vendor.empty()) item.vendor_ = result.vendor;
    item.category_ = result.category;
    item.enabled_ = 1;
}

template <class Predicate>
void vst_library_pool::remove_if(Predicate drop) {
    for (auto it = items_.begin(); it != items_.end();) {
        if (drop(*it))
            it = items_.erase(it);
        else
            ++it;
    }
}

void vst_library_pool::prune_missing() {
    // A plug-in still playing in a slot keeps its item (and its library) although its file has
    // gone; it goes at the first load after the slot let it go.
    remove_if([](vst_library_pool_item& item) {
        return !item.file_.exists() && item.library_.get_reference_count() == 0;
    });
}

void vst_library_pool::drop_released() {
    remove_if([](vst_library_pool_item& item) { return item.library_.get_reference_count() == 0; });
}

// The cache file: one section per plug-in, named after it, with these keys in this order.

namespace {

enum cache_key { key_path, key_filepath, key_unique_id, key_vendor, key_category, key_enabled, key_count };
constexpr const char* cache_keys[key_count] = {"path", "filepath", "unique id", "vendor", "category", "enabled"};
using cache_texts = std::array<std::string, key_count>;

// Problems with the cache are the user's to hear of; a plug-in file that went is not.
constexpr int cache_error_level = err::log_level_error;
constexpr int cache_error_targets = err::log_file_and_console;
// A file name is at most this long on Linux, and so is the name taken from it.
constexpr std::size_t max_name_length = 255;
constexpr std::size_t max_logged_cache_problems = 8;

void log_cache_problem(const std::string& what) {
    err::log(std::string("vst_library_pool: ") + cache_file_name + ": " + what, cache_error_level,
             cache_error_targets);
}

// Decimal, as written; a missing or blank value is 0.
bool read_int32(const std::string& text, int32_t& value) {
    value = 0;
    const std::size_t last = text.find_last_not_of(" \t");
    if (last == std::string::npos) return true;
    const char* end = text.data() + last + 1;
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

bool is_yes(const std::string& text) {
    for (const char* yes : {"true", "yes", "on"})
        if (strings::compare_no_case(text, yes) == 0) return true;
    return false;
}

bool has_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

cache_texts texts_of(const vst_library_pool_item& item) {
    return {item.get_path(),
            item.get_file_path().get_path(),
            std::to_string(item.get_unique_id()),
            item.get_vendor(),
            std::to_string(item.get_category()),
            item.is_enabled() ? "yes" : "no"};
}

void append_section(o_config_file& out, const std::string& name, const cache_texts& texts) {
    out.append_section(name);
    for (int key = 0; key < key_count; ++key) out.append(cache_keys[key], texts[key]);
}

// Whether the section, written, reads back as exactly these texts: the reader has no escapes,
// so a line break, a "]" in the name or blanks that begin a value would change or lose them.
bool reads_back(const std::string& name, const cache_texts& texts) {
    o_config_file written;
    i_config_file read;
    try {
        append_section(written, name, texts);
        CConfigFile::read(read, written.get_text());
    } catch (const err::exception&) {
        return false;
    }
    const auto& entries = read.get_entries();
    if (read.get_sections().size() != 1 || read.get_sections()[0].name != name || entries.size() != key_count)
        return false;
    for (int key = 0; key < key_count; ++key)
        if (entries[key].key != cache_keys[key] || entries[key].value != texts[key] || entries[key].section != 1)
            return false;
    return true;
}

} // namespace

// The texts of one cache section: the first line of each key counts, as in i_config_file.
struct vst_library_pool::cached_values {
    std::string name;
    std::array<const std::string*, key_count> values{};

    const std::string& operator[](cache_key key) const {
        static const std::string none;
        return values[key] ? *values[key] : none;
    }
};

void vst_library_pool::read_cache(const std::string& text) {
    if (text.empty()) return;
    i_config_file config;
    try {
        CConfigFile::read(config, text);
    } catch (const err::exception& e) {
        // The sections before the corrupt line are whole; the scan finds the plug-ins after it.
        log_cache_problem(std::string("read up to a corrupt line only: ") + e.what());
    }
    // One pass over the entries, so that no text, however long, costs more than its length.
    std::vector<cached_values> sections;
    sections.reserve(config.get_sections().size());
    for (const i_config_file::section& section : config.get_sections()) sections.push_back({section.name, {}});
    for (const i_config_file::entry& entry : config.get_entries()) {
        // Lines before the first section belong to no plug-in.
        if (entry.section < 1 || std::size_t(entry.section) > sections.size()) continue;
        cached_values& section = sections[std::size_t(entry.section) - 1];
        for (int key = 0; key < key_count; ++key)
            if (!section.values[key] && strings::compare_no_case(entry.key, cache_keys[key]) == 0)
                section.values[key] = &entry.value;
    }
    std::size_t passed_over = 0;
    for (const cached_values& section : sections) {
        const std::string problem = add_cached_item(section);
        if (problem.empty()) continue;
        // A file of rubbish makes a few lines in the log, not one per section.
        if (++passed_over <= max_logged_cache_problems)
            log_cache_problem(std::string("[").append(section.name, 0, max_name_length) + "] passed over: " + problem);
    }
    if (passed_over > max_logged_cache_problems)
        log_cache_problem(std::to_string(passed_over - max_logged_cache_problems) + " more sections passed over");
}

std::string vst_library_pool::add_cached_item(const cached_values& section) {
    const std::string& name = section.name;
    const std::string& relative_path = section[key_path];
    const std::string& file_text = section[key_filepath];
    const std::string& vendor = section[key_vendor];
    int32_t unique_id = 0;
    int32_t category = 0;
    if (name.size() > max_name_length || has_nul(name)) return "the name is no file name";
    if (file_text.empty() || file_text[0] != '/') return "no full file path";
    if (relative_path.empty() || !files::stays_inside_folder(relative_path))
        return "no path inside the plug-in folder";
    if (!read_int32(section[key_unique_id], unique_id)) return "the unique id is no 32-bit number";
    if (!read_int32(section[key_category], category)) return "the category is no 32-bit number";
    if (vendor.size() > kVstMaxVendorStrLen || has_nul(vendor)) return "the vendor is none a plug-in can give";

    files::filepath file;
    try {
        file = files::filepath(file_text);
    } catch (const err::exception&) {
        // Deleted or moved since the list was saved (the error logged itself): no problem of the file's.
        return std::string();
    }
    if (file.is_folder() || !is_plugin_file_name(file.get_name())) return "not a plug-in file: " + file_text;
    if (is_listed(file)) return std::string();
    try {
        vst_library_pool_item& item = insert_in_order(file, relative_path);
        item.name_ = name;
        item.unique_id_ = unique_id;
        if (!vendor.empty()) item.vendor_ = vendor;
        item.category_ = category;
        const std::string& enabled = section[key_enabled];
        item.enabled_ = enabled.empty() || is_yes(enabled) ? 1 : 0;
    } catch (const err::exception& e) {
        return e.what();
    }
    return std::string();
}

std::string vst_library_pool::write_cache() const {
    o_config_file out;
    for (const vst_library_pool_item& item : items_) {
        if (!item.file_.is_valid()) continue;
        const cache_texts texts = texts_of(item);
        if (!reads_back(item.name_, texts)) {
            // Left out rather than written so that it would read as something else.
            log_cache_problem("left out, its texts cannot be kept in the file: " + item.file_.get_path());
            continue;
        }
        append_section(out, item.name_, texts);
    }
    return out.get_text() + "\r\n";
}

void vst_library_pool::save_cache(const files::filepath& settings_folder) const {
    const std::string text = write_cache();
    const files::filepath file = files::get_or_create_file(settings_folder, cache_file_name);
    const memory::data bytes(text.data(), text.size());
    files::write_data_to_file(file, bytes);
}

std::string vst_library_pool::read_cache_file(const files::filepath& settings_folder) {
    try {
        if (!settings_folder.has_file(cache_file_name)) return std::string();
        files::hdd_file in(files::filepath(settings_folder, cache_file_name), files::File_Read_Access);
        const uint64_t size = in.size();
        if (size > max_cache_file_size) {
            log_cache_problem("not read, " + std::to_string(size) + " bytes is more than a plug-in list takes");
            return std::string();
        }
        const memory::data_ptr bytes = files::read_whole_file(in);
        return std::string(reinterpret_cast<const char*>(bytes->get_data()), std::size_t(bytes->get_size()));
    } catch (const err::exception& e) {
        log_cache_problem(std::string("not read: ") + e.what());
        return std::string();
    }
}

} // namespace vst
