#pragma once
// What the update routines' tests share: the editor with its standard areas and a project made
// in the test (layers with sections, a plug-in layer hosting the test instrument), readers of a
// control's value, enabled flag and visibility, and recording fakes of the views whose own
// areas have not come yet.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "construction_test_support.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/text_edit.h"
#include "editor/core/view_bindings.h"
#include "engine/layer/layer_fixtures.h"
#include "engine/project/multi.h"
#include "vsthost/vst_dsp_fx_module.h"
#include "vsthost/vst_library_pool.h"

namespace update_test {

using namespace construction_test;
using dsp::sampler::automation_item;
using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;

constexpr int32_t update_sine_id = VST_FOUR_CC('O', 'l', 'T', 's');

// "prefix" and the number, built without a string addition g++'s Release build misjudges.
inline std::string numbered(const char* prefix, long long n) {
    char text[96];
    std::snprintf(text, sizeof text, "%s%lld", prefix, n);
    return text;
}

// Writes what it was given; draws nothing.
class recording_view : public VST::Controls::CVSTControl,
                       public VST::quendel::zone_view_option_buttons,
                       public VST::quendel::layer_set_chooser,
                       public VST::quendel::mixer_view_binding,
                       public VST::quendel::modifier_list_binding {
public:
    recording_view() : CVSTControl(CRect(0, 0, 10, 10), nullptr, 0) {}
    void set_first_option(float v) override { first = v; }
    void set_second_option(float v) override { second = v; }
    void set_selected_index(int32_t i) override { index = i; }
    void set_mixer(dsp::mixer::mixer* m) override { mixer = m; }
    void set_modifiers(dsp::sampler::dsp_modifier_list* m, dsp::sampler::dsp_module_list*, int32_t id) override {
        modifiers = m;
        section_id = id;
    }
    void clear() override {
        modifiers = nullptr;
        section_id = 0;
        ++cleared;
    }
    float first = -99, second = -99;
    int32_t index = -99;
    dsp::mixer::mixer* mixer = nullptr;
    dsp::sampler::dsp_modifier_list* modifiers = nullptr;
    int32_t section_id = -99;
    int32_t cleared = 0;
};

class update_editor : public standard_editor {
public:
    explicit update_editor(App::editor_factory* factory = nullptr) : standard_editor(factory) {
        editor->update_when_opened = true;
    }

    // A layer with `count` ordinary sections (ids 1..count), the first `edited` of them
    // selected for editing and no other (a new layer edits its own section).
    layer_audio* add_layer_with_sections(int32_t count, int32_t edited) {
        layer_audio* layer = add_layer();
        for (keygroup& s : layer->get_sections()) s.set_flag(keygroup::flag_edit_selected, false);
        for (int32_t i = 1; i <= count; ++i) {
            layer->add_keygroup_keeping_id(test_support::section(i, numbered("section ", i)));
            if (i <= edited) section(layer, i)->set_flag(keygroup::flag_edit_selected, true);
        }
        return layer;
    }
    static keygroup* section(layer_audio* layer, int32_t id) { return layer->get_sections().find_by_id(id); }

    // A layer that hosts the test instrument, with its own section (id -1).
    layer_audio* add_plugin_layer() {
        const std::string folder = tmp.folder("VST Plug-Ins");
        std::filesystem::copy_file(OBERLUNE_TEST_SINE, folder + "/test_sine.so",
                                   std::filesystem::copy_options::overwrite_existing);
        vst::vst_library_pool scanned(nullptr);
        scanned.set_probe_program(OBERLUNE_VST_PROBE_PROGRAM);
        scanned.load(files::filepath(folder));
        plugin->get_global_data().get_vst_libraries().read_cache(scanned.write_cache());
        layer_audio* layer = add_layer();
        layer->get_plugin_slot()->attach(update_sine_id, "sine", "");
        if (!section(layer, keygroup::layer_section_id))
            layer->add_keygroup_keeping_id(test_support::section(keygroup::layer_section_id, "plug-in"));
        return layer;
    }

