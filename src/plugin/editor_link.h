#pragma once
// What the plug-in object asks of its editor around program changes and state loading. The
// editor lies above the plug-in library and implements this; an instance without an editor
// (or with one that does not) skips every step. Lock order: the caller takes the region
// before any engine lock, and the audio thread never takes it.
#include <cstdint>


namespace App {

class editor_link {
public:
    // The editor's region, held while the program or the project is replaced (the editor's
    // idle pass holds it for the whole pass). Re-entrant; every enter has its leave.
    virtual void link_enter_region() = 0;
    virtual void link_leave_region() = 0;
    virtual bool link_is_open() const = 0;
    // A numbered event; from a thread other than the editor's it is only recorded for the
    // editor's next idle pass (but the panel-state save, which acts at once).
    virtual void link_event(int32_t id, void* data) = 0;
    // The next idle pass sets every control from the engine.
    virtual void link_full_update() = 0;

protected:
    ~editor_link() = default;
};

// Holds the editor's region for a scope; without an editor it holds nothing.
class editor_region_hold {
public:
    explicit editor_region_hold(editor_link* link) noexcept : link_(link) {
        if (link_) link_->link_enter_region();
    }
    ~editor_region_hold() {
        if (link_) link_->link_leave_region();
    }
    editor_region_hold(const editor_region_hold&) = delete;
    editor_region_hold& operator=(const editor_region_hold&) = delete;

private:
    editor_link* link_;
};

// The events the plug-in object sends.
namespace editor_events {
inline constexpr int32_t full_update = 0x1000F;
inline constexpr int32_t rebind_layer_list = 0x10019;
inline constexpr int32_t clear_layer_list = 0x1001F;
inline constexpr int32_t forget_mixer = 0x1002A;
inline constexpr int32_t clear_sample_editor = 0x1003B;
inline constexpr int32_t save_panel_state = 0x10052;
} // namespace editor_events

} // namespace App
