// What the program knows of a print whose whole document went out to the print scheduler.
#pragma once

#include <QString>

#include <optional>

namespace vaskel {

struct SubmittedPrint {
    // The scheduler's id of its job.
    int job = 0;
    // Nothing when the scheduler confirmed that it took the whole document. Otherwise why it did
    // not, in the current language, saying that the print may be printing and that the queue is
    // to be looked at before the print is sent again: the scheduler may have made it.
    std::optional<QString> unconfirmed;
};

} // namespace vaskel
