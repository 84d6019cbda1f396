#include "editor/effects/obl_gui_vst_fx.h"

#include <string>

#include "vsthost/vst_plugin.h"

namespace dsp::sampler {

// ---- one window ----

standard_vst_fx_window::standard_vst_fx_window(vst::vst_plugin& plugin, void* owner, const position& at)
    : plugin_(&plugin), identity_(&plugin), owner_(owner), position_(at) {
    int32_t width = 0, height = 0;
    editor_size(width, height);
    std::string title;
    plugin.get_effect_name(title);
    // A plug-in without an effect name is titled with its product's.
    if (title.empty()) plugin.get_product_string(title);
    window_ = platform::gui::open_top_level(title, width, height, at);
    if (!window_ || !window_->native_handle()) {
        plugin_ = nullptr;
        identity_ = nullptr;
        return;
    }
    plugin.open_editor(window_->native_handle());
    position_ = window_->get_position();
}

standard_vst_fx_window::~standard_vst_fx_window() {
    end_editor();
    window_.reset();
}

void standard_vst_fx_window::end_editor() {
    if (!plugin_) return;
    if (window_ && window_->poll() != platform::gui::top_level_window::state::gone) {
        const position p = window_->get_position();
        if (p.x != -1) position_ = p;
    }
    vst::vst_plugin* plugin = plugin_;
    plugin_ = nullptr;
    identity_ = nullptr;
    plugin->close_editor();
}

void standard_vst_fx_window::editor_size(int32_t& width, int32_t& height) const {
    ERect rect{0, 0, default_size, default_size};
    if (plugin_) plugin_->get_editor_rect(rect);
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    // An empty answer counts as none.
    if (width <= 0 || height <= 0) width = height = default_size;
}

void standard_vst_fx_window::set_window_position(const position& at) {
    position_ = at;
    if (window_) window_->move_to(at);
}

void standard_vst_fx_window::resize() {
    if (!plugin_ || !window_) return;
    int32_t width = 0, height = 0, shown_width = 0, shown_height = 0;
    editor_size(width, height);
    window_->get_content_size(shown_width, shown_height);
    if (width != shown_width || height != shown_height) window_->set_content_size(width, height);
}

void standard_vst_fx_window::idle() {
    if (!plugin_ || !window_) return;
    using state = platform::gui::top_level_window::state;
    if (window_->poll() != state::shown) {
        end_editor();
        return;
    }
    if (const position at = window_->get_position(); at.x != -1) position_ = at;
    plugin_->idle_plugin();
    plugin_->idle_editor();
    resize();
}

// ---- the host ----

obl_gui_vst_fx::~obl_gui_vst_fx() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    window_.reset();
}

void obl_gui_vst_fx::open(vst::vst_plugin& plugin) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (window_ && window_->shows(&plugin)) return;
    // The other plug-in's editor closes; its place is the new one's.
    close_window();
    window_ = std::make_unique<standard_vst_fx_window>(plugin, owner_, remembered_);
    if (!window_->is_valid()) {
        window_.reset();
        return;
    }
    remembered_ = window_->get_window_position();
}

void obl_gui_vst_fx::close(vst::vst_plugin& plugin) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (window_ && window_->shows(&plugin)) close_window();
}

bool obl_gui_vst_fx::is_open(const vst::vst_plugin* identity) const {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return identity && window_ && window_->shows(identity);
}

void obl_gui_vst_fx::resize(vst::vst_plugin& plugin, int32_t, int32_t) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // The window reads the size from the editor itself.
    if (window_ && window_->shows(&plugin)) window_->resize();
}

void obl_gui_vst_fx::close_window() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!window_) return;
    std::unique_ptr<standard_vst_fx_window> gone = std::move(window_);
    const position before = gone->get_window_position();
    gone.reset();
    if (before.x != -1) remembered_ = before;
}

bool obl_gui_vst_fx::has_window() const {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return window_ != nullptr;
}

void obl_gui_vst_fx::idle() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!window_) return;
    window_->idle();
    const position p = window_->get_window_position();
    if (p.x != -1) remembered_ = p;
    // A window whose editor ended (its close box, or destroyed from outside) goes.
    if (!window_->is_valid()) window_.reset();
}

obl_gui_vst_fx::position obl_gui_vst_fx::get_remembered_position() const {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return remembered_;
}

platform::gui::top_level_window* obl_gui_vst_fx::get_window() const {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return window_ ? window_->get_window() : nullptr;
}

} // namespace dsp::sampler
