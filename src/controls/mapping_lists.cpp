#include "controls/mapping_lists.h"

#include "engine/layer/layer_audio.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "gui/frame.h"

namespace VST::quendel {

// ---- mapping_section_name_edit ------------------------------------------------------------------

mapping_section_name_edit::mapping_section_name_edit(const CRect& size, const name_edit_look& look,
                                                     sampler_engine* the_engine)
    : text_edit(size, nullptr, 0, nullptr, CPoint(), 0.0, 0.0, nullptr, CPoint(), nullptr, CPoint(), look.text_color,
                look.selected_text_color, look.background_color, look.selection_color, look.text_color, 0, true,
                std::string(), look.max_length, look.font_name, look.font_size, look.text_offset, look.alignment, 0, 0,
                nullptr, CPoint(), 0, nullptr, std::string()),
      engine(the_engine) {
    setListener(this);
}

void mapping_section_name_edit::start_rename(int32_t index, const std::string& name) {
    section_index = index;
    text = name;
    saved_text = name;
    modified = false;
    setDirty(true);
}

void mapping_section_name_edit::valueChanged(CDrawContext*, CControl* control) {
    if (control != this || !engine) return;
    // Confirming the name as it was renames nothing.
    if (text == saved_text) return;
    // The project renames the section and its mixer channel under its own lock; an id the
    // selected layer no longer has renames nothing.
    engine->get_project().rename_selected_layer_section(section_index, text);
}

void mapping_section_name_edit::looseFocus() {
    text_edit::looseFocus();
    setVisible(false);
    setDirty(true);
    if (CView* list = getParentView()) list->setDirty(true);
}

// ---- mapping_sections_display -------------------------------------------------------------------

mapping_sections_display::mapping_sections_display(const CRect& size, CControlListener* listener,
                                                   const std::string& font, platform::option_menu::menu* shared_menu,
                                                   std::unique_ptr<mapping_list_part> owned_content,
                                                   sampler_engine* engine, const name_edit_look& look,
                                                   platform::option_menu::menu* shared_automation_menu)
    : CVSTControl(size, listener, 0),
      font_name(font),
      name_edit(CRect(size.left, size.top, size.right, size.top + look.font_size + 4), look, engine),
      automation_menu(shared_automation_menu),
      menu(shared_menu),
      content(std::move(owned_content)) {
    name_edit.setVisible(false);
    name_edit.setParentView(this);
}

mapping_sections_display::~mapping_sections_display() {
    // A frame must not keep the field it is about to lose as its focus.
    if (frame_ && frame_->getFocusView() == &name_edit) frame_->setFocusView(nullptr);
    content.reset();
    menu.reset();
    automation_menu.reset();
}

void mapping_sections_display::setParentFrame(platform::gui::CFrame* frame) {
    CVSTControl::setParentFrame(frame);
    name_edit.setParentFrame(frame);
}

void mapping_sections_display::draw(CDrawContext* context) {
    if (content)
        content->draw_list(*this, context);
    else
        CVSTControl::draw(context);
}

bool mapping_sections_display::isDirty() const {
    return content ? content->list_dirty(*this) : CVSTControl::isDirty();
}

CMouseEventResult mapping_sections_display::onMouseDown(CPoint& where, const int32_t& buttons) {
    return content ? content->list_mouse(*this, mapping_list_part::mouse::down, where, buttons)
                   : CVSTControl::onMouseDown(where, buttons);
}

CMouseEventResult mapping_sections_display::onMouseUp(CPoint& where, const int32_t& buttons) {
    return content ? content->list_mouse(*this, mapping_list_part::mouse::up, where, buttons)
                   : CVSTControl::onMouseUp(where, buttons);
}

CMouseEventResult mapping_sections_display::onMouseMoved(CPoint& where, const int32_t& buttons) {
    return content ? content->list_mouse(*this, mapping_list_part::mouse::moved, where, buttons)
                   : CVSTControl::onMouseMoved(where, buttons);
}

void mapping_sections_display::update(CDrawContext* context) {
    if (content)
        content->list_update(*this, context);
    else
        CVSTControl::update(context);
}

int32_t mapping_sections_display::get_content_height() const { return content ? content->content_height(*this) : 0; }

namespace {

// The menu tells its delegate which item was chosen; the list listens only while its pop-up is up.
struct mapping_list_choice : platform::option_menu::menu_delegate {
    void menu_item_selected(platform::option_menu::native_view*, platform::option_menu::node* item) override {
        if (const int* value = platform::option_menu::menu_ex<int>::data_of(item)) chosen = *value;
    }
    int chosen = 0;
};

} // namespace

int mapping_sections_display::popup_section_menu(const CPoint& where) {
    if (!menu) return 0;
    // An item action may take the list out of the tree or close the editor.
    platform::gui::held_views held;
    held.add(this);
    platform::gui::CFrame* frame = getFrame();
    if (frame) held.add(frame);
    memory::intrusive_ptr<platform::option_menu::menu> held_menu(menu);
    mapping_list_choice choice;
    platform::option_menu::menu_delegate* before = held_menu->delegate;
    held_menu->delegate = &choice;
    struct pressed_scope {
        CVSTControl& list;
        explicit pressed_scope(CVSTControl& l) : list(l) {
            list.popup_active = true;
            Controls::control_tracking = 1;
        }
        ~pressed_scope() {
            Controls::control_tracking = 0;
            list.popup_active = false;
        }
    };
    bool chosen = false;
    {
        pressed_scope pressed(*this);
        const CPoint origin = getFrameOrigin();
        const CPoint at(origin.x + where.x, origin.y + where.y);
        try {
            chosen = frame && frame->hasNativeView() ? held_menu->popup(frame, at) : held_menu->popup_unavailable(frame, at);
        } catch (...) {
            held_menu->delegate = before;
            throw;
        }
    }
    held_menu->delegate = before;
    setDirty(true);
    return chosen ? choice.chosen : 0;
}

// ---- the frame and its scroll bar ---------------------------------------------------------------

void mapping_sections_display_listener::valueChanged(CDrawContext*, CControl* control) {
    auto* bar = dynamic_cast<Controls::dynamic_slider*>(control);
    if (target && bar) target->scroll_changed(bar->info.position);
}

mapping_sections_display_edit::mapping_sections_display_edit(const CRect& size, CBitmap* background,
                                                             const CPoint& background_offset, uint32_t style_word,
                                                             const scroll_bar_setup& bar,
                                                             mapping_sections_display* framed)
    : CVSTControl(size, nullptr, 0, background),
      scroll_listener(nullptr),
      scroll_bar(bar.rect, &scroll_listener, scroll_bar_tag, bar.background, bar.handle, bar.pressed_handle,
                 bar.background_offset, false, bar.style, 0, 0, 1, 1, 0, bar.cap_width, bar.cap_height,
                 bar.handle_offset),
      list(framed) {
    bitmap_offsets[0] = background_offset;
    style = style_word;
    scroll_listener.set_target(this);
    scroll_bar.setParentView(this);
    if (list) list->setParentView(this);
}

mapping_sections_display_edit::~mapping_sections_display_edit() {
    if (list) list->forget();
    list = nullptr;
    scroller.reset();
}

void mapping_sections_display_edit::set_layer(dsp::sampler::layer_audio* shown) {
    layer = shown;
    if (list) {
        list->layer = shown;
        list->setDirty(true);
    }
    setDirty(true);
    if (scroller) scroller->layer_changed(*this);
}

void mapping_sections_display_edit::scroll_changed(int64_t position) {
    scroll_position = position;
    if (list) list->setDirty(true);
}

void mapping_sections_display_edit::draw(CDrawContext* context) {
    if (scroller)
        scroller->draw_frame(*this, context);
    else
        CVSTControl::draw(context);
}

bool mapping_sections_display_edit::isDirty() const {
    return scroller ? scroller->frame_dirty(*this) : CVSTControl::isDirty();
}

CMouseEventResult mapping_sections_display_edit::onMouseDown(CPoint& where, const int32_t& buttons) {
    return scroller ? scroller->frame_mouse(*this, mapping_list_part::mouse::down, where, buttons)
                    : CVSTControl::onMouseDown(where, buttons);
}

CMouseEventResult mapping_sections_display_edit::onMouseUp(CPoint& where, const int32_t& buttons) {
    return scroller ? scroller->frame_mouse(*this, mapping_list_part::mouse::up, where, buttons)
                    : CVSTControl::onMouseUp(where, buttons);
}

CMouseEventResult mapping_sections_display_edit::onMouseMoved(CPoint& where, const int32_t& buttons) {
    return scroller ? scroller->frame_mouse(*this, mapping_list_part::mouse::moved, where, buttons)
                    : CVSTControl::onMouseMoved(where, buttons);
}

bool mapping_sections_display_edit::onWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons) {
    return scroller ? scroller->frame_wheel(*this, where, distance) : CVSTControl::onWheel(where, axis, distance, buttons);
}

