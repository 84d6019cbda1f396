#pragma once
// What the two browser key menus need of the browsers' shared information: the audition key of
// the current browser type and of the audio-file browser. The browser implements it.
#include <cstdint>

namespace VST::quendel {

class browser_key_info {
public:
    virtual ~browser_key_info() = default;
    // The key of the current browser type; 0 for a type that keeps none.
    virtual int32_t get_browser_key() const = 0;
    // Kept only by the browser types that have a key; others ignore it.
    virtual void set_browser_key(int32_t key) = 0;
    virtual int32_t get_audio_browser_key() const = 0;
    virtual void set_audio_browser_key(int32_t key) = 0;
};

} // namespace VST::quendel
