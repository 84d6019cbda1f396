#pragma once
// The audio-file browser's model: the user's audio folder, the first quick link, every
// library's "audio" folder and the local volumes as top-level folders, scanned only when they
// are opened; each file row carries the length, channels, bits, rate and type read from its
// header (never its sample data). Searches by those properties, sort orders for every column,
// and four filters that narrow the rows to files of the chosen rate, depth, channels and type.
//
// A search walks the user's audio folder, the quick link, the libraries' folders and every
// local volume but the system's own file systems (the root, /usr, /var ...), each volume within
// the bound a collection of files has (10000 entries or one second), and the list names the
// volumes where it stopped. Results are named after their root, "//usb (Volume)/Drums/kick.wav".
// A folder of the system's own file systems is searched, within the same bound, when the search
// starts in it: one word never reads the whole installed system.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/browser/obl_browser_info.h"

class sampler_engine;

namespace files {
class file_access;
}

namespace quendel::filez {
class sample_url;
}

namespace quendel::settings {
class oberlune_libraries;
}

namespace quendel {

class browser_audio_item : public files::basic_browser_item {
public:
    enum kind : int32_t { not_read = 0, wav = 1, aiff = 2, ogg = 3 };

    // Reads the header at once (read_info).
    browser_audio_item(std::string item_path, std::string item_name, files::filepath item_file, uint32_t item_flags);
    browser_audio_item(std::string item_path, std::string item_name, const files::browser_entry& entry,
                       uint32_t item_flags);
    browser_audio_item(const browser_audio_item&) = default;
    ~browser_audio_item() override;

    // A new item, read again, when the file's date changed in any part down to the millisecond.
    std::shared_ptr<files::basic_browser_item> refresh(const files::browser_entry& now) const override;
    // The header of a WAV, AIFF or Ogg Vorbis file; anything else (a rate of 0 too) stays unread.
    void read_info();

    int32_t channels = 0;
    int32_t sample_rate = 0;
    int32_t bits = 0;
    int32_t bytes_per_frame = 0;
    int32_t bytes_per_second = 0;
    int32_t format_kind = not_read;
    int64_t length = 0;
};

class browser_audio_item_info : public files::browser_source_item<Container::tree_node<browser_audio_item>> {};

// The property texts: "1m5s", "2 ch.", "16 bit", "44.1 kHz", "wav". A rate of 0 gives an empty
// length text.
std::string length_text(int64_t length, int32_t sample_rate);
std::string channels_text(int32_t channels);
std::string bits_text(int32_t bits);
std::string rate_text(int32_t rate);
std::string type_text(int32_t format_kind);
// "1m5s, 2 ch. 16 bit, 44.1 kHzwav".
std::string audio_info_text(const browser_audio_item& item);

// A root's display name: a "/" in it (the root volume, a library "A/B") is written as U+2215,
// so that tree paths stay unambiguous.
std::string audio_root_name(const std::string& name);

class audio_browser_info : public obl_browser_info<browser_audio_item, browser_audio_item_info> {
public:
    // Ends by queueing the first scan. The references must outlive the information.
    audio_browser_info(const files::filepath& root_folder, files::file_access& access,
                       settings::oberlune_libraries& library_list, sampler_engine& sampler);
    ~audio_browser_info() override;

    bool accept_item(browser_audio_item& item, const files::browser_scan_context& context) override;
    void build_home_tree(const files::browser_scan_context& context) override;
    void update_sort_function() override;
    void search(int32_t budget, const files::browser_scan_context& context) override;
    void fill_scan_context(files::browser_scan_context& context) override;
    bool has_no_filter() const override;

    struct root {
        files::filepath folder;
        std::string name; // as shown, without "/" but inside a volume: "∕ (Volume)/home/me"
        bool bounded = false; // a search reads it within a walk's bound
    };
    // Worker: the roots that resolve to folders on disk, in order: the user's folder, the quick
    // link, the libraries, the local volumes.
    std::vector<root> get_roots(const files::browser_scan_context& context) const;
    // Worker: what a search walks: the roots but the volumes of the system's own file systems,
    // the volumes bounded, then, bounded, the folder shown when it lies on one of those and in no
    // other root, named after its volume.
    std::vector<root> get_search_roots(const files::browser_scan_context& context) const;
    // Editor's thread: the roots where the search of the words now stopped at its bound, in
    // the order they were walked; none once every root was read whole.
    std::vector<std::string> search_stopped_short_at() const;
    bool search_stopped_short() const { return !search_stopped_short_at().empty(); }
    // Editor's thread: the rows follow, and the folder shown is kept for the next search.
    void on_navigate() override;
    // Worker: one top-level folder, made or (when there) rescanned; nothing on any error.
    void add_root(const std::string& url, const std::string& display_name, const files::browser_scan_context& context);
    bool match_search_word(const browser_audio_item& item, const std::string& word, int32_t search_type) const;
    // The row's file as a sample URL; empty (kind -1) for a folder or a row past the list.
    filez::sample_url row_sample_url(int32_t row);
    // The selected files and every file below a selected folder, each once, in list order;
    // false when the folders' walk stopped short at its bound.
    bool collect_selected_urls(std::vector<filez::sample_url>& urls);
    // The root ("/") shown as a new step of the history, or rescanned when it is shown.
    void go_to_root();
    // Narrowing the rows: 0 for all.
    void set_filters(int32_t rate, int32_t depth, int32_t channel_count, int32_t type);

    int32_t sample_rate_filter = 0;
    int32_t bit_depth_filter = 0;
    int32_t channel_filter = 0;
    int32_t file_type_filter = 0;
    bool auto_preview = true;
    int32_t import_layout = 769;
    int32_t import_key = 36;
    // Empty: the volumes mounted now; tests give a mount table. Set before a scan is queued.
    std::string mount_table;
    // The clock of a search's walk bound; null for the steady clock. Tests give their own.
    int64_t (*walk_clock)() noexcept = nullptr;

    files::file_access& file_access;
    settings::oberlune_libraries& libraries;
    sampler_engine& engine;

protected:
    bool is_within_filters(const browser_audio_item& item) const override;

private:
    struct volume {
        root where;
        bool local = false;
        bool system = false;
    };
    // The shown folder's file on disk while it is one of the tree's folders.
    files::filepath shown_folder_;
    // The user's folder, the quick link and the libraries' folders that are there.
    std::vector<root> fixed_roots(const files::browser_scan_context& context) const;
    // Every volume of the mount table whose mount point makes a path, in the table's order.
    std::vector<volume> list_volumes(const files::browser_scan_context& context) const;
    // Written by the worker under the region: cleared when a search begins, a root's name
    // added when its walk stopped at the bound.
    std::vector<std::string> stopped_short_at_;
};

// The sort order of a column (-1 to 10): whether a sorts before b.
audio_browser_info::compare_function audio_comparator(int32_t sort_column);

} // namespace quendel
