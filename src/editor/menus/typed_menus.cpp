#include "editor/menus/typed_menus.h"

#include <memory>

#include "base/strings/conversions.h"

namespace VST::quendel {

bool modifier_preset_item_url_equals(const modifier_preset_item& item, const std::string& text) {
    return strings::compare_no_case(item.url, text) == 0;
}

bool modifier_preset_item_id_equals(const modifier_preset_item& item, int key) { return item.kind == key; }

} // namespace VST::quendel

namespace platform::option_menu {

using dsp::sampler::audio_channel_connection;
using dsp::sampler::midi_connect;

void option_menu_ex<midi_connect>::prepare(native_view*, const platform::gui::CPoint&) {
    set_checked_all(items().first(), nullptr, false);
    set_checked_path(find_item_by_midi_connect(items().first(), nullptr, selected), true);
}

void option_menu_ex<midi_connect>::set_value(const midi_connect& connect) {
    if (connect == selected) return;
    if (node* n = find_item_by_midi_connect(items().first(), nullptr, connect)) {
        shown_text = n->get()->short_label;
        selected = connect;
    }
}

node* find_item_by_midi_connect(node* first, node* end, const midi_connect& key) {
    return find_item_if<midi_connect>(first, end, [&](const midi_connect& v) { return v == key; });
}

node* find_item_by_audio_channel_connection(node* first, node* end, const audio_channel_connection& key) {
    return find_item_if<audio_channel_connection>(first, end, [&](const audio_channel_connection& v) { return v == key; });
}

node* find_item_by_char_value(node* first, node* end, int8_t key) {
    const int wide = key;
    return find_item_if<int>(first, end, [wide](int v) { return v == wide; });
}

node* find_item_by_pair(node* first, node* end, const std::pair<int, int>& key) {
    return find_item_if<std::pair<int, int>>(first, end, [&](const std::pair<int, int>& v) { return v == key; });
}

node* find_or_add_path_item(pair_menu& m, node* parent, strings::tokenizer& tokens) {
    node* found = nullptr;
    while (!tokens.at_end()) {
        const std::string token = tokens.token();
        node_list& level = parent ? parent->children() : m.items();
        found = nullptr;
        for (node* n = level.first(); n; n = level.next_of(n))
            if (strings::compare_no_case(n->get()->label, token) == 0) {
                found = n;
                break;
            }
        // A failed allocation leaves the level as it was.
        if (!found) found = m.add_submenu(parent, token, {0, 0});
        tokens.next();
        parent = found;
    }
    return found;
}

node* find_or_add_path(pair_menu& m, const std::string& path) {
    strings::tokenizer tokens(path, "/");
    return find_or_add_path_item(m, nullptr, tokens);
}

} // namespace platform::option_menu
