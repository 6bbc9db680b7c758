// The bottom row of the window: the model's status message in at most two lines, and the program's
// version with the promise that panel settings are preserved.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/view_sync.h"

#include <QWidget>

class QLabel;

namespace vaskel {

class LineLimitedLabel;

class StatusFooter : public QWidget {
public:
    explicit StatusFooter(VaskelModel& model, QWidget* parent = nullptr);

    LineLimitedLabel& message() const { return *message_; }
    QLabel& version() const { return *version_; }

private:
    void sync();

    VaskelModel& model_;
    LineLimitedLabel* message_;
    QLabel* version_;
    ViewSync sync_;
};

} // namespace vaskel
