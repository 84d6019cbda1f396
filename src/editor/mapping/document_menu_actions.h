#pragma once
// What the layer-set and project menus do alike with their documents: the numbered messages
// around a read and a replacement, a loading state that ends on every path (so the busy cover
// never stays up), the read of a document file with one alert naming the file when it fails,
// the choice of where "save" and "save as..." write, and a save of a serialised chunk through
// the safe patch-file write (a new file renamed onto the target once whole) with one alert
// when it fails. GUI thread only.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/files/filepath.h"
#include "controls/option_menu.h"

class hd_access;
class sampler_engine;

namespace files {
class file_access;
}
namespace platform::gui {
class CControlListener;
}
namespace quendel {
class global_obl_browser_info;
}
namespace quendel::filez {
class audio_pools;
}
namespace quendel::settings {
class oberlune_libraries;
}

namespace VST::quendel {

// The editor's messages, sent without data.
inline constexpr int32_t document_loading_begins = 0x10023;
inline constexpr int32_t document_loading_ends = 0x10024;
inline constexpr int32_t document_layer_slots_rebuilt = 0x10019;
inline constexpr int32_t document_full_update = 0x1000F;
inline constexpr int32_t document_mixer_views_reset = 0x1002A;
inline constexpr int32_t document_layer_slots_emptied = 0x1001F;
inline constexpr int32_t document_audio_editor_cleared = 0x1003B;
inline constexpr int32_t document_store_panel = 0x10052;
// What a save buffer reserves before the chunk is written into it.
inline constexpr std::size_t document_chunk_reserve = 1000000;

// The message to the listener when it is the editor's kind of listener; its errors pass on.
void send_document_event(platform::gui::CControlListener* listener, int32_t id);

// The modal "Holvo Oberlune" alert with one OK button over the parent; never throws.
void document_alert(const std::string& message, const void* parent) noexcept;
// Inside a catch block: one alert for the error being handled, an err::exception's text or
// "unknown error in Oberlune!", with the file on a line of its own when one is given.
void report_document_error(const void* parent, const std::string& file = std::string()) noexcept;

// Sends its events in order when it ends (end() or its destructor), whatever ended the
// action; an event that throws does not keep the next one back.
class document_closing_events {
public:
    document_closing_events(platform::gui::CControlListener* listener, std::initializer_list<int32_t> events)
        : listener_(listener), events_(events) {}
    ~document_closing_events() { end(); }
    document_closing_events(const document_closing_events&) = delete;
    document_closing_events& operator=(const document_closing_events&) = delete;
    void end() noexcept;

private:
    platform::gui::CControlListener* listener_;
    std::vector<int32_t> events_;
};

// 0x1002A and 0x1001F before a document takes another's place or is added to, and 0x1003B
// when it replaces it.
void send_replacement_begins(platform::gui::CControlListener* listener, bool replacing);

// The process-wide objects a document menu lists, reads and writes through; a null member
// serves nothing.
struct document_menu_sources {
    files::file_access* files = nullptr;
    ::quendel::settings::oberlune_libraries* libraries = nullptr;
    // The open and save dialogs, and the settings with the default author texts.
    hd_access* hd = nullptr;
    ::quendel::filez::audio_pools* pools = nullptr;
    // The content browsers, refreshed after a save.
    ::quendel::global_obl_browser_info* browsers = nullptr;
};
// The ones the engine's host objects lead to, with the editor's browsers.
document_menu_sources document_menu_sources_of(sampler_engine& engine, ::quendel::global_obl_browser_info* browsers);

class presets_url_base_menu;
// A folder submenu of a document menu, below target: the factory's "com.files.base/<folder>"
// and each valid library's content "<folder>" sorted in, a separator (kind -1), the user's
// "com.files.home/<folder>" in walk order, then each valid library's user "<folder>" sorted in.
// Only the library the project's filter names, when it names one. Files of the menu's
// extensions carry file_kind; a root that cannot be read is left out.
void add_document_folders(presets_url_base_menu& menu, platform::option_menu::node* target, const std::string& folder,
                          int32_t file_kind, const document_menu_sources& sources);

// Where a document menu reads and writes, and whom it tells.
struct document_access {
    files::file_access* files = nullptr;
    platform::gui::CControlListener* listener = nullptr;
};

// The document a URL names, read and installed: nothing when no file is there (a missing
// root or folder is an error). An empty file sends only 0x10024, 0x10019 and 0x1000F.
// Otherwise 0x10023, install(bytes, file), then 0x10024, 0x10019 and 0x1000F on every path.
// Whatever fails (resolving, reading, install's error, such as a reader's) shows one alert
// naming the file and installs nothing more. True once install returned.
using document_install = std::function<void(const std::string& bytes, const files::filepath& file)>;
bool load_document_url(const document_access& access, const std::string& url, const void* parent,
                       const document_install& install);

// Where a save writes: the path, and the base name the document takes with it.
struct document_target {
    std::string path;
    std::string base_name;
};
// The POSIX path of the URL when it names an existing plain file now; "" otherwise.
std::string existing_document_path(const files::file_access& files, const std::string& url) noexcept;
// The target in a chosen folder: the name, given the extension unless it ends in it already
// (letter case ignored). No file is made here.
document_target document_target_in(const files::filepath& folder, const std::string& name,
                                   const std::string& extension);
// The part of a URL or path after its last "/", cut before its last ".".
std::string document_base_name(const std::string& url_or_path);

// Serialises with make into a buffer that first reserves 1,000,000 bytes, after 0x10052 (the
// custom panel's state goes into its layer first), and writes the bytes to the path through
// patch_files::write_patch_file. False after one alert, what was not saved (unsaved) and the
// error's text, when making or writing failed, or nothing was made: the file at the path is
// then as it was.
bool save_document_chunk(platform::gui::CControlListener* listener, const std::string& path, const void* parent,
                         const char* unsaved, const std::function<void(std::string& bytes)>& make) noexcept;

// The browser tree that lists a kind of document scans the folder it shows again.
template <class Tree>
void refresh_document_browser(Tree* tree) {
    if (!tree) return;
    tree->update_visible_tree(tree->current_path);
    tree->on_navigate();
}

} // namespace VST::quendel
