#include "gui/window_port.h"

namespace platform::gui {

namespace {

std::unique_ptr<window_port> make_headless(void*, CCoord width, CCoord height) {
    return std::make_unique<headless_port>(width, height);
}

window_port_factory g_factory = &make_headless;

} // namespace

void set_window_port_factory(window_port_factory factory) noexcept { g_factory = factory ? factory : &make_headless; }

std::unique_ptr<window_port> make_window_port(void* parent, CCoord width, CCoord height) {
    return g_factory(parent, width, height);
}

headless_port::headless_port(CCoord width, CCoord height) { resize(width, height); }

headless_port::~headless_port() {
    if (image_) image_->forget();
}

void headless_port::resize(CCoord width, CCoord height) {
    if (image_) image_->forget();
    image_ = new COffscreenContext(width, height, kBlackCColor);
}

pointer_state headless_port::query_pointer() {
    if (script_.empty()) return pointer_state{last_.where, 0};
    last_ = script_.front();
    script_.pop_front();
    return last_;
}

void headless_port::script_pointer(std::vector<pointer_state> states) {
    script_.assign(states.begin(), states.end());
}

} // namespace platform::gui
