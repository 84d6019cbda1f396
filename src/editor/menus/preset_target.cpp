#include "editor/menus/preset_target.h"

#include <vector>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "base/strings/conversions.h"
#include "base/strings/tokenizer.h"
#include "editor/menus/preset_files.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/core/fx_chunk.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "plugin/patch_chunk_io.h"

namespace VST::quendel {

namespace {

using dsp::sampler::dsp_fx_chain;
using dsp::sampler::layer_audio;
using dsp::sampler::module_interface;
using exclusive_layer = dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock>;
using shared_layer = dsp::sampler::shared_hold;

constexpr uint32_t target_dfxm_tag = chunks::make_tag("dfxm");
constexpr uint32_t target_dsmd_tag = chunks::make_tag("dsmd");

std::string chunk_of(const module_interface& m) {
    m.refresh_saved_state();
    std::string bytes(m.get_chunk_size(), '\0');
    if (!m.save_chunk(bytes.data(), uint32_t(bytes.size()))) throw err::runtime_error("cannot write the module's settings!");
    return bytes;
}

class direct_target : public preset_target {
public:
    explicit direct_target(module_interface& m) : module_(m) {}
    std::string get_preset_url() override { return module_.get_preset_url(); }
    void set_preset_url(const std::string& url) override { module_.set_preset_url(url); }
    std::string save_chunk() override { return chunk_of(module_); }
    bool load_chunk(const chunks::chunk& chunk) override {
        module_.load_chunk(chunk);
        return true;
    }

private:
    module_interface& module_;
};

// The layer's own filter or convolution reverb, or one of its rack modules by id: every access
// under the layer's lock, exclusive where the render would read what changes.
class layer_module_target : public preset_target {
public:
    enum which { filter, pleatra, rack };
    layer_module_target(layer_audio& layer, which kind, int32_t module_id, const dsp::sampler::fx_load_context& effects)
        : layer_(layer), kind_(kind), id_(module_id), effects_(effects) {}

    std::string get_preset_url() override {
        shared_layer hold(layer_.get_layer_lock());
        module_interface* m = find();
        return m ? m->get_preset_url() : std::string();
    }
    void set_preset_url(const std::string& url) override {
        exclusive_layer hold(layer_.get_layer_lock());
        if (module_interface* m = find()) m->set_preset_url(url);
    }
    std::string save_chunk() override {
        shared_layer hold(layer_.get_layer_lock());
        module_interface* m = find();
        if (!m) throw err::runtime_error("the module is gone!");
        return chunk_of(*m);
    }
    bool load_chunk(const chunks::chunk& chunk) override {
        switch (kind_) {
        case filter: {
            // Read aside; under the lock the layer's filter only takes the settings.
            auto loaded = dsp::sampler::filter2_dsp_fx_module::create_from_chunk(chunk);
            if (!loaded) return false;
            exclusive_layer hold(layer_.get_layer_lock());
            loaded->copy_identity(layer_.get_filter());
            layer_.set_filter_module(*loaded);
            return true;
        }
        case pleatra: {
            // The temporary carries values only; the layer's reverb looks its impulse up.
            auto loaded = dsp::sampler::pleatra_pro_dsp_fx_module::create_from_chunk(chunk, effects_.engine, false, false,
                                                                                    effects_.host_time, nullptr);
            if (!loaded) return false;
            exclusive_layer hold(layer_.get_layer_lock());
            auto& reverb = layer_.get_convolution();
            loaded->copy_identity(reverb);
            layer_.set_pleatra_module(*loaded);
            if (!reverb.has_impulse() && !reverb.get_impulse_url().empty()) reverb.reload_data(effects_.loading);
            return true;
        }
        case rack: break;
        }
        exclusive_layer hold(layer_.get_layer_lock());
        module_interface* m = find();
        if (!m) return false;
        m->load_chunk(chunk);
        return true;
    }

private:
    module_interface* find() {
        switch (kind_) {
        case filter: return &layer_.get_filter();
        case pleatra: return &layer_.get_convolution();
        case rack: return layer_.get_modules().find_by_id(id_);
        }
        return nullptr;
    }

    layer_audio& layer_;
    which kind_;
    int32_t id_;
    dsp::sampler::fx_load_context effects_;
};

class section_envelope_module_target : public preset_target {
public:
    section_envelope_module_target(layer_audio& layer, const dsp::sampler::volume_ahdsr* envelope)
        : layer_(layer), envelope_(envelope) {}

    std::string get_preset_url() override {
        shared_layer hold(layer_.get_layer_lock());
        dsp::sampler::volume_ahdsr* e = find();
        return e ? e->get_preset_url() : std::string();
    }
    void set_preset_url(const std::string& url) override {
        exclusive_layer hold(layer_.get_layer_lock());
        if (dsp::sampler::volume_ahdsr* e = find()) e->set_preset_url(url);
    }
    std::string save_chunk() override {
        shared_layer hold(layer_.get_layer_lock());
        dsp::sampler::volume_ahdsr* e = find();
        if (!e) throw err::runtime_error("the section's envelope is gone!");
        return chunk_of(*e);
    }
    bool load_chunk(const chunks::chunk& chunk) override {
        exclusive_layer hold(layer_.get_layer_lock());
        dsp::sampler::volume_ahdsr* e = find();
        if (!e) return false;
        e->load_chunk(chunk);
        return true;
    }

