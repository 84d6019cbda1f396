#pragma once
// What the plug-in object asks of its editor around program changes and state loading. The
// editor lies above the plug-in library and implements this; an instance without an editor
// (or with one that does not) skips every step. Lock order: the caller takes the region
// before any engine lock, and the audio thread never takes it.
#include <cstdint>

#include "sys/critical_region.h"

namespace App {

class editor_link {
public:
    // Held while the program or the project is replaced and while the editor's idle runs.
    virtual platform::sys::critical_region& link_region() = 0;
    virtual bool link_is_open() const = 0;
    // A numbered event; from a thread other than the editor's it is only recorded for the
    // editor's next idle pass (but the panel-state save, which acts at once).
    virtual void link_event(int32_t id, void* data) = 0;
    // The next idle pass sets every control from the engine.
    virtual void link_full_update() = 0;

protected:
    ~editor_link() = default;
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
