#pragma once
// The host of hosted plug-ins' editor windows, one per instance of Oberlune: at most one
// window at a time, each a top-level window of the desktop titled with the plug-in's name and
// sized to its editor. The windows get their time from Oberlune's editor idle pass (effIdle,
// the editor's idle and a size check), not from a timer of their own, so a hosted editor is
// never called while Oberlune's editor is closed: closing it closes the window first. Every
// window remembers where it was, and the next one opens there.
//
// Threads: the GUI thread drives the windows. A slot may close its plug-in's editor from
// another thread (a preset or program change replacing the plug-in): every call takes the
// host's lock, under which the idle pass also runs, so an editor is closed, and its window
// destroyed, before the slot lets the plug-in go, and never while an idle call is inside it.
#include <memory>
#include <mutex>

#include "gui/top_level_window.h"
#include "vsthost/obl_gui_vst_fx_gui.h"

namespace vst {
class vst_plugin;
}

namespace dsp::sampler {

// One window showing one plug-in's editor.
class standard_vst_fx_window {
public:
    using position = platform::gui::top_level_window::position;
    // The content size of an editor that answers no rectangle.
    static constexpr int32_t default_size = 100;

    // Opens the window and the plug-in's editor in it; at x -1 the window is centred. A display
    // that cannot make the window leaves it without one (is_valid false).
    standard_vst_fx_window(vst::vst_plugin& plugin, void* owner, const position& at);
    // Closes the editor if it is still open, then the window.
    ~standard_vst_fx_window();
    standard_vst_fx_window(const standard_vst_fx_window&) = delete;
    standard_vst_fx_window& operator=(const standard_vst_fx_window&) = delete;

    position get_window_position() const { return position_; }
    void set_window_position(const position& at);
    // The editor's current size, when it changed.
    void resize();
    bool shows(const vst::vst_plugin* identity) const { return identity_ && identity_ == identity; }
    bool is_valid() const { return plugin_ != nullptr; }
    // The idle pass: the window's events first (the close box or its destruction closes the
    // editor once and forgets the plug-in), then effIdle, the editor's idle and the size check.
    void idle();
    platform::gui::top_level_window* get_window() const { return window_.get(); }
    // The instance the window belongs to, kept for whoever asks.
    void* get_owner() const { return owner_; }

private:
    // Closes the editor once and forgets the plug-in; the window stays until destroyed.
    void end_editor();
    void editor_size(int32_t& width, int32_t& height) const;

    vst::vst_plugin* plugin_;
    const vst::vst_plugin* identity_;
    void* owner_;
    std::unique_ptr<platform::gui::top_level_window> window_;
    position position_;
};

class obl_gui_vst_fx : public obl_gui_vst_fx_gui {
public:
    using position = standard_vst_fx_window::position;

    explicit obl_gui_vst_fx(void* owner = nullptr) : owner_(owner) {}
    ~obl_gui_vst_fx() override;

    void open(vst::vst_plugin& plugin) override;
    void close(vst::vst_plugin& plugin) override;
    bool is_open(const vst::vst_plugin* identity) const override;
    void resize(vst::vst_plugin& plugin, int32_t width, int32_t height) override;
    void close_window() override;
    bool has_window() const override;
    void idle() override;

    position get_remembered_position() const;
    // The window open now, for the tests; none when there is none.
    platform::gui::top_level_window* get_window() const;

private:
    void* owner_;
    mutable std::recursive_mutex lock_;
    std::unique_ptr<standard_vst_fx_window> window_;
    position remembered_;
};

} // namespace dsp::sampler