    // The caller holds the layer's lock.
    dsp::sampler::volume_ahdsr* find() {
        for (dsp::sampler::keygroup& s : layer_.get_sections())
            if (&s.envelope() == envelope_) return &s.envelope();
        return nullptr;
    }

private:
    layer_audio& layer_;
    const dsp::sampler::volume_ahdsr* envelope_;
};

class chain_module_target : public preset_target {
public:
    chain_module_target(layer_audio* layer, int32_t section_id, dsp_fx_chain* chain, int32_t module_id,
                        const dsp::sampler::fx_load_context& effects)
        : layer_(layer), section_id_(section_id), chain_(chain), id_(module_id), effects_(effects) {}

    std::string get_preset_url() override {
        std::string url;
        with_chain([&](dsp_fx_chain& c) { c.find_by_id(id_, [&](dsp::sampler::dsp_fx_module& m) { url = m.get_preset_url(); }); });
        return url;
    }
    void set_preset_url(const std::string& url) override {
        with_chain([&](dsp_fx_chain& c) { c.find_by_id(id_, [&](dsp::sampler::dsp_fx_module& m) { m.set_preset_url(url); }); });
    }
    std::string save_chunk() override {
        std::string bytes;
        bool saved = false;
        with_chain([&](dsp_fx_chain& c) {
            // Sized under the lock, made outside it, written under it; a module that grew
            // meanwhile is asked again. A hosted plug-in's state is read before, outside it.
            c.refresh_saved_states();
            for (int attempt = 0; attempt < 4 && !saved; ++attempt) {
                uint32_t size = 0;
                if (!c.find_by_id(id_, [&](dsp::sampler::dsp_fx_module& m) { size = m.get_chunk_size(); })) break;
                bytes.assign(size, '\0');
                c.find_by_id(id_, [&](dsp::sampler::dsp_fx_module& m) { saved = m.save_chunk(bytes.data(), size); });
            }
        });
        if (!saved) throw err::runtime_error("cannot write the effect's settings! the effect is gone?");
        return bytes;
    }
    bool load_chunk(const chunks::chunk& chunk) override {
        bool loaded = false;
        with_chain([&](dsp_fx_chain& c) { loaded = c.load_module_chunk(id_, chunk, effects_); });
        return loaded;
    }

private:
    template <class Operation>
    void with_chain(Operation&& operation) {
        if (layer_ == nullptr) {
            operation(*chain_);
            return;
        }
        shared_layer hold(layer_->get_layer_lock());
        // The section may have gone since the path was resolved.
        if (dsp::sampler::keygroup* s = layer_->find_section(section_id_); s && &s->effects() == chain_) operation(*chain_);
    }

