// What the operator reads when an operation of the kit fails. The kit reports failures as
// exceptions of several types; the application catches them where the work ran and turns them into
// one text here, in the message language current at that moment.
#pragma once

#include <QString>

#include <exception>

namespace vaskel::ErrorText {

// The description of `error` in the current message language:
// - VaskelError, CUPSInspectionError and SettingsPreservationError: their own message;
//   PrinterTelemetryError: its errorDescription();
// - std::filesystem::filesystem_error: a sentence naming its path or paths (none when it has none)
//   followed by the system's reason; the data folder error of openDataFolder() has a sentence of
//   its own;
// - any other std::system_error: a sentence followed by the system's reason;
// - CodingError: a sentence saying the data is not in the expected form, followed by its detail;
// - OperationCancelled and std::bad_alloc: a sentence each;
// - any other std::exception: a sentence followed by its what(); anything else, and an empty
//   pointer, the same sentence alone.
// The system's reason is the text the C library gives for the error code, in the user's locale.
QString describe(const std::exception_ptr& error);

} // namespace vaskel::ErrorText
