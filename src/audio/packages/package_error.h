#pragma once
// The errors of the two sample-package readers: a package that is damaged or not ours.
// They derive from err::exception directly, so they are not logged when made: the audio
// pools show them when they skip the package.
#include "base/err/exception.h"

namespace quendel::filez::error {

class qwsi : public err::exception {
public:
    using err::exception::exception;
    ~qwsi() override;
};

class qwif : public err::exception {
public:
    using err::exception::exception;
    ~qwif() override;
};

} // namespace quendel::filez::error
