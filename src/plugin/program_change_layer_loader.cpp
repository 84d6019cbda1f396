#include "plugin/program_change_layer_loader.h"

#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "audio/pools/audio_load_context.h"
#include "base/err/exception.h"
#include "base/files/directory_iterator.h"
#include "base/files/file_name.h"
#include "base/files/folder_operations.h"
#include "base/files/library_list.h"
#include "base/strings/conversions.h"
#include "plugin/layer_patch.h"
#include "plugin/patch_files.h"

namespace oberlune {

namespace {

// Padded with "00" below 10 and "0" below 100.
std::string three_digits(int32_t value) {
    std::string text = value < 10 ? "00" : value < 100 ? "0" : "";
    text += std::to_string(value);
    return text;
}

bool is_layer_extension(std::string_view extension) {
    std::string_view names = program_change_layer_loader::layer_extensions;
    while (!names.empty()) {
        const std::size_t colon = names.find(':');
        if (strings::equal_no_case(extension, names.substr(0, colon))) return true;
        if (colon == std::string_view::npos) break;
        names.remove_prefix(colon + 1);
    }
    return false;
}

// Files whose problem was logged; bounded, so a folder of many bad files cannot grow it.
std::mutex g_logged_lock;
std::set<std::string> g_logged;
constexpr std::size_t max_logged = 256;

void log_once(const std::string& path, const std::string& problem) {
    {
        std::lock_guard<std::mutex> hold(g_logged_lock);
        if (g_logged.size() >= max_logged || !g_logged.insert(path).second) return;
    }
    err::log("program change: \"" + path + "\" is not loaded: " + problem, err::log_level_error,
             err::log_file_and_console);
}

} // namespace

program_change_layer_loader::program_change_layer_loader(const files::library_list* libraries,
                                                         files::filepath user_programs,
                                                         const dsp::sampler::multi_host_objects& host,
                                                         quendel::filez::audio_pools* pools,
                                                         quendel::filez::audio_load_host* load_host,
                                                         const std::atomic<bool>* cancel)
    : libraries_(libraries), user_programs_(std::move(user_programs)), host_(host), pools_(pools),
      load_host_(load_host), cancel_(cancel) {}

std::string program_change_layer_loader::bank_folder_name(int32_t bank) { return "Bank " + three_digits(bank); }

std::string program_change_layer_loader::program_prefix(int32_t program) { return three_digits(program); }

bool program_change_layer_loader::matches(const std::string& file_name, const std::string& prefix) {
    if (file_name.empty() || file_name.size() < prefix.size()) return false;
    const files::file_name parts(file_name);
    if (parts.get_extension().empty() || !is_layer_extension(parts.get_extension())) return false;
    return strings::equal_no_case(std::string_view(file_name).substr(0, prefix.size()), prefix);
}

std::unique_ptr<dsp::sampler::layer_audio> program_change_layer_loader::load_program(const std::string& library_filter,
                                                                                     int32_t bank, int32_t program) {
    std::optional<files::library_entry> library;
    if (!library_filter.empty() && libraries_ != nullptr) library = libraries_->find_by_guid(library_filter);
    files::filepath programs = user_programs_;
    std::string url = user_programs_url;
    if (library) {
        programs = files::get_or_create_folder_path(library->location, library_programs_path);
        url = library->url_root + "/" + library_programs_path;
    }
    const std::string bank_name = bank_folder_name(bank);
    // Throws when the bank has no folder.
    const files::filepath bank_folder(programs, bank_name);
    url += "/" + bank_name + "/";

    const std::string prefix = program_prefix(program);
    for (files::directory_iterator entry(bank_folder); entry.current.is_valid(); ++entry) {
        const files::filepath& file = entry.current;
        if (file.is_folder() || !matches(file.get_name(), prefix)) continue;
        std::string bytes;
        try {
            bytes = patch_files::read_patch_file(file);
        } catch (const err::exception& e) {
            // Program changes come again and again: the file's problem is said once.
            log_once(file.get_path(), e.what());
            throw;
        }
        if (bytes.empty()) continue;
        // The first file with bytes decides, whether it reads or not.
        std::optional<quendel::filez::audio_load_context> context;
        if (pools_ != nullptr) {
            context.emplace(*pools_, false, nullptr, load_host_);
            context->cancel = cancel_;
        }
        layer_patch_reader reader(bytes, host_, layer_patch_reader::layer_chunk, false,
                                  context ? &*context : nullptr);
        std::unique_ptr<dsp::sampler::layer_audio> layer = reader.release_layer();
        if (layer) layer->set_file_url(url + file.get_name());
        return layer;
    }
    return nullptr;
}

} // namespace oberlune
