// The error of a blocking operation whose caller asked it to stop (through the std::stop_token it
// was given). It carries no message of its own: a cancelled operation reports nothing to the
// operator, and its caller decides what a cancellation means.
#pragma once

#include <stdexcept>
#include <stop_token>

namespace vaskel {

class OperationCancelled : public std::runtime_error {
public:
    OperationCancelled() : std::runtime_error("The operation was cancelled.") {}
};

// Throws OperationCancelled once a stop has been requested through `stop`.
inline void throwIfCancelled(const std::stop_token& stop)
{
    if (stop.stop_requested()) {
        throw OperationCancelled();
    }
}

} // namespace vaskel
