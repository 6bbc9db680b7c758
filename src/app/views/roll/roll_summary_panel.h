// The roll section of the roll workspace's sidebar: the roll width with the fixed border and trim
// rules, the two ways of packing, the custom frame gap and the command that packs with it, the
// autosave status, the warnings left by restoring a saved layout's previews, the long-roll
// advisory and the note on trim dashes at the roll edge.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/widgets/view_sync.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vaskel {

class LineLimitedLabel;

class RollInchField;

class RollSummaryPanel : public QWidget {
public:
    explicit RollSummaryPanel(VaskelModel& model, QWidget* parent = nullptr);

    QLabel& rollText() const { return *rollText_; }
    RollInchField& gapField() const { return *gapField_; }
    QPushButton& arrangeButton() const { return *arrange_; }
    QLabel& saveMessage() const { return *saveMessage_; }
    // The load warnings shown, in layout order.
    QStringList shownLoadWarnings() const;
    QLabel& advisory() const { return *advisory_; }

private:
    void sync();
    void syncLoadWarnings();

    VaskelModel& model_;
    QLabel* rollText_;
    RollInchField* gapField_;
    QPushButton* arrange_;
    QLabel* saveMessage_;
    QWidget* warningBox_;
    QVBoxLayout* warningColumn_;
    std::vector<LineLimitedLabel*> warnings_;
    QLabel* advisory_;
    ViewSync sync_;
};

} // namespace vaskel
