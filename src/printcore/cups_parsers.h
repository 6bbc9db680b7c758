// Reading the text that lpstat and lpoptions print. The parsers never fail: a line that does not
// fit its grammar is skipped, so error lines, blank lines and text in another language cost
// nothing, and an empty or unrelated text gives an empty result.
//
// Common rules: the text is cut into lines at every line break (see cups_text.h); to trim is to
// remove space separators and tabs at both ends; a white-space character has the Unicode
// White_Space property; prefixes are matched exactly, case-sensitively, at the start of the
// untrimmed line unless said otherwise. Names are compared code unit by code unit: both sides
// come from the same scheduler's bytes.
#pragma once

#include "printcore/printer_snapshot.h"

#include <QHash>
#include <QString>

#include <vector>

namespace vaskel::CUPSParsers {

struct PrinterStatus {
    QString name;
    QString summary;

    friend bool operator==(const PrinterStatus&, const PrinterStatus&) = default;
};

// lpstat -p. A line "printer NAME SUMMARY" starts an entry: NAME runs up to the first white
// space, which must follow it; SUMMARY is the trimmed rest and may be empty. The first entry of
// a name wins; later lines with that name are skipped. A non-empty line beginning with white
// space continues the last entry in the result, also when the line before it was skipped: its
// trimmed text, if any, is added to that summary after a line feed. A queue message containing
// a line feed therefore makes an unindented line, which starts an entry of its own only when it
// begins with "printer "; such an entry has no device and no readable status, so it cannot pass
// for a ready printer.
std::vector<PrinterStatus> printerStatuses(const QString& text);

// lpstat -v. A line "device for NAME: URI" maps the trimmed NAME (not empty) to the trimmed URI
// (possibly empty; it keeps its own colons). The last listing of a name wins.
QHash<QString, QString> deviceURIs(const QString& text);

// lpoptions -l. A trimmed line "KEYWORD[/LABEL]: CHOICE…" (not one of the tool's own
// "lpoptions:" lines) gives an option when KEYWORD is an ASCII letter followed by ASCII letters,
// digits, "_", "." or "-", and at least one choice is listed. The label is everything after the
// first "/" (further "/" included, untrimmed), the keyword when absent or empty. Choices are the
// white-space separated tokens; a leading "*" marks the default and is not part of the choice,
// a lone "*" is ignored, repeats are dropped, and the last marked token sets the default (also
// when its choice was a repeat). The first valid listing of a keyword wins.
std::vector<DriverOption> driverOptions(const QString& text);

// lpstat -W not-completed -o, the jobs of `queueName` in listed order. The first white-space
// separated token of a trimmed line must be the queue name, "-" and one or more ASCII digits;
// that token is the job's id, the trimmed line its raw line. lpstat prints a queue name's bytes
// outside printable ASCII and "%" as %XX escapes, so the queue-name part is compared with those
// escapes decoded: the jobs of "Café" are listed as "Caf%C3%A9-12". Repeated lines give
// repeated jobs.
std::vector<SystemPrintJob> jobs(const QString& text, const QString& queueName);

} // namespace vaskel::CUPSParsers
