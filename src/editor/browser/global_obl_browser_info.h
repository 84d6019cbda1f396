#pragma once
// The plug-in instance's holder of the editor's six content browsers (audio files, layers,
// layer sets, projects, sections, MIDI files): which one the browser page shows, a list of
// recent searches per kind, and the accessors that act on the current kind. It lives as long
// as the editor object, so the browser controls of every opening point into it and never own
// it. Editor's thread, except the recent lists (each under its own spin lock) and what the
// browsers' workers change behind their own atomics.
#include <cstdint>
#include <string>
#include <vector>

#include "controls/browser_display_config.h"
#include "controls/browser_key_info.h"
#include "editor/browser/audio_browser_info.h"
#include "editor/browser/layer_browser_info.h"
#include "editor/browser/layer_set_browser_info.h"
#include "editor/browser/midi_files_browser_info.h"
#include "editor/browser/project_browser_info.h"
#include "editor/browser/section_browser_info.h"
#include "engine/recent_information_list.h"

namespace quendel {

// The root item of each kind: only its name is shown, the kinds find their roots at each scan.
struct browser_roots {
    files::filepath audio_files;
    files::filepath layers;
    files::filepath layer_sets;
    files::filepath projects;
    files::filepath sections;
    files::filepath midi_files;
};

// Told as each kind's information is made and taken apart again (tests); made() may throw to
// stand for a constructor that fails.
class browser_construction_hook {
public:
    virtual ~browser_construction_hook() = default;
    virtual void made(int32_t type) = 0;
    virtual void undone(int32_t type) = 0;
};

// Stands after each kind's information in the holder and tells the hook of it: made once the
// information is whole, undone before it goes. A separate member, not a class derived from the
// information, because the information's worker already runs its virtual calls when the
// information's own constructor ends.
class browser_kind_mark {
public:
    browser_kind_mark(int32_t kind_type, browser_construction_hook* hook) : type_(kind_type), hook_(hook) {
        if (hook_) hook_->made(type_);
    }
    ~browser_kind_mark() {
        if (hook_) hook_->undone(type_);
    }
    browser_kind_mark(const browser_kind_mark&) = delete;
    browser_kind_mark& operator=(const browser_kind_mark&) = delete;

private:
    int32_t type_;
    browser_construction_hook* hook_;
};

class global_obl_browser_info : public VST::quendel::browser_key_info {
public:
    enum browser_type_number : int32_t {
        type_layers = 0,
        type_layer_sets = 1,
        type_projects = 2,
        type_sections = 3,
        type_audio_files = 4,
        type_midi_files = 5,
    };
    static constexpr int32_t type_count = 6;
    static constexpr std::size_t recent_search_capacity = 20;

    // Makes the six informations in the order audio, layers, layer sets, projects, sections,
    // MIDI files, each queueing its first scan; when one fails, those made are undone in
    // reverse order. The references must outlive the holder.
    global_obl_browser_info(const browser_roots& roots, files::file_access& access,
                            settings::oberlune_libraries& libraries, sampler_engine& engine);
    ~global_obl_browser_info() override;
    global_obl_browser_info(const global_obl_browser_info&) = delete;
    global_obl_browser_info& operator=(const global_obl_browser_info&) = delete;

    // Supersedes every kind's running scan without waiting, so that the members' destructors
    // then join workers that are already winding down.
    void abort_all_scans();

    // Tests only: heard by the next holders made.
    static browser_construction_hook* construction_hook;

    // ---- search ------------------------------------------------------------------------------
    // The four accessors that raise err::runtime_error for a type outside 0 to 5.
    const std::string& get_search_string() const;
    int32_t get_search_type_filter() const;
    VST::Controls::browser_display_config& get_browser_display_config();
    const std::string& get_cur_file_path_name() const;

    void set_search_string(const std::string& text);
    // The search, then the text among the current kind's recent searches.
    void commit_search_string(const std::string& text);
    void set_search_type_filter(int32_t type);
    void reset_search();
    void clear_search();

    // The current kind's recent searches (copies; the menus work on them).
    void add_recent_search(const std::string& text);
    std::vector<std::string> get_recent_searches() const;
    void clear_recent_searches();

