#include "plugin/project_save_question.h"

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/files/file_name.h"
#include "base/files/hdd_file.h"
#include "base/platform/dialogs.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "plugin/hd_access.h"
#include "plugin/patch_files.h"
#include "plugin/project_patch.h"

namespace oberlune {

namespace {

using section_hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_section>;

// Under the engine's section: the project cannot be replaced between the bytes and the mark.
template <class Act>
void with_project(sampler_engine& engine, Act&& act) {
    section_hold hold(engine.get_critical_section());
    act(engine.get_project());
}

std::string chunk_of(project& source) {
    std::string bytes;
    bytes.reserve(sampler_engine::project_chunk_reserve);
    patch_files::create_project_chunk(bytes, source);
    return bytes;
}

// The path of the project's own file, its URL's file while that is a plain file, with the URL;
// empty without one (a new project, a file gone or replaced by a folder).
std::string own_project_file(sampler_engine& engine, const files::file_access* files, std::string& url) {
    with_project(engine, [&](project& current) { url = current.get_file_url(); });
    if (url.empty() || files == nullptr) return std::string();
    try {
        const files::filepath file = files->get_file_reference_for_url(url);
        return file.is_valid() && files::is_regular_file(file.get_path()) ? file.get_path() : std::string();
    } catch (const err::exception&) {
        // A URL that no longer resolves: the musician chooses a file instead.
        return std::string();
    }
}

} // namespace

uint64_t project_state_digest(std::string_view bytes) noexcept {
    const std::hash<std::string_view> hash;
    const std::size_t at = patch_files::project_flags_offset(bytes);
    if (at == std::string_view::npos) return hash(bytes);
    const uint32_t flags =
        chunks::read_be32(reinterpret_cast<const uint8_t*>(bytes.data()) + at) & ~project::flag_host_tempo_seen;
    uint64_t digest = hash(bytes.substr(0, at));
    for (const uint64_t part : {uint64_t(flags), uint64_t(hash(bytes.substr(at + 4)))})
        digest ^= part + 0x9e3779b97f4a7c15u + (digest << 6) + (digest >> 2);
    return digest;
}

void note_project_saved(sampler_engine& engine) noexcept {
    try {
        with_project(engine, [](project& current) { current.set_saved_state(project_state_digest(chunk_of(current))); });
    } catch (const err::exception& e) {
        err::log(std::string("the project's saved state could not be noted: ") + e.what(), err::log_level_error,
                 err::log_file_and_console);
    } catch (...) {
        err::log("the project's saved state could not be noted", err::log_level_error, err::log_file_and_console);
    }
}

bool is_project_modified(sampler_engine& engine) {
    bool modified = true;
    with_project(engine, [&](project& current) {
        const uint64_t saved = current.get_saved_state();
        modified = saved == 0 || project_state_digest(chunk_of(current)) != saved;
    });
    return modified;
}

void write_project_file(sampler_engine& engine, const std::string& path, std::string url,
                        const files::file_access* files) {
    const std::string name = files::file_name(path).get_base_name();
    std::string bytes;
    // The file holds the new name; the project takes it only once the file is whole.
    with_project(engine, [&](project& current) {
        const std::string old_name = current.get_name();
        current.set_name(name);
        try {
            bytes = chunk_of(current);
        } catch (...) {
            current.set_name(old_name);
            throw;
        }
        current.set_name(old_name);
    });
    if (bytes.empty()) throw err::runtime_error("the project made no bytes to write: " + path);
    patch_files::write_patch_file(path, bytes);
    if (url.empty() && files != nullptr) {
        try {
            url = files->get_url_for_file(files::filepath(path));
        } catch (const err::exception& e) {
            err::log(std::string("no URL for the saved project file: ") + e.what(), err::log_level_warning,
                     err::log_file_and_console);
        }
    }
    with_project(engine, [&](project& current) {
        current.set_name(name);
        current.set_file_url(url);
        // The bytes are the state as it is now: the project holds the file's name.
        current.set_saved_state(project_state_digest(bytes));
    });
}

std::string choose_project_file_target(sampler_engine& engine, hd_access& dialogs, const void* parent) {
    std::string name;
    with_project(engine, [&](project& current) { name = current.get_name(); });
    files::filepath folder;
    if (!dialogs.choose_project_save_location(folder, name, parent)) return std::string();
    if (name.empty() || !folder.is_valid()) return std::string();
    files::file_name chosen(name);
    chosen.ensure_extension("qwip");
    return folder.get_path() + "/" + chosen.get_file_name();
}

bool save_project_for_question(sampler_engine& engine, hd_access& dialogs, const files::file_access* files,
                               const void* parent, std::string* reason) {
    // "Save" writes the project where it came from, under its URL, as the menu's "save" does.
    std::string url;
    std::string path = own_project_file(engine, files, url);
    if (path.empty()) {
        url.clear();
        path = choose_project_file_target(engine, dialogs, parent);
    }
    if (path.empty()) {
        if (reason) *reason = "no file was chosen";
        return false;
    }
    std::string failure;
    try {
        write_project_file(engine, path, url, files);
        return true;
    } catch (const err::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error in Oberlune!";
    }
    failure = "The project was not saved: " + failure;
    if (failure.find(path) == std::string::npos) failure += "\n" + path;
    if (reason) *reason = failure;
    platform::message_box(failure, platform::alert_title, parent);
    return false;
}

save_answer ask_to_save_project(sampler_engine& engine, const std::function<bool()>& save, const void* parent) {
    if (!is_project_modified(engine)) return save_answer::unmodified;
    switch (platform::ask_save_changes(platform::alert_title, save_question, parent)) {
    case 1: return save && save() ? save_answer::saved : save_answer::cancelled;
    case 2: return save_answer::not_saved;
    default: return save_answer::cancelled;
    }
}

bool may_replace_project(sampler_engine& engine, const std::function<bool()>& save,
                         const std::function<bool()>& confirm, const void* parent) {
    switch (ask_to_save_project(engine, save, parent)) {
    case save_answer::saved:
    case save_answer::not_saved: return true;
    case save_answer::unmodified: return !confirm || confirm();
    case save_answer::cancelled: break;
    }
    return false;
}

} // namespace oberlune
