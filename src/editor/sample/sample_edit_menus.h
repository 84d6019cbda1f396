#pragma once
// The sample page's two option menus and its info line. The zoom menu jumps to the sample's
// start or end at full zoom; the info menu chooses what the info line tells, which channels
// the waveform draws, refreshes the zone from its file and switches slice edit mode. GUI
// thread only.
#include <cstdint>
#include <string>
#include <utility>

#include "controls/option_menu.h"

namespace VST::quendel {

class audio_edit_view;

// Fields of the info line, and slice edit mode.
namespace info_flags {
inline constexpr int32_t name = 0x01;
inline constexpr int32_t sample_rate = 0x02;
inline constexpr int32_t bit_depth = 0x04;
inline constexpr int32_t file_type = 0x08;
inline constexpr int32_t duration = 0x10;
inline constexpr int32_t frames = 0x20;
inline constexpr int32_t size = 0x40;
inline constexpr int32_t slice_edit = 0x80;
inline constexpr int32_t initial = 0x57;
} // namespace info_flags

// What the info line describes.
struct info_line_facts {
    std::string file_name; // the sample's URL or path; the part after the last "/" is shown
    uint32_t bits_per_sample = 0;
    double sample_rate = 1.0; // 1 without a source
    int32_t file_type = 0;    // 1 WAV, 2 AIFF, 3 OGG
    int64_t length = 0;
    uint32_t channels = 0;
};

// "kick.wav / 16 bit / 44.1 kHz / 0:0:2.0 / 0.3 MB": the enabled fields in their order, each
// after " / ", written without the process locale.
std::string compose_info_line(int32_t flags, const info_line_facts& facts);
// 44100 "44.1 kHz", 22050 "22.05 kHz", 48000 "48 kHz", 500 "500 Hz".
std::string format_sample_rate(int64_t rate);

class audio_zoom_options : public platform::option_menu::menu_ex<int> {
public:
    static constexpr int show_start = 1;
    static constexpr int show_end = 2;

    explicit audio_zoom_options(audio_edit_view* page, void* owner = nullptr);
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    audio_edit_view* page;
};

class audio_info_display_options : public platform::option_menu::menu_ex<std::pair<int, int>> {
public:
    // Actions of the items without a flag.
    static constexpr int action_separator = -1;
    static constexpr int action_toggle_channel = -2;
    static constexpr int action_only_channel = -3;
    static constexpr int action_all_channels = -4;
    static constexpr int action_export_midi = -5;
    static constexpr int action_create_midi = -6;
    static constexpr int action_update_file = -7;

    explicit audio_info_display_options(audio_edit_view* page, void* owner = nullptr);
    // Fills the tree from the flags, the channel count and the mask.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;
    // The action itself, for the pop-up and for tests.
    void select(int action, int argument);
    void build_items();

    int32_t flags = info_flags::initial;
    uint32_t channel_count = 0;
    uint32_t channel_mask = ~0u;
    audio_edit_view* page;
};

} // namespace VST::quendel
