#pragma once
// The list controls of the mapping editor: the list of sections, unassigned audio files and
// MIDI files with its in-place rename field, the lists of alternates, legato entries, modules
// and surround outputs built on it, and the frame that puts a vertical scroll bar beside a
// list. The rows, their drawing, selection, scrolling and dragging belong to the mapping
// editor, which fills in `content` and `scroller`. GUI thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/memory/intrusive_ptr.h"
#include "controls/option_menu.h"
#include "controls/slider.h"
#include "controls/text_edit.h"

class sampler_engine;

namespace dsp::sampler {
class layer_audio;
}

namespace VST::quendel {

using Controls::CBitmap;
using Controls::CColor;
using Controls::CControl;
using Controls::CControlListener;
using Controls::CDrawContext;
using Controls::CPoint;
using Controls::CRect;

// What the mapping editor attaches to a list or a frame; deleted with its holder.
class mapping_list_part {
public:
    virtual ~mapping_list_part() = default;
};

// The look of a rename field.
struct name_edit_look {
    CColor text_color{255, 255, 255, 255};
    CColor selected_text_color{0, 0, 0, 255};
    CColor background_color{0, 0, 0, 255};
    CColor selection_color{255, 255, 255, 255};
    std::string font_name;
    int32_t font_size = 10;
    CPoint text_offset;
    int32_t alignment = 0;
    int32_t max_length = 255;
};

// The in-place rename field of a list. It is its own listener: the commit of an edit renames
// the entry through the project.
class mapping_section_name_edit : public Controls::text_edit, public Controls::CVSTControlListener {
public:
    mapping_section_name_edit(const CRect& size, const name_edit_look& look, sampler_engine* engine);

    // The field shows the name, and Escape brings it back.
    void start_rename(int32_t index, const std::string& name);
    // The commit: the selected layer's section `section_index`, when it still exists (the
    // list may have changed meanwhile), takes the field's text; otherwise nothing changes.
    void valueChanged(CDrawContext* context, CControl* control) override;

    sampler_engine* engine;
    int32_t section_index = 0;
};

// What the construction gives a list for the rows the mapping editor draws: the text's size and
// colour, the eight list colours and the colour of the row picture, which is the list's bitmap
// slot 1.
struct mapping_list_look {
    int32_t font_size = 8;
    CColor text_colour{255, 255, 255, 255};
    std::array<CColor, 8> colours{};
    CColor row_colour{};
};

class mapping_sections_display : public Controls::CVSTControl {
public:
    // The rename field is made hidden, with the list as its parent view. The list takes the
    // content and one reference of each menu: its own option menu and the editor's shared
    // automation menu, which its rows pop up.
    mapping_sections_display(const CRect& size, CControlListener* listener, const std::string& font_name,
                             platform::option_menu::menu* menu, std::unique_ptr<mapping_list_part> content,
                             sampler_engine* engine, const name_edit_look& look,
                             platform::option_menu::menu* automation_menu = nullptr);
    // The content goes first, then the menu references, the rename field and the font name.
    ~mapping_sections_display() override;

    void setParentFrame(platform::gui::CFrame* frame) override;

    // Pops the list's own menu up at the point (list coordinates), the list marked pressed and
    // the editor's pointer tracking paused meanwhile, and redraws. The int of the item chosen,
    // which the menu has acted on by then; 0 when the pop-up was dismissed (or there is no
    // menu or native view), so that an earlier choice is never taken for this one.
    int popup_section_menu(const CPoint& where);

    // Members in reverse order of their destruction.
    std::string font_name;
    mapping_section_name_edit name_edit;
    memory::intrusive_ptr<platform::option_menu::menu> automation_menu;
    memory::intrusive_ptr<platform::option_menu::menu> menu;
    std::unique_ptr<mapping_list_part> content;

    mapping_list_look list_look;
    // Set by its frame.
    dsp::sampler::layer_audio* layer = nullptr;
};

class alternates_content_display : public mapping_sections_display {
public:
    using mapping_sections_display::mapping_sections_display;
};

class legato_content_display : public mapping_sections_display {
public:
    using mapping_sections_display::mapping_sections_display;
};

class modules_content_display : public mapping_sections_display {
public:
    using mapping_sections_display::mapping_sections_display;
};

class surround_content_display : public modules_content_display {
public:
    using modules_content_display::modules_content_display;
};

class mapping_sections_display_edit;

// Hands the scroll bar's changes to its frame.
class mapping_sections_display_listener : public Controls::CVSTControlListener {
public:
    explicit mapping_sections_display_listener(mapping_sections_display_edit* target = nullptr) : target(target) {}
    void set_target(mapping_sections_display_edit* frame) { target = frame; }
    void valueChanged(CDrawContext* context, CControl* control) override;

    mapping_sections_display_edit* target;
};

// How a frame's scroll bar looks and moves.
struct scroll_bar_setup {
    CRect rect;  // inside the frame
    CBitmap* background = nullptr;
    CBitmap* handle = nullptr;
    CBitmap* pressed_handle = nullptr;
    CPoint background_offset;
    uint32_t style = 0;
    int32_t cap_width = 9;
    int32_t cap_height = 7;
    CPoint handle_offset;
};

class mapping_sections_display_edit : public Controls::CVSTControl {
public:
    static constexpr int32_t scroll_bar_tag = 1;

    // A control with no listener and tag 0; it takes over the list (one reference).
    mapping_sections_display_edit(const CRect& size, CBitmap* background, const CPoint& background_offset,
                                  uint32_t style, const scroll_bar_setup& bar, mapping_sections_display* list);
    // The list goes first, then the scroller, then the scroll bar.
    ~mapping_sections_display_edit() override;

    // The scroll bar moved: the list shows its rows from the new position.
    virtual void scroll_changed(int64_t position);

    mapping_sections_display* get_list() const { return list; }
    // The frame and its list show the layer's entries (none: nothing); both are redrawn. The
    // layer is the editor's selected one, rebound by every full update.
    void set_layer(dsp::sampler::layer_audio* shown);
    void clear_layer() { set_layer(nullptr); }
    dsp::sampler::layer_audio* get_layer() const { return layer; }

    // Members in reverse order of their destruction; the list is released first, by hand.
    mapping_sections_display_listener scroll_listener;
    Controls::dynamic_slider scroll_bar;
    std::unique_ptr<mapping_list_part> scroller;
    int64_t scroll_position = 0;

private:
    mapping_sections_display* list;
    dsp::sampler::layer_audio* layer = nullptr;
};

} // namespace VST::quendel
