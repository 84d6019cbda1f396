#include "editor/mixer/surround_output.h"

#include <algorithm>

#include "engine/mixer/mixer.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"

namespace VST::quendel {

namespace {

using platform::option_menu::node;

// More items than any host offers outputs would only make the pop-up endless.
constexpr int32_t surround_menu_output_limit = 1024;

} // namespace

surround_output::surround_output(int32_t count, void* owner, sampler_engine* engine_ref, int32_t output_number,
                                 int32_t slot)
    : menu_ex<int>(owner), engine(engine_ref), output_count(std::clamp(count, 0, surround_menu_output_limit)),
      output(output_number), channel(slot) {}

int32_t surround_output::current_entry() const {
    if (!engine || !names_a_slot()) return -1;
    return in_engine_section(*engine, [&] { return engine->get_project().get_mixer().get_speaker_map(output - 1, channel); });
}

std::string surround_output::get_text() {
    const int32_t entry = current_entry();
    if (entry < 0) return "off";
    return std::to_string(int64_t(entry) + 1);
}

void surround_output::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    clear_children(items().first(), nullptr);
    add_item(nullptr, " off ", "off", -1);
    add_item(nullptr, "---------", separator_value, platform::option_menu::separator);
    for (int32_t i = 0; i < output_count; ++i) add_item(nullptr, std::to_string(i + 1), i);
    set_checked_all(items().first(), nullptr, false);
    const int32_t entry = current_entry();
    // An entry past the listed outputs (a project saved with more) checks nothing.
    for (node* n = items().first(); n; n = items().next_of(n)) {
        const int* value = data_of(n);
        if (value && *value == entry && (n->get()->flags & platform::option_menu::separator) == 0) {
            set_checked(n, true);
            break;
        }
    }
}

void surround_output::item_selected(platform::option_menu::native_view*, node* item) {
    const int* value = data_of(item);
    if (!value || *value == separator_value || !engine || !names_a_slot()) return;
    in_engine_section(*engine, [&] { engine->get_project().get_mixer().set_speaker_map(output - 1, channel, *value); });
}

} // namespace VST::quendel