    // ---- navigation ----------------------------------------------------------------------------
    // The search text cleared when set, and the top of the tree shown.
    void go_home();
    void refresh();
    void go_back();
    void go_forward();
    bool can_go_back() const;
    bool can_go_forward() const;

    // The current type's worker has a job queued or running (its own atomics); false for a
    // type outside 0 to 5.
    bool is_scanning() const;

    // ---- filters and settings ----------------------------------------------------------------
    int32_t get_date_filter() const;
    void set_date_filter(int32_t days);
    bool get_show_details() const;
    void set_show_details(bool on);
    bool has_audio_filters() const { return browser_type == type_audio_files; }
    bool is_midi_browser() const { return browser_type == type_midi_files; }
    bool is_audio_or_midi_browser() const { return has_audio_filters() || is_midi_browser(); }
    // The audio-file browser's filters: read and set only while it is the current type.
    int32_t get_samplerate_filter() const;
    void set_samplerate_filter(int32_t hz);
    int32_t get_bits_filter() const;
    void set_bits_filter(int32_t bits);
    int32_t get_channels_filter() const;
    void set_channels_filter(int32_t channels);
    int32_t get_file_type_filter() const;
    void set_file_type_filter(int32_t type);
    // The audio and MIDI browsers' settings; other types read 0 and ignore a value.
    int32_t get_auto_preview() const;
    void set_auto_preview(bool on);
    int32_t get_preview_at_file_tempo() const;
    void set_preview_at_file_tempo(bool on);
    int32_t get_import_layout() const;
    void set_import_layout(int32_t layout);

    // The options the browser page's buttons mirror: the current type's details switch (every
    // type), the auto preview (audio and MIDI files), the import layout (audio and MIDI files)
    // and the preview at the file's tempo (MIDI files). Other types read false or 0 and ignore
    // a value.
    bool is_file_browser() const { return is_audio_or_midi_browser(); }
    bool is_type_5() const { return is_midi_browser(); }
    bool has_type_option() const { return get_show_details(); }
    bool has_file_option() const { return get_auto_preview() != 0; }
    int32_t get_file_option_value() const { return get_import_layout(); }
    bool has_type_5_option() const { return get_preview_at_file_tempo() != 0; }
    void set_view_option(bool on) { set_show_details(on); }
    void set_media_option(bool on) { set_auto_preview(on); }
    void set_import_mode(int32_t mode) { set_import_layout(mode); }
    void set_midi_option(bool on) { set_preview_at_file_tempo(on); }

    // The import key of the current type (audio and MIDI browsers), and of the audio browser.
    int32_t get_browser_key() const override;
    void set_browser_key(int32_t key) override;
    int32_t get_audio_browser_key() const override { return audio.import_key; }
    void set_audio_browser_key(int32_t key) override { audio.import_key = key; }

    audio_browser_info audio;
    browser_kind_mark audio_made;
    layer_browser_info layers;
    browser_kind_mark layers_made;
    layer_set_browser_info layer_sets;
    browser_kind_mark layer_sets_made;
    project_browser_info projects;
    browser_kind_mark projects_made;
    section_browser_info sections;
    browser_kind_mark sections_made;
    midi_files_browser_info midi_files;
    browser_kind_mark midi_files_made;
    // Written by the editor when a type tab is pressed; 0 when made.
    int32_t browser_type = type_layers;

private:
    // The current type's list; null for a type outside 0 to 5.
    recent_information_list<std::string>* current_recent_list() const;
    // Calls f with the current type's information; false (nothing called) outside 0 to 5.
    template <class F>
    bool with_current(F&& f) const;

    // In the order audio, layers, layer sets, projects, sections, MIDI files.
    mutable recent_information_list<std::string> recent_[type_count] = {
        recent_information_list<std::string>(recent_search_capacity),
        recent_information_list<std::string>(recent_search_capacity),
        recent_information_list<std::string>(recent_search_capacity),
        recent_information_list<std::string>(recent_search_capacity),
        recent_information_list<std::string>(recent_search_capacity),
        recent_information_list<std::string>(recent_search_capacity),
    };
};

} // namespace quendel
