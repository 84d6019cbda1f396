#include "editor/midi/arranger_menus.h"

#include <cstdio>
#include <optional>

#include "base/err/exception.h"
#include "base/files/file_error.h"
#include "base/files/hdd_file.h"
#include "base/files/replacement_file.h"
#include "base/platform/console.h"
#include "base/platform/dialogs.h"
#include "editor/menus/preset_files.h"
#include "modulation/arranger_chords.h"
#include "modulation/arranger_dsp_module.h"

namespace VST::quendel {

namespace {

using dsp::sampler::arranger_dsp_module;
using platform::option_menu::node;

struct arranger_key_type_row {
    const char* label;
    const char* short_label;
};
constexpr arranger_key_type_row arranger_key_types[] = {
    {"C major = A minor (default)", "C / A m"}, {"C# major = A# minor", "C# / A# m"},
    {"D major = B minor", "D / B m"},           {"D# major = C minor", "D# / C m"},
    {"E major = C# minor", "E / C# m"},         {"F major = D minor", "F / D m"},
    {"F# major = D# minor", "F# / D# m"},       {"G major = E minor", "G / E m"},
    {"G# major = F minor", "G# / F m"},         {"A major = F# minor", "A / F# m"},
    {"A# major = G minor", "A# / G m"},         {"B major = G# minor", "B / G# m"},
};

struct arranger_mode_row {
    const char* label;
    int32_t value;
};
constexpr arranger_mode_row arranger_modes[] = {
    {"easy", 0}, {"medium", 1}, {"complex", 2}, {"---------", -1}, {"single", 3}};

// The first bank entry of the number, or null.
const dsp::sampler::arranger_track_bank* arranger_bank_of(const arranger_dsp_module& m, int32_t number) {
    for (const dsp::sampler::arranger_track_bank& b : m.get_banks())
        if (b.id == number) return &b;
    return nullptr;
}

bool arranger_ends_with_extension(const std::string& name, const std::string& ext) {
    if (name.size() < ext.size() + 1 || name[name.size() - ext.size() - 1] != '.') return false;
    for (std::size_t i = 0; i < ext.size(); ++i) {
        char c = name[name.size() - ext.size() + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != ext[i]) return false;
    }
    return true;
}

} // namespace

// ---- key type ----------------------------------------------------------------------------------

key_type_option_menu::key_type_option_menu(void* owner, arranger_dsp_module* bound,
                                           VST::Controls::CVSTControlListener* view_listener)
    : menu_ex<int>(owner), module(bound), listener(view_listener) {
    for (int32_t i = 0; i < 12; ++i)
        add_item(nullptr, arranger_key_types[i].label, arranger_key_types[i].short_label, i);
}

std::string key_type_option_menu::get_text() {
    if (!module) return {};
    const node* n = platform::option_menu::find_item_by_int(*this, module->get_key());
    return n ? n->get()->short_label : std::string();
}

void key_type_option_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    set_checked_all(items().first(), nullptr, false);
    if (!module) return;
    if (node* n = platform::option_menu::find_item_by_int(*this, module->get_key())) set_checked(n, true);
}

void key_type_option_menu::item_selected(platform::option_menu::native_view* view, node* item) {
    const int* value = data_of(item);
    if (module && value) module->set_key(*value);
    menu::item_selected(view, item);
}

// ---- keyswitch ---------------------------------------------------------------------------------

arranger_keyswitch_menu::arranger_keyswitch_menu(void* owner, arranger_dsp_module* bound, sampler_engine* engine,
                                                 int default_value)
    : key_option_menu_ex(owner, engine, default_value, false, false), module(bound) {}

int arranger_keyswitch_menu::get_key() {
    if (!module || module->get_banks().size() < 2) return nothing;
    const dsp::sampler::arranger_track_bank* b = arranger_bank_of(*module, module->get_edit_bank());
    // A stored key of -2 or -3 would read as "nothing" or "multiple".
    return b && b->keyswitch >= 0 && b->keyswitch < key_count ? b->keyswitch : none_key;
}

void arranger_keyswitch_menu::prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) {
    value = get_key();
    option_menu_ex<int>::prepare(view, point);
    set_enabled_all(items().first(), nullptr, true);
    if (!module) return;
    const auto n = int32_t(module->get_banks().size());
    const int32_t edited = module->get_edit_bank();
    for (int32_t j = 0; j < n; ++j) {
        if (j == edited) continue;
        const dsp::sampler::arranger_track_bank* b = arranger_bank_of(*module, j);
        if (!b || b->keyswitch < 0 || b->keyswitch >= key_count) continue;
        if (node* item = platform::option_menu::find_item_by_int(*this, b->keyswitch)) set_enabled(item, false);
    }
}

