#include "editor/menus/insert_fx_presets_menu.h"

#include <vector>

#include "base/err/exception.h"
#include "base/files/file_name.h"
#include "base/files/folder_operations.h"
#include "base/platform/dialogs.h"
#include "editor/menus/preset_target.h"
#include "engine/mixer/mixer.h"
#include "engine/mixer/mixer_channel.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/core/fx_chain_bank.h"

namespace VST::quendel {

namespace {

constexpr uint32_t bank_mfxc = chunks::make_tag("mfxc");

// Sized and written under the chain's lock each; a chain that grew between is asked again.
std::string bank_chunk_of(dsp::sampler::dsp_fx_chain& chain, bool selected) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::string bytes(selected ? chain.get_selected_chunk_size() : chain.get_chunk_size(), '\0');
        if (bytes.empty()) return bytes;
        if (selected ? chain.save_selected_chunk(bytes.data(), uint32_t(bytes.size()))
                     : chain.save_chunk(bytes.data(), uint32_t(bytes.size())))
            return bytes;
    }
    throw err::runtime_error("cannot write the insert effects bank! the chain keeps changing.");
}

} // namespace

insert_fx_presets_base_menu::insert_fx_presets_base_menu(const preset_sources& with, sampler_engine& engine,
                                                         VST::Controls::CVSTControlListener* to,
                                                         const std::string& folder, void* owner,
                                                         const std::string& filter, const std::string& extension_list)
    : presets_url_base_menu(with, engine, folder, owner, filter, extension_list, true), event_target(to) {
    display_text = please_select_text;
}

void insert_fx_presets_base_menu::notify_chain_changed() {
    if (event_target) event_target->message(chain_changed_event, nullptr);
}

void insert_fx_presets_base_menu::update() {
    dsp::sampler::dsp_fx_chain* chain = get_chain();
    if (!chain) return;
    const std::string name = chain->get_name();
    if (name == current_url) return;
    current_url = name;
    display_text = preset_display_text(name);
}

void insert_fx_presets_base_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    remove_all_items();
    node* load = add_submenu(nullptr, "load preset", preset_item{bank_load_submenu, ""});
    add_preset_roots(load, false);
    node* add = add_submenu(nullptr, "add preset", preset_item{bank_add_submenu, ""});
    add_preset_roots(add, false);
    // The same files again, as additions; their folders keep kind 0.
    std::vector<node*> pending{add->children().first()};
    while (!pending.empty()) {
        node* n = pending.back();
        pending.pop_back();
        for (; n; n = dynamic_cast<node*>(n->next)) {
            preset_item* v = data_of(n);
            if (v && v->kind == bank_load && !(n->get()->flags & platform::option_menu::submenu) && !v->url.empty())
                v->kind = bank_add;
            if (n->children().first()) pending.push_back(n->children().first());
        }
    }
    add_separator(nullptr, preset_item{preset_separator, ""});
    add_item(nullptr, "copy", preset_item{bank_copy, ""});
    add_item(nullptr, "copy selected", preset_item{bank_copy_selected, ""});
    node* paste_item = add_item(nullptr, "paste", preset_item{bank_paste, ""}, platform::option_menu::disabled);
    add_separator(nullptr, preset_item{preset_separator, ""});
    add_item(nullptr, "save as...", preset_item{bank_save_as, ""});
    add_item(nullptr, "save selected as...", preset_item{bank_save_selected_as, ""});
    add_separator(nullptr, preset_item{preset_separator, ""});
    add_item(nullptr, "remove all insert fx", preset_item{bank_remove_all, ""});
    // Only the head of the pasteboard's file is read, whatever its size.
    const files::filepath pasted = pasteboard_file();
    if (pasted.is_valid() && tag_of(read_file_head(pasted, paste_probe_bytes)) == bank_mfxc) set_enabled(paste_item, true);
    select_item_by_url();
}

void insert_fx_presets_base_menu::item_selected(platform::option_menu::native_view* view, node* item) {
    const preset_item* chosen = data_of(item);
    if (!chosen) return;
    if (!chosen->url.empty()) {
        load_bank(chosen->url, chosen->kind == bank_add);
        return;
    }
    switch (chosen->kind) {
    case bank_remove_all: remove_all(view); break;
    case bank_copy: copy(false); break;
    case bank_copy_selected: copy(true); break;
    case bank_paste: paste(); break;
    case bank_save_as: save_as(view, false); break;
    case bank_save_selected_as: save_as(view, true); break;
    default: break;
    }
}

