#pragma once
// Small effect modules for the framework tests: a gain with one parameter standing in for any
// type id, and a table-driven module with two parameters.
#include <memory>
#include <string>

#include <optional>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/fx_types.h"
#include "fx/core/modulation_list.h"
#include "fx/core/render_buffers.h"

namespace fx_test {

using namespace dsp::sampler;

struct module_log {
    int processed = 0;
    int bypassed = 0;
    int resets = 0;
    int destroyed = 0;
    float last_rate = 0.0f;
};

// Stored the way most effect types are: a 160-byte record, state version 1001, its one value
// (the level in dB) as a float at offset 96.
class gain_module : public dsp_fx_module {
public:
    static constexpr uint32_t record_size = 160;
    static constexpr int32_t state_version = 1001;

    explicit gain_module(int32_t type_id = 1, float db = 0.0f, module_log* log = nullptr)
        : gain_module("", 0, fx_open, type_id, db, log) {}
    gain_module(const std::string& name, int32_t id, uint32_t flags, int32_t type_id, float db,
                module_log* log = nullptr)
        : dsp_fx_module(name, id, flags, "", default_sample_rate), type_id_(type_id), level_(db),
          log_(log ? log : &own_) {}
    ~gain_module() override { ++log_->destroyed; }

    static std::unique_ptr<gain_module> create_from_chunk(const chunks::chunk& chunk) {
        std::optional<fx_chunk_reader> r;
        const int32_t type_id = peek_fx_chunk(chunk).type_id;
        const fx_type_info* type = find_fx_type(type_id);
        if (!type || fx_chunk_reader::read(chunk, record_size, type->highest_state_version, r) !=
                         fx_chunk_reader::result::ok)
            return nullptr;
        auto m = std::make_unique<gain_module>(r->get_name(), r->get_id(), r->get_flags(), type_id, r->float_at(96));
        m->set_preset_url(r->get_preset_url());
        return m;
    }
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override {
        uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
        if (!chunk) return false;
        dfxm::put_float(chunk, 96, level_.get());
        return true;
    }
    void load_chunk(const chunks::chunk& chunk) override {
        if (!accepts_fx_chunk(chunk)) return;
        std::unique_ptr<gain_module> loaded = create_from_chunk(chunk);
        if (!loaded) return;
        loaded->copy_identity(*this);
        dsp_fx_module::operator=(*loaded);
        level_ = loaded->level_;
        reset();
    }

    int32_t get_type_id() const override { return type_id_; }
    const char* get_name() const override { return find_fx_type(type_id_)->name; }
    const char* get_short_name() const override { return find_fx_type(type_id_)->short_name; }

    void set_sample_rate(float rate) override {
        dsp_fx_module::set_sample_rate(rate);
        log_->last_rate = rate;
    }
    void process_replacing(float* const* channels, uint32_t frames, render_buffers&) override {
        ++log_->processed;
        const float g = level_.get_gain();
        for (int32_t c = 0; c < get_channel_info().get_channel_count(); ++c)
            for (uint32_t i = 0; i < frames; ++i) channels[c][i] *= g;
    }
    void reset() override { ++log_->resets; }
    void process_bypassed(uint32_t, render_buffers&) override { ++log_->bypassed; }

    int32_t get_parameter_count() const override { return 1; }
    float get_parameter(int32_t index) const override { return index == 0 ? level_.get_normalized() : 0.0f; }
    void set_parameter(int32_t index, float value) override {
        if (index == 0) level_.set_normalized(value);
        set_changed();
    }
    void add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) override {
        if (index == 0) modifiers_.add(std::move(modifier));
    }
    void clear_modifiers() override { modifiers_.clear(); }
    std::size_t modifier_count() const { return modifiers_.size(); }

    float gain() const { return level_.get_gain(); }

private:
    int32_t type_id_;
    dsp::values::volume<-24, 24, 10> level_;
    dsp::modifier::value_modifier_list modifiers_;
    module_log own_;
    module_log* log_;
};

// A guitar-amp-shaped module: parameters served from the value table.
class table_module : public dsp_fx_module_ex {
public:
    table_module() : dsp_fx_module_ex("", 0, fx_open, "", default_sample_rate) {
        set_parameter_table({{"drive", &drive_}, {"channel", &channel_}});
    }
    table_module(const table_module& other) : dsp_fx_module_ex(other), drive_(other.drive_), channel_(other.channel_) {
        set_parameter_table({{"drive", &drive_}, {"channel", &channel_}});
    }

    uint32_t get_chunk_size() const override { return fx_chunk_size(160); }
    bool save_chunk(void* buffer, uint32_t capacity) const override {
        uint8_t* chunk = begin_fx_chunk(buffer, capacity, 160, 1001);
        if (!chunk) return false;
        dfxm::put_float(chunk, 96, drive_.get());
        dfxm::put_int(chunk, 100, channel_.get());
        return true;
    }
    void load_chunk(const chunks::chunk&) override {}

    int32_t get_type_id() const override { return 71; }
    const char* get_name() const override { return "Guitar Amp"; }
    const char* get_short_name() const override { return "Guitar Amp"; }
    void process_replacing(float* const*, uint32_t, render_buffers&) override {}
    void reset() override {}

    dsp::values::straight_float<0, 100, 10> drive_{50};
    dsp::values::integer<0, 2> channel_{0};
};

} // namespace fx_test
