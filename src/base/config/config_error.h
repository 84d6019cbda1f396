#pragma once
#include "base/err/exception.h"

namespace quendel::settings::error {

// A settings or model-list text that cannot be read, or a value that cannot be written.
class config_error : public err::runtime_error {
public:
    using err::runtime_error::runtime_error;
    ~config_error() override;
};

} // namespace quendel::settings::error
