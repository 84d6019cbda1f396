#pragma once
// A real engine for the routing and setting menus: outputs of the test's choice, a selected
// layer with two edit-selected sections, a recording listener, and pop-ups answered by label
// path. Menus are read back as tree dumps: one line per item, indented by depth, "[x]" for a
// check, "-----" for a separator, " >" after a submenu title, "(hidden)" and "(disabled)".
#include <memory>
#include <string>
#include <vector>

#include "controls/option_menu.h"
#include "controls/vst_control.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "editor/int_menu_rows.h"
#include "voice/keygroup.h"

namespace routing_test {

inline sampler_engine_settings outputs(int32_t stereo, int32_t mono, bool surround) {
    sampler_engine_settings settings;
    settings.stereo_outputs = stereo;
    settings.mono_outputs = mono;
    settings.surround_mode = surround;
    settings.cpu_cores_to_use = 1;
    return settings;
}

class recording_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void*) override {
        messages.push_back(id);
        return 0;
    }
    std::vector<int32_t> messages;
};

inline void dump_level(const platform::option_menu::node_list& level, int depth, std::string& out) {
    using namespace platform::option_menu;
    for (const node* n = level.first(); n; n = level.next_of(n)) {
        const menu_item& item = *n->get();
        out.append(std::size_t(depth) * 2, ' ');
        if (item.flags & separator) {
            out += "-----";
        } else {
            out += (item.flags & checked) ? "[x] " : "[ ] ";
            out += item.label;
            if (item.flags & submenu) out += " >";
        }
        if (item.flags & hidden) out += " (hidden)";
        if (item.flags & disabled) out += " (disabled)";
        out += '\n';
        dump_level(n->children(), depth + 1, out);
    }
}

// The whole tree, hidden items and submenus included.
inline std::string tree(const platform::option_menu::menu& m) {
    std::string out;
    dump_level(m.items(), 0, out);
    return out;
}

// The item at a label path ("a / b"), null when missing.
inline platform::option_menu::node* item_at(platform::option_menu::menu& m, const std::string& path) {
    using namespace platform::option_menu;
    node_list* level = &m.items();
    node* found = nullptr;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find(" / ", start);
        const std::string label = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        found = nullptr;
        for (node* n = level->first(); n; n = level->next_of(n))
            if (n->get()->label == label) {
                found = n;
                break;
            }
        if (!found || end == std::string::npos) return found;
        level = &found->children();
        start = end + 3;
    }
    return found;
}

class routing_fixture {
public:
    explicit routing_fixture(sampler_engine_settings settings = outputs(1, 0, false))
        : engine(settings, 44100.0f, {}) {
        layer = engine.new_layer();
        a = add_section("a");
        b = add_section("b");
    }
    routing_fixture(const routing_fixture&) = delete;
    routing_fixture& operator=(const routing_fixture&) = delete;

    int32_t add_section(const std::string& name) {
        dsp::sampler::keygroup_settings s;
        s.name = name;
        const int32_t id = layer->add_keygroup(std::make_unique<dsp::sampler::keygroup>(s));
        select_sections({id});
        return id;
    }
    // Exactly these sections are edit-selected.
    void select_sections(const std::vector<int32_t>& ids) {
        for (dsp::sampler::keygroup& s : layer->get_sections()) {
            bool on = false;
            for (int32_t id : ids) on = on || s.get_id() == id;
            s.set_flag(dsp::sampler::keygroup::flag_edit_selected, on);
        }
    }
    dsp::sampler::keygroup& section(int32_t id) { return *layer->find_section(id); }
    dsp::mixer::mixer& mixer() { return engine.get_project().get_mixer(); }

    // Opens the menu (prepare and pop-up, dismissed) and returns its tree.
    std::string opened(platform::option_menu::menu& m) {
        frame.responder.dismiss();
        m.popup(frame.frame, {});
        return tree(m);
    }
    bool choose(platform::option_menu::menu& m, const std::string& label_path) {
        frame.responder.choose(label_path);
        return m.popup(frame.frame, {});
    }

    sampler_engine engine;
    dsp::sampler::layer_audio* layer = nullptr;
    int32_t a = 0;
    int32_t b = 0;
    recording_listener listener;
    editor_test::popup_frame frame;
};

} // namespace routing_test