// ---- the chain operations ----

std::string insert_fx_presets_base_menu::save_chain() {
    dsp::sampler::dsp_fx_chain* chain = get_chain();
    return chain ? bank_chunk_of(*chain, false) : std::string();
}

std::string insert_fx_presets_base_menu::save_selected() {
    dsp::sampler::dsp_fx_chain* chain = get_chain();
    return chain ? bank_chunk_of(*chain, true) : std::string();
}

void insert_fx_presets_base_menu::append_from_data(const std::string& bytes) { from_data(bytes, false); }
void insert_fx_presets_base_menu::replace_from_data(const std::string& bytes) { from_data(bytes, true); }

void insert_fx_presets_base_menu::from_data(const std::string& bytes, bool replace) {
    dsp::sampler::dsp_fx_chain* chain = get_chain();
    if (!chain) return;
    const chunks::chunk stored = dsp::sampler::read_fx_chain_bank(bytes);
    // Read into a chain of its own: the target changes only by the moves below, each under its
    // lock, and the modules are built before either.
    dsp::sampler::dsp_fx_chain scratch;
    scratch.set_sample_rate(chain->get_sample_rate());
    scratch.set_channel_info(chain->get_channel_info());
    scratch.load_chunk(stored, effects_context_of(engine.get_services().host, engine.get_services().pools));
    if (replace) chain->clear();
    chain->append_chain(scratch);
    if (replace) chain->set_name(scratch.get_name());
    notify_chain_changed();
}

void insert_fx_presets_base_menu::set_chain_preset_url(const std::string& url) {
    if (dsp::sampler::dsp_fx_chain* chain = get_chain()) chain->set_name(url);
}

void insert_fx_presets_base_menu::remove_all_effects() {
    dsp::sampler::dsp_fx_chain* chain = get_chain();
    if (!chain) return;
    chain->clear();
    notify_chain_changed();
}

bool insert_fx_presets_base_menu::is_chain_empty() {
    dsp::sampler::dsp_fx_chain* chain = get_chain();
    return !chain || chain->size() == 0;
}

// ---- the commands ----

void insert_fx_presets_base_menu::load_bank(const std::string& url, bool append) {
    try {
        if (sources.files == nullptr) return;
        const std::string bytes = read_preset_url(*sources.files, url);
        if (bytes.empty()) return;
        if (append) {
            append_from_data(bytes);
        } else {
            replace_from_data(bytes);
            set_chain_preset_url(url);
        }
    } catch (const err::exception& e) {
        show_load_alert(e.what());
    } catch (const std::exception& e) {
        log_unexpected("insert fx bank menu", e.what());
    } catch (...) {
        log_unexpected("insert fx bank menu", "an unknown error");
    }
}

void insert_fx_presets_base_menu::paste() {
    try {
        const files::filepath pasted = pasteboard_file();
        if (!pasted.is_valid()) return;
        const std::string bytes = read_preset_file(pasted);
        if (!bytes.empty()) append_from_data(bytes);
    } catch (const err::exception& e) {
        show_load_alert(e.what());
    } catch (const std::exception& e) {
        log_unexpected("insert fx bank menu paste", e.what());
    } catch (...) {
        log_unexpected("insert fx bank menu paste", "an unknown error");
    }
}

void insert_fx_presets_base_menu::copy(bool selected) {
    try {
        if (sources.files == nullptr) return;
        const std::string bytes = selected ? save_selected() : save_chain();
        if (bytes.empty()) return;
        const files::filepath temp = pasteboard_folder(*sources.files);
        if (!temp.is_valid()) return;
        const files::filepath file = files::create_unique_file(temp, "qwp");
        write_preset_file(file.get_path(), bytes);
        platform::copy_file_to_pasteboard(file);
    } catch (const err::exception& e) {
        report_save_error(e.what());
    } catch (const std::exception& e) {
        log_unexpected("insert fx bank menu copy", e.what());
    } catch (...) {
        log_unexpected("insert fx bank menu copy", "an unknown error");
    }
}

