#include "editor/menus/section_replace_menu.h"

#include <memory>
#include <optional>

#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "base/err/exception.h"
#include "editor/menus/preset_target.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "plugin/global_data.h"
#include "plugin/layer_patch.h"

namespace VST::quendel {

namespace {

constexpr uint32_t replace_sctf_tag = chunks::make_tag("sctf");

// The named section's id and file URL in the selected layer; none without either.
struct found_section {
    int32_t id = 0;
    std::string file_url;
};
std::optional<found_section> find_named_section(sampler_engine& engine, const std::string& name) {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) return std::nullopt;
    dsp::sampler::shared_hold hold(layer->get_layer_lock());
    dsp::sampler::keygroup* s = find_section_by_name(layer->get_sections(), name);
    if (!s) return std::nullopt;
    return found_section{s->get_id(), s->file_url};
}

void send_to(VST::Controls::CVSTControlListener* listener, int32_t id) {
    if (listener) listener->message(id, nullptr);
}

} // namespace

void replace_section_from_bytes(sampler_engine& engine, int32_t section_id, std::string_view bytes,
                                const std::string& url, const std::string& name, const void* view) {
    const sampler_engine::services& services = engine.get_services();
    ::quendel::filez::audio_pools* pools = services.pools ? services.pools : services.host.audio_pools;
    std::optional<::quendel::filez::audio_load_context> loading;
    if (pools) loading.emplace(*pools, true, view, services.host.global_data);
    const int32_t mode = tag_of(bytes) == replace_sctf_tag ? layer_patch_reader::section_file_chunk
                                                           : layer_patch_reader::layer_chunk;
    layer_patch_reader reader(bytes, services.host, mode, false, loading ? &*loading : nullptr);
    if (reader.failed()) {
        if (!reader.get_error().empty()) throw err::runtime_error(reader.get_error());
        return;
    }
    std::unique_ptr<dsp::sampler::layer_audio> loaded = reader.release_layer();
    if (!loaded) return;
    if (mode == layer_patch_reader::section_file_chunk) {
        // The reader's layer starts with a layer section of its own; the file's section is the
        // first one after it.
        dsp::sampler::keygroups& read = loaded->get_sections();
        for (auto it = read.begin(); it != read.end(); ++it)
            if (!it->is_layer_section()) {
                if (it != read.begin()) read.splice(read.begin(), read, it);
                break;
            }
    }
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    if (!layer) return;
    dsp::sampler::fx_load_context effects = effects_context_of(services.host, pools);
    effects.loading = loading ? &*loading : nullptr;
    layer->replace_section_from_layer(section_id, *loaded, effects);
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
        if (dsp::sampler::keygroup* s = layer->find_section(section_id)) {
            s->set_name(name);
            s->file_url = url;
        }
    }
    layer->sync_custom_controls_from_targets();
    layer->reset_and_refresh();
    if (pools) pools->prefill();
}

section_replace_menu::section_replace_menu(sampler_engine& engine, const std::string& name,
                                           VST::Controls::CVSTControlListener* to, const std::string& folder,
                                           void* owner, const std::string& filter, const std::string& extension_list,
                                           bool rebuild)
    : section_replace_menu(preset_sources_of(engine), engine, name, to, folder, owner, filter, extension_list, rebuild) {}

section_replace_menu::section_replace_menu(const preset_sources& with, sampler_engine& engine, const std::string& name,
                                           VST::Controls::CVSTControlListener* to, const std::string& folder,
                                           void* owner, const std::string& filter, const std::string& extension_list,
                                           bool rebuild)
    : presets_url_base_menu(with, engine, folder, owner, filter, extension_list, rebuild), section_name(name),
      listener(to) {
    display_text = please_select_text;
}

void section_replace_menu::update() {
    const std::optional<found_section> s = find_named_section(engine, section_name);
    if (!s || s->file_url == current_url) return;
    current_url = s->file_url;
    display_text = preset_display_text(current_url);
}

void section_replace_menu::item_selected(platform::option_menu::native_view* view, node* item) {
    const preset_item* chosen = data_of(item);
    if (!chosen || chosen->url.empty() || sources.files == nullptr) return;
    const std::optional<found_section> s = find_named_section(engine, section_name);
    if (!s) return;
    try {
        const std::string bytes = read_preset_url(*sources.files, chosen->url);
        send_to(listener, 0x1003B);
        if (!bytes.empty()) replace_section_from_bytes(engine, s->id, bytes, chosen->url, section_name, view);
    } catch (const err::exception& e) {
        show_load_alert(e.what());
    } catch (const std::exception& e) {
        log_unexpected("section replace menu", e.what());
    } catch (...) {
        log_unexpected("section replace menu", "an unknown error");
    }
    for (int32_t id : {0x10000, 0x1001E, 0x10014, 0x10012}) send_to(listener, id);
}

} // namespace VST::quendel
