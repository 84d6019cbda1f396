#pragma once
// The loader of a custom control panel: reads a library's panel description (XML kept with the
// product's configuration) tag by tag, creates its controls, pictures and nested containers in
// the editor's panel container, binds them to the selected layer's custom controls or named
// layer parameters, hands named views and handler texts to a new panel script engine, runs the
// panel's imported Lua files and, at the end, its init_ui and update_ui. The editor then takes
// the new engine and handler list and the loader goes.
//
// The description, its pictures and scripts are outside bytes:
// - the reader is the forward iterator (no tree, no recursion); only `container` nests, to at
//   most max_container_depth levels, and deeper content is skipped whole;
// - numbers are held to what the views take (control_bounds.h, 16-bit coordinates, frame
//   heights and counts within their picture, velocities 0..127, at most 128 notes);
// - file references stay inside the description's library (resolve_path);
// - an error while one element is read shows its message in an "Alert!" and reading goes on;
//   a picture that is missing is told once per distinct file and load, the rest logged;
// - a description of more than max_elements elements is refused whole, with one alert;
// - all the panel's pictures together have max_picture_pixels: a picture past it is refused
//   from its header (one alert for the load, the rest logged), and only regular files are read;
// - scripts run in the engine's sandbox, all of one load under one budget (lua_obl_display):
//   a load that spends it is shown without its scripts, with one alert.
//
// Elements whose control classes come with other parts of the editor (the folder kick
// buttons, the preset and section menus) are read in full and create nothing yet; what they
// would be handed is kept in the pending list.
//
// GUI thread only. A loader is made, loaded and destroyed within one editor call.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/xml/xml_iterator.h"
#include "controls/control_bounds.h"
#include "engine/automation/automation_item.h"
#include "editor/panels/control_events.h"
#include "gui/geometry.h"

class sampler_engine;

namespace dsp::sampler {
class layer_audio;
}

namespace files {
class file_access;
}

namespace platform::gui {
class CBitmap;
class CControlListener;
class CView;
class CViewContainer;
}

namespace VST::Controls {
class bitmap_cache;
}

namespace VST::quendel {
class automation_access;
class automation_options_ex;
struct skin_colours;
}

namespace quendel::filez {
class graphic_library;
}

namespace quendel {

class lua_obl_display;

// Where the loader's alerts go: the editor shows them after its pass, titled "Alert!".
class panel_alert_sink {
public:
    virtual ~panel_alert_sink() = default;
    virtual void panel_alert(const std::string& text) = 0;
};

// What the editor hands a loader. Everything but the container may be null: a panel then has
// no layer, no file, no picture or no automation menu.
struct panel_environment {
    platform::gui::CViewContainer* container = nullptr;
    // The container's own picture, which a panel without `background` shows.
    platform::gui::CBitmap* default_background = nullptr;
    const VST::quendel::skin_colours* colours = nullptr;  // the text edits' colour table
    VST::Controls::bitmap_cache* bitmaps = nullptr;
    sampler_engine* engine = nullptr;
    VST::quendel::automation_access* automation = nullptr;
    VST::quendel::automation_options_ex* automation_menu = nullptr;
    const files::file_access* files = nullptr;
    filez::graphic_library* graphics = nullptr;
    platform::gui::CControlListener* listener = nullptr;
    void* menu_owner = nullptr;
    panel_alert_sink* alerts = nullptr;
};

// An element read whose class is still to come: what it would be handed.
struct pending_creation {
    std::string element;
    std::string class_name;
    platform::gui::CRect rect;
    std::string folder;         // data_source, resolved
    std::string address;        // "adress" or "section"
    int32_t direction = -1;     // previous 0, next 1
    int32_t slice_index = -1;   // from 0
    std::vector<int32_t> notes;
    bool auto_refresh = false;
};

class custom_panel_loader : public xml::xml_iterator {
public:
    static constexpr int max_container_depth = 32;
    static constexpr const char* default_font = "DAZEvorAderizezu";
    static constexpr const char* fallback_folder = "com.files.home/temp";
    static constexpr const char* library_root_name = "com.files.library";
    // Distinct alerts kept per load; past this many, texts are only logged.
    static constexpr std::size_t max_alerts = 32;
    // Imported files larger than a script state can hold are passed over unread.
    static constexpr uint64_t max_import_bytes = 16u * 1024u * 1024u;
    // The editor's own area (its tall window), and what all the pictures of one panel may
    // have together: four editors' worth, some 11 MB of pixels.
    static constexpr uint64_t editor_area = 898u * 765u;
    static constexpr uint64_t max_picture_pixels = 4 * editor_area;
    // The elements one description may have (see control_bounds.h).
    static constexpr int32_t max_elements = VST::Controls::bounds::max_panel_elements;
    static constexpr const char* scripts_stopped_text =
        "The panel's scripts ran longer than a panel may take to load and were stopped; the panel is shown without them.";

    // Reads the selected layer, its set and id under the engine's critical section and makes
    // the panel's script engine and an empty handler list. folder_url is the configuration
    // folder that file references are relative to.
    custom_panel_loader(const std::string& description, const std::string& folder_url,
                        const panel_environment& environment);
    ~custom_panel_loader() override;
    custom_panel_loader(const custom_panel_loader&) = delete;
    custom_panel_loader& operator=(const custom_panel_loader&) = delete;

    // Empties the panel container (its own picture back in place), reads the description, then
    // init_ui and update_ui, all the scripts under one budget. A description of more than
    // max_elements elements throws err::runtime_error before anything is changed.
    void load();
    // Exchange the new engine and handler list with the editor's; the loader destroys the old
    // ones with itself.
    void take_display(lua_obl_display*& holder) noexcept;
    void take_events(control_events_list& list) noexcept;