    layer_audio* layer_;
    int32_t section_id_;
    dsp_fx_chain* chain_;
    int32_t id_;
    dsp::sampler::fx_load_context effects_;
};

bool is_keyword(const std::string& token, const char* keyword) { return strings::compare_no_case(token, keyword) == 0; }

// The section a container names, with the tokenizer behind it; null when none.
dsp::sampler::keygroup* resolve_container(layer_audio& layer, strings::tokenizer& tokens) {
    if (tokens.at_end()) return nullptr;
    const std::string container = tokens.token();
    tokens.next();
    if (is_keyword(container, "layer")) {
        for (dsp::sampler::keygroup& s : layer.get_sections())
            if (s.get_id() == dsp::sampler::keygroup::layer_section_id) return &s;
        return nullptr;
    }
    if (tokens.at_end()) return nullptr;
    const std::string name = tokens.token();
    tokens.next();
    if (is_keyword(container, "section")) return find_section_by_name(layer.get_sections(), name);
    if (is_keyword(container, "alternate")) {
        for (dsp::sampler::alternate& a : layer.get_alternates())
            if (a.get_name() == name) return layer.find_section(a.own_section_id);
        return nullptr;
    }
    return nullptr;
}

} // namespace

preset_target::~preset_target() = default;

dsp::sampler::fx_load_context effects_context_of(const dsp::sampler::multi_host_objects& host,
                                                 ::quendel::filez::audio_pools* pools) {
    dsp::sampler::fx_load_context fx = patch_files::make_fx_context(host, nullptr);
    fx.engine = pools;
    return fx;
}

preset_target_ptr module_target(module_interface& module) { return std::make_unique<direct_target>(module); }

preset_target_ptr rack_module_target(layer_audio& layer, int32_t module_id) {
    return std::make_unique<layer_module_target>(layer, layer_module_target::rack, module_id,
                                                 dsp::sampler::fx_load_context{});
}

preset_target_ptr section_envelope_target(layer_audio& layer, const dsp::sampler::volume_ahdsr* envelope) {
    if (envelope == nullptr) return nullptr;
    auto target = std::make_unique<section_envelope_module_target>(layer, envelope);
    {
        shared_layer hold(layer.get_layer_lock());
        if (!target->find()) return nullptr;
    }
    return target;
}

preset_target_ptr chain_target(layer_audio* layer, int32_t section_id, dsp_fx_chain* chain, int32_t module_id,
                               const dsp::sampler::fx_load_context& effects) {
    if (chain == nullptr) return nullptr;
    return std::make_unique<chain_module_target>(layer, section_id, chain, module_id, effects);
}

preset_target_ptr resolve_target_path(layer_audio& layer, const std::string& path,
                                      const dsp::sampler::fx_load_context& effects) {
    strings::tokenizer tokens(path, "/");
    if (tokens.at_end()) return nullptr;
    shared_layer hold(layer.get_layer_lock());
    const std::string first = tokens.token();
    if (is_keyword(first, "midi module") || is_keyword(first, "module")) {
        tokens.next();
        if (tokens.at_end()) return nullptr;
        dsp::sampler::dsp_module* m = find_module_by_name(layer.get_modules(), tokens.token());
        if (!m) return nullptr;
        return std::make_unique<layer_module_target>(layer, layer_module_target::rack, m->get_module_id(), effects);
    }
    dsp::sampler::keygroup* section = resolve_container(layer, tokens);
    if (!section || tokens.at_end()) return nullptr;
    const std::string what = tokens.token();
    if (is_keyword(what, "filter")) return std::make_unique<layer_module_target>(layer, layer_module_target::filter, 0, effects);
    if (is_keyword(what, "pleatra")) return std::make_unique<layer_module_target>(layer, layer_module_target::pleatra, 0, effects);
    if (!is_keyword(what, "fx")) return nullptr;
    tokens.next();
    if (tokens.at_end()) return nullptr;
    int32_t id = 0;
    dsp_fx_chain& chain = section->effects();
    if (!chain.find_by_display_name(tokens.token(), [&](dsp::sampler::dsp_fx_module& m) { id = m.get_id(); })) return nullptr;
    return std::make_unique<chain_module_target>(&layer, section->get_id(), &chain, id, effects);
}

std::string preset_mismatch(std::string_view own, std::string_view preset) {
    const uint32_t tag = tag_of(own);
    if (preset.size() < 12 || tag_of(preset) != tag)
        return "the file holds no settings of this kind of module!";
    if (tag == target_dfxm_tag || tag == target_dsmd_tag) {
        if (preset.size() < 16 || word_at(preset, 12) != word_at(own, 12))
            return "the file holds the settings of another type of module!";
        if (preset.size() >= 20 && own.size() >= 20 && word_at(preset, 16) > word_at(own, 16))
            return "the file was saved by a newer version! a newer version of the program is needed.";
    }
    if (word_at(preset, 8) > word_at(own, 8))
        return "the file was saved by a newer version! a newer version of the program is needed.";
    return {};
}

dsp::sampler::keygroup* find_section_by_name(dsp::sampler::keygroups& sections, const std::string& name) {
    for (dsp::sampler::keygroup& s : sections)
        if (s.get_name() == name) return &s;
    return nullptr;
}

dsp::sampler::dsp_module* find_module_by_name(dsp::sampler::dsp_module_list& modules, const std::string& name) {
    for (dsp::sampler::dsp_module& m : modules)
        if (strings::compare_no_case(m.get_display_name(), name) == 0) return &m;
    return nullptr;
}

} // namespace VST::quendel

namespace VST::quendel {

void load_preset_bytes(preset_target& target, std::string_view bytes, const std::string& url, bool keep_url) {
    const auto refused = [&](const std::string& why) {
        return err::runtime_error("cannot load the preset \"" + preset_display_text(url) + "\"! " + why + "\n" + url);
    };
    const std::string why = preset_mismatch(target.save_chunk(), bytes);
    if (!why.empty()) throw refused(why);
    const std::optional<chunks::chunk> chunk = preset_chunk_of(bytes);
    if (!chunk) throw refused("the file is damaged!");
    // Modules take the name stored in the chunk; a pasted file keeps the one they had.
    const std::string kept = keep_url ? target.get_preset_url() : url;
    if (!target.load_chunk(*chunk)) throw refused("the module did not take its settings!");
    target.set_preset_url(kept);
}

void save_preset_to(preset_target& target, const std::string& path, const std::string& url) {
    // The file names itself, yet the module takes the URL only once the file is whole.
    const std::string before = target.get_preset_url();
    target.set_preset_url(url);
    std::string bytes;
    try {
        bytes = target.save_chunk();
    } catch (...) {
        target.set_preset_url(before);
        throw;
    }
    target.set_preset_url(before);
    try {
        write_preset_file(path, bytes);
    } catch (const err::exception& e) {
        throw err::runtime_error(std::string("cannot save the preset! ") + e.what() + "\nfile: " + path);
    }
    target.set_preset_url(url);
}

} // namespace VST::quendel
