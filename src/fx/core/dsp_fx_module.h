#pragma once
// The base of every insert effect: identity (instance name, id, flags), sample rate, channel
// layout and preset URL; the parameter interface that automation, the editor and the
// modulation matrix drive; and the processing interface the insert chain calls once a block.
//
// Threads: processing runs on the audio thread under the chain's lock. The editor writes
// parameters through the value objects and the flags word without it; both are shared
// fields. Identity, rate and layout change only under the chain's lock (or before a module
// enters a chain).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/chunks/chunk.h"
#include "fx/core/parameter_reading.h"
#include "fx/core/parameter_values.h"
#include "fx/core/shared_field.h"
#include "fx/core/audio_channel_info.h"
#include "fx/core/value_modifier.h"

namespace quendel::filez {
class audio_load_context;
}

namespace dsp::sampler {

class render_buffers;

// Bits of the flags word shared with the effect views; the whole word is saved and restored.
enum fx_flag : uint32_t {
    fx_bypassed = 1, // the chain calls process_bypassed instead of process_replacing
    fx_open = 2,     // expanded in the editor
    fx_selected = 4, // selected in the insert list
    fx_kept = 8,     // clear and remove_selected leave the module in place
};

// What every module of the rack and of the chains offers its owner: the preset URL (the
// name of the stored preset it came from) and its stored form.
class module_interface {
public:
    virtual const std::string& get_preset_url() const = 0;
    virtual void set_preset_url(const std::string& url) = 0;
    // A module whose state lives outside it (a hosted plug-in's) reads it in here, on a thread
    // that holds no lock a block takes, before its chunk is sized: get_chunk_size and save_chunk
    // only copy, as they run under such locks (the chain's).
    virtual void refresh_saved_state() const noexcept {}
    // The whole chunk, header included.
    virtual uint32_t get_chunk_size() const = 0;
    // False, with nothing written, when capacity is below get_chunk_size.
    virtual bool save_chunk(void* buffer, uint32_t capacity) const = 0;
    // Takes the settings of a chunk of the module's own kind and keeps its identity; any other
    // chunk, or one of a newer state version, leaves the module as it was.
    virtual void load_chunk(const chunks::chunk& chunk) = 0;
    virtual ~module_interface();
};

class dsp_fx_module : public module_interface {
public:
    static constexpr float default_sample_rate = 44100.0f;

    ~dsp_fx_module() override;

    const std::string& get_preset_url() const override { return preset_url_; }
    void set_preset_url(const std::string& url) override { preset_url_ = url; }

    // Sample or impulse data the module loaded.
    virtual void release_data() {}
    virtual void reload_data(quendel::filez::audio_load_context* context) { (void)context; }

    virtual void set_channel_info(const audio_channel_info& info);
    // Leaving bypass resets the module, so it restarts from a clean state.
    virtual void set_bypass(bool bypass);

    virtual int32_t get_type_id() const = 0;
    virtual const char* get_name() const = 0;
    virtual const char* get_short_name() const = 0;

    virtual void set_sample_rate(float sample_rate) { sample_rate_ = sample_rate; }
    // One block in place; channels holds the channel count of the module's channel info.
    virtual void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) = 0;
    // Clears all signal state (filters, delay lines, envelopes).
    virtual void reset() = 0;
    // Called instead of process_replacing while bypassed; modules that keep time running use it.
    virtual void process_bypassed(uint32_t frames, render_buffers& ctx) {
        (void)frames;
        (void)ctx;
    }

    // Parameters as control values 0..1.
    virtual int32_t get_parameter_count() const { return 0; }
    virtual float get_parameter(int32_t index) const {
        (void)index;
        return 0.0f;
    }
    virtual void set_parameter(int32_t index, float value) {
        (void)index;
        (void)value;
    }
    // Attaches a modulator to a modulatable parameter; one that cannot take it drops it.
    virtual void add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) {
        (void)index;
        (void)modifier;
    }
    virtual void clear_modifiers() {}
    virtual void modulation_hook() {}

    // The settings of source, a module of the same type just read from a chunk: what the
    // type's assignment takes, with the preset URL swapped in rather than copied. Identity,
    // modulators and signal history stay. Allocates and frees nothing, so a chain can run it
    // under its lock while the temporary is built before and destroyed after. False, with
    // nothing changed, for a source of another type or a type that does not offer it.
    virtual bool take_settings(dsp_fx_module& source) noexcept {
        (void)source;
        return false;
    }
    // Index -1 asks whether any parameter takes modulation.
    virtual bool is_modulation_target(int32_t index) const {
        (void)index;
        return false;
    }
    // The destination number in the modulation matrix, 0 for none.
    virtual int32_t get_modulation_target(int32_t index) const {
        (void)index;
        return 0;
    }
    virtual const char* get_parameter_name(int32_t index) const {
        (void)index;
        return "";
    }
    virtual const char* get_parameter_short_name(int32_t index) const {
        (void)index;
        return "";
    }
    // False where a parameter's name or value is asked of something outside the engine (a
    // hosted plug-in): a host then names the parameter by its number and reads the value it set.
    virtual bool reads_its_parameters_itself() const noexcept { return true; }
    // The parameter's value now as the effect's view shows it, for a host's display; the
    // control value where the type says no more. Reads shared fields only, formats nothing.
    virtual parameter_reading read_parameter(int32_t index) const {
        return parameter_reading::of_control(get_parameter(index));
    }

    // ---- identity ----
    const std::string& get_instance_name() const noexcept { return instance_name_; }
    void set_instance_name(const std::string& name) { instance_name_ = name; }
    // What the user sees: the type's long name followed by the instance name (" 1", " 2", ...).
    std::string get_display_name() const { return std::string(get_name()) + instance_name_; }
    int32_t get_id() const noexcept { return id_; }
    void set_id(int32_t id) noexcept { id_ = id; }

    uint32_t get_flags() const noexcept { return flags_.load(); }
    void set_flags(uint32_t flags) noexcept { flags_ = flags; }
    bool has_flag(uint32_t flag) const noexcept { return flags_.has_bits(flag); }
    void set_flag(uint32_t flag, bool on) noexcept { flags_.set_bits(flag, on); }
    bool is_bypassed() const noexcept { return has_flag(fx_bypassed); }
    bool is_selected() const noexcept { return has_flag(fx_selected); }
    bool is_kept() const noexcept { return has_flag(fx_kept); }

    // The on/off switch of the effect views and parameter -1 of the chain.
    void set_bypass_value(float value);

    float get_sample_rate() const noexcept { return sample_rate_.load(); }
    const audio_channel_info& get_channel_info() const noexcept { return channel_info_; }

    // Set by construction and by every parameter, bypass or layout change; the views poll
    // and clear it.
    bool is_changed() const noexcept { return changed_.load() != 0; }
    void set_changed() noexcept { changed_ = 1; }
    void clear_changed() noexcept { changed_ = 0; }

    // Identity, flags, sample rate, changed flag and channel info from another module, without
    // the preset URL: a module loading a chunk through a temporary keeps who it is.
    void copy_identity(const dsp_fx_module& other);

    // How many characters of the instance name this type's chunk keeps.
    uint32_t get_name_limit() const noexcept;

    // Entry index of a type's table of parameter names; "" outside it.
    template <std::size_t N>
    static const char* name_at(const char* const (&names)[N], int32_t index) noexcept {
        return index >= 0 && std::size_t(index) < N ? names[index] : "";
    }

