// The "zone" reader on arbitrary payloads, with the "smpl" or "terc" chunk behind the record:
// refused with an error or read whole, never a crash; what reads writes back to bytes that
// read and write again unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/chunks/chunk.h"
#include "base/err/exception.h"
#include "fuzz_input.h"
#include "voice/zone.h"

namespace {

chunks::chunk chunk_of(const std::string& whole) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(whole.data());
    return chunks::chunk(chunks::load_tag(bytes), fuzz_input::exact_buffer(bytes + 8, whole.size() - 8));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy, so any read past the payload is seen.
    const chunks::chunk stored(dsp::sampler::zone::chunk_tag, fuzz_input::exact_buffer(data, size));
    std::string written;
    try {
        const dsp::sampler::zone_ptr z = dsp::sampler::zone::load(stored, nullptr);
        if (z->get_reference_count() != 1) __builtin_trap();
        if (z->get_play_mode() < 0 || z->get_play_mode() > 7) __builtin_trap();
        if (z->get_key_low() < 0 || z->get_key_high() > 127) __builtin_trap();
        if (z->write_raw(written) != written.size()) __builtin_trap();
    } catch (const err::exception&) {
        return 0;
    }
    const dsp::sampler::zone_ptr again = dsp::sampler::zone::load(chunk_of(written), nullptr);
    std::string rewritten;
    again->write_raw(rewritten);
    if (rewritten != written) __builtin_trap();
    return 0;
}
