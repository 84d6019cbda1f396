#include "editor/mapping/playback_mode_menu.h"

#include "engine/layer/layer_audio.h"

namespace VST::quendel {

using platform::option_menu::hidden;
using platform::option_menu::node;
using platform::option_menu::separator;

playback_mode::playback_mode(void* menu_owner, void* zone_owner) : menu_ex<int>(menu_owner), owner(zone_owner) {
    // The hidden items come first: a search by value then finds the empty text for 0 before
    // the separator, which carries 0 as well.
    add_item(nullptr, "multiple", multiple_modes, hidden);
    add_item(nullptr, "", no_mode, hidden);
    add_item(nullptr, "sample", sample);
    add_item(nullptr, "loop forward", "loop", loop_forward);
    add_item(nullptr, "loop forward/backward", "loop FB", loop_forward_backward);
    add_item(nullptr, "one shot", one_shot);
    add_item(nullptr, "note off", note_off);
    add_item(nullptr, "last note off", "l. note off", last_note_off);
    add_item(nullptr, "-------", no_mode, separator);
    add_item(nullptr, "fg mode", fg_mode);
}

void playback_mode::set_layer(dsp::sampler::layer_audio* edited) {
    if (edited != layer) layer = edited;
}

int32_t playback_mode::shown_mode() const {
    if (!layer) return no_mode;
    const int32_t mode = layer->get_selected_zones_play_mode();
    if (mode == loop_forward_backward && layer->get_data_mode() == pitch_and_time_data_mode) return loop_forward;
    return mode;
}

std::string playback_mode::get_text() {
    if (!layer) return {};
    const node* n = platform::option_menu::find_item_by_int(*this, shown_mode());
    return n ? n->get()->short_label : std::string();
}

void playback_mode::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    if (!layer) return;
    const int32_t mode = shown_mode();
    for (int value : {sample, loop_forward, one_shot, note_off, fg_mode, last_note_off})
        set_enabled(platform::option_menu::find_item_by_int(*this, value), mode != no_mode);
    // Shown or hidden only: without a selection it stays on offer.
    set_item_enabled(platform::option_menu::find_item_by_int(*this, loop_forward_backward),
                     layer->get_data_mode() != pitch_and_time_data_mode);
    set_checked_all(items().first(), nullptr, false);
    // Separators carry 0 as well; the search finds the hidden empty item first.
    set_checked(platform::option_menu::find_item_by_int(*this, mode), true);
}

void playback_mode::item_selected(platform::option_menu::native_view* view, node* item) {
    if (!layer) return;
    const int* value = data_of(item);
    if (!value) return;
    // Hidden items and separators are never offered; a scripted choice of one changes nothing.
    if (item->get()->flags & (hidden | separator)) return;
    last_choice = *value;
    if (*value != no_mode) layer->set_selected_zones_play_mode(*value);
    menu_ex<int>::item_selected(view, item);
}

} // namespace VST::quendel