protected:
    dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, const std::string& preset_url,
                  float sample_rate);

    // ---- the 'dfxm' chunk, for the types' save_chunk, get_chunk_size and load_chunk ----
    // The fixed record of record_size bytes and the preset URL's 'strn' behind it.
    uint32_t fx_chunk_size(uint32_t record_size) const noexcept;
    // Zeroes the chunk, writes its header, identity, flags word and the 'strn' with the preset
    // URL, and returns its start, where the type writes its parameter words (dfxm::put_float,
    // dfxm::put_int at offsets of the whole chunk). Null, with nothing written, when capacity
    // is too small.
    uint8_t* begin_fx_chunk(void* buffer, uint32_t capacity, uint32_t record_size, int32_t state_version) const;
    // A 'dfxm' chunk of this module's own type id; the container version is not examined.
    bool accepts_fx_chunk(const chunks::chunk& chunk) const noexcept;
    // The load_chunk of a type that reads its chunk with Module::create_from_chunk and assigns
    // with its own assignment: settings and preset URL come from the chunk, the identity stays.
    // A chunk of another type, or one its factory refuses, changes nothing.
    template <class Module>
    static void load_through_factory(Module& module, const chunks::chunk& chunk) {
        if (!module.accepts_fx_chunk(chunk)) return;
        std::unique_ptr<Module> loaded = Module::create_from_chunk(chunk);
        if (!loaded) return;
        loaded->copy_identity(module);
        module = *loaded;
    }
    // The load_chunk of a type with take_settings: the same two steps a chain's
    // load_module_chunk takes, without the lock. context is what the type's factory takes after
    // the chunk (its clock, say), so the module reads the chunk with its own. True when the
    // settings were taken, for types that size memory for them afterwards.
    template <class Module, class... Context>
    static bool load_through_settings(Module& module, const chunks::chunk& chunk, const Context&... context) {
        if (!module.accepts_fx_chunk(chunk)) return false;
        std::unique_ptr<Module> loaded = Module::create_from_chunk(chunk, context...);
        return loaded && module.take_settings(*loaded);
    }
    // The base part of take_settings.
    void take_preset_url(dsp_fx_module& source) noexcept { preset_url_.swap(source.preset_url_); }
    dsp_fx_module(const dsp_fx_module&) = default;
    // The base part of every type's own assignment: identity and the preset URL.
    dsp_fx_module& operator=(const dsp_fx_module&) = default;

private:
    std::string instance_name_;
    int32_t id_;
    shared_field<uint32_t> flags_;
    shared_field<float> sample_rate_;
    std::string preset_url_;
    shared_field<uint8_t> changed_{1};
    audio_channel_info channel_info_{1};
};

// The base of the modules whose parameters are a table of value objects: parameter i is
// entry i. The derived class fills the table with its own members in its constructor.
class dsp_fx_module_ex : public dsp_fx_module {
public:
    ~dsp_fx_module_ex() override;

    int32_t get_parameter_count() const override { return int32_t(parameters_.size()); }
    // -1.0 outside the table.
    float get_parameter(int32_t index) const override;
    // Outside the table only the changed flag is set.
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    // As the panels of these modules show every field: offset + scale x the control value, a
    // percentage in tenths.
    parameter_reading read_parameter(int32_t index) const override;

    const values::dsp_parameter_container& get_parameters() const noexcept { return parameters_; }

protected:
    using dsp_fx_module::dsp_fx_module;
    // The table points into this object: a copy or assignment keeps its own table.
    dsp_fx_module_ex(const dsp_fx_module_ex& other) : dsp_fx_module(other) {}
    dsp_fx_module_ex& operator=(const dsp_fx_module_ex& other) {
        dsp_fx_module::operator=(other);
        return *this;
    }

    void set_parameter_table(std::initializer_list<values::dsp_parameter_container::entry> entries);

private:
    values::dsp_parameter_container parameters_;
};

} // namespace dsp::sampler
