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

namespace platform::gui {
class CDragContainer;
}

namespace dsp::sampler {
class layer_audio;
}

namespace VST::quendel {

using Controls::CBitmap;
using Controls::CColor;
using Controls::CControl;
using Controls::CControlListener;
using Controls::CDrawContext;
using Controls::CMouseEventResult;
using Controls::CPoint;
using Controls::CRect;

class mapping_sections_display;
class mapping_sections_display_edit;

// What the mapping editor attaches to a list (its rows) or a frame (its scrolling); deleted with
// its holder. A holder without a part draws nothing and takes clicks only as a plain control.
class mapping_list_part {
public:
    enum class mouse { down, up, moved };
    enum class drag { enter, move, leave };

    virtual ~mapping_list_part() = default;

    // ---- a list's rows ----
    virtual void draw_list(mapping_sections_display&, CDrawContext*) {}
    virtual bool list_dirty(const mapping_sections_display&) const { return false; }
    virtual CMouseEventResult list_mouse(mapping_sections_display&, mouse, CPoint&, int32_t) {
        return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    virtual void list_update(mapping_sections_display&, CDrawContext*) {}
    virtual int32_t content_height(const mapping_sections_display&) const { return 0; }

    // ---- a frame's scrolling ----
    virtual void draw_frame(mapping_sections_display_edit&, CDrawContext*) {}
    virtual bool frame_dirty(const mapping_sections_display_edit&) const { return false; }
    virtual CMouseEventResult frame_mouse(mapping_sections_display_edit&, mouse, CPoint&, int32_t) {
        return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    virtual bool frame_wheel(mapping_sections_display_edit&, const CPoint&, float) { return true; }
    virtual void frame_drag(mapping_sections_display_edit&, drag, CDrawContext*, platform::gui::CDragContainer*,
                            const CPoint&) {}
    virtual bool frame_drop(mapping_sections_display_edit&, CDrawContext*, platform::gui::CDragContainer*,
                            const CPoint&) {
        return false;
    }
    virtual void frame_update(mapping_sections_display_edit&, CDrawContext*) {}
    // After the frame's layer changed, and on the editor's request to show the last rows.
    virtual void layer_changed(mapping_sections_display_edit&) {}
    virtual void scroll_to_end(mapping_sections_display_edit&) {}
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
    // Ends the edit as a text field does (a changed text commits), then hides the field.
    void looseFocus() override;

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

    // The rows are the content's.
    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    void update(CDrawContext* context) override;
    // The height of all rows, which the frame's scroll range follows.
    virtual int32_t get_content_height() const;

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

    // Background, scroll bar and list are the scroller's.
    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    bool onWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons) override;
    void onDragEnter(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    bool onDrop(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void setParentFrame(platform::gui::CFrame* frame) override;
    void update(CDrawContext* context) override;
    // The scroll range follows the content and the position goes to its end: the last rows show.
    void scroll_to_end();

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