void mapping_sections_display_edit::onDragEnter(CDrawContext* context, platform::gui::CDragContainer* drag,
                                                const CPoint& where) {
    if (scroller) scroller->frame_drag(*this, mapping_list_part::drag::enter, context, drag, where);
}

void mapping_sections_display_edit::onDragMove(CDrawContext* context, platform::gui::CDragContainer* drag,
                                               const CPoint& where) {
    if (scroller) scroller->frame_drag(*this, mapping_list_part::drag::move, context, drag, where);
}

void mapping_sections_display_edit::onDragLeave(CDrawContext* context, platform::gui::CDragContainer* drag,
                                                const CPoint& where) {
    if (scroller) scroller->frame_drag(*this, mapping_list_part::drag::leave, context, drag, where);
}

bool mapping_sections_display_edit::onDrop(CDrawContext* context, platform::gui::CDragContainer* drag,
                                           const CPoint& where) {
    return scroller && scroller->frame_drop(*this, context, drag, where);
}

void mapping_sections_display_edit::setParentFrame(platform::gui::CFrame* frame) {
    CVSTControl::setParentFrame(frame);
    scroll_bar.setParentFrame(frame);
    if (list) list->setParentFrame(frame);
}

void mapping_sections_display_edit::update(CDrawContext* context) {
    if (scroller)
        scroller->frame_update(*this, context);
    else
        CVSTControl::update(context);
}

void mapping_sections_display_edit::scroll_to_end() {
    if (scroller) {
        scroller->scroll_to_end(*this);
        return;
    }
    scroll_bar.info.set_position(scroll_bar.info.end_position);
    scroll_changed(scroll_bar.info.position);
    setDirty(true);
}

} // namespace VST::quendel
