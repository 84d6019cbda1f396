// Modifier preset files ("mmco") on arbitrary bytes, read whole as the rack menu reads them:
// refused with an error or read, never a byte past the input; what reads has its modules
// handed on and its assignments pointed at their new ids.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/err/exception.h"
#include "modulation/media_synchronization.h"
#include "modulation/modulation_copy.h"

using namespace dsp::sampler;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    media_synchronization clock;
    try {
        std::unique_ptr<modulation_copy> copy = read_modifier_preset(std::span<const uint8_t>(data, size), &clock);
        int32_t next = 100;
        dsp_module_list adopted;
        const auto changes = adopt_modules(*copy, [&](std::unique_ptr<dsp_module> m) {
            m->set_module_id(++next);
            adopted.add(std::move(m));
            return next;
        });
        remap_module_ids(copy->assignments, changes);
    } catch (const err::exception&) {
    }
    return 0;
}
