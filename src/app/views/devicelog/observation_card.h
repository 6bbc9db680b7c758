// One record of the physical observation log: "Print n · result · date" over the artwork, media and
// preset and, on the next line, the note, each shown as stored in whatever language it was
// recorded. A record never changes, so neither does its card.
#pragma once

#include "app/views/widgets/card.h"
#include "kit/store/print_observation.h"

class QLabel;

namespace vaskel {

class ObservationCard : public Card {
public:
    explicit ObservationCard(const PrintObservation& observation, QWidget* parent = nullptr);

    const QUuid& observationID() const { return id_; }
    QLabel& titleLabel() const { return *title_; }
    QLabel& detailLabel() const { return *detail_; }

    // The card's two texts in the current language.
    static QString titleText(const PrintObservation& observation);
    static QString detailText(const PrintObservation& observation);

private:
    QUuid id_;
    QLabel* title_;
    QLabel* detail_;
};

} // namespace vaskel