void arranger_keyswitch_menu::key_selected(int key) {
    if (!module || key < 0 || key >= key_count) return;
    module->set_bank_keyswitch(module->get_edit_bank(), key);
}

// ---- mode --------------------------------------------------------------------------------------

arranger_mode_option_menu::arranger_mode_option_menu(void* owner, arranger_dsp_module* bound, sampler_engine* host,
                                                     VST::Controls::CVSTControlListener* view_listener)
    : menu_ex<int>(owner), module(bound), engine(host), listener(view_listener) {
    for (const arranger_mode_row& r : arranger_modes)
        add_item(nullptr, r.label, r.value, r.value < 0 ? int32_t(platform::option_menu::separator) : 0);
}

std::string arranger_mode_option_menu::get_text() {
    if (!module) return {};
    const int32_t mode = module->get_mode();
    for (const arranger_mode_row& r : arranger_modes)
        if (r.value >= 0 && r.value == mode) return r.label;
    return {};
}

void arranger_mode_option_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    set_checked_all(items().first(), nullptr, false);
    if (!module || module->get_mode() < 0) return;
    if (node* n = platform::option_menu::find_item_by_int(*this, module->get_mode())) set_checked_path(n, true);
}

int32_t arranger_mode_option_menu::slot_for_mode(int32_t mode, int32_t slot) {
    switch (mode) {
    case arranger_dsp_module::mode_easy: return slot == 1 || slot == 6 ? slot : 1;
    case arranger_dsp_module::mode_medium: return slot >= 257 ? 1 : slot;
    case arranger_dsp_module::mode_complex: return slot >= 3073 ? 1 : slot;
    case arranger_dsp_module::mode_single: return 3120;
    default: return slot;
    }
}

void arranger_mode_option_menu::item_selected(platform::option_menu::native_view* view, node* item) {
    const int* value = data_of(item);
    if (!module || !value || *value < 0 || *value == module->get_mode()) return;
    module->set_mode(*value);
    module->set_edit_slot(slot_for_mode(module->get_mode(), module->get_edit_slot()));
    menu::item_selected(view, item);
    if (listener) listener->message(arranger_menu_message, nullptr);
}

// ---- banks -------------------------------------------------------------------------------------

arranger_bank_option_menu::arranger_bank_option_menu(void* owner, const std::string& folder, arranger_dsp_module* bound,
                                                     sampler_engine& engine, VST::Controls::CVSTControlListener* to)
    : arranger_bank_option_menu(preset_sources_of(engine), owner, folder, bound, engine, to) {}

arranger_bank_option_menu::arranger_bank_option_menu(const preset_sources& with, void* owner, const std::string& folder,
                                                     arranger_dsp_module* bound, sampler_engine& engine,
                                                     VST::Controls::CVSTControlListener* to)
    : presets_url_base_menu(with, engine, folder, owner, "", extension, true), module(bound), listener(to),
      put_in_place([](files::replacement_file& f) { return f.replace_target(); }) {}

std::string arranger_bank_option_menu::get_text() {
    const int32_t bank = module ? module->get_edit_bank() : 0;
    return bank < 1 ? std::string("default bank") : "bank " + std::to_string(bank + 1);
}

std::string arranger_bank_option_menu::bank_key_name(int32_t key) {
    if (key < 0 || key > 127) return {};
    return std::string(dsp::sampler::arranger_root_name(key % 12)) + std::to_string(key / 12 - 2);
}

void arranger_bank_option_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    remove_all_items();
    if (!module) return;
    const auto n = int32_t(module->get_banks().size());
    const int32_t playing = module->get_playing_bank();
    for (int32_t j = 0; j < n; ++j) {
        std::string label = j == 0 ? std::string("default bank") : "bank " + std::to_string(j + 1);
        if (j == playing) label += " *";
        if (n >= 2) {
            const dsp::sampler::arranger_track_bank* b = arranger_bank_of(*module, j);
            const std::string key = b ? bank_key_name(b->keyswitch) : std::string();
            label += key.empty() ? std::string(" (--)") : " (" + key + ")";
        }
        add_item(nullptr, label, preset_item{j, ""});
    }
    add_item(nullptr, "---------", preset_item{kind_separator, ""}, platform::option_menu::separator);
    add_item(nullptr, "create new bank", preset_item{kind_create, ""});
    add_item(nullptr, "remove selected bank", preset_item{kind_remove, ""},
             n < 2 ? int32_t(platform::option_menu::disabled) : 0);
    add_item(nullptr, "---------", preset_item{kind_separator, ""}, platform::option_menu::separator);
    node* import = add_submenu(nullptr, "import", preset_item{kind_separator, ""});
    // Every valid library, not only the project's: a bank file serves any arranger.
    add_preset_roots(import, false);
    add_item(nullptr, "export selected bank", preset_item{kind_export, ""});
    const int32_t edited = module->get_edit_bank();
    set_checked_path(platform::option_menu::find_item_by_kind_if(
                         items().first(), nullptr, edited,
                         [](const preset_item& v, int key) { return v.url.empty() && v.kind == key; }),
                     true);
}

