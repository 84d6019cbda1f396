#pragma once
// A layer module for tests: type 2 with two settings (a time and a mode) in a payload of 8
// bytes, data version 1001, built from its 'dsmd' chunk by its own factory.
#include <bit>
#include <memory>
#include <string>

#include "modulation/dsp_module.h"

namespace module_test {

class test_module : public dsp::sampler::dsp_module {
public:
    static constexpr int32_t type_id = 2;
    static constexpr int32_t data_version = 1001;
    static constexpr uint32_t payload_end = 104;

    float time_ms = 100.0f;
    int32_t mode = 0;
    int blocks = 0;

    test_module(const std::string& name, int32_t id, uint32_t flags, media_synchronization* clock = nullptr)
        : dsp_module(name, id, flags, clock) {}

    static std::unique_ptr<dsp::sampler::dsp_module> create(const chunks::chunk& chunk, media_synchronization* clock) {
        auto reader = dsp::sampler::read_module_chunk(chunk, payload_end, data_version);
        if (!reader || reader->get_type_id() != type_id) return nullptr;
        auto m = std::make_unique<test_module>(reader->get_name(), reader->get_id(), reader->get_flags(), clock);
        m->time_ms = reader->float_at(96);
        m->mode = reader->int_at(100);
        m->set_preset_url(reader->get_preset_url());
        return m;
    }

    int32_t get_type_id() const override { return type_id; }
    const char* get_type_name() const override { return dsp::sampler::module_type_name(type_id); }
    void begin_block() override {}
    void end_block(int32_t) override { ++blocks; }
    void reset() override {}

    uint32_t get_chunk_size() const override { return module_chunk_size(payload_end); }
    bool save_chunk(void* buffer, uint32_t capacity) const override {
        uint8_t* c = begin_module_chunk(buffer, capacity, payload_end, data_version);
        if (!c) return false;
        dsp::sampler::dfxm::put_float(c, 96, time_ms);
        dsp::sampler::dfxm::put_int(c, 100, mode);
        return true;
    }

protected:
    std::unique_ptr<dsp_module> create_from_chunk(const chunks::chunk& chunk) const override {
        return create(chunk, get_clock());
    }
    void take_settings(dsp_module& other) override {
        auto& o = static_cast<test_module&>(other);
        dsp_module::operator=(o);
        time_ms = o.time_ms;
        mode = o.mode;
    }
};

inline dsp::sampler::module_factory test_factories(int32_t type_id) {
    return type_id == test_module::type_id ? &test_module::create : nullptr;
}

} // namespace module_test
