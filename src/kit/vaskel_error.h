// The kit's one error type. Every failure the kit detects itself is a VaskelError carrying the
// message, already in the current message language; errors of the platform (files, JSON, image
// decoding) pass through as their own types.
#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace vaskel {

class VaskelError : public std::runtime_error {
public:
    // The error whose description is exactly `message`.
    static VaskelError invalid(const QString& message) { return VaskelError(message); }

    const QString& message() const { return message_; }

private:
    explicit VaskelError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

    QString message_;
};

// Throws VaskelError::invalid with the message of a failed validation; does nothing for none.
inline void throwIfInvalid(const std::optional<QString>& message)
{
    if (message) {
        throw VaskelError::invalid(*message);
    }
}

} // namespace vaskel
