// The error of reading or writing structured data (JSON, property lists): the stand-in for the
// platform's coding errors. Its message is complete and shown as it is.
#pragma once

#include <stdexcept>
#include <string>

namespace vaskel {

class CodingError : public std::runtime_error {
public:
    explicit CodingError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace vaskel
