#include "app/model/vaskel_model.h"

namespace vaskel {

QString VaskelModel::rollWidthLabel() const
{
    return formatInchesForMessage(rollLayout_.widthInches);
}

QString VaskelModel::rollLengthLabel() const
{
    return formatInchesForMessage(rollLayout_.lengthInches());
}

std::optional<QString> VaskelModel::rollExportIssue() const
{
    return rollLayout_.exportValidationError();
}

// Start-up ends with this; until the roll workspace file exists there is no autosave to load.
void VaskelModel::loadSavedRollLayout() {}

void VaskelModel::restoreRollPreviews(bool, Completion done)
{
    if (done) {
        done();
    }
}

void VaskelModel::importRollArtworks() {}

void VaskelModel::exportRollPDF() {}

void VaskelModel::saveRollProject() {}

void VaskelModel::openRollProject() {}

// Taking the series' starting layout closes the series; recording it as one undo step with one
// autosave comes with the nudge operations that open a series.
void VaskelModel::endKeyboardNudge()
{
    rollKeyboardInitialLayout_.reset();
}

} // namespace vaskel
