#pragma once
// The key chooser behind every key option menu: twelve note submenus holding the 128 MIDI keys
// by name and octave ("C-2" is key 0, "C 3" key 60, "G 8" key 127), optionally led by the
// none item " -- " (-1) and the "learn" item (-10). The base shows the key the subclass reads
// (`get_key`), steps to the next or previous key and chooses the default; the subclass writes
// a chosen key (`key_selected`). GUI thread only.
#include <cstdint>
#include <string>

#include "controls/option_menu.h"

class sampler_engine;

namespace VST::quendel {

class key_option_menu_ex : public platform::option_menu::option_menu_ex<int> {
public:
    // Item values besides the keys 0..127.
    static constexpr int start_value = -100;  // separators, note submenus, and no item yet
    static constexpr int none_key = -1;
    static constexpr int learn_key = -10;
    // What get_key answers when there is nothing to show, or a mixed selection.
    static constexpr int nothing = -2;
    static constexpr int multiple = -3;
    static constexpr int key_count = 128;

    key_option_menu_ex(void* owner, sampler_engine* engine, int default_key, bool has_none_item,
                       bool has_learn_item);
    ~key_option_menu_ex() override;

    // Shows the key get_key reads. A mixed selection stays -3 as the current value, so that
    // the next empty answer (-2) empties the text again.
    void update() override;
    void select_next() override;
    void select_previous() override;
    void select_default() override;
    // Hands the value of a chosen item to key_selected; titles, separators and disabled items
    // are never written anywhere.
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    // A key 0..127, none_key, learn_key, nothing or multiple.
    virtual int get_key() = 0;

    // "C-2", "C#-1", "C# 0", "C 3", "G 8": the note name, then the octave (key / 12 - 2) with
    // one blank before a digit and none before a minus sign. Empty outside 0..127.
    static std::string key_label(int key);

    sampler_engine* engine;
    bool has_none_item;
    bool has_learn_item;
    int default_key;

protected:
    // The none and learn items, then the twelve note submenus: made on the first look at the
    // tree (most key menus of an editor are never opened).
    void make_items() override;
    // The chosen value: a key, none_key or learn_key, or a value of an item the subclass added.
    virtual void key_selected(int value) = 0;
    // Chooses the item as the user would: through item_selected.
    void choose(platform::option_menu::node* item);

private:
    // The selectable item (neither title nor separator nor disabled), depth first, whose value
    // is the smallest above v (above = true) or the largest below v; null when none.
    platform::option_menu::node* nearest_item(int v, bool above);
    platform::option_menu::node* first_selectable_with(int v);
};

} // namespace VST::quendel
