#pragma once
#include <string>

#include "base/err/exception.h"

namespace xml::error {

class xml_runtime_error : public err::runtime_error {
public:
    using err::runtime_error::runtime_error;
    ~xml_runtime_error() override;
};

} // namespace xml::error
