#pragma once
// The mapping page's editing menus on a real Oberlune instance (or two, sharing the process's
// section clipboard): layers with sections, alternates, zones, MIDI-file zones and modules made
// here, a listener that records every event with its argument, pop-ups answered by label path.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "controls/vst_control.h"
#include "editor/int_menu_rows.h"
#include "editor/menus/keygroups_options.h"
#include "engine/layer/layer_audio.h"
#include "engine/layer/layer_fixtures.h"
#include "engine/project/project.h"
#include "engine/project/zone_clipboard.h"
#include "engine/sampler_engine.h"
#include "gui_driver.h"
#include "plugin/global_data.h"
#include "plugin/vst_effect.h"

namespace keygroups_test {

using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using dsp::sampler::zone;

// An event and its argument (0 when none came).
struct event {
    int32_t id;
    int32_t argument;
    bool operator==(const event&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const event& e) {
    return out << std::hex << "0x" << e.id << std::dec << "(" << e.argument << ")";
}

class event_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void* data) override {
        events.push_back({id, int32_t(reinterpret_cast<intptr_t>(data))});
        return 0;
    }
    std::vector<int32_t> ids() const {
        std::vector<int32_t> out;
        for (const event& e : events) out.push_back(e.id);
        return out;
    }
    std::vector<event> events;
};

// One plug-in instance: its engine with one selected layer, the editor's zone clipboard and
// the mapping menu over them.
struct instance {
    instance() : plugin(new App::CVSTEffect(&gui_test::recording_host)) { layer = engine().new_layer(); }
    ~instance() { plugin->getAeffect()->dispatcher(plugin->getAeffect(), effClose, 0, 0, nullptr, 0.0f); }
    instance(const instance&) = delete;
    instance& operator=(const instance&) = delete;

    sampler_engine& engine() { return plugin->get_engine(); }
    hd_access& hd() { return plugin->get_global_data().get_hd_access(); }
    std::unique_ptr<VST::quendel::keygroups_options> make_menu() {
        return std::make_unique<VST::quendel::keygroups_options>(clip, listener, nullptr, hd(),
                                                                 plugin->get_global_data().get_audio_pools(), engine());
    }

    App::CVSTEffect* plugin;
    layer_audio* layer = nullptr;
    dsp::sampler::zone_clipboard clip;
    event_listener listener;
};

class fixture {
public:
    fixture() {
        env.set_program_folders(tmp);
        tmp.file("prefs/settings.cfg", "[Setup]\r\nversion = 1.0.3\r\nminimum mb ram to use = 0\r\n");
        first = std::make_unique<instance>();
        menu = first->make_menu();
        layer = first->layer;
    }
    fixture(const fixture&) = delete;
    fixture& operator=(const fixture&) = delete;

