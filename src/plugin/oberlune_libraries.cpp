#include "plugin/oberlune_libraries.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/err/exception.h"
#include "base/files/directory_iterator.h"
#include "base/files/file_error.h"
#include "base/files/folder_operations.h"
#include "base/files/hdd_file.h"
#include "base/files/path_checks.h"
#include "base/files/whole_file.h"
#include "base/log/logbook.h"
#include "base/memory/data.h"
#include "base/strings/conversions.h"
#include "base/xml/xml_iterator.h"
#include "base/xml/xml_text.h"
#include "base/xml/xml_writer.h"

namespace quendel::settings {
namespace {

constexpr const char* list_tag = "libraries";
constexpr const char* entry_tag = "library";
constexpr const char* list_format_version = "1";

void log_problem(const std::string& text) {
    corvath::logbook::message("oberlune_libraries: " + text, corvath::log_error,
                              corvath::log_to_file | corvath::log_to_console);
}

memory::data_ptr text_buffer(const std::string& text) {
    auto* buffer = new memory::heap_data(text.empty() ? 1 : text.size(), text.size());
    if (!text.empty()) std::memcpy(buffer->get_mutable_data(), text.data(), text.size());
    return memory::data_ptr(buffer);
}

std::string attribute(const xml::tag_data_ref& tag, std::string_view name) {
    const xml::tag_attribute_ref* found = xml::find_attribute(tag.get_attributes(), name);
    return found ? xml::unescape(found->get_value()) : std::string();
}

bool is_opening(const xml::tag_data_ref& tag, std::string_view name) {
    return tag.get_name() == name && (tag.get_flags() & xml::tag_data_ref::tag_opening) != 0;
}

bool is_complete(const xml::tag_data_ref& tag) {
    return (tag.get_flags() & xml::tag_data_ref::tag_complete) != 0;
}

bool same_text(const std::string& a, const std::string& b) { return strings::compare_no_case(a, b) == 0; }

// A folder that exists now; the empty path for anything else.
files::filepath existing_folder(const std::string& path) noexcept {
    try {
        files::filepath folder(path);
        if (folder.is_valid() && folder.is_folder()) return folder;
    } catch (const err::exception&) {
    }
    return files::filepath();
}

// The whole file when it is not larger than the limit; empty (logged) otherwise.
std::optional<std::string> read_small_file(const files::filepath& file, uint64_t limit) {
    files::hdd_file in(file, files::File_Read_Access);
    if (in.size() > limit) {
        log_problem(std::string("\"").append(file.get_path()) + "\" is too large and is not read");
        return std::nullopt;
    }
    const memory::data_ptr bytes = files::read_whole_file(in);
    return std::string(reinterpret_cast<const char*>(bytes->get_data()), std::size_t(bytes->get_size()));
}

// The description fields of a library tag, each checked; paths that would leave their
// folder are refused.
void take_description(const xml::tag_data_ref& tag, oberlune_library& library, const std::string& where) {
    const std::string name = attribute(tag, "name");
    if (!name.empty()) library.name = name;
    library.guid = attribute(tag, "guid");
    library.vendor = attribute(tag, "vendor");
    const std::string content = attribute(tag, "content");
    if (!content.empty() && !files::stays_inside_folder(content))
        log_problem(where + ": content folder \"" + content + "\" leaves the library folder and is ignored");
    else
        library.content_path = content;
    const std::string user = attribute(tag, "user_folder");
    if (!user.empty() && !files::is_plain_name(user))
        log_problem(where + ": user folder \"" + user + "\" is not a plain folder name and is ignored");
    else if (!user.empty())
        library.user_folder_name = user;
}

} // namespace

files::library_entry oberlune_library::to_entry() const {
    files::library_entry entry;
    entry.name = name;
    entry.guid = guid;
    entry.location = folder;
    entry.url_root = url_root;
    return entry;
}

bool is_library_folder(const files::filepath& folder) {
    if (!folder.is_valid()) return false;
    for (const char* sub : {"image files", "layers", "presets", "libraries", "audio"})
        if (folder.has_sub_folder(sub)) return true;
    return false;
}

oberlune_libraries::oberlune_libraries(const files::filepath& settings_folder,
                                       std::vector<files::filepath> scan_folders,
                                       const files::filepath& libraries_home)
    : settings_folder_(settings_folder), scan_folders_(std::move(scan_folders)), libraries_home_(libraries_home) {}

oberlune_libraries::~oberlune_libraries() = default;

void oberlune_libraries::read() {
    std::optional<std::string> text;
    bool there = false;
    try {
        there = settings_folder_.is_valid() && settings_folder_.has_file(libraries_file_name);
        if (there) text = read_small_file(files::filepath(settings_folder_, libraries_file_name), max_list_file_size);
    } catch (const err::exception& e) {
        log_problem(std::string("\"libraries.xml\" not read: ") + e.what());
    }
    if (text) {
        read_text(*text);
        if (!text->empty() && !listed_) keep_file("it holds no library list");
        return;
    }
    // A list that is there but does not read is the user's: it is never replaced by a scan.
    if (there) {
        keep_file("it cannot be read");
        return;
    }
    // No list yet (or none that reads): find what is installed.
    try {
        rescan();
    } catch (const err::exception& e) {
        log_problem(std::string("the library list is not saved: ") + e.what());
    }
}

void oberlune_libraries::read_text(const std::string& text) {
    container read;
    xml::xml_iterator it(text_buffer(text));
    bool in_list = false;
    for (; !it.at_end(); it.next()) {
        const xml::tag_data_ref& tag = it.get_tag();
        if (is_opening(tag, list_tag)) {
            in_list = true;
            continue;
        }
        if (!in_list || !is_opening(tag, entry_tag)) continue;
        if (!is_complete(tag)) {
            log_problem("\"libraries.xml\" ends inside a library entry; the entry is left out");
            break;
        }
        oberlune_library library;
        library.location = attribute(tag, "location");
        if (library.location.empty() || library.location[0] != '/' ||
            library.location.find('\0') != std::string::npos) {
            log_problem("\"libraries.xml\": an entry without an absolute location is left out");
            continue;
        }
        take_description(tag, library, "\"libraries.xml\"");
        if (library.name.empty()) {
            log_problem("\"libraries.xml\": the entry of \"" + library.location + "\" has no name and is left out");
            continue;
        }
        library.state = tag.get_bool_attribute("active", true) ? oberlune_library::state_active : 0;
        resolve_folders(library);
        if (!library.folder.is_valid()) {
            library.state |= oberlune_library::state_missing;
            log_problem("library \"" + library.name + "\" is missing at \"" + library.location + "\"");
        }
        const bool listed = std::any_of(read.begin(), read.end(), [&](const oberlune_library& other) {
            return other.location == library.location;
        });
        if (listed) continue;
        read.push_back(std::move(library));
    }
    if (!in_list && !text.empty()) log_problem("\"libraries.xml\" holds no library list");
    listed_ = in_list;

    std::lock_guard<library_list_lock> hold(lock_);
    libraries_ = std::move(read);
    assign_url_roots();
}

std::string oberlune_libraries::write_text() const {
    std::string text;
    {
        xml::xml_writer out(text);
        out.open_tag(list_tag);
        out.set_attribute("version", list_format_version);
        std::lock_guard<library_list_lock> hold(lock_);
        for (const oberlune_library& library : libraries_) {
            out.open_tag(entry_tag);
            out.set_attribute("name", library.name);
            if (!library.guid.empty()) out.set_attribute("guid", library.guid);
            if (!library.vendor.empty()) out.set_attribute("vendor", library.vendor);
            out.set_attribute("location", library.location);
            if (!library.content_path.empty()) out.set_attribute("content", library.content_path);
            if (!library.user_folder_name.empty()) out.set_attribute("user_folder", library.user_folder_name);
            out.set_attribute("active", (library.state & oberlune_library::state_active) ? "yes" : "no");
            out.close_tag();
        }
        out.close_tag();
    }
    return text;
}

void oberlune_libraries::save() const {
    std::lock_guard<library_list_lock> hold(lock_);
    save_locked();
}

void oberlune_libraries::keep_file(const std::string& why) {
    kept_ = true;
    // Said once, when it is found (through the error hook, which the logbook takes and the
    // tests read): what changes later stays in this session.
    err::log("oberlune_libraries: \"libraries.xml\" is kept as it is (" + why +
                 "): the libraries it lists are not shown, and changes to the list are not saved",
             err::log_level_error, err::log_file_and_console);
}

void oberlune_libraries::save_locked() const {
    if (!settings_folder_.is_valid() || kept_) return;
    const std::string text = write_text();
    const files::filepath file = files::get_or_create_file(settings_folder_, libraries_file_name);
    files::write_data_to_file(file, memory::data(text.data(), text.size()));
}

void oberlune_libraries::rescan() {
    std::lock_guard<library_list_lock> hold(lock_);
    libraries_.erase(std::remove_if(libraries_.begin(), libraries_.end(),
                                    [](const oberlune_library& library) {
                                        return (library.state & oberlune_library::state_missing) != 0;
                                    }),
                     libraries_.end());
    for (const files::filepath& folder : scan_folders_) scan_folder(folder);
    assign_url_roots();
    save_locked();
}

void oberlune_libraries::scan_folder(const files::filepath& folder) {
    if (!folder.is_valid()) return;
    std::vector<files::filepath> found;
    try {
        for (files::directory_iterator it(folder); it != files::directory_iterator(); ++it) {
            const files::filepath& entry = it.current;
            if (entry.is_folder() && !entry.is_hidden() && is_library_folder(entry)) found.push_back(entry);
        }
    } catch (const err::exception& e) {
        log_problem("cannot scan \"" + folder.get_path() + "\": " + e.what());
    }
    for (const files::filepath& entry : found) {
        if (has_location(entry.get_path())) continue;
        oberlune_library library = read_library_folder(entry);
        resolve_folders(library);
        libraries_.push_back(std::move(library));
    }
}

bool oberlune_libraries::add_library(const files::filepath& folder) {
    if (!is_library_folder(folder)) {
        log_problem(std::string("\"").append(folder.get_path()) + "\" is no library folder");
        return false;
    }
    oberlune_library library = read_library_folder(folder);
    resolve_folders(library);
    std::lock_guard<library_list_lock> hold(lock_);
    const auto same = std::find_if(libraries_.begin(), libraries_.end(), [&](const oberlune_library& other) {
        return other.location == library.location;
    });
    if (same != libraries_.end())
        *same = std::move(library);
    else
        libraries_.push_back(std::move(library));
    assign_url_roots();
    save_locked();
    return true;
}

bool oberlune_libraries::has_selected() const {
    std::lock_guard<library_list_lock> hold(lock_);
    return std::any_of(libraries_.begin(), libraries_.end(),
                       [](const oberlune_library& library) { return library.selected != 0; });
}

void oberlune_libraries::remove_selected() {
    std::lock_guard<library_list_lock> hold(lock_);
    libraries_.erase(std::remove_if(libraries_.begin(), libraries_.end(),
                                    [](const oberlune_library& library) { return library.selected != 0; }),
                     libraries_.end());
    assign_url_roots();
    save_locked();
}

void oberlune_libraries::deselect_all() {
    std::lock_guard<library_list_lock> hold(lock_);
    for (oberlune_library& library : libraries_) library.selected = 0;
}

bool oberlune_libraries::is_selected(const std::string& location) const {
    std::lock_guard<library_list_lock> hold(lock_);
    for (const oberlune_library& library : libraries_)
        if (library.location == location) return library.selected != 0;
    return false;
}

void oberlune_libraries::set_selected(const std::string& location, bool selected) {
    std::lock_guard<library_list_lock> hold(lock_);
    for (oberlune_library& library : libraries_)
        if (library.location == location) {
            library.selected = selected ? 1 : 0;
            return;
        }
}

void oberlune_libraries::toggle_active(const std::string& location) {
    std::lock_guard<library_list_lock> hold(lock_);
    for (oberlune_library& library : libraries_)
        if (library.location == location) {
            library.state ^= oberlune_library::state_active;
            save_locked();
            return;
        }
}

std::optional<oberlune_library> oberlune_libraries::get_library_by_guid(const std::string& guid) const {
    std::lock_guard<library_list_lock> hold(lock_);
    for (const oberlune_library& library : libraries_)
        if (!library.guid.empty() && same_text(library.guid, guid)) return library;
    return std::nullopt;
}

std::optional<oberlune_library> oberlune_libraries::get_library_by_name(const std::string& name) const {
    std::lock_guard<library_list_lock> hold(lock_);
    for (const oberlune_library& library : libraries_)
        if (same_text(library.name, name)) return library;
    return std::nullopt;
}

std::vector<oberlune_library> oberlune_libraries::get_libraries() const {
    std::lock_guard<library_list_lock> hold(lock_);
    return libraries_;
}

std::optional<files::library_entry> oberlune_libraries::find_by_guid(const std::string& guid) const {
    const std::optional<oberlune_library> found = get_library_by_guid(guid);
    return found ? std::optional<files::library_entry>(found->to_entry()) : std::nullopt;
}

std::optional<files::library_entry> oberlune_libraries::find_by_name(const std::string& name) const {
    const std::optional<oberlune_library> found = get_library_by_name(name);
    return found ? std::optional<files::library_entry>(found->to_entry()) : std::nullopt;
}

std::vector<files::library_entry> oberlune_libraries::get_valid_libraries() const {
    std::vector<files::library_entry> valid;
    std::lock_guard<library_list_lock> hold(lock_);
    for (const oberlune_library& library : libraries_)
        if (library.is_valid()) valid.push_back(library.to_entry());
    return valid;
}

oberlune_library oberlune_libraries::read_library_folder(const files::filepath& folder) {
    oberlune_library library;
    library.location = folder.get_path();
    library.name = folder.get_name();
    try {
        if (folder.has_file(library_file_name)) {
            const std::optional<std::string> text =
                read_small_file(files::filepath(folder, library_file_name), max_library_file_size);
            if (text) read_library_text(*text, library);
        }
    } catch (const err::exception& e) {
        log_problem("\"" + library.location + "/library.xml\" not read: " + e.what());
    }
    return library;
}

void oberlune_libraries::read_library_text(const std::string& text, oberlune_library& library) {
    for (xml::xml_iterator it(text_buffer(text)); !it.at_end(); it.next()) {
        const xml::tag_data_ref& tag = it.get_tag();
        if (!is_opening(tag, entry_tag)) continue;
        if (!is_complete(tag)) {
            log_problem("\"" + library.location + "/library.xml\" is cut short; the folder name is used");
            return;
        }
        take_description(tag, library, "\"" + library.location + "/library.xml\"");
        return;
    }
    log_problem("\"" + library.location + "/library.xml\" describes no library; the folder name is used");
}

void oberlune_libraries::resolve_folders(oberlune_library& library) const {
    library.folder = existing_folder(library.location);
    library.content_folder = files::filepath();
    library.user_folder = files::filepath();
    if (!library.folder.is_valid()) return;
    library.content_folder = library.folder;
    if (!library.content_path.empty()) {
        try {
            library.content_folder = files::filepath(library.folder, library.content_path);
        } catch (const err::exception&) {
            library.content_folder = files::filepath();
        }
    }
    if (library.user_folder_name.empty()) library.user_folder_name = library.folder.get_name();
    if (libraries_home_.is_valid() && files::is_plain_name(library.user_folder_name))
        library.user_folder = files::get_or_create_folder_path(libraries_home_, library.user_folder_name);
}

bool oberlune_libraries::has_location(const std::string& location) const {
    return std::any_of(libraries_.begin(), libraries_.end(),
                       [&](const oberlune_library& library) { return library.location == location; });
}

void oberlune_libraries::assign_url_roots() {
    // A library without guid is reached by its name: names are made unique so that each such
    // root finds its own library.
    for (std::size_t i = 0; i < libraries_.size(); ++i) {
        oberlune_library& library = libraries_[i];
        if (!library.guid.empty()) {
            library.url_root = library.guid;
            continue;
        }
        const auto taken = [&](const std::string& name) {
            for (std::size_t j = 0; j < i; ++j)
                if (same_text(libraries_[j].name, name)) return true;
            return false;
        };
        if (taken(library.name)) {
            const std::string base = library.name;
            for (int n = 2; taken(library.name); ++n) library.name = base + " " + std::to_string(n);
        }
        library.url_root = addon_root + library.name;
    }
}

valid_oberlune_libraries_secure_iterator::valid_oberlune_libraries_secure_iterator(oberlune_libraries& list,
                                                                                   std::string name)
    : oberlune_libraries_secure_iterator(list), name_(std::move(name)) {
    skip();
}

valid_oberlune_libraries_secure_iterator::~valid_oberlune_libraries_secure_iterator() = default;

void valid_oberlune_libraries_secure_iterator::advance() {
    oberlune_libraries_secure_iterator::advance();
    skip();
}

bool valid_oberlune_libraries_secure_iterator::passes() const {
    const oberlune_library& library = **this;
    return library.is_valid() && (name_.empty() || same_text(library.name, name_));
}

void valid_oberlune_libraries_secure_iterator::skip() {
    while (!at_end() && !passes()) oberlune_libraries_secure_iterator::advance();
}

} // namespace quendel::settings
