#include "editor/menus/engine_settings_menus.h"

#include <atomic>

#include "plugin/global_settings.h"
#include "sys/scheduling.h"

namespace VST::quendel {

using ::quendel::settings::global_settings;
using platform::option_menu::node;

namespace {

// The separators' value, which the settings never hold.
constexpr int engine_setting_separator_value = 0;

} // namespace

engine_setting_option_menu::engine_setting_option_menu(void* owner, global_settings& settings_ref, field setting,
                                                       std::string fallback)
    : menu_ex<int>(owner), settings(settings_ref), setting_(setting), fallback_(std::move(fallback)) {}

void engine_setting_option_menu::add(const char* label, const char* short_label, int value) {
    add_item(nullptr, label, *short_label ? short_label : label, value);
}

void engine_setting_option_menu::add_separator_row() {
    add_item(nullptr, "---------", engine_setting_separator_value, platform::option_menu::separator);
}

int32_t engine_setting_option_menu::current() const {
    return std::atomic_ref<int32_t>(settings.*setting_).load(std::memory_order_relaxed);
}

void engine_setting_option_menu::store(int value) {
    std::atomic_ref<int32_t>(settings.*setting_).store(value, std::memory_order_relaxed);
}

namespace {

// The first item holding the value that is no separator (the items are all at the top level).
node* engine_setting_item(platform::option_menu::menu_ex<int>& m, int value) {
    for (node* n = m.items().first(); n; n = m.items().next_of(n)) {
        const int* v = platform::option_menu::menu_ex<int>::data_of(n);
        if (v && *v == value && !(n->get()->flags & platform::option_menu::separator)) return n;
    }
    return nullptr;
}

} // namespace

void engine_setting_option_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    set_checked_all(items().first(), nullptr, false);
    set_checked_path(engine_setting_item(*this, current()), true);
}

void engine_setting_option_menu::item_selected(platform::option_menu::native_view* view, node* item) {
    if (const int* value = data_of(item); value && !(item->get()->flags & platform::option_menu::separator)) store(*value);
    menu::item_selected(view, item);
}

std::string engine_setting_option_menu::get_text() {
    const node* n = engine_setting_item(*this, current());
    return n ? n->get()->short_label : fallback_;
}

preload_option_menu::preload_option_menu(void* owner, global_settings& s)
    : engine_setting_option_menu(owner, s, &global_settings::rf_hdd_preload, "custom") {
    add("less", "", 100);
    add("average (standard)", "average", 200);
    add("extensive", "", 400);
}

unload_option_menu::unload_option_menu(void* owner, global_settings& s)
    : engine_setting_option_menu(owner, s, &global_settings::rf_hdd_cache_time, "custom") {
    add("immediately (standard)", "immediately", 0);
    add("after 5 sec.", "", 5000);
    add("after 10 sec.", "", 10000);
}

blocksize_option_menu::blocksize_option_menu(void* owner, global_settings& s)
    : engine_setting_option_menu(owner, s, &global_settings::rf_hdd_blocksize, "custom") {
    add("slow HDD", "slow", 13 * 4096);
    add("medium HDD", "medium", 10 * 4096);
    add("fast HDD (standard)", "fast", 6 * 4096);
    add("ultra fast HDD", "ultra fast", 3 * 4096);
}

standard_output_type_option_menu::standard_output_type_option_menu(void* owner, global_settings& s)
    : engine_setting_option_menu(owner, s, &global_settings::standard_output_channel, "") {
    add("Stereo Out 01", "Stereo", 0);
    add("Surround Out 01", "Surr. 01", 1);
    add("Surround Out 02", "Surr. 02", 2);
    add("Surround Out 03", "Surr. 03", 3);
}

multi_core_suport_option_menu::multi_core_suport_option_menu(void* owner, global_settings& s)
    : engine_setting_option_menu(owner, s, &global_settings::cpu_cores_to_use, "off") {
    add("all cores", "", -1);
    add_separator_row();
    for (int n = int(platform::get_processor_count()); n >= 2; --n) {
        const std::string label = std::to_string(n) + " cores";
        add_item(nullptr, label, n);
    }
    add_separator_row();
    add("off", "", 1);
}

void multi_core_suport_option_menu::store(int value) { settings.set_cpu_cores_to_use(value); }

minimum_ram_use_option_menu::minimum_ram_use_option_menu(void* owner, global_settings& s)
    : engine_setting_option_menu(owner, s, &global_settings::minimum_mb_ram_to_use, "custom") {
    add("off", "", 0);
    add("minimum", "", 200);
    add("average (standard)", "average", 300);
    add("large", "", 400);
    add("pro", "", 500);
}

} // namespace VST::quendel
