#pragma once
// The layer menu behind every layer slot's name: the layer files of the factory, library and
// user folders, the favourites, the MIDI programs and the recently used files, the hosted
// instruments, the commands that load, save, clear and revert the layer, and three options.
// One instance per editor, shared by every slot: the clicked slot's name control points it at
// its layer and slot before each use (layer_options_target). The whole tree, folder listings
// included, is built at construction and on every rebuild; the pop-up itself only refreshes
// the recent files, the check marks and two enable states. GUI thread only; the menu holds no
// lock of its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/files/filepath.h"
#include "controls/option_menu.h"
#include "editor/core/dispatch_bindings.h"
#include "editor/mapping/layer_options_target.h"

class hd_access;
class sampler_engine;
struct save_program_info;

namespace files {
class file_access;
}
namespace quendel::filez {
class audio_load_context;
class audio_pools;
}
namespace quendel::settings {
class oberlune_libraries;
}
namespace oberlune {
class global_data;
}
namespace vst {
class vst_library_pool;
}
namespace dsp::sampler {
class layer_audio;
}

namespace VST::quendel {

class audio_import_run;

// What every item carries: the command (0 for files and folders, -1 for separators and
// headers), the virtual-folder URL of a listed file or folder, a hosted plug-in's unique id.
struct layer_item {
    int32_t id = 0;
    std::string url;
    int32_t value = 0;
};

// The process-wide objects the menu lists and loads through; a null member serves nothing.
struct layer_menu_sources {
    files::file_access* files = nullptr;
    ::quendel::settings::oberlune_libraries* libraries = nullptr;
    // The user's folders, the file dialogs, the recent layers and the settings.
    hd_access* hd = nullptr;
    vst::vst_library_pool* plugins = nullptr;
    ::quendel::filez::audio_pools* pools = nullptr;
    // Saves the plug-in list after a refresh; none: the list is refreshed without its cache.
    oberlune::global_data* global = nullptr;
};
// The ones the engine's host objects lead to.
layer_menu_sources layer_menu_sources_of(sampler_engine& engine);

class layer_options_ex : public platform::option_menu::menu_ex<layer_item>,
                         public layer_options_target,
                         public layer_search_binding {
public:
    using node = platform::option_menu::node;
    enum command : int32_t {
        cmd_load = -111,
        cmd_save = -2,
        cmd_save_as = -3,
        cmd_save_to_favorites = -13,
        cmd_save_as_program = -14,
        cmd_clear = -4,
        cmd_revert = -5,
        cmd_recent = -81,
        cmd_favorites = -30,
        cmd_instruments = -851,
        cmd_instrument = -666,
        cmd_refresh = -99,
        cmd_programs = -31,
        cmd_options = -4331,
        cmd_import_audio = -6,
        cmd_import_midi = -66,
        cmd_rebuild = -8,
        cmd_keep_layer_settings = -187,
        cmd_keep_custom_settings = -188,
        cmd_show_custom_edit = -189,
        cmd_none = -1,
    };
    // Editor events, sent without data to the listener's message.
    static constexpr int32_t event_replace_begins = 0x10025;
    static constexpr int32_t event_replace_ends = 0x10026;
    static constexpr int32_t event_layer_written = 0x10042;
    static constexpr int32_t event_store_panel = 0x10052;
    // Layer option bits: a replacement keeps the layer's settings, or its custom controls.
    static constexpr uint32_t option_keep_layer_settings = 0x400;
    static constexpr uint32_t option_keep_custom_settings = 0x1000;
    // Set: the editor hides the layer's custom control panel.
    static constexpr uint32_t option_hide_custom_edit = 0x2000;
    // Aliases followed in a row before one is passed over.
    static constexpr int32_t alias_depth = 10;
    static constexpr const char* layer_extensions = "qwil:saro";
    static constexpr const char* header_extension = "---";
    static constexpr const char* no_layer_text = "click here...";
    static constexpr std::size_t layer_chunk_reserve = 1000000;
    static constexpr int32_t highest_bank = 16383;
    static constexpr int32_t highest_program = 127;
    static constexpr const char* no_program_name_text = "You must enter a Program Name!";
    static constexpr const char* bad_program_name_text =
        "The Program Name must not contain \"/\" or \"\\\" and must not be \".\" or \"..\"!";
    static constexpr const char* bank_range_text = "The Bank Number must be between 0 and 16383!";
    static constexpr const char* program_range_text = "The Program Number must be between 0 and 127!";
    static constexpr const char* replace_program_question = "Are you sure to replace the existing Midi Program?";
    static constexpr const char* instrument_modified_question =
        "The current Layer has been modified! Are you sure to load the new VST Instrument?";
    static constexpr const char* audio_refused_text = "One or more of the selected audio file(s) cannot be imported!";

    // The tree is built at once. text_layer_id and layer_id both take the layer id.
    layer_options_ex(const layer_menu_sources& sources, void* owner, sampler_engine& engine,
                     platform::gui::CControlListener* event_listener, std::string filter, int32_t layer);
    // The editor's: the engine's sources, no listener, an empty filter and the selected layer.
    layer_options_ex(void* owner, sampler_engine& engine);

    // The name of the layer text_layer_id, or "click here..." without one.
    void update() override;
    std::string get_text() override { return text; }
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, node* item) override;

    // Every item removed and the tree built again.
    void rebuild() override;
    // The event, without data, to the listener's message.
    void send(int32_t event) const;
    void set_search_text(const std::string& search) override { filter_text = search; }

