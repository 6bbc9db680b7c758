// The always-shown manual-cutting notice under the header: cutting stays disabled on the printer
// and the program writes no cutter parameters. It shows the outcome of the settings-file check and
// offers the way to the driver-diagnostics tab. To leave the window's height to the work, its
// explanation opens under the title only when the operator asks for it.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/widgets/card.h"
#include "app/views/widgets/view_sync.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace vaskel {

class SafetyBanner : public Card {
public:
    explicit SafetyBanner(VaskelModel& model, QWidget* parent = nullptr);

    QLabel& lock() const { return *lock_; }
    QToolButton& explanationToggle() const { return *explanationToggle_; }
    QLabel& body() const { return *body_; }
    QLabel& protectionMessage() const { return *protectionMessage_; }
    QPushButton& detailsButton() const { return *details_; }

    // The diagnostics tab that "View details" opens.
    static constexpr int detailsTab = 2;
    // Around the banner's content.
    static constexpr int padding = 10;

private:
    void sync();

    VaskelModel& model_;
    QLabel* lock_;
    QToolButton* explanationToggle_;
    QLabel* body_;
    QLabel* protectionMessage_;
    QPushButton* details_;
    ViewSync sync_;
};

} // namespace vaskel
