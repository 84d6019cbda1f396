#pragma once
// The playback speed menus of the MIDI editors: one item per speed, slow to fast, each holding
// the speed code that the engine stores and plays (0 as written, 1 half, 2 double, 3 quarter,
// 4 four times). A subclass binds the menu to the one integer it reads and writes. GUI thread
// only.
#include <cstdint>

#include "controls/option_menu.h"

class sampler_engine;

namespace VST::quendel {

class midi_speed_menu : public platform::option_menu::menu_ex<int> {
public:
    static constexpr int normal_speed = 0;
    static constexpr int half_speed = 1;
    static constexpr int double_speed = 2;
    static constexpr int quarter_speed = 3;
    static constexpr int four_times_speed = 4;

    // Extended: the quarter and four-times items are there as well.
    midi_speed_menu(void* owner, bool extended);

    // The bound integer.
    virtual int32_t get_speed() = 0;
    virtual void set_speed(int32_t speed) = 0;

    const bool extended;
};

// The speed of the content browser's MIDI-file preview: the project the engine holds at the
// time of each call.
class preview_midi_speed_menu : public midi_speed_menu {
public:
    // All five speeds. A null engine reads -1, which no item holds, and ignores writes.
    preview_midi_speed_menu(void* owner, sampler_engine* engine);

    int32_t get_speed() override;
    void set_speed(int32_t speed) override;

    sampler_engine* engine;
};

} // namespace VST::quendel
