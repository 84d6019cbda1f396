#include "editor/menus/section_commands.h"

#include <optional>
#include <vector>

#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "base/err/exception.h"
#include "base/files/file_name.h"
#include "base/files/filepath.h"
#include "base/files/hdd_file.h"
#include "base/platform/dialogs.h"
#include "editor/menus/preset_files.h"
#include "editor/menus/preset_target.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "plugin/global_data.h"
#include "plugin/hd_access.h"
#include "plugin/layer_patch.h"

namespace VST::quendel {

namespace {

using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;

constexpr const char* sections_title = "Holvo Oberlune";
constexpr const char* sections_extension = "qwis";
constexpr uint32_t sections_unassigned = 0x20000;
constexpr uint32_t sections_midi_files = 0x20000000;
constexpr std::size_t sections_reserve = 1000000;
const uint32_t sections_tag = chunks::make_tag("sctf");

bool sections_is_listed(const keygroup& s) noexcept {
    return s.get_owner_alternate() == 0 && s.has_flag(keygroup::flag_shown);
}
const keygroup* sections_first_listed(const layer_audio& layer) {
    for (const keygroup& s : layer.get_sections())
        if (sections_is_listed(s)) return &s;
    return nullptr;
}
void sections_clear_list_selection(layer_audio& layer) {
    layer.clear_flags(sections_unassigned | sections_midi_files);
    for (keygroup& s : layer.get_sections()) s.set_flag(keygroup::flag_shown, false);
}

class section_run {
public:
    explicit section_run(const section_command_setting& s) : setting(s) {}

    void send(int32_t id) { setting.listener.message(id, nullptr); }
    // The editor reads a section id from the pointer's value.
    void send(int32_t id, int32_t argument) {
        setting.listener.message(id, reinterpret_cast<void*>(intptr_t(argument)));
    }
    void sends(std::initializer_list<int32_t> ids) {
        for (int32_t id : ids) send(id);
    }
    void section_refresh() { sends({0x10000, 0x1001E, 0x10014}); }
    void replace_refresh() { sends({0x10000, 0x1001E, 0x10014, 0x10012}); }
    void load_refresh() { sends({0x1000F, 0x1003C, 0x10000}); }

    // The selected layer now; null when a dialog let it go.
    layer_audio* layer() { return lookup_selected_layer(setting.engine); }

    // The section list never ends with nothing selected.
    void fallback_selection(layer_audio& layer) {
        if (layer.count_selected_mapping_rows() != 0) return;
        sections_clear_list_selection(layer);
        layer.set_flags(sections_unassigned);
        layer.select_unassigned_zones();
    }

    std::string chunk_of_selected(layer_audio& layer) {
        std::string chunk;
        chunk.reserve(sections_reserve);
        patch_files::create_section_file_chunk_mapping_selected(chunk, layer);
        return chunk;
    }

    // The layer the chunk holds; null when the reader gives none. A refused chunk throws the
    // reader's error.
    std::unique_ptr<layer_audio> read(std::string_view bytes) {
        const sampler_engine::services& services = setting.engine.get_services();
        ::quendel::filez::audio_load_context loading(setting.pools, true, setting.dialog_parent,
                                                     services.host.global_data);
        layer_patch_reader reader(bytes, services.host, layer_patch_reader::section_file_chunk, false, &loading);
        if (reader.failed()) {
            if (!reader.get_error().empty()) throw err::runtime_error(reader.get_error());
            return nullptr;
        }
        return reader.release_layer();
    }

    // Reads the bytes and inserts what they hold into the layer selected now; the alert for
    // a chunk the reader refuses. The id of the last section added.
    int32_t insert(std::string_view bytes, bool unique_names) {
        int32_t last = 0;
        try {
            std::unique_ptr<layer_audio> loaded = read(bytes);
            layer_audio* target = layer();
            if (loaded && target)
                last = insert_loaded_sections(setting.engine, setting.pools, *target, std::move(loaded), unique_names);
        } catch (const err::exception& e) {
            platform::message_box(e.what(), sections_title, nullptr);
        } catch (const std::exception& e) {
            log_unexpected("section commands", e.what());
        }
        return last;
    }

