#pragma once
// The script texts of a custom panel's controls: what runs when the pointer comes onto a
// control (get_focus), leaves it (loose_focus) or the control's value changes (value_changed),
// and the panel's list of them, which follows the control under the pointer.
//
// Each control_events holds a reference to the panel's engine and to its control, so neither
// goes while the handler may still run; it is the control's delegate until it goes, and then
// it takes itself out. The list holds a reference to the hovered view too. GUI thread only.
#include <memory>
#include <string>
#include <vector>

#include "controls/vst_control.h"

namespace quendel {

class lua_obl_display;

class control_events : public VST::Controls::vst_control_delegate {
public:
    // Takes a reference to the engine and to the control; makes itself the control's delegate
    // when the control is one of the library's. name is how failures are logged.
    control_events(lua_obl_display* display, platform::gui::CView* control, std::string get_focus,
                   std::string loose_focus, std::string value_changed, std::string name = "control");
    ~control_events() override;
    control_events(const control_events&) = delete;
    control_events& operator=(const control_events&) = delete;

    // The delegate's operation: runs the value_changed text.
    void control_value_changed(VST::Controls::CVSTControl* control) override;
    // True when there is a value_changed text (it ran, or failed and was logged).
    bool value_changed();
    void get_focus();
    void loose_focus();

    platform::gui::CView* get_control() const { return control_; }
    lua_obl_display* get_display() const { return display_; }

private:
    lua_obl_display* display_;
    platform::gui::CView* control_;
    std::string get_focus_;
    std::string loose_focus_;
    std::string value_changed_;
    std::string name_;
};

class control_events_list {
public:
    control_events_list() = default;
    virtual ~control_events_list();
    control_events_list(const control_events_list&) = delete;
    control_events_list& operator=(const control_events_list&) = delete;

    // The list owns the events.
    void add(std::unique_ptr<control_events> events);
    // The view under the pointer: when it differs from the hovered one, the hovered one's
    // loose_focus text runs, then the new one's get_focus text. Views without texts run nothing.
    void set_focus(platform::gui::CView* view);
    // Forgets the hovered view without running anything (its panel is going).
    void clear_focus();
    // Exchanges the events and the hovered view.
    void swap(control_events_list& other) noexcept;
    // Drops every event, the hovered view first.
    void clear();

    platform::gui::CView* get_focus() const { return focused_; }
    std::size_t size() const { return events_.size(); }
    control_events* find(const platform::gui::CView* view) const;

private:
    std::vector<std::unique_ptr<control_events>> events_;
    platform::gui::CView* focused_ = nullptr;  // holds a reference
};

} // namespace quendel
