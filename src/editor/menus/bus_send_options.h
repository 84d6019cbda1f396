#pragma once
// The routing menus of buses and custom channels: a mixer channel's send (its bus, pre or post,
// bypass, a new bus of any layout) and the selected sections' custom channel (or the layer's
// own output, or a new custom channel). Both rebuild their items from the mixer at every
// opening and look their channel or layer up again in every operation, so a channel deleted
// while the menu was open is simply not found. GUI thread only.
#include <cstdint>
#include <string>
#include <utility>

#include "controls/vst_control.h"
#include "editor/menus/typed_menus.h"
#include "engine/mixer/mixer_channel.h"

class sampler_engine;

namespace dsp::mixer {
class mixer;
} // namespace dsp::mixer

namespace VST::quendel {

// Item values (command, argument).
namespace routing_command {
constexpr int route = 0;        // (0, channel id); 0 routes nowhere or to the layer's output
constexpr int inert = -4;       // separators and the "surround" title
constexpr int new_channel = -5; // the "new bus" and "new custom channel" titles
constexpr int create = -8;      // (-8, layout id): a new channel of that layout, routed to
constexpr int pre = -9;
constexpr int post = -10;
constexpr int bypass = -11;
} // namespace routing_command

constexpr int32_t message_mixer_changed = 0x10029;
constexpr int32_t message_send_bypass = 0x1004D;

// " (mono)", " (stereo)", " (<short name>)" for a surround layout, "" for none or an unknown id.
std::string channel_layout_suffix(int32_t layout_id);
// The first max_chars characters and "..." when the name is longer; UTF-8 sequences stay whole.
std::string cut_channel_name(const std::string& name, size_t max_chars);
// "mono", "stereo" and the "surround" submenu of the layouts in their nine groups, below parent.
void add_layout_submenu(platform::option_menu::pair_menu& m, platform::option_menu::node* parent);

class bus_send_options : public platform::option_menu::pair_menu {
public:
    bus_send_options(dsp::mixer::mixer& mixer, VST::Controls::CVSTControlListener* listener, void* owner,
                     dsp::mixer::channel* channel, int32_t send);

    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;
    // The target's whole name; " -- " for none.
    std::string get_text() override;

    dsp::mixer::mixer& mixer;
    // The channel by id: a pointer would dangle once the strip's channel is deleted.
    const int32_t channel_id;
    const int32_t send;
    VST::Controls::CVSTControlListener* const listener;

private:
    void act(const std::pair<int, int>& value);

    // Every pass names the target: the channel and its target are looked for again only once
    // the channels change.
    dsp::mixer::channel_lookup channel_lookup_, target_lookup_;
};

class custom_output_options : public platform::option_menu::pair_menu {
public:
    custom_output_options(void* owner, sampler_engine& engine);

    // Without a single selected layer the items of the last build stay.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;
    // The channel's whole name, " -- " for the layer's output or mixed sections, "" without a layer.
    std::string get_text() override;

    sampler_engine& engine;
};

} // namespace VST::quendel
