#include "base/files/packed_dir.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "base/files/file_error.h"
#include "base/files/folder_operations.h"
#include "base/files/hdd_file.h"
#include "base/files/path_checks.h"
#include "base/platform/console.h"
#include "base/strings/conversions.h"

namespace files::package {

namespace {

constexpr int error_level = err::log_level_error;
using err::log_file_and_console;
// Items are copied through a buffer of this size, never read whole: a container may hold
// items of any size.
constexpr uint64_t copy_piece = 1u << 20;

bool same(const std::string& a, const std::string& b) { return strings::equal_no_case(a, b); }

// A folder path that stays below the target: relative, and no element leads out.
bool is_inner_folder(const std::string& path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return false;
    const std::size_t end = path.find_first_of("/\\");
    const std::string first = path.substr(0, end);
    if (first.size() == 2 && first[1] == ':') return false; // a drive letter
    return stays_inside_folder(path);
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Copies the whole source into a new file name in folder. The bytes go to a hidden file
// beside it first, so a failure never leaves a partial item under the item's name.
void copy_to_new_file(file& source, const filepath& folder, const std::string& name) {
    const filepath temporary = create_new_file(folder, ".unpack." + strings::random_digits() + ".part");
    if (!temporary.is_valid())
        throw err::runtime_error("packed_dir::unpack() cannot make a temporary file for " + quoted(name) +
                                 "!");
    try {
        hdd_file out(temporary, File_Write_Access);
        source.seek(0, seek_from_start);
        uint64_t left = source.size();
        std::vector<char> piece(left < copy_piece ? left : copy_piece);
        while (left != 0) {
            const uint64_t count = left < piece.size() ? left : piece.size();
            uint64_t got = 0;
            source.read(piece.data(), count, got);
            if (got != count)
                throw err::runtime_error("packed_dir::unpack() the item " + quoted(name) + " ends early!");
            uint64_t put = 0;
            out.write(piece.data(), count, put);
            left -= count;
        }
        out.sync();
        const std::string destination = folder.get_path() + "/" + name;
        if (std::rename(temporary.get_path().c_str(), destination.c_str()) != 0)
            throw err::runtime_error(err::with_error_id(
                "packed_dir::unpack() cannot write the file " + quoted(destination) + "!", errno));
    } catch (...) {
        ::unlink(temporary.get_path().c_str());
        throw;
    }
}

} // namespace

packed_dir::~packed_dir() = default;

void packed_dir::add_folder(const std::string& path, int64_t id) {
    folders_.push_back({path, id});
}

bool packed_dir::add_item(const std::string& name, int64_t folder_id, int64_t offset, int64_t size) {
    if (offset < 0 || size < 0 || offset > INT64_MAX - size) {
        err::log("packed_dir::add_item() refused the item " + quoted(name) + ": offset " +
                     std::to_string(offset) + " and size " + std::to_string(size) +
                     " lie outside any container!",
                 error_level, log_file_and_console);
        return false;
    }
    items_.push_back({name, folder_id, int64_t(items_.size()), offset, size});
    return true;
}

const packed_dir::folder_record* packed_dir::find_folder(int64_t id) const noexcept {
    for (const folder_record& folder : folders_)
        if (folder.id == id) return &folder;
    return nullptr;
}

item_handle packed_dir::find_item(const std::string& folder_path, const std::string& file_name) {
    const folder_record* folder = nullptr;
    for (const folder_record& candidate : folders_) {
        if (same(candidate.path, folder_path)) {
            folder = &candidate;
            break;
        }
    }
    if (!folder || folder->id == -1) return item_handle();
    for (const item_record& item : items_)
        if (item.folder_id == folder->id && same(item.name, file_name)) return {folder->id, item.key};
    return item_handle();
}

void packed_dir::enumerate(const std::string& file_name, search_callback& callback) {
    for (const item_record& item : items_) {
        if (!same(item.name, file_name)) continue;
        if (const folder_record* folder = find_folder(item.folder_id))
            callback.found(folder->path, file_name);
    }
}

void packed_dir::unpack(const filepath& target) {
    platform::console_log("unpacking");
    for (const item_record& item : items_) {
        try {
            unpack_item(item, target);
        } catch (const err::exception& e) {
            err::log(e.what(), error_level, log_file_and_console);
        } catch (...) {
        }
    }
    platform::console_log("unpacking done");
}

void packed_dir::unpack_item(const item_record& item, const filepath& target) {
    const folder_record* folder = find_folder(item.folder_id);
    // The directory comes from the container: it must not place anything outside target.
    if (!is_plain_name(item.name))
        throw err::runtime_error("packed_dir::unpack() refused the item name " + quoted(item.name) +
                                 ": not a plain file name!");
    if (folder && !is_inner_folder(folder->path))
        throw err::runtime_error("packed_dir::unpack() refused the folder path " + quoted(folder->path) +
                                 " of " + quoted(item.name) + ": it leads outside the target folder!");
    file_ptr source = open_file({item.folder_id, item.key});
    if (!source)
        throw err::runtime_error("packed_dir::unpack() cannot open the item " + quoted(item.name) + "!");
    if (source->size() != uint64_t(item.size))
        throw err::runtime_error("packed_dir::unpack() the item " + quoted(item.name) + " holds " +
                                 std::to_string(source->size()) + " bytes instead of " +
                                 std::to_string(item.size) + "!");
    filepath destination = folder ? get_or_create_folder_path(target, folder->path) : target;
    if (destination.is_alias()) destination = resolve_file_path(destination);
    if (!destination.is_folder())
        throw error::folder_not_found("packed_dir::unpack() cannot make the folder of " + quoted(item.name) +
                                          "!",
                                      target.get_path(), folder ? folder->path : std::string());
    copy_to_new_file(*source, destination, item.name);
}

} // namespace files::package