    // A file reference as a URL of the description's library: relative references below the
    // configuration folder, "com.files.library/..." below the library's root and
    // "com.files.base/..." in the program's content; every other root, absolute paths,
    // backslashes and "." or ".." elements give nothing.
    std::string resolve_path(std::string_view reference) const;

    lua_obl_display* get_display() const { return display_; }
    const control_events_list& get_events() const { return events_; }
    const std::vector<pending_creation>& get_pending() const { return pending_; }
    const std::string& get_base_folder() const { return base_folder_; }
    const std::string& get_library_root() const { return library_root_; }
    int32_t get_layer_set() const { return layer_set_; }
    int32_t get_layer_id() const { return layer_id_; }
    // Alerts shown and texts only logged in this load (tests).
    std::size_t get_alert_count() const { return alerted_.size(); }
    // The pixels of the distinct pictures this load took.
    uint64_t get_picture_pixels() const { return picture_pixels_; }
    // The URLs of the files import_lua elements named, in order (once each).
    const std::vector<std::string>& get_imports() const { return imports_; }
    // The description's elements, counted as the loader would read them; stops counting
    // past limit.
    static int32_t count_elements(const std::string& description, int32_t limit);

    // ---- the shapes of what elements carry (the readers' own) ---------------------------------
    struct graphics_ref {
        bool given = false;
        std::string url;
        platform::gui::CPoint offset;
        int32_t height = 0;
        int32_t width = 0;
        int32_t min_offset = 0;
        int32_t max_offset = 0;
        int32_t num_images = -1;
        std::string animation;
    };
    struct text_format {
        bool given = false;
        std::string font = default_font;
        int32_t size = 8;
        int32_t align = 1;
        platform::gui::CPoint offset;
        std::string pattern;
        platform::gui::CColor default_colour{0, 0, 0, 255};
        platform::gui::CColor editing_colour{0, 0, 0, 255};
    };
    struct element {
        std::string tag;
        std::string id;
        std::string name;
        bool visible = true;
        bool enabled = true;
        platform::gui::CRect rect;
        std::string get_focus;
        std::string loose_focus;
        std::string value_changed;
        graphics_ref background;  // background_gfx, or knob_gfx for knobs
        graphics_ref handle;
        graphics_ref reverse_button;
        graphics_ref lock_button;
        graphics_ref resize_handle;
        graphics_ref loop_button;
        text_format format;
        bool has_text_colour = false;
        std::string text_colour;
        bool has_menu = false;
        std::string menu;
    };

private:
    class bitmap_hold;

    // ---- the document ------------------------------------------------------------------------
    void read_elements(int depth);
    void dispatch(std::string_view name, int depth);
    void read_background();
    // Reads the element's children up to its own end tag (a control written as an empty
    // element ends at itself). on_content, when given, takes each `content` child.
    void read_children(element& e, const std::function<void()>* on_content = nullptr);
    void read_common_attributes(element& e);
    platform::gui::CRect read_position();
    graphics_ref read_gfx();
    graphics_ref read_handle_gfx();
    text_format read_format(int32_t default_align) const;
    // What a text-showing element without a `format` child takes: read_format's defaults.
    static text_format default_format(int32_t align);
    std::string attribute(std::string_view name, std::string_view fallback = {}) const;
    bool flag(std::string_view name, bool fallback) const;
    int32_t integer(std::string_view name, int32_t fallback) const;
    double number(std::string_view name, double fallback) const;
    bool is_empty_element() const;
    // Moves to the element's end tag (nesting counted), unless it is an empty element.
    void skip_this_element();

    // ---- the common steps ------------------------------------------------------------------
    static bool big_enough(const platform::gui::CRect& r);
    // Adds the view to the current container, then its Lua name, handlers, visibility and
    // enabled state; with_value_changed false passes an empty value_changed text.
    // False (and the view gone) when the container did not take it.
    bool finish(platform::gui::CView* view, const element& e, bool with_value_changed = true, bool with_enabled = true);
    platform::gui::CBitmap* load_bitmap(const std::string& url);
    platform::gui::CBitmap* default_bitmap(uint32_t number) const;
    void alert(const std::string& text);
    dsp::sampler::automation_item item_for(int32_t target, int32_t note = 0) const;
    std::string resolve_folder(const std::string& data_source) const;
    // The panel's layer (the selected one when the loader was made), null when it is gone.
    dsp::sampler::layer_audio* panel_layer() const;

    // ---- the elements ----------------------------------------------------------------------
    void read_knob();
    void read_fader();
    void read_switch();
    void read_parameter_display();
    void read_on_off_button();
    void read_kick_button();
    void read_step_button();
    void read_text_display();
    void read_vu_meter();
    void read_option_menu();
    void read_keyboard_key(bool slice);
    void read_container(int depth);
    void read_import_lua();
    void read_image();
    void read_slice_edit();

    panel_environment env_;
    std::string base_folder_;
    std::string library_root_;
    platform::gui::CViewContainer* current_;
    int32_t layer_set_ = 0;
    int32_t layer_id_ = 0;
    lua_obl_display* display_ = nullptr;
    control_events_list events_;
    std::vector<pending_creation> pending_;
    std::set<std::string> alerted_;
    // The pictures counted against max_picture_pixels, by URL (case folded) and by bitmap.
    std::set<std::string> picture_urls_;
    std::set<const platform::gui::CBitmap*> pictures_;
    uint64_t picture_pixels_ = 0;
    bool picture_budget_told_ = false;
    int32_t element_count_ = 0;
    std::vector<std::string> imports_;
};

} // namespace quendel