    void cut(layer_audio& layer) {
        send(0x1003B);
        try {
            copy(layer);
        } catch (...) {
            // Nothing is deleted that did not reach the clipboard.
            return;
        }
        layer.delete_selected_sections_with_zones(false);
        fallback_selection(layer);
        section_refresh();
    }

    void copy(layer_audio& layer) {
        if (!sections_first_listed(layer)) return;
        send(0x10052);
        setting.hd.set_section_clipboard(chunk_of_selected(layer));
    }

    void paste() {
        const std::string chunk = setting.hd.get_section_clipboard();
        if (chunk.empty()) {
            send(0x10000);
            return;
        }
        insert(chunk, false);
        load_refresh();
    }

    void import() {
        std::vector<files::filepath> chosen;
        setting.hd.open_section_files(chosen, setting.dialog_parent);
        if (chosen.empty()) {
            send(0x10000);
            return;
        }
        for (const files::filepath& file : chosen) {
            std::string bytes;
            try {
                bytes = read_section_file(file);
            } catch (const err::exception& e) {
                platform::message_box(e.what(), sections_title, nullptr);
                continue;
            }
            insert(bytes, false);
        }
        load_refresh();
    }

    void export_selected(layer_audio& chosen_layer) {
        const keygroup* first = sections_first_listed(chosen_layer);
        if (!first) return;
        files::filepath folder;
        std::string name = first->get_name();
        if (!setting.hd.save_section_file_dialog(folder, name, setting.dialog_parent)) return;
        layer_audio* now = layer();
        if (!now || !sections_first_listed(*now)) return;
        files::file_name file(name);
        file.ensure_extension(sections_extension);
        send(0x10052);
        try {
            // Built first, then written beside the old file and renamed onto it: a failure
            // leaves the old file as it was.
            const std::string chunk = chunk_of_selected(*now);
            const std::string target = folder.get_path() + "/" + file.get_file_name();
            (setting.write_file ? setting.write_file : &write_preset_file)(target, chunk);
        } catch (const err::exception& e) {
            report_save_error(std::string("export selected section(s): ") + e.what());
        } catch (const std::exception& e) {
            report_save_error(std::string("export selected section(s): ") + e.what());
        }
    }

    void replace(layer_audio& chosen_layer) {
        send(0x1003B);
        const keygroup* first = sections_first_listed(chosen_layer);
        if (!first) return;
        const int32_t id = first->get_id();
        const files::filepath file = setting.hd.open_section_file(setting.dialog_parent);
        if (!file.is_valid()) return;
        try {
            const std::string bytes = read_section_file(file);
            if (!bytes.empty()) {
                std::unique_ptr<layer_audio> loaded = read(bytes);
                layer_audio* target = layer();
                if (loaded && target && target->find_section(id)) {
                    // The file's first section is the one after the reader's layer section.
                    dsp::sampler::keygroups& read_sections = loaded->get_sections();
                    for (auto it = read_sections.begin(); it != read_sections.end(); ++it)
                        if (!it->is_layer_section()) {
                            if (it != read_sections.begin()) read_sections.splice(read_sections.begin(), read_sections, it);
                            break;
                        }
                    const sampler_engine::services& services = setting.engine.get_services();
                    target->replace_section_from_layer(id, *loaded, effects_context_of(services.host, &setting.pools));
                    target->reset_and_refresh();
                    setting.pools.prefill();
                }
            }
        } catch (const err::exception& e) {
            platform::message_box(e.what(), sections_title, nullptr);
        } catch (const std::exception& e) {
            log_unexpected("section commands", e.what());
        }
        replace_refresh();
    }

    void duplicate(layer_audio& layer) {
        if (!sections_first_listed(layer)) return;
        send(0x10052);
        int32_t last = 0;
        try {
            last = insert(chunk_of_selected(layer), true);
        } catch (const err::exception& e) {
            platform::message_box(e.what(), sections_title, nullptr);
        }
        send(0x10000);
        if (!setting.section_list) send(0x1000A, last);
        sends({0x1001E, 0x1003C});
    }

