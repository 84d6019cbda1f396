#pragma once
// The editor of a plug-in as the host sees it: a rectangle the host asks for before it makes
// the window, then open (with the host's native parent window), idle while shown, and close.
// The editor toolkit derives its frame-owning editor from this.
#include <atomic>

#include "vst/vst_interface.h"

namespace platform::vst {

class audio_effect;

class effect_editor {
public:
    explicit effect_editor(audio_effect* effect) noexcept : effect_(effect) {}
    virtual ~effect_editor() = default;
    effect_editor(const effect_editor&) = delete;
    effect_editor& operator=(const effect_editor&) = delete;

    // Hands out the editor's rectangle, which stays valid as long as the editor.
    virtual bool getRect(ERect** rect);
    // parent is the host's native window (an X11 window id on Linux).
    virtual bool open(void* parent);
    virtual void close();
    virtual void idle() {}
    // Keys the host routes to the editor; true when a view used the key.
    virtual bool onKeyDown(VstKeyCode& /*key*/) { return false; }
    virtual bool onKeyUp(VstKeyCode& /*key*/) { return false; }
    // A wheel turn the host sends through its vendor-specific call (at the pointer, no
    // buttons); true when a view used it.
    virtual bool onWheel(float /*distance*/) { return false; }

    // Any thread, before the host's close reaches the editor: every question the editor has
    // open ends at once ("cancelled"), so that none holds the thread or the locks the close
    // needs; questions asked after it end before they wait, until the editor opens again.
    void end_questions() noexcept;

    bool isOpen() const noexcept { return system_window_ != nullptr; }
    audio_effect* getEffect() const noexcept { return effect_; }
    void* getSystemWindow() const noexcept { return system_window_; }

protected:
    audio_effect* effect_;
    void* system_window_ = nullptr;
    ERect rect_{};

private:
    // The host's window, as the questions of this editor are named.
    std::atomic<void*> question_owner_{nullptr};
};

} // namespace platform::vst
