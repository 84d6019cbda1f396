// The browser page's controls from the editor's browser information: the type tabs, the path
// and the search text, the navigation buttons, the options only the file browsers have, and
// which type's list, headline and bars are shown. GUI thread; no engine lock (the preview
// volume is a plain value of the project).
#include <cstdint>

#include "controls/option_menu_control.h"
#include "editor/browser/global_obl_browser_info.h"
#include "editor/core/update_controls.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/menus/browser_import_menu.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"

using namespace VST::quendel::update;

namespace {

using browser_update_info = quendel::global_obl_browser_info;

// The type tabs in the order they are set, with the type each stands for.
struct browser_update_tab {
    int32_t tag;
    int32_t type;
};
constexpr browser_update_tab browser_update_tabs[] = {
    {-532, browser_update_info::type_projects},   {-533, browser_update_info::type_layer_sets},
    {-534, browser_update_info::type_layers},     {-535, browser_update_info::type_sections},
    {-536, browser_update_info::type_midi_files}, {-537, browser_update_info::type_audio_files},
};

// Each type's list, bars and headline, in the order they are shown or hidden; -588 (add) is
// the row of the two layer types.
struct browser_update_set {
    int32_t tags[4];
    int32_t count;
    bool (*shown)(int32_t type);
};
constexpr browser_update_set browser_update_sets[] = {
    {{-548, -549, -571, -582}, 4, [](int32_t t) { return t == browser_update_info::type_audio_files; }},
    {{-550, -551, -569, -583}, 4, [](int32_t t) { return t == browser_update_info::type_layers; }},
    {{-588}, 1, [](int32_t t) { return t < browser_update_info::type_projects; }},
    {{-552, -553, -568, -584}, 4, [](int32_t t) { return t == browser_update_info::type_layer_sets; }},
    {{-554, -555, -567, -585}, 4, [](int32_t t) { return t == browser_update_info::type_projects; }},
    {{-556, -557, -570, -586}, 4, [](int32_t t) { return t == browser_update_info::type_sections; }},
    {{-558, -559, -572, -587}, 4, [](int32_t t) { return t == browser_update_info::type_midi_files; }},
};

constexpr int32_t browser_update_import_menu = -560;
constexpr int32_t browser_update_key_menu = -561;

// The audio browser offers the key only for the layouts that place files from a key (the
// chromatic and one-key words).
bool browser_update_layout_takes_key(int32_t layout) {
    const int32_t kind = layout & 0xFF00;
    return kind == 0x300 || kind == 0x400;
}

// The layouts the file browser offers: every one for audio files, the chromatic ones for MIDI
// files. The items are built anew only when the kind of list changes.
void browser_update_import_layouts(const table& t, bool midi_files, int32_t layout) {
    auto* menu = menu_binding<VST::quendel::browser_import_menu>(t, browser_update_import_menu);
    if (!menu) return;
    if (menu->chromatic_only != midi_files) {
        menu->chromatic_only = midi_files;
        menu->prepare(nullptr, platform::gui::CPoint());
    }
    menu->set_value(layout);
    redraw(t, browser_update_import_menu);
}

} // namespace

void CVSTEffectEditor::update_browser_controls() {
    browser_update_info& info = *global_browser_info;
    // The two accessors that refuse a type outside 0 to 5 come first: nothing is half set.
    const std::string& path = info.get_cur_file_path_name();
    const std::string& search = info.get_search_string();
    const int32_t type = info.browser_type;
    const bool file_browser = info.is_file_browser();

    set_text(*this, -547, path);
    for (const browser_update_tab& tab : browser_update_tabs)
        set_value(*this, tab.tag, tab.type == type ? 1.0f : 0.0f);
    set_value(*this, -541, info.has_type_option() ? 1.0f : 0.0f);
    set_value(*this, -542, info.has_file_option() ? 1.0f : 0.0f);
    set_shown(*this, -541, false);
    set_shown(*this, -542, file_browser);
    // The field reports what is typed while typing goes on: its report never ends the edit.
    refresh_text(*this, -545, search);
    for (const browser_update_set& set : browser_update_sets)
        for (int32_t i = 0; i < set.count; ++i)
            set_shown(*this, set.tags[i], set.shown(type));
    set_shown(*this, browser_update_import_menu, file_browser);

    if (info.is_type_5()) {
        browser_update_import_layouts(*this, true, info.get_file_option_value());
        set_shown(*this, browser_update_key_menu, true);
    } else if (file_browser) {
        const int32_t layout = info.get_file_option_value();
        browser_update_import_layouts(*this, false, layout);
        set_shown(*this, browser_update_key_menu, browser_update_layout_takes_key(layout));
    } else {
        set_shown(*this, browser_update_key_menu, false);
    }

    set_shown(*this, -562, file_browser);
    set_shown(*this, -579, !file_browser);
    set_enabled(*this, -540, info.can_go_back());
    set_enabled(*this, -564, info.can_go_forward());
    const float level = engine.get_project().get_preview_volume().get_db();
    set_value(*this, -565, normalized(level, -120.0f, 0.0f));
    set_shown(*this, -565, type == browser_update_info::type_audio_files);
    set_value(*this, -566, info.has_type_5_option() ? 1.0f : 0.0f);
    set_shown(*this, -566, info.is_type_5());
    set_shown(*this, -580, file_browser);
    set_shown(*this, -581, file_browser);
    set_shown(*this, -602, info.is_type_5());
    for (int32_t tag : {-603, -604, -605, -606})
        set_shown(*this, tag, !file_browser);
}