void insert_fx_presets_base_menu::save_as(platform::option_menu::native_view* view, bool selected) {
    try {
        if (sources.files == nullptr || !get_chain()) return;
        files::filepath folder = sources.files->get_file_reference_for_url(std::string("com.files.home") + sub_path);
        std::string name;
        if (!platform::save_file_dialog("", folder, name, "qwp", view)) return;
        files::file_name chosen(name);
        chosen.ensure_extension("qwp");
        // The section or channel may have gone while the panel was open.
        dsp::sampler::dsp_fx_chain* chain = get_chain();
        if (!chain) return;
        const std::string path = folder.get_path() + "/" + chosen.get_file_name();
        if (selected) {
            write_preset_file(path, save_selected());
        } else {
            // The stored chain names its own file; the chain itself takes the name only once the
            // file is whole.
            const std::string url = url_for_file_in(*sources.files, folder, chosen.get_file_name());
            const std::string old_name = chain->get_name();
            chain->set_name(url);
            std::string bytes;
            try {
                bytes = save_chain();
            } catch (...) {
                chain->set_name(old_name);
                throw;
            }
            chain->set_name(old_name);
            write_preset_file(path, bytes);
            set_chain_preset_url(url);
        }
        after_file_saved();
    } catch (const err::exception& e) {
        report_save_error(e.what());
    } catch (const std::exception& e) {
        log_unexpected("insert fx bank menu save as", e.what());
    } catch (...) {
        log_unexpected("insert fx bank menu save as", "an unknown error");
    }
}

void insert_fx_presets_base_menu::remove_all(platform::option_menu::native_view* view) {
    if (is_chain_empty()) return;
    if (!platform::message_box_ok_cancel("Are you sure to remove all Insert Effects?", platform::alert_title, view)) return;
    // The chain may have gone while the question was open.
    if (!get_chain()) return;
    remove_all_effects();
    set_chain_preset_url({});
}

// ---- the two targets ----

section_insert_fx_presets::section_insert_fx_presets(sampler_engine& engine, VST::Controls::CVSTControlListener* to,
                                                     const std::string& folder, void* owner,
                                                     const std::string& filter, const std::string& extension_list)
    : section_insert_fx_presets(preset_sources_of(engine), engine, to, folder, owner, filter, extension_list) {}

section_insert_fx_presets::section_insert_fx_presets(const preset_sources& with, sampler_engine& engine,
                                                     VST::Controls::CVSTControlListener* to,
                                                     const std::string& folder, void* owner,
                                                     const std::string& filter, const std::string& extension_list)
    : insert_fx_presets_base_menu(with, engine, to, folder, owner, filter, extension_list) {}

dsp::sampler::dsp_fx_chain* section_insert_fx_presets::get_chain() {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer || section_id == 0) return nullptr;
    for (dsp::sampler::keygroup& s : layer->get_sections())
        if (s.get_id() == section_id) return &s.effects();
    return nullptr;
}

channel_insert_fx_presets::channel_insert_fx_presets(sampler_engine& engine, VST::Controls::CVSTControlListener* to,
                                                     const std::string& folder, void* owner,
                                                     const std::string& filter, const std::string& extension_list,
                                                     int32_t channel)
    : channel_insert_fx_presets(preset_sources_of(engine), engine, to, folder, owner, filter, extension_list, channel) {}

channel_insert_fx_presets::channel_insert_fx_presets(const preset_sources& with, sampler_engine& engine,
                                                     VST::Controls::CVSTControlListener* to,
                                                     const std::string& folder, void* owner,
                                                     const std::string& filter, const std::string& extension_list,
                                                     int32_t channel)
    : insert_fx_presets_base_menu(with, engine, to, folder, owner, filter, extension_list), channel_id(channel) {}

dsp::sampler::dsp_fx_chain* channel_insert_fx_presets::get_chain() {
    dsp::mixer::channel* c = in_engine_section(engine, [&] {
        // Under the mixer's edit section, which the block never takes and without which no
        // channel leaves the list: each pass names the chain's preset.
        dsp::mixer::mixer& mixer = engine.get_project().get_mixer();
        dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(mixer.get_edit_section());
        return mixer.find_channel_held(channel_id, channel_lookup_);
    });
    return c ? &c->get_chain() : nullptr;
}

} // namespace VST::quendel
