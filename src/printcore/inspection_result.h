// What one run of an inspection command produced. A run never fails: whatever went wrong (no
// start, a deadline, too much output) is recorded here for the caller to judge.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vaskel {

struct InspectionResult {
    // Standard output and error as one stream, interleaved as written, at most the run's output
    // limit in bytes, decoded as UTF-8 with U+FFFD for every invalid sequence. When the command
    // could not be started, the reason instead.
    QString output;
    // The exit code, or the number of the signal that ended the process; absent when it never
    // started or was still running when the run ended.
    std::optional<std::int32_t> exitStatus;
    // The process had to be stopped: the deadline passed or the caller cancelled.
    bool timedOut = false;
    // Output beyond the limit was read and discarded.
    bool outputTruncated = false;

    friend bool operator==(const InspectionResult&, const InspectionResult&) = default;

    // Exit status 0, not timed out, not truncated.
    bool isComplete() const;

    // One line for the operator, its sentences joined by single spaces (in Chinese, whose full stop
    // carries its own space, by nothing): `context`, a sentence without its full stop, with the
    // full stop; "The command timed out and was stopped." when timed out; "Output exceeded the
    // safe length limit. Results are incomplete." when truncated; "Exit status N." for an exit
    // status other than 0, unless the process was stopped (its status is then the program's
    // signal); then the first 1500 characters (grapheme clusters) of the output trimmed of white
    // space and line ends, when not empty. The fixed texts are in the current language.
    QString diagnostic(const QString& context) const;
};

} // namespace vaskel
