#pragma once
// The arranger's small menus, shared by the arranger and step sequencer pro views:
// - key_type_option_menu: the key the arrangement is written in (a major key with its relative
//   minor), twelve items;
// - arranger_keyswitch_menu: the key that switches to the edited bank; the keys of the other
//   banks are shown but cannot be chosen, so a key set here selects one bank at most;
// - arranger_mode_option_menu: easy, medium, complex or single; the edited slot is brought into
//   the new mode's range;
// - arranger_bank_option_menu: the banks (the playing one marked " *", their keys from two banks
//   on), creating and removing banks, importing a bank file from the preset folders and exporting
//   the playing bank to one.
// Stored numbers index nothing outside their tables: a key outside 0..127 selects no item, a
// key type or mode no item holds shows an empty text. GUI thread only; the bank lists the audio
// thread reads change only through the module's own operations, which build aside and splice.
#include <cstdint>
#include <functional>
#include <string>

#include "controls/key_option_menu.h"
#include "controls/option_menu.h"
#include "controls/vst_control.h"
#include "editor/menus/presets_url_base_menu.h"

class sampler_engine;

namespace dsp::sampler {
class arranger_dsp_module;
}

namespace files {
class replacement_file;
}

namespace VST::quendel {

inline constexpr int32_t arranger_menu_message = 0x1003D;

class key_type_option_menu : public platform::option_menu::menu_ex<int> {
public:
    key_type_option_menu(void* owner, dsp::sampler::arranger_dsp_module* module,
                         VST::Controls::CVSTControlListener* listener);

    std::string get_text() override;
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    // The key type only: no message, no changed flag.
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    dsp::sampler::arranger_dsp_module* module;
    VST::Controls::CVSTControlListener* listener; // kept, not used
};

class arranger_keyswitch_menu : public key_option_menu_ex {
public:
    arranger_keyswitch_menu(void* owner, dsp::sampler::arranger_dsp_module* module, sampler_engine* engine,
                            int default_key);

    // nothing (-2) with one bank or none; the edited bank's key, -1 when it has none or one
    // outside 0..127.
    int get_key() override;
    // The edited bank's key checked, every item enabled but the other banks' keys.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;

    dsp::sampler::arranger_dsp_module* module;

protected:
    void key_selected(int value) override;
};

class arranger_mode_option_menu : public platform::option_menu::menu_ex<int> {
public:
    arranger_mode_option_menu(void* owner, dsp::sampler::arranger_dsp_module* module, sampler_engine* engine,
                              VST::Controls::CVSTControlListener* listener);

    std::string get_text() override;
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    // The mode already set does nothing at all.
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    // The edited slot a mode change leaves: in range of the new mode.
    static int32_t slot_for_mode(int32_t mode, int32_t slot);

    dsp::sampler::arranger_dsp_module* module;
    sampler_engine* engine;
    VST::Controls::CVSTControlListener* listener;
};

class arranger_bank_option_menu : public presets_url_base_menu {
public:
    enum kind : int32_t {
        kind_export = -1,
        kind_file_separator = -10,
        kind_separator = -20,
        kind_create = -21,
        kind_remove = -22,
    };
    static constexpr const char* extension = "qwp";

    // The process-wide folders and libraries the engine's host objects lead to.
    arranger_bank_option_menu(void* owner, const std::string& folder_url, dsp::sampler::arranger_dsp_module* module,
                              sampler_engine& engine, VST::Controls::CVSTControlListener* listener);
    arranger_bank_option_menu(const preset_sources& sources, void* owner, const std::string& folder_url,
                              dsp::sampler::arranger_dsp_module* module, sampler_engine& engine,
                              VST::Controls::CVSTControlListener* listener);

    // "default bank", "bank 2", ...: the edited bank.
    std::string get_text() override;
    // The bank list, the commands and the import submenu, read afresh; the edited bank checked.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    // Then 0x1003D in every case, also after an error.
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    // "C-2", "C0", "C3", "G8": a key as the bank list names it (no blank).
    static std::string bank_key_name(int32_t key);
    // A bank file's bytes into the module as a new bank. Errors of our family pass on; nothing
    // is added unless the whole file reads.
    static void import_bank_bytes(dsp::sampler::arranger_dsp_module& module, const std::string& bytes);

    // Imports the file of a URL (the import submenu's items): a file that cannot be read is
    // logged on the console, an error of the reader is shown in an alert.
    void import_url(const std::string& url);
    // The playing bank into the file the save panel names in the user's bank folder.
    void export_bank(platform::option_menu::native_view* view);

    dsp::sampler::arranger_dsp_module* module;
    VST::Controls::CVSTControlListener* listener;
    // Puts the written file in place; tests make it fail.
    std::function<bool(files::replacement_file&)> put_in_place;
};

} // namespace VST::quendel
