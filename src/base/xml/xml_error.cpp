#include "base/xml/xml_error.h"

namespace xml::error {
xml_runtime_error::~xml_runtime_error() = default;
}
