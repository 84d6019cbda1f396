#pragma once
// The base of every effect view: one view edits one effect module of an insert chain. It owns
// the title strip's bypass button (tag 0) and fold arrow (tag 1), the view's child controls
// (drawn, updated and fed with mouse events by the view itself, not by the toolkit), the open
// and folded looks, the redraw poll of the module's changed flag, and the parameter-change
// message 0x10031 that hands every edit to the layer's (or the project's) automation.
//
// The module and its chain node are not owned: the effect list that owns the view drops it
// before it lets any module of its chain go (fx_edit_view_list). GUI thread only; what the
// view writes into the module are the module's shared fields, which the audio thread reads.
#include <cstdint>
#include <string>
#include <vector>

#include "controls/automation_access.h"
#include "controls/automation_options.h"
#include "controls/vst_control.h"
#include "fx/core/dsp_fx_chain.h"

namespace VST::Controls {
class CVSTOnOffButton;
}

namespace VST::quendel {

class automation_on_off_button;

using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CCoord;
using platform::gui::CDrawContext;
using platform::gui::CMouseEventResult;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::CView;

// The numbered messages an effect view sends its listener.
inline constexpr int32_t message_parameter_change = 0x10031; // data: the automation item
inline constexpr int32_t message_view_folded = 0x1002B;      // data: the view
inline constexpr int32_t message_preset_loaded = 0x1003D;    // from a view's preset menu

// The twenty inputs of the view base, in their order.
struct fx_view_setup {
    dsp::sampler::dsp_fx_module* module = nullptr;
    dsp::sampler::dsp_fx_chain::module_node* chain_node = nullptr;
    CRect size{0, 0, 306, 18};
    VST::Controls::CVSTControlListener* listener = nullptr;
    // The automation state owner, handed to the automation-aware controls.
    automation_access* engine = nullptr;
    CBitmap* background = nullptr;
    // The control's further bitmap slots 0 to 2; the factory passes none.
    CBitmap* bitmaps[3] = {};
    CBitmap* header = nullptr;
    // The drawing origin in the background, and the control's second point.
    CPoint origin;
    CPoint second_point;
    uint32_t style = 0;
    std::string font_name;
    CColor colour_a;
    CColor colour_b;
    // The shared automation menu; the view takes no reference, its controls take their own.
    automation_options_ex* automation_menu = nullptr;
    int32_t open_height = 18;
    automation_item address;
    // Handed to the automation menu by the automation-aware controls: 1 where custom controls of
    // the selected layer can be learnt (the main page), 0 in the mixer.
    uint8_t menu_flag = 0;
    // The chain that holds the module: edits that reset the module's signal state run under its
    // lock, so that no block is rendering the module meanwhile.
    dsp::sampler::dsp_fx_chain* chain = nullptr;
};

class module_fx_edit_view;

// What a picture kept from a view's look depends on: the look and the bitmap its parts come
// from, each with its change count, the view's size and the look's place under it.
struct kept_look_key {
    CBitmap* look = nullptr;
    uint32_t look_changes = 0;
    CBitmap* images = nullptr;
    uint32_t image_changes = 0;
    CRect view;  // at the view's own origin
    CPoint origin;
    // The look, its count, the view's size and the look's place as the view has them now.
    void take_look_of(module_fx_edit_view& view);
    friend bool operator==(const kept_look_key&, const kept_look_key&) = default;
};

class module_fx_edit_view : public VST::Controls::CVSTControl, public VST::Controls::CVSTControlListener {
public:
    static constexpr int32_t folded_height = 18;
    static constexpr int32_t footer_height = 10;
    static constexpr int32_t overlay_band = 300;
    static constexpr CPoint bypass_frames{412, 107};
    static constexpr CPoint fold_frames{392, 1};
    static constexpr CPoint selection_overlay{1, 980};
    static constexpr int32_t tag_bypass = 0;
    static constexpr int32_t tag_fold = 1;
    static constexpr int32_t tag_preset = 2;

    explicit module_fx_edit_view(const fx_view_setup& setup);
    ~module_fx_edit_view() override;

    // ---- the control ---------------------------------------------------------------------------
    void draw(CDrawContext* context) override;
    // Dirty when the control part is, when the height no longer matches the fold state, when
    // the module changed (the changed flag is cleared and the controls re-read: true once), or
    // when a visible child is.
    bool isDirty() const override;
    // To the first visible child hit; a press on the background reaches none and wants no
    // further events.
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    // Moves the children along.
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void setParentView(CView* parent) override;
    void setParentFrame(platform::gui::CFrame* frame) override;
    // Every child, visible or not.
    void update(CDrawContext* context) override;

