#pragma once
// What the modulation effects' views share beyond their value pairs: the note-value menu that
// takes a free rate's place while the effect follows the tempo, and the show/hide rule of a
// view whose controls show while open, some only while free running or only while synced, and
// some only on a stereo chain.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/option_menu_control.h"
#include "editor/effects/filter_view_controls.h"
#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/fx_view_pairs.h"

namespace VST::quendel {

struct fx_view_args;

// An automated note-value menu without "off" over the parameter, its first choice the item at
// this position (0 "1 / 64" .. 38 "32"); it writes the chosen position / 38 itself.
automation_vst_option_menu* make_tempo_menu(const module_fx_edit_view& view, const filter_view_looks& looks,
                                            const fx_view_args& args, const CRect& rect, int32_t tag,
                                            int32_t parameter, int32_t default_position);

// When a control of the rule shows: only while the module is open, and then always, only
// while its rate runs free, only while it follows the tempo, or only on layout 1 (stereo);
// or whatever the fold state (the title strip's).
enum class fx_shown { open, free_running, synced, stereo, always };

class fx_visibility {
public:
    void add(VST::Controls::CVSTControl* control, fx_shown when) { rule_.emplace_back(control, when); }
    void add(const std::vector<VST::Controls::CVSTControl*>& controls, fx_shown when) {
        for (VST::Controls::CVSTControl* c : controls)
            add(c, when);
    }
    // A control added before gets another condition.
    void set(VST::Controls::CVSTControl* control, fx_shown when);
    // Shows and hides; true when any control changed.
    bool apply(bool open, bool synced, bool stereo) const;

private:
    std::vector<std::pair<VST::Controls::CVSTControl*, fx_shown>> rule_;
};

// The module's chain has the two-channel layout.
bool fx_is_stereo(const dsp::sampler::dsp_fx_module& module);

// A view made of value pairs (displays, knobs, bars, sync buttons), menus that write their
// parameters themselves, and the show/hide rule: the controls read the module in update_controls,
// which runs the rule last; an edit goes through the pairs' setters; a menu's choice only
// refreshes. A view adds what it does beyond that.
template <class Module> class fx_paired_view : public module_fx_edit_view {
public:
    void update_controls() override {
        bypass_button->setValue(module->is_bypassed() ? 1.0f : 0.0f);
        pairs.update(*module);
        update_visibility();
    }
    void update_visibility() {
        if (visibility.apply(is_open(), synced(), fx_is_stereo(*module))) setDirty(true);
    }
    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    Module* get_typed_module() const { return module; }

protected:
    fx_paired_view(const fx_view_args& args, Module& effect, int32_t open_height)
        : module_fx_edit_view(args.base(open_height)), module(&effect), looks(filter_looks_of(args)) {}

    // The module follows the tempo: the free rate's pairs give way to the note menus.
    virtual bool synced() const { return false; }

    void control_changed(platform::gui::CControl* control) override {
        if (pairs.handle(
                *module, control, [this] { update_controls(); },
                [this](int32_t index, float value) { send_parameter_change(index, value); }))
            return;
        for (VST::Controls::CVSTControl* menu : menus)
            if (menu == control) update_controls();
    }
    void fold_changed() override { update_visibility(); }

    // The rows' controls, each shown while open unless its rule is set otherwise.
    void add_rows(const std::vector<fx_pair_row<Module>>& rows) { add_rows(rows, looks); }
    // Knobs on another strip.
    void add_rows(const std::vector<fx_pair_row<Module>>& rows, const filter_view_looks& these) {
        pairs.build(*this, these, rows, [this](auto* c) {
            visibility.add(c, fx_shown::open);
            return add_control(c);
        });
    }
    template <class Menu> Menu* add_menu(Menu* menu, fx_shown when = fx_shown::open) {
        add_control(menu);
        menus.push_back(menu);
        visibility.add(menu, when);
        return menu;
    }
    void show_when(std::initializer_list<int32_t> tags, fx_shown when) {
        for (int32_t tag : tags)
            if (VST::Controls::CVSTControl* c = pairs.control(tag)) visibility.set(c, when);
    }
    // The end of every view's construction: the rule, then the module's values.
    void finish() {
        update_visibility();
        update_controls();
    }

    Module* module;
    const filter_view_looks looks;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    fx_view_pairs<Module> pairs;
    std::vector<VST::Controls::CVSTControl*> menus;
    fx_visibility visibility;
};

} // namespace VST::quendel
