#pragma once
// The arranger's chord menu: the slot (chord, or key in single mode) whose pattern the arranger
// and step sequencer pro views edit. Its tree follows the module's mode and is rebuilt at every
// pop-up: easy offers C and C minor, medium the chord catalogue on C, complex the catalogue
// under each of the twelve roots, single every key octave by octave. An item whose slot holds a
// named pattern of the edited bank carries the pattern's name, and " (bypassed)" while it is.
//
// Slot values: root x 256 + chord type (root 0..11, type 1..112), 3072 + key in single mode;
// -1 family submenus and separators, -2 root submenus, -3 "auto chord harmonizer".
// The type names are the arranger's own table (modulation/arranger_chords.h), so the menu and
// the module's chord text never disagree. GUI thread only.
#include <cstdint>
#include <span>
#include <string>

#include "controls/option_menu.h"
#include "controls/vst_control.h"

namespace dsp::sampler {
class arranger_dsp_module;
}

namespace VST::quendel {

// One entry of a chord family: a chord type with its keys (semitones from the root, lowest
// first), or a separator (type 0).
struct arranger_chord_entry {
    int32_t type = 0;
    int32_t key_count = 0;
    int32_t keys[5] = {};
};

struct arranger_chord_family {
    const char* name;
    std::span<const arranger_chord_entry> entries;
};

// The 23 families in menu order.
std::span<const arranger_chord_family> arranger_chord_families();

class chord_type_option_menu : public platform::option_menu::menu_ex<int> {
public:
    static constexpr int32_t harmonizer_value = -3;
    static constexpr int32_t family_value = -1;
    static constexpr int32_t root_value = -2;
    static constexpr int32_t key_base = 3072;
    static constexpr const char* separator_label = "---------";
    static constexpr int32_t message_changed = 0x1003D;

    chord_type_option_menu(void* owner, dsp::sampler::arranger_dsp_module* module,
                           VST::Controls::CVSTControlListener* listener);

    // The short label of the item of the edited slot; empty when no item holds it.
    std::string get_text() override;
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    // The harmonizer toggles its option bit, any other item becomes the edited slot; then 0x1003D.
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    // The tree for the module's mode as it stands.
    void rebuild();
    // " (E G# C)": the keys' pitch classes (taken in 0..11) named, for two to five keys.
    static std::string note_list_label(int32_t root, std::span<const int32_t> offsets);

    dsp::sampler::arranger_dsp_module* module;
    VST::Controls::CVSTControlListener* listener;

private:
    void add_chord_groups(platform::option_menu::node* parent, int32_t root, const std::string& prefix);
    void add_chord_item(platform::option_menu::node* parent, int32_t root, int32_t type, const std::string& prefix,
                        const std::string& note_list);
    void add_octave_items(platform::option_menu::node* parent, int32_t pitch_class, const std::string& prefix);
};

} // namespace VST::quendel