    // Lists the folder's entries under the parent (null: the top level). With sorted_after
    // (sorted insertion) the entries go in name order among the parent's items after that one
    // (null: among all of them).
    void add_folder_items(node* parent, const files::filepath& folder, const std::string& prefix, int32_t depth,
                          bool sorted, node* sorted_after = nullptr);
    // The submenu the "/"-separated path names below the parent, made where missing.
    node* find_or_add_submenu(node* parent, const std::string& path);

    // The save-as-MIDI-program dialog: fills the record and sets its confirmed flag. None: the
    // product's own (platform::run_save_midi_program_dialog).
    std::function<void(save_program_info&)> program_dialog;
    // The editor's audio import, which "import audio files" starts; none: nothing is imported.
    audio_import_run* audio_import = nullptr;

    const layer_menu_sources sources;
    std::string filter_text;
    sampler_engine& engine;
    int32_t plugin_count = 0;
    std::string text;

private:
    struct folder_root {
        files::filepath folder;
        std::string url;
    };
    // The library the project's filter names; empty when none matches.
    struct filter_library {
        bool filtering = false; // the filter text is not empty
        bool found = false;
        std::string location;
        files::filepath user_folder;
        std::string user_url;
        // The favourites, programs and saves are the user's own: no library, or one without a
        // user folder of its own.
        bool own_folders() const { return !found || !user_folder.is_valid(); }
    };
    filter_library find_filter_library() const;
    // The user folder the saves go to (the settings' one, which the settings page may move while
    // the plug-in runs), with its URL; listed from there, a saved layer is always found again.
    folder_root user_root() const;
    void build();
    // The favourites or MIDI-programs folder: the user's own, or the filter library's.
    void add_special_folder(node* submenu, const filter_library& filter, const char* sub);
    void add_layer_roots(bool user, const filter_library& filter);
    void add_instruments(node* parent);
    void add_file(node* parent, node* before, const std::string& name, const std::string& url);
    node* insertion_point(node* parent, node* sorted_after, const std::string& name);
    node* insert_item(node* parent, node* before, const std::string& label, layer_item value, int32_t flags);
    void fill_recent(node* recent);

    // Actions (layer_options_actions.cpp).
    void load_file_item(platform::option_menu::native_view* view, int32_t layer, const std::string& url,
                        const std::string& name);
    void load_chosen(platform::option_menu::native_view* view, int32_t layer);
    // Between the replacement events; errors shown unless silent.
    void replace_from_bytes(platform::option_menu::native_view* view, int32_t layer, const std::string& bytes,
                            const files::filepath& file, const std::string& url, const std::string& name,
                            bool silent = false);
    void save(platform::option_menu::native_view* view, int32_t layer);
    void save_as(platform::option_menu::native_view* view, int32_t layer);
    // The layer, under the given name, to the file at the path (renamed into place once
    // whole); false when the layer went. The layer itself is not changed. Errors throw.
    bool write_layer(int32_t layer, const std::string& path, const std::string& name);
    // Where a save goes: asked in the filter library's folder of that name, else through the
    // user's dialog for layers or favourites. Empty when cancelled or when asking failed (told).
    struct save_place {
        std::string path;
        std::string base_name;
    };
    // A new empty layer with the user's author texts, to take a layer's place.
    std::unique_ptr<dsp::sampler::layer_audio> fresh_layer(const std::string& name,
                                                           ::quendel::filez::audio_load_context* context) const;
    // The replaced layer's carried flags and MIDI input onto the new one; false when it went.
    bool carry_into(int32_t layer, dsp::sampler::layer_audio& fresh);
    save_place choose_save_place(platform::option_menu::native_view* view, std::string name,
                                 const std::string& library_folder, bool favorites);
    void clear_layer(platform::option_menu::native_view* view, int32_t layer);
    void revert(platform::option_menu::native_view* view, int32_t layer);

    // Favourites and MIDI programs (layer_options_programs.cpp).
    void save_to_favorites(platform::option_menu::native_view* view, int32_t layer);
    void save_as_program(platform::option_menu::native_view* view, int32_t layer);
    // The dialog until its values can be used; false when cancelled.
    bool ask_program(save_program_info& info, const void* parent) const;
    // The user's, or the filter library's, MIDI-programs folder, made only where none exists in
    // any letter case.
    files::filepath programs_folder(const filter_library& filter) const;
    // The written layer takes the file's name and URL and is saved.
    void took_file(int32_t layer, const std::string& path, const std::string& name);

    // Instruments, imports and options (layer_options_instruments.cpp).
    // The listed name stands in for a plug-in that names itself nothing.
    void load_instrument(platform::option_menu::native_view* view, int32_t layer, int32_t unique_id,
                         const std::string& listed_name);
    void refresh_plugins(platform::option_menu::native_view* view);
    void import_audio(platform::option_menu::native_view* view, int32_t layer);
    void import_midi(platform::option_menu::native_view* view, int32_t layer);
    void switch_option(int32_t layer, int32_t command);

    // Found at every build; the tree owns them.
    node* recent_ = nullptr;
    node* import_audio_ = nullptr;
    node* import_midi_ = nullptr;
    node* keep_layer_ = nullptr;
    node* keep_custom_ = nullptr;
    node* show_custom_ = nullptr;
    // The file item checked at the last pop-up (with its submenus); null after a rebuild.
    node* checked_ = nullptr;
};

} // namespace VST::quendel