void arranger_bank_option_menu::import_bank_bytes(arranger_dsp_module& m, const std::string& bytes) {
    if (bytes.size() < 32) throw err::runtime_error("arranger_bank_option_menu: the bank file is too short!");
    const std::optional<chunks::chunk> chunk = preset_chunk_of(bytes);
    if (!chunk) throw err::runtime_error("arranger_bank_option_menu: the bank file is cut short!");
    m.import_bank(*chunk);
}

void arranger_bank_option_menu::import_url(const std::string& url) {
    std::string bytes;
    try {
        if (sources.files == nullptr) return;
        const files::filepath path = sources.files->get_file_reference_for_url(url);
        if (!path.is_valid()) throw err::runtime_error("arranger_bank_option_menu: no bank file at " + url);
        // A regular file below the preset bound only: its size is checked before it is read.
        bytes = read_preset_file(path);
    } catch (const err::exception& e) {
        platform::console_log(e.what());
        return;
    } catch (const std::exception& e) {
        platform::console_log(e.what());
        return;
    }
    if (bytes.empty()) return;
    try {
        import_bank_bytes(*module, bytes);
    } catch (const err::exception& e) {
        // The module's lock is free again here.
        show_load_alert(e.what());
    } catch (const std::exception& e) {
        log_unexpected("arranger bank import", e.what());
    }
}

void arranger_bank_option_menu::export_bank(platform::option_menu::native_view* view) {
    try {
        if (sources.files == nullptr) return;
        files::filepath folder = sources.files->get_folder_for_url(std::string("com.files.home") + sub_path);
        if (!folder.is_valid()) return;
        std::string name;
        if (!platform::save_file_dialog("", folder, name, extension, view)) return;
        // The name stays one file name in the chosen folder.
        const std::size_t slash = name.rfind('/');
        if (slash != std::string::npos) name = name.substr(slash + 1);
        if (name.empty() || name == "." || name == "..") return;
        if (!arranger_ends_with_extension(name, extension)) name += std::string(".") + extension;
        const std::string bytes = module->export_bank(module->get_playing_bank());
        const std::string target = folder.get_path() + "/" + name;
        files::replacement_file temporary(target);
        if (!temporary.is_open()) throw err::runtime_error("arranger_bank_option_menu: cannot create " + target);
        try {
            files::hdd_file out(files::filepath(temporary.get_path()), files::File_Write_Access);
            uint64_t written = 0;
            if (!bytes.empty()) out.write(bytes.data(), bytes.size(), written);
            if (written != bytes.size()) throw err::runtime_error("arranger_bank_option_menu: cannot write " + target);
            out.sync();
        } catch (const err::exception& e) {
            // The hidden file is ours, not the musician's: the message names the file chosen.
            throw err::runtime_error("arranger_bank_option_menu: cannot write " + target + ": " +
                                     files::error::reason_in(e.what()));
        }
        // The temporary file goes with its holder when it cannot take the target's place.
        if (!put_in_place(temporary)) throw err::runtime_error("arranger_bank_option_menu: cannot replace " + target);
    } catch (const err::exception& e) {
        err::log(std::string("arranger bank export: ") + e.what(), err::log_level_warning, err::log_file_and_console);
    } catch (const std::exception& e) {
        log_unexpected("arranger bank export", e.what());
    }
}

void arranger_bank_option_menu::item_selected(platform::option_menu::native_view* view, node* item) {
    const preset_item* chosen = data_of(item);
    if (module && chosen) {
        try {
            if (!chosen->url.empty()) {
                import_url(chosen->url);
            } else if (chosen->kind >= 0) {
                if (chosen->kind != module->get_edit_bank()) module->set_edit_bank(chosen->kind);
            } else if (chosen->kind == kind_create) {
                module->create_bank();
            } else if (chosen->kind == kind_remove) {
                module->remove_current_bank();
            } else if (chosen->kind == kind_export) {
                export_bank(view);
            }
        } catch (const err::exception& e) {
            show_load_alert(e.what());
        } catch (const std::exception& e) {
            log_unexpected("arranger bank menu", e.what());
        }
    }
    menu::item_selected(view, item);
    if (listener) listener->message(arranger_menu_message, nullptr);
}

} // namespace VST::quendel
