#pragma once
// How a layer's samples play: read from disk in blocks or held in memory, through Elastique or
// not (item set 1, the data source control), and its automatic RAM cleaner (item set 2). Item
// set 0 holds every item. A switch that reloads samples blocks the editor first and always
// unblocks it again, also when the reload fails. GUI thread only.
#include <cstdint>
#include <string>

#include "controls/option_menu.h"
#include "controls/vst_control.h"

class sampler_engine;

namespace quendel::filez {
class audio_load_context;
}

namespace dsp::sampler {
class layer_audio;
}

namespace VST::quendel {

class layer_data_mode_option_menu : public platform::option_menu::menu_ex<int> {
public:
    // Item values.
    static constexpr int read_from_hdd = 0;
    static constexpr int read_from_ram = 1;
    static constexpr int auto_ram_cleaner = 2;
    static constexpr int reset_ram_cleaner = 3;
    static constexpr int elastique = 5;

    // Layer id 0: the selected layer.
    layer_data_mode_option_menu(void* owner, bool hdd_streaming, int32_t item_set, sampler_engine& engine,
                                VST::Controls::CVSTControlListener& listener, int32_t layer_id = 0);
    ~layer_data_mode_option_menu() override = default;

    // Without a layer every mark is cleared and nothing is checked.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;
    // Set 1: "RF-HDD", "RF-RAM", "EL-HDD" or "EL-RAM"; set 2: "active" or "off"; empty for set 0
    // and without a layer.
    std::string get_text() override;

    const bool hdd_streaming;
    const int32_t item_set;
    sampler_engine& engine;
    const int32_t layer_id;
    VST::Controls::CVSTControlListener& listener;
    // How samples are reloaded: the engine's whole reload (tests make it fail).
    using sample_reload = void (*)(sampler_engine& engine, ::quendel::filez::audio_load_context& context);
    sample_reload reload_samples = nullptr;

private:
    dsp::sampler::layer_audio* find_layer();
    void send(int32_t id);
    void run(dsp::sampler::layer_audio& layer, int chosen, platform::option_menu::native_view* view);
    // The editor blocked, the reload, the editor unblocked whatever happens.
    void reload_blocked(dsp::sampler::layer_audio& layer, platform::option_menu::native_view* view, bool whole_engine);
};

} // namespace VST::quendel
