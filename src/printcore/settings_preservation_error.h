// The error the settings protection raises itself. Like the platform's errors it carries a domain
// and a code, so callers can tell it from a file or JSON error without comparing texts.
#pragma once

#include <QString>

#include <stdexcept>

namespace vaskel {

class SettingsPreservationError : public std::runtime_error {
public:
    static constexpr const char* domain = "TolvePrintVaskel.SettingsPreservation";
    // A stored baseline or a baseline about to be stored breaks a structural rule.
    static constexpr int invalidBaselineCode = 1;

    // `message` is complete and already in the current language.
    SettingsPreservationError(int code, const QString& message)
        : std::runtime_error(message.toStdString()), code_(code), message_(message)
    {
    }

    int code() const { return code_; }
    const QString& message() const { return message_; }

private:
    int code_;
    QString message_;
};

} // namespace vaskel
