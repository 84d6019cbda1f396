#pragma once
// The menu templates for the value types of the editor's option menus: MIDI inputs, output
// routings, the modifier rack's presets and (command, argument) pairs. Each item type comes
// from its own pool; the searches are the depth-first find_item_if with the match each menu
// needs; nested submenus are made from "/"-separated paths. GUI thread only.
#include <cstdint>
#include <string>
#include <utility>

#include "base/strings/tokenizer.h"
#include "controls/option_menu.h"
#include "engine/mixer/audio_channel_connection.h"
#include "engine/mixer/midi_connect.h"

namespace VST::quendel {

// An entry of the modifier rack menu: a command or preset kind, a number and a file.
struct modifier_preset_item {
    int32_t kind = 0;
    int32_t value = 0;
    std::string url;
};

// url equals the text, ASCII case ignored (lengths first).
bool modifier_preset_item_url_equals(const modifier_preset_item& item, const std::string& text);
bool modifier_preset_item_id_equals(const modifier_preset_item& item, int key);

} // namespace VST::quendel

namespace platform::option_menu {

using pair_menu = menu_ex<std::pair<int, int>>;

// A MIDI input menu: the selected pair and the short label of its item.
template <>
class option_menu_ex<dsp::sampler::midi_connect> : public menu_ex<dsp::sampler::midi_connect> {
public:
    explicit option_menu_ex(void* owner = nullptr) : menu_ex<dsp::sampler::midi_connect>(owner) {}

    std::string get_text() override { return shown_text; }
    // Check marks on the item of the selected pair and the submenu titles above it only.
    void prepare(native_view* view, const platform::gui::CPoint& point) override;
    // Takes the first item holding the pair; nothing when it is selected already or no item
    // holds it.
    void set_value(const dsp::sampler::midi_connect& connect);

    dsp::sampler::midi_connect selected;
    std::string shown_text;
};

// ---- the searches each menu makes (null when nothing matches) --------------------------------
node* find_item_by_midi_connect(node* first, node* end, const dsp::sampler::midi_connect& key);
node* find_item_by_audio_channel_connection(node* first, node* end, const dsp::sampler::audio_channel_connection& key);
// An int item holding the signed byte widened: 0xFF finds -1.
node* find_item_by_char_value(node* first, node* end, int8_t key);
node* find_item_by_pair(node* first, node* end, const std::pair<int, int>& key);

// Pair items whose value passes test(value, key).
template <class Test>
node* find_item_if(node* first, node* end, int key, Test test) {
    return find_item_if<std::pair<int, int>>(first, end, [&](const std::pair<int, int>& v) { return test(v, key); });
}
template <class Test>
node* find_item_if_ref(node* first, node* end, const int* key, Test test) {
    return find_item_if<std::pair<int, int>>(first, end, [&](const std::pair<int, int>& v) { return test(v, key); });
}
// Modifier rack items whose value passes test(value, text) or test(value, key).
template <class Test>
node* find_modifier_item_by_url_if(node* first, node* end, const std::string& text, Test test) {
    return find_item_if<VST::quendel::modifier_preset_item>(
        first, end, [&](const VST::quendel::modifier_preset_item& v) { return test(v, text); });
}
template <class Test>
node* find_item_by_int_if(node* first, node* end, int key, Test test) {
    return find_item_if<VST::quendel::modifier_preset_item>(
        first, end, [&](const VST::quendel::modifier_preset_item& v) { return test(v, key); });
}

// ---- submenus from paths ------------------------------------------------------------------------
// From the tokenizer's current token on: below parent (null: the top level), the first item whose
// label equals the token with ASCII case ignored, or a new submenu item (0, 0) at the end of
// the level; then the same one level down for the next token. The item of the last token;
// null for a path without tokens.
node* find_or_add_path_item(pair_menu& m, node* parent, strings::tokenizer& tokens);
// The item for a "/"-separated path, runs of "/" counting as one; the insert-effect chooser
// files its effects under these.
node* find_or_add_path(pair_menu& m, const std::string& path);

} // namespace platform::option_menu