    void rename(layer_audio& layer) {
        if (setting.section_list) return;
        const keygroup* first = sections_first_listed(layer);
        if (!first) return;
        send(0x10003, first->get_id());
        send(0x1001E);
    }

    void delete_selected() {
        if (!platform::message_box_yes_no("Are you sure to delete the selected Section(s)?", sections_title,
                                          setting.question_parent))
            return;
        layer_audio* now = layer();
        if (!now) return;
        send(0x1003B);
        now->delete_selected_sections();
        // The zones left behind are unassigned first, so that the fallback selects them too.
        now->clear_dangling_zone_sections();
        fallback_selection(*now);
        section_refresh();
    }

    void delete_with_zones(layer_audio& chosen_layer) {
        send(0x1003B);
        chosen_layer.delete_selected_sections_with_zones(true, setting.question_parent);
        if (layer_audio* now = layer()) fallback_selection(*now);
        section_refresh();
    }

    void delete_empty(layer_audio& chosen_layer) {
        send(0x1003B);
        chosen_layer.clear_dangling_zone_sections();
        chosen_layer.delete_empty_sections(nullptr);
        if (layer_audio* now = layer()) fallback_selection(*now);
        section_refresh();
    }

    void delete_all(layer_audio& chosen_layer) {
        send(0x1003B);
        chosen_layer.delete_all_sections(setting.engine.get_project(), nullptr);
        layer_audio* now = layer();
        if (now) {
            now->clear_dangling_zone_sections();
            fallback_selection(*now);
        }
        section_refresh();
    }

    const section_command_setting& setting;
};

} // namespace

std::string read_section_file(const files::filepath& file) {
    files::hdd_file in(file, files::File_Read_Access);
    const uint64_t size = in.size();
    char header[8] = {};
    uint64_t got = 0;
    if (size >= 8) in.read(header, 8, got);
    const std::string_view head(header, std::size_t(got));
    // Only a file that starts as a section chunk and could be one is read whole.
    if (got != 8 || tag_of(head) != sections_tag || size >= section_file_limit)
        throw err::runtime_error("not a valid section file chunk!");
    std::string bytes(std::size_t(size), '\0');
    bytes.replace(0, 8, head);
    uint64_t done = 8;
    while (done < size) {
        uint64_t part = 0;
        in.read(bytes.data() + done, size - done, part);
        if (part == 0) break;
        done += part;
    }
    bytes.resize(std::size_t(done));
    return bytes;
}

int32_t insert_loaded_sections(sampler_engine& engine, ::quendel::filez::audio_pools& pools, layer_audio& target,
                               std::unique_ptr<layer_audio> loaded, bool unique_names) {
    sections_clear_list_selection(target);
    target.deselect_all_zones();
    target.clear_undo();
    int32_t last = 0;
    try {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(target.get_layer_lock());
        last = patch_files::import_sections(target, *loaded, effects_context_of(engine.get_services().host, &pools),
                                            unique_names);
    } catch (...) {
        // What was added stays and is refreshed.
        target.reset_and_refresh();
        pools.prefill();
        throw;
    }
    target.reset_and_refresh();
    pools.prefill();
    return last;
}

bool run_section_command(const section_command_setting& setting, int command) {
    section_run run(setting);
    layer_audio* layer = run.layer();
    switch (command) {
    case 192:
    case 92:
    case 91:
    case 71:
    case 72:
    case 271:
    case 18:
    case 61:
    case 19:
    case 93:
    case 68:
    case 62:
        break;
    default:
        return false;
    }
    if (!layer) return true;
    switch (command) {
    case 192: run.cut(*layer); break;
    case 92:
        try {
            run.copy(*layer);
        } catch (...) {
            // Copy ends silently.
        }
        break;
    case 91: run.paste(); break;
    case 71: run.import(); break;
    case 72: run.export_selected(*layer); break;
    case 271: run.replace(*layer); break;
    case 18: run.duplicate(*layer); break;
    case 61: run.rename(*layer); break;
    case 19: run.delete_selected(); break;
    case 93: run.delete_with_zones(*layer); break;
    case 68: run.delete_empty(*layer); break;
    case 62: run.delete_all(*layer); break;
    }
    return true;
}

} // namespace VST::quendel
