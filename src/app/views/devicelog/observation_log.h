// The lower half of the device and colour log: after each physical print the operator records what
// it looked like (the print's number in the run, a result and a free note) and sees every record,
// newest first. It points to the maker's nozzle-check and colour-calibration guides, and exports
// the diagnostics with the records. A record is only a note: it never prints, cleans, calibrates
// or marks a PDF as printed. The recorder's values live in the model; the log keeps none.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/widgets/view_sync.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vaskel {

class HelpLink;
class ObservationCard;
class PrintNumberStepper;

class ObservationLog : public QWidget {
public:
    explicit ObservationLog(VaskelModel& model, QWidget* parent = nullptr);

    HelpLink& nozzleCheckLink() const { return *nozzleCheck_; }
    HelpLink& colourCalibrationLink() const { return *colourCalibration_; }
    PrintNumberStepper& stepper() const { return *stepper_; }
    // One entry per result, in the order of PrintObservationResult::allCases.
    QComboBox& resultPicker() const { return *result_; }
    QLineEdit& noteField() const { return *note_; }
    QPushButton& recordButton() const { return *record_; }
    QPushButton& exportButton() const { return *export_; }
    // One per record of the model, in its order (newest first).
    const std::vector<ObservationCard*>& cards() const { return cards_; }

private:
    void sync();
    // Keeps the card of every record still listed, so a new record only adds one card.
    void syncCards();

    VaskelModel& model_;
    HelpLink* nozzleCheck_;
    HelpLink* colourCalibration_;
    PrintNumberStepper* stepper_;
    QComboBox* result_;
    QLineEdit* note_;
    QPushButton* record_;
    QPushButton* export_;
    QVBoxLayout* cardLayout_;
    std::vector<ObservationCard*> cards_;
    ViewSync sync_;
};

} // namespace vaskel
