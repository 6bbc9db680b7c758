// The colour section of the output controls: who manages colour (the driver, or the program with
// an imported output ICC), the rendering intent, the imported profile with its description and
// Clear ICC, Import output ICC…, in app-managed mode the operator's record that the driver's colour
// correction is off, the model's colour preflight warning and a note on the chosen mode. It only
// records choices: nothing here changes the driver or the printer.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/output/titled_picker.h"
#include "app/views/widgets/view_sync.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vaskel {

class ColorControls : public QWidget {
public:
    explicit ColorControls(VaskelModel& model, QWidget* parent = nullptr);

    TitledPicker& modePicker() const { return *mode_; }
    TitledPicker& intentPicker() const { return *intent_; }
    // Shown while a profile is imported: its name, description, usage note and Clear ICC.
    QWidget& profileBlock() const { return *profileBlock_; }
    QLabel& profileName() const { return *profileName_; }
    QLabel& profileDescription() const { return *profileDescription_; }
    QLabel& usageNote() const { return *usageNote_; }
    QPushButton& clearButton() const { return *clear_; }
    QPushButton& importButton() const { return *import_; }
    // Shown in app-managed mode: the confirmation (its label beside it wraps) and its note.
    QWidget& confirmationBlock() const { return *confirmationBlock_; }
    QCheckBox& confirmationBox() const { return *confirmation_; }
    QLabel& confirmationLabel() const { return *confirmationLabel_; }
    QLabel& preflightWarning() const { return *preflight_; }
    QLabel& modeNote() const { return *modeNote_; }

    // "4 channels · CMYK · prtr" in the current language.
    static QString describe(const OutputICCProfile& profile);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void writeWorkflow(const std::function<void(ColorWorkflow&)>& change);

    VaskelModel& model_;
    TitledPicker* mode_;
    TitledPicker* intent_;
    QWidget* profileBlock_;
    QLabel* profileName_;
    QLabel* profileDescription_;
    QLabel* usageNote_;
    QPushButton* clear_;
    QPushButton* import_;
    QWidget* confirmationBlock_;
    QCheckBox* confirmation_;
    QLabel* confirmationLabel_;
    QLabel* preflight_;
    QLabel* modeNote_;
    ViewSync sync_;
};

} // namespace vaskel
