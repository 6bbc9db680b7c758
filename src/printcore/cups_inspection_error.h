// The error of a queue inspection that could not read the list of queues. Its description is the
// diagnostic text itself, already in the current message language.
#pragma once

#include <QString>

#include <stdexcept>

namespace vaskel {

class CUPSInspectionError : public std::runtime_error {
public:
    static CUPSInspectionError inspectionFailed(const QString& text) { return CUPSInspectionError(text); }

    const QString& message() const { return message_; }

private:
    explicit CUPSInspectionError(const QString& text) : std::runtime_error(text.toStdString()), message_(text) {}

    QString message_;
};

} // namespace vaskel
