#include "plugin/global_settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "base/config/config_file.h"
#include "base/err/exception.h"
#include "base/files/file_error.h"
#include "base/files/folder_operations.h"
#include "base/files/hdd_file.h"
#include "base/files/whole_file.h"
#include "base/log/logbook.h"
#include "base/memory/data.h"
#include "base/platform/dialogs.h"
#include "base/platform/folders.h"
#include "base/strings/tokenizer.h"
#include "base/xml/xml_text.h"
#include "fx/core/audio_channel_info.h"
#include "modulation/note_names.h"
#include "sys/scheduling.h"

namespace quendel::settings {
namespace {

// A settings file is a few hundred bytes; anything this large is not one.
constexpr uint64_t max_settings_file_size = 1u << 20;

constexpr const char* key_version = "version";
constexpr const char* key_stereo_outputs = "stereo outputs";
constexpr const char* key_mono_outputs = "mono outputs";
constexpr const char* key_surround_mode = "surround mode";
constexpr const char* key_standard_output = "standard output channel";
constexpr const char* key_preload = "rf-hdd preload";
constexpr const char* key_block_size = "rf-hdd blocksize";
constexpr const char* key_cache_time = "rf-hdd cache time";
constexpr const char* key_minimum_ram = "minimum mb ram to use";
constexpr const char* key_memory_32_bit = "memory 32 bit mode";
constexpr const char* key_cpu_cores = "cpu cores to use";
constexpr const char* key_midi_program_change = "midi program change";
constexpr const char* key_midi_cc_defaults = "use midi cc defaults";
constexpr const char* key_sample_auto_find = "sample auto find";
constexpr const char* key_debug_mode = "debug mode";
constexpr const char* key_author_name = "default author name";
constexpr const char* key_author_weblink = "default author weblink";
constexpr const char* key_root_key = "default root key";
constexpr const char* key_user_folder = "user folder";
constexpr const char* output_channel_names[] = {"stereo", "surround 1", "surround 2", "surround 3"};

// Through the error hook, which the logbook takes, so that tests can read what is said.
void log_problem(const std::string& text) {
    err::log("global_settings: " + text, err::log_level_error, err::log_file_and_console);
}

std::string import_key(int32_t channels) { return "import type for " + std::to_string(channels) + " channels"; }
std::string quick_link_key(int index) { return "quick link " + std::to_string(index + 1); }

// The integer a value starts with; the default for no digits or one out of range.
int32_t read_int(const i_config_file& config, const char* key, int32_t default_value, int32_t section) {
    const std::string text = config.get_string(key, std::string(), section);
    if (text.empty()) return default_value;
    const std::optional<int> value = xml::parse_int(text);
    if (!value) return default_value;
    // parse_int reads "abc" as 0: only take a value that starts like a number.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return default_value;
    const char c = text[first];
    if (!(c == '-' || c == '+' || (c >= '0' && c <= '9'))) return default_value;
    return *value;
}

bool read_switch(const i_config_file& config, const char* key, bool default_value, int32_t section) {
    const auto entry = config.find(key, section);
    if (entry == config.end() || entry->value.empty()) return default_value;
    return xml::text_to_bool(entry->value);
}

const char* switch_text(bool on) { return on ? "yes" : "no"; }

// An absolute path as stored; anything else (a relative path could lead anywhere the host's
// working folder happens to be) is dropped.
std::string read_folder_text(const i_config_file& config, const std::string& key, int32_t section) {
    std::string text = config.get_string(key, std::string(), section);
    if (text.empty()) return text;
    if (text[0] != '/' || text.find('\0') != std::string::npos) {
        log_problem("\"" + key + "\" is not an absolute path and is ignored");
        return std::string();
    }
    return text;
}

files::filepath existing_folder(const std::string& text) noexcept {
    if (text.empty()) return files::filepath();
    try {
        files::filepath path(text);
        if (path.is_valid() && path.is_folder()) return path;
    } catch (const err::exception&) {
    }
    return files::filepath();
}

} // namespace

void recent_file_list::add(const std::string& path) {
    if (path.empty()) return;
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    items_.erase(std::remove(items_.begin(), items_.end(), path), items_.end());
    items_.insert(items_.begin(), path);
    if (items_.size() > maximum_) items_.resize(maximum_);
}

std::vector<std::string> recent_file_list::get() const {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    return items_;
}

void recent_file_list::clear() {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    items_.clear();
}

version_number parse_version(const std::string& text) noexcept {
    version_number version;
    int32_t* fields[] = {&version.major, &version.minor, &version.patch, &version.build};
    std::size_t start = 0;
    for (int32_t* field : fields) {
        if (start > text.size()) break;
        const std::size_t dot = text.find('.', start);
        const std::string piece = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        *field = xml::parse_int(piece).value_or(0);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return version;
}

const char* const global_settings::help_address_keys[help_address_count] = {
    "help page manual",    "help page handbuch", "help page tips and tricks", "help page shortcuts",
    "help link 1",         "help link 2",        "help link 3",               "help link 4",
};

const char* const global_settings::default_help_addresses[help_address_count] = {
    "https://www.holvo.example/oberlune/manual",
    "https://www.holvo.example/oberlune/handbuch",
    "https://www.holvo.example/oberlune/tips-and-tricks",
    "https://www.holvo.example/oberlune/shortcuts",
    "https://www.holvo.example/oberlune",
    "https://www.holvo.example/oberlune/faq",
    "https://www.holvo.example/oberlune/tutorials",
    "https://www.holvo.example/support",
};

global_settings::global_settings(const files::filepath& folder) : folder_(folder) { reset(); }

void global_settings::reset() {
    stereo_outputs = 1;
    mono_outputs = 0;
    surround_mode = false;
    standard_output_channel = 0;
    rf_hdd_preload = 200;
    rf_hdd_blocksize = 24576;
    rf_hdd_cache_time = 0;
    minimum_mb_ram_to_use = 300;
    memory_32_bit_mode = false;
    cpu_cores_to_use = 1;
    midi_program_change = false;
    use_midi_cc_defaults = true;
    sample_auto_find = true;
    debug_mode = false;
    default_author_name.clear();
    default_author_weblink.clear();
    default_root_key = initial_root_key;
    std::fill(std::begin(import_layouts), std::end(import_layouts), -1);
    user_folder.clear();
    for (std::string& link : quick_links) link.clear();
    for (std::size_t i = 0; i < help_address_count; ++i) help_addresses[i] = default_help_addresses[i];
}

void global_settings::read() {
    if (!folder_.is_valid()) return;
    try {
        if (!folder_.has_file(settings_file_name)) {
            // A folder (or anything else but a file) by that name is passed over, and said so.
            const std::string path = folder_.get_path() + "/" + settings_file_name;
            struct stat info {};
            if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
                log_problem("\"settings.cfg\" is not a regular file, the defaults are used\n" + path);
            return;
        }
        files::hdd_file in(files::filepath(folder_, settings_file_name), files::File_Read_Access);
        if (in.size() > max_settings_file_size) {
            log_problem("\"settings.cfg\" is too large to be a settings file; the defaults are used");
            keep_file();
            return;
        }
        const memory::data_ptr bytes = files::read_whole_file(in);
        read_text(std::string(reinterpret_cast<const char*>(bytes->get_data()), std::size_t(bytes->get_size())));
        if (foreign_text_) keep_file();
    } catch (const err::exception& e) {
        log_problem(std::string("\"settings.cfg\" not read, the defaults are used: ") + e.what());
        reset();
        keep_file();
    }
}

void global_settings::keep_file() {
    kept_ = true;
    // Said once, when it is found: what the user changes holds for this session only.
    log_problem("\"settings.cfg\" did not read and is kept as it is: changed settings are not saved");
}

void global_settings::read_text(const std::string& text) {
    reset();
    foreign_text_ = false;
    i_config_file config;
    try {
        CConfigFile::read(config, text);
    } catch (const err::exception& e) {
        log_problem(std::string("\"settings.cfg\" is corrupt, the defaults are used: ") + e.what());
        // An empty file holds nothing to lose.
        foreign_text_ = !text.empty();
        return;
    }
    const int32_t section = config.find_section(settings_section);
    // What has no settings section is no settings file at all: its version means nothing.
    if (section == 0) {
        log_problem("\"settings.cfg\" is not a settings file, the defaults are used");
        foreign_text_ = !text.empty();
        return;
    }
    if (parse_version(config.get_string(key_version, std::string(), section)) < parse_version(settings_version)) {
        log_problem("\"settings.cfg\" is older than version " + std::string(settings_version) +
                    "; the defaults are used");
        return;
    }

    stereo_outputs = read_int(config, key_stereo_outputs, stereo_outputs, section);
    mono_outputs = read_int(config, key_mono_outputs, mono_outputs, section);
    surround_mode = read_switch(config, key_surround_mode, surround_mode, section);
    const std::string output = config.get_string(key_standard_output, std::string(), section);
    for (int32_t i = 0; i < 4; ++i)
        if (output == output_channel_names[i]) standard_output_channel = i;
    rf_hdd_preload = read_int(config, key_preload, rf_hdd_preload, section);
    rf_hdd_blocksize = read_int(config, key_block_size, rf_hdd_blocksize, section);
    rf_hdd_cache_time = read_int(config, key_cache_time, rf_hdd_cache_time, section);
    minimum_mb_ram_to_use = read_int(config, key_minimum_ram, minimum_mb_ram_to_use, section);
    const auto memory_mode = config.find(key_memory_32_bit, section);
    if (memory_mode != config.end() && !memory_mode->value.empty()) memory_32_bit_mode = memory_mode->value != "no";
    cpu_cores_to_use = read_int(config, key_cpu_cores, cpu_cores_to_use, section);
    midi_program_change = read_switch(config, key_midi_program_change, midi_program_change, section);
    use_midi_cc_defaults = read_switch(config, key_midi_cc_defaults, use_midi_cc_defaults, section);
    sample_auto_find = read_switch(config, key_sample_auto_find, sample_auto_find, section);
    debug_mode = read_switch(config, key_debug_mode, debug_mode, section);
    default_author_name = config.get_string(key_author_name, std::string(), section);
    default_author_weblink = config.get_string(key_author_weblink, std::string(), section);
    const std::string root = config.get_string(key_root_key, std::string(), section);
    if (!root.empty()) {
        const int32_t key = midi::note_from_name(root);
        if (key >= 0) default_root_key = key;
    }
    for (int32_t n = first_import_channels; n <= last_import_channels; ++n)
        import_layouts[n - first_import_channels] = read_int(config, import_key(n).c_str(), -1, section);
    user_folder = read_folder_text(config, key_user_folder, section);
    for (int i = 0; i < 3; ++i) quick_links[i] = read_folder_text(config, quick_link_key(i), section);
    // A missing or empty address keeps our own.
    for (std::size_t i = 0; i < help_address_count; ++i) {
        const std::string address = config.get_string(help_address_keys[i], std::string(), section);
        if (!address.empty()) help_addresses[i] = address;
    }
    normalize();
}

void global_settings::normalize() {
    stereo_outputs = std::clamp(stereo_outputs, 0, max_outputs);
    mono_outputs = std::clamp(mono_outputs, 0, max_outputs);
    if (stereo_outputs == 0 && mono_outputs == 0) stereo_outputs = 1;
    standard_output_channel = std::clamp(standard_output_channel, 0, 3);
    if (!surround_mode) standard_output_channel = 0;
    rf_hdd_preload = std::clamp(rf_hdd_preload, min_preload, max_preload);
    rf_hdd_blocksize = std::clamp(rf_hdd_blocksize / page_granule * page_granule, min_block_size, max_block_size);
    rf_hdd_cache_time = std::clamp(rf_hdd_cache_time, 0, max_cache_time_ms);
    minimum_mb_ram_to_use = std::clamp(minimum_mb_ram_to_use, 0, max_minimum_mb_ram);
    set_cpu_cores_to_use(cpu_cores_to_use);
    if (default_root_key < 0 || default_root_key > 127) default_root_key = initial_root_key;
    for (int32_t n = first_import_channels; n <= last_import_channels; ++n) {
        int32_t& layout = import_layouts[n - first_import_channels];
        if (layout != -1 && dsp::sampler::audio_channel_info::channels_of_layout(layout) != n) layout = -1;
    }
}

void global_settings::set_cpu_cores_to_use(int32_t cores) noexcept {
    const int32_t online = int32_t(platform::get_processor_count());
    // Every instance and its workers read the record: one whole store.
    std::atomic_ref<int32_t>(cpu_cores_to_use).store(cores < 1 ? -1 : std::min(cores, online), std::memory_order_relaxed);
}

bool global_settings::set_import_layout(int32_t channels, int32_t layout_id) noexcept {
    if (channels < first_import_channels || channels > last_import_channels) return false;
    if (dsp::sampler::audio_channel_info::channels_of_layout(layout_id) != channels) return false;
    import_layouts[channels - first_import_channels] = layout_id;
    return true;
}

int32_t global_settings::get_import_layout(int32_t channels) const noexcept {
    if (channels < first_import_channels || channels > last_import_channels) return -1;
    const int32_t stored = import_layouts[channels - first_import_channels];
    return stored != -1 ? stored : dsp::sampler::audio_channel_info::from_channel_count(channels).get_layout_id();
}

sampler_engine_settings global_settings::get_engine_settings() const noexcept {
    sampler_engine_settings engine;
    engine.stereo_outputs = stereo_outputs;
    engine.mono_outputs = mono_outputs;
    if (engine.stereo_outputs == 0 && engine.mono_outputs == 0) engine.stereo_outputs = 1;
    engine.surround_mode = surround_mode;
    engine.cache_time_ms = uint64_t(std::max(rf_hdd_cache_time, 0));
    engine.cpu_cores_to_use = cpu_cores_to_use;
    engine.standard_output_channel = surround_mode ? standard_output_channel : 0;
    return engine;
}

std::string global_settings::write_text() const {
    o_config_file out;
    out.append_section(settings_section);
    out.append(key_version, settings_version);
    out.append(key_stereo_outputs, std::to_string(stereo_outputs));
    out.append(key_mono_outputs, std::to_string(mono_outputs));
    out.append(key_surround_mode, switch_text(surround_mode));
    out.append(key_standard_output, output_channel_names[std::clamp(standard_output_channel, 0, 3)]);
    out.append(key_preload, std::to_string(rf_hdd_preload));
    out.append(key_block_size, std::to_string(rf_hdd_blocksize));
    out.append(key_cache_time, std::to_string(rf_hdd_cache_time));
    out.append(key_minimum_ram, std::to_string(minimum_mb_ram_to_use));
    out.append(key_memory_32_bit, switch_text(memory_32_bit_mode));
    out.append(key_cpu_cores, std::to_string(cpu_cores_to_use));
    out.append(key_midi_program_change, switch_text(midi_program_change));
    out.append(key_midi_cc_defaults, switch_text(use_midi_cc_defaults));
    out.append(key_sample_auto_find, switch_text(sample_auto_find));
    out.append(key_debug_mode, switch_text(debug_mode));
    out.append(key_author_name, default_author_name);
    out.append(key_author_weblink, default_author_weblink);
    out.append(key_root_key, midi::note_to_name(default_root_key));
    for (int32_t n = first_import_channels; n <= last_import_channels; ++n)
        out.append(import_key(n), std::to_string(import_layouts[n - first_import_channels]));
    out.append(key_user_folder, user_folder);
    for (int i = 0; i < 3; ++i) out.append(quick_link_key(i), quick_links[i]);
    for (std::size_t i = 0; i < help_address_count; ++i) out.append(help_address_keys[i], help_addresses[i]);
    return out.get_text();
}

void global_settings::write() const {
    // A file that did not read is the user's to mend, never ours to replace by defaults.
    if (kept_) return;
    try {
        if (!folder_.is_valid())
            throw files::error::folder_not_found("global_settings::write() there is no preferences folder!",
                                                 std::string(), settings_file_name);
        const std::string text = write_text();
        files::write_data_to_file(folder_.get_path() + "/" + settings_file_name, text.data(), text.size());
    } catch (const err::exception& e) {
        throw err::runtime_error(std::string(settings_not_saved) + e.what());
    }
}

files::filepath global_settings::default_user_folder() {
    try {
        return files::get_or_create_folder_path(platform::get_user_documents_path(), user_folder_in_documents);
    } catch (const platform::home_folder_error& e) {
        if (e.is_first()) log_problem(e.what());
        return files::filepath();
    } catch (const err::exception& e) {
        log_problem(std::string("no default user folder: ") + e.what());
        return files::filepath();
    }
}

files::filepath global_settings::get_user_folder() const {
    files::filepath folder = existing_folder(user_folder);
    return folder.is_valid() ? folder : default_user_folder();
}

files::filepath global_settings::get_quick_link(int index) const {
    if (index < 0 || index > 2) return files::filepath();
    return existing_folder(quick_links[index]);
}

files::filepath global_settings::get_remembered_folder(const std::string& dialog) const {
    std::string remembered;
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(folders_lock_);
        const auto found = remembered_folders_.find(dialog);
        if (found != remembered_folders_.end()) remembered = found->second;
    }
    files::filepath folder = existing_folder(remembered);
    return folder.is_valid() ? folder : get_user_folder();
}

void global_settings::remember_folder(const std::string& dialog, const files::filepath& folder) {
    if (!folder.is_valid()) return;
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(folders_lock_);
    remembered_folders_[dialog] = folder.get_path();
}

files::filepath global_settings::choose_open_file(const std::string& name, const void* parent_window) {
    const std::string dialog = "open " + name;
    files::filepath chosen_folder;
    files::filepath chosen = platform::open_file_dialog(name.empty() ? std::string() : "Open " + name,
                                                        get_remembered_folder(dialog), {}, &chosen_folder,
                                                        parent_window);
    if (chosen.is_valid()) remember_folder(dialog, chosen_folder);
    return chosen;
}

files::filepath global_settings::choose_import_file(const std::string& name, const void* parent_window) {
    const std::string dialog = "import " + name;
    files::filepath chosen_folder;
    files::filepath chosen =
        platform::open_file_dialog(name, get_remembered_folder(dialog), {}, &chosen_folder, parent_window);
    if (chosen.is_valid()) remember_folder(dialog, chosen_folder);
    return chosen;
}

std::vector<files::filepath> global_settings::choose_import_files(const std::string& name,
                                                                  const void* parent_window) {
    const std::string dialog = "import " + name;
    std::vector<files::filepath> chosen;
    files::filepath chosen_folder;
    platform::open_files_dialog(chosen, name, get_remembered_folder(dialog), {}, &chosen_folder, parent_window);
    if (!chosen.empty()) remember_folder(dialog, chosen_folder);
    return chosen;
}

void global_settings::add_recent_audio_file(const files::filepath& file) {
    if (files::is_regular_file(file.get_path())) recent_audio_files.add(file.get_path());
}

files::filepath global_settings::choose_audio_file(const void* parent_window) {
    const std::string dialog = "audio file";
    files::filepath chosen_folder;
    files::filepath chosen =
        platform::open_file_dialog(std::string(), get_remembered_folder(dialog), {}, &chosen_folder, parent_window);
    if (chosen.is_valid()) {
        remember_folder(dialog, chosen_folder);
        add_recent_audio_file(chosen);
    }
    return chosen;
}

bool global_settings::choose_midi_export_file(files::filepath& folder, std::string& file_name,
                                              const void* parent_window) {
    const std::string dialog = "midi export";
    files::filepath start = get_remembered_folder(dialog);
    if (!platform::save_file_dialog(std::string(), start, file_name, "mid", parent_window)) return false;
    remember_folder(dialog, start);
    folder = start;
    return true;
}

} // namespace quendel::settings
