#pragma once
// The surround panner view's two menus: the channel mode (stereo, mono, surround) and the
// motion type of the two sources. Both write straight into the module and tell the view with
// 0x1004A; what they show and check is read from the module each time. GUI thread only.
#include <cstdint>
#include <string>

#include "controls/option_menu.h"
#include "controls/vst_control.h"

class sampler_engine;

namespace dsp::sampler {
class surround_panner_dsp_fx_module;
}

namespace VST::quendel {

// The shared part: the items, the text and the check of the module's value.
class surround_panner_menu_base : public platform::option_menu::menu_ex<int> {
public:
    static constexpr int32_t changed_event = 0x1004A;
    static constexpr const char* separator_text = "--------";

    std::string get_text() override;
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

protected:
    surround_panner_menu_base(void* owner, dsp::sampler::surround_panner_dsp_fx_module* module,
                              sampler_engine* engine, VST::Controls::CVSTControlListener* listener);
    void add_entry(const char* label, int value);
    void add_separator_entry();
    virtual int read() const = 0;
    virtual void store(int value) = 0;

    dsp::sampler::surround_panner_dsp_fx_module* module;
    sampler_engine* engine;
    VST::Controls::CVSTControlListener* listener;
};

class surround_panner_mode : public surround_panner_menu_base {
public:
    surround_panner_mode(void* owner, dsp::sampler::surround_panner_dsp_fx_module* module,
                         sampler_engine* engine, VST::Controls::CVSTControlListener* listener);

protected:
    int read() const override;
    void store(int value) override;
};

class surround_panner_type : public surround_panner_menu_base {
public:
    surround_panner_type(void* owner, dsp::sampler::surround_panner_dsp_fx_module* module,
                         sampler_engine* engine, VST::Controls::CVSTControlListener* listener);

protected:
    int read() const override;
    void store(int value) override;
};

} // namespace VST::quendel
