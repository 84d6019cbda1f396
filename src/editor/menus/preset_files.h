#pragma once
// What every preset menu and button does with files: where its folders come from, reading a
// preset whole (a regular file below 64 MB only), the chunk a preset file holds, the
// pasteboard's file, writing a preset safely (a new file renamed into place once whole), and
// telling the user what failed. GUI thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/chunks/chunk.h"
#include "base/files/file_access.h"
#include "base/files/filepath.h"
#include "base/files/library_list.h"

class sampler_engine;

namespace VST::quendel {

// The virtual folders and the installed libraries a preset menu lists; null members serve
// nothing (a menu without them lists nothing and loads nothing).
struct preset_sources {
    files::file_access* files = nullptr;
    const files::library_list* libraries = nullptr;
};
// The process-wide ones the engine's host objects lead to.
preset_sources preset_sources_of(sampler_engine& engine);

inline constexpr const char* please_select_text = "please select...";
// A preset, a pasted file or a section file at or above this is refused.
inline constexpr uint64_t preset_read_limit = uint64_t(64) << 20;
// What the paste tests read of the pasteboard's file.
inline constexpr std::size_t paste_probe_bytes = 16;

// The URL's last element cut before its last "."; "please select..." for an empty URL.
std::string preset_display_text(const std::string& url);

// A regular file, links followed; false for anything else and on any error.
bool is_regular_file(const files::filepath& path) noexcept;
// The whole file: a regular file below the limit, else err::runtime_error with the file named.
std::string read_preset_file(const files::filepath& path);
// The same for a URL; one that names nothing throws "file_access::get_file_for_url() failed!".
std::string read_preset_url(const files::file_access& files, const std::string& url);
// At most count bytes from the start of a regular file; "" for anything else or on an error.
std::string read_file_head(const files::filepath& path, std::size_t count) noexcept;
// The pasteboard's first file when it is a regular file now; the empty path otherwise.
files::filepath pasteboard_file() noexcept;
// "com.files.home/temp", where a copy for the pasteboard is written: made when missing (a
// user's first session has none), the empty path when it cannot be.
files::filepath pasteboard_folder(const files::file_access& files);

// The chunk a preset file begins with (tag, size, payload); none when its size runs past
// the bytes or no header is there.
std::optional<chunks::chunk> preset_chunk_of(std::string_view bytes);
// The first four bytes as a tag in the machine's order (the menus' preset tags); 0 when short.
uint32_t tag_of(std::string_view bytes) noexcept;
// The big-endian word at the offset; 0 when the bytes end before it.
uint32_t word_at(std::string_view bytes, std::size_t offset) noexcept;

// The POSIX path the URL names, its file need not exist yet (the folder must). Throws the
// file access error.
std::string path_for_url(const files::file_access& files, const std::string& url);
// The URL of a file name in a real folder; "" when no root holds the folder.
std::string url_for_file_in(const files::file_access& files, const files::filepath& folder, const std::string& name);
// The bytes go to a new file beside the target, renamed onto it once whole: the target is its
// old self or the whole new file. Throws a files error naming the target.
void write_preset_file(const std::string& path, std::string_view bytes);

// "Holvo Oberlune" with one OK button and the message.
void show_load_alert(const std::string& message);
// One line on the system console.
void report_save_error(const std::string& message);
// A handler's failure that is no err::exception: logged once, never left unsaid.
void log_unexpected(const char* where, const char* what);

} // namespace VST::quendel
