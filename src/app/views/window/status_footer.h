// The bottom row of the window: the model's status message in at most two lines after an info
// symbol (both absent while the message is blank), under it the address the message names when the
// desktop could not open it (selectable, for copying), and the program's version with the promise
// that panel settings are preserved.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/widgets/view_sync.h"

#include <QWidget>

class QLabel;

namespace vaskel {

class LineLimitedLabel;

class StatusFooter : public QWidget {
public:
    explicit StatusFooter(VaskelModel& model, QWidget* parent = nullptr);

    QLabel& symbol() const { return *symbol_; }
    LineLimitedLabel& message() const { return *message_; }
    QLabel& address() const { return *address_; }
    QLabel& version() const { return *version_; }

private:
    void sync();

    VaskelModel& model_;
    QLabel* symbol_;
    LineLimitedLabel* message_;
    QLabel* address_;
    QLabel* version_;
    ViewSync sync_;
};

} // namespace vaskel