    // ---- the listener of the children ----------------------------------------------------------
    // Tags 0, 1 and 2 are handled here for every view; the others go to control_changed.
    void valueChanged(CDrawContext* context, platform::gui::CControl* control) override;
    // A numbered message addressed to the view; the base answers none.
    int32_t message(int32_t id, void* data) override;

    // ---- effect view operations ----------------------------------------------------------------
    virtual int32_t get_extra_flags() const { return 0; }
    // Reads the module's current values into the controls.
    virtual void update_controls() = 0;
    // open_height while the module is open, else 18.
    int32_t get_height() const;
    CCoord get_center() const;
    bool is_selected() const;
    // The module's selected flag; no redraw, no changed flag.
    void set_selected(bool selected);
    // A visible child's hit test holds the point.
    bool hit_child(const CPoint& where);

    // 0x10031 with the address, the module id, the index (-1 the bypass) and the value, when
    // the view has a listener.
    void send_parameter_change(int32_t index, float value);
    // Every visible child in order that the clip reaches.
    void draw_controls(CDrawContext* context);
    // The layers draw() paints under the controls (the look), and over them (the selection).
    void draw_look(CDrawContext* context);
    void draw_selection(CDrawContext* context);
    // True when a drawing in the context's clip now paints every pixel there opaquely by itself
    // (from pictures the view keeps), so that what lies under the view there need not be drawn.
    virtual bool paints_whole_clip(CDrawContext* context) {
        (void)context;
        return false;
    }
    // Hands rectangles of the view's list coordinates to the frame as parts to redraw; false
    // (nothing sent) where the view has no frame or list to tell.
    bool invalidate_parts(const CRect* parts, std::size_t count) const;

    dsp::sampler::dsp_fx_module* get_module() const { return module; }
    dsp::sampler::dsp_fx_chain::module_node* get_chain_node() const { return chain_node; }
    const automation_item& get_address() const { return address; }
    const std::vector<VST::Controls::CVSTControl*>& get_controls() const { return controls; }
    int32_t get_open_height() const { return open_height; }
    automation_on_off_button* get_bypass_button() const { return bypass_button; }
    VST::Controls::CVSTOnOffButton* get_fold_button() const { return fold_button; }

    // What the filter-view helpers build controls from.
    automation_access* get_engine() const { return engine; }
    automation_options_ex* get_automation_menu() const { return automation_menu; }
    const std::string& get_font_name() const { return font_name; }
    const CColor& get_colour_a() const { return colour_a; }
    const CColor& get_colour_b() const { return colour_b; }
    uint8_t get_menu_flag() const { return menu_flag; }
    CBitmap* get_header_bitmap() const { return get_bitmap(3); }

    // A control value read from the module: 0..1, NaN as 0.
    static float unit(double x);

protected:
    // A child control, positioned from view coordinates (the view's top-left at the origin),
    // listening to the view; the view owns it from here.
    template <class Control>
    Control* add_control(Control* control) {
        adopt(control);
        return control;
    }
    // Tags from 3 upward.
    virtual void control_changed(platform::gui::CControl* control) { (void)control; }
    // After the fold button changed the open flag: the view shows or hides its controls.
    virtual void fold_changed() {}
    // The module's open flag.
    bool is_open() const;

    dsp::sampler::dsp_fx_module* module;
    dsp::sampler::dsp_fx_chain::module_node* chain_node;
    automation_item address;
    std::string font_name;
    CColor colour_a;
    CColor colour_b;
    automation_options_ex* automation_menu;
    std::vector<VST::Controls::CVSTControl*> controls;
    int32_t open_height;
    const int32_t bitmap_open_height;
    automation_on_off_button* bypass_button = nullptr;
    VST::Controls::CVSTOnOffButton* fold_button = nullptr;
    automation_access* engine;
    VST::Controls::CVSTControl* mouse_control = nullptr;
    VST::Controls::CVSTControlListener* owner;
    uint8_t menu_flag;
    dsp::sampler::dsp_fx_chain* chain;

private:
    void adopt(VST::Controls::CVSTControl* control);
    bool poll();
    void release_controls() noexcept;
    void set_bypass(float value);
};

} // namespace VST::quendel
