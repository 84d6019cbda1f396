#include "editor/menus/preset_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "base/files/file_error.h"
#include "base/files/file_name.h"
#include "base/files/hdd_file.h"
#include "base/platform/console.h"
#include "base/platform/dialogs.h"
#include "engine/sampler_engine.h"
#include "plugin/global_data.h"
#include "plugin/patch_files.h"

namespace VST::quendel {

preset_sources preset_sources_of(sampler_engine& engine) {
    oberlune::global_data* data = engine.get_services().host.global_data;
    if (data == nullptr) return {};
    return {&data->get_file_access(), &data->get_libraries()};
}

std::string preset_display_text(const std::string& url) {
    if (url.empty()) return please_select_text;
    std::string name = url.substr(url.rfind('/') == std::string::npos ? 0 : url.rfind('/') + 1);
    strings::remove_extension(name);
    return name;
}

bool is_regular_file(const files::filepath& path) noexcept {
    if (!path.is_valid()) return false;
    struct stat info;
    return ::stat(path.get_path().c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string read_preset_file(const files::filepath& path) {
    if (!path.is_valid()) throw err::runtime_error("cannot read the preset! it is no file: " + path.get_path());
    // Opened once, regular files only and without waiting on a pipe; the size is that file's.
    std::unique_ptr<files::hdd_file> in;
    try {
        in = std::make_unique<files::hdd_file>(path, files::File_Read_Access);
    } catch (const files::error::cannot_open_file& e) {
        throw err::runtime_error(std::string("cannot read the preset! ") + e.what());
    }
    const uint64_t size = in->size();
    if (size >= preset_read_limit)
        throw err::runtime_error("cannot read the preset! the file is too large: " + path.get_path());
    std::string bytes(std::size_t(size), '\0');
    if (size != 0) bytes.resize(std::size_t(in->read_at(bytes.data(), 0, size)));
    return bytes;
}

std::string read_preset_url(const files::file_access& files, const std::string& url) {
    files::filepath path;
    try {
        path = files.get_file_reference_for_url(url);
    } catch (const err::exception& e) {
        throw err::runtime_error(std::string("file_access::get_file_for_url() failed!\nrequested url: ") + url);
    }
    if (!path.is_valid()) throw err::runtime_error(std::string("file_access::get_file_for_url() failed!\nrequested url: ") + url);
    return read_preset_file(path);
}

std::string read_file_head(const files::filepath& path, std::size_t count) noexcept {
    try {
        if (!path.is_valid() || count == 0) return {};
        const files::hdd_file in(path, files::File_Read_Access);
        std::string bytes(count, '\0');
        bytes.resize(std::size_t(in.read_at(bytes.data(), 0, count)));
        return bytes;
    } catch (...) {
        return {};
    }
}

files::filepath pasteboard_file() noexcept {
    try {
        files::filepath path = platform::paste_file_from_pasteboard();
        return is_regular_file(path) ? path : files::filepath();
    } catch (...) {
        // Gone since it was copied.
        return {};
    }
}

files::filepath pasteboard_folder(const files::file_access& files) { return files.get_folder_for_url("com.files.home/temp"); }

std::optional<chunks::chunk> preset_chunk_of(std::string_view bytes) {
    if (bytes.size() < chunks::raw_chunk_header::header_size) return std::nullopt;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint64_t size = chunks::read_be32(p + 4);
    if (size > bytes.size() - chunks::raw_chunk_header::header_size) return std::nullopt;
    // An empty chunk still gets storage of its own: a store of no bytes is refused.
    memory::data_ptr payload(new memory::heap_data(std::max<std::size_t>(std::size_t(size), 1), p + 8, std::size_t(size)));
    return chunks::chunk(chunks::load_tag(p), payload);
}

uint32_t tag_of(std::string_view bytes) noexcept {
    return bytes.size() < 4 ? 0 : chunks::load_tag(reinterpret_cast<const uint8_t*>(bytes.data()));
}

uint32_t word_at(std::string_view bytes, std::size_t offset) noexcept {
    return bytes.size() < offset + 4 ? 0 : chunks::read_be32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

std::string path_for_url(const files::file_access& files, const std::string& url) {
    const std::size_t slash = url.rfind('/');
    if (slash == std::string::npos || slash + 1 >= url.size())
        throw err::runtime_error("cannot write the preset! no file name in " + url);
    const files::filepath folder = files.get_file_reference_for_url(url.substr(0, slash));
    if (!folder.is_valid() || !folder.is_folder()) throw err::runtime_error("cannot write the preset! no folder for " + url);
    return folder.get_path() + "/" + url.substr(slash + 1);
}

std::string url_for_file_in(const files::file_access& files, const files::filepath& folder, const std::string& name) {
    const std::string root = files.get_url_for_file(folder);
    return root.empty() ? std::string() : root + "/" + name;
}

void write_preset_file(const std::string& path, std::string_view bytes) {
    patch_files::write_patch_file(path, std::string(bytes));
}

void show_load_alert(const std::string& message) { platform::message_box(message, platform::alert_title); }

void report_save_error(const std::string& message) { platform::console_log(message); }

void log_unexpected(const char* where, const char* what) {
    err::log(std::string(where) + ": unexpected failure: " + what, err::log_level_error, err::log_file_and_console);
}

} // namespace VST::quendel
