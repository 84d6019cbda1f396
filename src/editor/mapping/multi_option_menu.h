#pragma once
// The layer-set menu behind the header's layer-set control: load, save, save as, save only the
// selected layers, clear and revert one layer set of the project, and the layer-set files of
// the factory, library and user folders, to load in its place ("layer set") or to add to it
// ("append layer set"). The set is found by its index at every use, never kept: a load or
// clear replaces it. The tree is built at every pop-up and removed when it closes. A save
// writes a whole new file renamed onto the old one, and the set takes the file's name and URL
// only once it is written. GUI thread only.
#include <cstdint>
#include <string>

#include "editor/mapping/document_menu_actions.h"
#include "editor/menus/presets_url_base_menu_ex.h"

namespace dsp::sampler {
class multi;
}

namespace VST::quendel {

class multi_option_menu_ex : public presets_url_base_menu_ex {
public:
    enum kind : int32_t {
        kind_file = 0,
        kind_save_as = -1, // also the separators inside the folder submenus
        kind_save = -2,
        kind_load = -3,
        kind_clear = -4,
        kind_revert = -5,
        kind_save_selected = -6,
        kind_separator = -10,
        kind_submenu = -21,
        kind_append = -100,
    };
    static constexpr const char* folder = "com.files.main/layer sets";
    static constexpr const char* folder_name = "layer sets";
    static constexpr const char* extension = "qwis";
    static constexpr const char* revert_question = "Are you sure to revert the Layer Set?";
    static constexpr const char* clear_question = "Are you sure to clear the current Layer Set?";
    static constexpr const char* load_question =
        "The current Layer Set has been modified! Are you sure to load the new Layer Set?";

    multi_option_menu_ex(const document_menu_sources& sources, sampler_engine& engine,
                         platform::gui::CControlListener* listener, int32_t index, void* owner);

    // 'A' + index, a blank and the set's name.
    std::string get_text() override;
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, node* item) override;

    // The base's document operations.
    void load_preset(const std::string& url, platform::option_menu::native_view* view, bool) override {
        load_from_url(url, view, true);
    }
    std::string get_preset_url() override { return get_current_url(); }
    void save_preset(const std::string& url, platform::option_menu::native_view* view, bool) override {
        save_to_url(url, view, true);
    }

    // The file in place of the set; it takes the file's path and URL, unmodified.
    void load_from_url(const std::string& url, platform::option_menu::native_view* parent, bool flag);
    // The set's file URL; "" for a set never saved (or no set).
    std::string get_current_url();
    // The whole set to the file the URL names (its folder must exist).
    void save_to_url(const std::string& url, platform::option_menu::native_view* parent, bool flag);
    // The file's layers added to the end of the set, which keeps its name, file and marks.
    void append_from_url(const std::string& url, platform::option_menu::native_view* parent);
    // Only the selected layers; the set's modified marks stay.
    void save_selected_to_url(const std::string& url, platform::option_menu::native_view* parent);

    // The control's index follows the project's selected layer set.
    void set_index(int32_t layer_set_index) { index = layer_set_index; }
    int32_t get_index() const noexcept { return index; }

    const document_menu_sources document_sources;
    platform::gui::CControlListener* const listener;

private:
    // f(set) inside the engine's critical section with the set at the index; false without one.
    template <class F>
    bool with_set(F&& f);
    document_access access() const { return {document_sources.files, listener}; }
    bool set_is_modified();
    void install(const std::string& bytes, platform::option_menu::native_view* parent, const files::filepath& file,
                 const std::string& url, bool append);
    void clear(platform::option_menu::native_view* parent);
    void revert(platform::option_menu::native_view* parent);
    void load_chosen(platform::option_menu::native_view* parent);
    void save(platform::option_menu::native_view* parent, int32_t kind);
    // The set (or its selected layers) to the path; name, URL and path follow once it is written.
    void save_to_path(const std::string& path, platform::option_menu::native_view* parent, bool selected_only);

    int32_t index;
};

} // namespace VST::quendel
