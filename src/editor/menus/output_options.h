#pragma once
// The output routing menu of a mixer strip: off, or one of the plug-in's mono, stereo or
// surround outputs. Items carry the routing record itself; the tree is rebuilt from the
// current project's outputs at every opening, and the strip's channel is looked up again by
// id in every operation. GUI thread only.
#include <cstdint>
#include <string>

#include "editor/menus/typed_menus.h"
#include "engine/mixer/mixer_channel.h"

class sampler_engine;

namespace VST::quendel {

// "01" to "64": an output's index within its kind plus one.
std::string output_number_text(int32_t index);

class output_options : public platform::option_menu::menu_ex<dsp::sampler::audio_channel_connection> {
public:
    output_options(sampler_engine& engine, void* owner, dsp::mixer::channel* channel);

    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    // Copies the item's routing into the channel.
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;
    // "Mono ", "St. " or "Surr. " and the output's number; " -- " when the routing names no output.
    std::string get_text() override;

    sampler_engine& engine;
    const int32_t channel_id;

private:
    // Every pass names the output: the channel and its target are looked for again only once
    // the channels change.
    dsp::mixer::channel_lookup channel_lookup_, target_lookup_;
};

} // namespace VST::quendel
