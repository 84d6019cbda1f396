// The modulation rack's chunks: a module list ('mdlc') of module chunks ('dsmd'), an
// assignment list ('dpms') of assignments ('dpmd'), and their copy form ('mmco'), each read
// and, where it reads, written back. The tests' module type stands beside the types built
// here, so that their payloads are read too.
#include <cstdint>

#include "base/err/exception.h"
#include "fuzz_input.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_list.h"
#include "modulation/dsp_module_list.h"
#include "modulation/media_synchronization.h"
#include "modulation/modulation_copy.h"
#include "modulation/test_modules.h"

using namespace dsp::sampler;

namespace {
// The tests' module type and every type built here, so that real module payloads are read too.
module_factory every_factory(int32_t type_id) {
    if (const module_factory test = module_test::test_factories(type_id)) return test;
    return find_module_factory(type_id);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const chunks::chunk chunk = fuzz_input::chunk_from(data, size);
    media_synchronization clock;
    try {
        dsp_module_list modules;
        modules.read_chunk(chunk, &clock, every_factory);
        fuzz_input::written(modules.chunk_size(), [&](void* b, uint32_t n) { return modules.write_chunk(b, n); });

        dsp_modifier_list assignments(chunk);
        fuzz_input::written(assignments.chunk_size(), [&](void* b, uint32_t n) { return assignments.write_chunk(b, n); });
        if (auto one = dsp_modifier::create_from_chunk(chunk))
            fuzz_input::written(one->get_chunk_size(), [&](void* b, uint32_t n) { return one->save_chunk(b, n); });

        if (auto copy = modulation_copy::read_chunk(chunk, &clock, every_factory)) {
            fuzz_input::written(modulation_copy::chunk_size(copy->assignments, copy->modules, false), [&](void* b, uint32_t n) {
                return modulation_copy::write_chunk(copy->assignments, copy->modules, false, b, n);
            });
            remap_module_ids(copy->assignments, adopt_modules(*copy, [](std::unique_ptr<dsp_module>) { return 7; }));
        }
        if (auto module = module_test::test_module::create(chunk, &clock))
            fuzz_input::written(module->get_chunk_size(), [&](void* b, uint32_t n) { return module->save_chunk(b, n); });
    } catch (const err::exception&) {
    }
    return 0;
}
