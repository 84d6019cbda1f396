#pragma once
// The model menu of the bass preamp modeler: the models of a setup file in the bundle's
// resources (a scrambled section-and-key text, one section per model, "/" in a section name
// for submenus), the text the menu button shows, the check mark of the loaded model, and the
// loading of a chosen model. A plain item tree: the editor's option-menu control shows it.
//
// All of it runs on the editor thread; the module's own lock guards the load a choice starts.
#include <cstdint>
#include <string>

#include "base/containers/tree.h"
#include "base/files/file.h"

namespace dsp::sampler {
class bass_preamp_dsp_fx_module;
}

namespace VST::quendel {

struct bass_preamp_model_item_data {
    std::string impulse_url; // canonical sample-URL text
    std::string picture;     // picture number as text
    float model_volume = 0.0f; // dB
};

struct model_menu_item {
    static constexpr uint32_t flag_submenu = 1;
    static constexpr uint32_t flag_separator = 2;

    std::string label;
    uint32_t flags = 0;
    bool checked = false;
    bass_preamp_model_item_data data;
};

using model_menu_node = Container::tree_item_node<model_menu_item>;
using model_menu_list = Container::tree_list<model_menu_item>;

class bass_preamp_model_menu {
public:
    static constexpr const char* setup_file_name = "preamp_modeler_setup.txt";
    static constexpr const char* no_model_text = "please select...";
    static constexpr const char* separator_label = "---------";
    // Setup files past this size are refused before they are read.
    static constexpr uint64_t max_setup_file_bytes = 1 << 20;

    // Told after a chosen model was handed to the module (the view updates its controls).
    class listener {
    public:
        virtual void model_loaded() = 0;

    protected:
        ~listener() = default;
    };

    // Reads the named setup file of the bundle's resources. A missing, unreadable or oversized
    // file shows its message in one alert titled "Holvo Oberlune" and leaves the menu as far as
    // it was read (without models when nothing was).
    bass_preamp_model_menu(const std::string& file_name, dsp::sampler::bass_preamp_dsp_fx_module* module,
                           listener* to_tell = nullptr);
    bass_preamp_model_menu(const bass_preamp_model_menu&) = delete;
    bass_preamp_model_menu& operator=(const bass_preamp_model_menu&) = delete;

    // Empties the menu and reads the models of a scrambled setup file. Throws err::exception
    // for a file that is too large or cannot be read.
    void read_model_list(const files::file_ptr& file);
    // The submenu item for a "/" separated path (ASCII case ignored), made where missing;
    // null for an empty path (the top level).
    model_menu_node* find_or_add_submenu(const std::string& path);

    // "please select..." without an impulse; otherwise the impulse's file name without its
    // extension.
    std::string get_text() const;
    // Before the menu opens: the item of the module's impulse (ASCII case ignored) and the
    // submenus above it are checked, every other item is not.
    void prepare();
    // Loads the item's model into the module (dialogs allowed, at load_target).
    void item_selected(const void* load_target, const model_menu_node& item);

    model_menu_list& items() noexcept { return items_; }
    const model_menu_list& items() const noexcept { return items_; }

private:
    model_menu_list items_;
    std::string file_name_;
    dsp::sampler::bass_preamp_dsp_fx_module* module_;
    listener* listener_;
};

} // namespace VST::quendel
