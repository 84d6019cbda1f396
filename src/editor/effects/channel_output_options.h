#pragma once
// The channel-layout menus: mono, stereo and a "surround" submenu of grouped layouts (or the
// flat list of one channel count), the layout's short name on the control and a check on its
// item. The subclasses bind the menu to the selected layer, the import layouts of 3 to 9
// channels, the three surround outputs and the two convolution reverbs; each reads its target
// anew for every text and check, so a menu that outlives a target reaches nothing of it.
// GUI thread only.
#include <cstdint>
#include <string>

#include "controls/option_menu.h"
#include "controls/vst_control.h"
#include "fx/core/audio_channel_info.h"

class sampler_engine;

namespace quendel::settings {
class global_settings;
}
namespace dsp::sampler {
class pleatra_dsp_fx_module;
class pleatra_pro_dsp_fx_module;
} // namespace dsp::sampler

namespace VST::quendel {

class channel_output_options : public platform::option_menu::menu_ex<dsp::sampler::audio_channel_info> {
public:
    static constexpr const char* no_layout_text = " -- ";
    static constexpr const char* separator_text = "---------";

    // The two ints are the construction's and unused. filter: -1 every offered layout, 3 to 9
    // the flat list of that many channels, anything else no layout.
    channel_output_options(sampler_engine* engine, VST::Controls::CVSTControlListener* listener, int32_t,
                           int32_t, void* owner, bool no_mono_stereo, int32_t filter, bool mono_stereo_only);

    // The short name of the target's layout; " -- " for none and for ids past the table.
    std::string get_text() override;
    // The check on the item of the target's layout and the submenu above it; none without one.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    // The target's layout now; none (-1) when there is no target.
    virtual dsp::sampler::audio_channel_info get_channel_info() = 0;

protected:
    // Writes the chosen layout to the target and tells whoever listens.
    virtual void write(const dsp::sampler::audio_channel_info& configuration) = 0;
    void send(int32_t event);
    // Up to sixty layouts, made when the tree is first looked at.
    void make_items() override;

    sampler_engine* engine;
    VST::Controls::CVSTControlListener* listener;

private:
    void build_items();
    void add_layout_item(platform::option_menu::node* at, int32_t layout);
    void add_separator_item(platform::option_menu::node* at);

    bool no_mono_stereo_;
    int32_t filter_;
    bool mono_stereo_only_;
};

// The selected layer's layout: 0x1003A after a change.
class layer_output_channels_options : public channel_output_options {
public:
    static constexpr int32_t changed_event = 0x1003A;
    layer_output_channels_options(sampler_engine* engine, VST::Controls::CVSTControlListener* listener,
                                  void* owner)
        : channel_output_options(engine, listener, 0, 0, owner, false, -1, false) {}
    dsp::sampler::audio_channel_info get_channel_info() override;

protected:
    void write(const dsp::sampler::audio_channel_info& configuration) override;
};

// The layout assumed for imported files of one channel count (3 to 9); no event.
class import_type_channels_options : public channel_output_options {
public:
    import_type_channels_options(sampler_engine* engine, VST::Controls::CVSTControlListener* listener,
                                 void* owner, ::quendel::settings::global_settings* settings,
                                 int32_t channels)
        : channel_output_options(engine, listener, 0, 0, owner, false, channels, false), settings_(settings),
          channels_(channels) {}
    dsp::sampler::audio_channel_info get_channel_info() override;

protected:
    void write(const dsp::sampler::audio_channel_info& configuration) override;

private:
    ::quendel::settings::global_settings* settings_;
    int32_t channels_;
};

// The layout of surround output 1, 2 or 3 of the mixer: 0x10047 after a choice.
class surround_out_type_channels_options : public channel_output_options {
public:
    static constexpr int32_t changed_event = 0x10047;
    surround_out_type_channels_options(sampler_engine* engine, VST::Controls::CVSTControlListener* listener,
                                       void* owner, int32_t output)
        : channel_output_options(engine, listener, 0, 0, owner, true, -1, false), output_(output) {}
    dsp::sampler::audio_channel_info get_channel_info() override;

protected:
    void write(const dsp::sampler::audio_channel_info& configuration) override;

private:
    int32_t output_;
};

// The convolution reverbs' layout, stored through the module's setter (one atomic store of
// both words, then the impulse is prepared anew): 0x10048 to the view.
class pleatra_le_channels_options : public channel_output_options {
public:
    static constexpr int32_t changed_event = 0x10048;
    pleatra_le_channels_options(sampler_engine* engine, VST::Controls::CVSTControlListener* listener,
                                void* owner, dsp::sampler::pleatra_dsp_fx_module* module)
        : channel_output_options(engine, listener, 0, 0, owner, false, -1, false), module_(module) {}
    dsp::sampler::audio_channel_info get_channel_info() override;

protected:
    void write(const dsp::sampler::audio_channel_info& configuration) override;

private:
    dsp::sampler::pleatra_dsp_fx_module* module_;
};

class pleatra_pro_channels_options : public channel_output_options {
public:
    static constexpr int32_t changed_event = 0x10048;
    pleatra_pro_channels_options(sampler_engine* engine, VST::Controls::CVSTControlListener* listener,
                                 void* owner, dsp::sampler::pleatra_pro_dsp_fx_module* module)
        : channel_output_options(engine, listener, 0, 0, owner, false, -1, false), module_(module) {}
    dsp::sampler::audio_channel_info get_channel_info() override;

protected:
    void write(const dsp::sampler::audio_channel_info& configuration) override;

private:
    dsp::sampler::pleatra_pro_dsp_fx_module* module_;
};

} // namespace VST::quendel
