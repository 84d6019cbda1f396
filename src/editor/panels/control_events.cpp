#include "editor/panels/control_events.h"

#include "editor/panels/lua_obl_display.h"
#include "gui/view.h"

namespace quendel {

control_events::control_events(lua_obl_display* display, platform::gui::CView* control, std::string get_focus,
                               std::string loose_focus, std::string value_changed, std::string name)
    : display_(display), control_(control), get_focus_(std::move(get_focus)), loose_focus_(std::move(loose_focus)),
      value_changed_(std::move(value_changed)), name_(std::move(name)) {
    if (display_) display_->add_reference();
    if (control_) {
        control_->remember();
        if (auto* c = dynamic_cast<VST::Controls::CVSTControl*>(control_)) c->delegate = this;
    }
}

control_events::~control_events() {
    if (control_) {
        if (auto* c = dynamic_cast<VST::Controls::CVSTControl*>(control_); c && c->delegate == this) c->delegate = nullptr;
        control_->forget();
    }
    if (display_) display_->release();
}

void control_events::control_value_changed(VST::Controls::CVSTControl*) { value_changed(); }

bool control_events::value_changed() {
    if (value_changed_.empty()) return false;
    if (display_) display_->run_text(value_changed_, name_ + " value_changed");
    return true;
}

void control_events::get_focus() {
    if (display_ && !get_focus_.empty()) display_->run_text(get_focus_, name_ + " get_focus");
}

void control_events::loose_focus() {
    if (display_ && !loose_focus_.empty()) display_->run_text(loose_focus_, name_ + " loose_focus");
}

// ---- control_events_list ----------------------------------------------------------------------------

control_events_list::~control_events_list() { clear(); }

void control_events_list::add(std::unique_ptr<control_events> events) {
    if (events) events_.push_back(std::move(events));
}

control_events* control_events_list::find(const platform::gui::CView* view) const {
    if (view == nullptr) return nullptr;
    for (const auto& e : events_)
        if (e->get_control() == view) return e.get();
    return nullptr;
}

void control_events_list::set_focus(platform::gui::CView* view) {
    if (view == focused_) return;
    platform::gui::CView* old = focused_;
    focused_ = view;
    if (focused_) focused_->remember();
    // The old view stays alive until its text has run.
    if (control_events* e = find(old)) e->loose_focus();
    if (old) old->forget();
    // The loose_focus text may have moved the pointer's target; the new view is asked as it is.
    if (control_events* e = find(view)) e->get_focus();
}

void control_events_list::clear_focus() {
    if (focused_) focused_->forget();
    focused_ = nullptr;
}

void control_events_list::swap(control_events_list& other) noexcept {
    events_.swap(other.events_);
    std::swap(focused_, other.focused_);
}

void control_events_list::clear() {
    clear_focus();
    // Last added first: each event takes itself out of its control.
    while (!events_.empty()) events_.pop_back();
}

} // namespace quendel
