/*
 * Builds the card for one stored observation: a title line in its own text role over a note-styled
 * detail, both composed once from the record. Only the record's id is kept, and the log matches
 * against it to reuse the card.
 */
#include "app/views/devicelog/observation_card.h"

#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/time_of_day.h"
#include "localization/vaskel_language.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vaskel {

namespace {

constexpr TextRole titleRole{14, QFont::Medium, VaskelTheme::text};

} // namespace

ObservationCard::ObservationCard(const PrintObservation& observation, QWidget* parent)
    : Card(parent), id_(observation.id)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(8);
    title_ = wrappedLabel(titleRole, titleText(observation), this);
    detail_ = wrappedLabel(TextRoles::note, detailText(observation), this);
    stack->addWidget(title_);
    stack->addWidget(detail_);
}

QString ObservationCard::titleText(const PrintObservation& observation)
{
    const QString number = QString::number(observation.sequenceNumber);
    const QString separator = QStringLiteral(" · ");
    // The Chinese form wraps the number, as in "第 3 张 · ", so the separator after the number sits
    // inside the localized text.
    return localizedText("第 ", "Print ") + number + localizedText(" 张 · ", " · ") + observation.result.label() + separator
         + vaskelDateTime(observation.createdAt);
}

QString ObservationCard::detailText(const PrintObservation& observation)
{
    const QString separator = QStringLiteral(" · ");
    // An empty note still leaves the trailing newline.
    return observation.artwork + separator + observation.media + separator + observation.preset + u'\n' + observation.note;
}

} // namespace vaskel
