#pragma once
// The preferences page's menus of program-wide engine settings: streaming preload, cache time
// and block size, the standard output, the processors used and the minimum sample memory.
// Each shows and sets one int of the settings record that every instance shares; a value a
// slider set between the items shows the menu's fallback text and no check. The record is
// read by other threads and instances, so its ints are read and written whole (atomically).
// GUI thread only.
#include <cstdint>
#include <string>

#include "controls/option_menu.h"

namespace quendel::settings {
class global_settings;
}

namespace VST::quendel {

class engine_setting_option_menu : public platform::option_menu::menu_ex<int> {
public:
    using field = int32_t(::quendel::settings::global_settings::*);

    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;
    // The short label of the setting's item, or the fallback text.
    std::string get_text() override;

    ::quendel::settings::global_settings& settings;

protected:
    engine_setting_option_menu(void* owner, ::quendel::settings::global_settings& settings, field setting,
                               std::string fallback);
    // label, short label ("": the label), value.
    void add(const char* label, const char* short_label, int value);
    void add_separator_row();
    int32_t current() const;
    virtual void store(int value);

private:
    const field setting_;
    const std::string fallback_;
};

class preload_option_menu : public engine_setting_option_menu {
public:
    preload_option_menu(void* owner, ::quendel::settings::global_settings& settings);
};

class unload_option_menu : public engine_setting_option_menu {
public:
    unload_option_menu(void* owner, ::quendel::settings::global_settings& settings);
};

class blocksize_option_menu : public engine_setting_option_menu {
public:
    blocksize_option_menu(void* owner, ::quendel::settings::global_settings& settings);
};

class standard_output_type_option_menu : public engine_setting_option_menu {
public:
    standard_output_type_option_menu(void* owner, ::quendel::settings::global_settings& settings);
};

// The processor counts from those online (asked once, here) down to 2.
class multi_core_suport_option_menu : public engine_setting_option_menu {
public:
    multi_core_suport_option_menu(void* owner, ::quendel::settings::global_settings& settings);

protected:
    void store(int value) override;
};

class minimum_ram_use_option_menu : public engine_setting_option_menu {
public:
    minimum_ram_use_option_menu(void* owner, ::quendel::settings::global_settings& settings);
};

} // namespace VST::quendel
