// Every way a telemetry reading of a print queue can fail. The operator reads the description,
// which is put together in the message language current when it is asked for; only the detail of
// `unavailable` is chosen (and worded) by the code that throws it.
#pragma once

#include <QString>

#include <exception>
#include <string>

namespace vaskel {

class PrinterTelemetryError : public std::exception {
public:
    enum class Case { unavailable, invalidQueueName, invalidResponse, queryFailed, unsafeTestScript, timedOut, outputTooLarge };

    // The query could not be started; `detail` is already in the current language.
    static PrinterTelemetryError unavailable(const QString& detail) { return {Case::unavailable, detail}; }
    static PrinterTelemetryError invalidQueueName() { return {Case::invalidQueueName}; }
    static PrinterTelemetryError invalidResponse() { return {Case::invalidResponse}; }
    static PrinterTelemetryError queryFailed() { return {Case::queryFailed}; }
    static PrinterTelemetryError unsafeTestScript() { return {Case::unsafeTestScript}; }
    static PrinterTelemetryError timedOut() { return {Case::timedOut}; }
    static PrinterTelemetryError outputTooLarge() { return {Case::outputTooLarge}; }

    Case errorCase() const { return case_; }
    // Empty except for `unavailable`.
    const QString& detail() const { return detail_; }

    // In the current language:
    // unavailable: "Cannot read local CUPS status: " + detail;
    // invalidQueueName: "Invalid local print queue name.";
    // invalidResponse: "CUPS did not return valid read-only status data.";
    // queryFailed: "The local CUPS status query failed. Device status is unknown.";
    // unsafeTestScript: "The system status script does not match the verified read-only script. It was not run.";
    // timedOut: "Reading local CUPS status timed out. Device status is unknown.";
    // outputTooLarge: "The CUPS status response is too large. Incomplete data was not used."
    QString errorDescription() const;

    // errorDescription() as UTF-8, valid until the next what() on this object. Not for two
    // threads at once on the same error value.
    const char* what() const noexcept override;

    // Same case, and for `unavailable` the same detail.
    friend bool operator==(const PrinterTelemetryError&, const PrinterTelemetryError&);

private:
    PrinterTelemetryError(Case errorCase, QString detail = {}) : case_(errorCase), detail_(std::move(detail)) {}

    Case case_;
    QString detail_;
    mutable std::string what_;
};

} // namespace vaskel
