#pragma once
// The insert-effect bank menus: a whole chain of insert effects (a section's or a mixer
// channel's) loaded from a bank file in place of the chain or added to it, copied whole or by
// selection through the pasteboard, saved as a bank, or emptied after a question. A bank is
// checked whole and read into a chain of its own that no other thread sees before the target
// changes; saves write a new file renamed into place and give the chain its URL only once the
// file is whole. The chain is looked up afresh in every operation and after every panel.
#include <cstdint>
#include <string>

#include "controls/vst_control.h"
#include "editor/menus/presets_url_base_menu.h"
#include "engine/mixer/mixer_channel.h"

namespace dsp::sampler {
class dsp_fx_chain;
}

namespace VST::quendel {

class insert_fx_presets_base_menu : public presets_url_base_menu {
public:
    enum kind : int32_t {
        bank_load = 0, // a file of "load preset"
        bank_save_as = -1,
        bank_copy = -11,
        bank_paste = -12,
        bank_copy_selected = -14,
        bank_save_selected_as = -15,
        bank_remove_all = -20,
        bank_add_submenu = -23,
        bank_load_submenu = -33,
        bank_add = -100, // a file of "add preset"
    };
    // Whoever shows the chain rebuilds its list.
    static constexpr int32_t chain_changed_event = 0x10044;

    insert_fx_presets_base_menu(const preset_sources& sources, sampler_engine& engine,
                                VST::Controls::CVSTControlListener* event_target, const std::string& folder_url,
                                void* owner, const std::string& name_filter, const std::string& extensions);

    // The chain's name (the bank it came from) as the text; no chain keeps the text.
    void update() override;
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, node* item) override;

    // The chain the menu works on now; null when there is none.
    virtual dsp::sampler::dsp_fx_chain* get_chain() = 0;
    virtual void notify_chain_changed();
    virtual void after_file_saved() {}
    // The chain's chunk (whole, or the selected modules); "" without a chain.
    std::string save_chain();
    std::string save_selected();
    // A bank's bytes into the chain: checked whole and read aside first, so that a refused
    // bank (err::runtime_error) leaves the chain as it was.
    void append_from_data(const std::string& bytes);
    void replace_from_data(const std::string& bytes);
    void set_chain_preset_url(const std::string& url);
    void remove_all_effects();
    bool is_chain_empty();

    VST::Controls::CVSTControlListener* const event_target;

private:
    void load_bank(const std::string& url, bool append);
    void copy(bool selected);
    void paste();
    void save_as(platform::option_menu::native_view* view, bool selected);
    void remove_all(platform::option_menu::native_view* view);
    void from_data(const std::string& bytes, bool replace);
};

// The insert chain of the section the section page shows (0: none).
class section_insert_fx_presets : public insert_fx_presets_base_menu {
public:
    section_insert_fx_presets(sampler_engine& engine, VST::Controls::CVSTControlListener* event_target,
                              const std::string& folder_url, void* owner, const std::string& name_filter,
                              const std::string& extensions);
    section_insert_fx_presets(const preset_sources& sources, sampler_engine& engine,
                              VST::Controls::CVSTControlListener* event_target, const std::string& folder_url,
                              void* owner, const std::string& name_filter, const std::string& extensions);
    dsp::sampler::dsp_fx_chain* get_chain() override;

    int32_t section_id = 0;
};

// The insert chain of one mixer channel.
class channel_insert_fx_presets : public insert_fx_presets_base_menu {
public:
    channel_insert_fx_presets(sampler_engine& engine, VST::Controls::CVSTControlListener* event_target,
                              const std::string& folder_url, void* owner, const std::string& name_filter,
                              const std::string& extensions, int32_t channel_id);
    channel_insert_fx_presets(const preset_sources& sources, sampler_engine& engine,
                              VST::Controls::CVSTControlListener* event_target, const std::string& folder_url,
                              void* owner, const std::string& name_filter, const std::string& extensions,
                              int32_t channel_id);
    dsp::sampler::dsp_fx_chain* get_chain() override;

    const int32_t channel_id;

private:
    dsp::mixer::channel_lookup channel_lookup_;
};

} // namespace VST::quendel
