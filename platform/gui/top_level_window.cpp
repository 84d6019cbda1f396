#include "gui/top_level_window.h"

#include <algorithm>

namespace platform::gui {

namespace {

std::vector<headless_top_level*>& headless_windows() {
    static std::vector<headless_top_level*> windows;
    return windows;
}

std::unique_ptr<top_level_window> make_headless_top_level(const std::string& title, int32_t width, int32_t height,
                                                          const top_level_window::position& at) {
    return std::make_unique<headless_top_level>(title, width, height, at);
}

top_level_factory g_top_level_factory = &make_headless_top_level;

} // namespace

void set_top_level_factory(top_level_factory factory) noexcept {
    g_top_level_factory = factory ? factory : &make_headless_top_level;
}

std::unique_ptr<top_level_window> open_top_level(const std::string& title, int32_t width, int32_t height,
                                                 const top_level_window::position& at) {
    return g_top_level_factory(title, width, height, at);
}

headless_top_level::headless_top_level(std::string title, int32_t width, int32_t height, const position& at)
    : title_(std::move(title)), width_(width), height_(height), at_(at) {
    if (at_.x == -1) at_ = {(screen_width - width) / 2, (screen_height - height) / 2};
    sizes_.emplace_back(width, height);
    headless_windows().push_back(this);
}

headless_top_level::~headless_top_level() {
    auto& all = headless_windows();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void headless_top_level::set_content_size(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
    sizes_.emplace_back(width, height);
}

void headless_top_level::get_content_size(int32_t& width, int32_t& height) const {
    width = width_;
    height = height_;
}

const std::vector<headless_top_level*>& headless_top_level::open_windows() { return headless_windows(); }

} // namespace platform::gui
