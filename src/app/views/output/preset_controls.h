// The preset section at the top of the output panel: the picker that loads a saved preset (or
// "Custom settings"), the name the next save uses, saving as a new preset or over the loaded one,
// deleting the loaded one, binding it as the selected printer's default canvas preset, which
// preset is bound, and a warning when the preset storage could not be opened. It keeps no state
// of its own: every control reads the model and calls its preset operations, and none asks for
// confirmation. The output panel turns the whole section off while the model is busy.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/widgets/view_sync.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace vaskel {

class TitledPicker;
class WrappingButton;

class PresetControls : public QWidget {
public:
    explicit PresetControls(VaskelModel& model, QWidget* parent = nullptr);

    // "Load": "Custom settings" (its value the empty text), then one entry per preset in the
    // model's order, labelled with its name, its value the upper-case id text.
    TitledPicker& picker() const { return *picker_; }
    QLineEdit& nameField() const { return *name_; }
    WrappingButton& saveNewButton() const { return *saveNew_; }
    WrappingButton& updateButton() const { return *update_; }
    WrappingButton& deleteButton() const { return *delete_; }
    WrappingButton& defaultButton() const { return *default_; }
    QLabel& bindingLine() const { return *binding_; }
    QLabel& unavailableNote() const { return *unavailable_; }

private:
    void sync();

    VaskelModel& model_;
    TitledPicker* picker_;
    QLineEdit* name_;
    QWidget* saveRow_;
    WrappingButton* saveNew_;
    WrappingButton* update_;
    WrappingButton* delete_;
    WrappingButton* default_;
    QLabel* binding_;
    QLabel* unavailable_;
    ViewSync sync_;
};

} // namespace vaskel