    // A value of the layer through its automation entry point: group and parameter, 0..1.
    static void set_layer_value(layer_audio* layer, int32_t group, int32_t parameter, float normalized) {
        automation_item item;
        item.target_type = automation_item::target_layer_value;
        item.group_id = group;
        item.parameter = parameter;
        layer->set_target_value(item, normalized);
    }

    bool shown(int32_t tag) const {
        auto* v = editor->control_by_tag(tag);
        return v && v->isVisible();
    }
    bool enabled(int32_t tag) const {
        auto* c = control<VST::Controls::CVSTControl>(tag);
        return c && c->isEnabled();
    }
    std::string text(int32_t tag) const {
        auto* t = control<VST::Controls::text_edit>(tag);
        return t ? t->get_text() : "<no field>";
    }
    platform::gui::CView* entry(int32_t n) const {
        return n < int32_t(editor->controls.size()) ? editor->controls[std::size_t(n)] : nullptr;
    }
    // The target an automatable control holds; type -99 for a control that holds none.
    automation_item target(int32_t tag) const {
        using namespace VST::quendel;
        auto* v = editor->control_by_tag(tag);
        if (auto* c = dynamic_cast<automation_param_display*>(v)) return c->target;
        if (auto* c = dynamic_cast<automation_knob*>(v)) return c->target;
        if (auto* c = dynamic_cast<automation_on_off_button*>(v)) return c->target;
        if (auto* c = dynamic_cast<automation_kick_button*>(v)) return c->target;
        if (auto* c = dynamic_cast<automation_vst_option_menu*>(v)) return c->target;
        automation_item none;
        none.target_type = -99;
        return none;
    }
    // The control of the tag takes the value and reports it, as a user's change does.
    void change(int32_t tag, float v) {
        auto* c = control<platform::gui::CControl>(tag);
        ASSERT_NE(c, nullptr) << tag;
        c->setValue(v);
        editor->valueChanged(nullptr, c);
    }
};

// The editor whose events are written down before its own handler takes them.
class event_recording_editor : public CVSTEffectEditor {
public:
    using CVSTEffectEditor::CVSTEffectEditor;
    int32_t message(int32_t id, void* data) override {
        events.push_back(id);
        return CVSTEffectEditor::message(id, data);
    }
    std::vector<int32_t> events;
};

class event_recording_factory : public App::editor_factory {
public:
    std::unique_ptr<platform::vst::effect_editor> make_editor(App::CVSTEffect& effect) override {
        return std::make_unique<event_recording_editor>(&effect);
    }
    static event_recording_factory& instance() {
        static event_recording_factory factory;
        return factory;
    }
};

// The update editor built as an event-recording one.
class recording_rows_editor : public update_editor {
public:
    recording_rows_editor() : update_editor(&event_recording_factory::instance()) {}
    std::vector<int32_t>& events() { return static_cast<event_recording_editor&>(*editor).events; }
};

// A view of the test's at an entry for the life of the scope, in place of what the standard
// editor put there (nothing where the view's area has not come; the zone map's geometry where a
// test wants its own): the entry holds that again before the editor closes.
class scoped_entry {
public:
    scoped_entry(CVSTEffectEditor& editor, int32_t entry, platform::gui::CView* view)
        : editor_(editor), entry_(entry), previous_(editor.controls.at(std::size_t(entry))) {
        editor.controls.at(std::size_t(entry)) = view;
    }
    ~scoped_entry() { editor_.controls.at(std::size_t(entry_)) = previous_; }
    scoped_entry(const scoped_entry&) = delete;
    scoped_entry& operator=(const scoped_entry&) = delete;

private:
    CVSTEffectEditor& editor_;
    int32_t entry_;
    platform::gui::CView* previous_;
};

} // namespace update_test
