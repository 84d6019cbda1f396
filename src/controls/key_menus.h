#pragma once
// The key menus of the editor: each says where its key is read from and where a chosen key
// goes. The layer-based ones take the selected layer through the engine's critical section and
// work on it after leaving it; without a layer (or without the selected zone, alternate or
// legato entry) they show nothing and write nothing. GUI thread only.
#include <cstdint>

#include "controls/key_option_menu.h"

namespace dsp::sampler {
class dsp_modifier;
class layer_audio;
class reference_tone_dsp_fx_module;
} // namespace dsp::sampler

namespace quendel::settings {
class global_settings;
}

namespace VST::quendel {

class browser_key_info;

// ---- zones: the first selected zone shows, every selected zone takes the key ----

class zone_root_key_menu : public key_option_menu_ex {
public:
    zone_root_key_menu(void* owner, sampler_engine* engine, int default_key = 48);
    int get_key() override;

protected:
    void key_selected(int value) override;
};

class zone_low_key_menu : public key_option_menu_ex {
public:
    zone_low_key_menu(void* owner, sampler_engine* engine, int default_key = 48);
    int get_key() override;

protected:
    void key_selected(int value) override;
};

class zone_high_key_menu : public key_option_menu_ex {
public:
    zone_high_key_menu(void* owner, sampler_engine* engine, int default_key = 48);
    int get_key() override;

protected:
    void key_selected(int value) override;
};

// ---- the layer's key range: a bound never passes the other, except "learn" ----

class key_range_bottom_key_menu : public key_option_menu_ex {
public:
    key_range_bottom_key_menu(void* owner, sampler_engine* engine, int default_key = 0);
    int get_key() override;

protected:
    void key_selected(int value) override;
};

class key_range_top_key_menu : public key_option_menu_ex {
public:
    key_range_top_key_menu(void* owner, sampler_engine* engine, int default_key = 127);
    int get_key() override;

protected:
    void key_selected(int value) override;
};

// ---- the selected alternate ----

class alternate_bottom_key_menu : public key_option_menu_ex {
public:
    alternate_bottom_key_menu(void* owner, sampler_engine* engine, int default_key = 36);
    int get_key() override;

protected:
    void key_selected(int value) override;
};

class alternate_top_key_menu : public key_option_menu_ex {
public:
    alternate_top_key_menu(void* owner, sampler_engine* engine, int default_key = 36);
    int get_key() override;

protected:
    void key_selected(int value) override;
};

class alternate_counter_bottom_key_menu : public key_option_menu_ex {
public:
    alternate_counter_bottom_key_menu(void* owner, sampler_engine* engine, int default_key = 36);
    int get_key() override;

protected:
    void key_selected(int value) override;
};

class alternate_counter_top_key_menu : public key_option_menu_ex {
public:
    alternate_counter_top_key_menu(void* owner, sampler_engine* engine, int default_key = 36);
    int get_key() override;

protected:
    void key_selected(int value) override;
};

// The performance reset key of the selected alternate (none and learn stored as they are).
class perfprmance_reset_key_menu : public key_option_menu_ex {
public:
    perfprmance_reset_key_menu(void* owner, sampler_engine* engine, int default_key = 36);
    int get_key() override;

protected:
    void key_selected(int value) override;
};

// ---- the selected legato entry ----

class legato_bottom_key_menu : public key_option_menu_ex {
public:
    legato_bottom_key_menu(void* owner, sampler_engine* engine, int default_key = 36);
    int get_key() override;

protected:
    void key_selected(int value) override;
};

class legato_top_key_menu : public key_option_menu_ex {
public:
    legato_top_key_menu(void* owner, sampler_engine* engine, int default_key = 36);
    int get_key() override;

protected:
    void key_selected(int value) override;
};

class legato_ghost_key_menu : public key_option_menu_ex {
public:
    legato_ghost_key_menu(void* owner, sampler_engine* engine, int default_key = 36);
    int get_key() override;

protected:
    void key_selected(int value) override;
};

// ---- the keyswitch of the selected sections, with the three keyswitch modes ----

class section_keyswitch_menu : public key_option_menu_ex {
public:
    static constexpr int default_mode_item = -20;
    static constexpr int next_note_mode_item = -21;
    static constexpr int hold_mode_item = -22;

    // layer_id 0: the selected layer.
    section_keyswitch_menu(void* owner, sampler_engine* engine, int32_t layer_id, int default_key = -1);
    int get_key() override;
    // The current key checked, then the mode the selected sections share checked, and the mode
    // items enabled only while some section is selected.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;

    int32_t layer_id;

protected:
    // The keys, then the three mode items.
    void make_items() override;
    void key_selected(int value) override;

private:
    dsp::sampler::layer_audio* layer();

    platform::option_menu::node* mode_items_[3] = {};
};

// The root key of the layer's tuning; the pitch tables follow at once.
class tuning_root_key_menu : public key_option_menu_ex {
public:
    static constexpr int32_t root_changed_flag = 4;

    tuning_root_key_menu(void* owner, sampler_engine* engine, int default_key = 36);
    int get_key() override;

protected:
    void key_selected(int value) override;
};

// ---- one modifier's key area in one section ----

class modifier_max_area_key_menu : public key_option_menu_ex {
public:
    modifier_max_area_key_menu(void* owner, sampler_engine* engine, int default_key,
                               dsp::sampler::dsp_modifier* modifier, int32_t section_id);
    int get_key() override;

    dsp::sampler::dsp_modifier* modifier;
    int32_t section_id;

protected:
    void key_selected(int value) override;
};

class modifier_min_area_key_menu : public key_option_menu_ex {
public:
    modifier_min_area_key_menu(void* owner, sampler_engine* engine, int default_key,
                               dsp::sampler::dsp_modifier* modifier, int32_t section_id);
    int get_key() override;

    dsp::sampler::dsp_modifier* modifier;
    int32_t section_id;

protected:
    void key_selected(int value) override;
};

// ---- outside the layer ----

class reference_tone_key_menu : public key_option_menu_ex {
public:
    reference_tone_key_menu(void* owner, sampler_engine* engine, int default_key,
                            dsp::sampler::reference_tone_dsp_fx_module* module);
    int get_key() override;

    dsp::sampler::reference_tone_dsp_fx_module* module;

protected:
    void key_selected(int value) override;
};

// The setting "default root key".
class pref_root_key_menu : public key_option_menu_ex {
public:
    pref_root_key_menu(void* owner, sampler_engine* engine, int default_key,
                       ::quendel::settings::global_settings* settings);
    int get_key() override;

    ::quendel::settings::global_settings* settings;

protected:
    void key_selected(int value) override;
};

class browser_key_menu : public key_option_menu_ex {
public:
    browser_key_menu(void* owner, sampler_engine* engine, int default_key, browser_key_info* browser);
    int get_key() override;

    browser_key_info* browser;

protected:
    void key_selected(int value) override;
};

class audio_browser_key_menu : public key_option_menu_ex {
public:
    audio_browser_key_menu(void* owner, sampler_engine* engine, int default_key, browser_key_info* browser);
    int get_key() override;

    browser_key_info* browser;

protected:
    void key_selected(int value) override;
};

} // namespace VST::quendel
