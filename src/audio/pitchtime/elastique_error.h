#pragma once
// The error the pitch-and-time renderer raises when the kit's synthesis fails.
#include <string>

#include "base/err/exception.h"

namespace elastique::error {

class elastique_error : public err::runtime_error {
public:
    // The text, then "\nerror id: " and the kit's error number when it is not 0.
    elastique_error(const std::string& text, int error_number);
    ~elastique_error() override;

    int get_error_number() const noexcept { return error_number_; }

private:
    int error_number_;
};

} // namespace elastique::error