    // An ordinary section, list-selected when asked.
    int32_t add_section(const std::string& name, bool listed = false, layer_audio* into = nullptr) {
        dsp::sampler::keygroup_settings s;
        s.name = name;
        layer_audio& l = into ? *into : *layer;
        const int32_t id = l.add_keygroup(std::make_unique<keygroup>(s));
        l.find_section(id)->set_flag(keygroup::flag_shown, listed);
        return id;
    }
    int32_t add_alternate(const std::string& name, const std::vector<int32_t>& sections) {
        dsp::sampler::alternate a(name, 0, 0);
        a.main_slots.resize(std::max<std::size_t>(a.main_slots.size(), sections.size()));
        for (std::size_t i = 0; i < sections.size(); ++i) a.main_slots[i].section_id = sections[i];
        return layer->add_alternate(a);
    }
    zone& add_zone(int32_t section, int32_t low, int32_t high, bool selected, const std::string& name = "zone",
                   layer_audio* into = nullptr) {
        layer_audio& l = into ? *into : *layer;
        dsp::sampler::zone z = test_support::audio_zone(&sample, section, low, high);
        z.set_name(name);
        l.add_zone(z);
        zone& added = *l.get_zones().back();
        added.set_flag(zone::flag_selected, selected);
        return added;
    }
    // A zone without sample data, as the section files of these tests carry: nothing to find
    // on disk when read back.
    zone& add_bare_zone(int32_t section, int32_t low, int32_t high, bool selected, const std::string& name,
                        layer_audio* into = nullptr) {
        layer_audio& l = into ? *into : *layer;
        dsp::sampler::zone_settings keys = test_support::zone_keys(section, low, high);
        keys.name = name;
        l.add_zone(dsp::sampler::zone(keys, dsp::sampler::zone_sample(nullptr, nullptr, "")));
        zone& added = *l.get_zones().back();
        added.set_flag(zone::flag_selected, selected);
        return added;
    }
    zone& add_midi_zone(int32_t section, bool selected) {
        const dsp::sampler::zone z(test_support::zone_keys(section, 0, 127), midi::midi_region_ex(), nullptr);
        layer->add_zone(z);
        zone& added = *layer->get_zones().back();
        added.set_flag(zone::flag_selected, selected);
        return added;
    }
    std::vector<std::string> section_names(layer_audio* of = nullptr) const {
        std::vector<std::string> out;
        for (const keygroup& s : (of ? *of : *layer).get_sections())
            if (s.get_owner_alternate() == 0) out.push_back(s.get_name());
        return out;
    }
    std::vector<std::string> listed_names(layer_audio* of = nullptr) const {
        std::vector<std::string> out;
        for (const keygroup& s : (of ? *of : *layer).get_sections())
            if (s.has_flag(keygroup::flag_shown)) out.push_back(s.get_name());
        return out;
    }
    int32_t selected_zone_count(layer_audio* of = nullptr) const { return (of ? *of : *layer).count_selected_zones(); }
    dsp::sampler::keygroup* section_named(const std::string& name, layer_audio* of = nullptr) {
        for (keygroup& s : (of ? *of : *layer).get_sections())
            if (s.get_name() == name) return &s;
        return nullptr;
    }

    // The menu as it opens (dismissed), in the pop-up dump form.
    std::string shown(platform::option_menu::menu& m) {
        frame.responder.dismiss();
        m.popup(frame.frame, {});
        return frame.responder.last_menu();
    }
    std::string shown() { return shown(*menu); }
    // The dump's lines from the one starting with title, indented below it, title included.
    std::string submenu(const std::string& title) {
        const std::string all = shown();
        std::string out;
        std::size_t depth = std::string::npos;
        std::size_t at = 0;
        while (at < all.size()) {
            const std::size_t end = all.find('\n', at);
            const std::string line = all.substr(at, end - at);
            at = end == std::string::npos ? all.size() : end + 1;
            const std::size_t indent = line.find_first_not_of(' ');
            if (depth == std::string::npos) {
                if (line.find("] " + title) != std::string::npos) depth = indent, out += line + "\n";
            } else if (indent > depth) {
                out += line.substr(depth + 2) + "\n";
            } else {
                break;
            }
        }
        return out;
    }
    bool choose(const std::string& path) { return choose(*menu, path); }
    bool choose(platform::option_menu::menu& m, const std::string& path) {
        frame.responder.choose(path);
        return m.popup(frame.frame, {});
    }
    std::vector<std::string> alert_texts() {
        std::vector<std::string> out;
        for (const auto& a : frame.responder.alerts_asked()) out.push_back(a.title + ": " + a.message);
        return out;
    }
    event_listener& listener() { return first->listener; }

    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    editor_test::popup_frame frame;
    testing_support::paged_test_source sample{1000, 1, 256};
    std::unique_ptr<instance> first;
    std::unique_ptr<VST::quendel::keygroups_options> menu;
    layer_audio* layer = nullptr;
};

} // namespace keygroups_test
