#include "fx/core/value_modifier.h"

namespace dsp::modifier {

value_modifier::~value_modifier() = default;

} // namespace dsp::modifier
