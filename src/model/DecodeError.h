#pragma once

#include "platform/Error.h"

namespace vantle {

// A coded object that cannot become its record: a required key is missing, a
// value has the wrong kind, or a text is not a value of its enumeration.
class DecodeError : public Error {
public:
    using Error::Error;
};

} // namespace vantle
