// The error of a blocking operation whose caller asked it to stop (through the std::stop_token it
// was given). It carries no message of its own: a cancelled operation reports nothing to the
// operator, and its caller decides what a cancellation means.
#pragma once

#include <stdexcept>

namespace vaskel {

class OperationCancelled : public std::runtime_error {
public:
    OperationCancelled() : std::runtime_error("The operation was cancelled.") {}
};

} // namespace vaskel
