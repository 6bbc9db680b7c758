// One staged job in the print queue tab: what its saved PDF was prepared with and four actions on
// it. The card shows the title with "PDF ready"; the printer (or that none was named), the page in
// inches and the paper; the number of artworks and each one's printed size, or for a job of an
// older version without a layout the PDF's margin; the day it was staged; the media, colour
// workflow and quality, each with its fallback for an older job. Stored values (titles, names,
// media, quality) show as stored, in plain text; a name without spaces wraps within a word rather
// than widen the card, and an artwork's title shows its line breaks as spaces. A staged job never
// changes, so neither do these texts; only the buttons follow the model.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/widgets/card.h"

#include <vector>

class QLabel;
class QPushButton;

namespace vaskel {

class LineLimitedLabel;

class StagedJobCard : public Card {
public:
    // The card of `job`, which it keeps for its life and hands to the model's operations.
    StagedJobCard(StagedJob job, VaskelModel& model, QWidget* parent = nullptr);

    const QUuid& jobID() const { return job_.id; }

    // Follows the model: every button is off while it is busy; "Print this PDF…" is also off when
    // no printer is selected and the job names none.
    void syncButtons();

    QLabel& titleLabel() const { return *title_; }
    LineLimitedLabel& summaryLabel() const { return *summary_; }
    // The count line and one line per artwork, or the margin line alone.
    const std::vector<LineLimitedLabel*>& layoutLabels() const { return layoutLines_; }
    QLabel& dateLabel() const { return *date_; }
    LineLimitedLabel& detailsLabel() const { return *details_; }

    // Prints the stored PDF (VaskelModel::printSavedJob).
    QPushButton& printButton() const { return *print_; }
    // Saves a copy (VaskelModel::exportJob).
    QPushButton& exportButton() const { return *export_; }
    // Shows the job's PDF, by its file name in the queue's folder, in the file manager, through the
    // model's URL opener; without the job queue store it does nothing. Whether the file is still
    // there is left to the file manager.
    QPushButton& revealButton() const { return *reveal_; }
    // Removes the job and its PDF at once, without asking (VaskelModel::removeJob).
    QPushButton& removeButton() const { return *remove_; }

private:
    void reveal();

    StagedJob job_;
    VaskelModel& model_;
    QLabel* title_;
    LineLimitedLabel* summary_;
    std::vector<LineLimitedLabel*> layoutLines_;
    QLabel* date_;
    LineLimitedLabel* details_;
    QPushButton* print_;
    QPushButton* export_;
    QPushButton* reveal_;
    QPushButton* remove_;
};

} // namespace vaskel
