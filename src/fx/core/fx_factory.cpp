#include "fx/core/fx_factory.h"

#include "fx/core/dsp_fx_module.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/placeholder_dsp_fx_module.h"

namespace dsp::sampler {

std::unique_ptr<dsp_fx_module> create_fx_module(const chunks::chunk& chunk, const fx_load_context& context) {
    if (const fx_factory factory = find_fx_factory(peek_fx_chunk(chunk).type_id)) return factory(chunk, context);
    return placeholder_dsp_fx_module::create_from_chunk(chunk);
}

} // namespace dsp::sampler
